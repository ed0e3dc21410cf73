// Memory over a long run: the main window against devsim devices for minutes on end, with the resident
// memory (VmRSS) printed once an interval. A console runs for weeks; once the alarm table holds its 10,000
// rows, nothing the operator or the devices do should make the program keep more memory.
//
//   build/bin/soak_bench [--minutes 5] [--interval-s 60] [--bulk 400] [--tick-ms 500] [--step-ms 200]
//                        [--flap-s 4] [--port 39409] [--first-address 127.0.1.1] [--chaos 200] [--seed 1]
//                        [--devsim PATH]
//
// Addresses, all counted from --first-address F (host bytes 0 and 255 skipped, as devsim counts): the bulk
// devices from F on (127.0.1.1 - 127.0.2.146 for 400), and the page devices of type k (0 to 14) from F plus
// 59 + k in the third byte (127.0.60.1 - 127.0.74.2).
//
// What runs meanwhile:
// - one devsim per page type (two devices each) and one devsim with --bulk multiplexers, on loopback;
// - the bulk devices all go silent and answer again every --flap-s seconds, so they are reported offline
//   and online (the alarm table is filled to 10,000 rows first, and these events keep it full);
// - every --step-ms an operator step: select another page device, switch its tab, press its read or write
//   button, delete a device and add it again, or change what a page device does (silent, replies held
//   back past the page's wait, repeated, cut short, or answered plainly again);
// - a shown page that waits for its reply through two steps has its wait run out at once ("Operation
//   timeout"), instead of after 15 to 80 s; a held-back reply then comes late;
// - now and then: a page's dialog opened and closed (the scrambling QAM modulator's "AC Table" dialog taken
//   with OK, so its table goes to the device), a main window dialog or context menu opened and closed, a
//   device deleted while its shown page waits, files loaded (NIT "Read Local", AC "Load", LCN "Load", the IR
//   controller's key file, the device list "Open"; good files and one of noise, all written into the private
//   folder), and offline spells (a page device silent for eight heartbeat ticks): --chaos of every 1,000
//   steps (200).
// The heartbeat tick runs every --tick-ms instead of every 5 s. Qt runs on the "offscreen" platform unless
// QT_QPA_PLATFORM says otherwise. The program's settings, device list and alarm log go to a private folder
// (HOME, the XDG folders and TMPDIR point there) that is removed at the end.
#include <signal.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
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
#include "app/velmora_app.h"
#include "device_simulator.h"
#include "devices/device_events.h"
#include "devices/device_list_file.h"
#include "devices/device_type_catalogue.h"
#include "devsim_child.h"
#include "framework/tab_wnd.h"
#include "pagebase/form_template_view.h"
#include "pages/ird/ir_key_file.h"
#include "pages/psi/nit_table.h"
#include "pages/scrambler/ac_table.h"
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

// The files the operator loads, in the private folder.
struct LoadFiles {
    std::string nit, ac, lcn, ir, devices, noise;
};

// Answers every box with OK and keeps nothing (a recording prompt would grow for the whole run). A file to
// open is the benchmark's file of its kind, one time in four the file of noise; nothing is saved.
class CountingPrompt : public nms::IPrompt {
public:
    explicit CountingPrompt(unsigned seed) : m_random(seed) {}
    const LoadFiles* files = nullptr;
    bool nextGood = false;  // the next file chosen is the good one
    long boxes = 0, fileLoads = 0, noiseLoads = 0;
    int Show(const nms::PromptRequest&) override {
        ++boxes;
        return nms::IDOK;
    }
    std::string ChooseFile(const nms::FileRequest& request) override {
        if (request.save || !files)
            return {};
        const std::string& ext = request.defaultExt;
        const std::string* path = ext == "nit"   ? &files->nit
                                  : ext == "ac"  ? &files->ac
                                  : ext == "lcn" ? &files->lcn
                                  : ext == "ir"  ? &files->ir
                                  : ext == "db"  ? &files->devices
                                                 : nullptr;
        if (!path)
            return {};
        ++fileLoads;
        const bool good = nextGood;
        nextGood = false;
        if (!good && m_random() % 4 == 0) {
            ++noiseLoads;
            return files->noise;
        }
        return *path;
    }

private:
    std::mt19937 m_random;
};

bool WriteBytes(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(out);
}

