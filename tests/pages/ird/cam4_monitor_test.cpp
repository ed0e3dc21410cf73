#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "page_fixture.h"
#include "pages/ird/cam4_monitor_view.h"
#include "platform/resource_icons.h"

namespace nms {
namespace cam4_monitor_test {

using test::PageFixture;

bool LampOn(const QLabel* lamp) {
    return lamp->pixmap().toImage() == PixmapById(213).toImage();
}

std::vector<uint8_t> Record(uint8_t mark) {
    std::vector<uint8_t> r(kCamInputSize, mark);
    r[17] = 0;
    r[18] = 0;
    return r;
}

std::vector<uint8_t> InputReply(uint8_t channel, bool withBitrate) {
    std::vector<uint8_t> p = {0, channel};
    const std::vector<uint8_t> r = Record(uint8_t(0x10 + channel));
    p.insert(p.end(), r.begin(), r.end());
    if (withBitrate)
        p.insert(p.end(), {uint8_t(channel + 1), 0, 0, 0});
    return p;
}

struct MonitorPage {
    PageFixture fx{0x5217};
    Ccam4ird_monitors page;
    explicit MonitorPage(int pageParam = 0) { fx.Bind(&page, pageParam); }
};

TEST(Cam4MonitorTest, ReadsTheChannelsOneByOneOrAllAtOnce) {
    MonitorPage p;
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 0}));
    p.fx.FeedReply(kCmdCamReadInput, InputReply(0, true));
    EXPECT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{0, 1}));
    // A reply without its record still moves on.
    p.fx.FeedReply(kCmdCamReadInput, {0});
    EXPECT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{0, 2}));
    p.fx.FeedReply(kCmdCamReadInput, InputReply(2, true));
    EXPECT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{0, 3}));
    p.fx.FeedReply(kCmdCamReadInput, InputReply(3, true));
    EXPECT_EQ(p.fx.TakeSentPacket()->command, 0x02);  // done: the version, no index 4
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(qobject_cast<QLineEdit*>(p.page.m_bitrates[3]->Control("bitrate"))->text(), "4");

    // One reply with all four.
    p.page.OnGet();
    p.fx.TakeSentPacket();
    std::vector<uint8_t> all = InputReply(0, true);
    for (uint8_t k = 1; k < 4; ++k) {
        const std::vector<uint8_t> r = Record(uint8_t(0x20 + k));
        all.insert(all.end(), r.begin(), r.end());
        all.insert(all.end(), {uint8_t(10 + k), 0, 0, 0});
    }
    ASSERT_EQ(all.size(), 198u);
    p.fx.FeedReply(kCmdCamReadInput, all);
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(qobject_cast<QLineEdit*>(p.page.m_bitrates[2]->Control("bitrate"))->text(), "12");

    // Set: the whole block, then channel by channel as the device asks.
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    std::vector<uint8_t> expected = {0, 0};
    expected.insert(expected.end(), all.begin() + 2, all.end());
    for (int k = 0; k < 4; ++k)
        expected[size_t(2 + 49 * k + 11)] = 1;  // a shown 22 kHz tone goes back as 0 or 1
    EXPECT_EQ(sent->payload, expected);
    p.fx.FeedReply(kCmdCamWriteInput, {0, 0});
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload.size(), 51u);
    EXPECT_EQ(sent->payload[1], 1);
    p.fx.FeedReply(kCmdCamWriteInput, {0, 1});
    p.fx.FeedReply(kCmdCamWriteInput, {0, 2});
    EXPECT_EQ(p.fx.TakeSentPacket()->payload[1], 3);
    p.fx.FeedReply(kCmdCamWriteInput, {0, 3});
    EXPECT_FALSE(p.page.IsBusy());
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    p.fx.FeedReply(kCmdCamWriteInput, {0x80});
    EXPECT_FALSE(p.page.IsBusy());
}

