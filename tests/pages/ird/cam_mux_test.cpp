#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "devices/device_record.h"
#include "page_fixture.h"
#include "pages/ird/cam_mux_view.h"
#include "pages/mux/edit_program_dlg.h"
#include "reply_chain.h"

namespace nms {
namespace cam_mux_test {

using test::PageFixture;

std::vector<uint8_t> Program(uint8_t number, uint8_t count, uint8_t streams) {
    std::vector<uint8_t> p = {1, number, count};
    std::vector<uint8_t> r(kCamMuxRecordSize, 0);
    r[1] = 'I';
    r[33] = 'O';
    r[34] = uint8_t('0' + number);
    r[67] = number;
    r[71] = 0x00, r[72] = 0x01;
    r[77] = streams;
    for (int s = 0; s < streams; ++s) {
        r[size_t(78 + 51 * s)] = 0x02;
        r[size_t(78 + 51 * s + 3)] = uint8_t(0x10 + s), r[size_t(78 + 51 * s + 4)] = 0x01;
    }
    r[1710] = 3;  // three program ECM entries from CA-table entry 0
    r[1712] = 0x20, r[1713] = 0x01;
    p.insert(p.end(), r.begin(), r.end());
    return p;
}

// What the simulated input answers besides the program records.
struct InputReplies {
    std::vector<uint8_t> caTable = {1, 2, 0x0b, 0x00, 0xe1, 0x00, 0x06, 0x00, 0x00, 0x20};
    std::vector<uint8_t> cat = {1, 1, 1, 0x30, 0x00};
    std::function<void(std::vector<uint8_t>&)> program;  // changes each program reply
    bool repeated = false;  // each program reply comes twice, then one naming a program not asked for
};

struct MuxPage {
    PageFixture fx{0x5176};
    Ccam_ird_mux page;
    explicit MuxPage(uint32_t version = 0x00000104) {
        fx.Device()->version.store(version);
        fx.Bind(&page);
        EXPECT_EQ(fx.TakeSentPacket()->command, kCmdCamIrdCat);  // showing refreshes
        fx.FireTimer(&page, kWaitTimerId);
    }
    void Read(uint8_t count, uint8_t streams, const InputReplies& replies = {}) {
        QTest::mouseClick(page.m_parse, Qt::LeftButton);
        EXPECT_EQ(fx.TakeSentPacket()->payload, (std::vector<uint8_t>{1, 1, 0}));
        fx.FeedReply(kCmdCamIrdParse, {1, count});
        EXPECT_EQ(fx.TakeSentPacket()->command, kCmdCamIrdCat);
        fx.FeedReply(kCmdCamIrdCat, replies.caTable);
        EXPECT_EQ(fx.TakeSentPacket()->command, kCmdCamMuxCat);
        fx.FeedReply(kCmdCamMuxCat, replies.cat);
        EXPECT_EQ(fx.TakeSentPacket()->command, kCmdCamIrdConfig);
        std::vector<uint8_t> config(kCamOutputConfigSize, 0);
        config[10] = 0x00, config[11] = 0x0b;
        config[14] = 0x02;  // EMM not passed
        fx.FeedReply(kCmdCamIrdConfig, config);
        for (uint8_t n = 1; n <= count; ++n) {
            auto sent = fx.TakeSentPacket();
            ASSERT_TRUE(sent);
            EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1, n, 0}));
            std::vector<uint8_t> reply = Program(n, count, streams);
            if (replies.program)
                replies.program(reply);
            fx.FeedReply(kCmdCamIrdProgram, reply);
            if (replies.repeated && n < count) {
                fx.FeedReply(kCmdCamIrdProgram, reply);
                ASSERT_TRUE(page.IsBusy());
            }
        }
        EXPECT_EQ(fx.TakeSentPacket()->command, 0x02);
        EXPECT_FALSE(page.IsBusy());
    }
};

