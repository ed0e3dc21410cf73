// The three scrambler pages against the simulated devices over real UDP, through the network thread and
// the GUI hand-off, as devsim serves them: each reads its programs, takes a scrambling choice and an AC
// table edit and writes them. With NMS_SHOT_DIR set, each page is saved there as a picture.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "devices/device_record.h"
#include "live_page_test.h"
#include "pagebase/lamp.h"
#include "pages/scrambler/ac_edit_dlg.h"
#include "pages/scrambler/ac_list_dlg.h"
#include "pages/scrambler/ac_table_dlg.h"
#include "pages/scrambler/check_tree_ctrl.h"
#include "pages/scrambler/qam4_sas_view.h"
#include "pages/scrambler/scramble_view.h"
#include "pages/scrambler/scrambler_qam_view.h"
#include "scrambler_device_sim.h"

namespace nms {
namespace scrambler_e2e_test {

class ScramblerEndToEnd : public test::LivePageTest {
protected:
    template <class Page>
    Page* Open(uint16_t type, int pageParam, uint32_t version = 0x0010) {
        scrambler = std::make_shared<test::ScramblerSimDevice>(type);
        live = std::make_unique<test::LiveDevice>(type, 93);
        auto s = scrambler;
        live->SetHandler([s](const test::SimPacket& p) -> std::optional<test::SimReply> {
            if (auto reply = s->Handle(p.command, p.b, p.c, p.payload))
                return test::SimReply{p.command, reply->payload, reply->b, reply->c};
            return std::nullopt;
        });
        EXPECT_TRUE(live->Start());
        live->Device()->version.store(version);
        return Bind<Page>(pageParam, 1100, 720);
    }
    static bool AddEntry(CAcEditDlg& e) {
        e.m_nameEdit->setText("e2e");
        e.m_dataEdit->setText("0102");
        e.OnOK();
        return true;
    }
    // The AC list or table dialog with one more entry, closed with OK.
    static bool AddToList(CAcListDlg& d) {
        d.m_runEdit = AddEntry;
        d.OnAdd();
        d.OnOK();
        return true;
    }
    static bool AddToTable(CAcTableDlg& d) {
        d.OnInitDialog();
        d.m_runEdit = AddEntry;
        d.OnAdd();
        d.OnOK();
        return true;
    }