// A write reply with 0x80 in byte 0 says the device took the whole write: it ends the write whatever
// byte 1 holds, also a channel other than the one just sent alone, in time or after the wait ran out;
// nothing of the write is late afterwards.
TEST(Cam4MonitorTest, AWholeWriteAnswerEndsTheWriteWhateverChannelItCarries) {
    for (bool late : {false, true}) {
        SCOPED_TRACE(late ? "late" : "in time");
        MonitorPage p;
        p.fx.TakeSentPacket();
        for (uint8_t k = 0; k < 4; ++k) {
            p.fx.FeedReply(kCmdCamReadInput, InputReply(k, true));
            p.fx.TakeSentPacket();
        }
        ASSERT_FALSE(p.page.IsBusy());
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        ASSERT_EQ(p.fx.TakeSentPacket()->payload.size(), 198u);
        p.fx.FeedReply(kCmdCamWriteInput, {0x00, 0x00});
        auto sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->payload[1], 1);
        if (late) {
            ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
        }
        p.fx.FeedReply(kCmdCamWriteInput, {0x80, 0x03});
        EXPECT_FALSE(p.fx.TakeSentPacket().has_value());
        EXPECT_FALSE(p.page.IsBusy());
        p.fx.FeedReply(kCmdCamWriteInput, {0x00, 0x01});
        EXPECT_FALSE(p.fx.TakeSentPacket().has_value());
    }
}

// The 22 kHz byte shows "Open" for any value but 0 and is written as the list's 0 or 1, in the whole
// write and in the channel-by-channel one; a terrestrial row's bandwidth in the same byte stays as read.
TEST(Cam4MonitorTest, TheToneByteIsWrittenAsZeroOrOne) {
    const struct {
        uint8_t module;
        uint8_t byte11;
        uint8_t written;
    } cases[] = {{0, 7, 1}, {0, 0, 0}, {0, 1, 1}, {2, 4, 4}};
    for (const auto& c : cases) {
        MonitorPage p;
        p.fx.TakeSentPacket();
        std::vector<uint8_t> all = {c.module, 0};
        for (int k = 0; k < 4; ++k) {
            std::vector<uint8_t> r = Record(0);
            if (k == 3)
                r[11] = c.byte11;  // row 4
            all.insert(all.end(), r.begin(), r.end());
            all.insert(all.end(), {0, 0, 0, 0});
        }
        p.fx.FeedReply(kCmdCamReadInput, all);
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        auto sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        ASSERT_EQ(sent->payload.size(), 198u);
        EXPECT_EQ(sent->payload[160], c.written) << int(c.byte11);
        p.fx.FeedReply(kCmdCamWriteInput, {0, 2});  // the device takes one channel at a time
        sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        ASSERT_EQ(sent->payload.size(), 51u);
        EXPECT_EQ(sent->payload[1], 3);
        EXPECT_EQ(sent->payload[13], c.written) << int(c.byte11);
    }
}

enum class ReplyCase { kInTime, kLate, kMissing, kTwice };

struct MonitorRun {
    std::vector<std::vector<uint8_t>> read;   // the 0x70 requests, in order
    bool version = false;                     // the read ended with the version request
    bool lateWaits = true;                    // the request a late reply sent runs under a wait
    std::vector<std::vector<uint8_t>> write;  // the 0x71 requests of an untouched Set, in order
    std::string message;                      // what Set showed instead
};

