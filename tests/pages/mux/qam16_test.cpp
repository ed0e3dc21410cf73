// The 16-QAM routing page against the simulated modular QAM modulator, and its rules on short, foreign
// and late replies.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "modal_dialog.h"
#include "page_fixture.h"
#include "pages/mux/program_info_dlg.h"
#include "pages/mux/program_tree_mirror.h"
#include "pages/mux/qam16_view.h"
#include "receiver_device_sim.h"
#include "shown_box.h"

namespace nms {
namespace qam16_test {

using test::DeviceSimulator;
using test::PageFixture;
using test::ReceiverSimDevice;
using test::SimPacket;
using test::SimReply;
using Bytes = std::vector<uint8_t>;

struct Qam16Page {
    PageFixture fx{0x4153};
    Cqam16 page;
    ReceiverSimDevice sim{0x4153};
    std::vector<test::SentPacket> sent;

    Qam16Page() { fx.Bind(&page, 102); }
    // Answers every queued request as the device would.
    void Pump() {
        for (test::SentPacket& p : fx.Pump(sim, 100))
            sent.push_back(std::move(p));
    }
    // The row at root / channel / child / grandchild (-1: stop above). A missing row fails the test with its
    // path and gives nullptr, which Select, Text and ChildCount take without crashing.
    QTreeWidgetItem* Item(QTreeWidget* tree, int root, int channel, int child = -1, int grandchild = -1) {
        const int path[] = {root, channel, child, grandchild};
        QTreeWidgetItem* item = nullptr;
        std::string walked = tree == page.m_inputTree ? "input tree" : "output tree";
        for (int i = 0; i < 4 && path[i] >= 0; ++i) {
            item = i == 0 ? tree->topLevelItem(path[i]) : item->child(path[i]);
            walked += " / " + std::to_string(path[i]);
            if (!item) {
                ADD_FAILURE() << "no row at " << walked;
                return nullptr;
            }
        }
        return item;
    }
    void Select(QTreeWidget* tree, QTreeWidgetItem* item) {
        tree->clearSelection();
        if (!item) {
            ADD_FAILURE() << "the row to select is missing; nothing selected";
            return;
        }
        item->setSelected(true);
    }
    static QString Text(QTreeWidgetItem* item) { return item ? item->text(0) : QString("(no row)"); }
    static int ChildCount(QTreeWidgetItem* item) { return item ? item->childCount() : -1; }
};

QStringList Items(QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

TEST(Qam16Test, FirstQamOutput) {
    EXPECT_EQ(FirstQamOutput(0, 4), 0);
    EXPECT_EQ(FirstQamOutput(0x24, 2), 3);
    EXPECT_EQ(FirstQamOutput(0x10, 1), 0);  // output 5 is not on a one-module chassis
    EXPECT_EQ(FirstQamOutput(0x00010000, 4), 0);
    EXPECT_EQ(FirstQamOutput(0x8000, 4), 16);
}

TEST(Qam16Test, ReadsTheGroupAndRoutes) {
    Qam16Page p;
    auto first = p.fx.PeekSentPacket();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->command, 0x24);
    EXPECT_EQ(first->payload, Bytes(9, 0));
    p.Pump();
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(Items(p.page.m_multiplexTo).size(), 8);
    EXPECT_EQ(Items(p.page.m_multiplexTo).back(), "QAM-08");
    EXPECT_EQ(Items(p.page.m_qamGroup), QStringList({"01-04", "05-08"}));
    EXPECT_EQ(Items(p.page.m_inputGroup).back(), "57-64");
    // The chain asked for every channel of the group once, program by program.
    int reads = 0;
    for (const auto& s : p.sent)
        if (s.command == 0x21)
            ++reads;
    EXPECT_EQ(reads, 3 + 1 + 6);
    QTreeWidgetItem* channel1 = p.Item(p.page.m_inputTree, 0, 0);
    ASSERT_TRUE(channel1);
    EXPECT_EQ(channel1->text(0), "Channel 1");
    ASSERT_EQ(channel1->childCount(), 3);
    EXPECT_EQ(channel1->child(0)->text(0), "1 NEWS-1");
    EXPECT_EQ(p.Text(p.Item(p.page.m_inputTree, 0, 0, 0, 1)), "PMT PID:0x165");
    EXPECT_EQ(p.Text(p.Item(p.page.m_outputTree, 0, 0, 0)), "1 NEWS-1");
    EXPECT_EQ(p.Text(p.Item(p.page.m_outputTree, 0, 0, 0, 5)), "CA-1 ECM PID:0x0");

    // Route program 2 of channel 1 to QAM-03.
    p.Select(p.page.m_inputTree, p.Item(p.page.m_inputTree, 0, 0, 1));
    p.page.OnMultiplexTo(2);
    auto route = p.fx.PeekSentPacket();
    ASSERT_TRUE(route);
    EXPECT_EQ(route->command, 0x22);
    EXPECT_EQ(route->payload, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x04, 0, 0, 0}));
    EXPECT_TRUE(p.page.IsBusy());
    p.Pump();
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.ChildCount(p.Item(p.page.m_outputTree, 2, 0)), 1);
    // Routing it again is refused with the output it has.
    p.Select(p.page.m_inputTree, p.Item(p.page.m_inputTree, 0, 0, 1));
    p.page.OnMultiplexTo(5);
    EXPECT_FALSE(p.fx.PeekSentPacket());
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "[NEWS-2] The program has already been selected! to QAM 3");
    p.page.OnInputTreeFocus();
    EXPECT_EQ(p.page.m_multiplexTo->currentIndex(), 2);

    // Remove takes it off every output of the modules.
    p.Select(p.page.m_outputTree, p.Item(p.page.m_outputTree, 2, 0, 0));
    p.page.OnRemove();
    route = p.fx.PeekSentPacket();
    ASSERT_TRUE(route);
    EXPECT_EQ(Bytes(route->payload.begin() + 8, route->payload.end()), (Bytes{0, 0, 1, 0, 0, 0, 0}));
    p.Pump();
    EXPECT_EQ(p.ChildCount(p.Item(p.page.m_outputTree, 2, 0)), 0);
}

