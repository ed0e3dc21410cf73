/*
 * Tests MuxIpLogic, which turns operator actions into PageStep requests and takes device answers
 * through HandleReply. The actions are Refresh, InputAnalyze, Route, Remove and
 * BeginEdit/CommitEdit. From the answers it builds an input tree and an output tree with one root
 * per output. A FakeMuxIp answers requests, and Drive repeats request, answer, HandleReply until a
 * step asks for nothing, so a test sees every command and payload sent and how the chain ended.
 * Each logic is constructed with a variant and device type, and Initialise runs before any
 * operation. WaitEnded stands for a time-out, and Feed hands in crafted replies to check that
 * short, mismatched, late or unasked ones change nothing.
 */
#include "pages/mux/mux_ip_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_mux_ip.h"
#include "reply_packet.h"

namespace nms {
namespace mux_ip_logic_test {

// The first box a step shows, empty when none.
std::string FirstMessage(const PageStep& step) {
    return step.messages.empty() ? std::string() : step.messages.front();
}

using Bytes = std::vector<uint8_t>;

struct Driven {
    std::vector<Bytes> requests;  // command byte first, then the payload
    std::vector<std::string> messages;
    // The final step; its wait tells how the chain ended, kEnd when it finished.
    PageStep last;
};

// Runs one operator step and answers every request until the chain stops asking.
Driven Drive(MuxIpLogic& logic, FakeMuxIp& mux, PageStep step) {
    Driven d;
    // Caps the chain so one that never stops asking returns instead of looping forever. The
    // messages of every step, the last one included, are collected before the request check.
    for (int i = 0; i < 20000; ++i) {
        d.messages.insert(d.messages.end(), step.messages.begin(), step.messages.end());
        d.last = step;
        if (!step.HasRequest())
            break;
        Bytes req = {static_cast<uint8_t>(step.command)};
        req.insert(req.end(), step.payload.begin(), step.payload.end());
        d.requests.push_back(req);
        // The fake answers the same command and payload, and the reply is wrapped with the
        // request's own command and mux.b.
        const Bytes answer = mux.Answer(step.command, step.payload);
        step = logic.HandleReply(ReplyPacket(static_cast<uint8_t>(step.command), answer, mux.b).View());
    }
    return d;
}

// Hands one crafted reply straight to the logic, with no request needed before it.
PageStep Feed(MuxIpLogic& logic, uint8_t cmd, const Bytes& payload, uint8_t b = 1) {
    return logic.HandleReply(ReplyPacket(cmd, payload, b).View());
}

std::vector<std::string> ChildTexts(const ProgramTreeNode* n) {
    std::vector<std::string> out;
    if (n)
        for (const auto& c : n->children)
            out.push_back(c.text);
    return out;
}

TreePath ChannelPath(int root, int pos) {
    return {1, root, pos, -1};
}
// Program paths have depth 2, and their fourth element comes from FindChild for the program index;
// channel paths leave it -1.
TreePath ProgramPath(const ProgramTree& t, int root, int pos, int index) {
    return {2, root, pos, t.FindChild(root, pos, index)};
}

// Each case checks the layout Initialise builds before any read. That is one "Input-program" root
// whose channel nodes carry their position as data, and output roots that each repeat the same
// channel list. It also checks the out buttons, the first route text and the group combo. Only
// variant 0 shows the combo. Variant 39 has two output roots on 0x2101 and four on 0x2125. Variant
// 35 on 0x4187 has 17 inputs, with "ASI In" at position 8.
TEST(MuxIpLogic, LayoutsByVariantAndDeviceType) {
    struct Case {
        int param;
        uint16_t type;
        std::vector<std::string> inputs;  // first, ninth (if any) and last input node
        int inputCount;
        std::vector<std::string> roots;
        std::vector<bool> buttons;
        std::string first;
        bool combo;
    };
    const std::vector<Case> cases = {
        {0,
         0x2101,
         {"Channel 1", "Channel 8"},
         8,
         {"Output Channel A", "Output Channel B", "Output Channel C", "Output Channel D"},
         {1, 1, 1, 1},
         "Out A",
         true},
        {18,
         0x2101,
         {"Channel 1", "Channel 8"},
         8,
         {"Output Channel A", "Output Channel B", "Output Channel C", "Output Channel D"},
         {1, 1, 1, 1},
         "Out A",
         false},
        {19, 0x2101, {"Channel 1", "Channel 8"}, 8, {"Output-program"}, {1, 0, 0, 0}, "Select", false},
        {35,
         0x4187,
         {"Channel 1", "ASI In", "IP In8"},
         17,
         {"Output Channel A", "Output Channel B", "Output Channel C", "Output Channel D"},
         {1, 1, 1, 1},
         "Out A",
         false},
        {38,
         0x2101,
         {"Channel 1", "Channel 9", "Channel 12"},
         12,
         {"Output Channel A", "Output Channel B", "Output Channel C", "Output Channel D"},
         {1, 1, 1, 0},
         "Out A",
         false},
        {39,
         0x2101,
         {"Channel 1", "Channel 9", "Channel 16"},
         16,
         {"Output Channel A", "Output Channel B"},
         {1, 1, 0, 0},
         "Out A",
         false},
        {39,
         0x2125,
         {"Channel 1", "Channel 9", "Channel 16"},
         16,
         {"Output Channel A", "Output Channel B", "Output Channel C", "Output Channel D"},
         {1, 1, 1, 1},
         "Out A",
         false},
        {98, 0x2101, {"Channel 1", "Channel 5"}, 5, {"Output Channel A"}, {1, 0, 0, 0}, "Select", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        MuxIpLogic logic(c.param, c.type);
        logic.Initialise();
        const auto& in = logic.InputTree().Roots();
        ASSERT_EQ(in.size(), 1u);
        EXPECT_EQ(in[0].text, "Input-program");
        ASSERT_EQ(static_cast<int>(in[0].children.size()), c.inputCount);
        EXPECT_EQ(in[0].children.front().text, c.inputs.front());
        EXPECT_EQ(in[0].children.back().text, c.inputs.back());
        // Three-label cases also name the ninth node, at position 8.
        if (c.inputs.size() == 3) {
            EXPECT_EQ(in[0].children[8].text, c.inputs[1]);
        }
        EXPECT_EQ(in[0].children.back().data, c.inputCount - 1);
        std::vector<std::string> roots;
        for (const auto& r : logic.OutputTree().Roots()) {
            roots.push_back(r.text);
            EXPECT_EQ(static_cast<int>(r.children.size()), c.inputCount);
            EXPECT_EQ(r.children.back().text, c.inputs.back());
        }
        EXPECT_EQ(roots, c.roots);
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(logic.OutButtonShown(n), c.buttons[n]) << n;
        EXPECT_EQ(logic.FirstRouteText(), c.first);
        EXPECT_EQ(logic.GroupComboShown(), c.combo);
    }
}

// Group 2 shows wire channels 16 to 23, but the read runs on to channel 63, so channel 40's
// program is still counted. Position 2 is wire channel 16 + 2 = 18, labelled one higher. Alpha's
// mask 0x01 routes it to output A, and Beta has no mask, so only Alpha appears there.
TEST(MuxIpLogic, GroupRefreshReadsFromTheGroupToTheLastChannelAndShowsOnlyTheGroup) {
    FakeMuxIp mux;
    mux.channels[18] = {FakeMuxIp::Program("Alpha", 100, 0x01), FakeMuxIp::Program("Beta", 101)};
    mux.channels[40] = {FakeMuxIp::Program("Far", 7, 0x01)};
    MuxIpLogic logic(0, 0x2101);
    logic.Initialise();
    logic.SetGroup(2);  // "17-24"
    Driven d = Drive(logic, mux, logic.Refresh());

    ASSERT_GE(d.requests.size(), 2u);
    // Command 0x24 goes first. The program reads follow, starting at program 0 of the group's
    // first wire channel.
    EXPECT_EQ(d.requests[0], (Bytes{0x24, 0}));
    EXPECT_EQ(d.requests[1], (Bytes{0x21, 16, 0, 0}));
    EXPECT_EQ(d.requests.back()[1], 63);  // read up to the last channel
    EXPECT_EQ(d.last.wait, PageStep::Wait::kEnd);
    EXPECT_FALSE(logic.Waiting());
    EXPECT_EQ(logic.ProgramCount(40), 1);

    // The third node stands for wire channel 18 and is labelled from 1.
    const ProgramTreeNode* third = logic.InputTree().Node(0, 2);
    EXPECT_EQ(third->text, "Channel 19");
    EXPECT_EQ(logic.WireChannel(third->data), 18);
    EXPECT_EQ(ChildTexts(third), (std::vector<std::string>{"1 Alpha", "2 Beta"}));
    EXPECT_EQ(logic.OutputTree().Node(1, 2)->text, "Channel 19");
    // Only the group's routed program reaches the output tree.
    EXPECT_EQ(ChildTexts(logic.OutputTree().Node(0, 2)), (std::vector<std::string>{"1 Alpha"}));
    for (int pos = 0; pos < 8; ++pos) {
        if (pos != 2) {
            EXPECT_TRUE(logic.OutputTree().Node(0, pos)->children.empty()) << pos;
        }
    }
}

// An older read's program reply, late: a refresh waits in vain for a program, the refresh goes out again
// (of the same group, or of another group of the combo), and the older read's reply comes while the new
// read awaits its first program. It names another channel or program: not taken. The new read's own
// replies end it with the trees a read in time shows.
TEST(MuxIpLogic, AnOlderReadsLateProgramReplyIsNotTakenByTheNextRead) {
    // Each case gives the new read's group, how many program replies of the old group-2 read came
    // before its time-out, and the request whose reply comes late.
    struct Case {
        const char* name;
        int group;     // of the new read ("17-24" is 2)
        int answered;  // program replies of the older read (group 2) that came in time
        Bytes stale;   // the request whose reply comes late
    } cases[] = {
        {"program 2 of channel 17", 2, 1, {16, 1, 0}},
        {"channel 17 of group 17-24 while 25-32 is read", 3, 0, {16, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMuxIp mux;
        mux.channels[16] = {FakeMuxIp::Program("Alpha", 100, 0x01), FakeMuxIp::Program("Beta", 101, 0x01)};
        mux.channels[24] = {FakeMuxIp::Program("Gamma", 102, 0x01)};
        const auto shown = [](const MuxIpLogic& l) {
            std::vector<std::vector<std::string>> out;
            for (int pos = 0; pos < 8; ++pos) {
                out.push_back(ChildTexts(l.InputTree().Node(0, pos)));
                out.push_back(ChildTexts(l.OutputTree().Node(0, pos)));
            }
            return out;
        };
        // A reference run of the new group with nothing late, to compare requests and trees
        // against.
        MuxIpLogic inTime(0, 0x2101);
        inTime.Initialise();
        inTime.SetGroup(c.group);
        const Driven whole = Drive(inTime, mux, inTime.Refresh());

        MuxIpLogic logic(0, 0x2101);
        logic.Initialise();
        logic.SetGroup(2);
        PageStep step = logic.Refresh();
        // The old read: its first request is answered, then the given number of program replies,
        // and its next request must be the stale one.
        step = Feed(logic, kCmdIpOutputSettings, mux.Answer(kCmdIpOutputSettings, {0}));
        for (int i = 0; i < c.answered; ++i)
            step = Feed(logic, kCmdIpReadProgram, mux.Answer(kCmdIpReadProgram, step.payload));
        EXPECT_EQ(step.payload, c.stale);
        logic.WaitEnded();
        logic.SetGroup(c.group);
        step = logic.Refresh();
        step = Feed(logic, kCmdIpOutputSettings, mux.Answer(kCmdIpOutputSettings, {0}));
        // The new read asks for program 0 of its group's first wire channel: 2 * 8 = 16 or 3 * 8 =
        // 24. So the stale {16, 1, 0} differs by program, and the stale {16, 0, 0} differs by
        // channel from {24, 0, 0}.
        EXPECT_EQ(step.payload, (Bytes{static_cast<uint8_t>(c.group * 8), 0, 0}));
        // The late reply produces no step, and the logic keeps waiting for its own answer.
        EXPECT_TRUE(Feed(logic, kCmdIpReadProgram, mux.Answer(kCmdIpReadProgram, c.stale)).IsEmpty());
        EXPECT_TRUE(logic.Waiting());
        const Driven rest = Drive(logic, mux, step);
        EXPECT_EQ(rest.last.wait, PageStep::Wait::kEnd);
        // rest starts at the program request, so it equals the reference from its second request
        // on; the first was answered by hand above.
        EXPECT_EQ(rest.requests, std::vector<Bytes>(whole.requests.begin() + 1, whole.requests.end()));
        EXPECT_EQ(shown(logic), shown(inTime));
    }
}

// Refresh alone, with nothing answered, relabels variant 35's ASI and IP inputs by position:
// position 8 becomes "Channel 9", and output D's position 9 becomes "Channel 10".
TEST(MuxIpLogic, RefreshRelabelsAsiAndIpInputsAsChannels) {
    MuxIpLogic logic(35, 0x4187);
    logic.Initialise();
    logic.Refresh();
    const auto& inputs = logic.InputTree().Roots()[0].children;
    EXPECT_EQ(inputs[8].text, "Channel 9");
    EXPECT_EQ(inputs[16].text, "Channel 17");
    EXPECT_EQ(logic.OutputTree().Roots()[3].children[9].text, "Channel 10");
}

// For variant 39, the last request's channel follows the fake's b: b - 1 for 12, 16 and 17, and 6
// for 9.
TEST(MuxIpLogic, DirectLayoutsReadAsManyChannelsAsTheDeviceSays) {
    for (uint8_t b : {uint8_t{12}, uint8_t{16}, uint8_t{17}, uint8_t{9}}) {
        FakeMuxIp mux;
        mux.b = b;
        MuxIpLogic logic(39, 0x2101);
        logic.Initialise();
        Driven d = Drive(logic, mux, logic.Refresh());
        EXPECT_EQ(d.requests.back()[1], b == 9 ? 6 : b - 1) << int(b);
    }
}

// Mask 0x0A sets bits 1 and 3, so the program is routed to outputs B and D but listed only under
// B, the lowest. Its CA node takes its system ID from settings slot 0.
TEST(MuxIpLogic, ProgramRoutedToSeveralOutputsShowsUnderTheLowestOne) {
    FakeMuxIp mux;
    mux.channels[0] = {FakeMuxIp::Program("Multi", 5, 0x0A)};
    mux.settings.SetCaSystemId(0, 0x4AE1);
    MuxIpLogic logic(18, 0x2101);
    logic.Initialise();
    Drive(logic, mux, logic.Refresh());
    EXPECT_TRUE(logic.OutputTree().Node(0, 0)->children.empty());
    EXPECT_TRUE(logic.OutputTree().Node(3, 0)->children.empty());
    const ProgramTreeNode* p = logic.OutputTree().Node(1, 0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text, "1 Multi");  // the input name stands in for an empty output name
    EXPECT_EQ(ChildTexts(p), (std::vector<std::string>{"Service ID:5", "PMT PID:0x100", "PCR PID:0x101",
                                                       "Mpeg2 Video", "CA"}));
    const ProgramTreeNode& ca1 = p->children.back().children[0];
    EXPECT_EQ(ca1.text, "CA 1");
    EXPECT_EQ(ChildTexts(&ca1), (std::vector<std::string>{"CA system id: 0X4AE1", "ECM PID: 0x0"}));
}

// States 0 and 255 end the analyse with a message that numbers the channel from one. Channel 3
// asks its state and then reads programs 0 and 1 before ending with kEnd and marking the channel
// analysed.
TEST(MuxIpLogic, AnalyseReportsMissingStreamsAndReadsPresentOnes) {
    FakeMuxIp mux;
    mux.states[1] = 0;
    mux.states[2] = 255;
    mux.channels[3] = {FakeMuxIp::Program("Prog", 1), FakeMuxIp::Program("Other", 2)};
    MuxIpLogic logic(18, 0x2101);
    logic.Initialise();

    // A path of depth 0 names no channel and is refused with a prompt.
    EXPECT_EQ(FirstMessage(logic.InputAnalyze({0, 0, -1, -1})), "Please select Input Channel!");
    EXPECT_EQ(Drive(logic, mux, logic.InputAnalyze(ChannelPath(0, 1))).messages,
              (std::vector<std::string>{"Channel 2: there is no stream!"}));
    EXPECT_EQ(Drive(logic, mux, logic.InputAnalyze(ChannelPath(0, 2))).messages,
              (std::vector<std::string>{"Channel 3: Un-Lock!"}));

    Driven d = Drive(logic, mux, logic.InputAnalyze(ChannelPath(0, 3)));
    EXPECT_EQ(d.requests, (std::vector<Bytes>{{0x20, 3, 0, 1}, {0x21, 3, 0, 0}, {0x21, 3, 1, 0}}));
    EXPECT_EQ(d.last.wait, PageStep::Wait::kEnd);
    EXPECT_TRUE(logic.Analysed(3));
    EXPECT_EQ(ChildTexts(logic.InputTree().Node(0, 3)), (std::vector<std::string>{"1 Prog", "2 Other"}));
}

TEST(MuxIpLogic, UnexpectedShortAndLateRepliesChangeNothing) {
    MuxIpLogic logic(18, 0x2101);
    logic.Initialise();
    const MultiOutputProgramRecord rec = FakeMuxIp::Program("X", 1);
    Bytes full = {2, 0, 1};
    full.insert(full.end(), rec.bytes.begin(), rec.bytes.end());

    // Nothing asked: a reply is ignored.
    EXPECT_FALSE(Feed(logic, 0x21, full).HasRequest());
    EXPECT_EQ(logic.ProgramCount(2), 0);

    ASSERT_TRUE(logic.InputAnalyze(ChannelPath(0, 2)).HasRequest());
    EXPECT_FALSE(Feed(logic, 0x20, {5, 0, 0, 1}).HasRequest());  // another channel
    EXPECT_FALSE(Feed(logic, 0x20, {2, 0, 0}).HasRequest());     // no state byte
    ASSERT_TRUE(Feed(logic, 0x20, {2, 0, 0, 1}).HasRequest());
    // A record cut short: nothing stored, nothing asked, the index stays.
    Bytes cut(full.begin(), full.begin() + 285);
    EXPECT_EQ(Feed(logic, 0x21, cut).wait, PageStep::Wait::kNone);
    EXPECT_FALSE(Feed(logic, 0x21, {2, 1, 1}).HasRequest());  // another index
    EXPECT_EQ(Feed(logic, 0x21, full).wait, PageStep::Wait::kEnd);
    EXPECT_EQ(ChildTexts(logic.InputTree().Node(0, 2)), (std::vector<std::string>{"1 X"}));

    // The wait ran out: the answer that comes after it is not used.
    ASSERT_TRUE(logic.InputAnalyze(ChannelPath(0, 4)).HasRequest());
    logic.WaitEnded();
    EXPECT_FALSE(Feed(logic, 0x20, {4, 0, 0, 1}).HasRequest());
    EXPECT_FALSE(logic.Analysed(4));
}

// Each reply claims 120 programs and echoes the index asked for. The logic still asks exactly 69
// times and stores 69, and the cap of 200 only stops a chain that never ends.
TEST(MuxIpLogic, ProgramCountsAboveTheTableAreCutTo69) {
    MuxIpLogic logic(18, 0x2101);
    logic.Initialise();
    ASSERT_TRUE(logic.InputAnalyze(ChannelPath(0, 0)).HasRequest());
    PageStep step = Feed(logic, 0x20, {0, 0, 0, 1});
    const MultiOutputProgramRecord rec = FakeMuxIp::Program("P", 1);
    int asked = 0;
    while (step.HasRequest() && asked < 200) {
        ++asked;
        Bytes reply = {0, step.payload[1], 120};
        reply.insert(reply.end(), rec.bytes.begin(), rec.bytes.end());
        step = Feed(logic, 0x21, reply);
    }
    EXPECT_EQ(asked, 69);
    EXPECT_EQ(logic.ProgramCount(0), 69);
    EXPECT_EQ(logic.InputTree().Node(0, 0)->children.size(), 69u);
}

// A route to output 2 sends channel, index, mask 1 << 2 = 4, and a trailing 1. Remove sends mask 0
// without the trailing byte and clears the program's output bits.
TEST(MuxIpLogic, RouteRemoveAndDuplicateCheck) {
    FakeMuxIp mux;
    mux.channels[1] = {FakeMuxIp::Program("One", 1), FakeMuxIp::Program("Two", 2)};
    MuxIpLogic logic(18, 0x2101);
    logic.Initialise();
    Drive(logic, mux, logic.Refresh());  // full read: channel 1 is not marked analysed
    const TreePath two = ProgramPath(logic.InputTree(), 0, 1, 1);

    Driven d = Drive(logic, mux, logic.Route(two, 2));
    EXPECT_EQ(d.requests, (std::vector<Bytes>{{0x22, 1, 1, 4, 1}}));
    EXPECT_EQ(ChildTexts(logic.OutputTree().Node(2, 1)), (std::vector<std::string>{"2 Two"}));
    // The program already has an output, so a second route is refused with this message.
    EXPECT_EQ(FirstMessage(logic.Route(two, 0)), "The program has already been selected!");

    d = Drive(logic, mux, logic.Remove(ProgramPath(logic.OutputTree(), 2, 1, 1)));
    EXPECT_EQ(d.requests, (std::vector<Bytes>{{0x22, 1, 1, 0}}));
    EXPECT_TRUE(logic.OutputTree().Node(2, 1)->children.empty());
    EXPECT_EQ(logic.Program(1, 1)->OutputBits(), 0);

    // A program index the table does not hold is not sent.
    EXPECT_FALSE(logic.Route({2, 0, 1, 5}, 0).HasRequest());
}

// A route's acknowledgement names its channel and program ([channel, index, mask]): one of another
// program on the same channel answers another request and does not end the route under way, which takes
// its own.
TEST(MuxIpLogic, AnAcknowledgementOfAnotherProgramOnTheChannelDoesNotEndTheRoute) {
    // Acknowledgement bytes are channel, index and mask. {1, 0, 4} answers program 0, not the
    // routed program 1, so it is dropped and the route keeps waiting; {1, 1, 4} ends it and fills
    // output C.
    FakeMuxIp mux;
    mux.channels[1] = {FakeMuxIp::Program("One", 1), FakeMuxIp::Program("Two", 2)};
    MuxIpLogic logic(18, 0x2101);
    logic.Initialise();
    Drive(logic, mux, logic.Refresh());
    const PageStep route = logic.Route(ProgramPath(logic.InputTree(), 0, 1, 1), 2);
    ASSERT_EQ(route.payload, (Bytes{1, 1, 4, 1}));
    EXPECT_TRUE(Feed(logic, 0x22, {1, 0, 4}).IsEmpty());
    EXPECT_TRUE(logic.Waiting());
    EXPECT_TRUE(ChildTexts(logic.OutputTree().Node(2, 1)).empty());
    EXPECT_EQ(Feed(logic, 0x22, {1, 1, 4}).wait, PageStep::Wait::kEnd);
    EXPECT_EQ(ChildTexts(logic.OutputTree().Node(2, 1)), (std::vector<std::string>{"2 Two"}));
}

// After a route from an analysed channel, the acknowledgement starts a fresh 0x24 read with a long
// restart wait and clears the analysed flag. Driving that read shows the program under output A.
TEST(MuxIpLogic, RoutingFromAnAnalysedChannelReadsTheOutputsAgain) {
    FakeMuxIp mux;
    mux.channels[0] = {FakeMuxIp::Program("One", 1)};
    MuxIpLogic logic(18, 0x2101);
    logic.Initialise();
    Drive(logic, mux, logic.InputAnalyze(ChannelPath(0, 0)));
    ASSERT_TRUE(logic.Analysed(0));
    PageStep step = logic.Route(ProgramPath(logic.InputTree(), 0, 0, 0), 0);
    const Bytes answer = mux.Answer(step.command, step.payload);
    step = Feed(logic, 0x22, answer);
    EXPECT_EQ(step.command, 0x24);
    EXPECT_EQ(step.wait,
              PageStep::Wait::kRestartLong);  // the outputs are read again with their own 80-s wait
    EXPECT_FALSE(logic.Analysed(0));
    Drive(logic, mux, step);
    EXPECT_EQ(ChildTexts(logic.OutputTree().Node(0, 0)), (std::vector<std::string>{"1 One"}));
}

// A route from an analysed channel reads the outputs again in the group the route was sent in ("17-24"),
// though the group combo was moved to "41-48" in the route's wait or after its time-out: the reads and the
// trees are those of the run in which nothing moved.
TEST(MuxIpLogic, TheReadAfterARouteIsOfTheGroupTheRouteWasSentIn) {
    // Three runs: the combo stays on group 2; it moves to group 5 before the route's reply is
    // handled; or it moves after WaitEnded, with the reply then going through ReplyStep. The route
    // payload {18, 0, 1, 1} is wire channel 18, program 0, mask 1. In each run the following read
    // must be of group 2.
    enum class Moved { kNever, kInTheWait, kAfterTheTimeOut };
    const auto run = [](Moved moved, std::vector<std::vector<std::string>>* shown) {
        FakeMuxIp mux;
        mux.channels[18] = {FakeMuxIp::Program("Alpha", 100)};
        mux.channels[40] = {FakeMuxIp::Program("Far", 7, 0x01)};
        MuxIpLogic logic(0, 0x2101);
        logic.Initialise();
        logic.SetGroup(2);
        Drive(logic, mux, logic.Refresh());
        Drive(logic, mux, logic.InputAnalyze(ChannelPath(0, 2)));
        EXPECT_TRUE(logic.Analysed(18));
        PageStep step = logic.Route(ProgramPath(logic.InputTree(), 0, 2, 0), 0);
        EXPECT_EQ(step.payload, (Bytes{18, 0, 1, 1}));
        const ReplyPacket routed(kCmdIpRoute, mux.Answer(step.command, step.payload));
        if (moved == Moved::kInTheWait) {
            logic.SetGroup(5);
            step = logic.HandleReply(routed.View());
        } else if (moved == Moved::kAfterTheTimeOut) {
            logic.WaitEnded();
            logic.SetGroup(5);
            step = ReplyStep(logic, routed.View(), false);
        } else {
            step = logic.HandleReply(routed.View());
        }
        EXPECT_EQ(step.command, kCmdIpOutputSettings);
        const Driven d = Drive(logic, mux, step);
        EXPECT_EQ(d.last.wait, PageStep::Wait::kEnd);
        EXPECT_EQ(logic.Group(), 2);
        for (int pos = 0; pos < 8; ++pos) {
            shown->push_back({logic.InputTree().Node(0, pos)->text});
            shown->push_back(ChildTexts(logic.InputTree().Node(0, pos)));
            shown->push_back(ChildTexts(logic.OutputTree().Node(0, pos)));
        }
        return d.requests;
    };
    std::vector<std::vector<std::string>> inTimeShown;
    const std::vector<Bytes> inTime = run(Moved::kNever, &inTimeShown);
    ASSERT_GE(inTime.size(), 2u);
    EXPECT_EQ(inTime[1], (Bytes{0x21, 16, 0, 0}));
    // Three entries are stored per position, so position 2's label is entry 6 and its output
    // children entry 8.
    EXPECT_EQ(inTimeShown[6], std::vector<std::string>{"Channel 19"});
    EXPECT_EQ(inTimeShown[8], std::vector<std::string>{"1 Alpha"});
    for (Moved moved : {Moved::kInTheWait, Moved::kAfterTheTimeOut}) {
        SCOPED_TRACE(moved == Moved::kInTheWait ? "moved in the wait" : "moved after the time-out");
        std::vector<std::vector<std::string>> shown;
        EXPECT_EQ(run(moved, &shown), inTime);
        EXPECT_EQ(shown, inTimeShown);
    }
}

// The program carries CI settings and three arbitrary bytes, and settings byte 0 and CA slot 0
// supply the CAS data. For this record, BeginEdit is expected to expose ciField 0x81.
TEST(MuxIpLogic, EditSendsTheWholeRecordAndRebuildsTheNode) {
    FakeMuxIp mux;
    MultiOutputProgramRecord ci = FakeMuxIp::Program("Ci", 9, 0x01);
    ci.SetCiFlag(0x88);
    ci.SetCiMode(1);
    ci.bytes[256] = 0xAB;  // carried unchanged
    ci.bytes[257] = 0xCD;
    ci.bytes[280] = 0x5A;
    mux.channels[0] = {ci};
    mux.settings.bytes[0] = 1;
    mux.settings.SetCaSystemId(0, 0x100);
    MuxIpLogic logic(18, 0x2101);
    logic.Initialise();
    Drive(logic, mux, logic.Refresh());
    const TreePath sel = ProgramPath(logic.OutputTree(), 0, 0, 0);

    ProgramInfoEdit edit;
    ASSERT_TRUE(logic.BeginEdit(sel, &edit));
    EXPECT_EQ(edit.info.serviceId, 9u);
    EXPECT_EQ(edit.info.ciField, 0x81u);
    EXPECT_EQ(edit.info.casEnabled[0], 1);
    EXPECT_EQ(edit.info.caSystemIds[0], 0x100u);
    EXPECT_EQ(edit.info.elementPids[0], 0x102);
    EXPECT_EQ(edit.info.streamTypes[0], 0x02);

    edit.info.name.fill(0);
    std::memcpy(edit.info.name.data(), "New", 3);
    edit.info.serviceId = 77;
    edit.info.elementPids[0] = 0x200;
    edit.info.elementPids[31] = 0x1FFF;  // beyond the element count: not written
    edit.info.ciField = 0x80;
    edit.info.ecmPids[0] = 0x300;
    // The payload is three header bytes then the 283-byte record, which is copied back out to
    // check field by field.
    PageStep step = logic.CommitEdit(edit);
    ASSERT_EQ(step.command, 0x23);
    ASSERT_EQ(step.payload.size(), 286u);
    EXPECT_EQ(step.payload[0], 0);
    EXPECT_EQ(step.payload[2], 0);
    MultiOutputProgramRecord sent;
    std::memcpy(sent.Data(), step.payload.data() + 3, 283);
    EXPECT_EQ(sent.OutputName(), "New");
    EXPECT_EQ(sent.OutputServiceId(), 77);
    EXPECT_EQ(sent.ElementOutputPid(0), 0x200);
    // ciField 0x80 clears the CI mode in the record sent.
    EXPECT_EQ(sent.CiMode(), 0);
    EXPECT_EQ(sent.EcmPid(0), 0x300);
    EXPECT_EQ(sent.bytes[256], 0xAB);
    EXPECT_EQ(sent.bytes[257], 0xCD);
    EXPECT_EQ(sent.bytes[280], 0x5A);

    // The table keeps the device's values until it confirms.
    EXPECT_EQ(logic.Program(0, 0)->OutputServiceId(), 9);
    // A confirmation with a nonzero second byte is dropped and the table keeps the device's
    // values. {0, 0} commits the edit and rebuilds the node.
    EXPECT_FALSE(Feed(logic, 0x23, {0, 1}).HasRequest());
    EXPECT_EQ(logic.Program(0, 0)->OutputServiceId(), 9);
    EXPECT_EQ(Feed(logic, 0x23, {0, 0}).wait, PageStep::Wait::kEnd);
    EXPECT_EQ(logic.Program(0, 0)->OutputServiceId(), 77);
    const ProgramTreeNode* p = logic.OutputTree().Node(0, 0, 0);
    EXPECT_EQ(p->text, "1 New");
    EXPECT_EQ(ChildTexts(p), (std::vector<std::string>{"Service ID:77", "PMT PID:0x100", "PCR PID:0x101",
                                                       "Mpeg2 Video", "CA 1", "CA 2", "CA 3", "CA 4"}));
    // The rebuilt node lists "CA 1" to "CA 4", with CA system ID 0x100 shown as decimal 256.
    EXPECT_EQ(ChildTexts(&p->children[4]), (std::vector<std::string>{"CA system id: 256", "ECM PID: 300"}));
}

// Variant 98 starts with one output. The fake's module count of 4 opens outputs B to D, each with
// the five channels, and shows the fourth button.
TEST(MuxIpLogic, ModuleCountFourOpensOutputsBToD) {
    FakeMuxIp mux;
    mux.moduleCount = 4;
    MuxIpLogic logic(98, 0x2101);
    logic.Initialise();
    Drive(logic, mux, logic.Refresh());
    EXPECT_EQ(logic.ModuleCount(), 4);
    EXPECT_EQ(logic.OutputTree().Roots().size(), 4u);
    EXPECT_EQ(logic.OutputTree().Roots()[3].children.size(), 5u);
    EXPECT_TRUE(logic.OutButtonShown(3));

    // Without the module byte the count stays and nothing opens.
    FakeMuxIp plain;
    MuxIpLogic other(98, 0x2101);
    other.Initialise();
    Drive(other, plain, other.Refresh());
    EXPECT_EQ(other.OutputTree().Roots().size(), 1u);
    EXPECT_FALSE(other.OutButtonShown(1));
}

// A status reply is one leading byte and four 32-bit values, least significant byte first. Each
// value is shown divided by 1000 with three decimals: 12345 gives "12.345" and 7 gives "0.007".
// The 16-byte reply is one byte short and leaves the texts empty.
TEST(MuxIpLogic, StatusValuesBecomeBitrateTexts) {
    MuxIpLogic logic(0, 0x2101);
    logic.Initialise();
    Bytes reply(17, 0);
    const uint32_t values[4] = {12345, 7, 1000, 0};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i)
            reply[1 + 4 * k + i] = static_cast<uint8_t>(values[k] >> (8 * i));
    Feed(logic, 0x40, Bytes(reply.begin(), reply.begin() + 16));  // short: ignored
    EXPECT_EQ(logic.Bitrates()[0], "");
    Feed(logic, 0x40, reply);
    EXPECT_EQ(logic.Bitrates(), (std::array<std::string, 4>{"12.345", "0.007", "1.000", "0.000"}));
}

}  // namespace mux_ip_logic_test
}  // namespace nms
