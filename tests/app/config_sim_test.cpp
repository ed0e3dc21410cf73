// The Operate menu's configuration commands and the transfer dialog against simulated devices, through
// the real network thread.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/config_transfer_dlg.h"
#include "device_simulator.h"
#include "devices/config_operation.h"
#include "devices/device_list_file.h"
#include "devices/network_thread.h"
#include "devices/qt_gui_handoff.h"
#include "event_recorder.h"
#include "pagebase/form_template_view.h"
#include "platform/prompt.h"
#include "qt_app_environment.h"
#include "shown_box.h"

namespace nms {
namespace config_sim_test {

namespace fs = std::filesystem;
using test::DeviceSimulator;
using test::SimPacket;
using test::SimReply;

// Runs the event loop until done() holds, waking at each posted event (QTest::qWaitFor sleeps 10 ms per
// round, which a thousand-block transfer would feel).
template <typename Done>
bool WaitFor(Done done, int timeoutMs = 30000) {
    // The deadline is checked only between rounds, so a wait can run past timeoutMs by up to one
    // round.
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    // A repeating 20 ms timer posts an event at least every 20 ms. Without it, WaitForMoreEvents
    // could block indefinitely when done() turns true from another thread without posting
    // anything, or when the deadline passes.
    wake.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The result is true at once, with no event processed, if done() already holds on entry.
    return true;
}

// The image a simulated device exports: block n of either format.
std::vector<uint8_t> ImageBlock(int n, int size) {
    std::vector<uint8_t> b(size);
    // Byte i of block n is n + 3i, truncated to 8 bits. For example, block 2, byte 100 is 302 mod
    // 256 = 46. Blocks are numbered by the b of the request, so each block's bytes differ and a
    // misplaced block shows up in the file.
    for (int i = 0; i < size; ++i)
        b[i] = uint8_t(n + i * 3);
    return b;
}

class ConfigSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Start());
        // The simulated device must exist before its address and port can be copied into the
        // record. The record's typeCode repeats the 0x2101 given to the simulator.
        index = sim.AddDevice(test::SimLoopbackAddress(7), 0, 0x2101);
        ASSERT_GE(index, 0);
        device = std::make_shared<DeviceRecord>();
        device->deviceName = "Mux";
        device->typeCode = 0x2101;
        device->address = sim.Address(index);
        device->port = sim.Port(index);
        registry.Append(device);
        NetworkThread::Options options;
        options.bindAddress = htonl(INADDR_LOOPBACK);
        options.receiveBufferBytes = 1 << 20;
        net = std::make_unique<NetworkThread>(registry, gui, nullptr, options);
        ASSERT_TRUE(net->Start());
        // The simulator can be pointed at the network thread only after Start, because the
        // thread's local port is known only then.
        sim.SetPeer(htonl(INADDR_LOOPBACK), net->LocalPort());
        net->Tick();  // the heartbeat reply brings the device online
        // Every test starts from a device that is already online. The count must be exactly one.
        ASSERT_TRUE(WaitFor([&] { return events.Count("Device online") == 1; }, 10000));
        // The process id keeps concurrent test processes out of each other's folders.
        dir = fs::temp_directory_path() / ("cfg_sim_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        net->Stop();
        sim.Stop();
        fs::remove_all(dir);
    }

    // Answers export, erase and import as a device with the given formats would, and keeps what it was sent.
    void ServeTransfers(bool longFormat) {
        sim.SetHandler(index, [this, longFormat](const SimPacket& p) -> std::optional<SimReply> {
            if (p.command == 23)
                return SimReply{23, ImageBlock(p.b, longFormat ? 2048 : 1024), p.b,
                                uint8_t(longFormat ? 255 : 250)};
            if (p.command == 24)
                return SimReply{24, longFormat ? std::vector<uint8_t>{255} : std::vector<uint8_t>{}};
            if (p.command == 25) {
                std::lock_guard<std::mutex> lock(m_importMutex);
                m_imported.push_back(p);
                return SimReply{25, {}, p.b, p.c};
            }
            return std::nullopt;
        });
    }
    std::vector<SimPacket> Imported() {
        std::lock_guard<std::mutex> lock(m_importMutex);
        // A copy is returned under the lock, so callers can inspect it while the handler keeps
        // appending.
        return m_imported;
    }

    DeviceSimulator sim;
    int index = -1;
    DeviceRegistry registry;
    DevicePtr device;
    QtGuiHandoff gui;
    // net is declared after registry and gui, which are passed to its constructor, so it is
    // destroyed before them.
    std::unique_ptr<NetworkThread> net;
    ScriptedPrompt prompt;
    // scope is declared after prompt, so it is destroyed before the prompt it points to.
    ScopedPrompt scope{&prompt};
    test::EventRecorder events;
    fs::path dir;
    std::mutex m_importMutex;
    std::vector<SimPacket> m_imported;
};

