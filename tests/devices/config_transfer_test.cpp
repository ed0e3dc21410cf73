/*
 * Drives ConfigTransfer directly, with no network, so each step can be checked on its own. A
 * request is read out of the device link's send slot by TakeSent, a reply is built by Feed and
 * handed to OnReply, and OnTimeout, Cancel and Erase are called by hand. FakeView records what the
 * dialog would show and checks that waits begin and end in pairs. Export asks for blocks with
 * command 23 and writes the file only when the last block has come. Import first needs an erase
 * (command 24) and then sends blocks with command 25. The file also checks the table of file
 * extensions, and checks that ConfigOperation asks for confirmation and posts its start.
 */
#include "devices/config_transfer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "devices/config_operation.h"
#include "devices/device_list_file.h"
#include "devices/device_record.h"
#include "devices/reply_receiver.h"
#include "devices/reply_routing.h"
#include "devices/reply_view.h"
#include "event_recorder.h"
#include "not_regular_files.h"
#include "platform/prompt.h"

namespace nms {
namespace config_transfer_test {

namespace fs = std::filesystem;

// One request as TakeSent decodes it: the b and c bytes, the command, and the payload that follows
// the two length bytes.
struct Sent {
    uint8_t b = 0, c = 0, command = 0;
    std::vector<uint8_t> payload;
};

// Stands in for the transfer dialog. Each setter keeps the last value it got, so a test can read
// what the operator would see after any step.
class FakeView : public IConfigTransferView {
public:
    void SetProgressRange(int maximum) override { range = maximum; }
    void SetProgress(int position) override { progress = position; }
    void SetPercentText(const std::string& text) override { percent = text; }
    void SetBlockCountText(const std::string& text) override { blockCount = text; }
    void EnableStart(bool enable) override { startEnabled = enable; }
    // Starting a wait while one is already running fails the test, so every BeginWait must be
    // matched by an EndWait.
    void BeginWait() override {
        EXPECT_FALSE(waiting);
        waiting = true;
    }
    void EndWait() override {
        EXPECT_TRUE(waiting);
        waiting = false;
    }
    // A restart only makes sense while a wait runs; restarts counts the restarts so the export
    // test can check there is one for each block after the first.
    void RestartWait() override {
        EXPECT_TRUE(waiting);
        ++restarts;
    }
    void ShowFinished() override { finished = true; }