// A reply packet as the link hands it over (header, payload, no CRC) of length bytes in all: the header
// says command and payload length, and every byte after it is 0xEE until a test writes a field into it by
// its packet byte, so a page that reads any byte the reply does not name shows 0xEE.
Bytes Packet(uint8_t command, size_t length) {
    Bytes p(length, 0xEE);
    p[0] = 0x41, p[1] = 0x53, p[2] = 1, p[3] = 1, p[4] = command;
    p[5] = uint8_t((length - 7) >> 8), p[6] = uint8_t(length - 7);
    return p;
}

// The configuration reply: module count [8], output settings [23..222], the kept word [223..224].
Bytes ConfigPacket(uint8_t modules) {
    Bytes p = Packet(0x24, 225);
    p[8] = modules;
    std::fill(p.begin() + 23, p.begin() + 223, 0);
    p[223] = 0x5A, p[224] = 0xC3;
    return p;
}

// A program reply: channel [15..16], program index [17], the channel's program count [18], the record
// [19..304] when one is given.
Bytes ProgramPacket(int channel, int index, int count, const Bytes& record = {}) {
    Bytes p = Packet(0x21, record.empty() ? 19 : 305);
    p[15] = uint8_t(channel >> 8), p[16] = uint8_t(channel), p[17] = uint8_t(index), p[18] = uint8_t(count);
    std::copy(record.begin(), record.end(), p.begin() + 19);
    return p;
}

// A program record written field by field (little-endian): QAM-output mask at 0, input name at 4, output
// name at 36, service ids at 68 (input) and 70 (output), PMT PIDs at 72/74, PCR PIDs at 76/78, element
// count at 80, ECM PIDs of CAS 1..4 at 85 + 2n, element k at 101 + 5k {stream type, input PID, output PID},
// language flag at 261.
struct RecordFields {
    uint32_t mask = 0;
    std::string input, output;
    uint16_t inSid = 0, outSid = 0, inPmt = 0, outPmt = 0, inPcr = 0, outPcr = 0;
    std::vector<uint16_t> ecm;                      // up to 4
    std::vector<std::array<uint16_t, 3>> elements;  // stream type, input PID, output PID
};

Bytes Record(const RecordFields& f) {
    Bytes r(286, 0);
    auto put16 = [&r](size_t at, uint16_t v) { r[at] = uint8_t(v), r[at + 1] = uint8_t(v >> 8); };
    r[0] = uint8_t(f.mask), r[1] = uint8_t(f.mask >> 8), r[2] = uint8_t(f.mask >> 16),
    r[3] = uint8_t(f.mask >> 24);
    std::copy(f.input.begin(), f.input.end(), r.begin() + 4);
    std::copy(f.output.begin(), f.output.end(), r.begin() + 36);
    put16(68, f.inSid), put16(70, f.outSid), put16(72, f.inPmt), put16(74, f.outPmt);
    put16(76, f.inPcr), put16(78, f.outPcr);
    r[80] = uint8_t(f.elements.size());
    for (size_t n = 0; n < f.ecm.size(); ++n)
        put16(85 + 2 * n, f.ecm[n]);
    for (size_t k = 0; k < f.elements.size(); ++k) {
        r[101 + 5 * k] = uint8_t(f.elements[k][0]);
        put16(102 + 5 * k, f.elements[k][1]);
        put16(104 + 5 * k, f.elements[k][2]);
    }
    return r;
}

// A chassis that answers as the table of its replies says, each field at its packet byte (Packet): the
// configuration (0x24), the programs of each channel (0x21), the analysis (0x20), routes (0x22) and edits
// (0x23). Requests are read as they are sent: 8 zero bytes, the channel big-endian, the program index, then
// the mask (little-endian) or 0 and the record.
struct Chassis {
    uint8_t modules = 3;
    Bytes settings = Bytes(200, 0);
    std::map<int, std::vector<Bytes>> programs;  // by channel
    std::map<int, uint8_t> status;               // analysis status by channel (else 1)
    std::map<int, size_t> cut;                   // channel whose program replies lose this many bytes

