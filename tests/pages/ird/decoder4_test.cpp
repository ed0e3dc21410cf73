#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "page_fixture.h"
#include "pages/ird/decoder4_view.h"

namespace nms {
namespace decoder4_test {

using test::PageFixture;

std::vector<uint8_t> InputReply(uint8_t module, uint8_t channel) {
    std::vector<uint8_t> p = {module, channel};
    std::vector<uint8_t> record(kCamInputSize, 0);
    record[4] = 0x10, record[5] = 0x3b, record[6] = 0x07;  // 473.872 MHz
    record[20] = 0x5a;
    p.insert(p.end(), record.begin(), record.end());
    p.insert(p.end(), {0x10, 0x27, 0, 0});  // 10000 kbit/s
    return p;
}

std::vector<uint8_t> DecoderReply(uint8_t channel) {
    std::vector<uint8_t> p = {0, channel, 1, 2};
    std::vector<uint8_t> block(kDecoderBlockSize, 0);
    block[10] = 60;
    p.insert(p.end(), block.begin(), block.end());
    p.insert(p.end(), {3, 'A', 'B', 'C'});
    return p;
}

std::vector<uint8_t> ProgramReply(uint8_t channel, uint8_t index, uint8_t count, uint8_t ca) {
    std::vector<uint8_t> p = {channel, index, count};
    std::vector<uint8_t> entry(kCamProgramEntrySize, 0);
    entry[0] = 1;
    entry[1] = 'P';
    entry[2] = uint8_t('0' + index);
    entry[33] = 0x01, entry[34] = uint8_t(index);
    entry[38] = ca;
    p.insert(p.end(), entry.begin(), entry.end());
    return p;
}

// Binds the page and answers the input and decoder reads of channel 1 that showing it sends; the program
// read is asked for next.
void ShowUpToTheDecoder(PageFixture& fx, Cdecoder4& page) {
    fx.Bind(&page);
    fx.TakeSentPacket();
    fx.FeedReply(kCmdCamReadInput, InputReply(0, 0));
    fx.TakeSentPacket();
    fx.FeedReply(kCmdDecoderRead, DecoderReply(0));
}

// An untouched decoder Send (its reply fed) and an untouched input Set: what each sent (nothing: empty),
// and the boxes shown from `shown` on.
void UntouchedWrites(PageFixture& fx, Cdecoder4& page, size_t shown, std::vector<uint8_t>* decoderSend,
                     std::vector<uint8_t>* inputSet, std::vector<std::string>* messages) {
    QTest::mouseClick(page.m_sendDecoder, Qt::LeftButton);
    if (auto sent = fx.TakeSentPacket())
        *decoderSend = sent->payload;
    fx.FeedReply(kCmdDecoderWrite, {});
    QTest::mouseClick(page.m_set, Qt::LeftButton);
    if (auto sent = fx.TakeSentPacket())
        *inputSet = sent->payload;
    for (size_t m = shown; m < fx.Prompt().shown.size(); ++m)
        messages->push_back(fx.Prompt().shown[m].text);
}

TEST(Decoder4Test, ShowingReadsInputDecoderAndProgramsInOneChain) {
    PageFixture fx(0x5304);
    Cdecoder4 page;
    fx.Bind(&page);
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamReadInput);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 0}));
    fx.FeedReply(kCmdCamReadInput, InputReply(0, 0));
    EXPECT_EQ(qobject_cast<QLineEdit*>(page.InputBinder().Control("freq"))->text(), "473.872");
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdDecoderRead);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 0}));  // the first byte is 0
    fx.FeedReply(kCmdDecoderRead, DecoderReply(0));
    EXPECT_EQ(qobject_cast<QLineEdit*>(page.DecoderBinder().Control("volume"))->text(), "60");
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamProgram);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 0}));
    fx.FeedReply(kCmdCamProgram, ProgramReply(0, 0, 2, 1));
    EXPECT_EQ(fx.TakeSentPacket()->payload, (std::vector<uint8_t>{0, 1}));
    fx.FeedReply(kCmdCamProgram, ProgramReply(0, 1, 2, 0));
    EXPECT_FALSE(fx.TakeSentPacket());
    EXPECT_FALSE(page.IsBusy());
    ASSERT_EQ(page.m_programs->topLevelItemCount(), 2);
    EXPECT_EQ(page.m_programs->topLevelItem(0)->text(1), "($)P0");
    EXPECT_EQ(page.m_programs->topLevelItem(1)->text(2), "0101");
    EXPECT_EQ(page.m_programs->topLevelItem(1)->text(6), "CAM");

    // An untouched input write sends the record as read, with the output bitrate.
    QTest::mouseClick(page.m_set, Qt::LeftButton);
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    std::vector<uint8_t> expected = InputReply(0, 0);
    expected[0] = 0;
    EXPECT_EQ(sent->payload, expected);
}

