/*
 * Drives MuxChannelLogic, the page's logic without widgets, through operator actions and device
 * replies. Each action returns a PageStep holding at most one request (a command and payload), a
 * wait to begin, end or restart, messages, and a flag asking for the version; HandleReply turns
 * the reply to that request into the next step. Drive answers each request from a FakeMux until a
 * step asks nothing, so a chain of reads is checked by its commands, payloads, messages and final
 * wait. WaitEnded stands for a time-out, and FeedIdle delivers a reply with no wait running, as
 * late replies arrive.
 */
#include "pages/mux/mux_channel_logic.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "fake_mux.h"
#include "reply_packet.h"

namespace nms {
namespace mux_channel_logic_test {

// A program's record in a channel's table; a failure, and a blank record, where the page keeps no such
// channel or program (the test goes on to its other checks).
template <class Table>
auto ProgramOf(Table* channel, int index) {
    using Record = std::remove_const_t<std::remove_pointer_t<decltype(channel->Program(index))>>;
    // Record is the type Program points to, with const removed, so the helper serves both the
    // ordinary and the transcode channel tables. A null table or an absent program adds a
    // non-fatal failure and returns a default Record, so the test's other checks still run. A
    // found record is returned as a copy.
    if (!channel || !channel->Program(index)) {
        ADD_FAILURE() << "no program " << index << " in the channel's table";
        return Record{};
    }
    return *channel->Program(index);
}

// The first box a step shows, empty when none.
std::string FirstMessage(const PageStep& step) {
    return step.messages.empty() ? std::string() : step.messages.front();
}

// Holds everything one Drive saw. commands and payloads are parallel lists of the requests sent,
// messages gathers the messages of every step, last is the step that ended the loop, and versions
// counts the steps that asked for the version.
struct Driven {
    std::vector<int> commands;  // every request sent, in order
    std::vector<Bytes> payloads;
    std::vector<std::string> messages;
    PageStep last;
    int versions = 0;
};

// Runs one operator step and answers every request until the chain stops asking.
Driven Drive(MuxChannelLogic& logic, const FakeMux& mux, PageStep step, int maxSteps = 10000) {
    Driven d;
    // maxSteps bounds a chain that never stops, and a small bound leaves the last request unsent.
    // With 2, an analyse sends and answers 0x20 and 0x24, then returns without sending the 0x21
    // read, so the logic still waits for that reply.
    for (int i = 0; i < maxSteps; ++i) {
        // Messages and the version flag are taken from every step, the first and the final one
        // included, before the loop checks for a request.
        d.messages.insert(d.messages.end(), step.messages.begin(), step.messages.end());
        if (step.sendVersion)
            ++d.versions;
        d.last = step;
        // A step without a request ends the chain; its wait, such as kEnd, is kept in last.
        if (!step.HasRequest())
            break;
        d.commands.push_back(step.command);
        d.payloads.push_back(step.payload);
        // The reply is built with the request's own command and the fake's b and c header bytes.
        const Bytes answer = mux.Answer(step.command, step.payload);
        step =
            logic.HandleReply(ReplyPacket(static_cast<uint8_t>(step.command), answer, mux.b, mux.c).View());
    }
    return d;
}

// Hands one hand-made reply straight to HandleReply, unlike FeedIdle; b and c default to 1.
PageStep Feed(MuxChannelLogic& logic, uint8_t cmd, const Bytes& payload, uint8_t b = 1, uint8_t c = 1) {
    return logic.HandleReply(ReplyPacket(cmd, payload, b, c).View());
}

// A reply as the page takes it when no wait runs (after the time-out).
PageStep FeedIdle(MuxChannelLogic& logic, uint8_t cmd, const Bytes& payload) {
    return ReplyStep(logic, ReplyPacket(cmd, payload).View(), false);
}

// A null node gives an empty list, so a channel with nothing shown and a missing node both read as
// empty.
std::vector<std::string> ChildTexts(const ProgramTreeNode* n) {
    std::vector<std::string> out;
    if (n)
        for (const auto& c : n->children)
            out.push_back(c.text);
    return out;
}

// The leading 1 marks a channel path and 2 a program path. Positions are looked up with
// FindChannel and FindChild rather than computed from the numbers, since a CA Info node can come
// before a channel's programs.
TreePath ChannelNode(const ProgramTree& t, int root, int channel) {
    return {1, root, t.FindChannel(root, channel), -1};
}
TreePath ProgramNode(const ProgramTree& t, int root, int channel, int index) {
    const int pos = t.FindChannel(root, channel);
    return {2, root, pos, t.FindChild(root, pos, index)};
}

// ---- Layouts ----

TEST(MuxChannelLayout, EveryPageParam) {
    // Each page param maps to an input channel count, its output roots and the channels under each
    // root. Only page param 1 has two output roots, A and B, and 3 and 36 have fewer than eight
    // channels.
    struct Case {
        int pageParam;
        int inputChannels;
        std::vector<std::string> outputRoots;
        int outputChannels;
    };
    const Case cases[] = {
        {0, 8, {"Output-program"}, 8},
        {37, 8, {"Output-program"}, 8},
        {1, 8, {"Output Channel A", "Output Channel B"}, 8},
        {3, 2, {"Output-program"}, 2},
        {36, 7, {"Output-program"}, 7},
        {86, 8, {"Output-program"}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageParam);
        MuxChannelLogic logic(c.pageParam);
        logic.BuildLayout(true);
        // Every layout has one expanded input root whose children run from "Channel 1" to "Channel
        // N".
        ASSERT_EQ(logic.InputTree().Roots().size(), 1u);
        EXPECT_EQ(logic.InputTree().Roots()[0].text, "Input-program");
        EXPECT_TRUE(logic.InputTree().Roots()[0].expanded);
        const auto inputs = ChildTexts(logic.InputTree().Node(0));
        ASSERT_EQ(static_cast<int>(inputs.size()), c.inputChannels);
        EXPECT_EQ(inputs.front(), "Channel 1");
        EXPECT_EQ(inputs.back(), "Channel " + std::to_string(c.inputChannels));
        ASSERT_EQ(logic.OutputTree().Roots().size(), c.outputRoots.size());
        for (size_t r = 0; r < c.outputRoots.size(); ++r) {
            EXPECT_EQ(logic.OutputTree().Roots()[r].text, c.outputRoots[r]);
            EXPECT_EQ(static_cast<int>(logic.OutputTree().Roots()[r].children.size()), c.outputChannels);
        }
        // The first output channel node's data carries channel number 1.
        EXPECT_EQ(logic.OutputTree().Roots()[0].children[0].data, 1);
        // Building the layout alone starts no follow-on input read.
        EXPECT_FALSE(logic.InputsFollow());
    }
}

// ---- Request payloads ----

TEST(MuxChannelRequests, AnalyseSelectRemoveRefreshPayloads) {
    // analyse, select and refresh are the expected payloads for channel 3, program 5 and output 2.
    // The remap flag shows as the analyse payload's third byte: 0 when set and 1 when not, while
    // page param 1 sends no such byte. Page param 1 adds the output number to select and the pass
    // to refresh, so {3, 5} becomes {3, 5, 2}.
    struct Case {
        int pageParam;
        bool remap;
        Bytes analyse, select, refresh;
    };
    const Case cases[] = {
        {0, true, {3, 1, 0}, {3, 5}, {1, 1}},
        {0, false, {3, 1, 1}, {3, 5}, {1, 1}},
        {1, true, {3, 1}, {3, 5, 2}, {1, 1, 1}},
        {36, false, {3, 1, 1}, {3, 5}, {1, 1}},
    };
    for (const auto& c : cases) {
        // The trace value is the page param times ten plus the remap flag, so 0 and 1 tell page 0
        // with and without remap apart, and 10 is page 1.
        SCOPED_TRACE(c.pageParam * 10 + c.remap);
        MuxChannelLogic logic(c.pageParam);
        logic.BuildLayout(true);
        PageStep s = logic.InputAnalyze(ChannelNode(logic.InputTree(), 0, 3), c.remap);
        EXPECT_EQ(s.command, kCmdAnalyseInput);
        EXPECT_EQ(s.payload, c.analyse);
        // An analyse begins the long wait. WaitEnded then ends it as a time-out would, before the
        // same analyse runs again against the fake.
        EXPECT_EQ(s.wait, PageStep::Wait::kBeginLong);
        logic.WaitEnded();
        // Put program 5 into the input tree by a read reply so that it can be selected.
        FakeMux mux;
        mux.pageParam = c.pageParam;
        // Five records on channel 3 give the input tree a program 5 to select.
        for (int i = 0; i < 5; ++i)
            mux.programs[3].push_back(MakeRecord(263, "P", false));
        Drive(logic, mux, logic.InputAnalyze(ChannelNode(logic.InputTree(), 0, 3), c.remap));
        s = logic.Select(ProgramNode(logic.InputTree(), 0, 3, 5), 2);
        EXPECT_EQ(s.command, kCmdSelectIntoOutput);
        EXPECT_EQ(s.payload, c.select);
        // Select begins an ordinary wait, unlike the long one of analyse.
        EXPECT_EQ(s.wait, PageStep::Wait::kBegin);
        logic.WaitEnded();
        s = logic.RefreshOut();
        EXPECT_EQ(s.command, kCmdReadOutputProgram);
        EXPECT_EQ(s.payload, c.refresh);
    }
}

TEST(MuxChannelRequests, AnalyseRefusals) {
    MuxChannelLogic logic(1);
    logic.BuildLayout(true);
    // A root path and an empty path are both refused with a message, and no wait begins.
    EXPECT_EQ(FirstMessage(logic.InputAnalyze({0, 0, -1, -1}, true)), "Please select Input Channel!");
    EXPECT_EQ(FirstMessage(logic.InputAnalyze({}, true)), "Please select Input Channel!");
    EXPECT_FALSE(logic.Waiting());
    // The transcoding multiplexer keeps 8 channel tables: a 16-channel tree's channel 9 is not analysed.
    MuxChannelLogic tc(86);
    tc.BuildLayout(true);
    // The input tree is replaced by sixteen channels through Reset, so channel 9 exists in the
    // tree but has no table behind it.
    ProgramTree& t = tc.InputTree();
    std::vector<ProgramTreeNode> roots(1);
    roots[0].text = "Input-program";
    for (int n = 1; n <= 16; ++n)
        roots[0].children.emplace_back("Channel " + std::to_string(n), n);
    t.Reset(roots);
    EXPECT_EQ(FirstMessage(tc.InputAnalyze(ChannelNode(t, 0, 9), true)), "Don't support !");
}

// ---- Analyse chain ----

TEST(MuxChannelAnalyse, ReadsCaInfoThenEveryProgram) {
    MuxChannelLogic logic(0);
    logic.BuildLayout(true);
    FakeMux mux;
    // Channel 2 holds three programs and one CA entry of four bytes: a 16-bit CA system ID and a
    // second 16-bit value, both little-endian.
    mux.programs[2] = {MakeRecord(263, "One", false, 2), MakeRecord(263, "Two", true, 1),
                       MakeRecord(263, "Three", false, 0)};
    Bytes ca(4);
    ByteWriter(ca).U16LE(0, 0x4AE1);
    ByteWriter(ca).U16LE(2, 0x1FFE);
    mux.caEntries[2] = ca;
    const Driven d = Drive(logic, mux, logic.InputAnalyze(ChannelNode(logic.InputTree(), 0, 2), true));
    // The chain is analyse (0x20), then CA info (0x24) with payload {channel}, then one program
    // read (0x21) per program with payload {channel, index}. Three programs give three reads, the
    // last being {2, 3}.
    EXPECT_EQ(d.commands, (std::vector<int>{0x20, 0x24, 0x21, 0x21, 0x21}));
    EXPECT_EQ(d.payloads[1], (Bytes{2}));
    EXPECT_EQ(d.payloads[2], (Bytes{2, 1}));
    EXPECT_EQ(d.payloads[4], (Bytes{2, 3}));
    EXPECT_EQ(d.last.wait, PageStep::Wait::kEnd);
    // On page param 0 the analyse chain ends without asking for the version.
    EXPECT_FALSE(d.last.sendVersion);
    EXPECT_FALSE(logic.Waiting());
    const auto* ch = logic.InputTree().Node(0, 1);
    EXPECT_EQ(ChildTexts(ch), (std::vector<std::string>{"CA Info", "1 One", "2 Two", "3 Three"}));
    // The analysed channel is expanded, and both the CA list and program 2's input name are kept
    // in channel 2's table.
    EXPECT_TRUE(ch->expanded);
    EXPECT_EQ(logic.Channel(2)->CaSystemId(0), 0x4AE1);
    EXPECT_EQ(ProgramOf(logic.Channel(2), 2).InputName(), "Two");
}

TEST(MuxChannelAnalyse, NoInputFinishesWithMessage) {
    MuxChannelLogic logic(0);
    logic.BuildLayout(true);
    FakeMux mux;
    // The fake holds nothing for channel 4, so the analyse reply itself ends the chain with the
    // message, and no CA or program read follows.
    const Driven d = Drive(logic, mux, logic.InputAnalyze(ChannelNode(logic.InputTree(), 0, 4), true));
    EXPECT_EQ(d.commands, (std::vector<int>{0x20}));
    EXPECT_EQ(d.messages, (std::vector<std::string>{"Channel 4 no input!"}));
    EXPECT_EQ(d.last.wait, PageStep::Wait::kEnd);
}

TEST(MuxChannelAnalyse, ReAnalyseReplacesTheChannelsNodes) {
    MuxChannelLogic logic(0);
    logic.BuildLayout(true);
    FakeMux mux;
    // Analysing the same channel twice leaves one node per program. With no CA entries, no CA Info
    // node appears.
    mux.programs[1] = {MakeRecord(263, "A", false)};
    Drive(logic, mux, logic.InputAnalyze(ChannelNode(logic.InputTree(), 0, 1), true));
    Drive(logic, mux, logic.InputAnalyze(ChannelNode(logic.InputTree(), 0, 1), true));
    EXPECT_EQ(ChildTexts(logic.InputTree().Node(0, 0)), (std::vector<std::string>{"1 A"}));
}

// ---- Output read ----

TEST(MuxChannelOutput, OneOutputReadsEveryChannelThenAsksVersion) {
    MuxChannelLogic logic(0);
    logic.BuildLayout(true);
    FakeMux mux;
    // With b and c at 2 in every reply, the refresh ends with the IP output flag set and mode 2.
    mux.b = 2;  // IP output present
    mux.c = 2;
    mux.programs[1] = {MakeRecord(263, "In", true), MakeRecord(263, "Out", false)};
    mux.programs[8] = {MakeRecord(263, "Last", true)};
    const Driven d = Drive(logic, mux, logic.RefreshOut());
    // Channel 1: two reads; channels 2..7: one read each; channel 8: one.
    EXPECT_EQ(d.commands.size(), 2u + 6u + 1u);
    EXPECT_EQ(d.payloads[1], (Bytes{1, 2}));
    EXPECT_EQ(d.payloads[2], (Bytes{2, 1}));
    EXPECT_EQ(d.payloads.back(), (Bytes{8, 1}));
    // The version is asked once, at the end of the output read.
    EXPECT_EQ(d.versions, 1);
    EXPECT_EQ(d.last.wait, PageStep::Wait::kEnd);
    EXPECT_TRUE(logic.IpOutputFlag());
    EXPECT_EQ(logic.IpOutputMode(), 2);
    // Only routed records are shown. "Out" is stored (programCount 2) but gets no output node, and
    // the shown node keeps its program number 1.
    EXPECT_EQ(ChildTexts(logic.OutputTree().Node(0, 0)), (std::vector<std::string>{"1 In"}));
    EXPECT_EQ(ChildTexts(logic.OutputTree().Node(0, 7)), (std::vector<std::string>{"1 Last"}));
    EXPECT_EQ(logic.Channel(1)->programCount, 2);
    // A second refresh starts from scratch: the nodes are not doubled.
    Drive(logic, mux, logic.RefreshOut());
    EXPECT_EQ(ChildTexts(logic.OutputTree().Node(0, 0)), (std::vector<std::string>{"1 In"}));
}

// A reply naming a channel the page does not have is ignored, but the chain goes on from the item asked.
TEST(MuxChannelOutput, OutOfRangeRepliesDoNotStopTheChain) {
    // Two replies naming channels 9 and 0 are each dropped, yet each moves the chain on from the
    // asked item, whose reply header gives index 1 of 1. The requests go {1, 1}, then {2, 1}, then
    // {3, 1}.
    MuxChannelLogic logic(0);
    logic.BuildLayout(true);
    PageStep step = logic.RefreshOut();
    for (uint8_t named : {9, 0}) {
        Bytes reply = {named, 1, 1};
        reply.resize(3 + 263, 0);
        step = Feed(logic, kCmdReadOutputProgram, reply);
        ASSERT_TRUE(step.HasRequest()) << int(named);
        EXPECT_EQ(step.command, kCmdReadOutputProgram);
    }
    EXPECT_EQ(step.payload, (Bytes{3, 1}));  // channels 1 and 2 passed, nothing stored
    EXPECT_EQ(logic.Channel(1)->programCount, 0);

    // The input read likewise.
    MuxChannelLogic input(0);
    input.BuildLayout(true);
    // This analyses channel 1 without remap. Its reply reports two programs and the CA reply zero
    // entries, so the first program read goes out.
    step = input.InputAnalyze(TreePath{1, 0, 0}, false);
    ASSERT_TRUE(step.HasRequest());
    step = Feed(input, kCmdAnalyseInput, {1, 2});
    step = Feed(input, kCmdChannelCaInfo, {1, 0});
    ASSERT_EQ(step.command, kCmdReadInputProgram);
    // A program reply naming channel 0 stores nothing in channel 1's table, and the logic still
    // either asks on or ends.
    Bytes in = {0, 1, 2};
    in.resize(3 + 263, 0);
    step = Feed(input, kCmdReadInputProgram, in);
    EXPECT_TRUE(step.HasRequest() || step.wait == PageStep::Wait::kEnd);  // no dead end
    EXPECT_TRUE(ProgramOf(input.Channel(1), 1).InputName().empty());
}

TEST(MuxChannelOutput, TwoOutputsReadTwoPasses) {
    // Page param 1 reads every channel once per output. Payloads carry a third byte for the pass:
    // 1 for output A in requests 0 to 7, and 2 for output B in requests 8 to 15. The version is
    // asked once, after both passes.
    MuxChannelLogic logic(1);
    logic.BuildLayout(true);
    FakeMux mux;
    mux.pageParam = 1;
    mux.programs[3] = {MakeRecord(263, "A", true)};
    const Driven d = Drive(logic, mux, logic.RefreshOut());
    ASSERT_EQ(d.commands.size(), 16u);
    EXPECT_EQ(d.payloads[0], (Bytes{1, 1, 1}));
    EXPECT_EQ(d.payloads[7], (Bytes{8, 1, 1}));
    EXPECT_EQ(d.payloads[8], (Bytes{1, 1, 2}));
    EXPECT_EQ(d.payloads[15], (Bytes{8, 1, 2}));
    EXPECT_EQ(d.versions, 1);
    // The fake clears the flag in pass 2, so only output A shows the program.
    EXPECT_EQ(ChildTexts(logic.OutputTree().Node(0, 2)), (std::vector<std::string>{"1 A"}));
    EXPECT_TRUE(ChildTexts(logic.OutputTree().Node(1, 2)).empty());
}

TEST(MuxChannelOutput, SixteenChannelReplyRebuildsLayoutOnce) {
    // A reply with b at 16 switches the page to sixteen channels: both trees are rebuilt with 16
    // nodes, and the read covers all 16.
    MuxChannelLogic logic(0);
    logic.BuildLayout(true);
    FakeMux mux;
    mux.b = 16;
    mux.programs[16] = {MakeRecord(263, "Sixteen", true)};
    const Driven d = Drive(logic, mux, logic.RefreshOut());
    EXPECT_EQ(d.commands.size(), 16u);
    EXPECT_EQ(logic.ChannelCount(), 16);
    EXPECT_EQ(logic.InputTree().Node(0)->children.size(), 16u);
    EXPECT_EQ(logic.OutputTree().Node(0)->children.size(), 16u);
    EXPECT_EQ(ChildTexts(logic.OutputTree().Node(0, 15)), (std::vector<std::string>{"1 Sixteen"}));
    // Analysed inputs survive a later refresh of the 16-channel device.
    mux.programs[9] = {MakeRecord(263, "Nine", false)};
    // Channel 9 exists only after the rebuild. Its analysed nodes are still there after the next
    // refresh, so that refresh does not rebuild the trees again.
    Drive(logic, mux, logic.InputAnalyze(ChannelNode(logic.InputTree(), 0, 9), true));
    Drive(logic, mux, logic.RefreshOut());
    EXPECT_EQ(ChildTexts(logic.InputTree().Node(0, 8)), (std::vector<std::string>{"1 Nine"}));
}

TEST(MuxChannelOutput, TranscoderShownReadsOutputsThenAllInputs) {
    // On the transcoding page, Shown reads the outputs with 0x22 and then every input with 0x21,
    // with records of 379 bytes. Channel 1's two programs take two reads in each pass and channels
    // 2 to 8 one read each, so nine plus nine. The version is asked once, and no follow-on read is
    // pending afterwards.
    MuxChannelLogic logic(86);
    logic.BuildLayout(true);
    FakeMux mux;
    mux.pageParam = 86;
    mux.programs[1] = {MakeRecord(379, "T1", true), MakeRecord(379, "T2", false)};
    mux.programs[8] = {MakeRecord(379, "T8", false)};
    const Driven d = Drive(logic, mux, logic.Shown());
    // Outputs: 2 + 7; inputs: 2 + 7.
    ASSERT_EQ(d.commands.size(), 18u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(d.commands[i], 0x22);
    for (int i = 9; i < 18; ++i)
        EXPECT_EQ(d.commands[i], 0x21);
    EXPECT_EQ(d.payloads[9], (Bytes{1, 1}));
    EXPECT_EQ(d.payloads[17], (Bytes{8, 1}));
    EXPECT_EQ(d.versions, 1);
    EXPECT_FALSE(logic.InputsFollow());
    EXPECT_EQ(ChildTexts(logic.OutputTree().Node(0, 0)), (std::vector<std::string>{"1 T1"}));
    // The input tree shows both programs of channel 1, routed or not, while the output tree shows
    // only the routed T1.
    EXPECT_EQ(ChildTexts(logic.InputTree().Node(0, 0)), (std::vector<std::string>{"1 T1", "2 T2"}));
    EXPECT_EQ(ChildTexts(logic.InputTree().Node(0, 7)), (std::vector<std::string>{"1 T8"}));
    // Without the show, a refresh reads only the outputs and ends without 0x02.
    const Driven r = Drive(logic, mux, logic.RefreshOut());
    EXPECT_EQ(r.commands.size(), 9u);
    EXPECT_EQ(r.versions, 0);
}

TEST(MuxChannelOutput, TranscoderFollowRestartsTheWait) {
    // Replies of the form {channel, 1, 0} report empty channels. Channels 1 to 7 keep the running
    // wait, and channel 8's reply turns the read to the inputs (0x21) and restarts the wait for
    // that pass.
    MuxChannelLogic logic(86);
    logic.BuildLayout(true);
    PageStep s = logic.Shown();
    for (int ch = 1; ch <= 7; ++ch) {
        s = Feed(logic, 0x22, {static_cast<uint8_t>(ch), 1, 0});
        EXPECT_EQ(s.wait, PageStep::Wait::kNone);
    }
    s = Feed(logic, 0x22, {8, 1, 0});
    EXPECT_EQ(s.command, 0x21);
    EXPECT_EQ(s.wait, PageStep::Wait::kRestart);
}

TEST(MuxChannelChains, EveryPageParamAnalysesSelectsAndReads) {
    struct Case {
        int pageParam;
        // outputReads is counted per pass, with one unrouted program on channel 2. Every channel
        // is read once per pass, and page param 1 reads in two passes.
        int outputReads;  // with one program on channel 2 and none elsewhere
        int passes;
    };
    const Case cases[] = {{0, 8, 1}, {37, 8, 1}, {3, 8, 1}, {36, 8, 1}, {1, 8, 2}, {86, 8, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageParam);
        MuxChannelLogic logic(c.pageParam);
        logic.BuildLayout(true);
        FakeMux mux;
        mux.pageParam = c.pageParam;
        // Records are 379 bytes on the transcoding page and 263 on the others.
        mux.programs[2] = {MakeRecord(c.pageParam == 86 ? 379 : 263, "Two", false)};
        const Driven a = Drive(logic, mux, logic.InputAnalyze(ChannelNode(logic.InputTree(), 0, 2), true));
        // Each analyse sends analyse, CA info and one program read. Only the transcoding page asks
        // for the version after analysing, and only the other pages ask for it after a refresh.
        EXPECT_EQ(a.commands, (std::vector<int>{0x20, 0x24, 0x21}));
        EXPECT_EQ(a.versions, c.pageParam == 86 ? 1 : 0);
        EXPECT_EQ(ChildTexts(logic.InputTree().Node(0, 1)), (std::vector<std::string>{"1 Two"}));
        // One select (0x25) puts the program under output channel 2.
        const Driven s = Drive(logic, mux, logic.Select(ProgramNode(logic.InputTree(), 0, 2, 1), 1));
        EXPECT_EQ(s.commands, (std::vector<int>{0x25}));
        EXPECT_EQ(ChildTexts(logic.OutputTree().Node(0, 1)), (std::vector<std::string>{"1 Two"}));
        const Driven r = Drive(logic, mux, logic.RefreshOut());
        EXPECT_EQ(static_cast<int>(r.commands.size()), c.outputReads * c.passes);
        EXPECT_EQ(r.versions, c.pageParam == 86 ? 0 : 1);
        EXPECT_FALSE(logic.Waiting());
    }
}

// ---- Bad replies change nothing ----

TEST(MuxChannelReplies, ShortMismatchedLateAndDuplicatedRepliesChangeNothing) {
    const Bytes rec = MakeRecord(263, "X", true);
    auto withRecord = [&](Bytes head, int cut = 0) {
        head.insert(head.end(), rec.begin(), rec.end() - cut);
        return head;
    };
    // Each case is a reply that must be ignored. A reply is a header of {channel, index, count},
    // plus the pass on page param 1, followed by the record. The cases cut the header short, name
    // another channel, index or pass, or arrive under another command or an unknown one.
    struct Case {
        const char* name;
        int pageParam;
        uint8_t command;
        Bytes payload;
    };
    // The page has just asked 0x22 for channel 1, program 1 (pass 1 on PageParam 1).
    const Case cases[] = {
        {"empty", 0, 0x22, {}},
        {"header only two bytes", 0, 0x22, {1, 1}},
        {"pass missing", 1, 0x22, {1, 1, 3}},
        {"other channel", 0, 0x22, withRecord({2, 1, 3})},
        {"other index", 0, 0x22, withRecord({1, 2, 3})},
        {"other pass", 1, 0x22, withRecord({1, 1, 3, 2})},
        {"other command", 0, 0x21, withRecord({1, 1, 3})},
        {"unknown command", 0, 0x77, withRecord({1, 1, 3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MuxChannelLogic logic(c.pageParam);
        logic.BuildLayout(true);
        const PageStep asked = logic.RefreshOut();
        ASSERT_TRUE(asked.HasRequest());
        const PageStep s = Feed(logic, c.command, c.payload);
        // Nothing is asked, the wait does not change, and nothing is stored or shown.
        EXPECT_FALSE(s.HasRequest());
        EXPECT_EQ(s.wait, PageStep::Wait::kNone);
        EXPECT_TRUE(logic.Waiting());  // the wait runs on and ends as a time-out
        EXPECT_EQ(logic.Channel(1)->programCount, 0);
        EXPECT_TRUE(ChildTexts(logic.OutputTree().Node(0, 0)).empty());
    }
}

TEST(MuxChannelReplies, RecordCutShortIsNotStoredButTheChainGoesOn) {
    // The reply header {1, 1, 2} reports two programs, so the next request is {1, 2} whatever the
    // record's length. A record short by 1 to 263 bytes (the last leaving only the header) is
    // neither stored nor shown.
    for (int cut : {1, 2, 3, 263}) {
        SCOPED_TRACE(cut);
        MuxChannelLogic logic(0);
        logic.BuildLayout(true);
        logic.RefreshOut();
        Bytes p = {1, 1, 2};
        const Bytes rec = MakeRecord(263, "X", true);
        p.insert(p.end(), rec.begin(), rec.end() - cut);
        const PageStep s = Feed(logic, 0x22, p);
        EXPECT_EQ(s.payload, (Bytes{1, 2}));
        EXPECT_EQ(ProgramOf(logic.Channel(1), 1).InOutput(), 0);
        EXPECT_TRUE(ChildTexts(logic.OutputTree().Node(0, 0)).empty());
    }
}

TEST(MuxChannelReplies, EveryRecordNeedsTheWholeRecordInThePayload) {
    // head is what precedes the record for each command and page param: three bytes for a program
    // read, four for an output read on page param 1 (the extra byte is the pass), and two or three
    // for a select. size is the record's length, 379 on the transcoding page.
    struct Case {
        int pageParam;
        uint8_t command;
        Bytes head;  // what precedes the record
        int size;
    };
    const Case cases[] = {
        {0, 0x21, {1, 1, 1}, 263},    {86, 0x21, {1, 1, 1}, 379}, {0, 0x22, {1, 1, 1}, 263},
        {1, 0x22, {1, 1, 1, 1}, 263}, {0, 0x25, {1, 1}, 263},     {1, 0x25, {1, 1, 1}, 263},
    };
    for (const auto& c : cases) {
        for (int cut : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.pageParam) + "/" + std::to_string(c.command) + "/" +
                         std::to_string(cut));
            MuxChannelLogic logic(c.pageParam);
            logic.BuildLayout(true);
            FakeMux mux;
            mux.pageParam = c.pageParam;
            mux.programs[1] = {MakeRecord(c.size, "R", true)};
            if (c.command == 0x21) {
                // Stopping after two steps leaves the 0x21 program read awaited: the analyse and
                // CA info requests are sent and answered, but the program read is not.
                Drive(logic, mux, logic.InputAnalyze(ChannelNode(logic.InputTree(), 0, 1), true), 2);
            } else if (c.command == 0x22) {
                logic.RefreshOut();
            } else {
                // For a select, the input read has already stored the record, so only a new output
                // node shows that the select reply was taken.
                Drive(logic, mux, logic.InputAnalyze(ChannelNode(logic.InputTree(), 0, 1), true));
                logic.Select(ProgramNode(logic.InputTree(), 0, 1, 1), 1);
            }
            ASSERT_TRUE(logic.Waiting());
            Bytes payload = c.head;
            const Bytes rec = MakeRecord(c.size, "R", true);
            payload.insert(payload.end(), rec.begin(), rec.end() - cut);
            Feed(logic, c.command, payload);
            // The input read stored the record already before a select: there the new node tells.
            const bool stored = c.command == 0x25 ? !logic.OutputTree().Node(0, 0)->children.empty()
                                : c.pageParam == 86
                                    ? ProgramOf(logic.TranscodeChannel(1), 1).InputName() == "R"
                                    : ProgramOf(logic.Channel(1), 1).InputName() == "R";
            EXPECT_EQ(stored, cut == 0);
        }
    }
}

TEST(MuxChannelReplies, CountsBeyondTheTableStopAtItsEnd) {
    // Replies claim 255 programs on channel 1. The read asks index after index, and after program
    // 128 it goes on to channel 2 instead of asking for 129.
    MuxChannelLogic logic(0);
    logic.BuildLayout(true);
    logic.RefreshOut();
    int asked = 0;
    PageStep s;
    for (int idx = 1; idx <= 128; ++idx) {
        s = Feed(logic, 0x22, {1, static_cast<uint8_t>(idx), 255});
        ++asked;
        // The loop stops at the first payload that is not the next index of channel 1, so stopping
        // at index 128 shows that 128 programs were asked for.
        if (s.payload != Bytes{1, static_cast<uint8_t>(idx + 1)})
            break;
    }
    EXPECT_EQ(asked, 128);
    EXPECT_EQ(s.payload, (Bytes{2, 1}));  // on to channel 2 after program 128
    // An analyse reply without its count byte changes nothing.
    MuxChannelLogic other(0);
    other.BuildLayout(true);
    other.InputAnalyze(ChannelNode(other.InputTree(), 0, 1), true);
    // An analyse reply holding only the channel byte asks nothing, and the wait runs on.
    EXPECT_FALSE(Feed(other, 0x20, {1}).HasRequest());
    EXPECT_TRUE(other.Waiting());
}

TEST(MuxChannelReplies, CaInfoTooShortForItsCountIsIgnored) {
    MuxChannelLogic logic(0);
    logic.BuildLayout(true);
    logic.InputAnalyze(ChannelNode(logic.InputTree(), 0, 1), true);
    // The analyse reply {1, 2} means channel 1 with two programs, so CA info is asked next.
    ASSERT_EQ(Feed(logic, 0x20, {1, 2}).command, 0x24);
    // Two entries need 10 bytes: the list is neither stored nor shown, but the program read follows.
    const PageStep s = Feed(logic, 0x24, {1, 2, 0, 1, 0, 2, 0, 3});
    EXPECT_EQ(s.command, 0x21);
    EXPECT_EQ(s.payload, (Bytes{1, 1}));
    EXPECT_TRUE(ChildTexts(logic.InputTree().Node(0, 0)).empty());
    EXPECT_EQ(logic.Channel(1)->CaSystemId(0), 0);
    // CA count 5 is out of range: no CA node, the read goes on.
    MuxChannelLogic other(0);
    other.BuildLayout(true);
    other.InputAnalyze(ChannelNode(other.InputTree(), 0, 1), true);
    ASSERT_EQ(Feed(other, 0x20, {1, 2}).command, 0x24);
    // The count of 5 comes with no entry bytes, yet the reply still leads on to program 1's read.
    EXPECT_EQ(Feed(other, 0x24, {1, 5}).payload, (Bytes{1, 1}));
    EXPECT_TRUE(ChildTexts(other.InputTree().Node(0, 0)).empty());
}

TEST(MuxChannelReplies, ALateReplyGoesOnWithTheReadAndCopiesChangeNothing) {
    MuxChannelLogic logic(0);
    logic.BuildLayout(true);
    FakeMux mux;
    // Channel 1 holds routed programs A and B, and channel 2 holds routed C. Replies come from the
    // fake but are fed by hand, so duplicates and delays can be staged.
    mux.programs[1] = {MakeRecord(263, "A", true), MakeRecord(263, "B", true)};
    mux.programs[2] = {MakeRecord(263, "C", true)};
    logic.RefreshOut();
    const Bytes first = mux.Answer(0x22, {1, 1});
    ASSERT_TRUE(Feed(logic, 0x22, first).HasRequest());
    // The same reply again names program 1, taken already, while program 2 is awaited.
    EXPECT_TRUE(Feed(logic, 0x22, first).IsEmpty());
    EXPECT_EQ(ChildTexts(logic.OutputTree().Node(0, 0)), (std::vector<std::string>{"1 A"}));
    // Time-out; the answer for program 2 arrives late: shown, and the read goes on to channel 2 with a
    // wait of its own.
    logic.WaitEnded();
    const Bytes second = mux.Answer(0x22, {1, 2});
    // Taken with no wait running, the late reply is stored and shown like one that came in time,
    // and the next request begins a wait of its own.
    const PageStep late = FeedIdle(logic, 0x22, second);
    ASSERT_TRUE(late.HasRequest());
    EXPECT_EQ(late.payload, (Bytes{2, 1}));
    EXPECT_EQ(late.wait, PageStep::Wait::kBegin);
    EXPECT_TRUE(logic.Waiting());
    EXPECT_EQ(ChildTexts(logic.OutputTree().Node(0, 0)), (std::vector<std::string>{"1 A", "2 B"}));
    EXPECT_EQ(ProgramOf(logic.Channel(1), 2).InOutput(), 1);
    // Its copy changes nothing; channel 2's answer ends the read as in time.
    EXPECT_TRUE(Feed(logic, 0x22, second).IsEmpty());
    const Driven rest = Drive(logic, mux, late);
    EXPECT_EQ(rest.last.wait, PageStep::Wait::kEnd);
    EXPECT_EQ(rest.versions, 1);
    EXPECT_EQ(ChildTexts(logic.OutputTree().Node(0, 1)), (std::vector<std::string>{"1 C"}));
    // A refused send leaves nothing to arrive late.
    logic.RefreshOut();
    logic.WaitEnded();
    // LateHandled after the time-out leaves the page awaiting nothing, so the answer to {1, 1},
    // fed idle, is not taken.
    logic.LateHandled();
    EXPECT_TRUE(FeedIdle(logic, 0x22, mux.Answer(0x22, {1, 1})).IsEmpty());
}

// An older read's reply, late: Refresh Out waits in vain, Refresh Out goes out again, and the older
// read's reply comes while the new read awaits program 1 of channel 1. It names another program (or, on
// the two-output multiplexer, output B's pass): not taken. The new read's own replies end it with the
// trees a read in time shows.
TEST(MuxChannelReplies, AnOlderReadsLateReplyIsNotTakenByTheNextRead) {
    // The older read stops at a different point in each case. On page param 0 one reply came in
    // time, so program 2 was being asked for; on page param 1 none did.
    struct Case {
        const char* name;
        int pageParam;
        int answered;  // replies of the older read that came in time
        Bytes stale;   // the request whose reply comes late
    } cases[] = {
        {"program 2 of channel 1", 0, 1, {1, 2}},
        {"program 1 of channel 1 in output B's pass", 1, 0, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMux mux;
        mux.pageParam = c.pageParam;
        mux.programs[1] = {MakeRecord(263, "A", true), MakeRecord(263, "B", true)};
        mux.programs[2] = {MakeRecord(263, "C", true)};
        // Collects what the first two channel nodes under each output root show, so the two pages
        // can be compared.
        const auto shown = [](const MuxChannelLogic& l) {
            std::vector<std::vector<std::string>> out;
            for (int root = 0; root < static_cast<int>(l.OutputProgramTree().Roots().size()); ++root)
                for (int pos = 0; pos < 2; ++pos)
                    out.push_back(ChildTexts(l.OutputProgramTree().Node(root, pos)));
            return out;
        };
        // inTime runs the same read with every reply arriving in time, and serves as the reference
        // for commands and trees.
        MuxChannelLogic inTime(c.pageParam);
        inTime.BuildLayout(true);
        EXPECT_EQ(Drive(inTime, mux, inTime.RefreshOut()).last.wait, PageStep::Wait::kEnd);
        EXPECT_EQ(ChildTexts(inTime.OutputProgramTree().Node(0, 0)),
                  (std::vector<std::string>{"1 A", "2 B"}));

        MuxChannelLogic logic(c.pageParam);
        logic.BuildLayout(true);
        PageStep step = logic.RefreshOut();
        for (int i = 0; i < c.answered; ++i)
            step = Feed(logic, 0x22, mux.Answer(0x22, step.payload));
        logic.WaitEnded();
        step = logic.RefreshOut();
        EXPECT_EQ(step.payload, c.pageParam == 1 ? (Bytes{1, 1, 1}) : (Bytes{1, 1}));
        Bytes stale = mux.Answer(0x22, c.stale);
        // Sets byte 0 of the record to 1, so the stale record would be shown if it were taken. The
        // record follows three header bytes, or four with the pass.
        stale[c.pageParam == 1 ? 4 : 3] = 1;  // shown in the output, were it taken
        EXPECT_TRUE(Feed(logic, 0x22, stale).IsEmpty());
        EXPECT_TRUE(logic.Waiting());
        EXPECT_TRUE(ChildTexts(logic.OutputProgramTree().Node(0, 0)).empty());
        const Driven rest = Drive(logic, mux, step);
        EXPECT_EQ(rest.last.wait, PageStep::Wait::kEnd);
        // The new read asks exactly what a read in time asks, and ends with the same trees.
        EXPECT_EQ(rest.commands, Drive(inTime, mux, inTime.RefreshOut()).commands);
        EXPECT_EQ(shown(logic), shown(inTime));
    }
}

// ---- Select, remove ----

struct Routed : ::testing::Test {
    // The fixture builds a page of the given param with channel 2 analysed, holding two unrouted
    // programs, P1 and P2, whose records match the page's record size.
    void SetUpPage(int pageParam) {
        logic = std::make_unique<MuxChannelLogic>(pageParam);
        logic->BuildLayout(true);
        mux.pageParam = pageParam;
        const int size = pageParam == 86 ? 379 : 263;
        mux.programs[2] = {MakeRecord(size, "P1", false), MakeRecord(size, "P2", false)};
        Drive(*logic, mux, logic->InputAnalyze(ChannelNode(logic->InputTree(), 0, 2), true));
    }
    std::unique_ptr<MuxChannelLogic> logic;
    FakeMux mux;
};

TEST_F(Routed, SelectAddsTheProgramAndRefusesItTwice) {
    SetUpPage(0);
    // Selecting P2 into output 1 sends one 0x25, adds a node "2 P2" under output channel 2, and
    // sets the routed flag in channel 2's table.
    const Driven d = Drive(*logic, mux, logic->Select(ProgramNode(logic->InputTree(), 0, 2, 2), 1));
    EXPECT_EQ(d.commands, (std::vector<int>{0x25}));
    EXPECT_EQ(d.last.wait, PageStep::Wait::kEnd);
    EXPECT_EQ(ChildTexts(logic->OutputTree().Node(0, 1)), (std::vector<std::string>{"2 P2"}));
    EXPECT_EQ(ProgramOf(logic->Channel(2), 2).InOutput(), 1);
    // Selecting it again is refused on the page with a message, while a channel path is ignored
    // without one.
    const PageStep again = logic->Select(ProgramNode(logic->InputTree(), 0, 2, 2), 1);
    EXPECT_FALSE(again.HasRequest());
    EXPECT_EQ(FirstMessage(again), "The program has already been selected!");
    // Not a program node: nothing happens.
    EXPECT_FALSE(logic->Select(ChannelNode(logic->InputTree(), 0, 2), 1).HasRequest());
    EXPECT_TRUE(logic->Select(ChannelNode(logic->InputTree(), 0, 2), 1).messages.empty());
}

TEST_F(Routed, TwoOutputsRefuseAProgramThatTheOtherOutputShows) {
    SetUpPage(1);
    // On page param 1 the select payload adds the output: here 2, for output B, whose tree is root
    // 1. Output A's channel 2 stays empty.
    const Driven d = Drive(*logic, mux, logic->Select(ProgramNode(logic->InputTree(), 0, 2, 1), 2));
    EXPECT_EQ(d.payloads[0], (Bytes{2, 1, 2}));
    EXPECT_EQ(ChildTexts(logic->OutputTree().Node(1, 1)), (std::vector<std::string>{"1 P1"}));
    EXPECT_TRUE(ChildTexts(logic->OutputTree().Node(0, 1)).empty());
    // Output A refuses the program because output B already shows it.
    EXPECT_EQ(FirstMessage(logic->Select(ProgramNode(logic->InputTree(), 0, 2, 1), 1)),
              "The program has already been selected!");
    // Remove from output B sends pass 2 and deletes the node there.
    const Driven r = Drive(*logic, mux, logic->Remove(ProgramNode(logic->OutputTree(), 1, 2, 1)));
    EXPECT_EQ(r.payloads[0], (Bytes{2, 1, 2}));
    EXPECT_TRUE(ChildTexts(logic->OutputTree().Node(1, 1)).empty());
}

TEST_F(Routed, RemoveClearsTheFlagAndTheNode) {
    SetUpPage(0);
    Drive(*logic, mux, logic->Select(ProgramNode(logic->InputTree(), 0, 2, 1), 1));
    // The remove request is {channel, index}, and its reply clears both the node and the routed
    // flag.
    const Driven d = Drive(*logic, mux, logic->Remove(ProgramNode(logic->OutputTree(), 0, 2, 1)));
    EXPECT_EQ(d.payloads[0], (Bytes{2, 1}));
    EXPECT_TRUE(ChildTexts(logic->OutputTree().Node(0, 1)).empty());
    EXPECT_EQ(ProgramOf(logic->Channel(2), 1).InOutput(), 0);
    // Remove needs a program node.
    EXPECT_FALSE(logic->Remove(ChannelNode(logic->OutputTree(), 0, 2)).HasRequest());
}

TEST_F(Routed, TranscoderSelectNeedsTheWholeRecord) {
    SetUpPage(86);
    // A select reply one byte short of the 379-byte record (2 + 378 = 380 bytes) ends the wait
    // with this message and adds nothing. Selecting again with a whole reply shows the program and
    // marks it routed in the transcode table.
    PageStep s = logic->Select(ProgramNode(logic->InputTree(), 0, 2, 1), 1);
    ASSERT_EQ(s.payload, (Bytes{2, 1}));
    Bytes reply = {2, 1};
    Bytes rec = MakeRecord(379, "P1", false);
    reply.insert(reply.end(), rec.begin(), rec.end() - 1);  // 380 bytes
    s = Feed(*logic, 0x25, reply);
    EXPECT_EQ(FirstMessage(s), "Eorror:quantity of programs should <= 8");
    EXPECT_EQ(s.wait, PageStep::Wait::kEnd);
    EXPECT_TRUE(ChildTexts(logic->OutputTree().Node(0, 1)).empty());
    const Driven d = Drive(*logic, mux, logic->Select(ProgramNode(logic->InputTree(), 0, 2, 1), 1));
    EXPECT_TRUE(d.messages.empty());
    EXPECT_EQ(ChildTexts(logic->OutputTree().Node(0, 1)), (std::vector<std::string>{"1 P1"}));
    EXPECT_EQ(ProgramOf(logic->TranscodeChannel(2), 1).InOutput(), 1);
}

// ---- Edit ----

TEST_F(Routed, EditFillsTheDialogAndSendsTheRecord) {
    SetUpPage(0);
    mux.b = 2;  // IP output present
    mux.c = 2;
    // The record is set up at known offsets: byte 0 is the routed flag, 238 the CA count, and the
    // CA system IDs start at 239 and the ECM PIDs at 255, two bytes each, little-endian.
    Bytes& p1 = mux.programs[2][0];
    p1[238] = 2;  // two CA entries
    ByteWriter(p1).U16LE(239, 0x0B00);
    ByteWriter(p1).U16LE(241, 0x0604);
    ByteWriter(p1).U16LE(255, 0x300);
    ByteWriter(p1).U16LE(257, 0x301);
    p1[0] = 1;  // the device reports it routed from now on
    Drive(*logic, mux, logic->Select(ProgramNode(logic->InputTree(), 0, 2, 1), 1));
    Drive(*logic, mux, logic->RefreshOut());
    ASSERT_TRUE(logic->IpOutputFlag());

    EditProgramFields f;
    // BeginEdit fills the fields from the stored record. The service ID is in decimal, the PMT PID
    // in hex text, CA slots beyond the count read as 0, and unused element slots read as
    // kNoElement.
    ASSERT_TRUE(logic->BeginEdit(ProgramNode(logic->OutputTree(), 0, 2, 1), &f));
    EXPECT_EQ(f.name, "P1");
    EXPECT_EQ(f.serviceId, "1");
    EXPECT_EQ(f.pmtPid, "100");
    EXPECT_EQ(f.caSystemIds[0], 0x0B00);
    EXPECT_EQ(f.caSystemIds[1], 0x0604);
    EXPECT_EQ(f.caSystemIds[2], 0);
    EXPECT_EQ(f.ecmPids[1], 0x301);
    EXPECT_EQ(f.elementPids[0], 0x200);
    EXPECT_EQ(f.elementPids[1], kNoElement);
    EXPECT_EQ(f.elementLabels[0], "02 MPEG-2 Video");
    EXPECT_EQ(f.ipOutputFlag, 1);
    EXPECT_EQ(f.ipOutputMode, 2);

    f.name = "New";
    f.serviceId = "300";
    // PIDs are typed as hex text, so "1ff" becomes 0x1FF.
    f.pmtPid = "1ff";
    f.pcrPid = "1fe";
    f.ecmPids[1] = 0x333;
    f.elementPids[0] = 0x444;
    f.ipOutputIndex = 5;
    // The modify request (0x23) carries {channel, index} and the whole 263-byte record, 265 bytes
    // in all. It equals the device's record with the same setters applied.
    const PageStep s = logic->CommitEdit(f);
    ASSERT_EQ(s.command, 0x23);
    ASSERT_EQ(s.payload.size(), 265u);
    Bytes want = {2, 1};
    ProgramRecord r;
    std::copy(p1.begin(), p1.end(), r.bytes.begin());
    r.SetInOutput(1);
    r.SetOutputName("New");
    r.SetOutputServiceId(300);
    r.SetOutputPmtPid(0x1FF);
    r.SetOutputPcrPid(0x1FE);
    r.SetOutputEcmPid(1, 0x333);
    r.SetElementOutputPid(0, 0x444);
    r.SetIpOutputIndex(5);
    want.insert(want.end(), r.bytes.begin(), r.bytes.end());
    EXPECT_EQ(s.payload, want);
    // The table keeps the old record until the device confirms.
    EXPECT_EQ(ProgramOf(logic->Channel(2), 1).OutputServiceId(), 1);
    // The confirming reply {channel, index} applies the edit to the table and rebuilds the node's
    // children: the service ID, the PMT and PCR PIDs in hex, one node per element, then one per CA
    // entry.
    Feed(*logic, 0x23, {2, 1});
    EXPECT_EQ(ProgramOf(logic->Channel(2), 1).OutputServiceId(), 300);
    const auto* node = logic->OutputTree().Node(0, 1, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text, "1 New");
    EXPECT_EQ(ChildTexts(node), (std::vector<std::string>{"Service ID:300", "PMT PID:0x1ff", "PCR PID:0x1fe",
                                                          "Mpeg2 Video", "CA 0", "CA 1"}));
}

TEST_F(Routed, TwoOutputModifyCarriesThePass) {
    SetUpPage(1);
    Drive(*logic, mux, logic->Select(ProgramNode(logic->InputTree(), 0, 2, 2), 2));
    EditProgramFields f;
    ASSERT_TRUE(logic->BeginEdit(ProgramNode(logic->OutputTree(), 1, 2, 2), &f));
    const PageStep s = logic->CommitEdit(f);
    // On page param 1 the modify request is {channel, index, pass} plus the record, 266 bytes in
    // all, with pass 2 for output B.
    ASSERT_EQ(s.payload.size(), 266u);
    EXPECT_EQ(s.payload[0], 2);
    EXPECT_EQ(s.payload[1], 2);
    EXPECT_EQ(s.payload[2], 2);
    // An untouched edit sends the record as read, names terminated.
    ProgramRecord r = *logic->Channel(2)->Program(2);
    r.SetOutputName("P2");  // the dialog hands back the shown name as the output name
    EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(), s.payload.begin() + 3));
}

TEST_F(Routed, ModifySendsOutputPidZeroForUnusedElementSlots) {
    SetUpPage(0);
    Bytes& p1 = mux.programs[2][0];
    // An element slot is five bytes starting at offset 78: the stream type, then the input PID at
    // +1 and the output PID at +3, so slot 2's output PID is at 91. Slots 2 to 31 carry leftover
    // output PIDs behind a record with only two elements.
    p1 = MakeRecord(263, "P1", true, 2);
    for (int i = 2; i < 32; ++i)
        ByteWriter(p1).U16LE(81 + 5 * i, static_cast<uint16_t>(0x1000 + i));  // left over in unused slots
    p1[233] = 3;                                                              // IP output index
    Drive(*logic, mux, logic->RefreshOut());
    EditProgramFields f;
    ASSERT_TRUE(logic->BeginEdit(ProgramNode(logic->OutputTree(), 0, 2, 1), &f));
    // The committed record keeps the two element PIDs and sends 0 as the output PID of every
    // unused slot. Each slot's type and input PID, and the IP index at 233, go out as read.
    const PageStep s = logic->CommitEdit(f);
    ASSERT_EQ(s.payload.size(), 265u);
    const uint8_t* sent = s.payload.data() + 2;
    EXPECT_EQ(ByteReader(sent, 263).U16LEOr(81), 0x200);
    EXPECT_EQ(ByteReader(sent, 263).U16LEOr(86), 0x201);
    for (int i = 2; i < 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ByteReader(sent, 263).U16LEOr(81 + 5 * i), 0);
        EXPECT_EQ(sent[78 + 5 * i], p1[78 + 5 * i]);  // stream type and input PID travel as read
        EXPECT_EQ(ByteReader(sent, 263).U16LEOr(79 + 5 * i), ByteReader(p1).U16LEOr(79 + 5 * i));
    }
    EXPECT_EQ(sent[233], 3);
}

// An untouched edit sends back what the dialog could not show: output ECM PIDs of a record whose CA count
// is beyond the four entries, and element output PIDs the dialog holds as "no element" (0xFFFF).
TEST_F(Routed, UntouchedEditKeepsValuesTheDialogDidNotShow) {
    struct Case {
        const char* name;
        uint8_t caCount;
        uint16_t element2Pid;
    };
    const Case cases[] = {
        {"CA count 5", 5, 0x201},
        {"CA count 255", 255, 0x201},
        {"element PID FFFF", 2, 0xFFFF},
        {"element PID 8000", 0, 0x8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpPage(0);
        Bytes& p1 = mux.programs[2][0];
        // This makes a routed P1 with three elements. All four CA system IDs and ECM PIDs are
        // filled whatever the count says, and element 2's output PID sits at 81 + 5 = 86.
        p1 = MakeRecord(263, "P1", true, 3);
        p1[238] = c.caCount;
        for (int k = 0; k < 4; ++k) {
            ByteWriter(p1).U16LE(239 + 2 * k, static_cast<uint16_t>(0x0B00 + k));
            ByteWriter(p1).U16LE(255 + 2 * k, static_cast<uint16_t>(0x700 + k));
        }
        ByteWriter(p1).U16LE(81 + 5 * 1, c.element2Pid);
        Drive(*logic, mux, logic->RefreshOut());
        EditProgramFields f;
        ASSERT_TRUE(logic->BeginEdit(ProgramNode(logic->OutputTree(), 0, 2, 1), &f));
        const PageStep s = logic->CommitEdit(f);
        ASSERT_EQ(s.payload.size(), 265u);
        const ByteReader sent(s.payload.data() + 2, 263);
        // All four ECM PIDs and each element's output PID come back as read.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(sent.U16LEOr(255 + 2 * k), 0x700 + k) << "ECM PID " << k;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(sent.U16LEOr(81 + 5 * i), i == 1 ? c.element2Pid : 0x200 + i) << "element " << i;
    }
}

TEST_F(Routed, IpIndexConflictIsRefusedWhenTheIpOutputIsPresent) {
    SetUpPage(0);
    mux.b = 2;
    // Program 1 holds IP output index 7 at offset 233. Both programs are routed, and b is 2 in the
    // replies.
    mux.programs[2][0][233] = 7;  // program 1 already uses IP output 7
    mux.programs[2][0][0] = 1;
    mux.programs[2][1][0] = 1;
    Drive(*logic, mux, logic->RefreshOut());
    EditProgramFields f;
    ASSERT_TRUE(logic->BeginEdit(ProgramNode(logic->OutputTree(), 0, 2, 2), &f));
    f.ipOutputIndex = 7;
    PageStep s = logic->CommitEdit(f);
    EXPECT_FALSE(s.HasRequest());
    // The refusal names the channel and program that already use index 7, and nothing is sent.
    EXPECT_EQ(FirstMessage(s), "Fail:IP-Index conflict with channel(2) program(1)");
    ASSERT_TRUE(logic->BeginEdit(ProgramNode(logic->OutputTree(), 0, 2, 2), &f));
    f.ipOutputIndex = 0;  // "Disable" never conflicts
    EXPECT_TRUE(logic->CommitEdit(f).HasRequest());
}

TEST_F(Routed, ThirtyTwoElementsHideTheIpIndexAndSkipTheScan) {
    SetUpPage(0);
    mux.b = 2;
    // A 32-element record fills the slots up to offset 78 + 5 × 31 + 4 = 237, so slot 31's stream
    // type lands on byte 233, the IP index. The dialog then shows no IP output flag.
    mux.programs[2][0] = MakeRecord(263, "Big", true, 32);
    mux.programs[2][1][0] = 1;
    mux.programs[2][1][233] = 0x02;  // program 2 holds IP index 2
    Drive(*logic, mux, logic->RefreshOut());
    EditProgramFields f;
    ASSERT_TRUE(logic->BeginEdit(ProgramNode(logic->OutputTree(), 0, 2, 1), &f));
    EXPECT_EQ(f.ipOutputFlag, 0);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(f.elementPids[i], 0x200 + i);
    // Slot 31's stream_type (0x02) reads as IP index 2, yet no conflict is reported and it is kept.
    const PageStep s = logic->CommitEdit(f);
    ASSERT_TRUE(s.HasRequest());
    EXPECT_EQ(s.payload[2 + 233], 0x02);
    // The tree shows no element nodes for 32 elements.
    EXPECT_EQ(logic->OutputTree().Node(0, 1, 0)->children.size(), 3u);
}

TEST_F(Routed, LateModifyReplyAppliesTheEditItAcknowledges) {
    SetUpPage(0);
    Drive(*logic, mux, logic->Select(ProgramNode(logic->InputTree(), 0, 2, 1), 1));
    EditProgramFields f;
    ASSERT_TRUE(logic->BeginEdit(ProgramNode(logic->OutputTree(), 0, 2, 1), &f));
    f.serviceId = "999";
    // The edit is committed and times out before its reply arrives. Opening the dialog again and
    // leaving it with other values does not change what the late reply applies.
    ASSERT_TRUE(logic->CommitEdit(f).HasRequest());
    logic->WaitEnded();
    // The operator opens the dialog again and cancels it: the late reply still applies the edit it answers.
    ASSERT_TRUE(logic->BeginEdit(ProgramNode(logic->OutputTree(), 0, 2, 1), &f));
    f.serviceId = "5";
    // Fed with no wait running, the reply {2, 1} applies the committed service ID 999 and ends the
    // wait.
    const PageStep late = FeedIdle(*logic, 0x23, {2, 1});
    EXPECT_FALSE(late.HasRequest());
    EXPECT_EQ(late.wait, PageStep::Wait::kEnd);
    EXPECT_EQ(ProgramOf(logic->Channel(2), 1).OutputServiceId(), 999);
    EXPECT_EQ(logic->OutputTree().Node(0, 1, 0)->children[0].text, "Service ID:999");
    // A modify reply for another slot than the one edited is ignored.
    ASSERT_TRUE(logic->BeginEdit(ProgramNode(logic->OutputTree(), 0, 2, 1), &f));
    f.serviceId = "7";
    logic->CommitEdit(f);
    // A reply naming program 2 while program 1's edit is pending applies nothing to either
    // program.
    EXPECT_FALSE(Feed(*logic, 0x23, {2, 2}).HasRequest());
    EXPECT_EQ(ProgramOf(logic->Channel(2), 2).OutputServiceId(), 1);
    EXPECT_EQ(ProgramOf(logic->Channel(2), 1).OutputServiceId(), 999);
}

TEST_F(Routed, LateSelectAndRemoveRepliesShowWhatTheDeviceDid) {
    // On page params 0 and 1, each step times out before its reply, and the reply is then fed with
    // no wait running.
    for (int pageParam : {0, 1}) {
        SCOPED_TRACE(pageParam);
        SetUpPage(pageParam);
        // Select times out; its late reply shows the program the device routed, as in time.
        const PageStep asked = logic->Select(ProgramNode(logic->InputTree(), 0, 2, 2), 1);
        ASSERT_TRUE(asked.HasRequest());
        logic->WaitEnded();
        const Bytes routed = mux.Answer(0x25, asked.payload);
        const PageStep late = FeedIdle(*logic, 0x25, routed);
        EXPECT_FALSE(late.HasRequest());
        EXPECT_EQ(late.wait, PageStep::Wait::kEnd);
        EXPECT_FALSE(logic->Waiting());
        EXPECT_EQ(ChildTexts(logic->OutputTree().Node(0, 1)), (std::vector<std::string>{"2 P2"}));
        EXPECT_TRUE(FeedIdle(*logic, 0x25, routed).IsEmpty());  // its copy: nothing awaited

        // Remove times out; the late reply takes the node away once.
        const PageStep remove = logic->Remove(ProgramNode(logic->OutputTree(), 0, 2, 2));
        ASSERT_TRUE(remove.HasRequest());
        logic->WaitEnded();
        const PageStep gone = FeedIdle(*logic, 0x26, mux.Answer(0x26, remove.payload));
        EXPECT_FALSE(gone.HasRequest());
        EXPECT_EQ(gone.wait, PageStep::Wait::kEnd);
        EXPECT_TRUE(ChildTexts(logic->OutputTree().Node(0, 1)).empty());
        EXPECT_EQ(ProgramOf(logic->Channel(2), 2).InOutput(), 0);

        // A newer request since: the late reply of the older one is not the page's any more; the refresh
        // reads what the device did.
        const PageStep again = logic->Select(ProgramNode(logic->InputTree(), 0, 2, 2), 1);
        logic->WaitEnded();
        const PageStep refresh = logic->RefreshOut();
        ASSERT_TRUE(refresh.HasRequest());
        EXPECT_TRUE(FeedIdle(*logic, 0x25, mux.Answer(0x25, again.payload)).IsEmpty());
        mux.programs[2][1][0] = 1;
        const Driven d = Drive(*logic, mux, refresh);
        EXPECT_EQ(d.last.wait, PageStep::Wait::kEnd);
        EXPECT_FALSE(logic->Waiting());
        EXPECT_EQ(ChildTexts(logic->OutputTree().Node(0, 1)), (std::vector<std::string>{"2 P2"}));
    }
}

TEST_F(Routed, TranscodeEditSends381Bytes) {
    SetUpPage(86);
    Drive(*logic, mux, logic->Select(ProgramNode(logic->InputTree(), 0, 2, 1), 1));
    TranscodeProgramRecord t;
    // On the transcoding page only the transcode editor opens, since BeginEdit is refused. The
    // modify request is {channel, index} plus the 379-byte record, 381 bytes in all.
    EXPECT_FALSE(logic->BeginEdit(ProgramNode(logic->OutputTree(), 0, 2, 1), nullptr));
    ASSERT_TRUE(logic->BeginTranscodeEdit(ProgramNode(logic->OutputTree(), 0, 2, 1), &t));
    t.SetVideoBitrate(4000);
    t.SetOutputName("HD1");
    const PageStep s = logic->CommitTranscodeEdit(t);
    ASSERT_EQ(s.payload.size(), 381u);
    EXPECT_EQ(s.payload[0], 2);
    EXPECT_EQ(s.payload[1], 1);
    EXPECT_TRUE(std::equal(t.bytes.begin(), t.bytes.end(), s.payload.begin() + 2));
    // The confirming reply renames the node after the edited output name.
    Feed(*logic, 0x23, {2, 1});
    EXPECT_EQ(logic->OutputTree().Node(0, 1, 0)->text, "1 HD1");
}

}  // namespace mux_channel_logic_test
}  // namespace nms

namespace nms {
namespace mux_channel_logic_test {

// Each case runs the decimal or hex parser against a maximum of 0xFFFF. Values above it, an
// overflowing digit string included, get the range message, which shows the maximum in hex for hex
// fields. Empty text, a sign or a stray letter get the plain message. Hex accepts mixed case but
// not a 0x prefix, which gets the range message.
TEST(EditProgramFieldChecks, NumbersThatDoNotFitAreRefused) {
    struct Case {
        const char* text;
        bool hex;
        uint32_t max;
        bool ok;
        uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        {"65535", false, 0xFFFF, true, 65535, ""},
        {"65536", false, 0xFFFF, false, 0, "Please enter an integer between 0 and 65535."},
        {"99999999999999999999", false, 0xFFFF, false, 0, "Please enter an integer between 0 and 65535."},
        {"", false, 0xFFFF, false, 0, "Please enter an integer."},
        {"-1", false, 0xFFFF, false, 0, "Please enter an integer."},
        {"12a", false, 0xFFFF, false, 0, "Please enter an integer."},
        {"1fFf", true, 0xFFFF, true, 0x1FFF, ""},
        {"10000", true, 0xFFFF, false, 0, "Please enter an integer between 0 and FFFF."},
        {"0x10", true, 0xFFFF, false, 0, "Please enter an integer between 0 and FFFF."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t v = 0;
        std::string msg;
        const bool ok =
            c.hex ? ParseHexField(c.text, c.max, &v, &msg) : ParseDecimalField(c.text, c.max, &v, &msg);
        EXPECT_EQ(ok, c.ok);
        // The value is checked only on success and the message only on failure.
        if (ok)
            EXPECT_EQ(v, c.value);
        else
            EXPECT_EQ(msg, c.message);
    }
}

}  // namespace mux_channel_logic_test
}  // namespace nms