TEST_F(ConfigSimTest, OperationsSendCommand3AndThePageShowsStartAndSucceed) {
    CFormTemplateView page;
    page.SetDevice(device.get());
    // As the device tree does: the start takes the network thread's road to the GUI thread, ahead of the
    // device's answer.
    auto post = [this](std::function<void()> work) { gui.Post(std::move(work)); };
    struct Case {
        int operation;
        const char* start;
        const char* succeed;
    } cases[] = {
        {1, "Save config ...", "Save config succeed!"},
        {2, "Reload config form flash ...", "Reload config succeed!"},
        {3, "Restore to factory default ...", "Restore to factory succeed!"},
    };
    for (const Case& c : cases) {
        events.Clear();
        prompt.shown.clear();
        // The count is taken anew in each round, because earlier rounds have already sent command
        // 3.
        const int before = sim.RequestCount(index, 3);
        ASSERT_TRUE(ConfigOperation(device, c.operation, post));
        EXPECT_EQ(prompt.shown.size(), c.operation == 1 ? 0u : 1u);
        ASSERT_TRUE(WaitFor([&] { return events.Count(c.succeed) == 1; }, 10000)) << c.operation;
        // Exactly the start text and then the success text must appear, in that order, with
        // nothing else recorded.
        EXPECT_EQ(events.Texts(), (std::vector<std::string>{c.start, c.succeed}));
        const auto requests = sim.Requests(index);
        ASSERT_EQ(sim.RequestCount(index, 3), before + 1);
        // The simulator's list is walked from the end to find the newest command 3. Its payload is
        // the single operation byte; for example, Restore sends {3}.
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->command != 3)
                continue;
            EXPECT_EQ(it->payload, std::vector<uint8_t>{uint8_t(c.operation)});
            break;
        }
        EXPECT_FALSE(page.IsBusy());
    }
    // Cancelled confirmation: nothing goes out.
    prompt.answers = {IDCANCEL};
    const int before = sim.RequestCount(index, 3);
    EXPECT_FALSE(ConfigOperation(device, 3, post));
    EXPECT_EQ(device->link->sendLength, 0);
    EXPECT_EQ(sim.RequestCount(index, 3), before);
}

