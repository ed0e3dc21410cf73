// The configuration transfer through the network thread and a simulated device, with the test thread
// playing the GUI thread.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>

#include "config_flash_sim.h"
#include "device_simulator.h"
#include "devices/config_transfer.h"
#include "devices/network_thread.h"
#include "devices/reply_receiver.h"
#include "devices/reply_routing.h"
#include "event_recorder.h"
#include "platform/prompt.h"
#include "queued_handoff.h"

namespace nms {
namespace config_transfer_sim_test {

namespace fs = std::filesystem;

// The dialog as the transfer and the link see it.
class TransferWindow : public IReplyReceiver, public IConfigTransferView {
public:
    explicit TransferWindow(DeviceRecord* device, bool import) : transfer(device, import, *this) {}
    void OnDeviceReply(DeviceRecord*, const ReplyView& reply) override { transfer.OnReply(reply); }
    void OnConfigOperation(int, int) override {}
    void OnTimer(int id) override {
        if (id == kTransferTimerId)
            transfer.OnTimeout();
    }
    void SetProgressRange(int) override {}
    void SetProgress(int) override {}
    void SetPercentText(const std::string& text) override { percent = text; }
    void SetBlockCountText(const std::string&) override {}
    void EnableStart(bool) override {}
    void BeginWait() override {}
    void EndWait() override {}
    void RestartWait() override {}
    void ShowFinished() override { finished = true; }

    ConfigTransfer transfer;
    std::string percent;
    bool finished = false;
};

// A simulated device answering through a handler, online behind a running network thread (the test thread
// plays the GUI thread), with a folder of its own for the transfer's file.
struct SimulatedDevice {
    ScriptedPrompt prompt;
    ScopedPrompt scope{&prompt};
    test::EventRecorder events;
    test::DeviceSimulator sim;
    DeviceRegistry registry;
    DevicePtr device = std::make_shared<DeviceRecord>();
    test::QueuedHandoff gui;
    std::unique_ptr<NetworkThread> net;
    fs::path dir;

    ~SimulatedDevice() {
        Stop();
        if (!dir.empty())
            fs::remove_all(dir);
    }