    Bytes Answer(uint8_t command, const Bytes& q) {
        const int channel = q.size() >= 10 ? q[8] << 8 | q[9] : 0;
        const int index = q.size() >= 11 ? q[10] : 0;
        std::vector<Bytes>& list = programs[channel];
        switch (command) {
            case 0x24: {
                Bytes p = ConfigPacket(modules);
                std::copy(settings.begin(), settings.end(), p.begin() + 23);
                return p;
            }
            case 0x21: {
                if (size_t(index) >= list.size())
                    return ProgramPacket(channel, index, int(list.size()));
                Bytes p = ProgramPacket(channel, index, int(list.size()), list[size_t(index)]);
                p.resize(p.size() - cut[channel]);
                p[5] = uint8_t((p.size() - 7) >> 8), p[6] = uint8_t(p.size() - 7);
                return p;
            }
            case 0x20: {
                Bytes p = Packet(0x20, 20);
                p[15] = uint8_t(channel >> 8), p[16] = uint8_t(channel);
                p[19] = status.count(channel) ? status[channel] : 1;
                return p;
            }
            case 0x22: {
                // Channel [15..16], program index [17], the mask [18..21], the record [22..307].
                if (size_t(index) >= list.size() || q.size() < 15)
                    return {};
                Bytes& record = list[size_t(index)];
                std::copy(q.begin() + 11, q.begin() + 15, record.begin());
                Bytes p = Packet(0x22, 308);
                p[15] = uint8_t(channel >> 8), p[16] = uint8_t(channel), p[17] = uint8_t(index);
                std::copy(q.begin() + 11, q.begin() + 15, p.begin() + 18);
                std::copy(record.begin(), record.end(), p.begin() + 22);
                return p;
            }
            case 0x23:
                if (size_t(index) < list.size() && q.size() == 298)
                    std::copy(q.begin() + 12, q.end(), list[size_t(index)].begin());
                return Packet(0x23, 15);
            default:
                return {};
        }
    }
    // As a device of the fixture's Pump: the payload of the packet.
    DeviceSimulator::Handler Handler() {
        return [this](const SimPacket& packet) -> std::optional<SimReply> {
            const Bytes p = Answer(packet.command, packet.payload);
            if (p.empty())
                return std::nullopt;
            return SimReply{packet.command, Bytes(p.begin() + 7, p.end())};
        };
    }
};

// Program A of channel 61 (the fifth row of the group 57-64): routed to QAM 3 and QAM 9 and a bit above the
// modules' outputs; program B beside it on no output.
RecordFields ProgramA() {
    RecordFields f;
    f.mask = 0x00010104;
    f.input = "Input A", f.output = "Out A";
    f.inSid = 0x1111, f.outSid = 0x2222, f.inPmt = 0x0333, f.outPmt = 0x0444, f.inPcr = 0x0555,
    f.outPcr = 0x0666;
    f.ecm = {0x0701, 0x0702, 0x0703, 0x0704};
    f.elements = {{0x02, 0x0811, 0x0912}, {0x04, 0x0A13, 0x0B14}};
    return f;
}
RecordFields ProgramB() {
    RecordFields f;
    f.input = "Input B", f.output = "Out B";
    f.inSid = 0x1221, f.outSid = 0x2332, f.inPmt = 0x0345, f.outPmt = 0x0456, f.inPcr = 0x0567,
    f.outPcr = 0x0678;
    f.elements = {{0x03, 0x0C15, 0x0D16}};
    return f;
}

// The configuration's output settings: CAS 1..4 {enabled, CA system id big-endian} at 44-byte steps, the
// other bytes a pattern that must come back unchanged.
Bytes Settings() {
    Bytes s(200);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = uint8_t(0x80 + i);
    const uint8_t enabled[4] = {1, 0, 1, 1};
    for (size_t n = 0; n < 4; ++n) {
        s[44 * n] = enabled[n];
        s[44 * n + 1] = 0, s[44 * n + 2] = 0, s[44 * n + 3] = uint8_t(0x0B + n),
                   s[44 * n + 4] = uint8_t(1 + n);
    }
    return s;
}

// The page against the chassis, the group 57-64 read whole.
struct ChassisPage : Qam16Page {
    Chassis chassis;
    std::vector<test::SentPacket> requests;

    ChassisPage() {
        chassis.settings = Settings();
        chassis.programs[60] = {Record(ProgramA()), Record(ProgramB())};
        fx.Pump(chassis.Handler());
        page.m_inputGroup->setCurrentIndex(7);
        page.OnRefreshClicked();
        requests = fx.Pump(chassis.Handler());
    }
    void PumpChassis() {
        for (test::SentPacket& p : fx.Pump(chassis.Handler()))
            requests.push_back(std::move(p));
    }
    // The fifth row under the root (in the input tree channel 61, the channel the chassis fills), or its
    // child.
    QTreeWidgetItem* Row(QTreeWidget* tree, int root, int child = -1) { return Item(tree, root, 4, child); }
};

QStringList Children(QTreeWidgetItem* item);

