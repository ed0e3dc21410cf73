/*
 * Tests the unsegmented PID pass-through page through PageFixture: each request's bytes, the reply
 * that completes it, and the rows the tree then shows. On the two-output multiplexer (parameter
 * 1), Get and Set run as a chain, table A then table B. Each packet is led by a selector byte that
 * the reply echoes, and a row's Out column records which table it came from. Parameter 66 adds an
 * output-mask column and a four-box edit, while parameter 0 uses a single table with no leading
 * selector byte. Add, Edit, Delete and Empty change the list through CAddPidDlg and through
 * prompts that the fixture records and answers.
 */
#include "pages/mux/mux_pid_forward_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "app/page_registry.h"
#include "modal_dialog.h"
#include "page_fixture.h"
#include "pages/mux/add_pid_dlg.h"

namespace nms {
namespace mux_pid_forward_view_test {

using test::PageFixture;
using Bytes = std::vector<uint8_t>;

// Owns the page so each test can bind it with its own parameter. Row reads the column texts of one
// top-level row and returns an empty list when that row does not exist.
class PidForwardViewTest : public ::testing::Test {
protected:
    PageFixture fx;
    std::unique_ptr<CMuxPidForwardView> page;

    // Binds the page; the Get it sends when shown is answered with an empty table (two on variant 1).
    void Open(int pageParam) {
        page = std::make_unique<CMuxPidForwardView>();
        page->resize(600, 400);
        fx.Bind(page.get(), pageParam);
        // Answers up to two Gets, because parameter 1 reads two tables and the others read one;
        // the loop stops when no packet is waiting.
        for (int i = 0; i < 2; ++i) {
            auto sent = fx.TakeSentPacket();
            if (!sent)
                break;
            Bytes reply;
            // Parameters 1 and 66 lead the reply with the request's first byte echoed, and each
            // reply then carries count 0.
            if (pageParam == 1 || pageParam == 66)
                reply.push_back(sent->payload.at(0));
            reply.push_back(0);
            fx.FeedReply(sent->command, reply);
        }
        // An empty table still completes the read, so the page must be idle before the test goes
        // on.
        ASSERT_FALSE(page->IsBusy());
    }

    QStringList Row(int row) const {
        QStringList out;
        QTreeWidgetItem* item = page->List()->topLevelItem(row);
        for (int c = 0; item && c < page->List()->columnCount(); ++c)
            out << item->text(c);
        return out;
    }
};

TEST_F(PidForwardViewTest, ShownReadsBothTablesOfTheTwoOutputMultiplexer) {
    page = std::make_unique<CMuxPidForwardView>();
    // Bound without Open so the first Get can be inspected.
    fx.Bind(page.get(), 1);
    EXPECT_EQ(page->GetButton()->text(), "Get");
    EXPECT_EQ(page->AddButton()->text(), "Add PID");
    EXPECT_EQ(page->List()->headerItem()->text(3), "Out ASI");
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdGetPidForward);
    // Table A is asked for with selector 1, and the page stays busy until table B answers.
    EXPECT_EQ(sent->payload, Bytes{1});
    EXPECT_TRUE(page->IsBusy());
    // The reply reads as echo 1, count 1, then input 2, old PID 0x01FF and new PID 0x0020.
    fx.FeedReply(kCmdGetPidForward, {1, 1, 2, 0x01, 0xFF, 0x00, 0x20});
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, Bytes{2});
    EXPECT_TRUE(page->IsBusy());
    fx.FeedReply(kCmdGetPidForward, {2, 1, 3, 0x00, 0x10, 0x1F, 0xFF});
    EXPECT_FALSE(page->IsBusy());
    ASSERT_EQ(page->List()->topLevelItemCount(), 2);
    // Input shows the byte's value, PIDs show in upper-case hex, and the echo picks Out: 1 gives
    // A, 2 gives B.
    EXPECT_EQ(Row(0), (QStringList{"2", "1FF", "20", "A"}));
    EXPECT_EQ(Row(1), (QStringList{"3", "10", "1FFF", "B"}));
}

