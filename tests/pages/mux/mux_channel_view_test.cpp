/*
 * Tests the multiplexer channel page against a fake device, from the requests it sends to the
 * trees and dialogs it shows. Each test seeds `mux.programs` per input channel, opens the page
 * with a layout parameter and then calls `Serve`, which answers every queued request until the
 * page is idle. The fixture records sent packets, prompts and events, so tests can check payload
 * bytes and messages as well as the tree texts. `ExpectTreeMirrors` compares the widgets node by
 * node with the page logic's own trees.
 */
#include "pages/mux/mux_channel_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/page_registry.h"
#include "fake_mux.h"
#include "page_fixture.h"
#include "pages/mux/edit_program_dlg.h"
#include "pages/mux/transcode_program_dlg.h"

namespace nms {
namespace mux_channel_view_test {

using test::PageFixture;

// Answers every request the page queues from the fake until the page stops asking; returns the commands.
std::vector<int> Serve(PageFixture& fx, FakeMux& mux, int limit = 5000) {
    // Commands are kept in the order the page sent them, so tests can check both the count and
    // which command came last.
    std::vector<int> commands;
    for (const test::SentPacket& sent : fx.Pump(mux, limit))
        commands.push_back(sent.command);
    return commands;
}

// A null item gives an empty list, so a missing channel row compares as empty instead of crashing.
QStringList Texts(QTreeWidgetItem* item) {
    QStringList out;
    if (item)
        for (int i = 0; i < item->childCount(); ++i)
            out << item->child(i)->text(0);
    return out;
}

// The widget mirrors the model node for node.
void ExpectMirrors(QTreeWidgetItem* item, const ProgramTreeNode& node) {
    ASSERT_EQ(item->text(0).toStdString(), node.text);
    EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), node.data);
    // The child count is asserted before the loop indexes `node.children`, so a shorter model
    // stops this node's check instead of reading past its end. A failed assert returns only from
    // this call, so sibling nodes are still checked.
    ASSERT_EQ(item->childCount(), static_cast<int>(node.children.size()));
    for (int i = 0; i < item->childCount(); ++i)
        ExpectMirrors(item->child(i), node.children[i]);
}

void ExpectTreeMirrors(QTreeWidget* w, const ProgramTree& t) {
    // The root counts are asserted first for the same reason, before `Roots()` is indexed.
    ASSERT_EQ(w->topLevelItemCount(), static_cast<int>(t.Roots().size()));
    for (int r = 0; r < w->topLevelItemCount(); ++r)
        ExpectMirrors(w->topLevelItem(r), t.Roots()[r]);
}

struct MuxChannelViewTest : ::testing::Test {
    PageFixture fx{0x2101};
    FakeMux mux;
    std::unique_ptr<CMuxChannelView> page;

    // `pageParam` is set on the fake before the page is built and bound, so the fake's replies
    // match the layout the page takes from the same value.
    void Open(int pageParam) {
        mux.pageParam = pageParam;
        page = std::make_unique<CMuxChannelView>();
        fx.Bind(page.get(), pageParam);
    }
    // Channels are counted from 1. The input tree has a single root, and in the output tree root 0
    // is output A and root 1 is output B.
    QTreeWidgetItem* InChannel(int ch) { return page->InputTreeWidget()->topLevelItem(0)->child(ch - 1); }
    QTreeWidgetItem* OutChannel(int root, int ch) {
        return page->OutputTreeWidget()->topLevelItem(root)->child(ch - 1);
    }
};

TEST_F(MuxChannelViewTest, ShownReadsTheOutputsAndAnalyseFillsTheInputTree) {
    mux.programs[1] = {MakeRecord(263, "News", true), MakeRecord(263, "Sport", false, 2)};
    Open(0);
    EXPECT_TRUE(page->IsBusy());
    EXPECT_EQ(page->SelectButton()->text(), "Select");
    EXPECT_FALSE(page->OutBButton()->isVisible());
    EXPECT_TRUE(page->PidRemapCheck()->isChecked());
    const auto out = Serve(fx, mux);
    // Channel 1 has two programs and takes two reads, and the other seven channels take one each.
    // Then comes the version request: 2 + 7 + 1 = 10 commands.
    EXPECT_EQ(out.size(), 2u + 7u + 1u);
    EXPECT_EQ(out.back(), kCmdVersion);
    EXPECT_FALSE(page->IsBusy());
    EXPECT_EQ(Texts(OutChannel(0, 1)), QStringList{"1 News"});

    page->PidRemapCheck()->setChecked(false);
    page->InputTreeWidget()->setCurrentItem(InChannel(1));
    EXPECT_TRUE(page->PidRemapCheck()->isChecked());  // a new input selection checks it again
    page->PidRemapCheck()->setChecked(false);
    // The check was cleared again after the selection, so the analyse request below is built with
    // it off.
    page->AnalyzeButton()->click();
    auto sent = fx.PeekSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, (Bytes{1, 1, 1}));
    Serve(fx, mux);
    EXPECT_FALSE(page->IsBusy());
    EXPECT_EQ(Texts(InChannel(1)), (QStringList{"1 News", "2 Sport"}));
    ExpectTreeMirrors(page->InputTreeWidget(), page->Logic()->InputTree());
    ExpectTreeMirrors(page->OutputTreeWidget(), page->Logic()->OutputProgramTree());
    // The PSI/SI editor's view of this page.
    const IOutputProgramSource* src = page->OutputProgramSource();
    ASSERT_NE(src, nullptr);
    // `ProgramAt` takes a channel and then a program, both counted from 1 here, so (1, 2) is the
    // second program of channel 1.
    EXPECT_EQ(src->ProgramAt(1, 2)->InputName(), "Sport");
}

