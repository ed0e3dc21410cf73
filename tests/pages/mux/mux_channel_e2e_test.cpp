// The input channel page against the device simulator over real UDP, through the network thread and the
// GUI hand-off: Input Analyze, Select, Refresh Out, Edit (both dialogs) and Remove end to end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "live_device.h"
#include "mux_device_sim.h"
#include "pages/mux/edit_program_dlg.h"
#include "pages/mux/mux_channel_view.h"
#include "pages/mux/transcode_program_dlg.h"

namespace nms {
namespace mux_channel_e2e_test {

using test::MuxSimPrograms;

// Each test calls Open with a page param. Open starts a simulated device whose handler passes
// every packet to a shared MuxSimPrograms, then shows a fresh channel page on it. Both Start and
// Show must succeed before a test goes on.
class MuxChannelEndToEnd : public ::testing::Test {
protected:
    void Open(int pageParam) {
        programs = std::make_shared<MuxSimPrograms>(pageParam);
        live = std::make_unique<test::LiveDevice>(0x2101, 77);
        // The handler captures its own copy of the shared pointer, so the simulator it calls stays
        // alive while the device holds the handler, whatever happens to the fixture member.
        std::shared_ptr<MuxSimPrograms> mux = programs;
        live->SetHandler([mux](const test::SimPacket& p) -> std::optional<test::SimReply> {
            // A command the simulator has no answer for yields no reply. Otherwise the reply
            // repeats the request's command with the simulator's payload and its b and c header
            // bytes.
            auto r = mux->Handle(p.command, p.b, p.c, p.payload);
            if (!r)
                return std::nullopt;
            return test::SimReply{p.command, r->payload, r->b, r->c};
        });
        ASSERT_TRUE(live->Start());
        page = std::make_unique<CMuxChannelView>();
        ASSERT_TRUE(live->Show(page.get(), pageParam));
    }
    void TearDown() override {
        // The page is destroyed first, while the device it was shown on still exists.
        page.reset();
        live.reset();
    }
    void WaitIdle() { ASSERT_TRUE(live->WaitIdle(page.get())); }
    // Channel numbers are 1-based children of the tree's single root, so In(1) is child 0.
    QTreeWidgetItem* In(int channel) { return page->InputTreeWidget()->topLevelItem(0)->child(channel - 1); }
    QTreeWidgetItem* Out(int channel) {
        return page->OutputTreeWidget()->topLevelItem(0)->child(channel - 1);
    }
    // Returns the column-0 texts of an item's direct children; a null item gives an empty list.
    static QStringList Texts(QTreeWidgetItem* item) {
        QStringList out;
        for (int i = 0; item && i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    }
    // Waits until the page is idle, so the request, its replies and the GUI update have all
    // finished before the test checks anything.
    void Click(QPushButton* button) {
        button->click();
        WaitIdle();
    }

    std::shared_ptr<MuxSimPrograms> programs;
    std::unique_ptr<test::LiveDevice> live;
    std::unique_ptr<CMuxChannelView> page;
};

TEST_F(MuxChannelEndToEnd, AnalyseSelectRefreshEditRemove) {
    Open(0);
    EXPECT_EQ(Texts(Out(1)), QStringList{"1 NEWS-1"});

    page->InputTreeWidget()->setCurrentItem(In(1));
    Click(page->AnalyzeButton());
    // The analysed channel lists a CA Info node first, then each program as its index and name.
    EXPECT_EQ(Texts(In(1)), (QStringList{"CA Info", "1 NEWS-1", "2 NEWS-2", "3 News 24"}));

    // Child 2 is "2 NEWS-2" because the CA Info node takes position 0.
    page->InputTreeWidget()->setCurrentItem(In(1)->child(2));
    Click(page->SelectButton());
    EXPECT_TRUE(programs->Routed(1, 2));
    EXPECT_EQ(Texts(Out(1)), (QStringList{"1 NEWS-1", "2 NEWS-2"}));
    // Clicked without waiting: the program is refused on the page itself, so no request goes out
    // and only the message box is recorded.
    page->SelectButton()->click();
    ASSERT_FALSE(live->Prompt().shown.empty());
    EXPECT_EQ(test::LastBox(live->Prompt()).text, "The program has already been selected!");

    Click(page->RefreshButton());
    EXPECT_EQ(Texts(Out(1)), (QStringList{"1 NEWS-1", "2 NEWS-2"}));

    page->OutputTreeWidget()->setCurrentItem(Out(1)->child(1));
    // The timer is queued before the click opens the modal dialog and fires inside the dialog's
    // event loop. It fills the fields and accepts only if OnOK takes them.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CEditProgramDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->NameEdit()->setText("NEWS-2 HD");
        dlg->ServiceIdEdit()->setText("202");
        if (dlg->OnOK())
            dlg->accept();
    });
    Click(page->EditButton());
    // Exactly one modify request reached the simulator, and the tree shows the new name and
    // service ID both before and after a fresh read.
    EXPECT_EQ(programs->modifications, 1);
    EXPECT_EQ(Out(1)->child(1)->text(0), "2 NEWS-2 HD");
    EXPECT_EQ(Out(1)->child(1)->child(0)->text(0), "Service ID:202");
    Click(page->RefreshButton());
    EXPECT_EQ(Texts(Out(1)), (QStringList{"1 NEWS-1", "2 NEWS-2 HD"}));

    page->OutputTreeWidget()->setCurrentItem(Out(1)->child(0));
    // Child 0 is "1 NEWS-1", the program routed from the start.
    Click(page->RemoveButton());
    EXPECT_FALSE(programs->Routed(1, 1));
    EXPECT_EQ(Texts(Out(1)), QStringList{"2 NEWS-2 HD"});

    page->InputTreeWidget()->setCurrentItem(In(2));
    // The simulator has no input on channel 2, so the chain ends with the message carried by the
    // reply, and no wait runs out.
    Click(page->AnalyzeButton());
    EXPECT_EQ(test::LastBox(live->Prompt()).text, "Channel 2 no input!");
    EXPECT_EQ(live->Events().Count("Operation timeout"), 0);
}

TEST_F(MuxChannelEndToEnd, TranscoderReadsAllAndEditsThroughTheTranscodeDialog) {
    // Page param 86 is the transcoding page, whose edit opens the transcode dialog below.
    Open(86);
    // Shown: the outputs, then every input without further action.
    EXPECT_EQ(Texts(In(1)), (QStringList{"1 NEWS-1", "2 NEWS-2", "3 News 24"}));
    EXPECT_EQ(Texts(In(3)), QStringList{"1 Sport HD"});
    EXPECT_EQ(Texts(Out(1)), QStringList{"1 NEWS-1"});

    page->OutputTreeWidget()->setCurrentItem(Out(1)->child(0));
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CTranscodeProgramDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->BitrateEdit()->setText("6000");
        if (dlg->OnOK())
            dlg->accept();
    });
    Click(page->EditButton());
    ASSERT_EQ(programs->modifications, 1);
    const auto record = programs->Program(1, 1);
    // The bitrate sits little-endian in bytes 242 and 243 of the transcode record. 6000 is 0x1770,
    // so byte 242 holds 0x70 and byte 243 holds 0x17.
    EXPECT_EQ(record[242] | record[243] << 8, 6000);
    EXPECT_EQ(live->Events().Count("Operation timeout"), 0);
}

}  // namespace mux_channel_e2e_test
}  // namespace nms