TEST(Qam16Test, ReadsEveryReplyFieldAtItsPacketByte) {
    ChassisPage p;
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.fx.Events().Count("Operation timeout"), 0);
    // 0x24 with 9 zero bytes, then every channel of the group from its program 0, channel 61 program by
    // program.
    std::vector<Bytes> sent;
    for (const auto& s : p.requests) {
        Bytes b = {s.command};
        b.insert(b.end(), s.payload.begin(), s.payload.end());
        sent.push_back(b);
    }
    const Bytes z = {0, 0, 0, 0, 0, 0, 0, 0};
    auto read = [&z](uint8_t channel, uint8_t index) {
        Bytes b = {0x21};
        b.insert(b.end(), z.begin(), z.end());
        b.insert(b.end(), {0, channel, index, 0});
        return b;
    };
    Bytes config = {0x24};
    config.insert(config.end(), 9, 0);
    EXPECT_EQ(sent, (std::vector<Bytes>{config, read(56, 0), read(57, 0), read(58, 0), read(59, 0),
                                        read(60, 0), read(60, 1), read(61, 0), read(62, 0), read(63, 0)}));

    // The module count (3): twelve outputs, three QAM groups.
    EXPECT_EQ(Items(p.page.m_multiplexTo).size(), 12);
    EXPECT_EQ(Items(p.page.m_multiplexTo).back(), "QAM-12");
    EXPECT_EQ(Items(p.page.m_qamGroup), QStringList({"01-04", "05-08", "09-12"}));
    // The output settings and the word after them are kept as they came.
    const Bytes settings = Settings();
    EXPECT_TRUE(std::equal(settings.begin(), settings.end(), p.page.Logic().Settings().bytes.begin()));
    EXPECT_EQ(p.page.Logic().ConfigWord(), 0xC35A);

    // The channel's count and records: both programs under "Channel 61", read from the input fields.
    QTreeWidgetItem* row = p.Row(p.page.m_inputTree, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(0), "Channel 61");
    EXPECT_EQ(Children(row), QStringList({"1 Input A", "2 Input B"}));
    EXPECT_EQ(Children(row->child(0)), QStringList({"Service ID:4369", "PMT PID:0x333", "PCR PID:0x555",
                                                    "Mpeg2 Video:0x811", "Mpeg2 Audio:0xa13"}));
    EXPECT_EQ(Children(row->child(1)),
              QStringList({"Service ID:4641", "PMT PID:0x345", "PCR PID:0x567", "Mpeg1 Audio:0xc15"}));
    for (int other : {0, 1, 2, 3, 5, 6, 7})
        EXPECT_EQ(p.ChildCount(p.Item(p.page.m_inputTree, 0, other)), 0) << other;
    // Program A is on QAM 3 (and QAM 9, in the third group), with its output fields.
    EXPECT_EQ(p.Text(p.page.m_outputTree->topLevelItem(2)), "Output Channel 3");
    EXPECT_EQ(Children(p.Row(p.page.m_outputTree, 2)), QStringList{"1 Out A"});
    EXPECT_EQ(Children(p.Row(p.page.m_outputTree, 2, 0)),
              QStringList({"Service ID:8738", "PMT PID:0x444", "PCR PID:0x666", "Mpeg2 Video:0x912",
                           "Mpeg2 Audio:0xb14", "CA-1 ECM PID:0x701", "CA-2 ECM PID:0x702",
                           "CA-3 ECM PID:0x703", "CA-4 ECM PID:0x704"}));
    for (int root : {0, 1, 3})
        EXPECT_EQ(p.ChildCount(p.Row(p.page.m_outputTree, root)), 0) << root;

    // The edit dialog gets the output fields, the ECM PIDs and the settings' four CAS entries.
    p.Select(p.page.m_outputTree, p.Row(p.page.m_outputTree, 2, 0));
    ProgramInfoFields shown;
    test::WithDialog<CProgramInfoDlg>([&shown](CProgramInfoDlg* dlg) { shown = dlg->m_info; });
    p.page.OnEdit();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown.name.data())), "Out A");
    EXPECT_EQ(shown.serviceId, 0x2222);
    EXPECT_EQ(shown.pmtPid, 0x444);
    EXPECT_EQ(shown.pcrPid, 0x666);
    EXPECT_EQ(shown.elementCount, 2);
    EXPECT_EQ(shown.elementPids[1], 0xB14);
    EXPECT_EQ(shown.streamTypes[1], 0x04);
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(shown.casEnabled[size_t(n)], n == 1 ? 0 : 1) << n;
        EXPECT_EQ(shown.caSystemIds[size_t(n)], uint32_t(0x0B01 + 0x101 * n)) << n;
        EXPECT_EQ(shown.ecmPids[size_t(n)], 0x701 + n) << n;
    }
    EXPECT_FALSE(p.fx.PeekSentPacket());
}

// A Refresh whose reply for program 2 of channel 61 comes after its wait ran out, once a second Refresh is
// under way and waits for program 1 of channel 57: that reply names channel 61, program index 1, so it is
// not the new read's. The new read asks every channel anew and, with its own replies, shows both programs of
// channel 61 as a read in time does.
TEST(Qam16Test, AnOlderReadsLateProgramReplyIsNotTakenByANewRead) {
    ChassisPage p;
    const auto answer = [&p](const test::SentPacket& q) {
        const Bytes r = p.chassis.Answer(q.command, q.payload);
        p.fx.FeedReply(q.command, Bytes(r.begin() + 7, r.end()));
    };
    const auto ask = [](const test::SentPacket& q) { return Bytes(q.payload.begin() + 8, q.payload.end()); };
    p.page.OnRefreshClicked();
    std::optional<test::SentPacket> q;
    for (;;) {
        q = p.fx.TakeSentPacket();
        ASSERT_TRUE(q);
        if (q->command == 0x21 && ask(*q) == Bytes({0, 60, 1, 0}))
            break;  // program 2 of channel 61: its reply comes late
        answer(*q);
    }
    const test::SentPacket olderRequest = *q;
    ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));

    p.page.OnRefreshClicked();
    q = p.fx.TakeSentPacket();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->command, 0x24);
    answer(*q);
    q = p.fx.TakeSentPacket();
    ASSERT_TRUE(q);
    EXPECT_EQ(ask(*q), (Bytes{0, 56, 0, 0}));
    answer(olderRequest);  // the older read's reply: channel 61, program index 1
    EXPECT_FALSE(p.fx.PeekSentPacket());
    EXPECT_TRUE(p.page.IsBusy());
    answer(*q);
    std::vector<Bytes> asked = {{0, 56, 0, 0}};
    for (q = p.fx.TakeSentPacket(); q && q->command == 0x21; q = p.fx.TakeSentPacket()) {
        asked.push_back(ask(*q));
        answer(*q);
    }
    EXPECT_EQ(asked, (std::vector<Bytes>{{0, 56, 0, 0},
                                         {0, 57, 0, 0},
                                         {0, 58, 0, 0},
                                         {0, 59, 0, 0},
                                         {0, 60, 0, 0},
                                         {0, 60, 1, 0},
                                         {0, 61, 0, 0},
                                         {0, 62, 0, 0},
                                         {0, 63, 0, 0}}));
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(Children(p.Row(p.page.m_inputTree, 0)), QStringList({"1 Input A", "2 Input B"}));
    EXPECT_EQ(Children(p.Row(p.page.m_outputTree, 2)), QStringList{"1 Out A"});
    // The read is whole: Remove sends program A's mask without its QAM bits.
    p.Select(p.page.m_outputTree, p.Row(p.page.m_outputTree, 2, 0));
    p.page.OnRemove();
    q = p.fx.TakeSentPacket();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->command, 0x22);
    EXPECT_EQ(ask(*q), (Bytes{0, 60, 0, 0x00, 0x00, 0x01, 0x00}));
}