// The volume field names the range it takes: 0~100 in its caption and in the message a value beyond it
// gives (nothing is sent then); 100 goes out.
TEST(Decoder4Test, TheVolumeCaptionAndItsMessageNameOneRange) {
    PageFixture fx(0x5304);
    Cdecoder4 page;
    ShowUpToTheDecoder(fx, page);
    fx.TakeSentPacket();
    fx.FeedReply(kCmdCamProgram, ProgramReply(0, 0, 1, 0));
    ASSERT_FALSE(page.IsBusy());
    EXPECT_EQ(page.DecoderBinder().Label("volume")->text(), "Volume(0~100)");
    auto* volume = qobject_cast<QLineEdit*>(page.DecoderBinder().Control("volume"));
    volume->setText("101");
    QTest::mouseClick(page.m_sendDecoder, Qt::LeftButton);
    ASSERT_FALSE(fx.Prompt().shown.empty());
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, "Please enter an integer between 0 and 100.");
    EXPECT_FALSE(fx.TakeSentPacket());
    volume->setText("100");
    QTest::mouseClick(page.m_sendDecoder, Qt::LeftButton);
    const auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdDecoderWrite);
    ASSERT_EQ(sent->payload.size(), 2u + kDecoderBlockSize);
    EXPECT_EQ(sent->payload[2 + 10], 100);
}

// A second copy of a program reply is ignored: the chain waits for the program it asked for and reads the
// last one too. An input reply under 47 bytes keeps the old record.
TEST(Decoder4Test, RepeatedProgramRepliesAndShortInputReplies) {
    PageFixture fx(0x5304);
    Cdecoder4 page;
    ShowUpToTheDecoder(fx, page);
    ASSERT_EQ(fx.TakeSentPacket()->payload, (std::vector<uint8_t>{0, 0}));
    for (uint8_t index = 0; index < 3; ++index) {
        const std::vector<uint8_t> reply = ProgramReply(0, index, 3, 0);
        fx.FeedReply(kCmdCamProgram, reply);
        if (index == 2)
            break;
        fx.FeedReply(kCmdCamProgram, reply);
        EXPECT_TRUE(page.IsBusy());
        auto sent = fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, uint8_t(index + 1)}));
        EXPECT_FALSE(fx.TakeSentPacket());
    }
    EXPECT_FALSE(page.IsBusy());
    ASSERT_EQ(page.m_programs->topLevelItemCount(), 3);
    EXPECT_EQ(page.m_programs->topLevelItem(2)->text(1), "P2");

    page.OnGet();
    ASSERT_EQ(fx.TakeSentPacket()->command, kCmdCamReadInput);
    std::vector<uint8_t> shortReply = InputReply(0, 0);
    shortReply.resize(46);
    shortReply[2 + 4] = 0x20;  // another frequency in the part that arrived
    fx.FeedReply(kCmdCamReadInput, shortReply);
    EXPECT_TRUE(page.IsBusy());  // not the awaited record: the wait runs on
    EXPECT_EQ(qobject_cast<QLineEdit*>(page.InputBinder().Control("freq"))->text(), "473.872");
    // The read stopped there: Set asks for a Get instead of writing a record this read did not bring.
    fx.FireTimer(&page, kWaitTimerId);
    QTest::mouseClick(page.m_set, Qt::LeftButton);
    EXPECT_FALSE(fx.TakeSentPacket());
    EXPECT_EQ(test::LastBox(fx.Prompt()).text,
              "Please press 'Get' to read the device's settings before Set.");
}

