// The main of every test program. Before the first test it makes a private folder and points the home,
// the config, data, cache, state and runtime folders and the temporary folder at it; after the last test
// it removes the folder. So a test program leaves its caller's settings, device list and alarm log alone
// whoever starts it (ctest, or a developer with --gtest_filter), the lock file and single-instance server
// of the program under test are the test's own, and a program a test starts (velmora, devsim) inherits
// the same folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace nms {
namespace test {

std::string& PrivateHome() {
    static std::string folder;
    return folder;
}

void RemovePrivateHome() {
    std::string& folder = PrivateHome();
    if (folder.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    folder.clear();
}

// Makes the folder (mode 0700) and its sub-folders, and sets the environment. False when it cannot.
bool EnterPrivateHome() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        return false;
    std::string name = (base / "velmora-test-XXXXXX").string();
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        return false;
    const std::filesystem::path root(buffer.data());
    PrivateHome() = root.string();
    struct Variable {
        const char* name;
        const char* folder;
    };
    const Variable variables[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_STATE_HOME", "state"},
        {"XDG_RUNTIME_DIR", "runtime"},
        {"TMPDIR", "tmp"},
    };
    for (const Variable& v : variables) {
        const std::filesystem::path folder = root / v.folder;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            return false;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
        if (ec || ::setenv(v.name, folder.c_str(), 1) != 0)
            return false;
    }
    return true;
}

}  // namespace test
}  // namespace nms

int main(int argc, char** argv) {
    if (!nms::test::EnterPrivateHome()) {
        std::perror("test program: cannot make its private home folder");
        nms::test::RemovePrivateHome();
        return 2;
    }
    // Also when a test ends the program early through exit().
    std::atexit(nms::test::RemovePrivateHome);
    // GUI tests need no display; whoever wants to watch them sets QT_QPA_PLATFORM.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    nms::test::RemovePrivateHome();
    return result;
}