// Input Analyze, "Multiplex To", Remove and Edit against the chassis: what each sends, and what its reply
// (read at its packet bytes) changes.
TEST(Qam16Test, RoutesAndEditsAgainstTheChassis) {
    ChassisPage p;
    // Input Analyze needs a channel node.
    p.Select(p.page.m_inputTree, p.Row(p.page.m_inputTree, 0, 0));
    p.page.OnInputAnalyze();
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Please select Input Channel!");
    EXPECT_FALSE(p.fx.PeekSentPacket());
    // Input Analyze of channel 61: status 0, 0xFF, then programs present.
    const struct {
        uint8_t status;
        const char* message;
    } analyses[] = {
        {0x00, "Channel 61: there is no stream!"}, {0xFF, "Channel 61: Un-Lock!"}, {0x07, nullptr}};
    for (const auto& a : analyses) {
        SCOPED_TRACE(a.status);
        p.chassis.status[60] = a.status;
        p.requests.clear();
        const size_t shownBefore = p.fx.Prompt().shown.size();
        p.Select(p.page.m_inputTree, p.Row(p.page.m_inputTree, 0));
        p.page.OnInputAnalyze();
        p.PumpChassis();
        ASSERT_FALSE(p.requests.empty());
        EXPECT_EQ(p.requests[0].command, 0x20);
        EXPECT_EQ(p.requests[0].payload, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x3C, 1}));
        EXPECT_FALSE(p.page.IsBusy());
        if (a.message) {
            ASSERT_EQ(p.fx.Prompt().shown.size(), shownBefore + 1);
            EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, a.message);
            EXPECT_EQ(p.requests.size(), 1u);
            EXPECT_EQ(p.ChildCount(p.Row(p.page.m_inputTree, 0)), 0);
        } else {
            // The channel's programs read again, and nothing else.
            EXPECT_EQ(p.fx.Prompt().shown.size(), shownBefore);
            ASSERT_EQ(p.requests.size(), 3u);
            EXPECT_EQ(p.requests[1].payload, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x3C, 0, 0}));
            EXPECT_EQ(p.requests[2].payload, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x3C, 1, 0}));
            EXPECT_EQ(Children(p.Row(p.page.m_inputTree, 0)), QStringList({"1 Input A", "2 Input B"}));
        }
    }

    // "Multiplex To" QAM-02 for program B; the chassis renames it meanwhile, and the route's reply brings
    // the record with the new name and the mask.
    p.Select(p.page.m_inputTree, p.Row(p.page.m_inputTree, 0, 1));
    std::copy_n("Out B2", 7, p.chassis.programs[60][1].begin() + 36);
    p.requests.clear();
    p.page.OnMultiplexTo(1);
    p.PumpChassis();
    ASSERT_EQ(p.requests.size(), 1u);
    EXPECT_EQ(p.requests[0].command, 0x22);
    EXPECT_EQ(p.requests[0].payload,
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x3C, 0x01, 0x02, 0x00, 0x00, 0x00}));
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(Children(p.Row(p.page.m_outputTree, 1)), QStringList{"2 Out B2"});
    p.page.OnInputTreeFocus();
    EXPECT_EQ(p.page.m_multiplexTo->currentIndex(), 1);

    // Remove program A: it leaves every module output, the bit above them stays.
    p.Select(p.page.m_outputTree, p.Row(p.page.m_outputTree, 2, 0));
    p.requests.clear();
    p.page.OnRemove();
    p.PumpChassis();
    ASSERT_EQ(p.requests.size(), 1u);
    EXPECT_EQ(p.requests[0].payload,
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x01, 0x00}));
    EXPECT_EQ(p.ChildCount(p.Row(p.page.m_outputTree, 2)), 0);

    // Edit program B on QAM 2: a new name and service id go out in its whole record.
    p.Select(p.page.m_outputTree, p.Row(p.page.m_outputTree, 1, 0));
    test::WithDialog<CProgramInfoDlg>([](CProgramInfoDlg* dlg) {
        dlg->NameEdit()->setText("Edited B");
        dlg->ServiceIdEdit()->setText("4660");
        if (dlg->OnOK())
            dlg->accept();
    });
    const Bytes before = p.chassis.programs[60][1];
    p.requests.clear();
    p.page.OnEdit();
    p.PumpChassis();
    ASSERT_EQ(p.requests.size(), 1u);
    const Bytes& edit = p.requests[0].payload;
    EXPECT_EQ(p.requests[0].command, 0x23);
    ASSERT_EQ(edit.size(), 298u);
    EXPECT_EQ(Bytes(edit.begin(), edit.begin() + 12), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x3C, 0x01, 0}));
    Bytes expected = before;
    std::fill(expected.begin() + 36, expected.begin() + 68, 0);
    std::copy_n("Edited B", 8, expected.begin() + 36);
    expected[70] = 0x34, expected[71] = 0x12;
    EXPECT_EQ(Bytes(edit.begin() + 12, edit.end()), expected);
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(Children(p.Row(p.page.m_outputTree, 1)), QStringList{"2 Edited B"});
    EXPECT_EQ(p.fx.Events().Count("Operation timeout"), 0);
}

