#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "page_fixture.h"
#include "pages/ird/cam4_decrypt_view.h"
#include "reply_chain.h"

namespace nms {
namespace cam4_decrypt_test {

using test::PageFixture;

std::vector<uint8_t> Entry(uint8_t status, const std::vector<uint8_t>& name, uint8_t ca, uint8_t ip,
                           uint8_t streams = 2) {
    std::vector<uint8_t> e(kCamProgramEntrySize, 0);
    e[0] = status;
    std::copy(name.begin(), name.end(), e.begin() + 1);
    e[33] = 0x34, e[34] = 0x12;
    e[37] = streams;
    e[38] = ca;
    e[40] = 0x00, e[41] = 0xe1;  // PCR 0x100 with high bits set
    e[48] = 0x00, e[49] = 0x03;
    e[50] = ip;
    return e;
}

std::vector<uint8_t> ProgramReply(uint8_t channel, uint8_t index, uint8_t count,
                                  const std::vector<uint8_t>& entry) {
    std::vector<uint8_t> p = {channel, index, count};
    p.insert(p.end(), entry.begin(), entry.end());
    return p;
}

struct DecryptPage {
    PageFixture fx{0x5217};
    Ccam4ird_decrypt page;
    DecryptPage() {
        fx.Bind(&page);
        // Showing reads the input, then the programs.
        EXPECT_EQ(fx.TakeSentPacket()->command, kCmdCamReadInput);
        std::vector<uint8_t> input = {0, 0};
        input.resize(2 + kCamInputSize + 4, 0);
        fx.FeedReply(kCmdCamReadInput, input);
        auto sent = fx.TakeSentPacket();
        EXPECT_EQ(sent->command, kCmdCamProgram);
        EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 0}));
    }
    void Programs(uint8_t feature, const std::vector<std::vector<uint8_t>>& entries) {
        for (size_t i = 0; i < entries.size(); ++i) {
            fx.FeedReply(kCmdCamProgram, ProgramReply(0, uint8_t(i), uint8_t(entries.size()), entries[i]),
                         feature, 0);
            auto sent = fx.TakeSentPacket();
            if (i + 1 < entries.size()) {
                EXPECT_TRUE(sent);
                if (sent) {
                    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, uint8_t(i + 1)}));
                }
            } else {
                EXPECT_FALSE(sent);
            }
        }
    }
};

// Channel 4's satellite record with the 22 kHz byte 7 shows "Open" and an untouched Set writes it as 1;
// every byte the form does not show goes back as read.
TEST(Cam4DecryptTest, TheToneByteOfAnInputIsWrittenAsZeroOrOne) {
    DecryptPage p;
    p.fx.FeedReply(kCmdCamProgram, ProgramReply(0, 0, 0, Entry(0, {}, 0, 0)));  // no programs
    ASSERT_FALSE(p.page.IsBusy());
    p.page.m_tabs->setCurrentIndex(3);
    QTest::mouseClick(p.page.m_get, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 3}));
    std::vector<uint8_t> input = {0, 3};
    for (int i = 0; i < kCamInputSize; ++i)
        input.push_back(uint8_t(0x40 + i));
    input[2 + 10] = 1, input[2 + 11] = 7, input[2 + 12] = 2, input[2 + 17] = 0, input[2 + 18] = 0;
    input.insert(input.end(), {0x10, 0x27, 0, 0});
    p.fx.FeedReply(kCmdCamReadInput, input);
    EXPECT_FALSE(p.page.IsBusy());
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamWriteInput);
    std::vector<uint8_t> expected = input;
    expected[13] = 1;
    EXPECT_EQ(sent->payload, expected);
}