// A time-out keeps table A's rows; table B's late reply is shown once and asks for nothing.
TEST_F(PidForwardViewTest, TimeOutKeepsTableAAndTheLateReplyIsShownOnce) {
    page = std::make_unique<CMuxPidForwardView>();
    fx.Bind(page.get(), 1);
    fx.TakeSentPacket();
    fx.FeedReply(kCmdGetPidForward, {1, 1, 2, 0x01, 0xFF, 0x00, 0x20});
    fx.TakeSentPacket();
    // The time-out after table A keeps A's row and clears the busy state.
    ASSERT_TRUE(fx.FireTimer(page.get(), kWaitTimerId));
    EXPECT_FALSE(page->IsBusy());
    EXPECT_EQ(page->List()->topLevelItemCount(), 1);
    fx.FeedReply(kCmdGetPidForward, {2, 1, 3, 0x00, 0x10, 0x1F, 0xFF});
    ASSERT_EQ(page->List()->topLevelItemCount(), 2);
    EXPECT_EQ(page->List()->topLevelItem(1)->text(2), "1FFF");
    EXPECT_EQ(page->List()->topLevelItem(1)->text(3), "B");
    EXPECT_FALSE(page->IsBusy());
    EXPECT_FALSE(fx.TakeSentPacket());
    // A further reply after the chain has ended adds nothing.
    fx.FeedReply(kCmdGetPidForward, {2, 1, 4, 0x00, 0x11, 0x00, 0x12});
    EXPECT_EQ(page->List()->topLevelItemCount(), 2);
}

// On the two-output multiplexer an echo other than 1 is output B, and table B is still asked for.
TEST_F(PidForwardViewTest, AnyEchoOtherThanOneIsOutputBAndTheExchangeGoesOn) {
    page = std::make_unique<CMuxPidForwardView>();
    fx.Bind(page.get(), 1);
    fx.TakeSentPacket();
    // Echo 9 is taken as table B, yet the page still asks for table B with selector 2.
    fx.FeedReply(kCmdGetPidForward, {9, 1, 2, 0x01, 0xFF, 0x00, 0x20});
    auto second = fx.TakeSentPacket();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->command, kCmdGetPidForward);
    EXPECT_EQ(second->payload, Bytes{2});
    // The empty table B reply adds no row, so only the B row from the first reply remains.
    fx.FeedReply(kCmdGetPidForward, {0, 0});
    EXPECT_FALSE(page->IsBusy());
    ASSERT_EQ(page->List()->topLevelItemCount(), 1);
    EXPECT_EQ(page->List()->topLevelItem(0)->text(3), "B");
}

TEST_F(PidForwardViewTest, AddThroughTheDialogThenSetBothTables) {
    Open(1);
    // Refused first (the box stays open), then accepted without a chosen output: a "B" row.
    test::WithDialog<CAddPidDlg>([this](CAddPidDlg* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Add PID");
        EXPECT_TRUE(dlg->OutputCombo()->isVisibleTo(dlg));
        EXPECT_TRUE(dlg->InputCombo()->isEnabled());
        // 0x2000 is 8192, one past the largest accepted PID, so OK is refused with a prompt.
        dlg->OldPidEdit()->setText("2000");
        dlg->NewPidEdit()->setText("10");
        EXPECT_FALSE(dlg->OnOK());
        EXPECT_TRUE(dlg->isVisible());
        ASSERT_EQ(fx.Prompt().shown.size(), 1u);
        EXPECT_EQ(fx.Prompt().shown[0].text, "PID value must be less than 8192 !");
        dlg->OldPidEdit()->setText("1ff");
        // Combo index 3 is input 4.
        dlg->InputCombo()->setCurrentIndex(3);
        EXPECT_TRUE(dlg->OnOK());
    });
    page->AddButton()->click();
    ASSERT_EQ(page->List()->topLevelItemCount(), 1);
    EXPECT_EQ(Row(0), (QStringList{"4", "1ff", "10", "B"}));

    test::WithDialog<CAddPidDlg>([](CAddPidDlg* dlg) {
        dlg->OldPidEdit()->setText("20");
        dlg->NewPidEdit()->setText("21");
        // Output index 0 sends the row to table A.
        dlg->OutputCombo()->setCurrentIndex(0);
        dlg->OnOK();
    });
    page->AddButton()->click();
    EXPECT_EQ(Row(1), (QStringList{"1", "20", "21", "A"}));

    page->SetButton()->click();
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdSetPidForward);
    // Table A is written first: selector 1, count 1, input 1 (the combo's default), old PID
    // 0x0020, new PID 0x0021.
    EXPECT_EQ(sent->payload, (Bytes{1, 1, 1, 0x00, 0x20, 0x00, 0x21}));
    // An empty reply counts as the accept and moves the chain on to table B.
    fx.FeedReply(kCmdSetPidForward, {});
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    // Table B holds the first added row, with the typed "1ff" written as 0x01FF.
    EXPECT_EQ(sent->payload, (Bytes{2, 1, 4, 0x01, 0xFF, 0x00, 0x10}));
    EXPECT_TRUE(page->IsBusy());
    fx.FeedReply(kCmdSetPidForward, {});
    EXPECT_FALSE(page->IsBusy());
    EXPECT_FALSE(fx.TakeSentPacket());
}