// The chain a shown page starts (input, decoder, programs): a late reply at any step carries it on under a
// wait to the same list and the same untouched decoder Send; a missing one leaves the decoder Send refused
// (and the input Set where the input read was the one missing) with nothing sent; two empty program
// replies answer the two programs asked for.
TEST(Decoder4Test, EveryStepOfTheShownChainLateOrMissing) {
    enum class How { kInTime, kLate, kMissing };
    struct Run {
        std::vector<std::vector<uint8_t>> requests;
        int rows = 0;
        std::vector<uint8_t> decoderSend, inputSet;
        std::vector<std::string> messages;
        bool lateWaits = true;
    };
    const auto run = [](int at, How how, bool emptyPrograms) {
        Run r;
        PageFixture fx(0x5304);
        Cdecoder4 page;
        fx.Bind(&page);
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> replies = {
            {kCmdCamReadInput, InputReply(0, 0)},
            {kCmdDecoderRead, DecoderReply(0)},
            {kCmdCamProgram, ProgramReply(0, 0, 3, 0)},
            {kCmdCamProgram, emptyPrograms ? std::vector<uint8_t>{} : ProgramReply(0, 1, 3, 0)},
            {kCmdCamProgram, emptyPrograms ? std::vector<uint8_t>{} : ProgramReply(0, 2, 3, 0)}};
        while (auto sent = fx.TakeSentPacket())
            r.requests.push_back({sent->command, sent->payload[0], sent->payload[1]});
        for (int i = 0; i < int(replies.size()); ++i) {
            if (i == at)
                fx.FireTimer(&page, kWaitTimerId);
            if (i == at && how == How::kMissing)
                break;
            fx.FeedReply(replies[size_t(i)].first, replies[size_t(i)].second);
            if (i == at && i + 1 < int(replies.size()))
                r.lateWaits = page.IsBusy();
            while (auto sent = fx.TakeSentPacket())
                r.requests.push_back({sent->command, sent->payload[0], sent->payload[1]});
        }
        r.rows = page.m_programs->topLevelItemCount();
        const size_t shown = fx.Prompt().shown.size();
        UntouchedWrites(fx, page, shown, &r.decoderSend, &r.inputSet, &r.messages);
        return r;
    };
    const std::vector<std::vector<uint8_t>> requests = {
        {0x70, 0, 0}, {0x73, 0, 0}, {0x21, 0, 0}, {0x21, 0, 1}, {0x21, 0, 2}};
    const Run inTime = run(-1, How::kInTime, false);
    EXPECT_EQ(inTime.requests, requests);
    EXPECT_EQ(inTime.rows, 3);
    ASSERT_EQ(inTime.decoderSend.size(), 2u + kDecoderBlockSize);
    EXPECT_EQ(inTime.decoderSend[2 + 10], 60);  // the volume as read
    std::vector<uint8_t> inputSet = InputReply(0, 0);
    inputSet[0] = 0;
    EXPECT_EQ(inTime.inputSet, inputSet);
    for (int at = 0; at < 5; ++at) {
        const Run late = run(at, How::kLate, false);
        EXPECT_EQ(late.requests, requests) << "late at " << at;
        EXPECT_TRUE(late.lateWaits) << "late at " << at;
        EXPECT_EQ(late.rows, 3) << "late at " << at;
        EXPECT_EQ(late.decoderSend, inTime.decoderSend) << "late at " << at;
        EXPECT_EQ(late.inputSet, inputSet) << "late at " << at;
        const Run missing = run(at, How::kMissing, false);
        if (at <= 1) {  // the decoder block never came
            EXPECT_TRUE(missing.decoderSend.empty()) << "missing at " << at;
            EXPECT_NE(std::find(missing.messages.begin(), missing.messages.end(),
                                "Please press 'Read' to read the device's settings before Set."),
                      missing.messages.end())
                << "missing at " << at;
        }
        if (at == 0) {  // nor the input record
            EXPECT_TRUE(missing.inputSet.empty());
            EXPECT_NE(std::find(missing.messages.begin(), missing.messages.end(),
                                "Please press 'Get' to read the device's settings before Set."),
                      missing.messages.end());
        }
    }
    const Run unnamed = run(-1, How::kInTime, true);
    EXPECT_EQ(unnamed.requests, requests);
    EXPECT_EQ(unnamed.rows, 3);
}