// One read of the four channels one by one, the reply of channel `at` handled as `how` says (kTwice:
// every reply of the read and of the write comes twice), then an untouched Set answered channel by channel.
MonitorRun RunMonitor(int at, ReplyCase how) {
    MonitorRun run;
    MonitorPage p;
    const auto take = [&](std::vector<std::vector<uint8_t>>& into) {
        while (auto sent = p.fx.TakeSentPacket()) {
            if (sent->command == kVersionCommand)
                run.version = true;
            else
                into.push_back(sent->payload);
        }
    };
    take(run.read);
    for (uint8_t k = 0; k < 4; ++k) {
        if (k == at && how == ReplyCase::kMissing) {
            p.fx.FireTimer(&p.page, kWaitTimerId);
            break;
        }
        if (k == at && how == ReplyCase::kLate)
            p.fx.FireTimer(&p.page, kWaitTimerId);
        p.fx.FeedReply(kCmdCamReadInput, InputReply(k, true));
        if (k == at && how == ReplyCase::kLate && k < 3)
            run.lateWaits = p.page.IsBusy();
        take(run.read);
        if (how == ReplyCase::kTwice) {
            p.fx.FeedReply(kCmdCamReadInput, InputReply(k, true));
            take(run.read);
        }
    }
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    take(run.write);
    if (run.write.empty()) {
        if (!p.fx.Prompt().shown.empty())
            run.message = test::LastBox(p.fx.Prompt()).text;
        return run;
    }
    for (uint8_t k = 0; k < 4; ++k) {
        p.fx.FeedReply(kCmdCamWriteInput, {0, k});
        take(run.write);
        if (how == ReplyCase::kTwice) {
            p.fx.FeedReply(kCmdCamWriteInput, {0, k});
            take(run.write);
        }
    }
    return run;
}

// For each channel of the read: a late reply reads the later channels as one in time does (under a wait)
// and the untouched Set writes the same bytes; a missing one leaves Set refused with nothing sent; with
// every reply sent twice each channel is read once and written once (the replies name their channel).
TEST(Cam4MonitorTest, EveryChannelOfTheReadLateMissingOrTwice) {
    const std::vector<std::vector<uint8_t>> read = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    // The Set as the read's records give it: [0] 0, [1] 0, then per channel the 45-byte record and its
    // bitrate; a shown 22 kHz tone (byte 11) goes back as 1.
    std::vector<uint8_t> whole = {0, 0};
    std::vector<std::vector<uint8_t>> write;
    for (uint8_t k = 0; k < 4; ++k) {
        std::vector<uint8_t> r = Record(uint8_t(0x10 + k));
        r[11] = 1;
        r.insert(r.end(), {uint8_t(k + 1), 0, 0, 0});
        whole.insert(whole.end(), r.begin(), r.end());
        if (k > 0) {
            r.insert(r.begin(), {0, k});
            write.push_back(r);
        }
    }
    write.insert(write.begin(), whole);
    const MonitorRun inTime = RunMonitor(-1, ReplyCase::kInTime);
    EXPECT_EQ(inTime.read, read);
    EXPECT_TRUE(inTime.version);
    EXPECT_EQ(inTime.write, write);
    for (int at = 0; at < 4; ++at) {
        const MonitorRun late = RunMonitor(at, ReplyCase::kLate);
        EXPECT_EQ(late.read, read) << "late at " << at;
        EXPECT_TRUE(late.version) << "late at " << at;
        EXPECT_TRUE(late.lateWaits) << "late at " << at;
        EXPECT_EQ(late.write, write) << "late at " << at;
        const MonitorRun missing = RunMonitor(at, ReplyCase::kMissing);
        EXPECT_TRUE(missing.write.empty()) << "missing at " << at;
        EXPECT_EQ(missing.message, "Please press 'Get' to read the device's settings before Set.") << at;
    }
    const MonitorRun twice = RunMonitor(-1, ReplyCase::kTwice);
    EXPECT_EQ(twice.read, read);
    EXPECT_EQ(twice.write, write);
}

