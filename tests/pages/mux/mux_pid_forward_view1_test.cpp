/*
 * Drives the segmented PID pass-through page through a PageFixture that captures each packet the
 * page sends and feeds it device replies. Each test then checks the request bytes, the tree rows
 * and the busy state together. A Get reply carries offset, total image length and segment length
 * before its data. The page asks for the next offset until the image is complete, and only then
 * fills the list. A Set sends the edited image back in segments and moves on only when the device
 * accepts the offset it just sent. Dialog edits are scripted in WithDialog ahead of the button
 * click that opens the dialog.
 */
#include "pages/mux/mux_pid_forward_view1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "app/page_registry.h"
#include "modal_dialog.h"
#include "page_fixture.h"
#include "pages/mux/add_pid_multi_dlg.h"

namespace nms {
namespace mux_pid_forward_view1_test {

using test::PageFixture;
using Bytes = std::vector<uint8_t>;

// Collects the text of every column of one top-level row; a row index past the end gives an empty
// list because the null item stops the loop.
QStringList Row(QTreeWidget* list, int row) {
    QStringList out;
    QTreeWidgetItem* item = list->topLevelItem(row);
    for (int c = 0; item && c < list->columnCount(); ++c)
        out << item->text(c);
    return out;
}

TEST(PidForwardView1Test, GatewayReadsAddsWithSelectAllAndWrites) {
    PageFixture fx(0x2125);
    CMuxPidForwardView1 page;
    // With this device and page parameter, the page shows an Output column and the dialog offers
    // four output boxes.
    fx.Bind(&page, 39);
    EXPECT_EQ(page.List()->headerItem()->text(4), "Output");
    // Binding shows the page, which at once sends a Get for offset 0.
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdGetPidForward);
    EXPECT_EQ(sent->payload, (Bytes{0, 0}));
    // One entry: input 3, outputs 1 and 3.
    fx.FeedReply(kCmdGetPidForward, {0, 0, 0, 8, 0, 8, 0, 1, 2, 5, 0, 0x10, 0, 0x20});
    // The header 0,0 / 0,8 / 0,8 means offset 0, an 8-byte image and an 8-byte segment, so this
    // one reply completes the table: count 1, then one 6-byte entry.
    EXPECT_FALSE(page.IsBusy());
    ASSERT_EQ(page.List()->topLevelItemCount(), 1);
    // Column 0 is the row number. Input byte 2 shows as 3, and output mask 5 (binary 101) shows as
    // "1,3,". The PIDs are shown in hex.
    EXPECT_EQ(Row(page.List(), 0), (QStringList{"1", "3", "10", "20", "1,3,", ""}));

    test::WithDialog<CAddPidMultiDlg>([](CAddPidMultiDlg* dlg) {
        // The input combo lists 16 inputs as two-digit numbers from 01, and the first output box
        // starts checked.
        EXPECT_EQ(dlg->InputCombo()->count(), 16);
        EXPECT_EQ(dlg->InputCombo()->itemText(0), "01");
        EXPECT_TRUE(dlg->OutputCheck(3)->isVisibleTo(dlg));
        EXPECT_FALSE(dlg->OutputCheck(4)->isVisibleTo(dlg));
        EXPECT_TRUE(dlg->OutputCheck(0)->isChecked());
        dlg->SelectAllCheck()->click();
        // Select all checks all 16 boxes, while the row lists only the four outputs this device
        // shows.
        EXPECT_TRUE(dlg->OutputCheck(15)->isChecked());
        // The row keeps the typed "FFFF", but the Set below writes it as 0x1F 0xFF.
        dlg->OldPidEdit()->setText("FFFF");
        dlg->NewPidEdit()->setText("1ff");
        dlg->InputCombo()->setCurrentIndex(1);
        dlg->OnOK();
    });
    page.AddButton()->click();
    ASSERT_EQ(page.List()->topLevelItemCount(), 2);
    // Combo index 1 is input 2.
    EXPECT_EQ(Row(page.List(), 1), (QStringList{"2", "2", "FFFF", "1ff", "1,2,3,4,", ""}));

