// The PID tables that travel in two requests (the filter and pass-through tables of output A, then B; the
// segmented pass-through image) own what Set confirmed: when the ack of the first request comes after
// "Operation timeout" and the operator edited the list meanwhile, the second request still carries the
// table as confirmed, and the edit goes out with the next Set.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pagebase/awaited_replies.h"
#include "pages/mux/mux_pid_filter_logic.h"
#include "pages/mux/pid_forward_logic.h"
#include "pages/mux/pid_segment_logic.h"
#include "reply_packet.h"

namespace nms {
namespace pid_write_content_test {

using Bytes = std::vector<uint8_t>;

// A filter table: a selector byte, then 1024 bytes with PID p at bit 7 - (p mod 8) of byte p / 8.
Bytes FilterTable(uint8_t selector, std::initializer_list<unsigned> pids) {
    Bytes out(1 + 1024, 0);
    out[0] = selector;
    for (unsigned p : pids)
        out[1 + p / 8] |= uint8_t(0x80u >> (p % 8));
    return out;
}

// One segment of a pass-through image of `rows` entries [input - 1][mask][old PID][new PID] (PIDs
// big-endian) after the count: [offset][length][bytes]. Entry i holds input 1, mask 1, old PID i + 1 and
// new PID 0x1000 + i, except entry `changed`, whose new PID is 0x1FFF.
Bytes Segment(int rows, int offset, int length, int changed = -1) {
    Bytes image = {uint8_t(rows >> 8), uint8_t(rows)};
    for (int i = 0; i < rows; ++i) {
        const unsigned newPid = i == changed ? 0x1FFF : 0x1000 + i;
        image.insert(image.end(),
                     {0, 1, uint8_t((i + 1) >> 8), uint8_t(i + 1), uint8_t(newPid >> 8), uint8_t(newPid)});
    }
    Bytes out = {uint8_t(offset >> 8), uint8_t(offset), uint8_t(length >> 8), uint8_t(length)};
    out.insert(out.end(), image.begin() + offset, image.begin() + offset + length);
    return out;
}

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

TEST(PidWriteContentTest, ALateFirstAckSendsTheSecondTableAsConfirmed) {
    MuxPidFilterLogic filter(1);
    filter.Add("100", 0);
    filter.Add("200", 1);

    PidForwardLogic forward(1);
    forward.Rows() = {{"1", "100", "101", "A", ""}, {"2", "200", "201", "B", ""}};

    PidSegmentLogic segment(17, 0x2101);
    constexpr int kRows = 200;  // 2 + 6 x 200 = 1202 bytes: a segment of 1024, then one of 178
    for (int i = 0; i < kRows; ++i) {
        AddPidMultiFields f;
        f.input = 1;
        f.oldPid = Hex(i + 1);
        f.newPid = Hex(0x1000 + i);
        f.outputMask = 1;
        segment.Add(f);
    }

    struct Case {
        const char* name;
        AwaitedReplies* logic;
        std::function<PageStep()> set;
        std::function<void()> edit;  // what the operator does after the time-out
        uint8_t command;
        Bytes firstAck, secondAck;
        Bytes confirmedFirst, confirmedSecond;
        Bytes editedFirst, editedSecond;
    };
    const Case cases[] = {
        {"PID filter, output B",
         &filter,
         [&] { return filter.Set(-1); },
         [&] {
             filter.Edit(1, "300", 1);
             filter.Add("400", 0);
         },
         kCmdSetPidFilter,
         {},
         {},
         FilterTable(1, {0x100}),
         FilterTable(2, {0x200}),
         FilterTable(1, {0x100, 0x400}),
         FilterTable(2, {0x300})},
        {"PID pass-through, output B",
         &forward,
         [&] { return forward.Set(); },
         [&] {
             forward.Rows()[1].newPid = "2FF";
             forward.Rows().push_back({"3", "300", "301", "A", ""});
         },
         kCmdSetPidForward,
         {},
         {},
         {1, 1, 1, 0x01, 0x00, 0x01, 0x01},
         {2, 1, 2, 0x02, 0x00, 0x02, 0x01},
         {1, 2, 1, 0x01, 0x00, 0x01, 0x01, 3, 0x03, 0x00, 0x03, 0x01},
         {2, 1, 2, 0x02, 0x00, 0x02, 0xFF}},
        {"segmented PID pass-through, second segment",
         &segment,
         [&] { return segment.Set(); },
         [&] {
             AddPidMultiFields f;
             ASSERT_TRUE(segment.EditFields(kRows - 1, &f));
             f.newPid = "1FFF";
             ASSERT_TRUE(segment.Edit(kRows - 1, f));
         },
         kCmdSetPidForward,
         {0x00, 0x00, 0x04, 0x00},
         {0x04, 0x00, 0x00, 0xB2},
         Segment(kRows, 0, 1024),
         Segment(kRows, 1024, 178),
         Segment(kRows, 0, 1024, kRows - 1),
         Segment(kRows, 1024, 178, kRows - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReplyPacket firstAck(c.command, c.firstAck);
        const ReplyPacket secondAck(c.command, c.secondAck);

        PageStep step = c.set();
        ASSERT_EQ(step.command, c.command);
        EXPECT_EQ(step.payload, c.confirmedFirst);
        c.logic->WaitEnded();  // "Operation timeout"
        c.edit();

        // The late ack: the second request as confirmed, then the end.
        step = ReplyStep(*c.logic, firstAck.View(), false);
        ASSERT_EQ(step.command, c.command);
        EXPECT_EQ(step.payload, c.confirmedSecond);
        EXPECT_EQ(c.logic->HandleReply(secondAck.View()).wait, PageStep::Wait::kEnd);

        // The next Set writes the edit.
        step = c.set();
        ASSERT_EQ(step.command, c.command);
        EXPECT_EQ(step.payload, c.editedFirst);
        step = c.logic->HandleReply(firstAck.View());
        ASSERT_EQ(step.command, c.command);
        EXPECT_EQ(step.payload, c.editedSecond);
        EXPECT_EQ(c.logic->HandleReply(secondAck.View()).wait, PageStep::Wait::kEnd);
    }
}

}  // namespace pid_write_content_test
}  // namespace nms