    // -1 means the transfer never set the range or the position.
    int range = -1, progress = -1;
    std::string percent, blockCount;
    bool startEnabled = false, waiting = false, finished = false;
    int restarts = 0;
};

class ConfigTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        device.deviceName = "Dev1";
        device.typeCode = 0x2101;
        device.status = 3;
        // The folder name carries the process id, so test processes running at the same time do
        // not share files. The folder is cleared first in case an earlier run left files behind.
        dir = fs::temp_directory_path() / ("cfg_transfer_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Takes the request from the send slot, as the network thread would.
    std::optional<Sent> TakeSent() {
        // Reads the same layout that Feed builds: b at byte 2, c at byte 3, the command at byte 4,
        // a big-endian length at bytes 5 and 6, and the payload from byte 7. For example, bytes
        // 0x04 0x00 at 5 and 6 give a 1024-byte payload.
        DeviceLink& link = *device.link;
        if (link.sendLength == 0)
            return std::nullopt;
        Sent s;
        const uint8_t* p = link.sendBuffer.data();
        s.b = p[2];
        s.c = p[3];
        s.command = p[4];
        const int n = p[5] << 8 | p[6];
        s.payload.assign(p + 7, p + 7 + n);
        // Emptying the slot means the next call sees only a request made after this one, and an
        // empty slot reports that nothing was sent.
        link.sendLength = 0;
        return s;
    }

    // Builds a reply in the same layout as a request: the length is split high byte first. A
    // 2048-byte payload, for example, gives the bytes 0x08, 0x00.
    void Feed(ConfigTransfer& t, uint8_t command, uint8_t b, uint8_t c, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> packet = {
            0x21, 0x01, b, c, command, uint8_t(payload.size() >> 8), uint8_t(payload.size())};
        packet.insert(packet.end(), payload.begin(), payload.end());
        t.OnReply(ReplyView(packet.data(), int(packet.size())));
    }

    // Each block's bytes depend on its number, so a block written at the wrong offset, or written
    // twice, shows up when the file is compared. Block 2 starts 14, 15, 16 and so on, with each
    // byte wrapping at 256.
    static std::vector<uint8_t> Block(int number, int size = kConfigBlockSize) {
        std::vector<uint8_t> b(size);
        for (int i = 0; i < size; ++i)
            b[i] = uint8_t(number * 7 + i);
        return b;
    }

    // Writes the encoded DeviceRecord as the header, then the blocks, then extra 'x' bytes. The
    // extra bytes let a test make an image of any size, such as one byte short of 200 blocks.
    std::string WriteConfigFile(const std::string& name, uint16_t type,
                                const std::vector<std::vector<uint8_t>>& blocks, size_t extra = 0) {
        DeviceRecord header;
        header.typeCode = type;
        const auto bytes = EncodeDeviceRecord(header);
        const std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        for (const auto& b : blocks)
            out.write(reinterpret_cast<const char*>(b.data()), b.size());
        out << std::string(extra, 'x');
        return path;
    }

    std::vector<uint8_t> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // Counts every entry in the folder, so a temporary file left by an unfinished transfer is
    // counted too.
    int FilesInDir() { return int(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }

    // Erases, then starts the import of path.
    void EraseAndStart(ConfigTransfer& t, const std::string& path, std::vector<uint8_t> eraseReply = {}) {
        // The erase request must go out with an empty payload. Its reply (command 24) is what
        // enables Start, and eraseReply lets a test choose the payload of that reply; {255}
        // chooses the long format.
        t.Erase();
        auto erase = TakeSent();
        ASSERT_TRUE(erase);
        EXPECT_EQ(erase->command, 24);
        EXPECT_TRUE(erase->payload.empty());
        Feed(t, 24, 1, 1, eraseReply);
        ASSERT_TRUE(t.StartEnabled());
        t.Start(path);
    }

    DeviceRecord device;
    fs::path dir;
    FakeView view;
    ScriptedPrompt prompt;
    ScopedPrompt scope{&prompt};
    test::EventRecorder events;
};

TEST_F(ConfigTransferTest, ExportWritesHeaderAndAllBlocksOnlyWhenComplete) {
    ConfigTransfer t(&device, false, view);
    const std::string path = (dir / "Dev1.mux").string();
    t.Start(path);
    auto sent = TakeSent();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, 23);
    EXPECT_EQ(sent->b, 1);
    // The first request has c = 251, one more than the 250 blocks the short format reads; the
    // device's replies carry c = 250.
    EXPECT_EQ(sent->c, 251);
    EXPECT_TRUE(sent->payload.empty());
    EXPECT_EQ(device.busy, 1);
    EXPECT_TRUE(view.waiting);
    EXPECT_EQ(view.blockCount, "250");
    EXPECT_EQ(view.percent, "0%");

    for (int block = 1; block <= 250; ++block) {
        // 125 of 250 blocks gives 50%. The file only appears once block 250 has arrived.
        Feed(t, 23, uint8_t(block), 250, Block(block));
        if (block < 250) {
            EXPECT_FALSE(fs::exists(path)) << "visible before the last block";
            auto next = TakeSent();
            ASSERT_TRUE(next) << block;
            EXPECT_EQ(next->b, uint8_t(block + 1));
            EXPECT_EQ(next->c, 250);
        } else {
            EXPECT_EQ(view.blockCount, "250");
        }
        if (block == 125) {
            EXPECT_EQ(view.percent, "50%");
        }
    }
    EXPECT_FALSE(TakeSent());
    // Every block asked for after the first starts the 240 s again: a long transfer that keeps going never
    // times out.
    EXPECT_EQ(view.restarts, 249);
    const auto file = ReadFile(path);
    // 114 header bytes plus 250 × 1024 image bytes makes 256114 bytes.
    ASSERT_EQ(file.size(), 114u + 250 * 1024);
    const auto header = EncodeDeviceRecord(device);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
    // Checks blocks 1, 84, 167 and 250, which is the first block, the last block and two in
    // between.
    for (int block = 1; block <= 250; block += 83) {
        const auto expected = Block(block);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 114 + (block - 1) * 1024))
            << block;
    }
    // A single entry means no temporary file is left beside the finished one.
    EXPECT_EQ(FilesInDir(), 1);
    EXPECT_EQ(device.busy, 0);
    EXPECT_FALSE(view.waiting);
    EXPECT_TRUE(view.finished);
    EXPECT_EQ(view.percent, "100%");
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "Export config form device succeed!");
    EXPECT_EQ(events.Texts(),
              (std::vector<std::string>{"Start export ...", "Export config form device succeed!"}));

    // A late reply changes nothing.
    Feed(t, 23, 250, 250, Block(9));
    EXPECT_EQ(ReadFile(path).size(), 114u + 250 * 1024);
    EXPECT_FALSE(TakeSent());
}