// Program replies that do not carry a whole record (a count of 0, no record, or a payload just longer
// than a record but short of its end) store nothing and move on to the next channel; a reply of another
// command changes nothing.
TEST(Qam16Test, ShortProgramRepliesMoveOn) {
    ChassisPage p;
    p.chassis.programs[57] = {Record(ProgramB())};
    p.chassis.cut[57] = 10;  // payload 288 bytes: the record would end 10 bytes past it
    p.page.OnRefreshClicked();
    p.requests.clear();
    p.PumpChassis();
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.ChildCount(p.Item(p.page.m_inputTree, 0, 1)), 0);
    EXPECT_EQ(Children(p.Row(p.page.m_inputTree, 0)), QStringList({"1 Input A", "2 Input B"}));

    // By hand: the config, then a route reply while a program is awaited, then a reply naming nothing.
    p.page.OnRefreshClicked();
    ASSERT_TRUE(p.fx.TakeSentPacket());
    p.fx.FeedRawPacket(ConfigPacket(1));
    auto next = p.fx.TakeSentPacket();
    ASSERT_TRUE(next);
    EXPECT_EQ(Bytes(next->payload.begin() + 8, next->payload.end()), (Bytes{0, 56, 0, 0}));
    Bytes route = Packet(0x22, 308);
    route[15] = 0, route[16] = 56, route[17] = 0;
    p.fx.FeedRawPacket(route);
    EXPECT_FALSE(p.fx.PeekSentPacket());
    Bytes nothing = Packet(0x21, 17);  // ends before the program index
    p.fx.FeedRawPacket(nothing);
    next = p.fx.TakeSentPacket();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->payload[9], 57);
    // Module count outside 1..4 (and a module count read anywhere else would see 0xEE).
    for (uint8_t modules : {0, 5}) {
        p.fx.FireTimer(&p.page, kWaitTimerId);
        p.page.OnRefreshClicked();
        ASSERT_TRUE(p.fx.TakeSentPacket());
        p.fx.FeedRawPacket(ConfigPacket(modules));
        EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Module Error");
        EXPECT_FALSE(p.page.IsBusy());
    }
}

// While channel 57 (packet bytes 15-16: 0, 56) program 0 is awaited, a program reply of channel 58 cut
// after its channel, or whole with the same program number 0, is another channel's: the read does not
// move on; channel 57's own reply cut after its channel ends channel 57 and asks for channel 58.
TEST(Qam16Test, AProgramReplyOfAnotherChannelIsNotTakenEvenCutOrWithTheSameProgram) {
    ChassisPage p;
    p.page.OnRefreshClicked();
    ASSERT_TRUE(p.fx.TakeSentPacket());
    p.fx.FeedRawPacket(ConfigPacket(1));
    auto next = p.fx.TakeSentPacket();
    ASSERT_TRUE(next);
    ASSERT_EQ(Bytes(next->payload.begin() + 8, next->payload.end()), (Bytes{0, 56, 0, 0}));

    Bytes cut = Packet(0x21, 17);  // ends before the program byte
    cut[15] = 0, cut[16] = 57;
    p.fx.FeedRawPacket(cut);
    EXPECT_FALSE(p.fx.PeekSentPacket());
    Bytes whole = Packet(0x21, 19);  // channel 58, program 0, count 0
    whole[15] = 0, whole[16] = 57, whole[17] = 0, whole[18] = 0;
    p.fx.FeedRawPacket(whole);
    EXPECT_FALSE(p.fx.PeekSentPacket());
    EXPECT_TRUE(p.page.IsBusy());

    cut[16] = 56;
    p.fx.FeedRawPacket(cut);
    next = p.fx.TakeSentPacket();
    ASSERT_TRUE(next);
    EXPECT_EQ(Bytes(next->payload.begin() + 8, next->payload.end()), (Bytes{0, 57, 0, 0}));
}