// The CAT reply of the showing refresh after its wait ran out is taken as in time: the chain goes on with
// the CAT request, under a wait of its own; a second copy then changes nothing.
TEST(CamMuxTest, ALateReplyCarriesTheChainOn) {
    MuxPage p;  // the refresh timed out
    p.fx.FeedReply(kCmdCamIrdCat, {1, 1, 0x0b, 0x00, 0xe1, 0x00});
    EXPECT_EQ(p.page.Logic().CaSystemId(0, 0), 0x0b00);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamMuxCat);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1}));
    EXPECT_TRUE(p.page.IsBusy());
    p.fx.FeedReply(kCmdCamIrdCat, {1, 1, 0x0c, 0x00, 0xe1, 0x00});
    EXPECT_EQ(p.page.Logic().CaSystemId(0, 0), 0x0b00);
    EXPECT_FALSE(p.fx.TakeSentPacket());
}

using test::ReplyCase;

struct ChainRun {
    std::vector<std::vector<uint8_t>> requests;  // command, then payload bytes (at most 3)
    bool lateWaits = true;
    int rows = 0;
    std::vector<uint8_t> set;         // the untouched Set's 0x34 payload
    std::vector<uint8_t> operations;  // and the 0x22 payload that follows it
    std::string message;              // what Set showed instead
};

// A Parse of the RF input, the reply of step `at` (0 parse, 1 CA table, 2 CAT, 3 configuration, 4.. the
// programs) handled as `how` says, then an untouched Set.
ChainRun RunChain(const std::vector<std::vector<uint8_t>>& programs, int at, ReplyCase how) {
    ChainRun run;
    MuxPage p;
    std::vector<uint8_t> config(kCamOutputConfigSize, 0);
    config[0] = 0x77, config[1] = 0x77;  // TS ID 7777
    config[2] = 0x01, config[3] = 0x02;  // network ID 0201
    config[6] = 0x10, config[7] = 0x27;  // 10.000 Mbit/s
    std::vector<test::ChainReply> replies = {{kCmdCamIrdParse, {1, uint8_t(programs.size())}},
                                             {kCmdCamIrdCat, {1, 1, 0x0b, 0x00, 0xe1, 0x00}},
                                             {kCmdCamMuxCat, {1, 1, 0, 0x30, 0x00}},
                                             {kCmdCamIrdConfig, config}};
    for (const auto& program : programs)
        replies.push_back({kCmdCamIrdProgram, program});
    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    const test::ChainPlay play = test::PlayChain(p.fx, p.page, replies, at, how);
    run.requests = test::RequestHeads(play.sent, 3);
    run.lateWaits = play.lateWaits;
    run.rows = p.page.m_programs->topLevelItemCount();
    const test::WriteOutcome set = test::PressWrite(p.fx, p.page.m_setConfig);
    run.message = set.message;
    if (set.sent) {
        run.set = set.sent->payload;
        p.fx.FeedReply(kCmdCamMuxWriteConfig, {});
        if (auto ops = p.fx.TakeSentPacket())
            run.operations = ops->payload;
    }
    return run;
}