TEST_F(ConfigTransferTest, ExportLongFormatHas175BlocksAndDoubledCounts) {
    ConfigTransfer t(&device, false, view);
    const std::string path = (dir / "long.mux").string();
    t.Start(path);
    ASSERT_TRUE(TakeSent());
    // A first reply with c = 255 and a 2048-byte block switches the transfer to the long format.
    // The progress range becomes 175, but the block count text counts 1024-byte units, so block 1
    // shows "2" and block 175 shows "350".
    Feed(t, 23, 1, 255, Block(1, 2048));
    EXPECT_TRUE(t.LongFormat());
    EXPECT_EQ(view.range, 175);
    EXPECT_EQ(view.blockCount, "2");
    for (int block = 2; block <= 175; ++block) {
        auto next = TakeSent();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->b, uint8_t(block));
        EXPECT_EQ(next->c, 255);
        Feed(t, 23, uint8_t(block), 255, Block(block, 2048));
    }
    EXPECT_EQ(view.blockCount, "350");
    // 114 header bytes plus 175 × 2048 image bytes makes 358514 bytes.
    EXPECT_EQ(ReadFile(path).size(), 114u + 175 * 2048);
    EXPECT_TRUE(view.finished);
}

// The reply to block 11 comes after the wait ran out: it is written as in time and the export goes on with
// a new wait to a whole file. Closing the dialog instead gives the export up: no file, and a reply after
// that does nothing. Repeated blocks are written once.
TEST_F(ConfigTransferTest, ALateBlockGoesOnWithTheExportAndCancelLeavesNoFile) {
    // An older file of the same name survives an export that does not finish.
    const std::string path = (dir / "keep.mux").string();
    // Both passes start from the same "old" file and share one view, so finished is reset at the
    // end of each pass.
    for (bool timeout : {true, false}) {
        SCOPED_TRACE(timeout ? "late" : "cancelled");
        std::ofstream(path) << "old";
        ConfigTransfer t(&device, false, view);
        t.Start(path);
        for (int block = 1; block <= 10; ++block) {
            ASSERT_TRUE(TakeSent());
            Feed(t, 23, uint8_t(block), 250, Block(block));
        }
        // A second reply for block 3 arrives after block 10; only the request for block 11 is in
        // the slot.
        Feed(t, 23, 3, 250, Block(3));  // a repeated block is not written twice and asks for nothing
        auto next = TakeSent();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->b, 11);
        EXPECT_FALSE(TakeSent());
        EXPECT_EQ(device.busy, 1);
        if (timeout) {
            // The time-out frees the device and lets the operator start again, but the old file
            // stays as it was.
            t.OnTimeout();
            EXPECT_EQ(events.Count("Operation timeout"), 1);
            EXPECT_EQ(device.busy, 0);
            EXPECT_FALSE(view.waiting);
            EXPECT_TRUE(view.startEnabled);  // may be tried again
            EXPECT_EQ(ReadFile(path), std::vector<uint8_t>({'o', 'l', 'd'}));
            // The late block 11 is taken as if it had come in time: it asks for block 12, marks
            // the device busy again, starts a new wait and disables Start.
            Feed(t, 23, 11, 250, Block(11));
            next = TakeSent();
            ASSERT_TRUE(next);
            EXPECT_EQ(next->command, 23);
            EXPECT_EQ(next->b, 12);
            EXPECT_EQ(next->c, 250);
            EXPECT_EQ(device.busy, 1);
            EXPECT_TRUE(view.waiting);
            EXPECT_FALSE(view.startEnabled);
            Feed(t, 23, 11, 250, Block(11));  // its copy
            EXPECT_FALSE(TakeSent());
            for (int block = 12; block <= 250; ++block) {
                Feed(t, 23, uint8_t(block), 250, Block(block));
                EXPECT_EQ(TakeSent().has_value(), block < 250) << block;
            }
            EXPECT_EQ(t.GetState(), ConfigTransfer::State::Idle);
            EXPECT_EQ(device.busy, 0);
            EXPECT_FALSE(view.waiting);
            EXPECT_TRUE(view.finished);
            const auto file = ReadFile(path);
            ASSERT_EQ(file.size(), 114u + 250 * 1024);
            // Checks the repeated block 3, the blocks on both sides of the time-out (10, 11, 12)
            // and the last block, each at its own offset.
            for (int block : {3, 10, 11, 12, 250}) {
                const auto expected = Block(block);
                EXPECT_TRUE(
                    std::equal(expected.begin(), expected.end(), file.begin() + 114 + (block - 1) * 1024))
                    << block;
            }
            ASSERT_EQ(prompt.shown.size(), 1u);
            EXPECT_EQ(prompt.shown[0].text, "Export config form device succeed!");
            // Clearing the boxes lets the check after the loop show that the cancelled pass showed
            // none.
            prompt.shown.clear();
        } else {
            // Cancel leaves the transfer idle and the device free, without ShowFinished and
            // without touching the old file.
            t.Cancel();
            EXPECT_EQ(t.GetState(), ConfigTransfer::State::Idle);
            EXPECT_EQ(device.busy, 0);
            EXPECT_FALSE(view.waiting);
            EXPECT_FALSE(view.finished);
            EXPECT_EQ(ReadFile(path), std::vector<uint8_t>({'o', 'l', 'd'}));
            Feed(t, 23, 11, 250, Block(11));  // a reply after the dialog closed does nothing
            EXPECT_FALSE(TakeSent());
        }
        // In both passes the folder holds one file: the finished export in the first, the
        // untouched old file in the second.
        EXPECT_EQ(FilesInDir(), 1);
        view.finished = false;
    }
    EXPECT_TRUE(prompt.shown.empty());
}

