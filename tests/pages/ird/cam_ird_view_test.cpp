#include "pages/ird/cam_ird_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "page_fixture.h"
#include "reply_chain.h"

namespace nms {
namespace cam_ird_view_test {

using test::PageFixture;

std::vector<uint8_t> ProgramReply(uint8_t number, uint8_t count, uint8_t operation, bool programCa) {
    std::vector<uint8_t> p = {1, number, count};
    std::vector<uint8_t> record(kCamIrdProgramSize, 0);
    record[0] = operation;
    record[1] = 'P';
    record[2] = uint8_t('0' + number);
    record[67] = number;
    record[77] = 1;
    record[78] = 0x02;
    record[79] = 0x00, record[80] = 0x01;
    if (programCa) {
        record[1614] = 1;
        record[1615] = 0x00, record[1616] = 0x0b;
        record[1617] = 0x10, record[1618] = 0x01;
    }
    p.insert(p.end(), record.begin(), record.end());
    return p;
}

struct ProgramPage {
    PageFixture fx{0x5106};
    CCAMIRDView page;
    ProgramPage() {
        fx.Bind(&page);
        EXPECT_EQ(fx.TakeSentPacket()->command, kCmdCamIrdCat);  // showing refreshes
        fx.FireTimer(&page, kWaitTimerId);
    }
    // repeated: each program reply comes twice.
    void ReadChain(int count, uint8_t firstOperation = 0, bool repeated = false) {
        QTest::mouseClick(page.m_parse, Qt::LeftButton);
        auto sent = fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1, 1, 0}));
        fx.FeedReply(kCmdCamIrdParse, {1, uint8_t(count)});
        EXPECT_EQ(fx.TakeSentPacket()->command, kCmdCamIrdCat);
        fx.FeedReply(kCmdCamIrdCat, {1, 1, 0x00, 0x0b, 0x20, 0x00});
        EXPECT_EQ(fx.TakeSentPacket()->command, kCmdCamIrdConfig);
        std::vector<uint8_t> config(kCamOutputConfigSize, 0);
        config[0] = 0x34, config[1] = 0x12;
        config[6] = 0x10, config[7] = 0x27;  // 10000 kbit/s
        fx.FeedReply(kCmdCamIrdConfig, config);
        for (int n = 1; n <= count; ++n) {
            sent = fx.TakeSentPacket();
            ASSERT_TRUE(sent);
            EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1, uint8_t(n), 0}));
            const std::vector<uint8_t> reply =
                ProgramReply(uint8_t(n), uint8_t(count), n == 1 ? firstOperation : 1, n == 2);
            fx.FeedReply(kCmdCamIrdProgram, reply);
            if (repeated && n < count) {
                // The request for the next program stays the only one; the chain waits for its reply.
                fx.FeedReply(kCmdCamIrdProgram, reply);
                ASSERT_TRUE(page.IsBusy());
            }
        }
        EXPECT_EQ(fx.TakeSentPacket()->command, 0x02);
        EXPECT_FALSE(page.IsBusy());
    }
};

TEST(CamIrdViewTest, ParseReadsCatConfigurationAndEveryProgram) {
    ProgramPage p;
    p.ReadChain(3, 7);
    ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 3);
    EXPECT_EQ(p.page.m_programs->topLevelItem(0)->text(7), "Bypass");  // 7 shows as Bypass
    EXPECT_EQ(p.page.m_programs->topLevelItem(1)->text(1), "($)P2");
    EXPECT_EQ(p.page.m_programs->topLevelItem(0)->text(1), "P1");
    EXPECT_EQ(p.page.m_cat->topLevelItemCount(), 1);  // the CAT list keeps its rows
    EXPECT_EQ(qobject_cast<QLineEdit*>(p.page.ConfigBinder().Control("tsId"))->text(), "1234");
    EXPECT_EQ(qobject_cast<QLineEdit*>(p.page.ConfigBinder().Control("bitrate"))->text(), "10.000");

    QTest::mouseClick(p.page.m_sendSelection, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->payload.size(), 3u + 76u);
    EXPECT_EQ(sent->payload[2], 7);  // sent back as read
    EXPECT_EQ(sent->payload[5], 0x34);
}