// Every step of the read late, missing or twice: late gives the same requests (under a wait), rows and
// Set bytes as in time; missing leaves Set refused with nothing sent; a copy changes nothing. Replies
// naming no program (program 0 with a zeroed record, empty, too short) answer the program asked for, so
// byte-identical ones to different requests all count. Program 0 is the device's word that there is none
// to read; an empty or short reply, or one naming its program without the record, leaves that program
// unread, so Set writes nothing.
TEST(CamMuxTest, EveryStepOfTheReadLateMissingOrTwice) {
    std::vector<std::vector<uint8_t>> programs = {Program(1, 3, 1), Program(2, 3, 1), Program(3, 3, 1)};
    for (uint8_t n = 0; n < 3; ++n)
        programs[n][3] = uint8_t(n + 1);  // operations CI-1, CI-2, Delete
    const std::vector<std::vector<uint8_t>> requests = {
        {0x20, 1, 1, 0}, {0x24, 1},       {0x25, 1},       {0x33, 1},
        {0x21, 1, 1, 0}, {0x21, 1, 2, 0}, {0x21, 1, 3, 0}, {2}};
    std::vector<uint8_t> set(kCamOutputConfigSize, 0);
    set[0] = 0x77, set[1] = 0x77, set[2] = 0x01, set[3] = 0x02, set[6] = 0x10, set[7] = 0x27;
    const ChainRun inTime = RunChain(programs, -1, ReplyCase::kInTime);
    EXPECT_EQ(inTime.requests, requests);
    EXPECT_EQ(inTime.rows, 3);
    EXPECT_EQ(inTime.set, set);
    EXPECT_EQ(inTime.operations, (std::vector<uint8_t>{1, 3, 1, 2, 3}));
    for (int at = 0; at < 7; ++at) {
        const ChainRun late = RunChain(programs, at, ReplyCase::kLate);
        EXPECT_EQ(late.requests, requests) << "late at " << at;
        EXPECT_TRUE(late.lateWaits) << "late at " << at;
        EXPECT_EQ(late.rows, 3) << "late at " << at;
        EXPECT_EQ(late.set, set) << "late at " << at;
        const ChainRun twice = RunChain(programs, at, ReplyCase::kTwice);
        EXPECT_EQ(twice.requests, requests) << "twice at " << at;
        EXPECT_EQ(twice.set, set) << "twice at " << at;
        EXPECT_EQ(twice.operations, inTime.operations) << "twice at " << at;
        const ChainRun missing = RunChain(programs, at, ReplyCase::kMissing);
        EXPECT_TRUE(missing.set.empty()) << "missing at " << at;
        EXPECT_EQ(missing.message, "Please press 'Refresh' to read the device's settings before Set.") << at;
    }
    std::vector<uint8_t> zeroed = Program(0, 3, 0);
    std::fill(zeroed.begin() + 3, zeroed.end(), 0);
    for (const auto& unnamed : {zeroed, std::vector<uint8_t>{}, std::vector<uint8_t>{1}}) {
        const ChainRun run = RunChain({programs[0], unnamed, unnamed}, -1, ReplyCase::kInTime);
        EXPECT_EQ(run.requests, requests) << unnamed.size();
        if (unnamed == zeroed) {
            EXPECT_EQ(run.set, set);
        } else {
            EXPECT_TRUE(run.set.empty()) << unnamed.size();
            EXPECT_EQ(run.message, "Please press 'Refresh' to read the device's settings before Set.");
        }
    }
    const ChainRun bare = RunChain({programs[0], {1, 2, 3}, programs[2]}, -1, ReplyCase::kInTime);
    EXPECT_EQ(bare.requests, requests);
    EXPECT_TRUE(bare.set.empty());
    EXPECT_EQ(bare.message, "Please press 'Refresh' to read the device's settings before Set.");
}

TEST(CamMuxTest, ReadsTheInputAndWarnsOldSoftwareOnce) {
    MuxPage p(0x00000a03);  // software 3.10
    p.Read(2, 3);
    ASSERT_EQ(p.fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(p.fx.Prompt().shown[0].text, "Please Update SW version 30a to >= 3.16");
    ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 2);
    EXPECT_EQ(p.page.m_programs->topLevelItem(0)->text(1), "($)O1");
    EXPECT_EQ(p.page.m_cas1->text(), "CI-1 CAS ID:0X0B00");
    EXPECT_TRUE(p.page.m_pass[0]->isChecked());
    EXPECT_FALSE(p.page.m_pass[1]->isChecked());
    ASSERT_EQ(p.page.m_cat->topLevelItemCount(), 1);
    EXPECT_EQ(p.page.m_cat->topLevelItem(0)->text(1), "0600");  // CA-table entry 1, read big-endian
}

TEST(CamMuxTest, ASecondCopyOfAProgramReplyIsIgnored) {
    MuxPage p;
    InputReplies replies;
    replies.repeated = true;
    p.Read(3, 1, replies);
    ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 3);
    EXPECT_EQ(p.page.m_programs->topLevelItem(2)->text(1), "($)O3");  // the last program is read
}