    page.SetButton()->click();
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdSetPidForward);
    // This is one segment: offset 0, length 14 (count 2 plus two 6-byte entries), count 2, the
    // read entry unchanged, then the new entry with input byte 1, mask byte 0xFF, old PID 0x1FFF
    // and new PID 0x01FF.
    EXPECT_EQ(sent->payload,
              (Bytes{0, 0, 0, 14, 0, 2, 2, 5, 0, 0x10, 0, 0x20, 1, 0xFF, 0x1F, 0xFF, 0x01, 0xFF}));
    EXPECT_TRUE(page.IsBusy());
    // The accept names offset 0 and length 14, the whole image, so the Set ends with nothing more
    // sent.
    fx.FeedReply(kCmdSetPidForward, {0, 0, 0, 14});
    EXPECT_FALSE(page.IsBusy());
    EXPECT_FALSE(fx.TakeSentPacket());
}

TEST(PidForwardView1Test, ChassisModuleErrorAndTimeOut) {
    PageFixture fx;
    CMuxPidForwardView1 page;
    fx.Bind(&page, 102);
    ASSERT_TRUE(fx.TakeSentPacket());
    // A reply beginning 0,7 is expected to end the wait with one "Module Error" prompt instead of
    // a table.
    fx.FeedReply(kCmdGetPidForward, {0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 0});
    EXPECT_FALSE(page.IsBusy());
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(fx.Prompt().shown[0].text, "Module Error");

    // A time-out after the first of two segments leaves the list empty; the late second segment completes
    // the table, which is shown, and nothing more is asked.
    page.GetButton()->click();
    ASSERT_TRUE(fx.TakeSentPacket());
    // This reply form has eight leading bytes before offset, total and segment length: offset 0, a
    // 10-byte image and a 4-byte segment.
    Bytes first = {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 4, 0, 1, 0, 0};
    fx.FeedReply(kCmdGetPidForward, first);
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    // The follow-up asks for offset 4, where the first segment ended.
    EXPECT_EQ(sent->payload, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 4}));
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    // The time-out leaves the partial image unshown.
    EXPECT_EQ(page.List()->topLevelItemCount(), 0);
    // Offset 4 plus 6 bytes reaches the total of 10, so this late segment completes the image.
    fx.FeedReply(kCmdGetPidForward, {0, 2, 0, 0, 0, 0, 0, 0, 0, 4, 0, 10, 0, 6, 0, 1, 0, 0x10, 0, 0x20});
    ASSERT_EQ(page.List()->topLevelItemCount(), 1);
    EXPECT_EQ(page.List()->topLevelItem(0)->text(2), "10");
    EXPECT_EQ(page.List()->topLevelItem(0)->text(3), "20");
    EXPECT_FALSE(page.IsBusy());
    EXPECT_FALSE(fx.TakeSentPacket());
}

// A one-segment table that answers after the time-out is shown; the next Get is asked for as usual.
TEST(PidForwardView1Test, ATableAfterTheTimeOutIsShown) {
    PageFixture fx;
    CMuxPidForwardView1 page;
    fx.Bind(&page, 19);
    ASSERT_TRUE(fx.TakeSentPacket());
    // The wait runs out before any reply arrives.
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    fx.FeedReply(kCmdGetPidForward, {0, 0, 0, 8, 0, 8, 0, 1, 0, 6, 0, 0x10, 0, 0x20});
    ASSERT_EQ(page.List()->topLevelItemCount(), 1);
    EXPECT_EQ(page.List()->topLevelItem(0)->text(2), "10");
    EXPECT_FALSE(page.IsBusy());
    EXPECT_FALSE(fx.TakeSentPacket());
    page.GetButton()->click();
    EXPECT_TRUE(fx.TakeSentPacket());
    EXPECT_TRUE(page.IsBusy());
}