TEST(CamIrdViewTest, ASecondCopyOfAProgramReplyIsIgnored) {
    ProgramPage p;
    p.ReadChain(3, 0, true);
    ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 3);
    EXPECT_EQ(p.page.m_programs->topLevelItem(2)->text(1), "P3");  // the last program is read
    EXPECT_EQ(p.page.m_programs->topLevelItem(2)->text(2), "0003");
}

// A program reply naming no program the table holds (0, or outside 1..128) answers the program asked for:
// it is not stored and the read goes on; every program the device counts is asked for, also beyond the 128
// the table holds.
TEST(CamIrdViewTest, TheProgramReadGoesOnWhicheverProgramAReplyCarries) {
    const struct {
        const char* what;
        uint8_t count;
        std::vector<uint8_t> numbers;  // the program each reply carries, in order
        int rows;                      // rows listed at the end
        std::vector<QString> names;    // the names of the first rows ("" for a row no reply filled)
    } cases[] = {
        {"program 0", 3, {1, 0, 3}, 3, {"P1", "", "P3"}},
        {"program 200", 3, {1, 200, 3}, 3, {"P1", "", "P3"}},
        {"a count above the table", 130, {}, 128, {"P1", "P2"}},
    };
    for (const auto& c : cases) {
        ProgramPage p;
        QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
        p.fx.TakeSentPacket();
        p.fx.FeedReply(kCmdCamIrdParse, {1, c.count});
        p.fx.TakeSentPacket();
        p.fx.FeedReply(kCmdCamIrdCat, {1, 0});
        p.fx.TakeSentPacket();
        p.fx.FeedReply(kCmdCamIrdConfig, std::vector<uint8_t>(kCamOutputConfigSize, 0));
        for (int n = 1; n <= c.count; ++n) {
            auto sent = p.fx.TakeSentPacket();
            ASSERT_TRUE(sent) << c.what << " program " << n;
            EXPECT_EQ(sent->command, 0x21) << c.what;
            EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1, uint8_t(n), 0})) << c.what;
            const uint8_t carried = c.numbers.empty() ? uint8_t(n) : c.numbers[size_t(n - 1)];
            p.fx.FeedReply(kCmdCamIrdProgram, ProgramReply(carried, c.count, 0, false));
        }
        auto sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent) << c.what;
        EXPECT_EQ(sent->command, 2) << c.what;
        EXPECT_FALSE(p.page.IsBusy()) << c.what;
        ASSERT_EQ(p.page.m_programs->topLevelItemCount(), c.rows) << c.what;
        // Each record is in the row of the program its reply names.
        for (size_t row = 0; row < c.names.size(); ++row) {
            EXPECT_EQ(p.page.m_programs->topLevelItem(int(row))->text(1), c.names[row]) << c.what << row;
            EXPECT_EQ(p.page.m_programs->topLevelItem(int(row))->text(2),
                      c.names[row].isEmpty() ? "0000" : QString::asprintf("%04X", unsigned(row + 1)))
                << c.what << row;
        }
    }
}