// A program reply naming no program the table holds (outside 1..128) answers the program asked for: the
// read goes on to the next number and the reply is not stored.
TEST(CamMuxTest, AReplyCarryingAnotherProgramMovesTheReadOn) {
    const struct {
        const char* what;
        std::vector<uint8_t> numbers;  // the program each reply carries, in order
        std::vector<QString> names;    // the rows' names ("" for a row no reply filled)
        std::vector<QString> sids;
    } cases[] = {
        {"program 200 for 2", {1, 200, 3}, {"($)O1", "", "($)O3"}, {"0001", "0000", "0003"}},
    };
    for (const auto& c : cases) {
        MuxPage p;
        InputReplies replies;
        replies.program = [&](std::vector<uint8_t>& reply) {
            reply = Program(c.numbers[size_t(reply[1] - 1)], 3, 1);
        };
        p.Read(3, 1, replies);  // asks for 1, 2 and 3, then the version
        ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 3) << c.what;
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(p.page.m_programs->topLevelItem(row)->text(1), c.names[size_t(row)]) << c.what << row;
            EXPECT_EQ(p.page.m_programs->topLevelItem(row)->text(2), c.sids[size_t(row)]) << c.what << row;
        }
    }
}

// A Parse reads the input anew: a program its read does not bring (here 200 answers the request for 2)
// shows and writes nothing of the read before.
TEST(CamMuxTest, AProgramTheReadDoesNotBringKeepsNothingOfAnEarlierRead) {
    MuxPage p;
    InputReplies earlier;
    earlier.program = [](std::vector<uint8_t>& reply) { reply[3] = 2; };  // every program "CI-2"
    p.Read(3, 1, earlier);
    InputReplies replies;
    replies.program = [](std::vector<uint8_t>& reply) {
        reply[3] = 1;  // "CI-1"
        if (reply[1] == 2)
            reply[1] = 200;
    };
    p.Read(3, 1, replies);
    ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 3);
    EXPECT_EQ(p.page.m_programs->topLevelItem(1)->text(1), "");
    EXPECT_EQ(p.page.m_programs->topLevelItem(1)->text(2), "0000");
    QTest::mouseClick(p.page.m_setConfig, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, 0x34);
    p.fx.FeedReply(0x34, {});
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, 0x22);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1, 3, 1, 0, 1}));
}

// Counts beyond their containers are clamped: 20 EMM entries in the CAT, 20 ECM entries a program and a
// stream, 32 streams; CA-table entries are read as far as the reply goes (later indexes read as 0).
TEST(CamMuxTest, OversizedCountsAreClampedToTheirContainers) {
    MuxPage p;
    InputReplies replies;
    replies.caTable = {1, 200, 0x0b, 0x00, 0xe1, 0x00};
    replies.cat = {1, 200, 0, 0x30, 0x00};
    replies.program = [](std::vector<uint8_t>& reply) {
        uint8_t* r = reply.data() + 3;
        r[77] = 200;      // streams
        r[78 + 5] = 255;  // ECM entries of stream 1
        r[1710] = 255;    // program ECM entries
        for (int i = 0; i < 21; ++i)
            r[1712 + 2 * i] = uint8_t(i + 1);
    };
    p.Read(1, 1, replies);
    ASSERT_EQ(p.page.m_cat->topLevelItemCount(), 20);
    EXPECT_EQ(p.page.m_cat->topLevelItem(0)->text(1), "0B00");
    EXPECT_EQ(p.page.m_cat->topLevelItem(1)->text(1), "0000");  // beyond the CA table that arrived
    ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 1);
    EXPECT_EQ(p.page.m_programs->topLevelItem(0)->text(5), "20");
    p.page.m_programs->setCurrentItem(p.page.m_programs->topLevelItem(0));
    p.page.OnClickProgramList();
    EXPECT_EQ(p.page.m_elements->topLevelItemCount(), 32);
    EXPECT_EQ(p.page.m_elements->topLevelItem(0)->text(4).split('/').size(), 20);
    EXPECT_EQ(p.page.m_programEcm->topLevelItemCount(), 20);
    p.page.m_runEdit = [](CEditProgramDlg& dialog) {
        EXPECT_EQ(dialog.m_fields.ecmPids[19], 20);
        return false;
    };
    p.page.OnDblClickProgramList();
    EXPECT_FALSE(p.fx.TakeSentPacket());
}