    std::shared_ptr<test::ScramblerSimDevice> scrambler;
};

TEST_F(ScramblerEndToEnd, QamScrambler) {
    auto* p = Open<Scrambler_qam>(0x3102, 0);
    ASSERT_EQ(p->m_root->childCount(), 3);
    p->m_tree->ClickCheckImage(p->m_root->child(2));  // program 3: 2 -> 3
    p->m_runAcList = AddToList;
    p->m_acTable->click();
    Click(p->m_set);
    EXPECT_TRUE(live->Prompt().shown.empty());
    const auto& marks = scrambler->Marks();
    EXPECT_TRUE(marks[0x301 / 8] & (0x80 >> (0x301 % 8)));
    EXPECT_EQ(scrambler->AcTables()[0][1], 3);  // three entries in table 1
    Click(p->m_refresh);
    EXPECT_EQ(p->m_acIndex->count(), 3);
    Shot("scrambler_qam");
}

TEST_F(ScramblerEndToEnd, StandAloneScrambler) {
    auto* p = Open<CScrambleView>(0x3101, 0);
    ASSERT_EQ(p->m_root->childCount(), 2);
    p->m_tree->ClickCheckImage(p->m_root->child(0)->child(4));  // audio of program 1: 1 -> 2
    p->m_runAcList = AddToList;
    p->m_acTable->click();
    Click(p->m_set);
    EXPECT_TRUE(live->Prompt().shown.empty());
    EXPECT_EQ(scrambler->Block()[856], 0x3);  // program 1: both elements checked
    EXPECT_EQ(scrambler->AcTables()[0][1], 3);
    Click(p->m_refresh);
    Shot("scramble_view");
}

TEST_F(ScramblerEndToEnd, ScramblingQamModulator) {
    auto* p = Open<Cqam4_sas>(0x4144, 0);
    QTreeWidgetItem* a = p->m_tree->topLevelItem(0);
    ASSERT_EQ(a->childCount(), 2);
    p->m_tree->ClickCheckImage(a->child(0));  // 2 -> 3
    Click(p->m_set);
    EXPECT_EQ(scrambler->Channels()[0][0][0], 2);
    p->m_runAcTable = AddToTable;
    p->m_acTable->click();
    WaitIdle();
    EXPECT_EQ(scrambler->AcTables()[0][2], 3);
    EXPECT_TRUE(live->Prompt().shown.empty());
    Click(p->m_get);
    p->m_tree->setCurrentItem(p->m_tree->topLevelItem(0)->child(0));
    p->OnClickTree(p->m_tree->topLevelItem(0)->child(0));
    Shot("qam4_sas");
}

// The scrambling modulators whose program read once stopped part-way (0x4154, 0x4164, 0x4117): the
// program reply that never came keeps Set from writing, a read that completes frees it again, and a program
// reply that comes after its wait ran out carries the read on.
TEST_F(ScramblerEndToEnd, ScramblingModulatorProgramReadStoppedOrLate) {
    const struct {
        uint16_t type;
        int pageParam;
    } cases[] = {{0x4154, 17}, {0x4164, 18}, {0x4117, 98}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageParam);
        test::ScramblerSimQuirks silent;
        ASSERT_TRUE(test::ScramblerSimDevice::ParseQuirk("silent-program:0.1", &silent));
        auto quiet = std::make_shared<bool>(false);
        auto sim = std::make_shared<test::ScramblerSimDevice>(c.type);
        auto silentSim = std::make_shared<test::ScramblerSimDevice>(c.type, silent);
        scrambler = sim;
        live = std::make_unique<test::LiveDevice>(c.type, 94);
        live->SetHandler([=](const test::SimPacket& p) -> std::optional<test::SimReply> {
            if (auto reply = (*quiet ? silentSim : sim)->Handle(p.command, p.b, p.c, p.payload))
                return test::SimReply{p.command, reply->payload, reply->b, reply->c};
            return std::nullopt;
        });
        ASSERT_TRUE(live->Start());
        auto* p = Bind<Cqam4_sas>(c.pageParam, 1100, 720);
        ASSERT_EQ(p->m_tree->topLevelItem(0)->childCount(), 2);
        const int writes = sim->Writes();

        // Channel A's second program is never answered: the wait runs out.
        const int index = live->SimIndex();
        const auto askedFor = [&](uint8_t channel, uint8_t program) {
            int n = 0;
            for (const test::SimPacket& sent : live->Sim().Requests(index))
                n += sent.command == 0x21 && sent.payload.size() >= 2 && (sent.payload[0] & 3) == channel &&
                     sent.payload[1] == program;
            return n;
        };
        const int silentAsked = askedFor(0, 1);
        *quiet = true;
        p->m_get->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return askedFor(0, 1) > silentAsked; }, 10000));
        EXPECT_TRUE(p->IsBusy());
        p->OnTimer(kWaitTimerId);
        EXPECT_FALSE(p->IsBusy());
        p->m_tree->setCurrentItem(p->m_tree->topLevelItem(0)->child(1));
        p->OnClickTree(p->m_tree->topLevelItem(0)->child(1));
        p->m_set->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !live->Prompt().shown.empty(); }, 10000));
        EXPECT_EQ(test::LastBox(live->Prompt()).text,
                  "Please press 'Get' to read the device's settings before Set.");
        EXPECT_EQ(sim->Writes() + silentSim->Writes(), writes);
        Shot(("qam4_sas_" + std::to_string(c.pageParam) + "_stopped").c_str());

        // Every program reply late, the first one (1.5 s) after its wait ran out: the read goes on and ends.
        *quiet = false;
        const int programs = live->Sim().RequestCount(index, 0x21);
        live->Sim().SetReplyDelay(index, 0x21, std::chrono::milliseconds(400));
        live->Sim().DelayNthReply(index, 0x21, 1, std::chrono::milliseconds(1500));
        p->m_get->click();
        ASSERT_TRUE(Received(0x21, programs + 1));
        p->OnTimer(kWaitTimerId);
        EXPECT_FALSE(p->IsBusy());
        // The late reply arrives and the read goes on under a wait again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return p->IsBusy(); }, 10000));
        WaitIdle();
        EXPECT_EQ(p->m_tree->topLevelItem(0)->childCount(), 2);
        live->Sim().SetReplyDelay(live->SimIndex(), 0x21, std::chrono::milliseconds(0));
        const auto channels = sim->Channels();
        Click(p->m_set);
        EXPECT_EQ(sim->Writes(), writes + 1);
        EXPECT_EQ(sim->Channels(), channels);
        Shot(("qam4_sas_" + std::to_string(c.pageParam) + "_late").c_str());
        page.reset();
        live.reset();
    }
}