TEST(Cam4DecryptTest, ProgramsAreReadOneByOneAndListed) {
    DecryptPage p;
    const std::vector<uint8_t> utf16 = {0x11, 0x4e, 0x2d, 0x59, 0x2e, 0x00, 0x00};  // "中央"
    p.Programs(0, {Entry(1, {'A', 'B', 'C'}, 1, 0), Entry(7, utf16, 0, 0), Entry(2, {'X'}, 0, 0)});
    EXPECT_FALSE(p.page.IsBusy());
    ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 3);
    EXPECT_EQ(p.page.m_programs->topLevelItem(0)->text(1), "($)ABC");
    EXPECT_EQ(p.page.m_programs->topLevelItem(1)->text(1), QString::fromUtf8("中央"));
    EXPECT_EQ(p.page.m_programs->topLevelItem(1)->text(6), "Bypass");
    EXPECT_EQ(p.page.m_programs->topLevelItem(2)->text(6), "Delete");
    EXPECT_EQ(p.page.m_programs->topLevelItem(0)->text(2), "1234");
    EXPECT_TRUE(p.page.m_index->isHidden());
}

// A program reply naming an index beyond the entries the page keeps answers the index asked for: the read
// goes on, the reply is not stored, and the slot it left shows and sends nothing of an earlier read.
TEST(Cam4DecryptTest, AReplyCarryingAnotherProgramLandsInItsSlot) {
    const struct {
        const char* what;
        std::vector<uint8_t> indexes;  // the index each reply carries, in order
        std::vector<QString> names;    // the rows' names ("" for a row no reply filled)
        std::vector<uint8_t> send;     // what Send writes: channel, count, the statuses
    } cases[] = {
        {"index 40 for 1", {0, 40, 2}, {"A", "", "C"}, {0, 3, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        DecryptPage p;
        // An earlier read: three programs marked "Delete".
        for (uint8_t index = 0; index < 3; ++index) {
            p.fx.FeedReply(kCmdCamProgram, ProgramReply(0, index, 3, Entry(2, {'O', 'L', 'D'}, 0, 0)), 0, 0);
            p.fx.TakeSentPacket();
        }
        QTest::mouseClick(p.page.m_read, Qt::LeftButton);
        auto sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 0}));
        for (uint8_t asked = 0; asked < 3; ++asked) {
            const uint8_t index = c.indexes[asked];
            p.fx.FeedReply(kCmdCamProgram,
                           ProgramReply(0, index, 3, Entry(1, {uint8_t('A' + index % 3)}, 0, 0)), 0, 0);
            sent = p.fx.TakeSentPacket();
            if (asked < 2) {
                ASSERT_TRUE(sent) << c.what << int(asked);
                EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, uint8_t(asked + 1)})) << c.what;
            }
        }
        EXPECT_FALSE(p.page.IsBusy()) << c.what;
        ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 3) << c.what;
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(p.page.m_programs->topLevelItem(row)->text(1), c.names[size_t(row)]) << c.what << row;
        QTest::mouseClick(p.page.m_send, Qt::LeftButton);
        sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent) << c.what;
        EXPECT_EQ(sent->command, 0x22);
        EXPECT_EQ(sent->payload, c.send) << c.what;
    }
}

// A second copy of a program reply is ignored: the chain waits for the program it asked for and reads the
// last one too. An input reply under 47 bytes keeps the old record.
TEST(Cam4DecryptTest, RepeatedProgramRepliesAndShortInputReplies) {
    DecryptPage p;
    for (uint8_t index = 0; index < 3; ++index) {
        const std::vector<uint8_t> reply = ProgramReply(0, index, 3, Entry(1, {uint8_t('A' + index)}, 0, 0));
        p.fx.FeedReply(kCmdCamProgram, reply, 0, 0);
        if (index == 2)
            break;
        p.fx.FeedReply(kCmdCamProgram, reply, 0, 0);
        EXPECT_TRUE(p.page.IsBusy());
        auto sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, uint8_t(index + 1)}));
        EXPECT_FALSE(p.fx.TakeSentPacket());
    }
    EXPECT_FALSE(p.page.IsBusy());
    ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 3);
    EXPECT_EQ(p.page.m_programs->topLevelItem(2)->text(1), "C");

    p.page.OnGet();
    ASSERT_EQ(p.fx.TakeSentPacket()->command, kCmdCamReadInput);
    std::vector<uint8_t> input = {0, 0};
    input.resize(46, 0x55);  // one byte short of the record
    p.fx.FeedReply(kCmdCamReadInput, input);
    EXPECT_TRUE(p.page.IsBusy());  // not the awaited record: the wait runs on
    // The read stopped there: the record on show is not this read's, so Set asks for a Get.
    p.fx.FireTimer(&p.page, kWaitTimerId);
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    EXPECT_FALSE(p.fx.TakeSentPacket());
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text,
              "Please press 'Get' to read the device's settings before Set.");
}