// A chain's reply comes after its wait ran out, with the device listed offline by then: the decoder read
// the chain sends next is refused, and the chain stops there (the operator is told). A refused request
// changes nothing, so the decoder's read is as it was before that request: begun and never answered when
// the chain was a shown channel's (afresh, or shown again after a whole read), and Send then asks for a Read
// and sends nothing; whole when the chain was a Parse after a whole read, and Send writes the block read
// then. Set writes the input record the page holds.
TEST(Decoder4Test, ADecoderReadRefusedOfflineAfterALateReplyIsUndone) {
    enum class Chain { kShownAfresh, kShownAgain, kParse };
    const struct {
        const char* name;
        Chain chain;
    } cases[] = {{"shown afresh", Chain::kShownAfresh},
                 {"shown again after a whole read", Chain::kShownAgain},
                 {"parse after a whole read", Chain::kParse}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture fx(0x5304);
        Cdecoder4 page;
        std::vector<uint8_t> input = InputReply(0, 0);
        if (c.chain == Chain::kShownAfresh) {
            fx.Bind(&page);
        } else {
            ShowUpToTheDecoder(fx, page);
            fx.TakeSentPacket();
            fx.FeedReply(kCmdCamProgram, ProgramReply(0, 0, 1, 0));
            ASSERT_FALSE(page.IsBusy());
            if (c.chain == Chain::kShownAgain)
                page.m_tabs->tabBarClicked(0);  // Channel 1 shown again
            else
                QTest::mouseClick(page.m_parse, Qt::LeftButton);
        }
        auto sent = fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        ASSERT_EQ(sent->command, c.chain == Chain::kParse ? 0x20 : 0x70);
        fx.FireTimer(&page, kWaitTimerId);
        fx.Device()->status.store(0);
        if (c.chain == Chain::kParse) {
            fx.FeedReply(kCmdCamParse, {0, 0, 3});
        } else {
            input[2 + 20] = 0x5b;  // what this read brings
            fx.FeedReply(kCmdCamReadInput, input);
        }
        EXPECT_FALSE(fx.TakeSentPacket());
        EXPECT_FALSE(page.IsBusy());
        ASSERT_FALSE(fx.Prompt().shown.empty());
        EXPECT_EQ(test::LastBox(fx.Prompt()).text,
                  "The device is offline: the operation stopped part-way and the rest of it was not sent. "
                  "Press the button again once the device is online.");

        fx.Device()->status.store(3);
        const size_t shown = fx.Prompt().shown.size();
        QTest::mouseClick(page.m_sendDecoder, Qt::LeftButton);
        sent = fx.TakeSentPacket();
        if (c.chain == Chain::kParse) {
            ASSERT_TRUE(sent);
            ASSERT_EQ(sent->payload.size(), 2u + kDecoderBlockSize);
            EXPECT_EQ(sent->payload[2 + 10], 60);  // the volume as read
            fx.FeedReply(kCmdDecoderWrite, {});
        } else {
            EXPECT_FALSE(sent);
            ASSERT_EQ(fx.Prompt().shown.size(), shown + 1);
            EXPECT_EQ(test::LastBox(fx.Prompt()).text,
                      "Please press 'Read' to read the device's settings before Set.");
        }
        QTest::mouseClick(page.m_set, Qt::LeftButton);
        sent = fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        input[0] = 0;
        EXPECT_EQ(sent->payload, input);
    }
}

// A program reply naming another index than the one asked for is not the awaited one: the read waits for
// the index it asked for, then asks for the next and ends at the count.
TEST(Decoder4Test, AReplyNamingAnotherProgramWaitsForTheOneAskedFor) {
    PageFixture fx(0x5304);
    Cdecoder4 page;
    ShowUpToTheDecoder(fx, page);
    ASSERT_EQ(fx.TakeSentPacket()->payload, (std::vector<uint8_t>{0, 0}));
    fx.FeedReply(kCmdCamProgram, ProgramReply(0, 2, 3, 0));  // index 2 for the request of 0
    EXPECT_FALSE(fx.TakeSentPacket());
    EXPECT_TRUE(page.IsBusy());
    for (uint8_t index = 0; index < 3; ++index) {
        fx.FeedReply(kCmdCamProgram, ProgramReply(0, index, 3, 0));
        auto sent = fx.TakeSentPacket();
        if (index < 2) {
            ASSERT_TRUE(sent) << int(index);
            EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, uint8_t(index + 1)}));
        }
    }
    EXPECT_FALSE(page.IsBusy());
    ASSERT_EQ(page.m_programs->topLevelItemCount(), 3);
    const char* const numbers[] = {"0001", "0101", "0201"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(page.m_programs->topLevelItem(row)->text(1), QString("P%1").arg(row)) << row;
        EXPECT_EQ(page.m_programs->topLevelItem(row)->text(2), numbers[row]) << row;
    }
}