// A read whose wait ran out at channel 2 (its channels 0 and 1 came, with other records than the device
// holds now), then a new Get: a reply of the old read comes while the new read waits for channel
// `awaiting` and names another channel, or one the new read took already. It is not taken: the new read
// asks for every channel once, takes its own replies, and the untouched Set writes what it writes after
// a read in time.
struct OldReadRun {
    std::vector<std::vector<uint8_t>> read, write;
    bool waited = true;  // the new read still waited after the old reply
};
OldReadRun RunAfterOldRead(int awaiting, uint8_t oldChannel) {
    OldReadRun run;
    MonitorPage p;
    const auto old = [](uint8_t channel) {
        std::vector<uint8_t> reply = {0, channel};
        const std::vector<uint8_t> r = Record(uint8_t(0x30 + channel));
        reply.insert(reply.end(), r.begin(), r.end());
        reply.insert(reply.end(), {9, 9, 0, 0});
        return reply;
    };
    const auto take = [&](std::vector<std::vector<uint8_t>>& into, uint8_t command) {
        while (auto sent = p.fx.TakeSentPacket())
            if (sent->command == command)
                into.push_back(sent->payload);
    };
    std::vector<std::vector<uint8_t>> before;
    take(before, 0x70);
    p.fx.FeedReply(0x70, old(0));
    take(before, 0x70);
    p.fx.FeedReply(0x70, old(1));
    take(before, 0x70);
    p.fx.FireTimer(&p.page, kWaitTimerId);
    EXPECT_EQ(before, (std::vector<std::vector<uint8_t>>{{0, 0}, {0, 1}, {0, 2}}));
    p.page.OnGet();
    take(run.read, 0x70);
    for (uint8_t k = 0; k < 4; ++k) {
        if (k == awaiting) {
            p.fx.FeedReply(0x70, old(oldChannel));
            take(run.read, 0x70);
            run.waited = p.page.IsBusy();
        }
        p.fx.FeedReply(0x70, InputReply(k, true));
        take(run.read, 0x70);
    }
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    take(run.write, 0x71);
    for (uint8_t k = 0; k < 4 && !run.write.empty(); ++k) {
        p.fx.FeedReply(0x71, {0, k});
        take(run.write, 0x71);
    }
    return run;
}

TEST(Cam4MonitorTest, AnOlderReadsLateReplyIsNotTakenByTheNewRead) {
    const std::vector<std::vector<uint8_t>> read = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    const MonitorRun inTime = RunMonitor(-1, ReplyCase::kInTime);
    ASSERT_EQ(inTime.write.size(), 4u);
    const struct {
        int awaiting;
        uint8_t oldChannel;
    } cases[] = {
        {0, 2},                  // the old read's channel 2 while the new one waits for channel 0
        {0, 1}, {1, 3}, {2, 0},  // channel 0, which the new read took already
        {3, 1},
    };
    for (const auto& c : cases) {
        const OldReadRun run = RunAfterOldRead(c.awaiting, c.oldChannel);
        EXPECT_EQ(run.read, read) << "old " << int(c.oldChannel) << " while awaiting " << c.awaiting;
        EXPECT_TRUE(run.waited) << "old " << int(c.oldChannel) << " while awaiting " << c.awaiting;
        EXPECT_EQ(run.write, inTime.write) << "old " << int(c.oldChannel) << " while awaiting " << c.awaiting;
    }
}

// A whole read, then an untouched Set the device takes channel by channel, the reply naming channel `at`
// handled as `how` says; after a missing one the Set is pressed again and answered in time (again).
// typeMeanwhile: after the time-out, channel 2's bitrate is typed as 7 and a Set refused for channel 3's;
// once the write ended, channel 3's is typed back and Set pressed again (next).
struct WriteRun {
    std::vector<std::vector<uint8_t>> write, again, next;
};
QLineEdit* BitrateEdit(MonitorPage& p, int channel) {
    return qobject_cast<QLineEdit*>(p.page.m_bitrates[size_t(channel)]->Control("bitrate"));
}
WriteRun RunWrite(int at, ReplyCase how, bool typeMeanwhile = false) {
    WriteRun run;
    MonitorPage p;
    p.fx.TakeSentPacket();
    for (uint8_t k = 0; k < 4; ++k) {
        p.fx.FeedReply(0x70, InputReply(k, true));
        p.fx.TakeSentPacket();
    }
    const auto take = [&](std::vector<std::vector<uint8_t>>& into) {
        while (auto sent = p.fx.TakeSentPacket())
            if (sent->command == 0x71)
                into.push_back(sent->payload);
    };
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    take(run.write);
    for (uint8_t k = 0; k < 4; ++k) {
        if (k == at && (how == ReplyCase::kLate || how == ReplyCase::kMissing)) {
            EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId)) << "the wait ran for channel " << int(k);
            if (typeMeanwhile) {
                BitrateEdit(p, 1)->setText("7");
                BitrateEdit(p, 2)->setText("x");
                QTest::mouseClick(p.page.m_set, Qt::LeftButton);
                EXPECT_FALSE(p.fx.TakeSentPacket());  // refused
            }
        }
        if (k == at && how == ReplyCase::kMissing)
            break;
        p.fx.FeedReply(0x71, {0, k});
        take(run.write);
        if (k == at && how == ReplyCase::kTwice) {
            p.fx.FeedReply(0x71, {0, k});
            take(run.write);
        }
    }
    if (how == ReplyCase::kMissing) {
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        take(run.again);
        for (uint8_t k = 0; k < 4; ++k) {
            p.fx.FeedReply(0x71, {0, k});
            take(run.again);
        }
    }
    EXPECT_FALSE(p.page.IsBusy());
    if (typeMeanwhile) {
        BitrateEdit(p, 2)->setText("3");
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        take(run.next);
    }
    return run;
}

