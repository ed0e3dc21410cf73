// Memory over a long run: the main window against devsim devices for minutes on end, with the resident
// memory (VmRSS) printed once an interval. A console runs for weeks; once the alarm table holds its 10,000
// rows, nothing the operator or the devices do should make the program keep more memory.
//
//   build/bin/soak_bench [--minutes 5] [--interval-s 60] [--bulk 400] [--tick-ms 500] [--step-ms 200]
//                        [--flap-s 4] [--port 39409] [--seed 1] [--devsim PATH]
//
// What runs meanwhile:
// - one devsim per page type (two devices each) and one devsim with --bulk multiplexers, on loopback;
// - the bulk devices all go silent and answer again every --flap-s seconds, so they are reported offline
//   and online (the alarm table is filled to 10,000 rows first, and these events keep it full);
// - every --step-ms an operator step: select another page device, switch its tab, press its read or write
//   button, delete a device and add it again, or change what a page device does (silent, replies held
//   back past the page's wait, repeated, cut short, or answered plainly again);
// - a shown page that waits for its reply through two steps has its wait run out at once ("Operation
//   timeout"), instead of after 15 to 80 s; a held-back reply then comes late.
// The heartbeat tick runs every --tick-ms instead of every 5 s. Qt runs on the "offscreen" platform unless
// QT_QPA_PLATFORM says otherwise. The program's settings, device list and alarm log go to a private folder
// (HOME, the XDG folders and TMPDIR point there) that is removed at the end.
#include <signal.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/dev_alarm_list_view.h"
#include "app/dev_tree_view.h"
#include "app/main_frame.h"
#include "device_simulator.h"
#include "devices/device_events.h"
#include "devices/device_list_file.h"
#include "devices/device_type_catalogue.h"
#include "devsim_child.h"
#include "framework/tab_wnd.h"
#include "pagebase/form_template_view.h"
#include "platform/data_folder.h"
#include "platform/prompt.h"

namespace {

namespace fs = std::filesystem;

// The types whose pages the operator walks through, two devices of each.
const uint16_t kPageTypes[] = {0x2101, 0x2102, 0x3101, 0x3102, 0x4101, 0x4144, 0x4153, 0x4154,
                               0x5106, 0x5176, 0x1102, 0x1808, 0x1303, 0x4106, 0x7201};
constexpr int kDevicesPerPageType = 2;
// The buttons a step may press: reads and writes that open no dialog of their own.
const char* const kPressed[] = {"Get", "Read", "Refresh", "Set", "Parse"};

// A value in kB from /proc/self/status ("VmRSS", "VmHWM"), or -1.
long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t keyLength = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength && line[keyLength] == ':')
            return std::atol(line.c_str() + keyLength + 1);
    return -1;
}

// The private folder: made with mode 0700 under the temporary folder, HOME, the XDG folders and TMPDIR
// pointed into it (devsim inherits them). Empty when it cannot be made.
std::string EnterPrivateHome() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec)
        return {};
    std::string name = (base / "velmora-soak-XXXXXX").string();
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        return {};
    const fs::path root(buffer.data());
    const char* const variables[][2] = {{"HOME", "home"},
                                        {"XDG_CONFIG_HOME", "config"},
                                        {"XDG_DATA_HOME", "data"},
                                        {"XDG_CACHE_HOME", "cache"},
                                        {"XDG_STATE_HOME", "state"},
                                        {"XDG_RUNTIME_DIR", "runtime"},
                                        {"TMPDIR", "tmp"}};
    for (const auto& v : variables) {
        const fs::path folder = root / v[1];
        fs::create_directories(folder, ec);
        fs::permissions(folder, fs::perms::owner_all, ec);
        if (ec || ::setenv(v[0], folder.c_str(), 1) != 0) {
            fs::remove_all(root, ec);
            return {};
        }
    }
    return root.string();
}

// Answers every box with OK and keeps nothing (a recording prompt would grow for the whole run).
class CountingPrompt : public nms::IPrompt {
public:
    long boxes = 0;
    int Show(const nms::PromptRequest&) override {
        ++boxes;
        return nms::IDOK;
    }
    std::string ChooseFile(const nms::FileRequest&) override { return {}; }
};

struct PageDevice {
    int devsim;  // index into the page devsims
    int index;   // the device's index in that devsim
    std::string name;
    uint16_t type;
    uint32_t address;
};