// Counts beyond what the record holds are clamped: 32 streams, 10 CA entries a stream, 54 program CA
// entries (they end before the colour byte); the CAT list holds what arrived.
TEST(CamIrdViewTest, OversizedCountsStayInsideTheRecord) {
    ProgramPage p;
    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    p.fx.TakeSentPacket();
    p.fx.FeedReply(kCmdCamIrdParse, {1, 1});
    p.fx.TakeSentPacket();
    p.fx.FeedReply(kCmdCamIrdCat, {1, 200, 0x00, 0x0b, 0x20, 0x00, 0x00, 0x0c, 0x21, 0x00});
    EXPECT_EQ(p.page.m_cat->topLevelItemCount(), 2);
    p.fx.TakeSentPacket();
    p.fx.FeedReply(kCmdCamIrdConfig, std::vector<uint8_t>(kCamOutputConfigSize, 0));
    p.fx.TakeSentPacket();
    std::vector<uint8_t> reply = ProgramReply(1, 1, 0, false);
    reply[2] = 1;
    uint8_t* record = reply.data() + 3;
    record[77] = 200;      // streams
    record[78 + 5] = 255;  // CA entries of stream 1
    for (int j = 0; j < 12; ++j)
        record[78 + 6 + 4 * j] = uint8_t(j + 1);
    record[1614] = 255;  // program CA entries
    for (int j = 0; j < 55; ++j)
        record[1615 + 4 * j] = uint8_t(j + 1);
    record[1833] = 0;
    p.fx.FeedReply(kCmdCamIrdProgram, reply);
    EXPECT_FALSE(p.page.IsBusy());
    ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 1);
    EXPECT_EQ(p.page.m_programs->topLevelItem(0)->text(5), "32");
    EXPECT_EQ(p.page.m_programs->topLevelItem(0)->text(6), "54");
    p.page.m_programs->setCurrentItem(p.page.m_programs->topLevelItem(0));
    p.page.OnClickProgramList();
    EXPECT_EQ(p.page.m_elements->topLevelItemCount(), 32);
    EXPECT_EQ(p.page.m_elements->topLevelItem(0)->text(3).split('/').size(), 10);
    ASSERT_EQ(p.page.m_ca->topLevelItemCount(), 54);
    EXPECT_EQ(p.page.m_ca->topLevelItem(53)->text(1), "0036");
}

TEST(CamIrdViewTest, ServiceIdsAndMessages) {
    ProgramPage p;
    p.ReadChain(5);
    QTest::mouseClick(p.page.m_sendSelection, Qt::LeftButton);
    EXPECT_EQ(p.fx.TakeSentPacket()->payload.size(), 81u);
    p.fx.FeedReply(kCmdCamIrdSelection, {});

    QTest::mouseClick(p.page.m_setServiceId, Qt::LeftButton);
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Not select index");
    p.page.m_programs->setCurrentItem(p.page.m_programs->topLevelItem(1));
    p.page.OnClickProgramList();
    EXPECT_EQ(p.page.m_serviceId->text(), "2");
    EXPECT_EQ(p.page.m_elements->topLevelItem(0)->text(1), "MPEG2 VIDEO(02)");
    EXPECT_EQ(p.page.m_ca->topLevelItemCount(), 1);
    p.page.m_serviceId->setMaxLength(8);
    p.page.m_serviceId->setText("12345");
    QTest::mouseClick(p.page.m_setServiceId, Qt::LeftButton);
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Not HEX(0~9,A,B,C,D)");
    EXPECT_FALSE(p.fx.TakeSentPacket());
    p.page.m_serviceId->setText("1ab");
    QTest::mouseClick(p.page.m_setServiceId, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamIrdWriteProgram);
    EXPECT_EQ(sent->payload.size(), 2u + kCamIrdProgramSize);
    EXPECT_EQ(sent->payload[1], 2);
    EXPECT_EQ(sent->payload[2 + 67], 0xab);

    // No input, no such source; late replies drive nothing.
    p.fx.FeedReply(kCmdCamIrdWriteProgram, {});
    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    p.fx.TakeSentPacket();
    p.fx.FeedReply(kCmdCamIrdParse, {1, 0});
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Source DVB-ASI no input.");
    p.page.m_source->setCurrentIndex(2);
    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    p.fx.TakeSentPacket();
    p.fx.FeedReply(kCmdCamIrdParse, {3, 0xff});
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "No this source2(DVB-C),please choose other source:2");
    p.fx.FeedReply(kCmdCamIrdCat, {3, 0});
    EXPECT_FALSE(p.fx.TakeSentPacket());
}