using test::ReplyCase;

struct ReadRun {
    std::vector<std::vector<uint8_t>> requests;  // the program requests after the first
    bool lateWaits = true;                       // the request a late reply sent runs under a wait
    int rows = 0;
    std::vector<uint8_t> send;  // what an untouched Send writes
    std::string message;        // what Send showed instead
};

// A read of the programs of channel 1 that showing the page starts, the reply to program `at` handled as
// `how` says, then an untouched Send.
ReadRun RunRead(const std::vector<std::vector<uint8_t>>& replies, int at, ReplyCase how) {
    ReadRun run;
    DecryptPage p;
    std::vector<test::ChainReply> chain;
    for (const auto& reply : replies)
        chain.push_back({kCmdCamProgram, reply, 0x83, 0});
    const test::ChainPlay play = test::PlayChain(p.fx, p.page, chain, at, how);
    for (const test::SentPacket& sent : play.sent)
        run.requests.push_back(sent.payload);
    run.lateWaits = play.lateWaits;
    run.rows = p.page.m_programs->topLevelItemCount();
    const test::WriteOutcome send = test::PressWrite(p.fx, p.page.m_send);
    if (send.sent)
        run.send = send.sent->payload;
    run.message = send.message;
    return run;
}

// For each program of the read: a late reply reads on (under a wait) to the same list and the same Send
// bytes as one in time; a missing one leaves Send refused with nothing sent; a second copy changes
// nothing. Replies too short to name a program answer the program asked for, so two identical ones both
// count and the read goes on to the count; the programs they stood for were never read, so Send writes
// nothing.
TEST(Cam4DecryptTest, EveryProgramOfTheReadLateMissingOrTwice) {
    const std::vector<std::vector<uint8_t>> replies = {ProgramReply(0, 0, 3, Entry(1, {'A'}, 0, 4)),
                                                       ProgramReply(0, 1, 3, Entry(2, {'B'}, 0, 5)),
                                                       ProgramReply(0, 2, 3, Entry(0, {'C'}, 0, 6))};
    const std::vector<std::vector<uint8_t>> requests = {{0, 1}, {0, 2}};
    // Feature 0x83: channel, count, statuses, 0x81 and the IP indexes, 0x82 and the filter bytes.
    const std::vector<uint8_t> send = {0, 3, 1, 2, 0, 0x81, 3, 4, 5, 6, 0x82, 6, 0, 3, 0, 3, 0, 3};
    const ReadRun inTime = RunRead(replies, -1, ReplyCase::kInTime);
    EXPECT_EQ(inTime.requests, requests);
    EXPECT_EQ(inTime.rows, 3);
    EXPECT_EQ(inTime.send, send);
    for (int at = 0; at < 3; ++at) {
        const ReadRun late = RunRead(replies, at, ReplyCase::kLate);
        EXPECT_EQ(late.requests, requests) << "late at " << at;
        EXPECT_TRUE(late.lateWaits) << "late at " << at;
        EXPECT_EQ(late.rows, 3) << "late at " << at;
        EXPECT_EQ(late.send, send) << "late at " << at;
        const ReadRun twice = RunRead(replies, at, ReplyCase::kTwice);
        EXPECT_EQ(twice.requests, requests) << "twice at " << at;
        EXPECT_EQ(twice.send, send) << "twice at " << at;
        const ReadRun missing = RunRead(replies, at, ReplyCase::kMissing);
        EXPECT_TRUE(missing.send.empty()) << "missing at " << at;
        EXPECT_EQ(missing.message, "Please press 'Read' to read the device's settings before Set.") << at;
    }
    const ReadRun unnamed = RunRead({replies[0], {}, {}}, -1, ReplyCase::kInTime);
    EXPECT_EQ(unnamed.requests, requests);
    EXPECT_EQ(unnamed.rows, 3);
    EXPECT_TRUE(unnamed.send.empty());
    EXPECT_EQ(unnamed.message, "Please press 'Read' to read the device's settings before Set.");
    // A reply that names its program but comes without the record: the same.
    const ReadRun bare = RunRead({replies[0], {0, 1, 3}, replies[2]}, -1, ReplyCase::kInTime);
    EXPECT_EQ(bare.requests, requests);
    EXPECT_TRUE(bare.send.empty());
    EXPECT_EQ(bare.message, "Please press 'Read' to read the device's settings before Set.");
}