// Starting again after the time-out gives the stalled export up: its partial file goes, and a reply to it
// that still comes is not taken for the new one's.
TEST_F(ConfigTransferTest, StartingAgainAfterTheTimeOutGivesTheStalledExportUp) {
    ConfigTransfer t(&device, false, view);
    const std::string path = (dir / "again.mux").string();
    t.Start(path);
    ASSERT_TRUE(TakeSent());
    Feed(t, 23, 1, 250, Block(1));
    ASSERT_TRUE(TakeSent());
    t.OnTimeout();
    // Starting again throws the stalled export's temporary file away and asks for block 1 again.
    t.Start(path);
    auto first = TakeSent();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->b, 1);
    EXPECT_EQ(FilesInDir(), 1);     // the new export's temporary file only
    // The reply for block 2 belongs to the stalled export. The new export still waits for block 1,
    // so it sends nothing and Block() stays at 1.
    Feed(t, 23, 2, 250, Block(2));  // the stalled export's block
    EXPECT_FALSE(TakeSent());
    EXPECT_EQ(t.Block(), 1);
    // Cancel removes the new export's temporary file, leaving the folder empty.
    t.Cancel();
    EXPECT_EQ(FilesInDir(), 0);
}

TEST_F(ConfigTransferTest, ExportNeedsOnlineDeviceAndPath) {
    ConfigTransfer t(&device, false, view);
    // An empty path sends nothing and shows no box; the single box counted at the end comes only
    // from the missing folder.
    t.Start("");
    EXPECT_FALSE(TakeSent());
    // A status of -1 refuses the export before any file is created.
    device.status = -1;
    t.Start((dir / "x.mux").string());
    EXPECT_FALSE(TakeSent());
    EXPECT_EQ(FilesInDir(), 0);
    device.status = 3;
    // The folder does not exist, so the file cannot be created and nothing is sent.
    t.Start((dir / "missing" / "x.mux").string());
    EXPECT_FALSE(TakeSent());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "Create config file failed!");
}

