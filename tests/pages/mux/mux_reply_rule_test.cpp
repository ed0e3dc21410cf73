// The reply rule over the chains of the multiplexer pages that write back what they read (PID filter,
// PID pass-through, segmented PID pass-through, output parameters): for every step of a read, a late reply
// gives the same end and the same Set bytes as one in time, a missing reply leaves Set refused with nothing
// sent, a copy of the reply taken before changes nothing; replies of a write chain that are byte for byte
// the same all count.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pagebase/page_replies.h"
#include "pages/mux/mux_misc_logic.h"
#include "pages/mux/mux_pid_filter_logic.h"
#include "pages/mux/pid_bitmap.h"
#include "pages/mux/pid_forward_logic.h"
#include "pages/mux/pid_segment_logic.h"
#include "reply_packet.h"

namespace nms {
namespace mux_reply_rule_test {

using Bytes = std::vector<uint8_t>;

// A PID bitmap (bit 7 - p mod 8 of byte p / 8), behind an optional head byte.
Bytes Bitmap(std::initializer_list<unsigned> pids, int head = -1) {
    Bytes bytes(1024, 0);
    for (unsigned p : pids)
        bytes[p / 8] |= uint8_t(0x80 >> (p % 8));
    if (head >= 0)
        bytes.insert(bytes.begin(), uint8_t(head));
    return bytes;
}

Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One page's logic as the table drives it.
struct Chain {
    std::function<PageStep()> get;
    std::function<PageStep()> set;
    // busy: a wait runs (the reply is in time); else it is offered as late.
    std::function<PageStep(const ReplyView&, bool busy)> reply;
    std::function<void()> waitEnded;
};

template <class Logic>
Chain ChainOf(std::shared_ptr<Logic> logic, std::function<PageStep(Logic&)> get,
              std::function<PageStep(Logic&)> set) {
    Chain c;
    c.get = [logic, get] { return get(*logic); };
    c.set = [logic, set] { return set(*logic); };
    c.reply = [logic](const ReplyView& r, bool busy) { return ReplyStep(*logic, r, busy); };
    c.waitEnded = [logic] { logic->WaitEnded(); };
    return c;
}

struct Exchange {
    uint8_t command;
    Bytes request;
    Bytes reply;
};

struct Case {
    const char* name;
    std::function<Chain()> make;
    std::vector<Exchange> read;
    std::vector<Exchange> write;  // what an untouched Set sends after the read, with the device's replies
    bool copiesKnown = true;      // false: the read's replies are byte for byte the same (no copy to tell)
};

PageStep Feed(Chain& c, const Exchange& e, bool busy) {
    const ReplyPacket packet(e.command, e.reply);
    return c.reply(packet.View(), busy);
}

// The request a step sends, checked against the exchange.
void ExpectRequest(const PageStep& step, const Exchange& e) {
    ASSERT_TRUE(step.HasRequest());
    EXPECT_EQ(step.command, e.command);
    EXPECT_EQ(step.payload, e.request);
}

// An untouched Set and its chain: every request it sends.
void ExpectUntouchedSet(Chain& c, const Case& k) {
    PageStep step = c.set();
    for (const Exchange& e : k.write) {
        ExpectRequest(step, e);
        step = Feed(c, e, true);
    }
    EXPECT_FALSE(step.HasRequest());
    EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
}

enum class Fault { kNone, kLate, kMissing, kCopy };

// The read, with the fault at step `at`, then the untouched Set.
void RunCase(const Case& k, Fault fault, size_t at) {
    Chain c = k.make();
    PageStep step = c.get();
    for (size_t i = 0; i < k.read.size(); ++i) {
        ExpectRequest(step, k.read[i]);
        if (i == at && fault == Fault::kMissing) {
            c.waitEnded();
            const PageStep refused = c.set();
            EXPECT_FALSE(refused.HasRequest());
            EXPECT_EQ(refused.messages, std::vector<std::string>{
                                            "Please press 'Get' to read the device's settings before Set."});
            return;
        }
        if (i == at && fault == Fault::kCopy) {
            // The reply taken before comes again while this step's is awaited.
            EXPECT_TRUE(Feed(c, k.read[i - 1], true).IsEmpty());
        }
        const bool late = i == at && fault == Fault::kLate;
        if (late)
            c.waitEnded();
        step = Feed(c, k.read[i], !late);
        // A late reply's chain goes on with a wait of its own.
        if (late && i + 1 < k.read.size()) {
            EXPECT_NE(step.wait, PageStep::Wait::kNone);
        }
    }
    EXPECT_FALSE(step.HasRequest());
    EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
    if (k.copiesKnown) {  // after the end nothing is awaited
        EXPECT_TRUE(Feed(c, k.read.back(), false).IsEmpty());
    }
    ExpectUntouchedSet(c, k);
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // PID filter of the two-output multiplexer: Get [1] then [2]; the echo names the table.
    cases.push_back({"PID filter, two outputs",
                     [] {
                         return ChainOf<MuxPidFilterLogic>(
                             std::make_shared<MuxPidFilterLogic>(1), [](auto& l) { return l.Get(-1); },
                             [](auto& l) { return l.Set(-1); });
                     },
                     {{0x37, {1}, Bitmap({0x21, 0x1fff}, 1)}, {0x37, {2}, Bitmap({0x64}, 2)}},
                     {{0x38, Bitmap({0x21, 0x1fff}, 1), {}}, {0x38, Bitmap({0x64}, 2), {}}}});
    // The same device echoing 0 for both tables with the same PIDs: two identical replies, both taken (B).
    cases.push_back({"PID filter, two outputs, identical replies",
                     [] {
                         return ChainOf<MuxPidFilterLogic>(
                             std::make_shared<MuxPidFilterLogic>(1), [](auto& l) { return l.Get(-1); },
                             [](auto& l) { return l.Set(-1); });
                     },
                     {{0x37, {1}, Bitmap({0x30}, 0)}, {0x37, {2}, Bitmap({0x30}, 0)}},
                     {{0x38, Bitmap({}, 1), {}}, {0x38, Bitmap({0x30}, 2), {}}},
                     false});
    cases.push_back({"PID filter, one table",
                     [] {
                         return ChainOf<MuxPidFilterLogic>(
                             std::make_shared<MuxPidFilterLogic>(0), [](auto& l) { return l.Get(-1); },
                             [](auto& l) { return l.Set(-1); });
                     },
                     {{0x37, {0}, Bitmap({0x30})}},
                     {{0x38, Bitmap({0x30}), {}}}});
    // PID pass-through of the two-output multiplexer: [selector, count, input, old PID, new PID].
    cases.push_back(
        {"PID pass-through, two outputs",
         [] {
             return ChainOf<PidForwardLogic>(
                 std::make_shared<PidForwardLogic>(1), [](auto& l) { return l.Get(); },
                 [](auto& l) { return l.Set(); });
         },
         {{0x35, {1}, {1, 1, 3, 0x01, 0x00, 0x02, 0x00}}, {0x35, {2}, {2, 1, 4, 0x00, 0x30, 0x00, 0x40}}},
         {{0x36, {1, 1, 3, 0x01, 0x00, 0x02, 0x00}, {}}, {0x36, {2, 1, 4, 0x00, 0x30, 0x00, 0x40}, {}}}});
    // Segmented pass-through: a 14-byte image (count 2, 6-byte entries) in segments of 8 and 6 bytes;
    // each reply names its offset.
    cases.push_back(
        {"segmented PID pass-through",
         [] {
             return ChainOf<PidSegmentLogic>(
                 std::make_shared<PidSegmentLogic>(17, 0x4153), [](auto& l) { return l.Get(); },
                 [](auto& l) { return l.Set(); });
         },
         {{0x35, {0, 0}, {0, 0, 0, 14, 0, 8, 0x00, 0x02, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00}},
          {0x35, {0, 8}, {0, 8, 0, 14, 0, 6, 0x01, 0x03, 0x00, 0x30, 0x00, 0x40}}},
         {{0x36,
           {0, 0, 0, 14, 0x00, 0x02, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x01, 0x03, 0x00, 0x30, 0x00, 0x40},
           {0, 0, 0, 14}}}});
    // Output parameters of the two-output multiplexer: showing the page reads A, then B; Set B writes B.
    cases.push_back({"Output Set, output B",
                     [] {
                         return ChainOf<MuxMiscLogic>(
                             std::make_shared<MuxMiscLogic>(1), [](auto& l) { return l.Shown(); },
                             [](auto& l) { return l.Set(MuxMiscLogic::kOutputB); });
                     },
                     {{0x33, {1}, {1, 0x10, 0x27, 0, 0, 1, 0, 2, 0, 3, 0}},
                      {0x33, {2}, {2, 0xe8, 0x03, 0, 0, 5, 0, 6, 0, 7, 0}}},
                     {{0x34, {2, 0xe8, 0x03, 0, 0, 5, 0, 6, 0, 7, 0}, {}}}});
    return cases;
}

TEST(MuxReplyRule, EveryStepInTimeLateMissingOrCopied) {
    for (const Case& k : Cases()) {
        SCOPED_TRACE(k.name);
        {
            SCOPED_TRACE("in time");
            RunCase(k, Fault::kNone, k.read.size());
        }
        for (size_t at = 0; at < k.read.size(); ++at) {
            SCOPED_TRACE("step " + std::to_string(at + 1));
            {
                SCOPED_TRACE("late");
                RunCase(k, Fault::kLate, at);
            }
            {
                SCOPED_TRACE("missing");
                RunCase(k, Fault::kMissing, at);
            }
            if (at > 0 && k.copiesKnown) {
                SCOPED_TRACE("copy");
                RunCase(k, Fault::kCopy, at);
            }
        }
    }
}

// An older read's reply, late: read 1 waits for item `at` in vain ("Operation timeout"), a new read
// starts, and read 1's reply for item `at` comes while the new read awaits its first item. It names
// another item: not taken. The new read's own replies complete it, and the untouched Set writes what it
// writes after a read in time.
void RunOlderReadLate(const Case& k, size_t at) {
    Chain c = k.make();
    PageStep step = c.get();
    for (size_t i = 0; i < at; ++i) {
        ExpectRequest(step, k.read[i]);
        step = Feed(c, k.read[i], true);
    }
    ExpectRequest(step, k.read[at]);
    c.waitEnded();
    step = c.get();
    ExpectRequest(step, k.read[0]);
    EXPECT_TRUE(Feed(c, k.read[at], true).IsEmpty());
    for (const Exchange& e : k.read) {
        ExpectRequest(step, e);
        step = Feed(c, e, true);
    }
    EXPECT_FALSE(step.HasRequest());
    EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
    ExpectUntouchedSet(c, k);
}

TEST(MuxReplyRule, AnOlderReadsLateReplyIsNotTakenByTheNextRead) {
    for (const Case& k : Cases()) {
        if (!k.copiesKnown)  // replies that name nothing apart cannot be told from the next read's
            continue;
        SCOPED_TRACE(k.name);
        for (size_t at = 1; at < k.read.size(); ++at) {
            SCOPED_TRACE("step " + std::to_string(at + 1));
            RunOlderReadLate(k, at);
        }
    }
}

// The PID filter of the 4-in-1 modulator reads the channel chosen in its combo: [channel] asks, the reply
// echoes the channel before the bitmap. A Get of channel 1 whose reply comes after the time-out, once a
// Get of channel 2 went out, is channel 1's table: not taken for channel 2 (Set would write it there).
TEST(MuxReplyRule, APidFilterReplyForAnotherChannelIsNotTaken) {
    struct Case {
        const char* name;
        bool late;  // channel 1's reply comes after its wait ran out, else while channel 2 is awaited
    } cases[] = {{"late, while channel 2 is awaited", true}, {"in the new wait", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MuxPidFilterLogic logic(15);
        PageStep step = logic.Get(1);
        EXPECT_EQ(step.payload, Bytes{1});
        logic.WaitEnded();
        step = logic.Get(2);
        EXPECT_EQ(step.payload, Bytes{2});
        const ReplyPacket other(0x37, Bitmap({0x40}, 1));
        EXPECT_TRUE(ReplyStep(logic, other.View(), !k.late).IsEmpty());
        EXPECT_TRUE(logic.Rows().empty());
        EXPECT_FALSE(logic.MayWrite());
        const ReplyPacket own(0x37, Bitmap({0x30}, 2));
        EXPECT_EQ(ReplyStep(logic, own.View(), true).wait, PageStep::Wait::kEnd);
        step = logic.Set(2);
        EXPECT_EQ(step.command, 0x38);
        EXPECT_EQ(step.payload, Bitmap({0x30}, 2));
    }
}

}  // namespace mux_reply_rule_test
}  // namespace nms