// Parse empties the program list as it sends: a channel without input ("No input!") shows no programs,
// not those of the read before.
TEST(Decoder4Test, ParseEmptiesTheProgramList) {
    PageFixture fx(0x5304);
    Cdecoder4 page;
    ShowUpToTheDecoder(fx, page);
    fx.TakeSentPacket();
    fx.FeedReply(kCmdCamProgram, ProgramReply(0, 0, 1, 0));
    ASSERT_EQ(page.m_programs->topLevelItemCount(), 1);

    QTest::mouseClick(page.m_parse, Qt::LeftButton);
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamParse);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(page.m_programs->topLevelItemCount(), 0);
    fx.FeedReply(kCmdCamParse, {0, 0, 0});
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, "No input!");
    EXPECT_EQ(page.m_programs->topLevelItemCount(), 0);
}

TEST(Decoder4Test, ParseAndChannelErrors) {
    PageFixture fx(0x5304);
    Cdecoder4 page;
    fx.Bind(&page);
    fx.FireTimer(&page, kWaitTimerId);
    fx.TakeSentPacket();
    QTest::mouseClick(page.m_parse, Qt::LeftButton);
    EXPECT_EQ(fx.TakeSentPacket()->command, kCmdCamParse);
    fx.FeedReply(kCmdCamParse, {0, 0, 0xff});
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, "No input!");
    EXPECT_FALSE(page.IsBusy());

    QTest::mouseClick(page.m_parse, Qt::LeftButton);
    fx.TakeSentPacket();
    fx.FeedReply(kCmdCamParse, {0, 0, 3});
    EXPECT_EQ(fx.TakeSentPacket()->command, kCmdDecoderRead);
    fx.FeedReply(kCmdDecoderRead, DecoderReply(0));
    EXPECT_EQ(fx.TakeSentPacket()->command, kCmdCamProgram);
    fx.FeedReply(kCmdCamProgram, ProgramReply(2, 0, 3, 0));  // another channel
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, "Channel Error 9528");
    // It stores nothing and answers nothing of the read, which waits on for its own reply.
    EXPECT_TRUE(page.IsBusy());
    EXPECT_FALSE(fx.TakeSentPacket());
    EXPECT_EQ(page.m_programs->topLevelItemCount(), 0);
    fx.FeedReply(kCmdCamProgram, ProgramReply(0, 0, 3, 0));
    const auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 1}));
}

// A decoder reply naming another channel than the one in front is "Channel Error 9527": the decoder group
// takes nothing of it and the read waits on for the channel's own block; when that never comes, Send asks
// for a Read and writes nothing, on a page shown afresh and after a read of the channel that came whole.
TEST(Decoder4Test, ADecoderReplyOfAnotherChannelIsNoRead) {
    PageFixture fx(0x5304);
    Cdecoder4 page;
    fx.Bind(&page);
    fx.TakeSentPacket();
    fx.FeedReply(0x70, InputReply(0, 0));
    auto* volume = qobject_cast<QLineEdit*>(page.DecoderBinder().Control("volume"));
    for (const bool readBefore : {false, true}) {
        SCOPED_TRACE(readBefore ? "read before" : "shown afresh");
        if (readBefore) {
            page.OnReadDecoder();
            fx.TakeSentPacket();
            fx.FeedReply(0x73, DecoderReply(0));
            fx.TakeSentPacket();
            fx.FeedReply(0x21, ProgramReply(0, 0, 1, 0));
            ASSERT_EQ(volume->text(), "60");
            page.OnReadDecoder();
        }
        auto sent = fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        ASSERT_EQ(sent->command, 0x73);
        EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 0}));
        std::vector<uint8_t> other = DecoderReply(2);
        other[4 + 10] = 90;  // a volume the page must not take
        fx.FeedReply(0x73, other);
        EXPECT_EQ(test::LastBox(fx.Prompt()).text, "Channel Error 9527");
        if (readBefore)
            EXPECT_EQ(volume->text(), "60");
        else
            EXPECT_NE(volume->text(), "90");
        EXPECT_FALSE(fx.TakeSentPacket());
        EXPECT_TRUE(page.IsBusy());
        fx.FireTimer(&page, kWaitTimerId);
        const size_t shown = fx.Prompt().shown.size();
        QTest::mouseClick(page.m_sendDecoder, Qt::LeftButton);
        EXPECT_FALSE(fx.TakeSentPacket());
        ASSERT_EQ(fx.Prompt().shown.size(), shown + 1);
        EXPECT_EQ(test::LastBox(fx.Prompt()).text,
                  "Please press 'Read' to read the device's settings before Set.");
    }
}

