#include "pages/ird/stb_key_logic.h"

#include <gtest/gtest.h>

#include "devices/device_packet.h"

namespace nms {
namespace stb_key_logic_test {

// A reply as the page receives it (the packet is kept alive by the caller).
struct Reply {
    std::vector<uint8_t> packet;
    Reply(uint8_t command, const std::vector<uint8_t>& payload) {
        packet.resize(payload.size() + kPacketOverhead);
        int length = 0;
        BuildPacket(0x7201, command, 1, 1, packet.data(), &length, payload.data(), uint16_t(payload.size()));
        packet.resize(size_t(length));
    }
    ReplyView View() const { return ReplyView(packet.data(), int(packet.size()) - kPacketCrcSize); }
};

const uint8_t* Slot(const StbKeyLogic& logic, int stb) {
    return logic.Tables().data() + kStbSlotSize * (stb - 1);
}

TEST(StbKeyLogicTest, BuildsSlotsAndDelayUnitsFromTheForm) {
    StbKeyLogic logic;
    StbKeyForm form;
    form.keyDelay = 500;
    form.numDelay = 1200;
    form.keyMap = {{"Ok", "00ab12"}, {"Nope", "123456"}};
    form.stbCommands = {{"3", "Up,1,Exit"}, {"0", "Up"}, {"65", "Up"}, {"x", "Up"}, {"7", "Bad,9"}};
    logic.BuildDeviceRecords(form);
    const std::vector<uint8_t> slot3(Slot(logic, 3), Slot(logic, 3) + 8);
    EXPECT_EQ(slot3, (std::vector<uint8_t>{0x01, 0x05, 0x0d, 0x0c, 0x07, 0x05, 0, 0}));
    // An unknown name is "Up"; a number key takes the number delay.
    EXPECT_EQ(Slot(logic, 7)[0], 1);
    EXPECT_EQ(Slot(logic, 7)[2], 21);
    EXPECT_EQ(Slot(logic, 7)[3], 12);
    EXPECT_EQ(logic.Base()[92], 7);  // the highest STB written
    EXPECT_EQ(logic.KeyInfraredCode(5), 0xab12u);
    EXPECT_EQ(logic.Base()[96], 500 & 0xff);

    // Nothing to build: zero tables and no highest STB.
    logic.BuildDeviceRecords(StbKeyForm());
    EXPECT_EQ(std::count(logic.Tables().begin(), logic.Tables().end(), 0), 2 * kStbTableSize);
    EXPECT_EQ(logic.Base()[92], 0);
}

TEST(StbKeyLogicTest, DelayUnitsAndOverlongSequencesStayInsideTheirAreas) {
    EXPECT_EQ(StbDelayUnit(0), 1);
    EXPECT_EQ(StbDelayUnit(50), 1);
    EXPECT_EQ(StbDelayUnit(1200), 12);
    EXPECT_EQ(StbDelayUnit(99999), 255);

    StbKeyLogic logic;
    StbKeyForm form;
    std::string names;
    for (int i = 0; i < 30; ++i)
        names += i ? ",Ok" : "Ok";
    form.stbCommands = {{"64", names}, {"63", names}};
    for (int i = 0; i < 60; ++i)
        form.publicCode += "0501";
    logic.BuildDeviceRecords(form);
    EXPECT_EQ(Slot(logic, 64)[2 * kStbSlotPairs - 2], 5);  // the 22nd pair, the last of the slot
    EXPECT_EQ(logic.Base()[kStbPublicOffset + 95], 1);     // the 48th pair's delay
    EXPECT_EQ(Slot(logic, 63)[kStbSlotSize], 5);           // slot 64 starts with its own first pair
}

// The editors refuse a key beyond an area: 48 public keys, 22 keys and 127 characters a set-top box; a
// refused key changes nothing.
TEST(StbKeyLogicTest, TheEditorsRefuseKeysBeyondTheirLimits) {
    StbKeyForm form;
    form.keyDelay = 500;
    std::string names;
    for (int i = 0; i < kStbPublicPairs; ++i)
        ASSERT_EQ(StbAddKey(form, names, "Ok", true, false), "");
    const std::string code = form.publicCode;
    EXPECT_EQ(code.size(), 4u * kStbPublicPairs);
    EXPECT_EQ(StbAddKey(form, names, "Ok", true, false), "The public command holds at most 48 keys.");
    EXPECT_EQ(form.publicCode, code);

    const struct {
        const char* repeated;  // the key pressed until the sequence is full
        int keys;              // how many of it are taken
        const char* next;      // the key pressed then
        const char* message;
        size_t length;  // of the names that stay
    } cases[] = {
        {"Up", 22, "1", "A set-top box command holds at most 22 keys.", 65},
        {"Right", 21, "Up", "A set-top box command holds at most 127 characters.", 125},     // 128 with Up
        {"Right", 21, "Right", "A set-top box command holds at most 127 characters.", 125},  // 131
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        names.clear();
        for (int i = 0; i < c.keys; ++i)
            ASSERT_EQ(StbAddKey(form, names, c.repeated, false, true), "");
        EXPECT_EQ(StbAddKey(form, names, c.next, false, true), c.message);
        EXPECT_EQ(names.size(), c.length);
    }
    // 21 x Right and "5" are exactly 127 characters; a 23rd key is then refused by the key count.
    EXPECT_EQ(StbAddKey(form, names, "5", false, true), "");
    EXPECT_EQ(names.size(), 127u);
    EXPECT_EQ(StbAddKey(form, names, "5", false, true), "A set-top box command holds at most 22 keys.");
}

TEST(StbKeyLogicTest, LongCommandTextsAreCutAfterAWholeKey) {
    std::string rights;  // 22 x Right: 131 characters
    for (int i = 0; i < 22; ++i)
        rights += i ? ",Right" : "Right";
    std::string twentyOne = rights.substr(0, 125);
    EXPECT_EQ(StbCutCommand(rights), twentyOne);
    EXPECT_EQ(StbCutCommand(twentyOne + ",5"), twentyOne + ",5");  // 127: kept whole
    EXPECT_EQ(StbCutCommand(twentyOne + ",Up"), twentyOne);        // 128
    EXPECT_EQ(StbCutCommand(std::string(130, 'x')), "");           // no whole key fits
    StbKeyForm form;
    form.stbCommands = {{"9", rights}};
    EXPECT_EQ(StbCommandOf(form, 9), twentyOne);
}

TEST(StbKeyLogicTest, ReadChainShowsWhatTheDeviceHolds) {
    StbKeyLogic logic;
    PageStep step = logic.Read();
    EXPECT_EQ(step.command, kCmdStbGetBase);
    EXPECT_EQ(step.payload, std::vector<uint8_t>(8, 0));
    EXPECT_EQ(step.wait, PageStep::Wait::kBeginShort);

    std::vector<uint8_t> base(kStbBaseSize, 0);
    base[0] = 0x01;                                               // Up = 000001
    base[4 * 12] = 0x0d;                                          // "1"
    base[96] = 0xf4, base[97] = 0x01;                             // key delay 500
    base[100] = 1, base[101] = 9, base[102] = 13, base[103] = 9;  // public: Up,1
    step = logic.HandleReply(Reply(kCmdStbGetBase, base).View());
    EXPECT_TRUE(step.refresh & StbKeyLogic::kRefreshBase);
    EXPECT_EQ(step.command, kCmdStbGetTable);
    EXPECT_EQ(step.payload, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(step.wait, PageStep::Wait::kRestartShort);
    StbKeyForm form;
    std::string individual = "Left,7";
    logic.ShowBaseConfig(form, individual);
    EXPECT_EQ(individual, "");
    ASSERT_EQ(form.keyMap.size(), 2u);
    EXPECT_EQ(form.keyMap[0].code, "000001");
    EXPECT_EQ(form.keyMap[1].name, "1");
    EXPECT_EQ(form.keyDelay, 500);
    EXPECT_EQ(form.publicCommand, "Up,1");
    EXPECT_EQ(form.publicCode, "01090d09");

    // A table number the page does not know changes nothing but the chain goes on.
    std::vector<uint8_t> table(1 + kStbTableSize, 0);
    table[0] = 9;
    table[1] = 5;
    step = logic.HandleReply(Reply(kCmdStbGetTable, table).View());
    EXPECT_EQ(step.payload[0], 2);
    table[0] = 2;
    table[1] = 0;
    table[1 + kStbSlotSize * 4] = 5;  // STB 37: Ok
    step = logic.HandleReply(Reply(kCmdStbGetTable, table).View());
    EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
    EXPECT_FALSE(step.HasRequest());
    logic.ShowKeyTables(form);
    ASSERT_EQ(form.stbCommands.size(), 1u);
    EXPECT_EQ(form.stbCommands[0].stb, "37");
    EXPECT_EQ(form.stbCommands[0].command, "Ok");
    // The chain has ended: a further reply continues nothing.
    EXPECT_TRUE(logic.HandleReply(Reply(kCmdStbGetTable, table).View()).IsEmpty());
}

// A short base reply changes nothing and the wait runs on; the refused request of a read leaves nothing
// late.
TEST(StbKeyLogicTest, ShortRepliesChangeNothingAndARefusedReadLeavesNothingLate) {
    StbKeyLogic logic;
    logic.Read();
    EXPECT_TRUE(logic.HandleReply(Reply(kCmdStbGetBase, std::vector<uint8_t>(195, 7)).View()).IsEmpty());
    EXPECT_EQ(logic.Base()[0], 0);
    EXPECT_TRUE(logic.HandleReply(Reply(kCmdStbSetBase, {}).View()).IsEmpty());  // not awaited
    logic.Read();
    logic.Refused();
    EXPECT_TRUE(logic.HandleReply(Reply(kCmdStbGetBase, std::vector<uint8_t>(196, 9)).View()).IsEmpty());
    EXPECT_EQ(logic.Base()[0], 0);
}

// What one read of the device ends with, the reply of one step of it handled as the case says.
enum class ReplyCase { kInTime, kLate, kMissing, kCopy };

struct ReadRun {
    std::vector<std::vector<uint8_t>> requests;  // of the read, in order
    std::vector<std::vector<uint8_t>> commit;    // what Commit then sends, through its chain
    std::string refused;                         // Commit's message instead
    bool lateWaits = true;                       // each request a late reply sent has a wait
};

std::vector<uint8_t> BaseReply() {
    std::vector<uint8_t> base(kStbBaseSize, 0);
    base[4] = 0x22;                    // Down
    base[96] = 0xf4, base[97] = 0x01;  // key delay 500
    return base;
}

std::vector<uint8_t> TableReply(uint8_t table, int slot, uint8_t key) {
    std::vector<uint8_t> reply(1 + kStbTableSize, 0);
    reply[0] = table;
    reply[1 + kStbSlotSize * slot] = key;
    reply[2 + kStbSlotSize * slot] = 5;
    return reply;
}

ReadRun RunRead(const std::vector<std::vector<uint8_t>>& tableReplies, int at, ReplyCase how) {
    ReadRun run;
    StbKeyLogic logic;
    StbKeyForm form;
    std::string individual;
    PageStep step = logic.Read();
    run.requests.push_back(step.payload);
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> replies = {{kCmdStbGetBase, BaseReply()}};
    for (const auto& t : tableReplies)
        replies.push_back({kCmdStbGetTable, t});
    for (int i = 0; i < int(replies.size()); ++i) {
        const Reply reply(replies[size_t(i)].first, replies[size_t(i)].second);
        if (i == at && how == ReplyCase::kMissing) {
            logic.WaitEnded();
            break;
        }
        if (i == at && how == ReplyCase::kLate)
            logic.WaitEnded();
        // As the page base hands the reply over: a late one taken first.
        step = ReplyStep(logic, reply.View(), false);
        if (i == at && how == ReplyCase::kCopy) {
            EXPECT_TRUE(ReplyStep(logic, reply.View(), true).IsEmpty()) << "a copy of reply " << i;
        }
        if (step.refresh & StbKeyLogic::kRefreshBase)
            logic.ShowBaseConfig(form, individual);
        if (step.refresh & StbKeyLogic::kRefreshTables)
            logic.ShowKeyTables(form);
        if (!step.HasRequest())
            break;
        if (i == at && how == ReplyCase::kLate && step.wait == PageStep::Wait::kNone)
            run.lateWaits = false;
        run.requests.push_back(step.payload);
    }
    step = logic.Commit(form);
    if (!step.messages.empty())
        run.refused = step.messages.front();
    while (step.HasRequest()) {
        run.commit.push_back(step.payload);
        step = logic.HandleReply(Reply(uint8_t(step.command), {}).View());
    }
    return run;
}

// For each step of the read (base, table 1, table 2): a late reply ends the read as one in time does and
// Commit sends the same bytes; a missing one leaves Commit refused with nothing sent; a copy changes
// nothing. Two byte-identical replies naming no table answer the two table requests, and both count: the
// read ends without a time-out, but the tables were never read, so Commit sends nothing.
TEST(StbKeyLogicTest, EveryStepOfTheReadLateMissingOrTwice) {
    const std::vector<std::vector<uint8_t>> tables = {TableReply(1, 1, 4), TableReply(2, 4, 5)};
    const ReadRun inTime = RunRead(tables, -1, ReplyCase::kInTime);
    const std::vector<std::vector<uint8_t>> requests = {
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(inTime.requests, requests);
    ASSERT_EQ(inTime.commit.size(), 3u);
    EXPECT_EQ(inTime.commit[0][4], 0x22);              // Down's code, as read
    EXPECT_EQ(inTime.commit[1][0], 1);                 // table 1
    EXPECT_EQ(inTime.commit[1][1 + kStbSlotSize], 4);  // STB 2: Right, delay 500 ms
    EXPECT_EQ(inTime.commit[1][2 + kStbSlotSize], 5);
    EXPECT_EQ(inTime.commit[2][0], 2);                     // table 2
    EXPECT_EQ(inTime.commit[2][1 + kStbSlotSize * 4], 5);  // STB 37: Ok
    for (int at = 0; at < 3; ++at) {
        const ReadRun late = RunRead(tables, at, ReplyCase::kLate);
        EXPECT_EQ(late.requests, requests) << "late at " << at;
        EXPECT_TRUE(late.lateWaits) << "late at " << at;
        EXPECT_EQ(late.commit, inTime.commit) << "late at " << at;
        const ReadRun twice = RunRead(tables, at, ReplyCase::kCopy);
        EXPECT_EQ(twice.requests, requests) << "twice at " << at;
        EXPECT_EQ(twice.commit, inTime.commit) << "twice at " << at;
        const ReadRun missing = RunRead(tables, at, ReplyCase::kMissing);
        EXPECT_TRUE(missing.commit.empty()) << "missing at " << at;
        EXPECT_EQ(missing.refused, "Please press 'Read' to read the device's settings before Set.");
    }
    const std::vector<uint8_t> noTable = TableReply(9, 1, 4);
    const ReadRun unnamed = RunRead({noTable, noTable}, -1, ReplyCase::kInTime);
    EXPECT_EQ(unnamed.requests, requests);
    // Neither table asked for was read: Commit writes neither over the device's.
    EXPECT_TRUE(unnamed.commit.empty());
    EXPECT_EQ(unnamed.refused, "Please press 'Read' to read the device's settings before Set.");
}

// A read whose wait ran out before its last reply, then a new read: the old read's late reply comes
// while the new read waits (for the base or for a table) and names another table than the one asked for,
// or one the new read took already. It is not taken: the new read takes its own tables, and Commit
// writes exactly what it writes after the new read alone.
TEST(StbKeyLogicTest, AnOlderReadsLateReplyIsNotTakenByTheNewRead) {
    const auto table = [](uint8_t number, uint8_t key) {
        std::vector<uint8_t> reply(1 + 1408, 0);
        reply[0] = number;
        reply[1 + 44 * 2] = key;  // the third STB of the table
        reply[2 + 44 * 2] = 5;
        return reply;
    };
    // The new read's replies (what the device holds now) and the old read's (what it held before).
    const std::vector<uint8_t> newBase = BaseReply(), newT1 = table(1, 6), newT2 = table(2, 7);
    std::vector<uint8_t> oldBase = BaseReply();
    oldBase[4] = 0x33;
    const std::vector<uint8_t> oldT1 = table(1, 2), oldT2 = table(2, 3);
    // Commit after the new read alone.
    const auto run = [&](int awaiting, uint8_t oldCommand, const std::vector<uint8_t>* oldReply) {
        StbKeyLogic logic;
        StbKeyForm form;
        std::string individual;
        // The old read: its base and table 1 in time, table 2's wait runs out.
        logic.Read();
        ReplyStep(logic, Reply(kCmdStbGetBase, oldBase).View(), true);
        ReplyStep(logic, Reply(kCmdStbGetTable, oldT1).View(), true);
        logic.WaitEnded();
        PageStep step = logic.Read();
        const std::vector<std::vector<uint8_t>> replies = {newBase, newT1, newT2};
        std::vector<std::vector<uint8_t>> requests = {step.payload};
        for (int i = 0; i < 3; ++i) {
            if (i == awaiting && oldReply) {
                EXPECT_TRUE(ReplyStep(logic, Reply(oldCommand, *oldReply).View(), true).IsEmpty())
                    << "old reply while awaiting " << i;
            }
            step = ReplyStep(
                logic, Reply(i == 0 ? kCmdStbGetBase : kCmdStbGetTable, replies[size_t(i)]).View(), true);
            if (step.refresh & StbKeyLogic::kRefreshBase)
                logic.ShowBaseConfig(form, individual);
            if (step.refresh & StbKeyLogic::kRefreshTables)
                logic.ShowKeyTables(form);
            if (step.HasRequest())
                requests.push_back(step.payload);
        }
        EXPECT_EQ(requests,
                  (std::vector<std::vector<uint8_t>>{
                      {0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}}));
        std::vector<std::vector<uint8_t>> commit;
        for (step = logic.Commit(form); step.HasRequest();
             step = ReplyStep(logic, Reply(uint8_t(step.command), {}).View(), true))
            commit.push_back(step.payload);
        return commit;
    };
    const std::vector<std::vector<uint8_t>> alone = run(-1, 0, nullptr);
    ASSERT_EQ(alone.size(), 3u);
    EXPECT_EQ(alone[0][4], 0x22);        // Down's code of the new base
    EXPECT_EQ(alone[1][1 + 44 * 2], 6);  // STB 3: Menu
    EXPECT_EQ(alone[2][1 + 44 * 2], 7);  // STB 35: Exit
    const struct {
        int awaiting;  // 0 the base, 1 table 1, 2 table 2
        uint8_t command;
        const std::vector<uint8_t>* reply;
    } cases[] = {
        {1, kCmdStbGetTable, &oldT2},   // names table 2 while table 1 is asked for
        {0, kCmdStbGetTable, &oldT2},   // a table while the base is asked for
        {2, kCmdStbGetTable, &oldT1},   // names table 1, which the new read took already
        {1, kCmdStbGetBase, &oldBase},  // the base while a table is asked for
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.awaiting, c.command, c.reply), alone)
            << "old reply " << int(c.command) << " while awaiting " << c.awaiting;
}

TEST(StbKeyLogicTest, CommitChainSendsBaseThenBothTables) {
    StbKeyLogic logic;
    StbKeyForm form;
    form.keyDelay = 300;
    form.numDelay = 100;
    form.publicCode = "01ff0dff";  // delays replaced by the current ones
    form.stbCommands = {{"40", "Menu"}};
    PageStep step = logic.Commit(form);
    ASSERT_EQ(step.command, kCmdStbSetBase);
    ASSERT_EQ(step.payload.size(), size_t(kStbBaseSize));
    EXPECT_EQ(std::vector<uint8_t>(step.payload.begin() + 100, step.payload.begin() + 105),
              (std::vector<uint8_t>{1, 3, 13, 1, 0}));
    step = logic.HandleReply(Reply(kCmdStbSetBase, {}).View());
    ASSERT_EQ(step.command, kCmdStbSetTable);
    ASSERT_EQ(step.payload.size(), size_t(1 + kStbTableSize));
    EXPECT_EQ(step.payload[0], 1);
    step = logic.HandleReply(Reply(kCmdStbSetTable, {}).View());
    ASSERT_EQ(step.payload[0], 2);
    EXPECT_EQ(step.payload[1 + kStbSlotSize * 7], 6);  // STB 40 is slot 8 of table 2
    EXPECT_EQ(logic.HandleReply(Reply(kCmdStbSetTable, {}).View()).wait, PageStep::Wait::kEnd);

    EXPECT_TRUE(logic.Action(64, kStbSetOne).IsEmpty());
    step = logic.Action(63, kStbVolDown);
    EXPECT_EQ(step.payload, (std::vector<uint8_t>{63, 3}));
    EXPECT_EQ(logic.HandleReply(Reply(kCmdStbAction, {}).View()).wait, PageStep::Wait::kEnd);
}

}  // namespace stb_key_logic_test
}  // namespace nms