TEST_F(ConfigTransferTest, ImportChecksSizeAndType) {
    const std::vector<uint8_t> full(1024, 0x11);
    std::vector<std::vector<uint8_t>> blocks200(200, full);
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {WriteConfigFile("short.mux", 0x2101, {}, 204799), "Invalid config file2!"},
        {WriteConfigFile("long.mux", 0x2101, {}, 512001), "Invalid config file2!"},
        {WriteConfigFile("tiny.mux", 0x2101, {}, 0), "Invalid config file2!"},
        {WriteConfigFile("type.encoder", 0x1101, blocks200), "Invalid config file!:type:1101=2101"},
    };
    // A one-byte file is too short even to hold a header, and it gives the same size message.
    std::ofstream((dir / "garbage").string()) << "x";
    for (const Case& c : cases) {
        prompt.shown.clear();
        ConfigTransfer t(&device, true, view);
        EraseAndStart(t, c.path);
        EXPECT_FALSE(TakeSent()) << c.path;
        ASSERT_EQ(prompt.shown.size(), 1u) << c.path;
        EXPECT_EQ(prompt.shown[0].text, c.message);
        EXPECT_EQ(device.busy, 0);
    }
    prompt.shown.clear();
    ConfigTransfer t(&device, true, view);
    EraseAndStart(t, (dir / "garbage").string());
    EXPECT_EQ(prompt.shown.at(0).text, "Invalid config file2!");

    // A name that leads to no regular file is refused on opening, with a box that says so, and the open
    // never waits (a FIFO's would, for a writer).
    test::NotRegularFiles odd("config", "mux");
    // Each odd path must fail with its own box, leave the device free, and send no block.
    for (const auto& [kind, path] : odd.Paths()) {
        prompt.shown.clear();
        ConfigTransfer refused(&device, true, view);
        EraseAndStart(refused, path);
        EXPECT_FALSE(TakeSent()) << kind;
        ASSERT_EQ(prompt.shown.size(), 1u) << kind;
        EXPECT_EQ(prompt.shown[0].text, "Cannot open " + path + ": it is not a regular file.");
        EXPECT_EQ(device.busy, 0);
    }

    // Exactly 204800 bytes of image: 200 blocks, the first request says 201.
    ConfigTransfer ok(&device, true, view);
    EraseAndStart(ok, WriteConfigFile("ok.mux", 0x2101, blocks200));
    auto first = TakeSent();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->command, 25);
    EXPECT_EQ(first->b, 1);
    // As with export, the first request's c is the block count plus one (201); the payload is the
    // first 1024-byte block.
    EXPECT_EQ(first->c, 201);
    EXPECT_EQ(first->payload, full);
    EXPECT_EQ(ok.Total(), 200);
    EXPECT_EQ(view.blockCount, "200");
}

TEST_F(ConfigTransferTest, ImportStartsOnlyAfterAnEraseAndSendsEveryBlock) {
    std::vector<std::vector<uint8_t>> blocks;
    for (int i = 1; i <= 200; ++i)
        blocks.push_back(Block(i));
    const std::string path = WriteConfigFile("all.mux", 0x2101, blocks);
    ConfigTransfer t(&device, true, view);
    // A start with no erase before it does nothing.
    t.Start(path);
    EXPECT_FALSE(TakeSent());  // no erase yet
    t.Erase();
    ASSERT_TRUE(TakeSent());
    EXPECT_EQ(events.Texts().back(), "Start erase config ...");
    // The erase's reply has not come yet, so this start is also ignored.
    t.Start(path);  // still erasing
    EXPECT_FALSE(TakeSent());
    Feed(t, 24, 1, 1, {});
    EXPECT_FALSE(t.LongFormat());
    EXPECT_EQ(events.Texts().back(), "Erase config flash succeed!");
    t.Start(path);
    for (int block = 1; block <= 200; ++block) {
        auto sent = TakeSent();
        ASSERT_TRUE(sent) << block;
        EXPECT_EQ(sent->b, uint8_t(block));
        // Only the first request carries 201; every later one carries 200.
        EXPECT_EQ(sent->c, block == 1 ? 201 : 200);
        EXPECT_EQ(sent->payload, blocks[block - 1]);
        Feed(t, 25, uint8_t(block), 1, {});
        // After 100 of 200 blocks the percent is 50, and the text carries the suffix "#1".
        if (block == 100) {
            EXPECT_EQ(view.percent, "50%#1");
        }
    }
    EXPECT_FALSE(TakeSent());
    EXPECT_EQ(view.percent, "100%#3");
    EXPECT_TRUE(view.finished);
    EXPECT_FALSE(view.startEnabled);
    EXPECT_EQ(device.busy, 0);
    EXPECT_EQ(prompt.shown.at(0).text, "Import config to device succeed!");
    EXPECT_EQ(events.Count("Start import ..."), 1);
    EXPECT_EQ(events.Texts().back(), "Import config to device succeed!");
    // A late reply after the end is ignored (it used to divide by the zeroed total).
    Feed(t, 25, 200, 1, {});
    EXPECT_FALSE(TakeSent());
    EXPECT_EQ(prompt.shown.size(), 1u);
    // A second import needs another erase.
    t.Start(path);
    EXPECT_FALSE(TakeSent());
}