// An accepted source change keeps the choice, so Parse reads that source; a refusal sets the list back to
// the source the page reads and says so.
TEST(CamIrdViewTest, AnAcceptedSourceStaysChosenAndARefusedOneIsSetBack) {
    ProgramPage p;
    p.page.m_source->setCurrentIndex(1);  // "DVB-S"
    p.page.OnSelChangeSource();
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamIrdSource);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{2, 1, 0}));
    EXPECT_TRUE(p.page.IsBusy());
    p.fx.FeedReply(kCmdCamIrdSource, {2, 1});
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.page.m_source->currentIndex(), 1);
    EXPECT_TRUE(p.fx.Prompt().shown.empty());
    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamIrdParse);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{2, 1, 0}));
    p.fx.FeedReply(kCmdCamIrdParse, {2, 0});
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Source DVB-S/S2 no input.");

    p.page.m_source->setCurrentIndex(2);  // "DVB-C", refused
    p.page.OnSelChangeSource();
    EXPECT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{3, 1, 0}));
    p.fx.FeedReply(kCmdCamIrdSource, {3, 0});
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "No this source:DVB-S/S2");
    EXPECT_EQ(p.page.m_source->currentIndex(), 1);
}

// The reading chain goes on with replies that come after its wait ran out, its next request under a wait of
// its own; a late reply that ends its operation is shown once and starts nothing.
TEST(CamIrdViewTest, LateRepliesCarryTheReadingChainOn) {
    ProgramPage p;
    p.fx.TakeSentPacket();
    QTest::mouseClick(p.page.m_refresh, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamIrdCat);
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));  // "Operation timeout"
    EXPECT_FALSE(p.page.IsBusy());

    p.fx.FeedReply(kCmdCamIrdCat, {1, 1, 0x00, 0x0b, 0x20, 0x00});
    EXPECT_EQ(p.page.m_cat->topLevelItemCount(), 1);
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamIrdConfig);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1}));
    EXPECT_TRUE(p.page.IsBusy());
    p.fx.FeedReply(kCmdCamIrdConfig, std::vector<uint8_t>(kCamOutputConfigSize, 0));
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamIrdProgram);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1, 1, 0}));
    p.fx.FeedReply(kCmdCamIrdProgram, ProgramReply(1, 2, 0, false));
    EXPECT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{1, 2, 0}));
    p.fx.FeedReply(kCmdCamIrdProgram, ProgramReply(2, 2, 1, true));
    EXPECT_EQ(p.fx.TakeSentPacket()->command, kVersionCommand);
    EXPECT_EQ(p.page.m_programs->topLevelItemCount(), 2);
    EXPECT_FALSE(p.page.IsBusy());

    // A late program reply in the middle of a chain that timed out there goes on from that program.
    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    p.fx.TakeSentPacket();
    p.fx.FeedReply(kCmdCamIrdParse, {1, 2});
    p.fx.TakeSentPacket();
    p.fx.FeedReply(kCmdCamIrdCat, {1, 0});
    p.fx.TakeSentPacket();
    p.fx.FeedReply(kCmdCamIrdConfig, std::vector<uint8_t>(kCamOutputConfigSize, 0));
    p.fx.TakeSentPacket();
    p.fx.FeedReply(kCmdCamIrdProgram, ProgramReply(1, 2, 0, false));
    EXPECT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{1, 2, 0}));
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    p.fx.FeedReply(kCmdCamIrdProgram, ProgramReply(2, 2, 2, false));
    EXPECT_EQ(p.fx.TakeSentPacket()->command, kVersionCommand);
    ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 2);
    EXPECT_EQ(p.page.m_programs->topLevelItem(1)->text(7), "CI-2");

    // A late refusal of a source change is shown once and starts nothing.
    p.page.m_source->setCurrentIndex(3);
    p.page.OnSelChangeSource();
    p.fx.TakeSentPacket();
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    const size_t shown = p.fx.Prompt().shown.size();
    p.fx.FeedReply(kCmdCamIrdSource, {4, 0});
    ASSERT_EQ(p.fx.Prompt().shown.size(), shown + 1);
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "No this source:DVB-ASI");
    EXPECT_EQ(p.page.m_source->currentIndex(), 0);
    EXPECT_FALSE(p.fx.TakeSentPacket());
    p.fx.FeedReply(kCmdCamIrdSource, {4, 0});
    EXPECT_EQ(p.fx.Prompt().shown.size(), shown + 1);
}