TEST(Cam4DecryptTest, SendCarriesStatusIndexesAndFilters) {
    DecryptPage p;
    p.Programs(0x83, {Entry(1, {'A'}, 0, 5), Entry(0, {'B'}, 0, 6)});
    EXPECT_FALSE(p.page.m_index->isHidden());
    QTest::mouseClick(p.page.m_send, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCam4Send);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 2, 1, 0, 0x81, 2, 5, 6, 0x82, 4, 0, 3, 0, 3}));
    p.fx.FeedReply(kCmdCam4Send, {});
    EXPECT_FALSE(p.page.IsBusy());

    // "Disable" in the dialog deletes the program; a shared index warns.
    p.page.m_programs->setCurrentItem(p.page.m_programs->topLevelItem(0));
    p.page.m_runDialog = [](CIpIndexDlg& dialog) {
        dialog.m_index->setCurrentIndex(0);
        dialog.m_streams[1]->setChecked(false);
        return true;
    };
    p.page.OnDblClickProgramList();
    EXPECT_EQ(p.page.Logic().Program(0, 0).Status(), kCam4Delete);
    EXPECT_EQ(p.page.Logic().Program(0, 0).FilterMask(), 0x0001);
    p.page.m_programs->setCurrentItem(p.page.m_programs->topLevelItem(0));
    p.page.m_runDialog = [](CIpIndexDlg& dialog) {
        dialog.m_index->setCurrentIndex(6);
        return true;
    };
    p.page.OnDblClickProgramList();
    EXPECT_EQ(p.page.Logic().Program(0, 0).Status(), kCam4Bypass);
    ASSERT_FALSE(p.fx.Prompt().shown.empty());
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "IP Index:conflict with channel(1) program(2)");
}

TEST(Cam4DecryptTest, ParseCountsAndRepliesOutOfRange) {
    DecryptPage p;
    p.Programs(0, {Entry(0, {'A'}, 0, 0)});
    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    // The last program reply's header said index mode (bit 2 of byte c clear): the box is checked.
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0x80, 0}));
    p.fx.FeedReply(kCmdCamParse, {0, 0, 0});
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "No input!");
    EXPECT_FALSE(p.page.IsBusy());

    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    p.fx.TakeSentPacket();
    p.fx.FeedReply(kCmdCamParse, {0, 0, 40});  // more than the page keeps: 32 are read
    EXPECT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{0, 0}));
    for (int i = 0; i < 31; ++i) {
        p.fx.FeedReply(kCmdCamProgram, ProgramReply(0, uint8_t(i), 40, {1, 2}));  // short: stored as nothing
        ASSERT_TRUE(p.fx.TakeSentPacket());
    }
    p.fx.FeedReply(kCmdCamProgram, ProgramReply(0, 31, 40, Entry(0, {'Z'}, 0, 0)));
    EXPECT_FALSE(p.fx.TakeSentPacket());
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.page.m_programs->topLevelItemCount(), 32);
    // A reply for channel 4 is not taken.
    p.page.OnRead();
    p.fx.TakeSentPacket();
    p.fx.FeedReply(kCmdCamProgram, ProgramReply(4, 0, 1, Entry(0, {'Q'}, 0, 0)));
    EXPECT_TRUE(p.page.IsBusy());
}