struct Options {
    double minutes = 5;
    double intervalS = 60;
    int bulk = 400;
    int tickMs = 500;
    int stepMs = 200;
    double flapS = 4;
    uint16_t port = 39409;
    unsigned seed = 1;
    std::string devsim;
};

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* v = argv[++i];
        if (a == "--minutes")
            o->minutes = std::atof(v);
        else if (a == "--interval-s")
            o->intervalS = std::atof(v);
        else if (a == "--bulk")
            o->bulk = std::atoi(v);
        else if (a == "--tick-ms")
            o->tickMs = std::atoi(v);
        else if (a == "--step-ms")
            o->stepMs = std::atoi(v);
        else if (a == "--flap-s")
            o->flapS = std::atof(v);
        else if (a == "--port")
            o->port = uint16_t(std::atoi(v));
        else if (a == "--seed")
            o->seed = unsigned(std::atol(v));
        else if (a == "--devsim")
            o->devsim = v;
        else
            return false;
    }
    // Beyond 1,000 devices devsim shares one socket bound to every address, which the other devsims'
    // addresses would meet.
    return o->minutes > 0 && o->intervalS >= 1 && o->bulk >= 0 && o->bulk <= 1000 && o->tickMs >= 50 &&
           o->stepMs >= 20 && o->flapS >= 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    opt.devsim = nms::bench::DevsimBesideThisProgram();
    if (!ParseOptions(argc, argv, &opt)) {
        std::fprintf(stderr,
                     "usage: soak_bench [--minutes M] [--interval-s S] [--bulk N (0..1000)] [--tick-ms MS] "
                     "[--step-ms MS] [--flap-s S] [--port P] [--seed N] [--devsim PATH]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string home = EnterPrivateHome();
    if (home.empty()) {
        std::perror("soak_bench: cannot make its private folder");
        return 2;
    }
    nms::test::RaiseOpenFileLimit();

    // The device list: the bulk multiplexers from 127.0.1.1 on, and the page devices from 127.0.60.1 on,
    // one third byte per type.
    std::vector<PageDevice> pageDevices;
    {
        fs::create_directories(fs::path(nms::DataFilePath("devinfo.db")).parent_path());
        std::ofstream out(nms::DataFilePath("devinfo.db"), std::ios::binary | std::ios::trunc);
        auto put = [&out, &opt](const std::string& node, const std::string& name, uint16_t type, uint32_t a) {
            nms::DeviceRecord d;
            d.nodeName = node;
            d.deviceName = name;
            d.typeCode = type;
            d.address = a;
            d.port = opt.port;
            const auto r = nms::EncodeDeviceRecord(d);
            out.write(reinterpret_cast<const char*>(r.data()), std::streamsize(r.size()));
        };
        for (int i = 0; i < opt.bulk; ++i)
            put("Bulk " + std::to_string(i / 100), "bulk " + std::to_string(i), 0x2101,
                nms::test::SimLoopbackAddress(i));
        int k = 0;
        for (uint16_t type : kPageTypes) {
            for (int i = 0; i < kDevicesPerPageType; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "%04x-%d", type, i);
                // 127.0.(60 + k).(1 + i), in network order (the first dotted number is the lowest byte).
                const uint32_t address = 127u | (uint32_t(60 + k) << 16) | (uint32_t(1 + i) << 24);
                pageDevices.push_back({k, i, name, type, address});
                put("Pages", name, type, address);
            }
            ++k;
        }
    }

    std::vector<nms::bench::DevsimChild> pageSims(std::size(kPageTypes));
    nms::bench::DevsimChild bulkSim;
    int rc = 0;
    auto stopAll = [&] {
        for (nms::bench::DevsimChild& c : pageSims)
            c.Stop();
        bulkSim.Stop();
    };
    {
        const std::string port = std::to_string(opt.port);
        bool started = true;
        for (size_t k = 0; k < pageSims.size() && started; ++k) {
            char type[8];
            std::snprintf(type, sizeof type, "%x", kPageTypes[k]);
            const std::string first = "127.0." + std::to_string(60 + k) + ".1";
            started =
                pageSims[k].Start(opt.devsim, {"--type", type, "--count", std::to_string(kDevicesPerPageType),
                                               "--first-address", first, "--port", port, "--config-flash"});
        }
        if (started && opt.bulk > 0)
            started = bulkSim.Start(opt.devsim, {"--count", std::to_string(opt.bulk), "--port", port});
        if (!started) {
            std::fprintf(stderr, "soak_bench: cannot start %s (port %u taken?)\n", opt.devsim.c_str(),
                         unsigned(opt.port));
            stopAll();
            fs::remove_all(home);
            return 1;
        }
    }

    QApplication app(argc, argv);
    CountingPrompt prompt;
    nms::ScopedPrompt promptScope(&prompt);
    {
        nms::CMainFrame frame;
        frame.Start(nms::DataFilePath("devinfo.db"));
        frame.show();
        QApplication::processEvents();

        long online = 0, offline = 0, timeouts = 0, otherEvents = 0;
        nms::DeviceEventSink frameSink = nms::SetDeviceEventSink(nullptr);
        nms::SetDeviceEventSink([&](const nms::DeviceEvent& e) {
            if (e.text == "Device online")
                ++online;
            else if (e.text == "Device offline")
                ++offline;
            else if (e.text == "Operation timeout")
                ++timeouts;
            else
                ++otherEvents;
            frameSink(e);
        });

        // The table full before the first figure: 10,000 rows as device events would make them.
        nms::CDevAlarmListView* alarms = frame.AlarmList();
        for (int i = 0; i < nms::CDevAlarmListView::kMaxRows; ++i)
            frame.AddAlarm("fill " + std::to_string(i), nms::test::SimLoopbackAddress(i % 1000),
                           "ASI Multiplexer(8ASI)", "Device offline");
        alarms->FlushAlarms();
        QApplication::processEvents();

        std::mt19937 random(opt.seed);
        auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        nms::CDevTreeView* tree = frame.DevTree();
        auto itemOf = [tree](const PageDevice& d) -> QTreeWidgetItem* {
            for (const nms::DevicePtr& r : tree->Registry().FindByAddress(d.address))
                if (r->deviceName == d.name)
                    return tree->ItemOf(r.get());
            return nullptr;
        };

        long steps = 0, selections = 0, tabSwitches = 0, presses = 0, readds = 0, faults = 0, expiries = 0,
             dialogsClosed = 0;
        std::set<const QWidget*> busyBefore;  // shown pages that were waiting at the last step

        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { tree->OnHeartbeatTimer(); });
        tick.start(opt.tickMs);

        bool bulkSilent = false;
        QTimer flap;
        QObject::connect(&flap, &QTimer::timeout, [&] {
            bulkSilent = !bulkSilent;
            bulkSim.Command(bulkSilent ? "silent all" : "answer all");
        });
        if (opt.bulk > 0)
            flap.start(int(opt.flapS * 1000));

        QTimer step;
        QObject::connect(&step, &QTimer::timeout, [&] {
            ++steps;
            // Waits that ran through two steps run out now.
            std::set<const QWidget*> busyNow;
            for (nms::CFormTemplateView* page : frame.ShownPages()) {
                if (!page->IsBusy())
                    continue;
                if (busyBefore.count(page) && page->Timers().IsActive(nms::kWaitTimerId)) {
                    page->Timers().Fire(nms::kWaitTimerId);
                    ++expiries;
                } else {
                    busyNow.insert(page);
                }
            }
            busyBefore.swap(busyNow);

            const int action = pick(100);
            const PageDevice& d = pageDevices[size_t(pick(int(pageDevices.size())))];
            if (action < 30) {
                if (QTreeWidgetItem* item = itemOf(d)) {
                    tree->setCurrentItem(item);
                    ++selections;
                }
            } else if (action < 60) {
                nms::TTabWnd* tabs = frame.TabWindow();
                if (tabs && tabs->GetTabCount() > 1) {
                    tabs->SetActiveTab(pick(tabs->GetTabCount()), true);
                    ++tabSwitches;
                }
            } else if (action < 85) {
                std::vector<QAbstractButton*> buttons;
                for (nms::CFormTemplateView* page : frame.ShownPages())
                    for (QPushButton* b : page->findChildren<QPushButton*>())
                        for (const char* text : kPressed)
                            if (b->text() == text && b->isVisible() && b->isEnabled())
                                buttons.push_back(b);
                if (!buttons.empty()) {
                    buttons[size_t(pick(int(buttons.size())))]->click();
                    ++presses;
                }
            } else if (action < 97) {
                // What the device does from now on, for the commands pages use (never the heartbeat,
                // version, configuration or restart commands 1 to 4).
                const nms::bench::DevsimChild& sim = pageSims[size_t(d.devsim)];
                const std::string i = std::to_string(d.index);
                // Mostly replies held back: those make the waits run out and the replies come late.
                const int faultPick = pick(20);
                const int fault = faultPick < 3    ? 0
                                  : faultPick < 6  ? 1
                                  : faultPick < 13 ? 2
                                  : faultPick < 15 ? 3
                                  : faultPick < 17 ? 4
                                                   : 5;
                if (fault == 0) {
                    sim.Command("silent " + i);
                } else if (fault == 1) {
                    sim.Command("answer " + i);
                } else {
                    for (int command = 5; command < 0x80; ++command) {
                        const std::string c = std::to_string(command);
                        if (fault == 2)
                            sim.Command("delay " + i + " " + c + " " + std::to_string(3 * opt.stepMs + 300));
                        else if (fault == 3)
                            sim.Command("repeat " + i + " " + c + " 2");
                        else if (fault == 4)
                            sim.Command("cut " + i + " " + c + " 3");
                        else {
                            sim.Command("delay " + i + " " + c + " 0");
                            sim.Command("repeat " + i + " " + c + " 1");
                            sim.Command("cut " + i + " " + c + " -1");
                        }
                    }
                }
                ++faults;
            } else {
                // Delete the device and add it again under its node.
                QTreeWidgetItem* item = itemOf(d);
                if (!item || !item->parent())
                    return;
                QTreeWidgetItem* node = item->parent();
                const int nodeIndex = tree->indexOfTopLevelItem(node);
                tree->setCurrentItem(item);
                frame.OnCommand(nms::ID_DELETE_DEVICE);
                if (itemOf(d))
                    return;
                if (QTreeWidgetItem* again = tree->topLevelItem(nodeIndex)) {
                    tree->setCurrentItem(again);
                    if (tree->AddDevice(std::string(), d.name, d.type, d.address, opt.port))
                        ++readds;
                }
            }
        });
        step.start(opt.stepMs);
        // A dialog a pressed button opened runs its own event loop inside the step, where the step's timer
        // does not fire again: another timer closes it, as the operator would.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
                ++dialogsClosed;
            }
        });
        closer.start(opt.stepMs);

        QElapsedTimer clock;
        clock.start();
        std::printf(
            "soak: %.1f min, a figure every %.0f s; %d bulk devices flapping every %.1f s, %zu page "
            "devices of %zu types, heartbeat tick %d ms, operator step %d ms\n",
            opt.minutes, opt.intervalS, opt.bulk, opt.flapS, pageDevices.size(), std::size(kPageTypes),
            opt.tickMs, opt.stepMs);
        std::printf("%7s %9s %9s %7s %8s %8s %8s %7s %7s %7s %6s %6s %6s %7s\n", "min", "VmRSS MB", "delta",
                    "rows", "online", "offline", "timeout", "other", "steps", "press", "select", "tabs",
                    "readd", "widgets");
        long firstKb = -1, lastKb = -1;
        auto sample = [&] {
            const long kb = StatusKb("VmRSS");
            if (firstKb < 0)
                firstKb = kb;
            const double delta = lastKb < 0 ? 0 : double(kb - lastKb) / 1024;
            lastKb = kb;
            std::printf("%7.2f %9.1f %+9.2f %7d %8ld %8ld %8ld %7ld %7ld %7ld %6ld %6ld %6ld %7lld\n",
                        double(clock.elapsed()) / 60000, double(kb) / 1024, delta, alarms->rowCount(), online,
                        offline, timeouts, otherEvents, steps, presses, selections, tabSwitches, readds,
                        static_cast<long long>(QApplication::allWidgets().size()));
            std::fflush(stdout);
        };
        sample();
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, sample);
        sampler.start(int(opt.intervalS * 1000));
        QTimer::singleShot(int(opt.minutes * 60000), [] { QApplication::quit(); });
        QApplication::exec();
        step.stop();
        closer.stop();
        tick.stop();
        flap.stop();
        sampler.stop();
        sample();
        std::printf(
            "first %.1f MB, last %.1f MB, peak %.1f MB; %ld wait expiries fired, %ld fault changes, "
            "%ld boxes answered, %ld dialogs closed\n",
            double(firstKb) / 1024, double(lastKb) / 1024, double(StatusKb("VmHWM")) / 1024, expiries, faults,
            prompt.boxes, dialogsClosed);
        if (alarms->rowCount() != nms::CDevAlarmListView::kMaxRows) {
            std::printf("the alarm table holds %d rows, not %d\n", alarms->rowCount(),
                        nms::CDevAlarmListView::kMaxRows);
            rc = 1;
        }
        nms::SetDeviceEventSink(frameSink);
    }
    stopAll();
    std::error_code ec;
    fs::remove_all(home, ec);
    return rc;
}