TEST_F(ConfigTransferTest, ARepeatedAcknowledgementSkipsNoBlock) {
    std::vector<std::vector<uint8_t>> blocks;
    for (int i = 1; i <= 200; ++i)
        blocks.push_back(Block(i));
    const std::string path = WriteConfigFile("twice.mux", 0x2101, blocks);
    ConfigTransfer t(&device, true, view);
    EraseAndStart(t, path);
    auto sent = TakeSent();
    for (int block = 1; block <= 200; ++block) {
        ASSERT_TRUE(sent) << block;
        EXPECT_EQ(sent->b, uint8_t(block));
        EXPECT_EQ(sent->payload, blocks[block - 1]);
        Feed(t, 25, uint8_t(block), 1, {});
        // Every acknowledgement comes twice: the copy names the block already taken and sends nothing.
        sent = TakeSent();
        Feed(t, 25, uint8_t(block), 1, {});
        EXPECT_FALSE(TakeSent()) << block;
    }
    EXPECT_FALSE(sent);
    EXPECT_EQ(view.percent, "100%#3");
    EXPECT_EQ(prompt.shown.at(0).text, "Import config to device succeed!");
}

TEST_F(ConfigTransferTest, ImportSkipsErasedBlocksAndEndsWhenOnlyErasedRemain) {
    // Blocks that are all 0xFF are skipped. Here only blocks 1 and 4 hold data, so block 4 is sent
    // right after block 1.
    const std::vector<uint8_t> erased(1024, 0xFF);
    std::vector<std::vector<uint8_t>> blocks(200, erased);
    blocks[0] = Block(1);
    blocks[3] = Block(4);
    const std::string path = WriteConfigFile("sparse.mux", 0x2101, blocks);
    ConfigTransfer t(&device, true, view);
    EraseAndStart(t, path);
    ASSERT_TRUE(TakeSent());
    Feed(t, 25, 1, 1, {});
    auto sent = TakeSent();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->b, 4);
    EXPECT_EQ(sent->payload, blocks[3]);
    // Once block 4 is acknowledged only erased blocks remain, so the import ends at once, with the
    // suffix "#2" instead of "#3".
    Feed(t, 25, 4, 1, {});
    EXPECT_FALSE(TakeSent());
    EXPECT_EQ(view.percent, "100%#2");
    EXPECT_TRUE(view.finished);
    EXPECT_EQ(prompt.shown.at(0).text, "Import config to device succeed!");
}

