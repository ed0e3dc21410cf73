// A write sends what the operator confirmed with Set, at every step: the acknowledgement of a middle
// pair or block comes after the wait ran out, the operator edits another channel (and presses "Copy to
// All CH" where the page has it) before it comes, and the rest of the write still carries what Set took.
// The edit goes out with the next Set.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <type_traits>

#include "encoder_multi_support.h"
#include "pages/encoder/encoder8_view.h"
#include "pages/encoder/magnum_view.h"

namespace nms {
namespace encoder_write_content_test {

using test::EncoderMultiSim;
using test::PageFixture;

// A video bitrate typed into one channel's form.
struct Typed {
    int channel;
    const char* text;
};

struct Case {
    const char* name;
    bool magnum;  // the Magnum page (blocks of two channels), else the multi-channel encoder page (pairs)
    uint16_t type;
    int pageParam;
    int late;         // the write request (0: the first) whose acknowledgement comes after the time-out
    Typed confirmed;  // typed before Set
    Typed edited;     // typed after the time-out
    bool copyAll;     // "Copy to All CH" pressed after the edit
    // Where the confirmed channel's video bitrate lies in its request, and its bytes there.
    size_t at;
    std::vector<uint8_t> confirmedBytes, editedBytes;
};

// A page of the type, read whole from its simulated device.
template <class Page>
struct Bound {
    PageFixture fx;
    EncoderMultiSim sim;
    Page page;
    Bound(uint16_t type, int pageParam) : fx(type), sim(type) {
        fx.Bind(&page, pageParam);
        test::Pump(fx, sim);
    }
    // Types the bitrate on the channel's tab; the form goes back to the first channel, which stores it.
    void Type(const Typed& t, bool copyAll = false) {
        if (t.channel != 0)
            page.OnSelChangeTab(t.channel);
        qobject_cast<QLineEdit*>(page.Binder().Control("vbitrate"))->setText(t.text);
        if constexpr (std::is_same_v<Page, Cencoder8>)
            if (copyAll)
                QTest::mouseClick(page.m_copyAll, Qt::LeftButton);
        if (t.channel != 0)
            page.OnSelChangeTab(0);
    }
    void Answer(const test::SentPacket& sent) {
        fx.FeedReply(sent.command, sim.Handle(sent.command, sent.payload)->payload);
    }
    // Set, every request answered in time; the write requests.
    std::vector<std::vector<uint8_t>> SetInTime() {
        QTest::mouseClick(page.m_set, Qt::LeftButton);
        std::vector<std::vector<uint8_t>> writes;
        for (const test::SentPacket& p : test::Pump(fx, sim))
            if (p.command == 0x61)
                writes.push_back(p.payload);
        return writes;
    }
};

std::vector<uint8_t> Field(const std::vector<uint8_t>& payload, size_t at, size_t n) {
    return payload.size() >= at + n
               ? std::vector<uint8_t>(payload.begin() + long(at), payload.begin() + long(at + n))
               : std::vector<uint8_t>();
}

template <class Page>
void Play(const Case& c) {
    SCOPED_TRACE(c.name);
    // The control: the same confirmed edit, every acknowledgement in time.
    Bound<Page> control(c.type, c.pageParam);
    control.Type(c.confirmed);
    const std::vector<std::vector<uint8_t>> expected = control.SetInTime();
    ASSERT_GT(expected.size(), size_t(c.late + 1));

    Bound<Page> p(c.type, c.pageParam);
    p.Type(c.confirmed);
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    std::vector<std::vector<uint8_t>> writes;
    for (int i = 0; i < 40; ++i) {
        const std::optional<test::SentPacket> sent = p.fx.TakeSentPacket();
        if (!sent)
            break;
        ASSERT_EQ(sent->command, 0x61);
        writes.push_back(sent->payload);
        if (i == c.late) {
            ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));  // "Operation timeout"
            ASSERT_FALSE(p.page.IsBusy());
            p.Type(c.edited, c.copyAll);
            EXPECT_FALSE(p.fx.TakeSentPacket());  // the edit sends nothing by itself
        }
        p.Answer(*sent);
    }
    EXPECT_FALSE(p.page.IsBusy());
    // Every request of the write is the control's: the device holds what the operator confirmed.
    ASSERT_EQ(writes.size(), expected.size());
    for (size_t i = 0; i < writes.size(); ++i)
        EXPECT_TRUE(writes[i] == expected[i]) << "request " << i << " differs from the in-time write";
    const size_t carrying = size_t(c.confirmed.channel / 2);
    ASSERT_LT(carrying, writes.size());
    EXPECT_EQ(Field(writes[carrying], c.at, c.confirmedBytes.size()), c.confirmedBytes);
    for (int ch = 0; ch < 16 && size_t(ch) < 2 * expected.size(); ++ch)
        EXPECT_TRUE(p.sim.ChannelRecord(ch) == control.sim.ChannelRecord(ch)) << "channel " << ch + 1;

    // The edit goes out with the next Set.
    const std::vector<std::vector<uint8_t>> next = p.SetInTime();
    ASSERT_LT(carrying, next.size());
    EXPECT_EQ(Field(next[carrying], c.at, c.editedBytes.size()), c.editedBytes);
}

TEST(EncoderWriteContentTest, ALateAckOfAMiddleRequestSendsTheConfirmedContent) {
    // Narrow records: 3 bytes before the pair, 126 a record, the video bitrate at 20 (16 bits, LE).
    // Wide: 9 bytes before the pair, 149 a record, the bitrate at 13. Magnum blocks: 3 bytes before the
    // block, 384 a record, the bitrate at 45 (32 bits, LE).
    // clang-format off
    const Case cases[] = {
        {"0x1808: pair 2 late, channel 5 edited", false, 0x1808, 82, 1, {4, "4000"}, {4, "4500"}, false,
         3 + 20, {0xA0, 0x0F}, {0x94, 0x11}},
        {"0x4203: pair 0 late, channel 4 edited", false, 0x4203, 84, 0, {3, "4000"}, {3, "4500"}, false,
         3 + 126 + 20, {0xA0, 0x0F}, {0x94, 0x11}},
        {"0x1303: pair 4 late, Copy to All CH from channel 1", false, 0x1303, 87, 2, {9, "2900"}, {0, "2800"},
         true, 9 + 149 + 13, {0x54, 0x0B}, {0xF0, 0x0A}},
        {"0x1302: block 1 late, channel 6 edited", true, 0x1302, 81, 1, {5, "3500"}, {5, "4000"}, false,
         3 + 384 + 45, {0xAC, 0x0D, 0x00, 0x00}, {0xA0, 0x0F, 0x00, 0x00}},
    };
    // clang-format on
    for (const Case& c : cases) {
        if (c.magnum)
            Play<Cmagnum>(c);
        else
            Play<Cencoder8>(c);
    }
}

}  // namespace encoder_write_content_test
}  // namespace nms
