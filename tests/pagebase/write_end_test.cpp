// How the page base tells a write that stops short of its end, over a small page whose write is three
// requests (0x51, 0x52, 0x53, each acknowledged by an empty reply of its command) or one (0x51 alone),
// and whose read is one request (0x40): what stops the write after its wait ran out, what is told, how
// often, and what the write's late acknowledgement then sends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/device_record.h"
#include "devices/reply_view.h"
#include "page_fixture.h"
#include "pagebase/awaited_replies.h"
#include "pagebase/form_template_view.h"

namespace nms {
namespace write_end_test {

class WriteLogic : public AwaitedReplies {
public:
    PageStep Write(int requests) {
        std::vector<WriteRequest> write;
        for (int k = 0; k < requests; ++k)
            write.push_back({uint8_t(0x51 + k), {uint8_t(k)}});
        return BeginWrite(std::move(write), PageStep::Wait::kBegin);
    }
    PageStep Get() { return ReadRequest(0x40, {}); }
    PageStep HandleReply(const ReplyView& reply) override {
        if (Take(reply) != Answer::kAwaited)
            return {};
        if (reply.Command() == 0x40) {
            EndRead();
            return PageStep::End();
        }
        return NextWrite();
    }
};

class WritePage : public CFormTemplateView {
public:
    WriteLogic logic;
    void Write(int requests) { Carry(logic.Write(requests)); }
    void Get() { Carry(logic.Get()); }
    void LoadFile() { EndOperation(); }

protected:
    IPageReplies* PageReplies() override { return &logic; }
};

std::string PartWay() {
    return "The write did not finish: the device may hold part of the new settings and the rest was not "
           "sent. Press the button again to write them whole.";
}

std::string Offline() {
    return "The device is offline: the operation stopped part-way and the rest of it was not sent. Press the "
           "button again once the device is online.";
}

long Told(test::PageFixture& fx, const std::string& text) {
    QCoreApplication::processEvents();  // a box the page base queues shows once the event loop runs
    return test::TimesShown(fx.Prompt(), text);
}

enum class Then {
    kRead,           // the operator reads
    kReadOffline,    // the operator reads while the device is listed offline (refused: nothing changes)
    kFile,           // a file is loaded
    kAnotherDevice,  // another device is shown
    kHidden,         // another tab is shown
    kNewWrite,       // the operator writes again: the new write replaces the old one
    kNothing,        // the operator waits for the late acknowledgement
};

struct Case {
    const char* name;
    int requests;  // of the write
    int k;         // the request whose acknowledgement comes after the wait ran out
    Then then;
    long partWay;                // boxes saying the write stopped part-way
    std::vector<uint8_t> after;  // what the late acknowledgement of request k sends, and the rest after it
};

// Every case: the write goes out, requests before k acknowledged in time, request k's wait runs out, the
// operator acts, then request k's acknowledgement comes and every request it sends is acknowledged.
TEST(WriteEndTest, AWriteStoppedAfterItsWaitRanOutIsToldOnceWhereTheDeviceMayHoldPartOfIt) {
    const Case cases[] = {
        {"a read after request 0", 3, 0, Then::kRead, 1, {}},
        {"a read after request 2", 3, 2, Then::kRead, 1, {}},
        {"a refused read changes nothing", 3, 1, Then::kReadOffline, 0, {0x53}},
        {"a file loaded", 3, 1, Then::kFile, 1, {}},
        {"another device", 3, 1, Then::kAnotherDevice, 1, {}},
        {"another tab", 3, 0, Then::kHidden, 1, {}},
        {"a new write", 3, 1, Then::kNewWrite, 0, {}},
        {"staying: the late ack finishes it", 3, 1, Then::kNothing, 0, {0x53}},
        {"a one-request write is never part-way", 1, 0, Then::kRead, 0, {}},
        {"a one-request write, another device", 1, 0, Then::kAnotherDevice, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PageFixture fx;
        WritePage page;
        fx.Bind(&page);
        page.Write(c.requests);
        for (int i = 0; i < c.k; ++i) {
            const std::optional<test::SentPacket> sent = fx.TakeSentPacket();
            ASSERT_TRUE(sent);
            fx.FeedReply(sent->command, {});
        }
        const std::optional<test::SentPacket> late = fx.TakeSentPacket();
        ASSERT_TRUE(late);
        ASSERT_EQ(late->command, 0x51 + c.k);
        ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));

        auto other = std::make_shared<DeviceRecord>();
        other->status.store(3);
        switch (c.then) {
            case Then::kRead:
                page.Get();
                ASSERT_EQ(fx.TakeSentPacket()->command, 0x40);
                ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
                break;
            case Then::kReadOffline:
                fx.Device()->status.store(0);
                page.Get();
                EXPECT_FALSE(fx.TakeSentPacket());
                fx.Device()->status.store(3);
                break;
            case Then::kFile:
                page.LoadFile();
                break;
            case Then::kAnotherDevice:
                page.SetDevice(other.get());
                page.SetDevice(fx.Device());
                break;
            case Then::kHidden:
                page.hide();
                page.show();
                break;
            case Then::kNewWrite:
                // The new write runs whole; the old one's late acknowledgement then sends nothing.
                page.Write(c.requests);
                for (uint8_t command = 0x51; command < 0x51 + c.requests; ++command) {
                    ASSERT_EQ(fx.TakeSentPacket()->command, command);
                    fx.FeedReply(command, {});
                }
                break;
            case Then::kNothing:
                break;
        }
        EXPECT_EQ(Told(fx, PartWay()), c.partWay);

        fx.FeedReply(late->command, {});
        std::vector<uint8_t> after;
        while (const std::optional<test::SentPacket> sent = fx.TakeSentPacket()) {
            after.push_back(sent->command);
            fx.FeedReply(sent->command, {});
        }
        EXPECT_EQ(after, c.after);
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(Told(fx, PartWay()), c.partWay);  // once
        EXPECT_EQ(Told(fx, Offline()), 0);
    }
}

// The write's next request cannot be sent, in time or late, because the device is listed offline: the
// rest of the write is not sent and the operator is told once that the device is offline; a write whose
// first request is refused sent nothing and says nothing of a part-way write.
TEST(WriteEndTest, AWritesNextRequestRefusedOfflineIsToldOnce) {
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "late" : "in time");
        test::PageFixture fx;
        WritePage page;
        fx.Bind(&page);
        page.Write(3);
        const std::optional<test::SentPacket> first = fx.TakeSentPacket();
        ASSERT_TRUE(first);
        if (late) {
            ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
        }
        fx.Device()->status.store(0);
        fx.FeedReply(first->command, {});
        EXPECT_FALSE(fx.TakeSentPacket());
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(Told(fx, Offline()), 1);
        EXPECT_EQ(Told(fx, PartWay()), 0);
        fx.FeedReply(0x52, {});  // nothing waits for it
        EXPECT_FALSE(fx.TakeSentPacket());
        EXPECT_EQ(Told(fx, Offline()), 1);
    }
    test::PageFixture fx;
    WritePage page;
    fx.Bind(&page);
    fx.Device()->status.store(0);
    page.Write(3);
    EXPECT_FALSE(fx.TakeSentPacket());
    EXPECT_TRUE(fx.Prompt().shown.empty());
}

}  // namespace write_end_test
}  // namespace nms