TEST_F(PidForwardViewTest, TableOf200RefusesAdd) {
    Open(0);
    // Rows are pushed straight into the logic, so one dialog add brings the table to 200.
    for (int i = 0; i < 199; ++i)
        page->Logic()->Rows().push_back({"1", "10", "20", "", ""});
    test::WithDialog<CAddPidDlg>([](CAddPidDlg* dlg) {
        dlg->OldPidEdit()->setText("1");
        dlg->NewPidEdit()->setText("2");
        dlg->OnOK();
    });
    // The 200th add succeeds without a prompt, because the limit is checked when the table already
    // holds 200.
    page->AddButton()->click();
    EXPECT_EQ(page->List()->topLevelItemCount(), 200);
    EXPECT_TRUE(fx.Prompt().shown.empty());
    page->AddButton()->click();  // no dialog opens
    EXPECT_EQ(page->List()->topLevelItemCount(), 200);
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(fx.Prompt().shown[0].text, "PID passthrough table must be less than 200 !");
}

TEST_F(PidForwardViewTest, FourOutputEditShowsTheMaskAndTakesItBack) {
    Open(66);
    // Parameter 66 adds a fifth column that shows the raw output mask.
    EXPECT_EQ(page->List()->columnCount(), 5);
    page->GetButton()->click();
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    // This variant's Get carries a single 0 byte.
    EXPECT_EQ(sent->payload, Bytes{0});
    // Each entry carries a mask byte ahead of its PIDs: 9 for the first entry, 2 for the second.
    fx.FeedReply(kCmdGetPidForward, {0, 2, 9, 0x00, 0x01, 0x00, 0x02, 2, 0x00, 0x03, 0x00, 0x04});
    ASSERT_EQ(page->List()->topLevelItemCount(), 2);
    // Mask 9 is binary 1001, meaning outputs 1 and 4, and it is shown both as "(1) (4)" and as 9.
    EXPECT_EQ(Row(0), (QStringList{"5", "1", "2", "(1) (4)", "9"}));

    page->List()->topLevelItem(0)->setSelected(true);
    test::WithDialog<CAddPidDlg>([](CAddPidDlg* dlg) {
        // Edit keeps the input fixed and replaces the output combo with four boxes seeded from the
        // row's mask.
        EXPECT_FALSE(dlg->InputCombo()->isEnabled());
        EXPECT_FALSE(dlg->OutputCombo()->isVisibleTo(dlg));
        EXPECT_EQ(dlg->OldPidEdit()->text(), "1");
        const bool expected[4] = {true, false, false, true};
        for (int bit = 0; bit < 4; ++bit) {
            EXPECT_TRUE(dlg->OutputCheck(bit)->isVisibleTo(dlg));
            EXPECT_EQ(dlg->OutputCheck(bit)->isChecked(), expected[bit]) << bit;
        }
        // Outputs 2 and 4 give binary 1010, which is mask 10.
        dlg->OutputCheck(0)->setChecked(false);
        dlg->OutputCheck(1)->setChecked(true);
        dlg->NewPidEdit()->setText("1fff");
        EXPECT_TRUE(dlg->OnOK());
    });
    page->EditButton()->click();
    EXPECT_EQ(Row(0), (QStringList{"5", "1", "1fff", "(2) (4) ", "10"}));

    page->SetButton()->click();
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    // Set writes the edited mask 10 with new PID 0x1FFF, and writes the second entry exactly as
    // read.
    EXPECT_EQ(sent->payload, (Bytes{0, 2, 10, 0x00, 0x01, 0x1F, 0xFF, 2, 0x00, 0x03, 0x00, 0x04}));
    fx.FeedReply(kCmdSetPidForward, {});
    EXPECT_FALSE(page->IsBusy());
}