// A read whose reply for index 1 came after its wait ran out, answered only once a second read (of the same
// channel with "Read", or of channel 2 after its tab was chosen) was under way: the reply names index 1 of
// the first read's channel while the new read waits for index 0, so it is not the new read's. Nor is a
// reply of channel 1 naming index 0 (the very index channel 2's read waits for), or one cut short after
// its channel byte, once channel 2 is read. The new read
// takes its own three programs ("CAM", IP index 1, filter 0x0003, feature byte 0x83), and the untouched
// Send writes channel, 3, the statuses 01 01 01, 81 03 and the IP indexes 01 01 01, 82 06 and the filters
// 00 03 00 03 00 03.
TEST(Cam4DecryptTest, AnOlderReadsLateReplyIsNotTakenByANewRead) {
    const struct {
        const char* what;
        int secondChannel;  // -1: "Read" again on channel 1
        int oldIndex;       // the index the older reply names; -1: cut short after its channel byte
    } cases[] = {
        {"Read again", -1, 1},
        {"the tab of channel 2", 1, 1},
        {"the tab of channel 2, channel 1's index 0", 1, 0},
        {"the tab of channel 2, channel 1's reply cut short", 1, -1},
    };
    for (const auto& c : cases) {
        DecryptPage p;
        p.fx.FireTimer(&p.page, kWaitTimerId);  // the read of showing ends unanswered
        QTest::mouseClick(p.page.m_read, Qt::LeftButton);
        auto sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent) << c.what;
        EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 0})) << c.what;
        p.fx.FeedReply(0x21, ProgramReply(0, 0, 3, Entry(1, {'O', 'L', 'D'}, 0, 1)), 0x83, 0);
        sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent) << c.what;
        EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 1})) << c.what;
        p.fx.FireTimer(&p.page, kWaitTimerId);  // "Operation timeout": index 1 is late
        uint8_t channel = 0;
        if (c.secondChannel < 0) {
            QTest::mouseClick(p.page.m_read, Qt::LeftButton);
        } else {
            channel = uint8_t(c.secondChannel);
            p.page.m_tabs->setCurrentIndex(c.secondChannel);
            emit p.page.m_tabs->tabBarClicked(c.secondChannel);
            sent = p.fx.TakeSentPacket();
            ASSERT_TRUE(sent) << c.what;
            EXPECT_EQ(sent->command, 0x70) << c.what;
            std::vector<uint8_t> input = {0, channel};
            input.resize(2 + kCamInputSize + 4, 0);
            p.fx.FeedReply(0x70, input);
        }
        sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent) << c.what;
        EXPECT_EQ(sent->command, 0x21) << c.what;
        EXPECT_EQ(sent->payload, (std::vector<uint8_t>{channel, 0})) << c.what;
        // The first read's reply for index 1: "Bypass", no IP index, no filter.
        std::vector<uint8_t> old = Entry(0, {'O', 'L', 'D'}, 0, 0);
        old[49] = 0;
        std::vector<uint8_t> oldReply = ProgramReply(0, uint8_t(c.oldIndex), 3, old);
        if (c.oldIndex < 0)
            oldReply.resize(1);
        p.fx.FeedReply(0x21, oldReply, 0x83, 0);
        EXPECT_FALSE(p.fx.TakeSentPacket()) << c.what;
        EXPECT_TRUE(p.page.IsBusy()) << c.what;
        for (uint8_t index = 0; index < 3; ++index) {
            p.fx.FeedReply(0x21, ProgramReply(channel, index, 3, Entry(1, {uint8_t('A' + index)}, 0, 1)),
                           0x83, 0);
            sent = p.fx.TakeSentPacket();
            if (index < 2) {
                ASSERT_TRUE(sent) << c.what << int(index);
                EXPECT_EQ(sent->payload, (std::vector<uint8_t>{channel, uint8_t(index + 1)})) << c.what;
            }
        }
        EXPECT_FALSE(p.page.IsBusy()) << c.what;
        ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 3) << c.what;
        EXPECT_EQ(p.page.m_programs->topLevelItem(1)->text(1), "B") << c.what;
        EXPECT_EQ(p.page.m_programs->topLevelItem(1)->text(6), "CAM") << c.what;
        QTest::mouseClick(p.page.m_send, Qt::LeftButton);
        sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent) << c.what;
        EXPECT_EQ(sent->command, 0x22) << c.what;
        EXPECT_EQ(sent->payload,
                  (std::vector<uint8_t>{channel, 3, 1, 1, 1, 0x81, 3, 1, 1, 1, 0x82, 6, 0, 3, 0, 3, 0, 3}))
            << c.what;
    }
}

