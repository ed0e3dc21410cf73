// Files the operator names are read only when they are regular files: a FIFO, a folder, a device or a
// socket is refused at once with a box saying so, and nothing the reader held changes.
#include "platform/chosen_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "devices/device_list_file.h"
#include "not_regular_files.h"
#include "pages/ird/ini_file.h"
#include "pages/ird/ir_key_file.h"
#include "pages/psi/lcn_list_file.h"
#include "pages/psi/nit_table.h"
#include "pages/scrambler/ac_table.h"
#include "platform/prompt.h"

namespace nms {
namespace chosen_file_test {

// One reader: true when it refused the path, with what it held left as it was.
struct Reader {
    const char* name;
    std::function<bool(const std::string& path)> refuses;
};

std::vector<Reader> Readers() {
    return {
        {"device list",
         [](const std::string& path) {
             std::vector<FileDeviceRecord> records(2);
             return !ReadDeviceListFile(path, &records) && records.size() == 2;
         }},
        {"NIT file",
         [](const std::string& path) {
             NitImage image;
             int length = -1;
             return ReadNitFile(path, &image, &length) == NitFileRead::kCannotOpen && length == -1;
         }},
        {"LCN list",
         [](const std::string& path) { return ReadLcnListFile(path).status == LcnFileRead::kCannotOpen; }},
        {"AC file",
         [](const std::string& path) {
             std::vector<uint8_t> bytes = {1, 2, 3};
             return !ReadAcFileBytes(path, &bytes) && bytes == std::vector<uint8_t>({1, 2, 3});
         }},
        {"INI file",
         [](const std::string& path) {
             CIniFile ini;
             ini.SetValue("KeyMap", "Up", "0x01");
             ini.SetFileName(path);
             ChosenFileError why = ChosenFileError::kNone;
             return !ini.Load(&why) && why == ChosenFileError::kNotRegularFile && ini.Lines().size() == 2;
         }},
        {"IR key file",
         [](const std::string& path) {
             IrKeyFile file;
             std::string error = "unset";
             // Refused with the box of the refusal only: no reason of its own for a second box.
             return !ReadIrKeyFile(path, &file, &error) && error.empty();
         }},
    };
}

TEST(ChosenFile, EveryReaderRefusesWhatIsNotARegularFileWithOneBox) {
    test::NotRegularFiles odd("readers");
    for (const Reader& reader : Readers()) {
        for (const auto& [kind, path] : odd.Paths()) {
            SCOPED_TRACE(std::string(reader.name) + " <- " + kind);
            ScriptedPrompt prompt;
            ScopedPrompt scope(&prompt);
            EXPECT_TRUE(reader.refuses(path));
            EXPECT_EQ(prompt.shown.size(), 1u);
            for (const PromptRequest& box : prompt.shown)
                EXPECT_EQ(box.text, "Cannot open " + path + ": it is not a regular file.");
        }
    }
}

TEST(ChosenFile, ReadsRegularFilesUpToTheLimitAndSaysNothingOfAMissingOne) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("chosen_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string ten = (dir / "ten.bin").string(), empty = (dir / "empty.bin").string();
    std::ofstream(ten, std::ios::binary) << "0123456789";
    std::ofstream(empty, std::ios::binary).flush();
    ScriptedPrompt prompt;
    ScopedPrompt scope(&prompt);
    struct Case {
        std::string path;
        size_t limit;
        bool read;
        std::string bytes;
        ChosenFileError error;
    } cases[] = {
        {ten, 4, true, "0123", ChosenFileError::kNone},
        {ten, 10, true, "0123456789", ChosenFileError::kNone},
        {ten, SIZE_MAX, true, "0123456789", ChosenFileError::kNone},
        {empty, 100, true, "", ChosenFileError::kNone},
        {(dir / "none.bin").string(), 100, false, "kept", ChosenFileError::kCannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " / " + std::to_string(c.limit));
        std::vector<uint8_t> bytes = {'k', 'e', 'p', 't'};
        ChosenFileError error = ChosenFileError::kNotRegularFile;
        EXPECT_EQ(ReadChosenFile(c.path, c.limit, &bytes, &error), c.read);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_TRUE(prompt.shown.empty());  // a missing file is each reader's own to tell

    // The file handed on reads like any other, blocking reads and all.
    ChosenFileError error = ChosenFileError::kCannotOpen;
    std::FILE* file = OpenChosenFile(ten, &error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(error, ChosenFileError::kNone);
    char text[16] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, file), 10u);
    EXPECT_STREQ(text, "0123456789");
    std::fclose(file);
    fs::remove_all(dir);
}

}  // namespace chosen_file_test
}  // namespace nms