// An input reply naming another channel than the one asked for keeps that channel's record but reads
// nothing of the channel in front: Set asks for a Get and sends nothing, on a page shown afresh (whose
// channel 1 was never read) and after a Get of channel 1 that was read before.
TEST(Decoder4Test, AnInputReplyNamingAnotherChannelLeavesSetAskingForAGet) {
    PageFixture fx(0x5304);
    Cdecoder4 page;
    fx.Bind(&page);
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 0}));
    fx.FeedReply(0x70, InputReply(0, 2));
    // It answers nothing of channel 1's read, which waits on for its own record and ends unanswered.
    EXPECT_FALSE(fx.TakeSentPacket());
    EXPECT_TRUE(page.IsBusy());
    fx.FireTimer(&page, kWaitTimerId);
    const std::string message = "Please press 'Get' to read the device's settings before Set.";
    QTest::mouseClick(page.m_set, Qt::LeftButton);
    EXPECT_FALSE(fx.TakeSentPacket());
    ASSERT_FALSE(fx.Prompt().shown.empty());
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, message);

    // Channel 1 read, then a Get of it answered for channel 3.
    page.OnGet();
    fx.TakeSentPacket();
    fx.FeedReply(0x70, InputReply(0, 0));
    page.OnGet();
    fx.TakeSentPacket();
    fx.FeedReply(0x70, InputReply(0, 2));
    EXPECT_TRUE(page.IsBusy());
    fx.FireTimer(&page, kWaitTimerId);
    const size_t shown = fx.Prompt().shown.size();
    QTest::mouseClick(page.m_set, Qt::LeftButton);
    EXPECT_FALSE(fx.TakeSentPacket());
    ASSERT_EQ(fx.Prompt().shown.size(), shown + 1);
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, message);
}