// The IP QAM modulator as devsim composes it: its 16-QAM routing page and its scrambler page share command
// codes (0x21, 0x23, 0x24), told apart by the request; the scrambler page gets its own replies.
TEST_F(ScramblerEndToEnd, IpQamModulatorAsDevsimServesIt) {
    live = std::make_unique<test::LiveDevice>(0x4153, 93);
    ASSERT_TRUE(live->Start());
    auto* p = Bind<Cqam4_sas>(102, 814, 544);
    EXPECT_TRUE(live->Prompt().shown.empty()) << live->Prompt().shown.front().text;
    ASSERT_EQ(p->m_tree->topLevelItemCount(), 4);
    EXPECT_EQ(p->m_tree->topLevelItem(0)->text(0), "Output Channel 1");  // renamed by the first read
    EXPECT_GT(p->m_tree->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(p->m_ecmgPort->text(), "5000");
    EXPECT_EQ(live->Events().Count("Operation timeout"), 0);
}

// The 4-in-1 IP QAM modulator as devsim composes it: its IP input page and its scrambler page poll the same
// status (0x26), whose byte 0 carries the CAS links. The AC table of CAS 1 goes out while the device answers
// each half 1.5 s late: the transfer runs under the page's wait, so the device stays busy and no poll goes
// out meanwhile; the second half follows the first one's accept, the wait ends with the second's, the poll
// then lights ECMG1 and EMMG1 (status 0x11 or 0x13), and a Get reads the whole edited table back.
TEST_F(ScramblerEndToEnd, IpQamModulatorPollsAfterTheAcTableWentOut) {
    live = std::make_unique<test::LiveDevice>(0x4154, 93);
    ASSERT_TRUE(live->Start());
    auto* p = Bind<Cqam4_sas>(17, 1100, 720);
    EXPECT_EQ(p->m_ecmgPort->text(), "5000");
    ASSERT_EQ(p->m_acIndex->count(), 2);
    live->Sim().SetReplyDelay(live->SimIndex(), 0x51, std::chrono::milliseconds(1500));
    p->m_runAcTable = AddToTable;
    p->m_acTable->click();
    ASSERT_TRUE(p->IsBusy());
    test::DeviceSimulator& sim = live->Sim();
    const int index = live->SimIndex();
    const int polls = sim.RequestCount(index, 0x26);
    // Until the wait ends, the device hears no poll. The count is read before the page's state: a poll
    // the device already heard while the page still waits went out during the wait (the page is busy from
    // the click on, without a break). The halves the device heard by the time the wait is over are kept.
    int halvesAtIdle = -1;
    const bool idle = QTest::qWaitFor(
        [&] {
            const int heard = sim.RequestCount(index, 0x26);
            const int halves = sim.RequestCount(index, 0x51);
            if (p->IsBusy()) {
                EXPECT_EQ(heard, polls) << "a poll went out while the AC table's wait ran";
                return false;
            }
            halvesAtIdle = halves;
            return true;
        },
        20000);
    ASSERT_TRUE(idle);
    // The first half's accept sent the second half, and the wait ended only with the second's accept.
    EXPECT_EQ(halvesAtIdle, 2);
    // The next poll follows the wait and lights ECMG1 and EMMG1.
    ASSERT_TRUE(Received(0x26, polls + 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return IsLampOn(p->m_linkLamps[0]); }, 10000));
    EXPECT_TRUE(IsLampOn(p->m_linkLamps[4]));
    EXPECT_FALSE(IsLampOn(p->m_linkLamps[3]));
    live->Sim().SetReplyDelay(live->SimIndex(), 0x51, std::chrono::milliseconds(0));
    Click(p->m_get);
    ASSERT_EQ(p->m_acIndex->count(), 3);
    EXPECT_EQ(p->m_acIndex->itemText(2), "e2e");
    EXPECT_TRUE(live->Prompt().shown.empty());
    EXPECT_EQ(live->Events().Count("Operation timeout"), 0);
}

