// How a write of several requests ends on the encoder pages when something other than its own
// acknowledgements comes between its requests: the device's 0x64 reply ends the wait and the pair's own
// acknowledgement, come after it, carries the write on; another device or tab shown after a time-out ends
// the write, and the operator is told, once, that the device may hold part of it; Set pressed while the
// device is listed offline changes nothing, so the late acknowledgement still tells where the write stopped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>

#include "encoder_device_sim.h"
#include "encoder_multi_support.h"
#include "pages/encoder/encoder8_view.h"
#include "pages/encoder/encoder_hd_av_view.h"
#include "pages/encoder/encoder_system_view.h"
#include "pages/encoder/encoder_video_view.h"
#include "pages/encoder/magnum_view.h"

namespace nms {
namespace encoder_write_end_test {

using test::EncoderMultiSim;
using test::PageFixture;

std::string PartWay() {
    return "The write did not finish: the device may hold part of the new settings and the rest was not "
           "sent. Press the button again to write them whole.";
}

std::string Offline() {
    return "The device is offline: the operation stopped part-way and the rest of it was not sent. Press the "
           "button again once the device is online.";
}

// How often the box was shown; a box the page base queues shows once the event loop runs.
long Told(PageFixture& fx, const std::string& text) {
    QCoreApplication::processEvents();
    return test::TimesShown(fx.Prompt(), text);
}

// A page of the type, read whole from its simulated device.
template <class Page, class Sim = EncoderMultiSim>
struct Bound {
    PageFixture fx;
    Sim sim;
    Page page;
    Bound(uint16_t type, int pageParam) : fx(type), sim(type) {
        fx.Bind(&page, pageParam);
        fx.Pump(sim);
    }
    QLineEdit* Bitrate() { return qobject_cast<QLineEdit*>(page.Binder().Control("vbitrate")); }
    void Answer(const test::SentPacket& sent) {
        fx.FeedReply(sent.command, sim.Handle(sent.command, sent.payload)->payload);
    }
    // Set with the shown channel's bitrate typed, every request answered in time: the write requests.
    std::vector<std::vector<uint8_t>> SetInTime(const char* bitrate) {
        Bitrate()->setText(bitrate);
        QTest::mouseClick(page.m_set, Qt::LeftButton);
        std::vector<std::vector<uint8_t>> writes;
        for (const test::SentPacket& p : test::Pump(fx, sim))
            if (p.command != 2)
                writes.push_back(p.payload);
        return writes;
    }
};

// 0.5 s after pair k's request the device sends a 0x64 reply, and pair k's own acknowledgement follows
// after the wait it ended: the write goes on with the pairs Set made, as in time, nothing is said, and a
// bitrate typed once the wait ended stays on the page.
TEST(EncoderWriteEndTest, AReplyOf64InsideASetEndsTheWaitAndThePairsAckCarriesTheWriteOn) {
    struct Case {
        uint16_t type;
        int pageParam;
        int k;
    };
    for (const Case c :
         {Case{0x1808, 82, 0}, Case{0x1808, 82, 2}, Case{0x1303, 87, 1}, Case{0x1303, 87, 7}}) {
        SCOPED_TRACE(std::to_string(c.type) + " pair " + std::to_string(c.k));
        Bound<Cencoder8> control(c.type, c.pageParam);
        const auto expected = control.SetInTime("3500");

        Bound<Cencoder8> p(c.type, c.pageParam);
        p.Bitrate()->setText("3500");
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        std::vector<std::vector<uint8_t>> writes;
        while (const std::optional<test::SentPacket> sent = p.fx.TakeSentPacket()) {
            if (sent->command == 2)
                continue;
            writes.push_back(sent->payload);
            if (int(writes.size()) == c.k + 1) {
                p.fx.FeedReply(0x64, {});
                EXPECT_FALSE(p.page.IsBusy());
                p.Bitrate()->setText("4000");
            }
            p.Answer(*sent);
        }
        EXPECT_FALSE(p.page.IsBusy());
        EXPECT_EQ(writes, expected);
        EXPECT_EQ(Told(p.fx, PartWay()), 0);
        EXPECT_EQ(p.Bitrate()->text(), "4000");
    }
}

// A 0x64 reply while nothing is awaited changes nothing: the acknowledgement of a write whose wait ran
// out is still taken late and sends the next pair.
TEST(EncoderWriteEndTest, AReplyOf64WithNoWaitKeepsALateAckCounting) {
    Bound<Cencoder8> p(0x1808, 82);
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    const std::optional<test::SentPacket> first = p.fx.TakeSentPacket();
    ASSERT_TRUE(first);
    ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    p.fx.FeedReply(0x64, {});
    p.Answer(*first);
    const std::optional<test::SentPacket> second = p.fx.TakeSentPacket();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->command, 0x61);
    EXPECT_EQ(second->payload[2], 2);
}

enum class Leave { kAnotherDevice, kAnotherTab, kStay };

// The write's request k times out, then the operator shows another device or tab (or stays), and the
// request's acknowledgement comes late. Returns the write requests that went out after the time-out.
template <class Page>
std::vector<uint8_t> TimeOutThen(Bound<Page>& p, int k, Leave leave) {
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    std::vector<uint8_t> after;
    for (int i = 0; const std::optional<test::SentPacket> sent = p.fx.TakeSentPacket(); ++i) {
        if (sent->command == 2)
            continue;
        if (i > k)
            after.push_back(sent->command);
        if (i == k) {
            EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
            if (leave == Leave::kAnotherDevice) {
                auto other = std::make_shared<DeviceRecord>();
                other->typeCode = p.fx.Device()->typeCode;
                other->status.store(3);
                static_cast<CFormTemplateView&>(p.page).SetDevice(other.get());
                static_cast<CFormTemplateView&>(p.page).SetDevice(
                    p.fx.Device());  // and back: the old write's ack still changes nothing
            } else if (leave == Leave::kAnotherTab) {
                p.page.hide();
                p.page.show();
            }
            p.fx.TakeSentPacket();  // a read the page made when shown again
        }
        p.Answer(*sent);
    }
    return after;
}

// After a write's request timed out, another device or tab shown ends the write: its late acknowledgement
// sends nothing more, and the operator is told once that the device may hold part of it; staying on the
// page, the late acknowledgement finishes the write and nothing is said. Over the multi-channel encoders'
// pairs and the Magnum blocks, at the first and a middle request.
TEST(EncoderWriteEndTest, AnotherDeviceOrTabAfterAWritesTimeOutIsToldOnce) {
    struct Case {
        uint16_t type;
        int pageParam;
        int k;
        Leave leave;
        long told;
        bool rest;  // requests went out after request k
    };
    const Case cases[] = {
        {0x1808, 82, 0, Leave::kAnotherDevice, 1, false}, {0x1808, 82, 1, Leave::kAnotherTab, 1, false},
        {0x1303, 87, 3, Leave::kAnotherDevice, 1, false}, {0x1303, 87, 3, Leave::kStay, 0, true},
        {0x1302, 81, 0, Leave::kAnotherTab, 1, false},    {0x1302, 81, 0, Leave::kAnotherDevice, 1, false},
        {0x1302, 81, 0, Leave::kStay, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " request " + std::to_string(c.k) + " leave " +
                     std::to_string(int(c.leave)));
        const auto play = [&](auto& p) {
            const std::vector<uint8_t> after = TimeOutThen(p, c.k, c.leave);
            EXPECT_EQ(!after.empty(), c.rest);
            EXPECT_EQ(Told(p.fx, PartWay()), c.told);
        };
        if (c.type == 0x1302) {
            Bound<Cmagnum> p(c.type, c.pageParam);
            play(p);
        } else {
            Bound<Cencoder8> p(c.type, c.pageParam);
            play(p);
        }
    }
}

// The SD encoder's system Set writes the service block (0x65), then the identity (0x34). The block's
// acknowledgement comes after the time-out, while the device is listed offline and after the operator
// pressed Set (which could not be carried out and changed nothing): the identity is not sent, and the
// operator is told once that the device is offline and the write stopped part-way. A one-request write
// (the four-channel encoder's) that timed out is not part-way: another device shown says nothing.
TEST(EncoderWriteEndTest, SetPressedWhileOfflineKeepsTheLateWriteAndItsStopIsTold) {
    {
        Bound<CEncoderSystemView, test::EncoderSimDevice> p(0x1101, 0);
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        const std::optional<test::SentPacket> block = p.fx.TakeSentPacket();
        ASSERT_TRUE(block);
        ASSERT_EQ(block->command, 0x65);
        ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
        p.fx.Device()->status.store(0);
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        EXPECT_FALSE(p.fx.TakeSentPacket());
        EXPECT_TRUE(p.fx.Prompt().shown.empty());
        p.fx.FeedReply(0x65, {});
        EXPECT_FALSE(p.fx.TakeSentPacket());
        EXPECT_EQ(Told(p.fx, Offline()), 1);
        EXPECT_EQ(Told(p.fx, PartWay()), 0);
        EXPECT_FALSE(p.page.IsBusy());
    }
    {
        Bound<CEncoderSystemView, test::EncoderSimDevice> p(0x1102, 2);
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        ASSERT_TRUE(p.fx.TakeSentPacket());
        ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
        auto other = std::make_shared<DeviceRecord>();
        other->typeCode = 0x1102;
        static_cast<CFormTemplateView&>(p.page).SetDevice(other.get());
        EXPECT_EQ(Told(p.fx, PartWay()), 0);
    }
}

// A block write's acknowledgement that comes after its wait ran out brings nothing to show: a value typed
// since stays on the page, on the SD encoder's video page and the HD encoder's page.
TEST(EncoderWriteEndTest, ALateBlockAckKeepsWhatWasTypedSince) {
    const auto play = [](auto& p, const char* key, uint8_t set) {
        auto* edit = qobject_cast<QLineEdit*>(p.page.Binder().Control(key));
        ASSERT_TRUE(edit);
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        const std::optional<test::SentPacket> sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        ASSERT_EQ(sent->command, set);
        ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
        edit->setText("77");
        p.fx.FeedReply(set, {});
        EXPECT_FALSE(p.page.IsBusy());
        EXPECT_EQ(edit->text(), "77");
    };
    {
        SCOPED_TRACE("0x1101 video");
        Bound<CEncoderVideoView, test::EncoderSimDevice> p(0x1101, 0);
        play(p, "brightness", 0x61);
    }
    {
        SCOPED_TRACE("0x1105");
        Bound<CencoderHDav, test::EncoderSimDevice> p(0x1105, 0);
        play(p, "contrast", 0x61);
    }
}

}  // namespace encoder_write_end_test
}  // namespace nms