using test::ReplyCase;

struct ChainRun {
    std::vector<std::vector<uint8_t>> requests;  // command, then payload bytes (at most 3)
    bool lateWaits = true;
    int rows = 0;
    std::vector<uint8_t> set;  // the untouched Set's selection payload
    std::string message;       // what Set showed instead
};

// A Parse of source 1, the reply of step `at` (0 parse, 1 CAT, 2 configuration, 3.. the programs) handled
// as `how` says, then an untouched Set.
ChainRun RunChain(const std::vector<std::vector<uint8_t>>& programs, int at, ReplyCase how) {
    ChainRun run;
    ProgramPage p;
    std::vector<uint8_t> config(kCamOutputConfigSize, 0);
    config[0] = 0x77, config[1] = 0x77;  // TS ID 7777
    config[6] = 0x10, config[7] = 0x27;  // 10.000 Mbit/s
    std::vector<test::ChainReply> replies = {{kCmdCamIrdParse, {1, uint8_t(programs.size())}},
                                             {kCmdCamIrdCat, {1, 0}},
                                             {kCmdCamIrdConfig, config}};
    for (const auto& program : programs)
        replies.push_back({kCmdCamIrdProgram, program});
    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    const test::ChainPlay play = test::PlayChain(p.fx, p.page, replies, at, how);
    run.requests = test::RequestHeads(play.sent, 3);
    run.lateWaits = play.lateWaits;
    run.rows = p.page.m_programs->topLevelItemCount();
    const test::WriteOutcome set = test::PressWrite(p.fx, p.page.m_sendSelection);
    if (set.sent)
        run.set = set.sent->payload;
    run.message = set.message;
    return run;
}