TEST_F(ConfigSimTest, ExportThenImportRoundTripInBothFormats) {
    for (bool longFormat : {false, true}) {
        // The handler is replaced for each format. m_imported is kept, so it is cleared at the end
        // of each round.
        ServeTransfers(longFormat);
        // Short format is 250 blocks × 1024 = 256000 bytes of image, and long format is 175 × 2048
        // = 358400.
        const int blocks = longFormat ? 175 : 250;
        const int blockSize = longFormat ? 2048 : 1024;
        const std::string path = (dir / (longFormat ? "long.mux" : "short.mux")).string();
        {
            CConfigTransferDlg dlg(device.get(), 0);
            dlg.PathEdit()->setText(QString::fromStdString(path));
            dlg.StartButton()->click();
            // The dialog goes out of scope right after finishing, before the file is read.
            ASSERT_TRUE(WaitFor([&] { return dlg.CancelButton()->text() == "Close"; }, 30000));
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        // The export file is a 114-byte header followed by every block. For the short format that
        // is 114 + 256000 = 256114 bytes.
        ASSERT_EQ(file.size(), size_t(114 + blocks * blockSize));
        const auto last = ImageBlock(blocks, blockSize);
        // The file's last block equals ImageBlock(blocks), so blocks are requested as 1 through
        // blocks, in order.
        EXPECT_TRUE(std::equal(last.begin(), last.end(), file.end() - blockSize));
        EXPECT_EQ(device->busy, 0);

        // Back into the device: erase first, then every 1024-byte block of the file.
        {
            CConfigTransferDlg dlg(device.get(), 1);
            dlg.PathEdit()->setText(QString::fromStdString(path));
            // Import cannot start until an erase has been acknowledged.
            EXPECT_FALSE(dlg.StartButton()->isEnabled());
            dlg.EraseButton()->click();
            ASSERT_TRUE(WaitFor([&] { return dlg.StartButton()->isEnabled(); }, 10000));
            EXPECT_EQ(dlg.Transfer().LongFormat(), longFormat);
            dlg.StartButton()->click();
            ASSERT_TRUE(WaitFor([&] { return dlg.CancelButton()->text() == "Close"; }, 30000));
        }
        const auto imported = Imported();
        // The import always sends 1024-byte blocks. In the short format 256000 / 1024 = 250, and
        // in the long format 358400 / 1024 = 350.
        const int total = (blocks * blockSize) / 1024;
        ASSERT_EQ(int(imported.size()), total);
        // Every 97th block is sampled: 0, 97 and 194, plus 291 in the long format.
        for (int i = 0; i < total; i += 97) {
            // In the long format each import payload carries two more bytes in front of the data,
            // so the comparison skips them.
            const size_t offset = longFormat ? 2 : 0;
            EXPECT_TRUE(std::equal(imported[i].payload.begin() + offset, imported[i].payload.end(),
                                   file.begin() + 114 + i * 1024))
                << i;
            // In the long format c is always 255. In the short format the first block carries
            // total + 1 = 251 and the others carry 250, masked to one byte.
            EXPECT_EQ(imported[i].c, longFormat ? 255 : (i == 0 ? total + 1 : total) & 0xFF);
        }
        EXPECT_EQ(test::LastBox(prompt).text, "Import config to device succeed!");
        std::lock_guard<std::mutex> lock(m_importMutex);
        m_imported.clear();
    }
}

// A device that sends every acknowledgement and block twice, and whose first block comes after the
// dialog's wait ran out: the export still ends with every block once in the file, the import sends every
// block once.
TEST_F(ConfigSimTest, RepeatedAndLateRepliesThroughTheNetwork) {
    ServeTransfers(false);
    // Each reply to export (23) and import (25) is sent twice.
    sim.SetReplyRepeat(index, 23, 2);
    sim.SetReplyRepeat(index, 25, 2);
    // The 400 ms delay keeps the first block in flight while the test fires the dialog's time-out.
    sim.SetReplyDelay(index, 23, std::chrono::milliseconds(400));
    const std::string path = (dir / "twice.mux").string();
    {
        CConfigTransferDlg dlg(device.get(), 0);
        dlg.PathEdit()->setText(QString::fromStdString(path));
        dlg.StartButton()->click();
        // Firing only after the request has reached the simulator makes the time-out land while
        // the reply is still pending.
        ASSERT_TRUE(sim.WaitForRequests(index, 23, 1));
        // Fire runs the transfer timer's expiry at once instead of waiting it out.
        ASSERT_TRUE(dlg.Timers().Fire(kTransferTimerId));
        EXPECT_EQ(events.Count("Operation timeout"), 1);
        EXPECT_EQ(device->busy, 0);
        // With no delay left, the late block 1 still reaches the dialog and the export resumes, as
        // the transfer-dialog test shows without the network.
        sim.SetReplyDelay(index, 23, std::chrono::milliseconds(0));
        ASSERT_TRUE(WaitFor([&] { return dlg.CancelButton()->text() == "Close"; }, 30000));
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    // The doubled blocks leave the file at exactly 250 blocks, so no block was appended twice.
    ASSERT_EQ(file.size(), size_t(114 + 250 * 1024));
    for (int block : {1, 2, 125, 250}) {
        const auto expected = ImageBlock(block, 1024);
        // Block n sits at 114 + (n - 1) × 1024.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 114 + (block - 1) * 1024))
            << block;
    }
    {
        CConfigTransferDlg dlg(device.get(), 1);
        dlg.PathEdit()->setText(QString::fromStdString(path));
        dlg.EraseButton()->click();
        ASSERT_TRUE(WaitFor([&] { return dlg.StartButton()->isEnabled(); }, 10000));
        dlg.StartButton()->click();
        ASSERT_TRUE(WaitFor([&] { return dlg.CancelButton()->text() == "Close"; }, 30000));
    }
    const auto imported = Imported();
    ASSERT_EQ(imported.size(), 250u);
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ(imported[size_t(i)].b, uint8_t(i + 1)) << i;
    EXPECT_EQ(test::LastBox(prompt).text, "Import config to device succeed!");
    EXPECT_EQ(device->busy, 0);
}

TEST_F(ConfigSimTest, SilentDeviceTimesOutAndClosingFreesIt) {
    // This handler never returns a reply.
    sim.SetHandler(index, [](const SimPacket&) -> std::optional<SimReply> { return std::nullopt; });
    CConfigTransferDlg dlg(device.get(), 0);
    dlg.PathEdit()->setText(QString::fromStdString((dir / "x.mux").string()));
    dlg.StartButton()->click();
    ASSERT_TRUE(sim.WaitForRequests(index, 23, 1));
    // The device stays busy from the first export request until the wait ends.
    EXPECT_EQ(device->busy, 1);
    ASSERT_TRUE(dlg.Timers().Fire(kTransferTimerId));
    EXPECT_EQ(events.Count("Operation timeout"), 1);
    EXPECT_EQ(device->busy, 0);
    // A timed-out export creates no file.
    EXPECT_FALSE(fs::exists(dir / "x.mux"));

    dlg.StartButton()->click();
    // The count is cumulative, so 2 means one new request from the second Start.
    ASSERT_TRUE(sim.WaitForRequests(index, 23, 2));
    dlg.CancelButton()->click();
    EXPECT_EQ(device->busy, 0);
    // Cancelling mid-export frees the device and leaves the folder empty, with no partial file.
    EXPECT_EQ(fs::directory_iterator(dir) == fs::directory_iterator(), true);
}

}  // namespace config_sim_test
}  // namespace nms