    // The device at loopback address number `address`, named `name`; its file goes to a folder named
    // `folder` (and the process id) under the temporary folder.
    void Connect(int address, uint16_t type, const std::string& name, test::DeviceSimulator::Handler handler,
                 const std::string& folder) {
        ASSERT_TRUE(sim.Start());
        const int index = sim.AddDevice(test::SimLoopbackAddress(address), 0, type);
        ASSERT_GE(index, 0);
        sim.SetHandler(index, std::move(handler));
        device->deviceName = name;
        device->typeCode = type;
        device->address = sim.Address(index);
        device->port = sim.Port(index);
        registry.Append(device);
        NetworkThread::Options options;
        options.bindAddress = htonl(INADDR_LOOPBACK);
        options.receiveBufferBytes = 1 << 20;
        net = std::make_unique<NetworkThread>(registry, gui, nullptr, options);
        ASSERT_TRUE(net->Start());
        sim.SetPeer(htonl(INADDR_LOOPBACK), net->LocalPort());
        net->Tick();
        ASSERT_TRUE(gui.RunUntil([&] { return device->status.load() > 0; }));
        dir = fs::temp_directory_path() / (folder + "_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }

    // Stops the network thread and hands its last events to the test thread.
    void Stop() {
        if (!net)
            return;
        net->Stop();
        gui.RunPending();
        net.reset();
    }

    // Exports the device's configuration into path, through the dialog's transfer.
    void Export(const std::string& path) {
        TransferWindow window(device.get(), false);
        SetTransferWindow(device.get(), &window);
        window.transfer.Start(path);
        ASSERT_TRUE(gui.RunUntil([&] { return window.finished; }));
        UnregisterReceiver(device.get(), &window);
    }

    // Erases the device's configuration, runs erased (when given), then imports path; *percent takes the
    // dialog's last percent text.
    void Import(const std::string& path, std::string* percent,
                const std::function<void(const TransferWindow&)>& erased = {}) {
        TransferWindow window(device.get(), true);
        SetTransferWindow(device.get(), &window);
        window.transfer.Erase();
        ASSERT_TRUE(gui.RunUntil([&] { return window.transfer.StartEnabled(); }));
        if (erased)
            erased(window);
        window.transfer.Start(path);
        ASSERT_TRUE(gui.RunUntil([&] { return window.finished; }));
        *percent = window.percent;
        UnregisterReceiver(device.get(), &window);
    }
};

TEST(ConfigTransferSim, ExportThenImportThroughTheNetworkThread) {
    std::mutex importedMutex;
    std::vector<std::vector<uint8_t>> imported;
    SimulatedDevice qam;
    ASSERT_NO_FATAL_FAILURE(qam.Connect(
        3, 0x4101, "QAM",
        [&](const test::SimPacket& p) -> std::optional<test::SimReply> {
            if (p.command == 23)
                return test::SimReply{23, std::vector<uint8_t>(1024, uint8_t(p.b)), p.b, 250};
            if (p.command == 24)
                return test::SimReply{24, {}};
            if (p.command == 25) {
                std::lock_guard<std::mutex> lock(importedMutex);
                imported.push_back(p.payload);
                return test::SimReply{25, {}, p.b, p.c};
            }
            return std::nullopt;
        },
        "cfg_sim_core"));

    const std::string path = (qam.dir / "QAM.qam").string();
    ASSERT_NO_FATAL_FAILURE(qam.Export(path));
    EXPECT_EQ(fs::file_size(path), 114u + 250 * 1024);
    EXPECT_EQ(qam.device->busy.load(), 0);
    std::string percent;
    ASSERT_NO_FATAL_FAILURE(qam.Import(path, &percent));
    EXPECT_EQ(percent, "100%#3");
    qam.Stop();
    std::lock_guard<std::mutex> lock(importedMutex);
    ASSERT_EQ(imported.size(), 250u);
    EXPECT_EQ(imported[0], std::vector<uint8_t>(1024, 1));
    EXPECT_EQ(imported[249], std::vector<uint8_t>(1024, 250));
    EXPECT_EQ(qam.events.Count("Export config form device succeed!"), 1);
    EXPECT_EQ(qam.events.Count("Import config to device succeed!"), 1);
}

// devsim's configuration flash in both formats: an export writes the header and the whole image, an
// import after an erase skips the erased blocks and finishes with "#2", and the flash then holds the image
// that was exported.
TEST(ConfigTransferSim, RoundTripThroughTheSimulatedFlash) {
    for (const bool longFormat : {false, true}) {
        SCOPED_TRACE(longFormat ? "long format" : "short format");
        auto flash = std::make_shared<test::ConfigFlashSim>(longFormat);
        const std::vector<uint8_t> original = flash->Image();
        SimulatedDevice mux;
        ASSERT_NO_FATAL_FAILURE(mux.Connect(
            4, 0x2101, "Mux", [flash](const test::SimPacket& p) { return flash->Handle(p); }, "cfg_flash"));

        const std::string path = (mux.dir / "Mux.mux").string();
        ASSERT_NO_FATAL_FAILURE(mux.Export(path));
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        ASSERT_EQ(file.size(), size_t(kConfigHeaderSize) + original.size());
        EXPECT_TRUE(std::equal(original.begin(), original.end(), file.begin() + kConfigHeaderSize));
        std::string percent;
        ASSERT_NO_FATAL_FAILURE(mux.Import(path, &percent, [&](const TransferWindow& window) {
            EXPECT_EQ(window.transfer.LongFormat(), longFormat);
            EXPECT_EQ(flash->Image(), std::vector<uint8_t>(original.size(), 0xFF));
        }));
        EXPECT_EQ(percent.substr(percent.size() - 2), "#2");
        mux.Stop();
        EXPECT_EQ(flash->ImportedBlocks(), 40);
        EXPECT_EQ(flash->Image(), original);
        EXPECT_EQ(mux.events.Count("Export config form device succeed!"), 1);
        EXPECT_EQ(mux.events.Count("Import config to device succeed!"), 1);
        EXPECT_EQ(mux.device->busy.load(), 0);
    }
}

}  // namespace config_transfer_sim_test
}  // namespace nms