TEST(CamMuxTest, EcmSelectionAndProgramEdit) {
    MuxPage p;
    p.Read(1, 3);
    p.page.m_programs->setCurrentItem(p.page.m_programs->topLevelItem(0));
    p.page.OnClickProgramList();
    ASSERT_EQ(p.page.m_programEcm->topLevelItemCount(), 3);
    p.page.m_programEcm->setCurrentItem(p.page.m_programEcm->topLevelItem(2));
    p.page.OnDblClickProgramEcmList();
    EXPECT_EQ(p.page.Logic().Program(0, 0).Mask(), 4u);
    EXPECT_EQ(p.page.m_programEcm->topLevelItem(2)->text(0), "$3");
    p.page.OnDblClickProgramEcmList();
    EXPECT_EQ(p.page.Logic().Program(0, 0).Mask(), 0u);
    p.page.OnDblClickProgramEcmList();

    QTest::mouseClick(p.page.m_setEcm, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload.size(), 18u);
    EXPECT_EQ(sent->payload[2], 4);
    p.fx.FeedReply(kCmdCamMuxEcm, {});

    p.page.m_runEdit = [](CEditProgramDlg& dialog) {
        EXPECT_EQ(dialog.m_fields.name, "O1");
        EXPECT_EQ(dialog.m_fields.pmtPid, "100");
        EXPECT_EQ(dialog.m_fields.elementLabels[0], "02 MPEG-2 Video");
        dialog.m_fields.name = "New";
        dialog.m_fields.serviceId = "300";
        return true;
    };
    p.page.OnDblClickProgramList();
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamIrdWriteProgram);
    EXPECT_EQ(sent->payload.size(), 2u + kCamMuxRecordSize);
    const uint8_t* r = sent->payload.data() + 2;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 33)), "New");
    EXPECT_EQ(r[67] | r[68] << 8, 300);
    EXPECT_EQ(r[78 + 3], 0x10);        // stream 1 kept
    EXPECT_EQ(r[78 + 51 * 3 + 3], 0);  // streams beyond the count are 0
}

TEST(CamMuxTest, WritingTheConfigurationAnswersTheDevicesRecordRequests) {
    MuxPage p;
    p.Read(2, 1);
    p.page.m_pass[1]->setChecked(true);  // now pass EMM
    QTest::mouseClick(p.page.m_setConfig, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdCamMuxWriteConfig);
    EXPECT_EQ(sent->payload[14], 0);
    p.fx.FeedReply(kCmdCamMuxWriteConfig, {});
    sent = p.fx.TakeSentPacket();
    EXPECT_EQ(sent->command, kCmdCamIrdSelection);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1, 2, 0, 0}));
    for (uint8_t k = 0; k < 2; ++k) {
        p.fx.FeedReply(kCmdCamMuxNextRecord, {});
        sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->command, kCmdCamIrdProgram);
        EXPECT_EQ(sent->payload[1], k);
        EXPECT_EQ(sent->payload.size(), 2u + kCamMuxRecordSize);
    }
    p.fx.FeedReply(kCmdCamMuxNextRecord, {});
    EXPECT_FALSE(p.fx.TakeSentPacket());
    p.fx.FeedReply(kCmdCamIrdSelection, {0, 0x20, 0, 0, 5, 0, 3, 0});
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text,
              "Warning:Too many channels,Can not output some channels,5,3");
    EXPECT_FALSE(p.page.IsBusy());

    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    p.fx.TakeSentPacket();
    p.fx.FeedReply(kCmdCamIrdParse, {1, 0});
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "RF:no input.");
}

// Chooses a program row's operation ("Bypass", "CI-1", "CI-2", "Delete") as the operator does.
void Operate(MuxPage& p, int row, int operation) {
    p.page.m_programs->setCurrentItem(p.page.m_programs->topLevelItem(row));
    p.page.m_operate->setCurrentIndex(operation);
    p.page.OnSelChangeOperate();
}