// A Set reply names the segment it accepted (its offset). A Set of 200 entries (1202 bytes: segments of
// 1024 and 178) times out after its first segment; Set is pressed again; the first Set's accept of offset
// 1024 then arrives: the page does not take it as the new Set's accept of offset 0 (which would end the new
// Set with its second segment never sent). The new Set's own accepts carry it to its end.
TEST(PidForwardView1Test, AnOlderSetsAcceptOfAnotherSegmentIsNotTheNewSetsAccept) {
    PageFixture fx;
    CMuxPidForwardView1 page;
    fx.Bind(&page, 18);
    ASSERT_TRUE(fx.TakeSentPacket());
    // The image is count 200 followed by 200 six-byte entries: 2 + 1200 = 1202 bytes, or 0x04B2.
    Bytes image = {0, 200};
    for (int i = 0; i < 200; ++i)
        image.insert(image.end(), {0, 1, 0, 0x10, 0, 0x20});
    // Offset 0, total 0x04B2, segment 0x0400 = 1024 bytes.
    Bytes first = {0, 0, 0x04, 0xB2, 0x04, 0x00};
    first.insert(first.end(), image.begin(), image.begin() + 1024);
    fx.FeedReply(kCmdGetPidForward, first);
    ASSERT_TRUE(fx.TakeSentPacket());
    // Offset 1024 plus segment 0xB2 = 178 bytes reaches 1202, so this segment completes the read.
    Bytes second = {0x04, 0x00, 0x04, 0xB2, 0x00, 0xB2};
    second.insert(second.end(), image.begin() + 1024, image.end());
    fx.FeedReply(kCmdGetPidForward, second);
    ASSERT_EQ(page.List()->topLevelItemCount(), 200);

    page.SetButton()->click();
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    // The accept names offset 0 and length 1024, so the page then sends the segment at offset 1024
    // with length 178.
    fx.FeedReply(kCmdSetPidForward, {0x00, 0x00, 0x04, 0x00});
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    ASSERT_EQ(Bytes(sent->payload.begin(), sent->payload.begin() + 4), (Bytes{0x04, 0x00, 0x00, 0xB2}));
    // The second accept never comes, which leaves the first Set unfinished.
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));

    page.SetButton()->click();
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    ASSERT_EQ(Bytes(sent->payload.begin(), sent->payload.begin() + 4), (Bytes{0x00, 0x00, 0x04, 0x00}));
    fx.FeedReply(kCmdSetPidForward, {0x04, 0x00, 0x00, 0xB2});  // the first Set's, late
    EXPECT_TRUE(page.IsBusy());
    EXPECT_FALSE(fx.TakeSentPacket());
    fx.FeedReply(kCmdSetPidForward, {0x00, 0x00, 0x04, 0x00});
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(Bytes(sent->payload.begin(), sent->payload.begin() + 4), (Bytes{0x04, 0x00, 0x00, 0xB2}));
    // Accepting offset 1024 with length 178 reaches the end of the 1202-byte image, so the Set
    // ends.
    fx.FeedReply(kCmdSetPidForward, {0x04, 0x00, 0x00, 0xB2});
    EXPECT_FALSE(page.IsBusy());
    EXPECT_FALSE(fx.TakeSentPacket());
}

TEST(PidForwardView1Test, OneOutputHidesTheBoxesAndEditKeepsTheMask) {
    PageFixture fx;
    CMuxPidForwardView1 page;
    fx.Bind(&page, 19);
    fx.TakeSentPacket();
    // Mask byte 6 (binary 110) means outputs 2 and 3, and input byte 0 means input 1.
    fx.FeedReply(kCmdGetPidForward, {0, 0, 0, 8, 0, 8, 0, 1, 0, 6, 0, 0x10, 0, 0x20});
    ASSERT_EQ(page.List()->topLevelItemCount(), 1);
    page.List()->topLevelItem(0)->setSelected(true);
    test::WithDialog<CAddPidMultiDlg>([](CAddPidMultiDlg* dlg) {
        // With this parameter, the output boxes and Select all are hidden, so the dialog cannot
        // touch the mask.
        EXPECT_FALSE(dlg->OutputGroup()->isVisibleTo(dlg));
        EXPECT_FALSE(dlg->SelectAllCheck()->isVisibleTo(dlg));
        dlg->NewPidEdit()->setText("30");
        dlg->OnOK();
    });
    page.EditButton()->click();
    EXPECT_EQ(Row(page.List(), 0), (QStringList{"1", "1", "10", "30", "2,3,", ""}));
    // The row's user data still holds mask 6 after the edit.
    EXPECT_EQ(page.List()->topLevelItem(0)->data(0, Qt::UserRole).toUInt(), 6u);
}

TEST(PidForwardView1Test, Registered) {
    RegisterBuiltPages();
    EXPECT_TRUE(IsPageRegistered("CMuxPidForwardView1"));
}

}  // namespace mux_pid_forward_view1_test
}  // namespace nms