// Every step of the read late, missing or twice: late gives the same requests (under a wait), rows and
// Set bytes as in time; missing leaves Set refused with nothing sent (never the TS ID of an older read);
// a copy changes nothing. Replies naming no program (program 0 with a zeroed record, empty, too short)
// answer the program asked for, so byte-identical ones to different requests all count. Program 0 is the
// device's word that there is none to read; an empty or short reply, or one naming its program without
// the record, leaves that program unread, so Set writes nothing.
TEST(CamIrdViewTest, EveryStepOfTheReadLateMissingOrTwice) {
    const std::vector<std::vector<uint8_t>> programs = {
        ProgramReply(1, 3, 1, false), ProgramReply(2, 3, 2, true), ProgramReply(3, 3, 3, false)};
    const std::vector<std::vector<uint8_t>> requests = {
        {0x20, 1, 1, 0}, {0x24, 1}, {0x33, 1}, {0x21, 1, 1, 0}, {0x21, 1, 2, 0}, {0x21, 1, 3, 0}, {2}};
    // 1, the count, the three operations, then the configuration as read: TS ID 77 77.
    std::vector<uint8_t> set = {1, 3, 1, 2, 3};
    std::vector<uint8_t> config(kCamOutputConfigSize, 0);
    config[0] = 0x77, config[1] = 0x77, config[6] = 0x10, config[7] = 0x27;
    set.insert(set.end(), config.begin(), config.end());
    const ChainRun inTime = RunChain(programs, -1, ReplyCase::kInTime);
    EXPECT_EQ(inTime.requests, requests);
    EXPECT_EQ(inTime.rows, 3);
    EXPECT_EQ(inTime.set, set);
    for (int at = 0; at < 6; ++at) {
        const ChainRun late = RunChain(programs, at, ReplyCase::kLate);
        EXPECT_EQ(late.requests, requests) << "late at " << at;
        EXPECT_TRUE(late.lateWaits) << "late at " << at;
        EXPECT_EQ(late.rows, 3) << "late at " << at;
        EXPECT_EQ(late.set, set) << "late at " << at;
        const ChainRun twice = RunChain(programs, at, ReplyCase::kTwice);
        EXPECT_EQ(twice.requests, requests) << "twice at " << at;
        EXPECT_EQ(twice.set, set) << "twice at " << at;
        const ChainRun missing = RunChain(programs, at, ReplyCase::kMissing);
        EXPECT_TRUE(missing.set.empty()) << "missing at " << at;
        EXPECT_EQ(missing.message, "Please press 'Refresh' to read the device's settings before Set.") << at;
    }
    std::vector<uint8_t> zeroed = ProgramReply(0, 3, 0, false);
    std::fill(zeroed.begin() + 3, zeroed.end(), 0);
    for (const auto& unnamed : {zeroed, std::vector<uint8_t>{}, std::vector<uint8_t>{1}}) {
        const ChainRun run = RunChain({programs[0], unnamed, unnamed}, -1, ReplyCase::kInTime);
        EXPECT_EQ(run.requests, requests) << unnamed.size();
        if (unnamed == zeroed) {
            ASSERT_GE(run.set.size(), 7u);
            EXPECT_EQ(run.set[5], 0x77);  // the TS ID the device holds
            EXPECT_EQ(run.set[6], 0x77);
        } else {
            EXPECT_TRUE(run.set.empty()) << unnamed.size();
            EXPECT_EQ(run.message, "Please press 'Refresh' to read the device's settings before Set.");
        }
    }
    // A reply naming its program without the record: the list goes on to the count, Set writes nothing.
    const ChainRun bare = RunChain({programs[0], {1, 2, 3}, programs[2]}, -1, ReplyCase::kInTime);
    EXPECT_EQ(bare.requests, requests);
    EXPECT_TRUE(bare.set.empty());
    EXPECT_EQ(bare.message, "Please press 'Refresh' to read the device's settings before Set.");
}

// The bytes of a program reply as the device sends them: source number, program number, count, then the
// 2089-byte record with its operation at 0, the name from 1 and the service id at 67.
std::vector<uint8_t> DeviceProgram(uint8_t source, uint8_t number, uint8_t count, uint8_t operation) {
    std::vector<uint8_t> p(3 + 2089, 0);
    p[0] = source, p[1] = number, p[2] = count;
    p[3] = operation;
    p[4] = 'S', p[5] = uint8_t('0' + source), p[6] = 'P', p[7] = uint8_t('0' + number);
    p[3 + 67] = uint8_t(0x30 + number), p[3 + 68] = 0x0b;
    return p;
}

// One read of `source` (list index) started with Refresh: the CAT (none) and the configuration answered,
// then the program request for program 1 is on the wire.
void RefreshUpToProgramOne(ProgramPage& p, int source) {
    p.page.m_source->setCurrentIndex(source);
    QTest::mouseClick(p.page.m_refresh, Qt::LeftButton);
    const uint8_t number = uint8_t(source + 1);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, 0x24);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{number}));
    p.fx.FeedReply(0x24, {number, 0});
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, 0x33);
    std::vector<uint8_t> config(74, 0);
    config[0] = 0x21, config[1] = 0x43;  // TS ID 4321
    config[6] = 0x10, config[7] = 0x27;  // 10.000 Mbit/s
    p.fx.FeedReply(0x33, config);
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, 0x21);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{number, 1, 0}));
}

// What the untouched Set sends after a read of three programs with the operations 1, 2, 0: 1, the count,
// the operations, then the configuration as read.
std::vector<uint8_t> SetOfThree() {
    std::vector<uint8_t> set = {1, 3, 1, 2, 0};
    std::vector<uint8_t> config(74, 0);
    config[0] = 0x21, config[1] = 0x43, config[6] = 0x10, config[7] = 0x27;
    set.insert(set.end(), config.begin(), config.end());
    return set;
}