// A parse of channel 1 whose reply came after its wait ran out, once channel 2 is parsed: the reply names
// channel 1, so channel 2's parse waits on, reads nothing yet, and reads its programs when its own reply
// comes.
TEST(Cam4DecryptTest, AnOlderChannelsParseReplyIsNotTakenByANewerChannelsParse) {
    DecryptPage p;
    p.Programs(0, {Entry(0, {'A'}, 0, 0)});
    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    ASSERT_EQ(p.fx.TakeSentPacket()->command, kCmdCamParse);
    p.fx.FireTimer(&p.page, kWaitTimerId);
    p.page.m_tabs->setCurrentIndex(1);
    emit p.page.m_tabs->tabBarClicked(1);
    while (auto sent = p.fx.TakeSentPacket()) {
        if (sent->command == 0x70) {
            std::vector<uint8_t> input = {0, 1};
            input.resize(2 + kCamInputSize + 4, 0);
            p.fx.FeedReply(0x70, input);
        } else if (sent->command == 0x21) {
            p.fx.FeedReply(0x21, ProgramReply(1, sent->payload[1], 1, Entry(0, {'B'}, 0, 0)));
        }
    }
    ASSERT_FALSE(p.page.IsBusy());
    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload[1], 1);
    p.fx.FeedReply(kCmdCamParse, {0, 0, 0});  // channel 1's: "no input" there
    EXPECT_FALSE(p.fx.TakeSentPacket());
    EXPECT_TRUE(p.page.IsBusy());
    EXPECT_TRUE(p.fx.Prompt().shown.empty() || test::LastBox(p.fx.Prompt()).text != "No input!");
    p.fx.FeedReply(kCmdCamParse, {0, 1, 2});
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamProgram);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1, 0}));
}

// A reply naming another index than the one asked for is not the awaited one: the read waits on for the
// index it asked for.
TEST(Cam4DecryptTest, AReplyNamingAnotherIndexWaitsForTheOneAskedFor) {
    DecryptPage p;
    p.fx.FireTimer(&p.page, kWaitTimerId);
    QTest::mouseClick(p.page.m_read, Qt::LeftButton);
    p.fx.TakeSentPacket();
    p.fx.FeedReply(0x21, ProgramReply(0, 2, 3, Entry(2, {'C'}, 0, 0)), 0, 0);  // index 2 while 0 is asked for
    EXPECT_FALSE(p.fx.TakeSentPacket());
    for (uint8_t index = 0; index < 3; ++index) {
        p.fx.FeedReply(0x21, ProgramReply(0, index, 3, Entry(index, {uint8_t('A' + index)}, 0, 0)), 0, 0);
        auto sent = p.fx.TakeSentPacket();
        if (index < 2) {
            ASSERT_TRUE(sent) << int(index);
            EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, uint8_t(index + 1)}));
        }
    }
    QTest::mouseClick(p.page.m_send, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 3, 0, 1, 2}));
}

}  // namespace cam4_decrypt_test
}  // namespace nms
