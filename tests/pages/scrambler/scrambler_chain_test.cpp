// The scrambler pages' request chains without windows, against the simulated devices and against
// scripted replies: repeated, short, out-of-range and late ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

#include "devices/device_packet.h"
#include "pagebase/page_replies.h"
#include "pages/scrambler/qam4_sas_logic.h"
#include "pages/scrambler/scramble_logic.h"
#include "pages/scrambler/scrambler_logic.h"
#include "scrambler_device_sim.h"

namespace nms {
namespace scrambler_chain_test {

using test::ScramblerSimDevice;

struct Reply {
    std::vector<uint8_t> packet;
    Reply(uint8_t command, const std::vector<uint8_t>& payload, uint8_t b = 1, uint8_t c = 1) {
        packet.resize(payload.size() + kPacketOverhead);
        int length = 0;
        BuildPacket(0x3102, command, b, c, packet.data(), &length, payload.data(), uint16_t(payload.size()));
        packet.resize(size_t(length));
    }
    ReplyView View() const { return ReplyView(packet.data(), int(packet.size()) - kPacketCrcSize); }
};

// What one run of a chain sent and how it ended.
struct ChainRun {
    std::vector<PageStep> sent;
    bool ended = false;
    std::vector<std::string> messages;
};

// Answers every request from the simulated device until the chain stops.
template <class Logic>
ChainRun Pump(Logic& logic, ScramblerSimDevice& sim, PageStep step) {
    ChainRun run;
    for (int i = 0; i < 200; ++i) {
        run.ended = run.ended || step.wait == PageStep::Wait::kEnd;
        run.messages.insert(run.messages.end(), step.messages.begin(), step.messages.end());
        if (!step.HasRequest())
            break;
        run.sent.push_back(step);
        auto reply = sim.Handle(uint8_t(step.command), step.b, step.c, step.payload);
        if (!reply)
            break;
        step = logic.HandleReply(Reply(uint8_t(step.command), reply->payload, reply->b, reply->c).View());
    }
    return run;
}

std::vector<int> Commands(const ChainRun& run) {
    std::vector<int> out;
    for (const PageStep& s : run.sent)
        out.push_back(s.command);
    return out;
}

ScramblerSlotForm Untouched(const ScramblerLogic& logic) {
    return logic.SlotForm();
}

TEST(ScramblerQamChainTest, ReadThenUntouchedWriteGivesTheDeviceWhatItHad) {
    ScramblerSimDevice sim(0x3102);
    const auto block = sim.Block();
    const auto programs = sim.Programs();
    const auto marks = sim.Marks();
    const auto ac = sim.AcTables();
    ScramblerQamLogic logic;
    const ChainRun readRun = Pump(logic, sim, logic.Refresh());
    EXPECT_TRUE(readRun.ended);
    EXPECT_EQ(Commands(readRun), (std::vector<int>{0x21, 0x21, 0x21, 0x24, 0x37, 0x50, 0x50, 0x50, 0x50, 0x50,
                                                   0x50, 0x50, 0x50}));
    // The AC pages in the read order.
    std::vector<AcPage> pages;
    for (const PageStep& s : readRun.sent)
        if (s.command == 0x50)
            pages.push_back({s.payload[0], s.payload[1]});
    EXPECT_EQ(pages, std::vector<AcPage>(ScramblerQamLogic::ReadOrder().begin(),
                                         ScramblerQamLogic::ReadOrder().end()));
    EXPECT_EQ(logic.Progress(), 7u);
    EXPECT_EQ(logic.TreeCount(), 3);
    EXPECT_EQ(logic.Describe(1).name, "NEWS-1");
    // Marks: program 1 element 0 checked by its mask, program 2's audio (PID 0x202) crossed.
    EXPECT_EQ(logic.ElementMark(1, 0), 2);
    EXPECT_EQ(logic.ElementMark(1, 1), 1);
    EXPECT_EQ(logic.ElementMark(2, 1), 3);
    EXPECT_EQ(logic.ProgramMarkOf(1), 2);
    EXPECT_EQ(logic.AcNames(), (std::vector<std::string>{"AC1-1", "AC1-2"}));

    const ChainRun writeRun = Pump(logic, sim, logic.Set(Untouched(logic), 1));
    EXPECT_TRUE(writeRun.ended);
    EXPECT_EQ(Commands(writeRun), (std::vector<int>{0x25, 0x23, 0x23, 0x23, 0x38, 0x51, 0x51, 0x51, 0x51,
                                                    0x51, 0x51, 0x51, 0x51}));
    EXPECT_EQ(writeRun.sent[1].b, 1);
    EXPECT_EQ(writeRun.sent[3].b, 3);
    EXPECT_EQ(writeRun.sent[3].c, 3);
    EXPECT_EQ(writeRun.sent[5].b, 1);
    EXPECT_EQ(writeRun.sent[12].b, 8);
    EXPECT_EQ(writeRun.sent[12].c, 8);
    EXPECT_EQ(sim.Block(), block);
    EXPECT_EQ(sim.Programs(), programs);
    EXPECT_EQ(sim.Marks(), marks);
    EXPECT_EQ(sim.AcTables(), ac);
    EXPECT_EQ(logic.TakeEvents(), (std::vector<std::string>{"Commit AC info succeed"}));
}

TEST(ScramblerQamChainTest, SetBeforeAReadIsRefusedAndClicksBecomeMasksAndMarks) {
    ScramblerSimDevice sim(0x3102);
    ScramblerQamLogic logic;
    const PageStep refused = logic.Set(Untouched(logic), 1);
    EXPECT_FALSE(refused.HasRequest());
    ASSERT_EQ(refused.messages.size(), 1u);
    Pump(logic, sim, logic.Refresh());
    // Program 1: elements 2 and 1; a click on the program moves both to 3 (its mark 2 -> 3).
    logic.ClickProgram(1);
    EXPECT_EQ(logic.ElementMark(1, 0), 3);
    EXPECT_EQ(logic.ElementMark(1, 1), 3);
    // Program 3: elements 1, 2, 1 -> click element 0 to 2.
    logic.ClickElement(3, 0);
    EXPECT_EQ(logic.ProgramMarkOf(3), 2);
    Pump(logic, sim, logic.Set(Untouched(logic), 1));
    const auto& m = sim.Marks();
    auto marked = [&m](unsigned pid) { return (m[pid / 8] >> (7 - pid % 8) & 1) != 0; };
    EXPECT_TRUE(marked(0x102));
    EXPECT_TRUE(marked(0x101));
    EXPECT_TRUE(marked(0x202));
    EXPECT_EQ(sim.Masks()[0], 0u);    // crossed elements have their bit clear
    EXPECT_EQ(sim.Masks()[2], 0x3u);  // element 0 and element 1 checked
}

TEST(ScramblerQamChainTest, FormChecksStopSetInOrder) {
    ScramblerSimDevice sim(0x3102);
    ScramblerQamLogic logic;
    Pump(logic, sim, logic.Refresh());
    const struct {
        void (*edit)(ScramblerSlotForm&);
        const char* message;
    } cases[] = {
        {[](ScramblerSlotForm& f) { f.ecmgPort = "65536"; }, "Please enter an integer between 0 and 65535."},
        {[](ScramblerSlotForm& f) { f.emmPid = "12345"; },
         "EMM PID length should not be more than 4 characters."},
        {[](ScramblerSlotForm& f) { f.emmPid = "1g"; }, "EMM should be 0-9,a-f or A-F!"},
        {[](ScramblerSlotForm& f) { f.ecmPid = "10000"; },
         "ECM PID length should not be more than 4 characters."},
        {[](ScramblerSlotForm& f) { f.ecmPid = "z"; }, "ECM PID should be 0-9,a-f or A-F!"},
        {[](ScramblerSlotForm& f) { f.superCasId = "123456789"; },
         "Supper CAS ID should not be more than 8 characters."},
        {[](ScramblerSlotForm& f) { f.superCasId = "x"; }, "Supper CAS ID should be 0-9,a-f or A-F!"},
    };
    for (const auto& c : cases) {
        ScramblerSlotForm form = logic.SlotForm();
        c.edit(form);
        const PageStep step = logic.Set(form, 1);
        EXPECT_FALSE(step.HasRequest()) << c.message;
        EXPECT_EQ(step.messages, std::vector<std::string>{c.message});
    }
    // A tab change stores the old slot's form; a refusal keeps the old values and still changes the tab.
    ScramblerSlotForm form = logic.SlotForm();
    const std::string oldEmm = form.emmPid;
    form.emmPid = "q";
    EXPECT_EQ(logic.ChangeSlot(1, form, 1), "EMM should be 0-9,a-f or A-F!");
    EXPECT_EQ(logic.Slot(), 1);
    logic.ChangeSlot(0, logic.SlotForm(), 1);
    EXPECT_EQ(logic.SlotForm().emmPid, oldEmm);
    form = logic.SlotForm();
    form.ecmgPort = "7000";
    logic.ChangeSlot(2, form, 1);
    logic.ChangeSlot(0, logic.SlotForm(), 1);
    EXPECT_EQ(logic.SlotForm().ecmgPort, "7000");
}

TEST(ScramblerQamChainTest, RepliesThatDoNotFitTheStep) {
    ScramblerSimDevice sim(0x3102);
    const auto program = [&sim](uint8_t i, uint8_t n) {
        std::vector<uint8_t> p = {i, n, 0, 0, 0, 0};
        p.insert(p.end(), sim.Programs()[0].begin(), sim.Programs()[0].end());
        return p;
    };
    {
        // A short program reply or a reply of another command changes nothing and sends nothing.
        ScramblerQamLogic logic;
        logic.Refresh();
        EXPECT_TRUE(logic.HandleReply(Reply(0x21, {1, 3, 0, 0}).View()).IsEmpty());
        EXPECT_TRUE(logic.HandleReply(Reply(0x24, std::vector<uint8_t>(1249)).View()).IsEmpty());
        EXPECT_TRUE(logic.Waiting());
        // A read cannot start while one runs.
        EXPECT_FALSE(logic.Refresh().HasRequest());
        EXPECT_FALSE(logic.Set(logic.SlotForm(), 1).HasRequest());
    }
    {
        // A count of 200 asks for the 64 programs the page holds, then goes on.
        ScramblerQamLogic logic;
        PageStep s = logic.Refresh();
        for (int i = 1; i <= 64; ++i)
            s = logic.HandleReply(Reply(0x21, program(uint8_t(i), 200)).View());
        EXPECT_EQ(s.command, 0x24);
        EXPECT_EQ(logic.ProgramsRead(), 64);
    }
    {
        // 0 programs: 0x24 after the first reply; the write sends one 0x23 [0] with c = 0.
        ScramblerQamLogic logic;
        PageStep s = logic.Refresh();
        s = logic.HandleReply(Reply(0x21, {0, 0}).View());
        EXPECT_EQ(s.command, 0x24);
        EXPECT_EQ(s.payload, std::vector<uint8_t>{1});
        s = logic.HandleReply(Reply(0x24, sim.Block()).View());
        s = logic.HandleReply(Reply(0x37, sim.Marks()).View());
        // AC pages: a half byte of 5 counts as the second half when the header's b is even.
        for (const AcPage& page : ScramblerQamLogic::ReadOrder()) {
            std::vector<uint8_t> p(1026, 0xab);
            p[0] = page.first;
            p[1] = page.second == 2 ? 5 : 1;
            s = logic.HandleReply(Reply(0x50, p, page.second == 2 ? 2 : 1, 8).View());
        }
        EXPECT_EQ(s.wait, PageStep::Wait::kEnd);
        EXPECT_TRUE(s.sendVersion);
        EXPECT_EQ(logic.AcImage(0)[2047], 0xab);
        s = logic.Set(logic.SlotForm(), 1);
        s = logic.HandleReply(Reply(0x25, {}).View());
        EXPECT_EQ(s.command, 0x23);
        EXPECT_EQ(s.payload, std::vector<uint8_t>{0});
        EXPECT_EQ(s.c, 0);
        s = logic.HandleReply(Reply(0x23, {}).View());
        EXPECT_EQ(s.command, 0x38);
        logic.WaitEnded();
        logic.Refresh();
        logic.HandleReply(Reply(0x21, {0, 0}).View());
        logic.HandleReply(Reply(0x24, sim.Block()).View());
        logic.HandleReply(Reply(0x37, sim.Marks()).View());
        // A page of table 9 has no place in the images: nothing is stored, the read goes on.
        std::vector<AcTableImage> before;
        for (int t = 0; t < kCasSlots; ++t)
            before.push_back(logic.AcImage(t));
        std::vector<uint8_t> p(1026, 0x5c);
        p[0] = 9, p[1] = 1;
        s = logic.HandleReply(Reply(0x50, p, 1, 8).View());
        EXPECT_EQ(s.command, 0x50);
        EXPECT_EQ(s.payload, (std::vector<uint8_t>{2, 2}));
        for (int t = 0; t < kCasSlots; ++t)
            EXPECT_EQ(logic.AcImage(t), before[size_t(t)]) << t;
    }
}

// A 0x21 reply of the QAM scrambler: program i of n, its record named after it.
std::vector<uint8_t> QamProgram(uint8_t i, uint8_t n) {
    std::vector<uint8_t> p = {i, n, 0, 0, 0, 0};
    p.resize(6 + ScramblerQamLogic::kRecordSize, 0);
    const std::string name = "P" + std::to_string(i);
    std::copy(name.begin(), name.end(), p.begin() + 6 + 1);
    return p;
}

// An AC page reply: [table, half] and 1024 bytes of fill.
std::vector<uint8_t> AcReply(uint8_t table, uint8_t half, uint8_t fill) {
    std::vector<uint8_t> p(1026, fill);
    p[0] = table, p[1] = half;
    return p;
}

// The QAM scrambler's read up to its first AC page request (no programs).
PageStep ReadUpToAcPages(ScramblerQamLogic& logic, const ScramblerSimDevice& sim) {
    logic.Refresh();
    logic.HandleReply(Reply(0x21, {0, 0}).View());
    logic.HandleReply(Reply(0x24, sim.Block()).View());
    return logic.HandleReply(Reply(0x37, sim.Marks()).View());
}

TEST(ScramblerQamChainTest, TheProgramReadGoesOnFromTheProgramTheReplyCarries) {
    ScramblerQamLogic logic;
    PageStep s = logic.Refresh();
    EXPECT_EQ(s.payload, (std::vector<uint8_t>{1, 1}));
    s = logic.HandleReply(Reply(0x21, QamProgram(1, 3)).View());
    EXPECT_EQ(s.payload, std::vector<uint8_t>{2});
    // The same reply again names program 1, taken already: it moves nothing.
    EXPECT_TRUE(logic.HandleReply(Reply(0x21, QamProgram(1, 3)).View()).IsEmpty());
    s = logic.HandleReply(Reply(0x21, QamProgram(2, 3)).View());
    EXPECT_EQ(s.payload, std::vector<uint8_t>{3});
    // The device answers program 3's request with program 1 or 2 again: copies, nothing changes.
    const ScramblerProgramInfo second = logic.Describe(2);
    EXPECT_TRUE(logic.HandleReply(Reply(0x21, QamProgram(1, 3)).View()).IsEmpty());
    std::vector<uint8_t> changed = QamProgram(2, 3);
    changed[6 + 1] = 'X';
    EXPECT_TRUE(logic.HandleReply(Reply(0x21, changed).View()).IsEmpty());
    EXPECT_EQ(logic.Describe(2).name, second.name);
    s = logic.HandleReply(Reply(0x21, QamProgram(3, 3)).View());
    EXPECT_EQ(s.command, 0x24);
    EXPECT_EQ(s.payload, std::vector<uint8_t>{1});
    EXPECT_EQ(logic.ProgramsRead(), 3);
    EXPECT_EQ(logic.Describe(3).name, "P3");

    // A reply that skips ahead to a program not taken yet: the read follows it and ends. Program 2 never
    // arrived, so the Set after this read writes nothing.
    ScramblerSimDevice sim(0x3102);
    ScramblerQamLogic skipped;
    skipped.Refresh();
    skipped.HandleReply(Reply(0x21, QamProgram(1, 3)).View());
    s = skipped.HandleReply(Reply(0x21, QamProgram(3, 3)).View());
    EXPECT_EQ(s.command, 0x24);
    EXPECT_EQ(skipped.Describe(3).name, "P3");
    skipped.HandleReply(Reply(0x24, sim.Block()).View());
    s = skipped.HandleReply(Reply(0x37, sim.Marks()).View());
    for (const AcPage& page : ScramblerQamLogic::ReadOrder())
        s = skipped.HandleReply(Reply(0x50, AcReply(page.first, page.second, 0), 1, 8).View());
    EXPECT_EQ(s.wait, PageStep::Wait::kEnd);
    s = skipped.Set(skipped.SlotForm(), 1);
    EXPECT_FALSE(s.HasRequest());
    EXPECT_EQ(s.messages,
              std::vector<std::string>{"Please press 'Refresh' to read the device's settings before Set."});

    // A program number outside 1..n names nothing: the count becomes 0 and the read asks for program 1.
    // Two such replies in a row, byte for byte the same, answer two requests: both count.
    ScramblerQamLogic other;
    other.Refresh();
    for (int k = 0; k < 2; ++k) {
        s = other.HandleReply(Reply(0x21, QamProgram(0, 2)).View());
        EXPECT_EQ(s.command, 0x21) << k;
        EXPECT_EQ(s.payload, std::vector<uint8_t>{1}) << k;
    }
    EXPECT_EQ(other.ProgramsRead(), 0);
    // Program 2 answers the request for program 1 and ends the program read: program 1 never came, so
    // the Set after this read writes nothing.
    s = other.HandleReply(Reply(0x21, QamProgram(2, 2)).View());
    EXPECT_EQ(s.command, 0x24);
    EXPECT_TRUE(Pump(other, sim, s).ended);
    s = other.Set(other.SlotForm(), 1);
    EXPECT_FALSE(s.HasRequest());
    EXPECT_EQ(s.messages,
              std::vector<std::string>{"Please press 'Refresh' to read the device's settings before Set."});
}

TEST(ScramblerQamChainTest, TheAcReadFollowsTheRepliesHalfAndStepCount) {
    ScramblerSimDevice sim(0x3102);
    using Page = std::vector<uint8_t>;
    const struct {
        const char* what;
        std::vector<std::vector<uint8_t>> replies;  // table, half, b, c
        std::vector<Page> requests;                 // after each reply; empty: the read ended; {0}: none
    } cases[] = {
        {"the reply to (2,2) carries (1,1) again: a copy", {{1, 1, 1, 8}, {1, 1, 2, 8}}, {{2, 2}, {0}}},
        {"the reply to (2,2) carries (3,2), not taken yet", {{1, 1, 1, 8}, {3, 2, 2, 8}}, {{2, 2}, {2, 1}}},
        {"half 5 with b = 2 is the second half", {{1, 5, 2, 8}}, {{1, 2}}},
        {"half 5 with b = 1 is the first half", {{1, 5, 1, 8}}, {{2, 2}}},
        {"four steps",
         {{1, 1, 1, 4}, {2, 2, 2, 4}, {2, 1, 3, 4}, {3, 2, 4, 4}},
         {{2, 2}, {2, 1}, {3, 2}, {}}},
        {"the count shrinks to 1 on the first reply", {{1, 1, 1, 1}}, {{}}},
    };
    for (const auto& c : cases) {
        ScramblerQamLogic logic;
        PageStep s = ReadUpToAcPages(logic, sim);
        ASSERT_EQ(s.payload, (Page{1, 1})) << c.what;
        for (size_t k = 0; k < c.replies.size(); ++k) {
            const auto& r = c.replies[k];
            s = logic.HandleReply(Reply(0x50, AcReply(r[0], r[1], uint8_t(0x10 + k)), r[2], r[3]).View());
            if (c.requests[k] == Page{0}) {
                EXPECT_TRUE(s.IsEmpty()) << c.what;
            } else if (c.requests[k].empty()) {
                EXPECT_FALSE(s.HasRequest()) << c.what;
                EXPECT_EQ(s.wait, PageStep::Wait::kEnd) << c.what;
                EXPECT_TRUE(s.sendVersion) << c.what;
                EXPECT_EQ(logic.Progress() & ScramblerLogic::kAcRead, ScramblerLogic::kAcRead) << c.what;
            } else {
                EXPECT_EQ(s.command, 0x50) << c.what;
                EXPECT_EQ(s.payload, c.requests[k]) << c.what << " reply " << k;
            }
        }
    }
    // Where the pages went: the repeated (1,1) is a copy and leaves table 1's first half as taken, half 5
    // with b = 2 lands in the second half.
    ScramblerQamLogic logic;
    ReadUpToAcPages(logic, sim);
    logic.HandleReply(Reply(0x50, AcReply(1, 1, 0x11), 1, 8).View());
    logic.HandleReply(Reply(0x50, AcReply(1, 1, 0x22), 2, 8).View());
    logic.HandleReply(Reply(0x50, AcReply(3, 5, 0x33), 4, 8).View());
    EXPECT_EQ(logic.AcImage(0)[0], 0x11);
    EXPECT_EQ(logic.AcImage(2)[1024], 0x33);
    EXPECT_EQ(logic.AcImage(2)[0], 0);
}

// An older read's page that comes while the read waits for another moves the table on by its half, so
// the read never asks for table 3's second half. It still ends after its eight steps, but without every
// page of the device's tables: Set writes nothing. So also after a read of 32 programs, program 32 being
// no AC page.
TEST(ScramblerQamChainTest, AnAcPageTheReadNeverAskedForLeavesItIncomplete) {
    using Page = std::vector<uint8_t>;
    for (uint8_t programs : {uint8_t(0), uint8_t(32)}) {
        SCOPED_TRACE(testing::Message() << int(programs) << " programs");
        ScramblerSimDevice sim(0x3102);
        ScramblerQamLogic logic;
        PageStep s = logic.Refresh();
        for (uint8_t i = 1; i <= programs; ++i)
            s = logic.HandleReply(Reply(0x21, QamProgram(i, programs)).View());
        if (programs == 0)
            s = logic.HandleReply(Reply(0x21, {0, 0}).View());
        ASSERT_EQ(s.command, 0x24);
        logic.HandleReply(Reply(0x24, sim.Block()).View());
        s = logic.HandleReply(Reply(0x37, sim.Marks()).View());
        ASSERT_EQ(s.payload, (Page{1, 1}));
        s = logic.HandleReply(Reply(0x50, AcReply(1, 1, 0x11), 1, 8).View());
        ASSERT_EQ(s.payload, (Page{2, 2}));
        s = logic.HandleReply(Reply(0x50, AcReply(2, 1, 0x21), 3, 8).View());
        std::vector<Page> asked;
        for (int i = 0; i < 10 && s.HasRequest(); ++i) {
            asked.push_back(s.payload);
            s = logic.HandleReply(Reply(0x50, AcReply(s.payload[0], s.payload[1], 0x33), 1, 8).View());
        }
        EXPECT_EQ(asked, (std::vector<Page>{{3, 1}, {4, 2}, {4, 1}, {1, 2}, {1, 1}, {2, 2}}));
        EXPECT_EQ(s.wait, PageStep::Wait::kEnd);
        EXPECT_EQ(logic.AcImage(2)[1024], 0);  // table 3's second half
        s = logic.Set(Untouched(logic), 1);
        EXPECT_FALSE(s.HasRequest());
        EXPECT_EQ(s.messages, std::vector<std::string>{
                                  "Please press 'Refresh' to read the device's settings before Set."});
    }
}

// Every reply of a read comes twice: the read asks what it asks with single replies, and ends the same.
TEST(ScramblerChainTest, EveryReadReplyTwiceChangesNothing) {
    for (uint16_t type : {uint16_t(0x3102), uint16_t(0x3101)}) {
        auto run = [type](bool twice, std::vector<int>* commands) {
            ScramblerSimDevice sim(type);
            ScramblerQamLogic qam;
            ScrambleLogic standAlone;
            ScramblerLogic& logic = type == 0x3102 ? static_cast<ScramblerLogic&>(qam) : standAlone;
            PageStep step = type == 0x3102 ? qam.Refresh() : standAlone.Refresh();
            for (int i = 0; i < 100 && step.HasRequest(); ++i) {
                commands->push_back(step.command);
                auto reply = sim.Handle(uint8_t(step.command), step.b, step.c, step.payload);
                if (!reply)
                    break;
                const Reply r(uint8_t(step.command), reply->payload, reply->b, reply->c);
                step = logic.HandleReply(r.View());
                if (twice) {
                    EXPECT_TRUE(logic.HandleReply(r.View()).IsEmpty()) << std::hex << type;
                }
            }
            EXPECT_FALSE(logic.Waiting());
            return logic.Progress();
        };
        std::vector<int> once, twice;
        EXPECT_EQ(run(false, &once), 7u);
        EXPECT_EQ(run(true, &twice), 7u);
        EXPECT_EQ(twice, once) << std::hex << type;
    }
}

TEST(ScramblerQamChainTest, ALateReplyLandsAndTheChainGoesOn) {
    ScramblerQamLogic logic;
    logic.Refresh();
    logic.HandleReply(Reply(0x21, QamProgram(1, 3)).View());
    logic.WaitEnded();
    EXPECT_FALSE(logic.Waiting());
    // Without TakeLate the reply is not the chain's any more.
    EXPECT_TRUE(logic.HandleReply(Reply(0x21, QamProgram(2, 3)).View()).IsEmpty());
    // Taken late, it is handled as in time: stored, and the next program is asked for under a wait.
    const PageStep late = ReplyStep(logic, Reply(0x21, QamProgram(2, 3)).View(), false);
    ASSERT_TRUE(late.HasRequest());
    EXPECT_EQ(late.command, 0x21);
    EXPECT_NE(late.wait, PageStep::Wait::kNone);
    EXPECT_EQ(logic.Describe(2).name, "P2");
    // Once taken, the same reply is no longer late: the chain waits for program 3.
    EXPECT_FALSE(logic.TakeLate(Reply(0x21, QamProgram(2, 3)).View()));
    // A refused send leaves nothing late.
    logic.Refresh();
    logic.Refused();
    EXPECT_FALSE(logic.TakeLate(Reply(0x21, QamProgram(1, 3)).View()));
    EXPECT_TRUE(logic.Refresh().HasRequest());
}

TEST(ScramblerQamChainTest, StatusLampsAndRate) {
    ScramblerQamLogic logic;
    EXPECT_TRUE(logic.HandleReply(Reply(0x26, {}).View()).IsEmpty());
    const PageStep s = logic.HandleReply(Reply(0x26, {0x11, 0x03, 0xe8, 0x02, 0, 0, 0}).View());
    EXPECT_EQ(s.refresh, unsigned(ScramblerLogic::kRefreshStatus));
    EXPECT_EQ(logic.Status().links, 0x11);
    EXPECT_EQ(logic.Status().kbps, 1504u);
    EXPECT_TRUE(logic.Status().hasAsi);
    EXPECT_EQ(logic.Status().asiFlags, 2u);
}

TEST(ScrambleChainTest, ProgramCountsAndWritesFollowThePage) {
    ScramblerSimDevice sim(0x3101);
    {
        // A short record is not stored, but the read goes on from the reply's header.
        ScrambleLogic logic;
        logic.Refresh();
        const PageStep s = logic.HandleReply(Reply(0x21, {1, 1, 3, 0, 0}, 1, 3).View());
        EXPECT_EQ(s.payload, (std::vector<uint8_t>{1, 2}));
        EXPECT_EQ(logic.Describe(1).name, "");
        EXPECT_TRUE(logic.Waiting());
    }
    {
        // No programs: the write sends [1, 0] with c = 0, then the AC pages (old codes below 0x0FFF).
        ScrambleLogic logic;
        logic.SetVersion(0xFE0F);
        PageStep s = logic.Refresh();
        s = logic.HandleReply(Reply(0x21, {1, 0, 0}).View());
        EXPECT_EQ(s.command, 0x24);
        s = logic.HandleReply(Reply(0x24, sim.Block()).View());
        for (int k = 0; k < 8; ++k) {
            ASSERT_EQ(s.command, 0x22);
            std::vector<uint8_t> page(1026, 0);
            page[0] = s.payload[0], page[1] = s.payload[1];
            s = logic.HandleReply(Reply(0x22, page, uint8_t(k + 1), 8).View());
        }
        EXPECT_EQ(s.command, 0x40);
        s = logic.HandleReply(Reply(0x40, {}).View());
        s = logic.HandleReply(Reply(0x42, {}).View());
        EXPECT_EQ(s.wait, PageStep::Wait::kEnd);
        EXPECT_FALSE(logic.CwRead());
        s = logic.Set(logic.SlotForm(), 1);
        ASSERT_EQ(s.command, 0x25);
        // Neither the TS block nor the CW table was read (both replies came empty): neither is written.
        s = logic.HandleReply(Reply(0x25, {}).View());
        EXPECT_EQ(s.command, 0x2f);
        EXPECT_EQ(s.payload, (std::vector<uint8_t>{1, 0}));
        EXPECT_EQ(s.c, 0);
        s = logic.HandleReply(Reply(0x2f, {}).View());
        EXPECT_EQ(s.command, 0x23);
        EXPECT_EQ(s.b, 1);
        EXPECT_EQ(s.c, 8);
        // Success is reported on the last page's reply, not before.
        for (int k = 0; k < 7; ++k)
            s = logic.HandleReply(Reply(0x23, {}).View());
        EXPECT_TRUE(logic.TakeEvents().empty());
        s = logic.HandleReply(Reply(0x23, {}).View());
        EXPECT_EQ(s.wait, PageStep::Wait::kEnd);
        EXPECT_EQ(logic.TakeEvents(),
                  (std::vector<std::string>{"Commit CA info succeed", "Commit AC info succeed"}));
    }
}

// The TS block reply (0x40) or the CW table reply (0x42) cut short or empty: the read still completes (the TS
// ID field is off, the "Fix CW" box hidden), but an untouched Set leaves out what was not read whole (0x41,
// the TS block with the PID marks; 0x43, the CW table), writes the rest as read and, once it ended, says what
// it left out. With the whole 66-byte block 0x41 goes out with the block and the 1024-byte bitmap.
TEST(ScrambleChainTest, ABlockNotReadWholeIsNeverWrittenBackAndSetSaysSo) {
    struct Case {
        int tsBytes, cwBytes;  // the replies cut to this many bytes; -1: whole
        bool tsWritten, cwWritten;
        const char* message;  // nullptr: none
    } cases[] = {
        {0, -1, false, true,
         "The TS ID, SDT and PID marks were not written: the device sent none when the page read it. Press "
         "'Refresh' to read them."},
        {3, -1, false, true,
         "The TS ID, SDT and PID marks were not written: the device sent none when the page read it. Press "
         "'Refresh' to read them."},
        {65, -1, false, true,
         "The TS ID, SDT and PID marks were not written: the device sent none when the page read it. Press "
         "'Refresh' to read them."},
        {66, -1, true, true, nullptr},
        {-1, 0, true, false,
         "The fixed CWs were not written: the device sent none when the page read it. Press 'Refresh' to "
         "read them."},
        {-1, 831, true, false,
         "The fixed CWs were not written: the device sent none when the page read it. Press 'Refresh' to "
         "read them."},
        {0, 0, false, false,
         "The TS ID, SDT, PID marks and fixed CWs were not written: the device sent none when the page read "
         "it. Press 'Refresh' to read them."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tsBytes << " " << c.cwBytes);
        ScramblerSimDevice sim(0x3101);
        const auto deviceTs = sim.TsBlock();
        const auto deviceCw = sim.CwTable();
        ScrambleLogic logic;
        PageStep step = logic.Refresh();
        for (int i = 0; i < 200 && step.HasRequest(); ++i) {
            auto reply = sim.Handle(uint8_t(step.command), step.b, step.c, step.payload);
            ASSERT_TRUE(reply.has_value());
            std::vector<uint8_t> payload = reply->payload;
            const int cut = step.command == 0x40 ? c.tsBytes : step.command == 0x42 ? c.cwBytes : -1;
            if (cut >= 0) {
                ASSERT_GT(payload.size(), size_t(cut));
                payload.resize(size_t(cut));
            }
            step = logic.HandleReply(Reply(uint8_t(step.command), payload, reply->b, reply->c).View());
        }
        EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
        EXPECT_EQ(logic.TsRead(), c.tsWritten);
        EXPECT_EQ(logic.CwRead(), c.cwWritten);
        // The form as the page shows it: the device's TS ID 0x0321 with SDT off, or the TS ID field off.
        ScramblerSlotForm form = Untouched(logic);
        form.tsIdEnabled = c.tsWritten;
        form.tsId = c.tsWritten ? "801" : "0";
        form.sdtOn = false;
        form.fixCwShown = form.fixCw = c.cwWritten;  // the device's switches are on
        const ChainRun write = Pump(logic, sim, logic.Set(form, 1));
        EXPECT_TRUE(write.ended);
        if (c.message) {
            EXPECT_EQ(write.messages, std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(write.messages.empty());
        }
        const std::vector<int> commands = Commands(write);
        ASSERT_GE(commands.size(), 3u);
        std::vector<int> head = {0x25};
        if (c.tsWritten)
            head.push_back(0x41);
        if (c.cwWritten)
            head.push_back(0x43);
        head.push_back(0x2f);
        EXPECT_EQ(std::vector<int>(commands.begin(), commands.begin() + long(head.size())), head);
        EXPECT_EQ(std::count(commands.begin(), commands.end(), 0x41), c.tsWritten ? 1 : 0);
        EXPECT_EQ(std::count(commands.begin(), commands.end(), 0x43), c.cwWritten ? 1 : 0);
        if (c.tsWritten) {
            EXPECT_EQ(write.sent[1].payload.size(), 1090u);
        }
        EXPECT_EQ(sim.TsBlock(), deviceTs);
        EXPECT_EQ(sim.CwTable(), deviceCw);
    }
}

// A read whose program replies are empty (no program count, no record) after a read that took two programs:
// none of the earlier programs stays (no count, no name), and Set, which would tell the device it has no
// programs, is refused. Replies of one or two bytes carry no count either.
TEST(ScrambleChainTest, EmptyProgramRepliesLeaveNoProgramOfAnEarlierRead) {
    for (const int programBytes : {0, 2}) {
        SCOPED_TRACE(programBytes);
        ScramblerSimDevice sim(0x3101);
        ScrambleLogic logic;
        ASSERT_TRUE(Pump(logic, sim, logic.Refresh()).ended);
        ASSERT_EQ(logic.TreeCount(), 2);
        ASSERT_EQ(logic.Describe(1).name, "NEWS-1");
        PageStep step = logic.Refresh();
        int programReplies = 0;
        for (int i = 0; i < 200 && step.HasRequest(); ++i) {
            auto reply = sim.Handle(uint8_t(step.command), step.b, step.c, step.payload);
            ASSERT_TRUE(reply.has_value());
            if (step.command == 0x21) {
                reply->payload.resize(size_t(programBytes));
                ++programReplies;
            }
            step = logic.HandleReply(Reply(uint8_t(step.command), reply->payload, reply->b, reply->c).View());
        }
        EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
        EXPECT_EQ(programReplies, 2);  // the header still leads the read through both steps
        EXPECT_EQ(logic.TreeCount(), 0);
        EXPECT_EQ(logic.Describe(1).name, "");
        EXPECT_EQ(logic.Describe(2).name, "");
        const PageStep set = logic.Set(Untouched(logic), 1);
        EXPECT_FALSE(set.HasRequest());
        EXPECT_EQ(set.messages,
                  std::vector<std::string>{
                      "Please press 'Get' to update config. before your seting(can not set '0')"});
        // A read with the count lifts it.
        ASSERT_TRUE(Pump(logic, sim, logic.Refresh()).ended);
        EXPECT_EQ(logic.Describe(2).name, "NEWS-2");
        EXPECT_TRUE(logic.Set(Untouched(logic), 1).HasRequest());
    }
}

TEST(ScrambleChainTest, TheProgramReadFollowsTheHeaderAndIgnoresASecondCopy) {
    ScramblerSimDevice sim(0x3101);
    const auto program = [&sim](uint8_t i, uint8_t n) {
        std::vector<uint8_t> p = {1, i, n, uint8_t(i), 0, 0, 0};
        p.insert(p.end(), sim.Programs()[0].begin(), sim.Programs()[0].end());
        return p;
    };
    ScrambleLogic logic;
    PageStep s = logic.Refresh();
    EXPECT_EQ(s.payload, (std::vector<uint8_t>{1, 1}));
    // Every reply twice, with b = step and c = 4.
    for (uint8_t k = 1; k <= 4; ++k) {
        const Reply r(0x21, program(k, 4), k, 4);
        s = logic.HandleReply(r.View());
        EXPECT_TRUE(logic.HandleReply(r.View()).IsEmpty()) << int(k);
        if (k < 4) {
            EXPECT_EQ(s.command, 0x21);
            EXPECT_EQ(s.payload, (std::vector<uint8_t>{1, uint8_t(k + 1)}));
        }
    }
    EXPECT_EQ(s.command, 0x24);
    EXPECT_EQ(s.payload, std::vector<uint8_t>{1});
    EXPECT_EQ(logic.TreeCount(), 4);
    EXPECT_EQ(logic.Settings().Mask(3), 3u);
    // The header decides, not the payload's program number: a reply for step 2 of 2 ends the read.
    ScrambleLogic other;
    other.Refresh();
    s = other.HandleReply(Reply(0x21, program(1, 9), 2, 2).View());
    EXPECT_EQ(s.command, 0x24);
    EXPECT_EQ(other.TreeCount(), 9);
}

// What the device answers to one request (none: it does not answer).
using DeviceAnswer = std::function<std::optional<Reply>(const PageStep&)>;

// Plays a chain the way the wire carries it: every request's reply joins the replies already due, and
// they are handled in order. late, when given, is due before the at-th reply of the chain (0: before the
// reply to its first request): an older read's reply that comes only now.
template <class Logic>
ChainRun PlayQueued(Logic& logic, PageStep step, const DeviceAnswer& answer,
                    const std::optional<Reply>& late = std::nullopt, size_t at = 0) {
    ChainRun run;
    std::deque<std::pair<Reply, bool>> due;  // the reply, and whether it is the late one
    size_t own = 0;                          // the chain's own replies handled
    bool lateDue = late.has_value();
    for (int i = 0; i < 400; ++i) {
        run.ended = run.ended || step.wait == PageStep::Wait::kEnd;
        run.messages.insert(run.messages.end(), step.messages.begin(), step.messages.end());
        if (step.HasRequest()) {
            run.sent.push_back(step);
            if (std::optional<Reply> reply = answer(step))
                due.emplace_back(*reply, false);
        }
        if (lateDue && own == at) {
            due.emplace_front(*late, true);
            lateDue = false;
        }
        if (due.empty())
            break;
        const auto [reply, isLate] = due.front();
        due.pop_front();
        own += isLate ? 0 : 1;
        step = logic.HandleReply(reply.View());
    }
    return run;
}

// Each request of a run as its command, b, c and payload.
std::vector<std::vector<uint8_t>> Requests(const ChainRun& run) {
    std::vector<std::vector<uint8_t>> out;
    for (const PageStep& s : run.sent) {
        std::vector<uint8_t> r = {uint8_t(s.command), s.b, s.c};
        r.insert(r.end(), s.payload.begin(), s.payload.end());
        out.push_back(std::move(r));
    }
    return out;
}

// The first n payload bytes of each request with this command.
std::vector<std::vector<uint8_t>> Heads(const ChainRun& run, int command, size_t n) {
    std::vector<std::vector<uint8_t>> out;
    for (const PageStep& s : run.sent)
        if (s.command == command)
            out.emplace_back(s.payload.begin(), s.payload.begin() + long(std::min(n, s.payload.size())));
    return out;
}

// The cases of an older read's reply that comes late into a newer read: read 1 asked for program `late`
// and its wait ran out; read 2 started, and read 1's reply for that program comes before the at-th reply
// of read 2 (0: while read 2 waits for program 1). The reads follow the number a reply carries: the late
// reply is stored where it belongs and counts as that program taken, the program asked for still counts
// as not taken. complete: read 2 ends complete (its own replies took the rest) and the untouched Set
// writes what it writes after a read in time; otherwise Set is refused and writes nothing.
struct LateIntoNewRead {
    int late;
    size_t at;
    bool complete;
};
const LateIntoNewRead kLateIntoNewRead[] = {
    {2, 0, true},   // taken as program 2; program 1's own reply, then 3's, complete the read
    {2, 1, true},   // read 2 awaits program 2: the reply cannot be told from its own, and is the same
    {3, 0, false},  // program 3 of 3 ends the program read: program 1 never came in read 2
    {3, 1, false},  // program 2's own reply comes after the read went on: program 2 never came
};

// A 0x21 reply of the QAM scrambler from the wire: program i of n, element mask 0, the 267-byte record
// with the name "P<i>" (byte 1 on; byte 0 is the record's first byte, kept as 0 here).
Reply QamProgramReply(int i, int n) {
    return Reply(0x21, QamProgram(uint8_t(i), uint8_t(n)));
}

TEST(ScramblerQamChainTest, AnOlderReadsLateProgramReplyInANewRead) {
    const auto device = [](ScramblerSimDevice& sim) -> DeviceAnswer {
        return [&sim](const PageStep& s) -> std::optional<Reply> {
            // 0x21 [1, 1] asks for program 1, 0x21 [i] for program i; the device holds three.
            if (s.command == 0x21)
                return QamProgramReply(s.payload.back(), 3);
            auto r = sim.Handle(uint8_t(s.command), s.b, s.c, s.payload);
            if (!r)
                return std::nullopt;
            return Reply(uint8_t(s.command), r->payload, r->b, r->c);
        };
    };
    ScramblerSimDevice inTimeSim(0x3102);
    ScramblerQamLogic inTime;
    ASSERT_TRUE(PlayQueued(inTime, inTime.Refresh(), device(inTimeSim)).ended);
    const ChainRun inTimeSet = PlayQueued(inTime, inTime.Set(Untouched(inTime), 1), device(inTimeSim));
    ASSERT_TRUE(inTimeSet.ended);
    // The programs go back as read: 0x23 [i] with the record ("P1".. at record byte 1).
    ASSERT_EQ(Heads(inTimeSet, 0x23, 4),
              (std::vector<std::vector<uint8_t>>{{1, 0, 'P', '1'}, {2, 0, 'P', '2'}, {3, 0, 'P', '3'}}));
    for (const LateIntoNewRead& c : kLateIntoNewRead) {
        SCOPED_TRACE(testing::Message() << "program " << c.late << " late before reply " << c.at);
        ScramblerSimDevice sim(0x3102);
        ScramblerQamLogic logic;
        // Read 1 asks for programs 1..late; the reply to the last does not come in time.
        PageStep s = logic.Refresh();
        for (int i = 1; i < c.late; ++i)
            s = logic.HandleReply(QamProgramReply(i, 3).View());
        ASSERT_EQ(s.payload, std::vector<uint8_t>{uint8_t(c.late)});
        logic.WaitEnded();
        s = logic.Refresh();
        ASSERT_EQ(s.payload, (std::vector<uint8_t>{1, 1}));
        const ChainRun read = PlayQueued(logic, s, device(sim), QamProgramReply(c.late, 3), c.at);
        EXPECT_TRUE(read.ended);
        EXPECT_FALSE(logic.Waiting());
        const PageStep set = logic.Set(Untouched(logic), 1);
        if (c.complete) {
            EXPECT_EQ(logic.Describe(1).name, "P1");
            const ChainRun written = PlayQueued(logic, set, device(sim));
            EXPECT_EQ(Requests(written), Requests(inTimeSet));
        } else {
            EXPECT_FALSE(set.HasRequest());
            EXPECT_EQ(set.messages, std::vector<std::string>{
                                        "Please press 'Refresh' to read the device's settings before Set."});
        }
    }
}

// A 0x21 reply of the stand-alone scrambler: header b = step k, c = 3 steps; payload 1, program k, count 3,
// mask 0, the 135-byte record with the name "S<k>" at record byte 6.
Reply ScrambleProgramReply(int k) {
    std::vector<uint8_t> p = {1, uint8_t(k), 3, 0, 0, 0, 0};
    p.resize(7 + 135, 0);
    p[7 + 6] = 'S';
    p[7 + 7] = uint8_t('0' + k);
    return Reply(0x21, p, uint8_t(k), 3);
}

TEST(ScrambleChainTest, AnOlderReadsLateProgramReplyInANewRead) {
    const auto device = [](ScramblerSimDevice& sim) -> DeviceAnswer {
        return [&sim](const PageStep& s) -> std::optional<Reply> {
            // 0x21 [1, k] asks for step k.
            if (s.command == 0x21)
                return ScrambleProgramReply(s.payload[1]);
            auto r = sim.Handle(uint8_t(s.command), s.b, s.c, s.payload);
            if (!r)
                return std::nullopt;
            return Reply(uint8_t(s.command), r->payload, r->b, r->c);
        };
    };
    ScramblerSimDevice inTimeSim(0x3101);
    ScrambleLogic inTime;
    ASSERT_TRUE(PlayQueued(inTime, inTime.Refresh(), device(inTimeSim)).ended);
    const ChainRun inTimeSet = PlayQueued(inTime, inTime.Set(Untouched(inTime), 1), device(inTimeSim));
    ASSERT_TRUE(inTimeSet.ended);
    // The programs go back as read: 0x2f [i, n] with the record ("S1".. at record byte 6).
    ASSERT_EQ(Heads(inTimeSet, 0x2f, 10),
              (std::vector<std::vector<uint8_t>>{{1, 3, 0, 0, 0, 0, 0, 0, 'S', '1'},
                                                 {2, 3, 0, 0, 0, 0, 0, 0, 'S', '2'},
                                                 {3, 3, 0, 0, 0, 0, 0, 0, 'S', '3'}}));
    for (const LateIntoNewRead& c : kLateIntoNewRead) {
        SCOPED_TRACE(testing::Message() << "step " << c.late << " late before reply " << c.at);
        ScramblerSimDevice sim(0x3101);
        ScrambleLogic logic;
        PageStep s = logic.Refresh();
        for (int k = 1; k < c.late; ++k)
            s = logic.HandleReply(ScrambleProgramReply(k).View());
        ASSERT_EQ(s.payload, (std::vector<uint8_t>{1, uint8_t(c.late)}));
        logic.WaitEnded();
        s = logic.Refresh();
        ASSERT_EQ(s.payload, (std::vector<uint8_t>{1, 1}));
        const ChainRun read = PlayQueued(logic, s, device(sim), ScrambleProgramReply(c.late), c.at);
        EXPECT_TRUE(read.ended);
        EXPECT_FALSE(logic.Waiting());
        const PageStep set = logic.Set(Untouched(logic), 1);
        if (c.complete) {
            EXPECT_EQ(logic.Describe(1).name, "S1");
            const ChainRun written = PlayQueued(logic, set, device(sim));
            EXPECT_EQ(Requests(written), Requests(inTimeSet));
        } else {
            EXPECT_FALSE(set.HasRequest());
            EXPECT_EQ(set.messages,
                      std::vector<std::string>{
                          "Please press 'Get' to update config. before your seting(can not set '0')"});
        }
    }
}

// The simulated device's reply to a request, as a packet of the wire.
DeviceAnswer SimAnswer(ScramblerSimDevice& sim) {
    return [&sim](const PageStep& s) -> std::optional<Reply> {
        auto r = sim.Handle(uint8_t(s.command), s.b, s.c, s.payload);
        if (!r)
            return std::nullopt;
        return Reply(uint8_t(s.command), r->payload, r->b, r->c);
    };
}

// The device counts three programs. With three steps the read takes each; with two it asks for two and
// ends, program 3 never read: Set writes nothing (it would give the device three programs, the third
// all zero).
TEST(ScrambleChainTest, AProgramCountedBeyondTheStepsLeavesTheReadIncomplete) {
    for (uint8_t steps : {uint8_t(3), uint8_t(2)}) {
        SCOPED_TRACE(testing::Message() << int(steps) << " steps");
        ScramblerSimDevice sim(0x3101);
        const DeviceAnswer device = [&sim, steps](const PageStep& s) -> std::optional<Reply> {
            if (s.command != 0x21)
                return SimAnswer(sim)(s);
            // Step k carries program k of 3, with its 135-byte record.
            std::vector<uint8_t> p = {1, s.payload[1], 3, 0, 0, 0, 0};
            p.resize(7 + 135, 0);
            return Reply(0x21, p, s.payload[1], steps);
        };
        ScrambleLogic logic;
        const ChainRun read = PlayQueued(logic, logic.Refresh(), device);
        ASSERT_TRUE(read.ended);
        std::vector<std::vector<uint8_t>> stepsAsked;
        for (uint8_t k = 1; k <= steps; ++k)
            stepsAsked.push_back({1, k});
        EXPECT_EQ(Heads(read, 0x21, 2), stepsAsked);
        EXPECT_EQ(logic.TreeCount(), 3);
        const PageStep set = logic.Set(Untouched(logic), 1);
        if (steps == 3) {
            EXPECT_TRUE(set.HasRequest());
        } else {
            EXPECT_FALSE(set.HasRequest());
            EXPECT_EQ(set.messages,
                      std::vector<std::string>{
                          "Please press 'Get' to update config. before your seting(can not set '0')"});
        }
    }
}

// The scrambling QAM modulators' program reads name a program by its channel and index (0x21 [channel,
// index, 1]; reply [0] channel, [1] index, [2] count). A reply for another program than the one asked for
// is stored only where its channel's count is known in this read, and the read still waits for its own:
// - Get on a record variant: read 1 asked for (channel, index) and its wait ran out; its reply comes while
//   read 2 waits for the CAS block (reply 0), for program (0, 0) (reply 9) or for (0, 1) (reply 10);
// - Parse on variant 0 (one channel): a reply for channel B comes while the Parse of channel A waits for
//   (0, 0) (reply 1) or (0, 1) (reply 2): variant 0 stores nothing of another channel than the one read.
// Either way the read ends complete and the untouched Set writes what it writes after a read in time.
TEST(Qam4SasChainTest, AnOlderReadsReplyOrAnotherChannelsReplyInARead) {
    const struct {
        uint16_t type;
        int pageParam;
        bool parse;
        std::vector<uint8_t> late;  // the request whose reply comes late: [channel, index, 1]
        size_t at;
        // The reply's program name differs from the device's (an older state): were it stored, Set would
        // write it. Not where read 2 awaits that very program: a reply naming it is taken as its own.
        bool older;
    } cases[] = {
        {0x4154, 17, false, {0, 1, 1}, 0, true},   {0x4154, 17, false, {0, 1, 1}, 9, true},
        {0x4154, 17, false, {0, 1, 1}, 10, false}, {0x4154, 17, false, {1, 0, 1}, 9, true},
        {0x4154, 17, false, {1, 0, 1}, 10, true},  {0x4144, 0, true, {1, 0, 1}, 1, true},
        {0x4144, 0, true, {1, 0, 1}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageParam << " reply to [" << int(c.late[0]) << ", "
                                        << int(c.late[1]) << "] before reply " << c.at);
        // In time: Get (and Parse of channel A), then the untouched Set.
        ScramblerSimDevice inTimeSim(c.type);
        Qam4SasLogic inTime(c.pageParam);
        ASSERT_TRUE(PlayQueued(inTime, inTime.Get(), SimAnswer(inTimeSim)).ended);
        if (c.parse) {
            ASSERT_TRUE(PlayQueued(inTime, inTime.Parse(0), SimAnswer(inTimeSim)).ended);
        }
        const ChainRun inTimeSet = PlayQueued(inTime, inTime.Set(inTime.Form()), SimAnswer(inTimeSim));
        ASSERT_TRUE(inTimeSet.ended);

        ScramblerSimDevice sim(c.type);
        Qam4SasLogic logic(c.pageParam);
        PageStep s = logic.Get();
        std::optional<Reply> late;
        for (int i = 0; i < 100 && s.HasRequest() && !late; ++i) {
            if (s.command == 0x21 && s.payload == c.late)
                late = SimAnswer(sim)(s);
            else
                s = logic.HandleReply(SimAnswer(sim)(s)->View());
        }
        ASSERT_TRUE(late.has_value());
        const uint8_t* head = late->View().Payload();
        ASSERT_EQ(std::vector<uint8_t>(head, head + 3),
                  (std::vector<uint8_t>{c.late[0], c.late[1], uint8_t(c.late[0] == 0 ? 2 : 1)}));
        // The name: record byte 33, after [channel, index, count] (and the two header bytes of the record
        // variants).
        std::optional<Reply> older;
        if (c.older) {
            std::vector<uint8_t> payload(head, head + late->View().PayloadLength());
            payload[(c.parse ? 3 : 5) + 33] = 'Z';
            older = Reply(0x21, payload);
        }
        PageStep read;
        if (c.parse) {
            // Read 1 got its reply in time after all; the Parse sees it again.
            s = logic.HandleReply(late->View());
            ASSERT_TRUE(PlayQueued(logic, s, SimAnswer(sim)).ended);
            read = logic.Parse(0);
        } else {
            logic.WaitEnded();
            read = logic.Get();
        }
        EXPECT_TRUE(PlayQueued(logic, read, SimAnswer(sim), c.older ? older : late, c.at).ended);
        EXPECT_FALSE(logic.ReadIncomplete());
        const ChainRun written = PlayQueued(logic, logic.Set(logic.Form()), SimAnswer(sim));
        EXPECT_EQ(Requests(written), Requests(inTimeSet));
    }
}

}  // namespace scrambler_chain_test
}  // namespace nms