// Each reply of a Set the device takes channel by channel: late, it sends the next channel as in time
// (each channel written once); twice, the copy names the channel written already and changes nothing; a
// missing one stops the write, and the next Set writes the whole again.
TEST(Cam4MonitorTest, EveryChannelOfTheWriteLateMissingOrTwice) {
    const WriteRun inTime = RunWrite(-1, ReplyCase::kInTime);
    ASSERT_EQ(inTime.write.size(), 4u);
    EXPECT_EQ(inTime.write[0].size(), 198u);
    for (uint8_t k = 1; k < 4; ++k) {
        ASSERT_EQ(inTime.write[k].size(), 51u);
        EXPECT_EQ(inTime.write[k][1], k);
    }
    for (int at = 0; at < 4; ++at) {
        EXPECT_EQ(RunWrite(at, ReplyCase::kLate).write, inTime.write) << "late at " << at;
        EXPECT_EQ(RunWrite(at, ReplyCase::kTwice).write, inTime.write) << "twice at " << at;
        // Typed while the reply is late (and a Set refused): the write goes on with what Set took; the typed
        // bitrate (channel 2: byte 2 + 49 + 45 of the whole write) goes with the next Set.
        const WriteRun typed = RunWrite(at, ReplyCase::kLate, true);
        EXPECT_EQ(typed.write, inTime.write) << "typed while late at " << at;
        ASSERT_FALSE(typed.next.empty());
        ASSERT_EQ(typed.next[0].size(), 198u);
        EXPECT_EQ(typed.next[0][96], 7) << "typed while late at " << at;
        const WriteRun missing = RunWrite(at, ReplyCase::kMissing);
        EXPECT_EQ(missing.write.size(), size_t(at + 1)) << "missing at " << at;
        EXPECT_EQ(missing.again, inTime.write) << "missing at " << at;
    }
}

