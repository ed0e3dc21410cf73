/*
 * Tests the PID filter page logic, its bitmap and the PID monitor logic by driving them with
 * replies and no device or widgets. The helpers build the 1024-byte bitmap a reply carries, put a
 * selector or channel echo byte in front when needed, and pass it to HandleReply as a framed
 * packet. The constructor argument picks the variant. 0 reads one table, 1 reads output A and then
 * output B with two requests, and 15 reads the chosen channel. Each test calls Get or Set, feeds
 * replies in order, and checks the PageStep's command, payload and wait, then Rows, Waiting and
 * MayWrite.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pages/mux/mux_pid_filter_logic.h"
#include "pages/mux/pid_bitmap.h"
#include "pages/mux/pid_monitor_logic.h"
#include "reply_packet.h"

namespace nms {
namespace pid_filter_logic_test {

// Sets each PID in a PidBitmap and copies all kBytes bytes, so a repeated PID sets one bit and an
// empty list gives a bitmap with no bit set.
std::vector<uint8_t> BitmapBytes(std::initializer_list<unsigned> pids) {
    PidBitmap bitmap;
    for (unsigned p : pids)
        bitmap.Set(p);
    return {bitmap.Data(), bitmap.Data() + PidBitmap::kBytes};
}

// Takes the bytes by value, so the caller's vector keeps no head. The head byte is placed at index
// 0, ahead of the bitmap.
std::vector<uint8_t> WithHead(uint8_t head, std::vector<uint8_t> bytes) {
    bytes.insert(bytes.begin(), head);
    return bytes;
}

// The ReplyPacket is a temporary that lives to the end of the full expression, so the view
// HandleReply reads stays valid for the whole call.
PageStep Feed(MuxPidFilterLogic& logic, uint8_t command, const std::vector<uint8_t>& payload) {
    return logic.HandleReply(ReplyPacket(command, payload).View());
}

// Renders each row as index, colon, PID text and then A or B from outA. One string then checks
// numbering, the text as stored and the output together, e.g. "3:1fffA".
std::vector<std::string> Texts(const std::vector<PidFilterRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(std::to_string(r.index) + ":" + r.pidText + (r.outA ? "A" : "B"));
    return out;
}

// PID p lives in byte p/8 at bit 7-(p%8). PID 0 is 0x80 of byte 0. PID 9 is 9/8=1 and 7-1=6, so
// 0x40 of byte 1. PID 0x1FFF is bit 0 of byte 1023.
TEST(PidBitmapTest, BitLayoutAtBothEnds) {
    PidBitmap bitmap;
    bitmap.Set(0);
    bitmap.Set(0x1FFF);
    bitmap.Set(9);
    EXPECT_EQ(bitmap.Data()[0], 0x80);
    EXPECT_EQ(bitmap.Data()[1], 0x40);  // PID 9: bit 6 of byte 1
    EXPECT_EQ(bitmap.Data()[1023], 0x01);
    EXPECT_EQ(bitmap.Pids(), (std::vector<uint16_t>{0, 9, 0x1FFF}));
    // 0x2005 keeps its low 13 bits and sets PID 5. 8192 is out of range, so Test gives false.
    bitmap.Set(0x2000 | 5);  // only 13 bits count
    EXPECT_TRUE(bitmap.Test(5));
    EXPECT_FALSE(bitmap.Test(8192));
}

// 1023 bytes is one short of a full bitmap, so Load refuses them even though every bit is set, and
// nothing is loaded.
TEST(PidBitmapTest, LoadRefusesShortInput) {
    std::vector<uint8_t> bytes(1023, 0xFF);
    PidBitmap bitmap;
    EXPECT_FALSE(bitmap.Load(bytes.data(), 1023));
    EXPECT_TRUE(bitmap.Pids().empty());
}

// An empty message means the text is accepted. Case does not matter, and the refused text is
// quoted in the message as given.
TEST(FilterPidTextTest, Refusals) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"1FFF", ""},
        {"1fff", ""},
        {"0", ""},
        {"", "Please input the new PID."},
        {"2000", "PID value must be less than 8192 !"},
        {"12345", "PID length should not be more than 4 characters."},
        {"12G4", "PID 12G4should be 0-9,a-f or A-F!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckFilterPidText(c.text), c.message) << c.text;
}

// Variants 0 and 8 ignore the channel and send 0. Variant 1 asks for table A with 1, and variant
// 15 sends the channel itself. Every Get begins a wait.
TEST(MuxPidFilterLogicTest, GetRequestsByVariant) {
    const struct {
        int pageParam;
        int channel;
        std::vector<uint8_t> payload;
    } cases[] = {{0, -1, {0}}, {8, 2, {0}}, {1, -1, {1}}, {15, 2, {2}}};
    for (const auto& c : cases) {
        MuxPidFilterLogic logic(c.pageParam);
        const PageStep step = logic.Get(c.channel);
        EXPECT_EQ(step.command, kCmdGetPidFilter);
        EXPECT_EQ(step.payload, c.payload) << c.pageParam;
        EXPECT_EQ(step.wait, PageStep::Wait::kBegin);
    }
}

// With no channel chosen, Get sends nothing and shows the prompt. It still clears the row added
// before, and it leaves no wait behind.
TEST(MuxPidFilterLogicTest, GetWithoutChannelSendsNothing) {
    MuxPidFilterLogic logic(15);
    logic.Add("100", -1);
    const PageStep step = logic.Get(-1);
    EXPECT_FALSE(step.HasRequest());
    EXPECT_EQ(step.messages, std::vector<std::string>{"Please select Channel !"});
    EXPECT_TRUE(logic.Rows().empty());
    EXPECT_FALSE(logic.Waiting());
}

// The PIDs were set out of order but are listed in ascending order, numbered from 1, as lowercase
// hex with no leading zeros. The single reply ends the wait.
TEST(MuxPidFilterLogicTest, ReplyListsBitsInOrder) {
    MuxPidFilterLogic logic(0);
    logic.Get(-1);
    const PageStep step = Feed(logic, kCmdGetPidFilter, BitmapBytes({0x1FFF, 0x11, 0}));
    EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
    EXPECT_EQ(Texts(logic.Rows()), (std::vector<std::string>{"1:0A", "2:11A", "3:1fffA"}));
    EXPECT_EQ(logic.Rows()[2].pid, 0x1FFF);
    EXPECT_FALSE(logic.Waiting());
}

// Table A's reply lists its rows and asks for table B with 2 under the same wait, so that step's
// wait is kNone. Table B's rows count from 1 again.
TEST(MuxPidFilterLogicTest, TwoOutputGetReadsBothTablesNumberingEachFromOne) {
    MuxPidFilterLogic logic(1);
    logic.Get(-1);
    PageStep step = Feed(logic, kCmdGetPidFilter, WithHead(1, BitmapBytes({0x100, 0x200})));
    EXPECT_EQ(step.command, kCmdGetPidFilter);
    EXPECT_EQ(step.payload, std::vector<uint8_t>{2});
    EXPECT_EQ(step.wait, PageStep::Wait::kNone);  // the wait goes on
    step = Feed(logic, kCmdGetPidFilter, WithHead(2, BitmapBytes({0x30})));
    EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
    EXPECT_EQ(Texts(logic.Rows()), (std::vector<std::string>{"1:100A", "2:200A", "1:30B"}));
}

// The selector echo names the rows' output: 1 is A, anything else B. The first reply, unless it echoes 2
// (table B's answer, not taken while A is awaited), is followed by the request for table B; while B is
// awaited a reply echoing 1 names table A, taken already: it changes nothing and B is still awaited.
// Any other echo ends the exchange.
TEST(MuxPidFilterLogicTest, TwoOutputEchoNamesTheTableAndACopyOfTableAChangesNothing) {
    // first and second are the echo bytes of the two replies. secondTaken says whether the second
    // reply is listed, and rows is the list expected after both.
    struct Case {
        uint8_t first, second;
        bool secondTaken;
        std::vector<std::string> rows;
    } cases[] = {
        {9, 0, true, {"1:10B", "1:20B"}}, {0, 1, false, {"1:10B"}}, {2, 2, true, {"1:10B", "1:20B"}},
        {1, 9, true, {"1:10A", "1:20B"}}, {1, 1, false, {"1:10A"}}, {1, 2, true, {"1:10A", "1:20B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.second));
        MuxPidFilterLogic logic(1);
        logic.Get(-1);
        if (c.first == 2) {
            // Table B's answer while A is awaited: nothing listed, A still awaited, Set refused.
            EXPECT_TRUE(Feed(logic, kCmdGetPidFilter, WithHead(2, BitmapBytes({0x10}))).IsEmpty());
            EXPECT_TRUE(logic.Rows().empty());
            EXPECT_TRUE(logic.Waiting());
            EXPECT_FALSE(logic.MayWrite());
            continue;
        }
        // Any first echo other than 2 is taken. Its rows are B unless it echoes 1, and it leads to
        // the request for table B.
        PageStep step = Feed(logic, kCmdGetPidFilter, WithHead(c.first, BitmapBytes({0x10})));
        EXPECT_EQ(step.command, kCmdGetPidFilter);
        EXPECT_EQ(step.payload, std::vector<uint8_t>{2});
        // An echo of 1 here is a repeat of table A, so it is not listed and leaves the wait open.
        // Any other echo lists table B's PID 0x20 and ends the exchange.
        step = Feed(logic, kCmdGetPidFilter, WithHead(c.second, BitmapBytes({0x20})));
        EXPECT_FALSE(step.HasRequest());
        EXPECT_EQ(step.wait, c.secondTaken ? PageStep::Wait::kEnd : PageStep::Wait::kNone);
        EXPECT_EQ(Texts(logic.Rows()), c.rows);
        EXPECT_EQ(logic.Waiting(), !c.secondTaken);
        // Until table B came, Set refuses: it would empty output B on the device.
        EXPECT_EQ(logic.MayWrite(), c.secondTaken);
    }
}

// A reply after the time-out is taken (TakeLate) and handled as in time: table A's rows are listed and
// table B is asked for under a wait of its own; a copy of it then finds table B awaited and changes
// nothing. Once a newer request went out, the earlier one's reply is no longer late.
TEST(MuxPidFilterLogicTest, LateReplyGoesOnWithTheExchangeUntilTheNextRequest) {
    // WaitEnded stands for the time-out. The Get's wait is over, yet table A's reply can still be
    // taken late.
    MuxPidFilterLogic logic(1);
    logic.Get(-1);
    logic.WaitEnded();
    const ReplyPacket late(kCmdGetPidFilter, WithHead(1, BitmapBytes({0x100})));
    // TakeLate refuses a reply whose command is not the one asked for.
    EXPECT_FALSE(logic.TakeLate(ReplyPacket(kCmdSetPidFilter, {}).View()));  // another command
    const PageStep step = ReplyStep(logic, late.View(), false);
    EXPECT_EQ(step.command, kCmdGetPidFilter);
    EXPECT_EQ(step.payload, std::vector<uint8_t>{2});
    // The first wait already ended, so the request for table B begins a new wait of its own rather
    // than carrying on the old one.
    EXPECT_EQ(step.wait, PageStep::Wait::kBegin);
    EXPECT_EQ(Texts(logic.Rows()), std::vector<std::string>{"1:100A"});
    EXPECT_TRUE(logic.Waiting());
    // A second copy of table A's reply arrives while table B is awaited, and it yields an empty
    // step.
    EXPECT_TRUE(ReplyStep(logic, late.View(), true).IsEmpty());
    // MayWrite stays false because table B has not been read yet.
    EXPECT_FALSE(logic.MayWrite());

    // A new request: the earlier one's reply is no longer late.
    logic.Get(-1);
    logic.WaitEnded();
    logic.Get(-1);
    logic.WaitEnded();
    // After a Get whose wait has ended, the old reply is still accepted as late.
    EXPECT_TRUE(logic.TakeLate(late.View()));
    logic.Get(-1);
    // Once a Get is waiting again, TakeLate refuses that same reply.
    EXPECT_FALSE(logic.TakeLate(late.View()));
}

// Channel 0 is asked, times out, and channel 3 is then asked. The reply echoing 0 changes nothing,
// and the one echoing 3 ends the wait with its row numbered 1.
TEST(MuxPidFilterLogicTest, ChannelEchoMustMatchTheAskedChannel) {
    MuxPidFilterLogic logic(15);
    logic.Get(0);
    logic.WaitEnded();  // "Operation timeout"
    logic.Get(3);       // the operator moved on before channel 1 answered
    EXPECT_EQ(Feed(logic, kCmdGetPidFilter, WithHead(0, BitmapBytes({0x40}))).wait, PageStep::Wait::kNone);
    EXPECT_TRUE(logic.Rows().empty());
    EXPECT_EQ(Feed(logic, kCmdGetPidFilter, WithHead(3, BitmapBytes({0x41}))).wait, PageStep::Wait::kEnd);
    EXPECT_EQ(Texts(logic.Rows()), std::vector<std::string>{"1:41A"});
}

// Each of these is ignored and leaves no rows: a reply before any request, a bitmap one byte
// short, a Set acknowledgement, and an empty ReplyView. The wait the Get began stays open through
// all of them.
TEST(MuxPidFilterLogicTest, ShortLateAndForeignRepliesChangeNothing) {
    MuxPidFilterLogic logic(0);
    auto full = BitmapBytes({5});
    // Nothing asked yet.
    EXPECT_EQ(Feed(logic, kCmdGetPidFilter, full).wait, PageStep::Wait::kNone);
    logic.Get(-1);
    std::vector<uint8_t> shortReply(full.begin(), full.end() - 1);
    EXPECT_EQ(Feed(logic, kCmdGetPidFilter, shortReply).wait, PageStep::Wait::kNone);
    EXPECT_EQ(Feed(logic, kCmdSetPidFilter, {}).wait, PageStep::Wait::kNone);
    EXPECT_EQ(logic.HandleReply(ReplyView()).wait, PageStep::Wait::kNone);
    EXPECT_TRUE(logic.Rows().empty());
    EXPECT_TRUE(logic.Waiting());
    // After the time-out the reply is no longer awaited: only TakeLate lets it in.
    logic.WaitEnded();
    EXPECT_EQ(Feed(logic, kCmdGetPidFilter, full).wait, PageStep::Wait::kNone);
    EXPECT_TRUE(logic.Rows().empty());
}

// The single-table Set payload is the bare bitmap of the listed PIDs, and its acknowledgement ends
// the wait. The channel variant puts the channel number in front.
TEST(MuxPidFilterLogicTest, SetBuildsBitmapsByVariant) {
    {
        MuxPidFilterLogic logic(0);
        logic.Add("1fff", -1);
        logic.Add("11", -1);
        logic.Add("11", -1);  // a repeated PID sets one bit
        const PageStep step = logic.Set(-1);
        EXPECT_EQ(step.command, kCmdSetPidFilter);
        EXPECT_EQ(step.payload, BitmapBytes({0x11, 0x1FFF}));
        EXPECT_EQ(Feed(logic, kCmdSetPidFilter, {}).wait, PageStep::Wait::kEnd);
    }
    {
        MuxPidFilterLogic logic(15);
        logic.Add("20", -1);
        EXPECT_EQ(logic.Set(2).payload, WithHead(2, BitmapBytes({0x20})));
    }
}

// An output of 0 puts the row on A, and 1 or -1 puts it on B. The first acknowledgement sends
// table B under the open wait, and the second ends it. A third finds nothing asked.
TEST(MuxPidFilterLogicTest, TwoOutputSetSendsBothTablesUnderOneWait) {
    MuxPidFilterLogic logic(1);
    logic.Add("100", 0);
    logic.Add("200", 1);
    logic.Add("300", -1);  // no output chosen: B
    PageStep step = logic.Set(-1);
    EXPECT_EQ(step.payload, WithHead(1, BitmapBytes({0x100})));
    EXPECT_EQ(step.wait, PageStep::Wait::kBegin);
    step = Feed(logic, kCmdSetPidFilter, {});
    EXPECT_EQ(step.payload, WithHead(2, BitmapBytes({0x200, 0x300})));
    EXPECT_EQ(step.wait, PageStep::Wait::kNone);
    EXPECT_EQ(Feed(logic, kCmdSetPidFilter, {}).wait, PageStep::Wait::kEnd);
    EXPECT_EQ(Feed(logic, kCmdSetPidFilter, {}).wait, PageStep::Wait::kNone);  // nothing more asked
}

// An empty list still writes bitmaps with no bit set, both tables for the two-output variant and
// one for the single variant.
TEST(MuxPidFilterLogicTest, SetOfEmptyListSendsZeroBitmaps) {
    MuxPidFilterLogic logic(1);
    EXPECT_EQ(logic.Set(-1).payload, WithHead(1, BitmapBytes({})));
    EXPECT_EQ(Feed(logic, kCmdSetPidFilter, {}).payload, WithHead(2, BitmapBytes({})));
    MuxPidFilterLogic single(0);
    EXPECT_EQ(single.Set(-1).payload, BitmapBytes({}));
}

// Repeated PIDs still count as rows, so kMaxPidFilterRows-1 copies of "10" are written. WaitEnded
// closes that Set's wait before one more row makes the list too long.
TEST(MuxPidFilterLogicTest, SetRefusesOverlongList) {
    MuxPidFilterLogic logic(0);
    for (int i = 0; i < kMaxPidFilterRows - 1; ++i)
        logic.Add("10", -1);
    EXPECT_TRUE(logic.Set(-1).HasRequest());
    logic.WaitEnded();
    logic.Add("10", -1);
    const PageStep step = logic.Set(-1);
    EXPECT_FALSE(step.HasRequest());
    EXPECT_EQ(step.messages, std::vector<std::string>{"PID filter table must be less than 1024 !"});
}

// Deleting index 1 renumbers the rows after it, and out-of-range indices are refused. Edit keeps
// the text as typed, "1Ff", stores its hex value 0x1FF, and an output of 1 moves the row to B.
TEST(MuxPidFilterLogicTest, EditDeleteAndEmpty) {
    MuxPidFilterLogic logic(1);
    for (const char* t : {"a", "b", "c", "d", "e"})
        logic.Add(t, 0);
    EXPECT_TRUE(logic.Delete(1));
    EXPECT_EQ(Texts(logic.Rows()), (std::vector<std::string>{"1:aA", "2:cA", "3:dA", "4:eA"}));
    EXPECT_FALSE(logic.Delete(4));
    EXPECT_FALSE(logic.Delete(-1));
    EXPECT_TRUE(logic.Edit(0, "1Ff", 1));
    EXPECT_EQ(logic.Rows()[0].pidText, "1Ff");
    EXPECT_EQ(logic.Rows()[0].pid, 0x1FF);
    EXPECT_FALSE(logic.Rows()[0].outA);
    EXPECT_FALSE(logic.Edit(9, "1", 0));
    logic.Empty();
    EXPECT_TRUE(logic.Rows().empty());
}

// Get sends seven zero bytes, and the presence bitmap lists its PIDs numbered from 1 as lowercase
// hex.
TEST(PidMonitorLogicTest, ListsPresentPids) {
    PidMonitorLogic logic;
    const PageStep get = logic.Get();
    EXPECT_EQ(get.command, kCmdGetPidPresence);
    EXPECT_EQ(get.payload, std::vector<uint8_t>(7, 0));
    const auto bytes = BitmapBytes({0, 0x11, 0x1FFF});
    EXPECT_EQ(logic.HandleReply(ReplyPacket(kCmdGetPidPresence, bytes).View()).wait, PageStep::Wait::kEnd);
    ASSERT_EQ(logic.Rows().size(), 3u);
    EXPECT_EQ(logic.Rows()[0].pidText, "0");
    EXPECT_EQ(logic.Rows()[1].pidText, "11");
    EXPECT_EQ(logic.Rows()[2].index, 3);
    EXPECT_EQ(logic.Rows()[2].pidText, "1fff");
}

// Unlike PidBitmap::Load, the monitor lists PIDs from whatever bytes arrived. One byte of the full
// bitmap still holds PID 7 (byte 0, bit 0), and 1023 bytes drop PID 0x1FFF from byte 1023. Any
// reply ends a pending wait, and one with no Get before it is ignored.
TEST(PidMonitorLogicTest, ShortRepliesListWhatArrivedAndEveryReplyEndsTheWait) {
    const auto zero = BitmapBytes({});
    const auto full = BitmapBytes({7, 0x1FFF});
    const struct {
        const uint8_t* data;
        int length;
        size_t rows;
    } cases[] = {{nullptr, 0, 0}, {zero.data(), 1024, 0}, {full.data(), 1023, 1}, {full.data(), 1, 1}};
    for (const auto& c : cases) {
        PidMonitorLogic logic;
        logic.Get();
        EXPECT_EQ(logic.HandleReply(ReplyPacket(kCmdGetPidPresence, c.data, size_t(c.length)).View()).wait,
                  PageStep::Wait::kEnd);
        EXPECT_EQ(logic.Rows().size(), c.rows) << c.length;
    }
    PidMonitorLogic idle;
    EXPECT_EQ(idle.HandleReply(ReplyPacket(kCmdGetPidPresence, full).View()).wait, PageStep::Wait::kNone);
    EXPECT_TRUE(idle.Rows().empty());
}

}  // namespace pid_filter_logic_test
}  // namespace nms