// The files of each kind, made with the program's own writers, and 3000 bytes of noise.
bool WriteLoadFiles(const fs::path& folder, const std::string& deviceList, unsigned seed, LoadFiles* f) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    f->nit = (folder / "network.nit").string();
    f->ac = (folder / "ac_info.ac").string();
    f->lcn = (folder / "lcn.txt").string();
    f->ir = (folder / "stbctrl_cmd.ir").string();
    f->devices = (folder / "devices.db").string();
    f->noise = (folder / "noise.bin").string();

    nms::NitTable nit;
    nit.networkId = "2A";
    nit.networkName = "Soak network";
    if (!nit.Build() || !nms::WriteNitFile(f->nit, nit.image))
        return false;

    nms::SasAcTableImage ac{};
    const std::vector<nms::AcRecord> entries = {{"soak one", {0x01, 0x02, 0x03, 0x04}, 1},
                                                {"soak two", {0xA0, 0xB0}, 2}};
    if (!nms::PackSasAcEntries(entries, &ac))
        return false;
    const std::vector<uint8_t> acBytes = nms::SasAcFileBytes(ac);
    if (!WriteBytes(f->ac, acBytes.data(), acBytes.size()))
        return false;

    const std::string lcn = "LCN List\r\n@lcn:1:1:\r\n@lcn:0x20:2#\r\n@lcn:300:3:\r\n@end\r\n";
    if (!WriteBytes(f->lcn, lcn.data(), lcn.size()))
        return false;

    nms::IrKeyFile ir;
    for (int k = 0; k < nms::kIrKeyCount; ++k) {
        char code[8];
        std::snprintf(code, sizeof code, "%06X", 0x10EF00 + k);
        ir.keyMap.push_back({nms::kIrKeyNames[size_t(k)], code});
    }
    ir.powerOnDelay = 3000;
    ir.keyDelay = 300;
    ir.numDelay = 200;
    std::string error;
    if (!nms::WriteIrKeyFile(f->ir, ir, &error))
        return false;

    fs::copy_file(deviceList, f->devices, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return false;

    std::mt19937 random(seed);
    std::vector<uint8_t> noise(3000);
    for (uint8_t& b : noise)
        b = uint8_t(random());
    return WriteBytes(f->noise, noise.data(), noise.size());
}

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
    uint32_t firstAddress = nms::bench::kDefaultFirstAddress;  // host order
    unsigned seed = 1;
    int chaos = 200;  // per mille of the steps that are of the rarer kinds
    std::string devsim;
};