// A read whose reply for program 2 came after its wait ran out, answered only once a second Refresh was
// under way: that reply names program 2 (or the source the first read was for) while the new read waits for
// program 1, so it is not the new read's. The new read asks and takes its own programs 1, 2 and 3, and the
// untouched Set writes what an in-time read gives.
TEST(CamIrdViewTest, AnOlderReadsLateReplyIsNotTakenByANewRead) {
    const struct {
        const char* what;
        int firstSource, secondSource;  // list indexes of the two reads
    } cases[] = {
        {"the same source", 0, 0},
        {"another source", 0, 1},
    };
    for (const auto& c : cases) {
        ProgramPage p;
        RefreshUpToProgramOne(p, c.firstSource);
        const uint8_t first = uint8_t(c.firstSource + 1), second = uint8_t(c.secondSource + 1);
        p.fx.FeedReply(0x21, DeviceProgram(first, 1, 3, 1));
        auto sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent) << c.what;
        EXPECT_EQ(sent->payload, (std::vector<uint8_t>{first, 2, 0})) << c.what;
        p.fx.FireTimer(&p.page, kWaitTimerId);  // "Operation timeout": program 2 is late
        RefreshUpToProgramOne(p, c.secondSource);
        // The first read's reply for program 2 comes now: not the program asked for.
        p.fx.FeedReply(0x21, DeviceProgram(first, 2, 3, 1));
        EXPECT_FALSE(p.fx.TakeSentPacket()) << c.what;
        EXPECT_TRUE(p.page.IsBusy()) << c.what;
        // The new read's own replies.
        const uint8_t operations[] = {1, 2, 0};
        for (uint8_t n = 1; n <= 3; ++n) {
            p.fx.FeedReply(0x21, DeviceProgram(second, n, 3, operations[n - 1]));
            sent = p.fx.TakeSentPacket();
            ASSERT_TRUE(sent) << c.what << n;
            if (n < 3)
                EXPECT_EQ(sent->payload, (std::vector<uint8_t>{second, uint8_t(n + 1), 0})) << c.what;
            else
                EXPECT_EQ(sent->command, 2) << c.what;  // the version request ends the read
        }
        ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 3) << c.what;
        EXPECT_EQ(p.page.m_programs->topLevelItem(0)->text(1), QString("S%1P1").arg(second)) << c.what;
        EXPECT_EQ(p.page.m_programs->topLevelItem(0)->text(2), "0B31") << c.what;
        EXPECT_EQ(p.page.m_programs->topLevelItem(1)->text(7), "CI-2") << c.what;
        QTest::mouseClick(p.page.m_sendSelection, Qt::LeftButton);
        sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent) << c.what;
        EXPECT_EQ(sent->command, 0x22);
        EXPECT_EQ(sent->payload, SetOfThree()) << c.what;
    }
}

// A reply naming another program than the one asked for is not the awaited one: it is not stored in the
// read and the read waits on; the reply naming the program asked for carries it on.
TEST(CamIrdViewTest, AReplyNamingAnotherProgramWaitsForTheOneAskedFor) {
    ProgramPage p;
    RefreshUpToProgramOne(p, 0);
    p.fx.FeedReply(0x21, DeviceProgram(1, 1, 3, 1));
    EXPECT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{1, 2, 0}));
    p.fx.FeedReply(0x21, DeviceProgram(1, 3, 3, 0));  // program 3 while 2 is asked for
    EXPECT_FALSE(p.fx.TakeSentPacket());
    p.fx.FeedReply(0x21, DeviceProgram(1, 2, 3, 2));
    EXPECT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{1, 3, 0}));
    p.fx.FeedReply(0x21, DeviceProgram(1, 3, 3, 0));
    EXPECT_EQ(p.fx.TakeSentPacket()->command, 2);
    QTest::mouseClick(p.page.m_sendSelection, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, SetOfThree());
}

}  // namespace cam_ird_view_test
}  // namespace nms