TEST(Qam16Test, LongNamesAndEditKeepsTheMask) {
    Qam16Page p;
    p.Pump();
    // A 32-character input name shows its first 31.
    RecordFields f;
    for (int i = 0; i < 32; ++i)
        f.input.push_back(char('A' + i % 26));
    f.mask = 0x80;  // QAM-08
    const Bytes record = Record(f);
    for (int qamGroup : {0, 1}) {
        p.page.m_qamGroup->setCurrentIndex(qamGroup);
        p.page.OnRefreshClicked();
        p.fx.TakeSentPacket();
        p.fx.FeedRawPacket(ConfigPacket(2));
        for (int channel = 0; channel < 8; ++channel) {
            auto read = p.fx.TakeSentPacket();
            ASSERT_TRUE(read);
            p.fx.FeedRawPacket(channel == 0 ? ProgramPacket(0, 0, 1, record) : ProgramPacket(channel, 0, 0));
        }
        EXPECT_FALSE(p.page.IsBusy());
    }
    const QString name = p.Text(p.Item(p.page.m_inputTree, 0, 0, 0));
    EXPECT_EQ(name.size(), 2 + 31);
    QTreeWidgetItem* routed = p.Item(p.page.m_outputTree, 3, 0, 0);
    ASSERT_TRUE(routed);
    EXPECT_EQ(p.Text(p.page.m_outputTree->topLevelItem(3)), "Output Channel 8");
    // The dialog gets no CI choice from the mask; its OK sends the mask as it was.
    p.Select(p.page.m_outputTree, routed);
    ProgramInfoFields fields;
    int language = 0;
    Qam16Logic& logic = const_cast<Qam16Logic&>(p.page.Logic());
    ASSERT_TRUE(logic.BeginEdit(ProgramTreeMirror::PathOf(routed), &fields, &language));
    EXPECT_EQ(fields.ciField, 0u);
    fields.ciField = 0x81;
    fields.pmtPid = 0x1ff;
    p.page.Carry(logic.CommitEdit(fields, language));
    auto modify = p.fx.TakeSentPacket();
    ASSERT_TRUE(modify);
    EXPECT_EQ(modify->command, 0x23);
    ASSERT_EQ(modify->payload.size(), 298u);
    EXPECT_EQ(modify->payload[12], 0x80);
    EXPECT_EQ(modify->payload[12 + 74], 0xff);
    EXPECT_EQ(modify->payload[12 + 75], 0x01);
}

// Takes what the page sent; true when it was at most the version request (command 2).
bool OnlyVersionSent(PageFixture& fx) {
    while (auto sent = fx.TakeSentPacket())
        if (sent->command != 0x02)
            return false;
    return true;
}

QStringList Children(QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// A reply that comes after its wait ran out ("Operation timeout") is handled as in time: a read goes on
// with the next program under a wait of its own, a route shows where the program went. A copy changes
// nothing.
TEST(Qam16Test, LateRepliesAreHandledAsInTime) {
    for (bool readAll : {true, false}) {
        SCOPED_TRACE(readAll ? "read of the group" : "route to QAM-03");
        Qam16Page p;
        std::optional<test::SentPacket> request;
        if (readAll) {
            auto config = p.fx.TakeSentPacket();
            ASSERT_TRUE(config);
            auto r = p.sim.Handle(config->command, config->payload);
            p.fx.FeedReply(config->command, r->payload, r->b, r->c);
            request = p.fx.TakeSentPacket();  // channel 1, program 1 of 3
            ASSERT_TRUE(request);
            ASSERT_EQ(request->command, 0x21);
        } else {
            p.Pump();
            p.Select(p.page.m_inputTree, p.Item(p.page.m_inputTree, 0, 0, 1));
            p.page.OnMultiplexTo(2);
            request = p.fx.TakeSentPacket();
            ASSERT_TRUE(request);
            ASSERT_EQ(request->command, 0x22);
        }
        ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
        EXPECT_EQ(p.fx.Events().Count("Operation timeout"), 1);
        EXPECT_FALSE(p.page.IsBusy());

        auto late = p.sim.Handle(request->command, request->payload);
        ASSERT_TRUE(late);
        p.fx.FeedReply(request->command, late->payload, late->b, late->c);
        if (readAll) {
            // The read goes on with program 2 of channel 1.
            auto next = p.fx.PeekSentPacket();
            ASSERT_TRUE(next);
            EXPECT_EQ(Bytes(next->payload.begin() + 8, next->payload.end()), (Bytes{0, 0, 1, 0}));
            EXPECT_TRUE(p.page.IsBusy());
            p.fx.FeedReply(request->command, late->payload, late->b, late->c);  // its copy
            p.Pump();
            EXPECT_EQ(Children(p.Item(p.page.m_inputTree, 0, 0)),
                      QStringList({"1 NEWS-1", "2 NEWS-2", "3 Sports HD"}));
            EXPECT_EQ(Items(p.page.m_multiplexTo).size(), 8);  // the two modules the reply named
        } else {
            EXPECT_TRUE(OnlyVersionSent(p.fx));
            EXPECT_EQ(Children(p.Item(p.page.m_outputTree, 2, 0)), QStringList{"2 NEWS-2"});
        }
        EXPECT_FALSE(p.page.IsBusy());

        // Another copy after the end changes nothing (the trees are not even redrawn).
        p.page.m_outputTree->topLevelItem(0)->setText(0, "kept");
        p.fx.FeedReply(request->command, late->payload, late->b, late->c);
        EXPECT_EQ(p.page.m_outputTree->topLevelItem(0)->text(0), "kept");
        EXPECT_TRUE(OnlyVersionSent(p.fx));
    }
}

TEST(Qam16Test, LateReplyNoLongerCountsOnceThePageAskedAgain) {
    Qam16Page p;
    p.Pump();
    p.Select(p.page.m_inputTree, p.Item(p.page.m_inputTree, 0, 0, 1));
    p.page.OnMultiplexTo(2);
    auto route = p.fx.TakeSentPacket();
    ASSERT_TRUE(route);
    ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    auto late = p.sim.Handle(route->command, route->payload);
    // Refresh asks anew; the route's reply comes while that read waits, and again after its time-out.
    p.page.OnRefreshClicked();
    ASSERT_TRUE(p.fx.TakeSentPacket());
    p.fx.FeedReply(route->command, late->payload, late->b, late->c);
    EXPECT_TRUE(p.page.IsBusy());
    EXPECT_TRUE(Children(p.Item(p.page.m_outputTree, 2, 0)).isEmpty());
    ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    p.fx.FeedReply(route->command, late->payload, late->b, late->c);
    EXPECT_TRUE(Children(p.Item(p.page.m_outputTree, 2, 0)).isEmpty());
    EXPECT_TRUE(OnlyVersionSent(p.fx));
}

// The modify acknowledgement (0x23) names no channel or program on the wire: it carries nothing the page
// takes. After a modify's time-out the operator refreshes; the modify's late acknowledgement then arrives
// while the refresh waits, and again after that wait ran out: neither ends the read nor counts as its reply.
TEST(Qam16Test, AModifysLateAcknowledgementIsNoReplyOfTheReadAskedSince) {
    Qam16Page p;
    p.Pump();
    p.Select(p.page.m_inputTree, p.Item(p.page.m_inputTree, 0, 0, 1));
    p.page.OnMultiplexTo(2);
    p.Pump();
    QTreeWidgetItem* routed = p.Item(p.page.m_outputTree, 2, 0, 0);
    ASSERT_TRUE(routed);
    p.Select(p.page.m_outputTree, routed);
    ProgramInfoFields fields;
    int language = 0;
    Qam16Logic& logic = const_cast<Qam16Logic&>(p.page.Logic());
    ASSERT_TRUE(logic.BeginEdit(ProgramTreeMirror::PathOf(routed), &fields, &language));
    p.page.Carry(logic.CommitEdit(fields, language));
    auto modify = p.fx.TakeSentPacket();
    ASSERT_TRUE(modify);
    ASSERT_EQ(modify->command, 0x23);
    ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));

    p.page.OnRefreshClicked();
    auto config = p.fx.TakeSentPacket();
    ASSERT_TRUE(config);
    ASSERT_EQ(config->command, 0x24);
    p.fx.FeedReply(0x23, {}, 1, 1);
    EXPECT_TRUE(p.page.IsBusy());
    EXPECT_FALSE(p.fx.PeekSentPacket());
    // The refresh's own reply is still taken: the read goes on with the first channel's first program.
    auto reply = p.sim.Handle(config->command, config->payload);
    ASSERT_TRUE(reply);
    p.fx.FeedReply(config->command, reply->payload, reply->b, reply->c);
    auto next = p.fx.TakeSentPacket();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->command, 0x21);
    ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    p.fx.FeedReply(0x23, {}, 1, 1);
    EXPECT_TRUE(OnlyVersionSent(p.fx));
}