// One input reply of the read cut short or empty: the read still asks for every channel and ends with
// the version, but the rows are not all the device's, so Set asks for a Get, sends nothing and leaves
// what was typed.
TEST(Cam4MonitorTest, AReadWithAReplyCutShortLeavesSetAskingForAGet) {
    std::vector<uint8_t> noBitrate = {0, 2};
    noBitrate.resize(2 + 45, 0x12);
    // Channel 0 with the four-channel layout, cut off after 100 bytes (channel 2 and 3 missing).
    std::vector<uint8_t> partAll = InputReply(0, true);
    partAll.resize(100, 0x21);
    const std::vector<std::vector<uint8_t>> oneByOne = {{0, 1}, {0, 2}, {0, 3}};
    const struct {
        const char* what;
        int at;
        std::vector<uint8_t> reply;
        std::vector<std::vector<uint8_t>> asked;  // the read requests after Get's own
    } cases[] = {
        {"empty first", 0, {}, oneByOne},
        {"short second", 1, {0, 1, 0x11}, oneByOne},
        {"record without bitrate", 2, noBitrate, oneByOne},
        {"empty last", 3, {}, oneByOne},
        {"four channels cut", 0, partAll, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MonitorPage p;
        ASSERT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{0, 0}));
        std::vector<std::vector<uint8_t>> asked;
        bool version = false;
        for (uint8_t k = 0; k < 4 && !version; ++k) {
            p.fx.FeedReply(kCmdCamReadInput, k == c.at ? c.reply : InputReply(k, true));
            auto sent = p.fx.TakeSentPacket();
            ASSERT_TRUE(sent);
            if (sent->command == 0x02)
                version = true;
            else
                asked.push_back(sent->payload);
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(version);
        EXPECT_FALSE(p.page.IsBusy());
        auto* bitrate = qobject_cast<QLineEdit*>(p.page.m_bitrates[0]->Control("bitrate"));
        bitrate->setText("777");
        const size_t shown = p.fx.Prompt().shown.size();
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        EXPECT_FALSE(p.fx.TakeSentPacket());
        ASSERT_EQ(p.fx.Prompt().shown.size(), shown + 1);
        EXPECT_EQ(test::LastBox(p.fx.Prompt()).text,
                  "Please press 'Get' to read the device's settings before Set.");
        EXPECT_EQ(bitrate->text(), "777");
    }
}

TEST(Cam4MonitorTest, StatusShowsSignalLocksAndCams) {
    MonitorPage p;
    p.fx.FireTimer(&p.page, kWaitTimerId);
    p.fx.TakeSentPacket();
    ASSERT_TRUE(p.fx.FireTimer(&p.page, kCam4MonitorTimerId));
    EXPECT_EQ(p.fx.TakeSentPacket()->command, kCmdCamStatus);
    std::vector<uint8_t> status(1 + 4 * 39, 0);
    auto channel = [&](int k, uint8_t flags, int32_t quality, uint8_t kind) {
        uint8_t* c = status.data() + 1 + 39 * k;
        c[0] = 3;
        c[1] = 0x39, c[2] = 0x30;  // 12345
        c[5] = flags;
        c[8] = uint8_t(quality), c[9] = uint8_t(quality >> 8);
        c[28] = kind;
    };
    channel(0, 0x41, 85, 1);
    channel(1, 0x01, 2350, 0);
    status.insert(status.end(), {5, 'A', 'l', 'p', 'h', 'a'});
    status.resize(status.size() + 19);
    status.insert(status.end(), {4, 'B', 'e', 't', 'a'});
    p.fx.FeedReply(kCmdCamStatus, status);
    const auto& rows = p.page.m_rows;
    EXPECT_EQ(rows[0].signalText->text(), "85.00%");
    EXPECT_EQ(rows[0].signal->value(), 85);
    EXPECT_EQ(rows[1].signalText->text(), "23.50db");
    EXPECT_EQ(rows[1].signal->value(), 23);
    EXPECT_EQ(rows[1].signal->maximum(), 30);
    EXPECT_TRUE(LampOn(rows[0].lock));
    EXPECT_TRUE(LampOn(rows[0].cam));
    EXPECT_EQ(rows[0].camName->text(), "Alpha");
    EXPECT_EQ(rows[1].camName->text(), "");  // no CAM: no name
    EXPECT_EQ(rows[0].bitrate->text(), "12.345");
    // The poll never takes a waiting request's send slot.
    p.page.OnGet();
    p.fx.TakeSentPacket();
    ASSERT_TRUE(p.fx.FireTimer(&p.page, kCam4MonitorTimerId));
    EXPECT_FALSE(p.fx.TakeSentPacket());
}

TEST(Cam4MonitorTest, TheDecoderHasNoCamColumn) {
    MonitorPage p(67);
    EXPECT_TRUE(p.page.m_camHeading->isHidden());
    EXPECT_TRUE(p.page.m_rows[2].cam->isHidden());
}

}  // namespace cam4_monitor_test
}  // namespace nms