TEST_F(MuxChannelViewTest, SelectRemoveAndMessages) {
    mux.programs[2] = {MakeRecord(263, "A", false)};
    Open(0);
    Serve(fx, mux);
    // No selection: the analyse button explains, nothing is sent.
    page->InputTreeWidget()->clearSelection();
    page->AnalyzeButton()->click();
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(fx.Prompt().shown[0].text, "Please select Input Channel!");
    EXPECT_FALSE(fx.PeekSentPacket());

    page->InputTreeWidget()->setCurrentItem(InChannel(2));
    page->AnalyzeButton()->click();
    Serve(fx, mux);
    // Selecting needs a program row, which is a child of a channel row, not the channel itself.
    page->InputTreeWidget()->setCurrentItem(InChannel(2)->child(0));
    page->SelectButton()->click();
    EXPECT_EQ(Serve(fx, mux), (std::vector<int>{kCmdSelectIntoOutput}));
    EXPECT_EQ(Texts(OutChannel(0, 2)), QStringList{"1 A"});
    // The same program is still selected, so the page refuses it with a message and does not send
    // a second request.
    page->SelectButton()->click();
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, "The program has already been selected!");

    page->OutputTreeWidget()->setCurrentItem(OutChannel(0, 2)->child(0));
    page->RemoveButton()->click();
    EXPECT_EQ(Serve(fx, mux), (std::vector<int>{kCmdRemoveFromOutput}));
    EXPECT_TRUE(Texts(OutChannel(0, 2)).isEmpty());
}

TEST_F(MuxChannelViewTest, ALateReplyIsHandledAsInTimeAndTheReadGoesOn) {
    mux.programs[1] = {MakeRecord(263, "Late", true)};
    mux.programs[2] = {MakeRecord(263, "Next", true)};
    Open(0);
    // The packet is taken out of the queue, so nothing answers it and the wait timer can fire
    // first.
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(fx.FireTimer(page.get(), kWaitTimerId));
    EXPECT_FALSE(page->IsBusy());
    EXPECT_EQ(fx.Events().Count("Operation timeout"), 1);
    fx.FeedReply(kCmdReadOutputProgram, mux.Answer(kCmdReadOutputProgram, sent->payload));
    // The program the late reply reports is shown and the read goes on to channel 2 with a wait.
    EXPECT_EQ(Texts(OutChannel(0, 1)), QStringList{"1 Late"});
    auto next = fx.PeekSentPacket();
    ASSERT_TRUE(next);
    // The read goes on from channel 1 to channel 2, starting again with the first program.
    EXPECT_EQ(next->payload, (Bytes{2, 1}));
    EXPECT_TRUE(page->IsBusy());
    // A copy of the late reply names channel 1, taken already: nothing changes.
    fx.FeedReply(kCmdReadOutputProgram, mux.Answer(kCmdReadOutputProgram, sent->payload));
    EXPECT_EQ(Texts(OutChannel(0, 1)), QStringList{"1 Late"});
    Serve(fx, mux);
    EXPECT_FALSE(page->IsBusy());
    EXPECT_EQ(Texts(OutChannel(0, 2)), QStringList{"1 Next"});
}

TEST_F(MuxChannelViewTest, TwoOutputLayoutAndOutB) {
    mux.programs[1] = {MakeRecord(263, "P", false)};
    Open(1);
    EXPECT_EQ(page->SelectButton()->text(), "Out A");
    EXPECT_TRUE(page->OutBButton()->isVisible());
    EXPECT_FALSE(page->PidRemapCheck()->isVisible());
    EXPECT_EQ(page->OutputTreeWidget()->topLevelItem(1)->text(0), "Output Channel B");
    // With two outputs there are 2 × 8 channel reads and one version request. Channel 1 holds only
    // one program, so it needs no extra read.
    EXPECT_EQ(Serve(fx, mux).size(), 17u);  // 16 reads and the version
    page->InputTreeWidget()->setCurrentItem(InChannel(1));
    page->AnalyzeButton()->click();
    // The analyse request on this layout is two bytes long, against three on the single-output
    // layout.
    EXPECT_EQ(fx.PeekSentPacket()->payload, (Bytes{1, 1}));
    Serve(fx, mux);
    page->InputTreeWidget()->setCurrentItem(InChannel(1)->child(0));
    page->OutBButton()->click();
    // The last byte is 2 here because the program was sent to output B.
    EXPECT_EQ(fx.PeekSentPacket()->payload, (Bytes{1, 1, 2}));
    Serve(fx, mux);
    EXPECT_EQ(Texts(OutChannel(1, 1)), QStringList{"1 P"});
}

