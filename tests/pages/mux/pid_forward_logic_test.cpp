/*
 * Tests the PID forwarding page logic: the checks on typed PIDs, the list columns for each
 * variant, and the request images for Get and Set. It also covers the reply parsing that fills the
 * rows and the dialog fields for adding or editing a row. A table on the wire starts with head
 * bytes, a selector byte first where the variant has one and then the entry count. Five bytes
 * follow per entry: a first byte, then the old and new PID, each high byte first. The first byte
 * is the input number, or the output mask on variant 66. Replies are framed packets fed through
 * HandleReply, and the tests check the PageStep, Rows, Waiting and MayWrite after each one.
 */
#include "pages/mux/pid_forward_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nms {
namespace pid_forward_logic_test {

using Bytes = std::vector<uint8_t>;

// A framed reply (header + payload) that stays alive while its view is used.
struct Reply {
    // Holds the framed bytes, so any ReplyView taken from this Reply stays valid while it lives.
    Bytes packet;
    Reply(uint8_t command, const Bytes& payload) {
        // Five fixed header bytes, the fifth of which is the command, then the payload length as
        // two bytes high byte first, then the payload. A 5-byte payload gives length bytes 0 and
        // 5.
        packet = {0x21, 0x01, 1, 1, command, uint8_t(payload.size() >> 8), uint8_t(payload.size())};
        packet.insert(packet.end(), payload.begin(), payload.end());
    }
    ReplyView View() const { return ReplyView(packet.data(), static_cast<int>(packet.size())); }
};

// Entry(3, 0x1FF, 0x10) gives {3, 0x01, 0xFF, 0x00, 0x10}. The first byte is the input or output
// mask, and each PID is stored high byte first.
Bytes Entry(uint8_t first, uint16_t oldPid, uint16_t newPid) {
    return {first, uint8_t(oldPid >> 8), uint8_t(oldPid), uint8_t(newPid >> 8), uint8_t(newPid)};
}

// Head bytes come first, then the entries in the order given. Table({2}, {e1, e2}) is a count of 2
// followed by ten bytes.
Bytes Table(std::initializer_list<int> head, const std::vector<Bytes>& entries) {
    Bytes out;
    for (int h : head)
        out.push_back(uint8_t(h));
    for (const auto& e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

// r stays alive until HandleReply returns, which keeps the view it hands over valid.
PageStep Feed(PidForwardLogic& logic, uint8_t command, const Bytes& payload) {
    Reply r(command, payload);
    return logic.HandleReply(r.View());
}

// The old PID is checked before the new one, and an empty field gets its own prompt. "0x1" is
// refused for its characters.
TEST(PidForwardCheck, PidTexts) {
    struct Case {
        std::string old, neu;
        std::string message;
    } cases[] = {
        {"1FFF", "1fff", ""},
        {"0", "1ff", ""},
        {"2000", "10", "PID value must be less than 8192 !"},
        {"10", "2000", "PID value must be less than 8192 !"},
        {"12345", "10", "PID length should not be more than 4 characters."},
        {"12G4", "10", "PID 12G4should be 0-9,a-f or A-F!"},
        {"", "10", "Please input the old PID."},
        {"10", "", "Please input the new PID."},
        {"10", "0x1", "PID 0x1should be 0-9,a-f or A-F!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddPidRefusal(c.old, c.neu, false), c.message) << c.old << " / " << c.neu;
    // Filter mode asks only the one PID.
    EXPECT_EQ(AddPidRefusal("", "1FFF", true), "");
    EXPECT_EQ(AddPidRefusal("zz", "2000", true), "PID value must be less than 8192 !");
}

// Columns pairs each heading with its width. Variant 1 adds "Out ASI", 66 adds both "Out ASI" and
// "C", and the other variants add "C".
TEST(PidForwardColumns, ByVariant) {
    auto names = [](int pageParam) {
        std::string out;
        for (const auto& c : PidForwardLogic(pageParam).Columns())
            out += c.first + ":" + std::to_string(c.second) + " ";
        return out;
    };
    EXPECT_EQ(names(1), "ASI:50 Old PID:70 New PID:70 Out ASI:100 ");
    EXPECT_EQ(names(66), "ASI:50 Old PID:70 New PID:70 Out ASI:100 C:50 ");
    for (int p : {0, 64, 65, 82})
        EXPECT_EQ(names(p), "ASI:50 Old PID:70 New PID:70 C:50 ");
}

// Get clears the rows before sending. Single-table variants ask with 0 under a short wait.
TEST(PidForwardGet, OneTableRowsAndEnd) {
    PidForwardLogic logic(0);
    logic.Rows().push_back({"1", "10", "20", "", ""});
    PageStep step = logic.Get();
    EXPECT_TRUE(logic.Rows().empty());
    EXPECT_EQ(step.command, kCmdGetPidForward);
    EXPECT_EQ(step.payload, Bytes{0});
    EXPECT_EQ(step.wait, PageStep::Wait::kBeginShort);

    // Count 2 is followed by two entries. They are listed as the input in decimal and the PIDs in
    // uppercase hex with no leading zeros, and the two label columns stay empty.
    step = Feed(logic, kCmdGetPidForward, Table({2}, {Entry(3, 0x1FF, 0x0010), Entry(8, 0, 0x1FFF)}));
    EXPECT_FALSE(step.HasRequest());
    EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
    ASSERT_EQ(logic.Rows().size(), 2u);
    EXPECT_EQ(logic.Rows()[0], (PidForwardRow{"3", "1FF", "10", "", ""}));
    EXPECT_EQ(logic.Rows()[1], (PidForwardRow{"8", "0", "1FFF", "", ""}));
    EXPECT_FALSE(logic.Waiting());
}

// A count of 0 ends the wait with no rows, and all 200 entries of a full reply are listed.
TEST(PidForwardGet, CountZeroAnd200) {
    PidForwardLogic logic(64);
    logic.Get();
    EXPECT_EQ(Feed(logic, kCmdGetPidForward, {0}).wait, PageStep::Wait::kEnd);
    EXPECT_TRUE(logic.Rows().empty());

    std::vector<Bytes> entries(200, Entry(2, 0x100, 0x200));
    logic.Get();
    Feed(logic, kCmdGetPidForward, Table({200}, entries));
    EXPECT_EQ(logic.Rows().size(), 200u);
}

TEST(PidForwardGet, FourOutputLabels) {
    PidForwardLogic logic(66);
    EXPECT_EQ(logic.Get().payload, Bytes{0});
    // The head is a selector byte 0 and then the count, and each first byte is an output mask.
    // 0x0F names outputs (1) to (4) and 0x05 names (1) and (3). The mask is kept in decimal in the
    // last column, and the input column shows 5.
    Feed(logic, kCmdGetPidForward, Table({0, 2}, {Entry(0x0F, 1, 2), Entry(0x05, 3, 4)}));
    ASSERT_EQ(logic.Rows().size(), 2u);
    EXPECT_EQ(logic.Rows()[0], (PidForwardRow{"5", "1", "2", "(1) (2) (3) (4)", "15"}));
    EXPECT_EQ(logic.Rows()[1], (PidForwardRow{"5", "3", "4", "(1) (3) ", "5"}));
}

TEST(PidForwardGet, TwoTablesAskForBThenEnd) {
    PidForwardLogic logic(1);
    EXPECT_EQ(logic.Get().payload, Bytes{1});
    // Table A's reply, echo 1 and count 1, lists its row as "A" and asks for table B with 2 under
    // the same wait.
    PageStep step = Feed(logic, kCmdGetPidForward, Table({1, 1}, {Entry(1, 0x11, 0x22)}));
    EXPECT_EQ(step.command, kCmdGetPidForward);
    EXPECT_EQ(step.payload, Bytes{2});
    EXPECT_EQ(step.wait, PageStep::Wait::kNone);  // the wait goes on
    // Table B empty still ends the exchange.
    step = Feed(logic, kCmdGetPidForward, Table({2, 0}, {}));
    EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
    ASSERT_EQ(logic.Rows().size(), 1u);
    EXPECT_EQ(logic.Rows()[0].outAsi, "A");

    // Count 0 on table A still asks for table B.
    logic.Get();
    // Table A with count 0 still leads to the request for table B, and B's entry is listed as "B".
    step = Feed(logic, kCmdGetPidForward, Table({1, 0}, {}));
    EXPECT_EQ(step.payload, Bytes{2});
    Feed(logic, kCmdGetPidForward, Table({2, 1}, {Entry(4, 5, 6)}));
    ASSERT_EQ(logic.Rows().size(), 1u);
    EXPECT_EQ(logic.Rows()[0], (PidForwardRow{"4", "5", "6", "B", ""}));
}

TEST(PidForwardGet, ShortLateAndForeignRepliesChangeNothing) {
    PidForwardLogic logic(0);
    // Nothing asked: a reply is ignored.
    EXPECT_EQ(Feed(logic, kCmdGetPidForward, Table({1}, {Entry(1, 2, 3)})).wait, PageStep::Wait::kNone);
    EXPECT_TRUE(logic.Rows().empty());

    logic.Get();
    // Count 3 with only two entries, an empty payload, a half entry, another command.
    for (const Bytes& payload : {Table({3}, {Entry(1, 2, 3), Entry(1, 2, 3)}), Bytes{}, Bytes{1, 1, 0}}) {
        const PageStep step = Feed(logic, kCmdGetPidForward, payload);
        EXPECT_FALSE(step.HasRequest());
        EXPECT_EQ(step.wait, PageStep::Wait::kNone);
    }
    EXPECT_EQ(Feed(logic, kCmdSetPidForward, {}).wait, PageStep::Wait::kNone);
    EXPECT_TRUE(logic.Rows().empty());
    EXPECT_TRUE(logic.Waiting());

    // After the time-out the reply is no longer awaited: only TakeLate lets it in (once).
    logic.WaitEnded();
    EXPECT_EQ(Feed(logic, kCmdGetPidForward, Table({1}, {Entry(1, 2, 3)})).wait, PageStep::Wait::kNone);
    EXPECT_TRUE(logic.Rows().empty());
    // After WaitEnded the reply gets in only through TakeLate, and handling it ends the exchange.
    // LateHandled then closes the late path, so the same reply is refused a second time.
    const ReplyPacket late(kCmdGetPidForward, Table({1}, {Entry(1, 2, 3)}));
    ASSERT_TRUE(logic.TakeLate(late.View()));
    EXPECT_EQ(logic.HandleReply(late.View()).wait, PageStep::Wait::kEnd);
    logic.LateHandled();
    EXPECT_EQ(logic.Rows().size(), 1u);
    EXPECT_FALSE(logic.TakeLate(late.View()));
}

// Two tables: the echo names the rows' output ("A" for 1, anything else "B"); the first reply, unless it
// echoes 2 (table B's answer, not taken while A is awaited), asks for table B. While B is awaited a reply
// echoing 1 names table A, taken already: it changes nothing (B still awaited, Set refused); any other
// echo ends the exchange.
TEST(PidForwardGet, TwoTableEchoNamesTheTableAndACopyOfTableAChangesNothing) {
    // first and second are the echo bytes of the two replies, with outFirst and outSecond the
    // labels expected on their rows.
    struct Case {
        uint8_t first, second;
        const char* outFirst;
        const char* outSecond;  // nullptr: the second reply is not taken
    } cases[] = {{9, 0, "B", "B"}, {0, 1, "B", nullptr}, {2, 2, "B", "B"},
                 {1, 9, "A", "B"}, {1, 1, "A", nullptr}, {1, 2, "A", "B"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.second));
        PidForwardLogic two(1);
        two.Get();
        if (c.first == 2) {
            // Table B's answer while A is awaited: nothing listed, A still awaited, Set refused.
            EXPECT_TRUE(Feed(two, kCmdGetPidForward, Table({2, 1}, {Entry(1, 2, 3)})).IsEmpty());
            EXPECT_TRUE(two.Rows().empty());
            EXPECT_TRUE(two.Waiting());
            EXPECT_FALSE(two.MayWrite());
            continue;
        }
        // The first reply leads to the request for table B whatever its echo, except 2, which the
        // branch above covers.
        PageStep step = Feed(two, kCmdGetPidForward, Table({c.first, 1}, {Entry(1, 2, 3)}));
        EXPECT_EQ(step.command, kCmdGetPidForward);
        EXPECT_EQ(step.payload, Bytes{2});
        step = Feed(two, kCmdGetPidForward, Table({c.second, 1}, {Entry(4, 5, 6)}));
        EXPECT_FALSE(step.HasRequest());
        EXPECT_EQ(step.wait, c.outSecond ? PageStep::Wait::kEnd : PageStep::Wait::kNone);
        ASSERT_EQ(two.Rows().size(), c.outSecond ? 2u : 1u);
        EXPECT_EQ(two.Rows()[0], (PidForwardRow{"1", "2", "3", c.outFirst, ""}));
        if (c.outSecond) {
            EXPECT_EQ(two.Rows()[1], (PidForwardRow{"4", "5", "6", c.outSecond, ""}));
        }
        EXPECT_EQ(two.Waiting(), !c.outSecond);
        // Set stays refused until table B's reply has been taken.
        EXPECT_EQ(two.MayWrite(), c.outSecond != nullptr);
    }
}

// With no rows, the single-table variant writes only a count of 0. With rows, each row's input is
// its first byte and its PIDs are read as hex, "1ff" giving 0x1FF.
TEST(PidForwardSet, RequestImages) {
    PidForwardLogic one(0);
    EXPECT_EQ(one.Set().payload, Bytes{0});
    EXPECT_EQ(Feed(one, kCmdSetPidForward, {}).wait, PageStep::Wait::kEnd);

    one.Rows() = {{"3", "1ff", "10", "", ""}, {"8", "1FFF", "0", "", ""}};
    EXPECT_EQ(one.Set().payload, Table({2}, {Entry(3, 0x1FF, 0x10), Entry(8, 0x1FFF, 0)}));

    PidForwardLogic four(66);
    EXPECT_EQ(four.Set().payload, (Bytes{0, 0}));
    // The four-output Set was never acknowledged, so WaitEnded closes its wait before the next
    // Set.
    four.WaitEnded();
    four.Rows() = {{"5", "a", "b", "(1) (4) ", "9"}};
    // The entry's first byte comes from the mask in the last column, "9", not from the labels. The
    // head is the selector 0 and a count of 1.
    EXPECT_EQ(four.Set().payload, Table({0, 1}, {Entry(9, 0xA, 0xB)}));
}

TEST(PidForwardSet, TwoTablesSendAThenB) {
    PidForwardLogic logic(1);
    PageStep step = logic.Set();
    EXPECT_EQ(step.payload, (Bytes{1, 0}));
    step = Feed(logic, kCmdSetPidForward, {});
    EXPECT_EQ(step.command, kCmdSetPidForward);
    EXPECT_EQ(step.payload, (Bytes{2, 0}));
    EXPECT_EQ(step.wait, PageStep::Wait::kNone);
    EXPECT_EQ(Feed(logic, kCmdSetPidForward, {}).wait, PageStep::Wait::kEnd);

    logic.Rows() = {{"1", "10", "20", "A", ""}, {"2", "30", "40", "B", ""}, {"3", "50", "60", "A", ""}};
    // Rows marked "A" go, in list order, into table 1. The first acknowledgement then sends the
    // "B" rows as table 2, so rows 1 and 3 go first and row 2 follows.
    EXPECT_EQ(logic.Set().payload, Table({1, 2}, {Entry(1, 0x10, 0x20), Entry(3, 0x50, 0x60)}));
    EXPECT_EQ(Feed(logic, kCmdSetPidForward, {}).payload, Table({2, 1}, {Entry(2, 0x30, 0x40)}));

    // All rows on A: table B goes out empty.
    logic.WaitEnded();
    logic.Rows() = {{"1", "10", "20", "A", ""}};
    logic.Set();
    // With every row on A, table B is still written, as {2, 0}.
    EXPECT_EQ(Feed(logic, kCmdSetPidForward, {}).payload, (Bytes{2, 0}));
}

TEST(PidForwardRows, AddAndEditFieldsByVariant) {
    struct Case {
        int pageParam;
        int outputMode, inputFixed, input, outputSelection;
    } cases[] = {
        {0, 0, 0, 1, -1},  {1, 1, 0, 1, -1},  {64, 0, 1, 2, -1},
        {65, 0, 1, 2, -1}, {82, 0, 1, 1, -1}, {66, 4, 1, 5, 0},
    };
    for (const auto& c : cases) {
        const AddPidFields f = PidForwardLogic(c.pageParam).AddFields();
        EXPECT_EQ(f.outputMode, c.outputMode) << c.pageParam;
        EXPECT_EQ(f.inputFixed, c.inputFixed) << c.pageParam;
        EXPECT_EQ(f.input, c.input) << c.pageParam;
        EXPECT_EQ(f.outputSelection, c.outputSelection) << c.pageParam;
        EXPECT_EQ(f.filterMode, 0);
    }

    PidForwardLogic two(1);
    AddPidFields f = two.AddFields();
    f.oldPid = "1ff";
    f.newPid = "20";
    f.input = 3;
    // No output chosen: the row goes to B.
    EXPECT_EQ(two.RowFrom(f), (PidForwardRow{"3", "1ff", "20", "B", ""}));
    f.outputSelection = 0;
    two.Rows().push_back(two.RowFrom(f));
    AddPidFields e;
    // EditFields fills the dialog back from row 0, whose output A comes back as selection 0. An
    // index with no row gives false.
    ASSERT_TRUE(two.EditFields(0, &e));
    EXPECT_EQ(e.outputSelection, 0);
    EXPECT_EQ(e.input, 3);
    EXPECT_EQ(e.oldPid, "1ff");
    EXPECT_FALSE(two.EditFields(1, &e));

    PidForwardLogic four(66);
    f = four.AddFields();
    f.oldPid = "1";
    f.newPid = "2";
    // The mask 0x0A is outputs 2 and 4. RowFrom labels the row "(2) (4) ", stores the mask as
    // "10", and sets the input column to 5.
    f.input = 0x0A;  // the mask the check boxes gave
    four.Rows().push_back(four.RowFrom(f));
    EXPECT_EQ(four.Rows()[0], (PidForwardRow{"5", "1", "2", "(2) (4) ", "10"}));
    ASSERT_TRUE(four.EditFields(0, &e));
    // EditFields returns the mask 10 as the output selection, along with the variant's output mode
    // 4 and fixed input 5.
    EXPECT_EQ(e.outputSelection, 10);
    EXPECT_EQ(e.outputMode, 4);
    EXPECT_EQ(e.input, 5);
}

}  // namespace pid_forward_logic_test
}  // namespace nms