// The configuration write's acknowledgement comes after its wait ran out, and the operator chooses other
// operations before it comes: the selection (0x22: input, count, one operation per program) and the
// records the device then asks for (0x63, answered with 0x21) carry the operations Set took; the ones
// chosen since go with the next write.
TEST(CamMuxTest, ALateConfigurationAckWritesTheOperationsSetTook) {
    MuxPage p;
    p.Read(2, 1);
    Operate(p, 1, 2);  // CI-2
    QTest::mouseClick(p.page.m_setConfig, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->command, 0x34);
    ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    EXPECT_FALSE(p.page.IsBusy());
    Operate(p, 0, 1);  // CI-1
    Operate(p, 1, 3);  // Delete
    EXPECT_FALSE(p.fx.TakeSentPacket());

    p.fx.FeedReply(0x34, {});  // late
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, 0x22);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1, 2, 0, 2}));
    const uint8_t operations[] = {0, 2};
    for (uint8_t k = 0; k < 2; ++k) {
        p.fx.FeedReply(0x63, {});
        sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->command, 0x21);
        ASSERT_EQ(sent->payload.size(), 2u + kCamMuxRecordSize);
        EXPECT_EQ(sent->payload[1], k);
        EXPECT_EQ(sent->payload[2], operations[k]);
    }
    p.fx.FeedReply(0x22, {0, 0});
    EXPECT_FALSE(p.page.IsBusy());

    QTest::mouseClick(p.page.m_setConfig, Qt::LeftButton);
    ASSERT_TRUE(p.fx.TakeSentPacket());
    p.fx.FeedReply(0x34, {});
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1, 2, 1, 3}));
}

// A program reply as the device sends it: input number, program number, count, then the 2013-byte record
// with its operation at 0, input name "In00n" from 1, output name "Out00n" from 33 and service id 3000 + n
// at 67.
std::vector<uint8_t> DeviceProgram(uint8_t input, uint8_t number, uint8_t count, uint8_t operation) {
    std::vector<uint8_t> p(3 + 2013, 0);
    p[0] = input, p[1] = number, p[2] = count;
    p[3] = operation;
    const std::string in = "In00" + std::to_string(number), out = "Out00" + std::to_string(number);
    std::copy(in.begin(), in.end(), p.begin() + 3 + 1);
    std::copy(out.begin(), out.end(), p.begin() + 3 + 33);
    const unsigned sid = 3000u + number;
    p[3 + 67] = uint8_t(sid & 0xff), p[3 + 68] = uint8_t(sid >> 8);
    return p;
}

// A Refresh of input tab `input` up to the request for program 1 (CA table, CAT and configuration
// answered).
void RefreshUpToProgramOne(MuxPage& p, int input) {
    p.page.m_tabs->blockSignals(true);
    p.page.m_tabs->setCurrentIndex(input);
    p.page.m_tabs->blockSignals(false);
    QTest::mouseClick(p.page.m_refresh, Qt::LeftButton);
    const uint8_t number = uint8_t(input + 1);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, 0x24);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{number}));
    p.fx.FeedReply(0x24, {number, 0});
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, 0x25);
    p.fx.FeedReply(0x25, {number, 0, 0});
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, 0x33);
    p.fx.FeedReply(0x33, std::vector<uint8_t>(74, 0));
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, 0x21);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{number, 1, 0}));
}