// The QAM scrambler and the stand-alone scrambler read their programs following the number a reply
// carries. A read whose second program reply comes 1.5 s late (its wait ran out first), and a newer read
// whose first program reply comes 3 s late: the older reply lands while the newer read waits for program 1,
// is stored as the program it names, and the read goes on from there and ends without program 1 of its
// own. Set then writes nothing and asks for a read; the next read in time lifts it, and Set writes what it
// wrote after the first read.
TEST_F(ScramblerEndToEnd, AnOlderReadsLateProgramReplyLeavesTheNewerReadIncomplete) {
    const struct {
        uint16_t type;
        uint8_t programWrite;
        int goesOn;  // program requests of the newer read after its first: the device holds 3 / 2 programs
        const char* message;
    } cases[] = {
        {0x3102, 0x23, 1, "Please press 'Refresh' to read the device's settings before Set."},
        {0x3101, 0x2f, 0, "Please press 'Get' to update config. before your seting(can not set '0')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CScramblerPageBase* p = c.type == 0x3102
                                    ? static_cast<CScramblerPageBase*>(Open<Scrambler_qam>(c.type, 0))
                                    : Open<CScrambleView>(c.type, 0);
        const int index = live->SimIndex();
        test::DeviceSimulator& sim = live->Sim();
        const auto written = [&] {
            std::vector<std::vector<uint8_t>> out;
            for (const test::SimPacket& sent : sim.Requests(index))
                if (sent.command == c.programWrite)
                    out.push_back(sent.payload);
            return out;
        };
        Click(p->m_set);
        ASSERT_TRUE(live->Prompt().shown.empty());
        const std::vector<std::vector<uint8_t>> inTime = written();
        ASSERT_FALSE(inTime.empty());
        const int writes = scrambler->Writes();

        const int programs = sim.RequestCount(index, 0x21);
        sim.DelayNthReply(index, 0x21, 2, std::chrono::milliseconds(1500));
        sim.DelayNthReply(index, 0x21, 3, std::chrono::milliseconds(3000));
        p->m_refresh->click();
        ASSERT_TRUE(Received(0x21, programs + 2));
        ASSERT_EQ(sim.RequestCount(index, 0x21), programs + 2);
        p->OnTimer(kWaitTimerId);  // "Operation timeout"
        p->m_refresh->click();
        // Both held replies came (the newer read's first program request is the one held 3 s).
        ASSERT_TRUE(Received(0x21, programs + 3));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim.HeldReplies(index) == 0; }, 20000));
        WaitIdle();
        // The older reply, program 2, moved the newer read on to program 3 (the last of the QAM scrambler's
        // three) or ended its program read (the stand-alone scrambler's two).
        EXPECT_EQ(sim.RequestCount(index, 0x21), programs + 3 + c.goesOn);
        const size_t shown = live->Prompt().shown.size();
        p->m_set->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return live->Prompt().shown.size() > shown; }, 10000));
        EXPECT_EQ(test::LastBox(live->Prompt()).text, c.message);
        EXPECT_EQ(scrambler->Writes(), writes);
        Shot(c.type == 0x3102 ? "scrambler_qam_older_late" : "scramble_view_older_late");

        Click(p->m_refresh);
        const size_t boxes = live->Prompt().shown.size();
        Click(p->m_set);
        EXPECT_EQ(live->Prompt().shown.size(), boxes);
        const std::vector<std::vector<uint8_t>> again = written();
        ASSERT_EQ(again.size(), 2 * inTime.size());
        EXPECT_EQ(std::vector<std::vector<uint8_t>>(again.begin() + long(inTime.size()), again.end()),
                  inTime);
        page.reset();
        live.reset();
    }
}

}  // namespace scrambler_e2e_test
}  // namespace nms