// An older read of channel 1 whose reply comes after its wait ran out, once the Channel 2 tab is read:
// the input, the decoder block or program index 1 (also with index 0, the index channel 2's read waits for)
// of channel 1. Its reply names channel 1: the page says which ("Channel Error 9527" for the decoder block,
// "Channel Error 9528" for a program; nothing for an input record), but channel 2's read waits on and takes
// its own replies. The list, the untouched decoder Send and the untouched input Set are then exactly those
// of channel 2 read in time.
TEST(Decoder4Test, AnOlderChannelsReplyLeavesTheNewerChannelsReadGoingOn) {
    struct Run {
        std::vector<std::vector<uint8_t>> requests;  // channel 2's, from the tab on: command, channel, index
        bool busyAfterOld = false;
        std::vector<std::string> messages;
        std::vector<std::string> rows;
        std::vector<uint8_t> decoderSend, inputSet;
    };
    const struct {
        const char* what;
        uint8_t command;  // what channel 1's older read asked for; 0: no older read (in time)
        std::vector<uint8_t> old;
        const char* message;
    } cases[] = {
        {"in time", 0, {}, nullptr},
        {"input", 0x70, InputReply(1, 0), nullptr},
        {"decoder", 0x73, DecoderReply(0), "Channel Error 9527"},
        {"program 1", 0x21, ProgramReply(0, 1, 3, 1), "Channel Error 9528"},
        {"program 0", 0x21, ProgramReply(0, 0, 3, 1), "Channel Error 9528"},
    };
    const auto run = [](uint8_t command, std::vector<uint8_t> old) {
        Run r;
        PageFixture fx(0x5304);
        Cdecoder4 page;
        ShowUpToTheDecoder(fx, page);
        fx.TakeSentPacket();
        fx.FeedReply(kCmdCamProgram, ProgramReply(0, 0, 1, 0));
        // Channel 1's older read, its reply late.
        if (command == 0x70) {
            page.OnGet();
        } else if (command == 0x73) {
            page.OnReadDecoder();
            old[4 + 10] = 90;  // a volume channel 2 must not take
        } else if (command == 0x21) {
            page.OnReadPrograms();
            fx.TakeSentPacket();
            fx.FeedReply(0x21, ProgramReply(0, 0, 3, 1));
        }
        if (command != 0)
            fx.TakeSentPacket();
        fx.FireTimer(&page, kWaitTimerId);
        const size_t shown = fx.Prompt().shown.size();
        page.m_tabs->setCurrentIndex(1);
        emit page.m_tabs->tabBarClicked(1);
        bool oldFed = command == 0;
        while (auto sent = fx.TakeSentPacket()) {
            r.requests.push_back({sent->command, sent->payload[0], sent->payload[1]});
            if (!oldFed && sent->command == command) {
                fx.FeedReply(command, old);
                oldFed = true;
                r.busyAfterOld = page.IsBusy();
                if (auto more = fx.TakeSentPacket())
                    r.requests.push_back({0xff, more->command});  // nothing may go out for it
            }
            if (sent->command == 0x70)
                fx.FeedReply(0x70, InputReply(0, 1));
            else if (sent->command == 0x73)
                fx.FeedReply(0x73, DecoderReply(1));
            else if (sent->command == 0x21)
                fx.FeedReply(0x21, ProgramReply(1, sent->payload[1], 2, 0));
        }
        EXPECT_FALSE(page.IsBusy());
        for (int i = 0; i < page.m_programs->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = page.m_programs->topLevelItem(i);
            r.rows.push_back((item->text(1) + " " + item->text(2) + " " + item->text(6)).toStdString());
        }
        UntouchedWrites(fx, page, shown, &r.decoderSend, &r.inputSet, &r.messages);
        return r;
    };
    const Run inTime = run(0, {});
    const std::vector<std::vector<uint8_t>> requests = {
        {0x70, 0, 1}, {0x73, 0, 1}, {0x21, 1, 0}, {0x21, 1, 1}};
    EXPECT_EQ(inTime.requests, requests);
    EXPECT_EQ(inTime.rows, (std::vector<std::string>{"P0 0001 CAM", "P1 0101 CAM"}));
    ASSERT_EQ(inTime.decoderSend.size(), 2u + kDecoderBlockSize);
    EXPECT_EQ(inTime.decoderSend[1], 1);
    EXPECT_EQ(inTime.decoderSend[2 + 10], 60);
    std::vector<uint8_t> inputSet = InputReply(0, 1);
    inputSet[0] = 0;
    EXPECT_EQ(inTime.inputSet, inputSet);
    EXPECT_TRUE(inTime.messages.empty());
    for (const auto& c : cases) {
        if (c.command == 0)
            continue;
        const Run crossed = run(c.command, c.old);
        EXPECT_TRUE(crossed.busyAfterOld) << c.what;
        EXPECT_EQ(crossed.requests, requests) << c.what;
        EXPECT_EQ(crossed.rows, inTime.rows) << c.what;
        EXPECT_EQ(crossed.decoderSend, inTime.decoderSend) << c.what;
        EXPECT_EQ(crossed.inputSet, inTime.inputSet) << c.what;
        EXPECT_EQ(crossed.messages,
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.what;
    }
}

TEST(Decoder4Test, CableModulesShowTheConstellations) {
    PageFixture fx(0x5304);
    Cdecoder4 page;
    fx.Bind(&page);
    fx.TakeSentPacket();
    fx.FeedReply(kCmdCamReadInput, InputReply(1, 0));
    EXPECT_TRUE(page.InputBinder().Control("lnb")->isHidden());
    EXPECT_TRUE(page.InputBinder().Control("diseqc")->isHidden());
    EXPECT_FALSE(page.InputBinder().Control("qam")->isHidden());
    // A reply naming channel 4 or more is not taken.
    fx.FeedReply(kCmdDecoderRead, DecoderReply(0));
    fx.TakeSentPacket();
    page.OnGet();
    fx.TakeSentPacket();
    fx.FeedReply(kCmdCamReadInput, InputReply(0, 4));
    EXPECT_TRUE(page.IsBusy());
}

}  // namespace decoder4_test
}  // namespace nms