TEST_F(PidForwardViewTest, DeleteAndEmpty) {
    Open(0);
    page->GetButton()->click();
    fx.TakeSentPacket();
    // The parameter 0 reply has no echo: count 2, then input, old PID and new PID for each entry.
    fx.FeedReply(kCmdGetPidForward, {2, 1, 0x00, 0x01, 0x00, 0x02, 3, 0x00, 0x03, 0x00, 0x04});
    ASSERT_EQ(page->List()->topLevelItemCount(), 2);
    EXPECT_EQ(Row(1), (QStringList{"3", "3", "4", ""}));

    page->DeleteButton()->click();  // nothing selected
    EXPECT_EQ(page->List()->topLevelItemCount(), 2);
    page->List()->topLevelItem(0)->setSelected(true);
    page->DeleteButton()->click();
    ASSERT_EQ(page->List()->topLevelItemCount(), 1);
    EXPECT_EQ(Row(0).at(0), "3");

    // The first Empty is answered with cancel and keeps the row; the second is confirmed.
    fx.Prompt().answers = {IDCANCEL, IDOK};
    page->EmptyButton()->click();
    EXPECT_EQ(page->List()->topLevelItemCount(), 1);
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(fx.Prompt().shown[0].text, "Sure to empty all PID ?");
    EXPECT_EQ(fx.Prompt().shown[0].caption, "Confirm");
    page->EmptyButton()->click();
    EXPECT_EQ(page->List()->topLevelItemCount(), 0);

    page->SetButton()->click();
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    // An empty table is written as count 0 alone.
    EXPECT_EQ(sent->payload, Bytes{0});
}

TEST_F(PidForwardViewTest, OfflineDeviceSendsNothing) {
    Open(0);
    // With the device offline, neither Get nor Set sends a packet.
    fx.Device()->status = 0;
    page->GetButton()->click();
    page->SetButton()->click();
    EXPECT_FALSE(fx.TakeSentPacket());
}

TEST(AddPidDlgTest, FilterModeAsksOnlyOnePid) {
    // No PageFixture is used here, so the application object is ensured before the dialog widget
    // is built.
    test::EnsureApplication();
    CAddPidDlg dlg;
    // Filter mode asks for one PID only: the old PID, input and output fields are hidden, and OK
    // stores only the new PID text.
    dlg.m_fields.filterMode = 1;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.NewPidLabel()->text(), "Filter PID:0X");
    EXPECT_FALSE(dlg.OldPidEdit()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.InputCombo()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.OutputCombo()->isVisibleTo(&dlg));
    dlg.NewPidEdit()->setText("1FFF");
    EXPECT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.m_fields.newPid, "1FFF");
}

TEST(PidForwardRegistry, PageIsRegistered) {
    RegisterBuiltPages();
    EXPECT_TRUE(IsPageRegistered("CMuxPidForwardView"));
}

}  // namespace mux_pid_forward_view_test
}  // namespace nms