TEST_F(ConfigTransferTest, ImportLongFormatPrefixesBlockNumbers) {
    std::vector<std::vector<uint8_t>> blocks;
    for (int i = 1; i <= 300; ++i)
        blocks.push_back(Block(i));
    // 300 full blocks plus 10 extra bytes make 301 blocks; the last block holds only those 10
    // bytes.
    const std::string path = WriteConfigFile("long.mux", 0x2101, blocks, 10);  // a short last block
    ConfigTransfer t(&device, true, view);
    EraseAndStart(t, path, {255});
    EXPECT_TRUE(t.LongFormat());
    for (int block = 1; block <= 301; ++block) {
        auto sent = TakeSent();
        ASSERT_TRUE(sent) << block;
        EXPECT_EQ(sent->c, 255);
        EXPECT_EQ(sent->b, uint8_t(block));
        ASSERT_GE(sent->payload.size(), 2u);
        // In the long format each payload starts with its block number as two big-endian bytes:
        // 1024 + 2 = 1026 bytes for a full block, and 10 + 2 = 12 for the last.
        EXPECT_EQ(sent->payload[0] << 8 | sent->payload[1], block);
        EXPECT_EQ(sent->payload.size(), block <= 300 ? 1026u : 12u);
        Feed(t, 25, uint8_t(block), 255, {});
    }
    EXPECT_TRUE(view.finished);
}

// An acknowledgement after the time-out goes on with the import as in time (the next block with a new
// wait); its copy sends nothing. A new erase gives the stalled import up: its acknowledgement is then not
// the erase's reply.
TEST_F(ConfigTransferTest, ALateAcknowledgementGoesOnWithTheImport) {
    std::vector<std::vector<uint8_t>> blocks;
    for (int i = 1; i <= 200; ++i)
        blocks.push_back(Block(i));
    const std::string path = WriteConfigFile("ok.mux", 0x2101, blocks);
    ConfigTransfer t(&device, true, view);
    EraseAndStart(t, path);
    ASSERT_TRUE(TakeSent());
    // The time-out hits while block 1 is unanswered; the device is freed and the wait ends.
    t.OnTimeout();
    EXPECT_EQ(events.Count("Operation timeout"), 1);
    EXPECT_EQ(device.busy, 0);
    EXPECT_FALSE(view.waiting);
    t.Start(path);  // an import needs a new erase
    EXPECT_FALSE(TakeSent());
    // The late acknowledgement of block 1 carries on: block 2 goes out with a new wait. The
    // percent is 1/200, which rounds down to 0.
    Feed(t, 25, 1, 1, {});
    auto sent = TakeSent();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, 25);
    EXPECT_EQ(sent->b, 2);
    EXPECT_EQ(sent->c, 200);
    EXPECT_EQ(sent->payload, blocks[1]);
    EXPECT_EQ(device.busy, 1);
    EXPECT_TRUE(view.waiting);
    EXPECT_EQ(view.percent, "0%#1");
    Feed(t, 25, 1, 1, {});  // its copy
    EXPECT_FALSE(TakeSent());
    EXPECT_EQ(t.Block(), 2);

    t.OnTimeout();
    EXPECT_EQ(events.Count("Operation timeout"), 2);
    // The erase is sent and the device is busy again. The stalled import's acknowledgement for
    // block 2 is then ignored rather than taken as the erase's reply.
    t.Erase();
    sent = TakeSent();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, 24);
    EXPECT_EQ(device.busy, 1);
    Feed(t, 25, 2, 1, {});
    EXPECT_FALSE(TakeSent());
    // A wrong command in a waiting state is not this state's reply.
    Feed(t, 23, 1, 1, {});
    EXPECT_EQ(t.GetState(), ConfigTransfer::State::Erasing);
    t.OnTimeout();
    EXPECT_EQ(events.Count("Operation timeout"), 3);
    // The erase's reply after its time-out still enables the import.
    Feed(t, 24, 1, 1, {});
    EXPECT_TRUE(t.StartEnabled());
    EXPECT_EQ(t.GetState(), ConfigTransfer::State::Idle);
    EXPECT_EQ(device.busy, 0);
}