// The rows hold the channels of the group last read. After a change of the input group whose read timed out
// (its reply late or never), the channels of the new group show none of the old group's programs, and none of
// them can be routed with another channel's mask.
TEST(Qam16Test, AnotherGroupsRowsAreNotShownUnderTheNewGroup) {
    for (bool lateConfig : {false, true}) {
        SCOPED_TRACE(lateConfig ? "late configuration reply" : "no reply");
        Qam16Page p;
        p.Pump();
        ASSERT_EQ(p.ChildCount(p.Item(p.page.m_inputTree, 0, 0)), 3);  // channel 1: NEWS-1 .. Sports HD

        p.page.m_inputGroup->setCurrentIndex(1);  // "09-16"
        p.page.OnRefreshClicked();
        auto config = p.fx.TakeSentPacket();
        ASSERT_TRUE(config);
        ASSERT_EQ(config->command, 0x24);
        ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
        if (lateConfig) {
            // The late reply goes on with the group's read as in time.
            auto r = p.sim.Handle(config->command, config->payload);
            ASSERT_TRUE(r);
            p.fx.FeedReply(config->command, r->payload, r->b, r->c);
            ASSERT_TRUE(p.fx.PeekSentPacket());
            EXPECT_EQ(p.fx.PeekSentPacket()->command, 0x21);
            p.Pump();
            EXPECT_FALSE(p.page.IsBusy());
        }
        EXPECT_EQ(p.Text(p.Item(p.page.m_inputTree, 0, 0)), "Channel 9");
        for (int row = 0; row < 8; ++row) {
            EXPECT_EQ(p.ChildCount(p.Item(p.page.m_inputTree, 0, row)), 0) << "row " << row;
            EXPECT_EQ(p.ChildCount(p.Item(p.page.m_outputTree, 0, row)), 0) << "row " << row;
        }
        // Nothing of channel 1 can be sent as channel 9's: the page holds no programs for the new group,
        // neither the channel row nor a route asked for the row's second program sends anything.
        for (int row = 0; row < 8; ++row)
            EXPECT_EQ(p.page.Logic().ProgramCount(row), 0) << "row " << row;
        p.Select(p.page.m_inputTree, p.Item(p.page.m_inputTree, 0, 0));
        p.page.OnMultiplexTo(5);
        Qam16Logic table = p.page.Logic();
        EXPECT_FALSE(table.MultiplexTo(TreePath{2, 0, 0, 1}, 5).HasRequest());
        if (!lateConfig) {
            // The read stopped part-way: no route is sent at all.
            EXPECT_FALSE(table.MayWrite());
        }
        EXPECT_TRUE(OnlyVersionSent(p.fx));

        // Back to "01-08": the group is read again and shows its own programs.
        p.page.m_inputGroup->setCurrentIndex(0);
        p.page.OnRefreshClicked();
        p.Pump();
        EXPECT_EQ(Children(p.Item(p.page.m_inputTree, 0, 0)),
                  QStringList({"1 NEWS-1", "2 NEWS-2", "3 Sports HD"}));
        EXPECT_EQ(Children(p.Item(p.page.m_inputTree, 0, 2)), QStringList{"1 News"});
    }
}

}  // namespace qam16_test
}  // namespace nms