// A read whose reply for program 2 came after its wait ran out, answered only once a second Refresh (of the
// same input, or after a switch to the other tab) was under way: the reply names program 2 of the first
// read's input while the new read waits for program 1, so it is not the new read's. The new read takes its
// own three programs; the untouched Set sends the operations read (0x22 with input, count 3, 00 01 02) and
// answers the device's first record request with program 1's record.
TEST(CamMuxTest, AnOlderReadsLateReplyIsNotTakenByANewRead) {
    const struct {
        const char* what;
        int firstInput, secondInput;
    } cases[] = {
        {"RF then RF", 0, 0},
        {"RF then ASI", 0, 1},
    };
    for (const auto& c : cases) {
        MuxPage p;
        RefreshUpToProgramOne(p, c.firstInput);
        const uint8_t first = uint8_t(c.firstInput + 1), second = uint8_t(c.secondInput + 1);
        p.fx.FeedReply(0x21, DeviceProgram(first, 1, 3, 0));
        auto sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent) << c.what;
        EXPECT_EQ(sent->payload, (std::vector<uint8_t>{first, 2, 0})) << c.what;
        p.fx.FireTimer(&p.page, kWaitTimerId);  // "Operation timeout": program 2 is late
        RefreshUpToProgramOne(p, c.secondInput);
        p.fx.FeedReply(0x21, DeviceProgram(first, 2, 3, 1));  // the first read's late reply
        EXPECT_FALSE(p.fx.TakeSentPacket()) << c.what;
        EXPECT_TRUE(p.page.IsBusy()) << c.what;
        for (uint8_t n = 1; n <= 3; ++n) {
            p.fx.FeedReply(0x21, DeviceProgram(second, n, 3, uint8_t(n - 1)));
            sent = p.fx.TakeSentPacket();
            ASSERT_TRUE(sent) << c.what << n;
            if (n < 3)
                EXPECT_EQ(sent->payload, (std::vector<uint8_t>{second, uint8_t(n + 1), 0})) << c.what;
            else
                EXPECT_EQ(sent->command, 2) << c.what;
        }
        ASSERT_EQ(p.page.m_programs->topLevelItemCount(), 3) << c.what;
        EXPECT_EQ(p.page.m_programs->topLevelItem(0)->text(1), "Out001") << c.what;
        QTest::mouseClick(p.page.m_setConfig, Qt::LeftButton);
        sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent) << c.what;
        EXPECT_EQ(sent->command, 0x34) << c.what;
        p.fx.FeedReply(0x34, {});
        sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent) << c.what;
        EXPECT_EQ(sent->command, 0x22) << c.what;
        EXPECT_EQ(sent->payload, (std::vector<uint8_t>{second, 3, 0, 1, 2})) << c.what;
        p.fx.FeedReply(0x63, {});
        sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent) << c.what;
        EXPECT_EQ(sent->command, 0x21) << c.what;
        ASSERT_EQ(sent->payload.size(), 2015u) << c.what;
        EXPECT_EQ(sent->payload[0], second) << c.what;
        EXPECT_EQ(sent->payload[1], 0) << c.what;
        const std::vector<uint8_t> record = DeviceProgram(second, 1, 3, 0);
        EXPECT_TRUE(std::equal(record.begin() + 3, record.end(), sent->payload.begin() + 2)) << c.what;
        EXPECT_EQ(sent->payload[2 + 67], 0xb9) << c.what;  // service 3001
        EXPECT_EQ(sent->payload[2 + 68], 0x0b) << c.what;
    }
}

// A reply naming another program than the one asked for is not the awaited one: the read waits on for the
// program it asked for.
TEST(CamMuxTest, AReplyNamingAnotherProgramWaitsForTheOneAskedFor) {
    MuxPage p;
    RefreshUpToProgramOne(p, 0);
    p.fx.FeedReply(0x21, DeviceProgram(1, 1, 3, 0));
    EXPECT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{1, 2, 0}));
    p.fx.FeedReply(0x21, DeviceProgram(1, 3, 3, 2));  // program 3 while 2 is asked for
    EXPECT_FALSE(p.fx.TakeSentPacket());
    p.fx.FeedReply(0x21, DeviceProgram(1, 2, 3, 1));
    EXPECT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{1, 3, 0}));
    p.fx.FeedReply(0x21, DeviceProgram(1, 3, 3, 2));
    EXPECT_EQ(p.fx.TakeSentPacket()->command, 2);
    EXPECT_EQ(p.page.m_programs->topLevelItem(1)->text(6), "CI-1");
    EXPECT_EQ(p.page.m_programs->topLevelItem(2)->text(6), "CI-2");
}

}  // namespace cam_mux_test
}  // namespace nms