// Maps each device type code to the extension of its configuration file. The last three rows show
// codes that get the fallback "config", including 0.
TEST(ConfigFileExtension, Table) {
    const struct {
        uint16_t type;
        const char* extension;
    } cases[] = {
        {0x1101, "encoder"},   {0x1102, "4encoder"},  {0x1105, "hd"},         {0x1115, "4hd"},
        {0x2101, "mux"},       {0x2102, "2mux"},      {0x2103, "7ird"},       {0x2105, "ird8mpts"},
        {0x2115, "ird8spts"},  {0x3101, "sas"},       {0x3102, "sas_qam"},    {0x4101, "qam"},
        {0x4102, "qpsk"},      {0x4104, "asi4qam"},   {0x4107, "DTMB"},       {0x4111, "mux_qam"},
        {0x4114, "ird4_4qam"}, {0x4124, "ird6_4qam"}, {0x4131, "ird6sasqam"}, {0x4144, "sas4qam"},
        {0x5101, "ds3"},       {0x5103, "4ird"},      {0x5104, "ip_asi"},     {0x5106, "ird"},
        {0x5109, "4e1"},       {0x5124, "asi8_ip"},   {0x5176, "mux_ird"},    {0x5217, "ci4ird"},
        {0x1808, "config"},    {0x0000, "config"},    {0x4103, "config"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ConfigFileExtension(c.type), c.extension) << std::hex << c.type;
}

// ---- Configuration operations --------------------------------------------------------------------------

class RecordingPage : public IReplyReceiver {
public:
    void OnDeviceReply(DeviceRecord*, const ReplyView&) override {}
    // Keeps each (started, operation) pair, so a test can see when, and with what, the page was
    // told.
    void OnConfigOperation(int started, int operation) override { calls.emplace_back(started, operation); }
    void OnTimer(int) override {}
    std::vector<std::pair<int, int>> calls;
};

TEST(ConfigOperation, ConfirmationsSlotAndPostedStart) {
    ScriptedPrompt prompt;
    ScopedPrompt scope(&prompt);
    auto device = std::make_shared<DeviceRecord>();
    device->status = 3;
    RecordingPage page;
    SetReplyWindow(device.get(), &page);
    // Collects posted work instead of running it, so the test can check that the page is not told
    // before ConfigOperation returns.
    std::vector<std::function<void()>> posted;
    auto post = [&posted](std::function<void()> work) { posted.push_back(std::move(work)); };

    struct Case {
        int operation;
        int answer;
        const char* question;  // null: none asked
        bool sent;
    } cases[] = {
        {1, IDOK, nullptr, true},
        {2, IDOK, "Re-load settings form flash will clear all un-saved settings, continue ?", true},
        {2, IDCANCEL, "Re-load settings form flash will clear all un-saved settings, continue ?", false},
        {3, IDOK, "Restore to factory will clear all settings to default, continue ?", true},
        {3, IDCANCEL, "Restore to factory will clear all settings to default, continue ?", false},
    };
    for (const Case& c : cases) {
        prompt.shown.clear();
        prompt.answers = {c.answer};
        page.calls.clear();
        posted.clear();
        // A stale length of 50 shows whether a refused operation leaves the slot alone.
        device->link->sendLength = 50;  // something stale in the slot
        EXPECT_EQ(ConfigOperation(device, c.operation, post), c.sent);
        if (c.question) {
            ASSERT_EQ(prompt.shown.size(), 1u);
            EXPECT_EQ(prompt.shown[0].text, c.question);
            EXPECT_EQ(prompt.shown[0].caption, "Confirm");
        } else {
            EXPECT_TRUE(prompt.shown.empty());
        }
        if (!c.sent) {
            EXPECT_EQ(device->link->sendLength, 50);
            EXPECT_TRUE(posted.empty());
            continue;
        }
        const uint8_t* p = device->link->sendBuffer.data();
        // A sent operation is a 12-byte request with command 3 at byte 4 and the operation number
        // at byte 7.
        EXPECT_EQ(device->link->sendLength, 12);
        EXPECT_EQ(p[4], 3);
        EXPECT_EQ(p[7], c.operation);
        // The page hears of the start only after the caller returned.
        EXPECT_TRUE(page.calls.empty());
        ASSERT_EQ(posted.size(), 1u);
        posted[0]();
        EXPECT_EQ(page.calls, (std::vector<std::pair<int, int>>{{1, c.operation}}));
    }

    // An offline device is refused with no question asked, and its empty slot stays empty.
    device->status = -1;
    device->link->sendLength = 0;
    prompt.shown.clear();
    EXPECT_FALSE(ConfigOperation(device, 3, post));
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(device->link->sendLength, 0);
    // Removes the page from the reply routing before it goes out of scope.
    UnregisterReceiver(device.get(), &page);
}

}  // namespace config_transfer_test
}  // namespace nms