TEST_F(MuxChannelViewTest, EditThroughTheDialog) {
    mux.programs[1] = {MakeRecord(263, "Edit me", true, 2)};
    Open(0);
    Serve(fx, mux);
    page->OutputTreeWidget()->setCurrentItem(OutChannel(0, 1)->child(0));
    // The zero-delay shot is queued before the click, so it runs inside the modal dialog's own
    // event loop. A failed assert leaves only the lambda, and `accept` runs only if `OnOK` returns
    // true.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CEditProgramDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->ElementCombo()->count(), 2);
        EXPECT_EQ(dlg->ElementCombo()->itemText(0), "1:02 MPEG-2 Video");
        dlg->ServiceIdEdit()->setText("4660");
        dlg->NameEdit()->setText("Renamed");
        if (dlg->OnOK())
            dlg->accept();
    });
    page->EditButton()->click();
    auto sent = fx.PeekSentPacket();
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->command, kCmdModifyOutputProgram);
    // 265 = 2 leading bytes + a 263-byte record, the size passed to `MakeRecord`.
    ASSERT_EQ(sent->payload.size(), 265u);
    // 4660 is 0x1234, stored low byte first: 0x34 at record offset 67, then 0x12 at offset 68.
    EXPECT_EQ(sent->payload[2 + 67], 0x34);
    EXPECT_EQ(sent->payload[2 + 68], 0x12);
    Serve(fx, mux);
    EXPECT_EQ(OutChannel(0, 1)->child(0)->text(0), "1 Renamed");
    EXPECT_EQ(OutChannel(0, 1)->child(0)->child(0)->text(0), "Service ID:4660");
    EXPECT_FALSE(page->IsBusy());
}

TEST_F(MuxChannelViewTest, TranscoderReadsEverythingWhenShownAndEditsThroughItsDialog) {
    mux.programs[2] = {MakeRecord(379, "T1", true, 2), MakeRecord(379, "T2", false)};
    Open(86);
    const auto commands = Serve(fx, mux);
    // Outputs of 8 channels (channel 2 twice), then the inputs of 8 channels, then the version.
    ASSERT_EQ(commands.size(), 9u + 9u + 1u);
    EXPECT_EQ(commands[9], kCmdReadInputProgram);
    EXPECT_EQ(commands.back(), kCmdVersion);
    EXPECT_FALSE(page->IsBusy());
    EXPECT_EQ(Texts(InChannel(2)), (QStringList{"1 T1", "2 T2"}));
    EXPECT_EQ(Texts(OutChannel(0, 2)), QStringList{"1 T1"});

    page->OutputTreeWidget()->setCurrentItem(OutChannel(0, 2)->child(0));
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CTranscodeProgramDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->BitrateEdit()->setText("4500");
        dlg->NameEdit()->setText("T1-HD");
        if (dlg->OnOK())
            dlg->accept();
    });
    page->EditButton()->click();
    auto sent = fx.PeekSentPacket();
    ASSERT_TRUE(sent);
    // 381 = 2 leading bytes (channel 2, program 1) + the 379-byte transcoder record.
    ASSERT_EQ(sent->payload.size(), 381u);
    EXPECT_EQ(sent->payload[0], 2);
    EXPECT_EQ(sent->payload[1], 1);
    // 4500 is 0x1194: 0x94 goes at record offset 242 and 0x11 at offset 243.
    EXPECT_EQ(sent->payload[2 + 242], 4500 & 0xFF);
    EXPECT_EQ(sent->payload[2 + 243], 4500 >> 8);
    Serve(fx, mux);
    EXPECT_EQ(OutChannel(0, 2)->child(0)->text(0), "1 T1-HD");
}

TEST_F(MuxChannelViewTest, OfflineDeviceButtonsDoNothing) {
    Open(0);
    Serve(fx, mux);
    // With status −1 an input is selected, but neither analyse nor refresh sends a packet or shows
    // a prompt.
    fx.Device()->status.store(-1);
    page->InputTreeWidget()->setCurrentItem(InChannel(1));
    page->AnalyzeButton()->click();
    page->RefreshButton()->click();
    EXPECT_FALSE(fx.PeekSentPacket());
    EXPECT_TRUE(fx.Prompt().shown.empty());
}

TEST(MuxChannelViewRegistry, TheMultiplexPageIsBuiltIn) {
    // A Qt application must exist before `CreatePage` builds any widget.
    test::EnsureApplication();
    RegisterBuiltPages();
    ASSERT_TRUE(IsPageRegistered("CMuxChannelView"));
    // `CreatePage` returns the base page type by name. The `dynamic_cast` checks that the concrete
    // class is the multiplex page.
    std::unique_ptr<CFormTemplateView> made(CreatePage("CMuxChannelView", nullptr));
    EXPECT_NE(dynamic_cast<CMuxChannelView*>(made.get()), nullptr);
}

}  // namespace mux_channel_view_test
}  // namespace nms