// The first device of page type k: 59 + k further in the third byte, clear of up to 1,000 bulk devices
// (at most five third bytes).
uint32_t PageFirstAddress(const Options& o, int k) {
    return o.firstAddress + (uint32_t(59 + k) << 8);
}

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
        else if (a == "--first-address") {
            if (!nms::bench::ParseFirstAddress(v, &o->firstAddress))
                return false;
        } else if (a == "--chaos")
            o->chaos = std::atoi(v);
        else if (a == "--seed")
            o->seed = unsigned(std::atol(v));
        else if (a == "--devsim")
            o->devsim = v;
        else
            return false;
    }
    // Beyond 1,000 devices devsim shares one socket bound to every address, which the other devsims'
    // addresses would meet. Every address stays on loopback.
    const uint32_t last = nms::bench::DevsimAddress(PageFirstAddress(*o, int(std::size(kPageTypes)) - 1),
                                                    kDevicesPerPageType - 1);
    return (o->firstAddress >> 24) == 127 && (last >> 24) == 127 && o->chaos >= 0 && o->chaos <= 1000 &&
           o->minutes > 0 && o->intervalS >= 1 && o->bulk >= 0 && o->bulk <= 1000 && o->tickMs >= 50 &&
           o->stepMs >= 20 && o->flapS >= 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    opt.devsim = nms::bench::DevsimBesideThisProgram();
    if (!ParseOptions(argc, argv, &opt)) {
        std::fprintf(
            stderr,
            "usage: soak_bench [--minutes M] [--interval-s S] [--bulk N (0..1000)] [--tick-ms MS] "
            "[--step-ms MS] [--flap-s S] [--port P] [--first-address A.B.C.D (127.x.y.z, last byte 1..254)] "
            "[--chaos PER_MILLE (0..1000)] [--seed N] [--devsim PATH]\n");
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

    // The device list: the bulk multiplexers from the first address on, and the page devices 59 third bytes
    // further on, one third byte per type.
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
                nms::bench::DevsimAddressNet(opt.firstAddress, i));
        int k = 0;
        for (uint16_t type : kPageTypes) {
            for (int i = 0; i < kDevicesPerPageType; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "%04x-%d", type, i);
                const uint32_t address = nms::bench::DevsimAddressNet(PageFirstAddress(opt, k), i);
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
            const std::string first = nms::bench::AddressText(PageFirstAddress(opt, int(k)));
            started =
                pageSims[k].Start(opt.devsim, {"--type", type, "--count", std::to_string(kDevicesPerPageType),
                                               "--first-address", first, "--port", port, "--config-flash"});
        }
        if (started && opt.bulk > 0)
            started = bulkSim.Start(opt.devsim, {"--count", std::to_string(opt.bulk), "--first-address",
                                                 nms::bench::AddressText(opt.firstAddress), "--port", port});
        if (!started) {
            std::fprintf(stderr, "soak_bench: cannot start %s (port %u taken?)\n", opt.devsim.c_str(),
                         unsigned(opt.port));
            stopAll();
            fs::remove_all(home);
            return 1;
        }
    }

    LoadFiles files;
    if (!WriteLoadFiles(fs::path(home) / "files", nms::DataFilePath("devinfo.db"), opt.seed, &files)) {
        std::fprintf(stderr, "soak_bench: cannot write its files into %s\n", home.c_str());
        stopAll();
        fs::remove_all(home);
        return 1;
    }

    QApplication app(argc, argv);
    CountingPrompt prompt(opt.seed + 1);
    prompt.files = &files;
    nms::ScopedPrompt promptScope(&prompt);
    {
        nms::CMainFrame frame;
        // The main window's commands as the program wires them (About, configuration import and export).
        nms::CVelmoraApp theApp;
        theApp.AttachMainFrame(&frame);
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
            frame.AddAlarm("fill " + std::to_string(i),
                           nms::bench::DevsimAddressNet(opt.firstAddress, i % 1000), "ASI Multiplexer(8ASI)",
                           "Device offline");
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
             dialogsClosed = 0, pageDialogs = 0, frameDialogs = 0, waitingDeletes = 0, localReads = 0,
             lcnLoads = 0, acOpened = 0, acTaken = 0, spells = 0, listOpens = 0, menusClosed = 0;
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

        auto select = [&](const PageDevice& d) {
            QTreeWidgetItem* item = itemOf(d);
            if (item)
                tree->setCurrentItem(item);
            return item != nullptr;
        };
        // The first visible, enabled button captioned text on the selected device's pages, its tab made the
        // active one; nullptr when none has it.
        auto buttonOnTabs = [&](const char* text) -> QPushButton* {
            nms::TTabWnd* tabs = frame.TabWindow();
            if (!tabs)
                return nullptr;
            for (int t = 0; t < tabs->GetTabCount(); ++t) {
                QWidget* page = tabs->GetTabWnd(t);
                if (!qobject_cast<nms::CFormTemplateView*>(page))
                    continue;
                for (QPushButton* b : page->findChildren<QPushButton*>()) {
                    if (b->text() != text || !b->isVisibleTo(page))
                        continue;
                    tabs->SetActiveTab(t, true);
                    return b->isVisible() && b->isEnabled() ? b : nullptr;
                }
            }
            return nullptr;
        };
        // A page device of one of these types, selected; false when none of them is in the tree now.
        auto selectTypeOf = [&](std::initializer_list<uint16_t> types) {
            std::vector<const PageDevice*> candidates;
            for (const PageDevice& d : pageDevices)
                for (uint16_t t : types)
                    if (d.type == t)
                        candidates.push_back(&d);
            return !candidates.empty() && select(*candidates[size_t(pick(int(candidates.size())))]);
        };
        // Selects a row of each list on the page, as the operator does before "Edit".
        auto selectRows = [&](QWidget* page) {
            for (QTreeWidget* list : page->findChildren<QTreeWidget*>())
                if (list->topLevelItemCount() > 0)
                    list->setCurrentItem(list->topLevelItem(pick(list->topLevelItemCount())));
        };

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

            // 0-799 the ordinary steps, 800-999 the rarer ones (dialogs, deletions, files, spells, opens).
            const int action = pick(1000) < opt.chaos ? 800 + pick(200) : pick(800);
            const PageDevice& d = pageDevices[size_t(pick(int(pageDevices.size())))];
            if (action < 250) {
                if (select(d))
                    ++selections;
            } else if (action < 500) {
                nms::TTabWnd* tabs = frame.TabWindow();
                if (tabs && tabs->GetTabCount() > 1) {
                    tabs->SetActiveTab(pick(tabs->GetTabCount()), true);
                    ++tabSwitches;
                }
            } else if (action < 700) {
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
            } else if (action < 800) {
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
            } else if (action < 830) {
                // Delete a device and add it again under its node: the device of a shown page that waits
                // when there is one.
                const PageDevice* victim = &d;
                bool waiting = false;
                for (nms::CFormTemplateView* page : frame.ShownPages()) {
                    const nms::DeviceRecord* shown = page->Device();
                    if (!page->IsBusy() || !shown)
                        continue;
                    for (const PageDevice& p : pageDevices)
                        if (p.address == shown->address && p.name == shown->deviceName) {
                            victim = &p;
                            waiting = true;
                        }
                }
                QTreeWidgetItem* item = itemOf(*victim);
                if (!item || !item->parent())
                    return;
                QTreeWidgetItem* node = item->parent();
                const int nodeIndex = tree->indexOfTopLevelItem(node);
                tree->setCurrentItem(item);
                frame.OnCommand(nms::ID_DELETE_DEVICE);
                if (itemOf(*victim))
                    return;
                waitingDeletes += waiting;
                if (QTreeWidgetItem* again = tree->topLevelItem(nodeIndex)) {
                    tree->setCurrentItem(again);
                    if (tree->AddDevice(std::string(), victim->name, victim->type, victim->address, opt.port))
                        ++readds;
                }
            } else if (action < 880) {
                // A page's dialog: "Edit" on a row, or "AC Table"; the closer below closes it.
                std::vector<std::pair<QWidget*, QPushButton*>> buttons;
                for (nms::CFormTemplateView* page : frame.ShownPages())
                    for (QPushButton* b : page->findChildren<QPushButton*>())
                        if ((b->text() == "Edit" || b->text() == "AC Table") && b->isVisible() &&
                            b->isEnabled())
                            buttons.emplace_back(page, b);
                if (!buttons.empty()) {
                    const auto& [page, button] = buttons[size_t(pick(int(buttons.size())))];
                    selectRows(page);
                    ++pageDialogs;
                    button->click();
                }
            } else if (action < 910) {
                // A main window dialog, with a page device selected.
                static const int kDialogs[] = {
                    nms::ID_ADD_FREQ_NODE, nms::ID_ADD_DEVICE,    nms::ID_EDIT_DEVICE,
                    nms::ID_USER_SETTING,  nms::ID_SYSTEM_SETUP,  nms::ID_ALL_CONFIG,
                    nms::ID_APP_ABOUT,     nms::ID_IMPORT_CONFIG, nms::ID_EXPORT_CONFIG};
                select(d);
                ++frameDialogs;
                const int which = pick(int(std::size(kDialogs)) + 2);
                if (which < int(std::size(kDialogs))) {
                    frame.OnCommand(kDialogs[which]);
                } else {
                    // The context menu of the device tree (on the selected device) or of the alarm list;
                    // the closer closes it.
                    QAbstractScrollArea* view = which == int(std::size(kDialogs))
                                                    ? static_cast<QAbstractScrollArea*>(tree)
                                                    : static_cast<QAbstractScrollArea*>(alarms);
                    QPoint at(8, 8);
                    if (view == tree && tree->currentItem())
                        at = tree->visualItemRect(tree->currentItem()).topLeft() + QPoint(20, 4);
                    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
                    QApplication::sendEvent(view->viewport(), &menu);
                }
            } else if (action < 950) {
                // A file read into a page: the NIT editor's or the IR controller's "Read Local".
                if (selectTypeOf({0x4144, 0x4101, 0x7201}))
                    if (QPushButton* b = buttonOnTabs("Read Local")) {
                        ++localReads;
                        b->click();
                    }
            } else if (action < 960) {
                // The NIT editor's transport-stream dialog, where the closer loads an LCN list.
                if (selectTypeOf({0x4144, 0x4101}) && buttonOnTabs("Read Local"))
                    if (QPushButton* b = buttonOnTabs("Add")) {
                        ++lcnLoads;
                        b->click();
                    }
            } else if (action < 985) {
                // The scrambling QAM modulator's "AC Table" dialog: the closer takes it with OK (after a
                // load, half of the time), so the table goes to the device.
                if (selectTypeOf({0x4144}))
                    if (QPushButton* b = buttonOnTabs("AC Table")) {
                        ++acOpened;
                        b->click();
                    }
            } else if (action < 995) {
                // An offline spell: silent for eight heartbeat ticks, reported offline, then back.
                const nms::bench::DevsimChild* sim = &pageSims[size_t(d.devsim)];
                const std::string i = std::to_string(d.index);
                sim->Command("silent " + i);
                QTimer::singleShot(8 * opt.tickMs, &step, [sim, i] { sim->Command("answer " + i); });
                ++spells;
            } else {
                // The device list opened again ("Open"): every page closes, every device is made anew.
                // A list of noise is followed by the benchmark's list at once, as the operator would, so that
                // the other steps keep their devices.
                ++listOpens;
                const long noiseBefore = prompt.noiseLoads;
                frame.OnCommand(nms::ID_FILE_OPEN);
                if (prompt.noiseLoads != noiseBefore) {
                    prompt.nextGood = true;
                    frame.OnCommand(nms::ID_FILE_OPEN);
                }
                busyBefore.clear();
            }
        });
        step.start(opt.stepMs);
        // A dialog a pressed button opened runs its own event loop inside the step, where the step's timer
        // does not fire again: another timer closes it, as the operator would. A dialog with a "Load" button
        // has its file loaded first (most of the time; the LCN list once its box is ticked); the "AC Table"
        // dialog is then taken with OK.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
                ++menusClosed;
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            QPushButton* load = nullptr;
            QPushButton* ok = nullptr;
            for (QPushButton* b : modal->findChildren<QPushButton*>()) {
                if (!b->isVisible() || !b->isEnabled())
                    continue;
                if (b->text() == "Load")
                    load = b;
                else if (b->text() == "OK")
                    ok = b;
            }
            if (!load)
                for (QCheckBox* box : modal->findChildren<QCheckBox*>())
                    if (box->text() == "LCN" && !box->isChecked() && box->isEnabled()) {
                        box->click();
                        for (QPushButton* b : modal->findChildren<QPushButton*>())
                            if (b->text() == "Load" && b->isVisible() && b->isEnabled())
                                load = b;
                    }
            QPointer<QWidget> alive(modal);
            if (load && pick(4) != 0)
                load->click();
            if (alive && ok && modal->windowTitle() == "AC Table") {
                ok->click();
                ++acTaken;
            }
            if (alive && modal->isVisible()) {
                modal->close();
                ++dialogsClosed;
            }
        });
        closer.start(std::max(20, opt.stepMs / 2));

        QElapsedTimer clock;
        clock.start();
        std::printf(
            "soak: %.1f min, a figure every %.0f s; %d bulk devices flapping every %.1f s, %zu page "
            "devices of %zu types, heartbeat tick %d ms, operator step %d ms (%d in 1,000 of the rarer "
            "kinds)\n",
            opt.minutes, opt.intervalS, opt.bulk, opt.flapS, pageDevices.size(), std::size(kPageTypes),
            opt.tickMs, opt.stepMs, opt.chaos);
        {
            using nms::bench::AddressText;
            using nms::bench::DevsimAddress;
            const uint32_t lastPage =
                DevsimAddress(PageFirstAddress(opt, int(std::size(kPageTypes)) - 1), kDevicesPerPageType - 1);
            if (opt.bulk > 0)
                std::printf("bulk devices %s - %s, ", AddressText(opt.firstAddress).c_str(),
                            AddressText(DevsimAddress(opt.firstAddress, opt.bulk - 1)).c_str());
            std::printf("page devices %s - %s, port %u\n", AddressText(PageFirstAddress(opt, 0)).c_str(),
                        AddressText(lastPage).c_str(), unsigned(opt.port));
        }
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
        std::printf(
            "chaos: %ld page dialogs, %ld main window dialogs or menus (%ld menus closed), %ld deletions "
            "while the page waited, %ld "
            "\"Read Local\", %ld LCN dialogs, %ld \"AC Table\" opened and %ld taken with OK, %ld files "
            "chosen (%ld of noise), %ld offline spells, %ld device list opens\n",
            pageDialogs, frameDialogs, menusClosed, waitingDeletes, localReads, lcnLoads, acOpened, acTaken,
            prompt.fileLoads, prompt.noiseLoads, spells, listOpens);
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
