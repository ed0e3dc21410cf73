/*
 * Tests the multiplexer IP page (Cmuxip) against a fake multiplexer, through a page fixture for
 * device type 0x2101. Each test opens a fresh page with a page parameter. It then either lets
 * Serve answer every queued request until the page goes quiet, or takes and feeds single packets
 * to hold the page at a chosen step. The wait timer and the poll timer are fired by id, so
 * time-outs fall exactly where a test puts them. Tree contents are compared as item labels.
 */
#include "pages/mux/mux_ip_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <optional>

#include "app/page_registry.h"
#include "fake_mux_ip.h"
#include "page_fixture.h"
#include "pages/mux/program_info_dlg.h"

namespace nms {
namespace mux_ip_view_test {

using test::PageFixture;
using Bytes = std::vector<uint8_t>;

// Answers every request the page queues until it stops asking; returns the commands.
std::vector<int> Serve(PageFixture& fx, FakeMuxIp& mux) {
    std::vector<int> commands;
    // Each request the fixture pumped through the fake is recorded by its command, in send order,
    // so a test can check the exact request sequence.
    for (const test::SentPacket& sent : fx.Pump(mux, 5000))
        commands.push_back(sent.command);
    return commands;
}

QStringList Texts(QTreeWidgetItem* item) {
    QStringList out;
    // A null item yields an empty list, so a missing node fails the comparison instead of
    // crashing.
    if (item)
        for (int i = 0; i < item->childCount(); ++i)
            out << item->child(i)->text(0);
    return out;
}

struct MuxIpViewTest : ::testing::Test {
    PageFixture fx{0x2101};
    FakeMuxIp mux;
    std::unique_ptr<Cmuxip> page;

    void Open(int pageParam) {
        page = std::make_unique<Cmuxip>();
        fx.Bind(page.get(), pageParam);
    }
    // Input channels hang under the one top-level input item, while outputs are indexed by
    // top-level root first, as the OutButton index used with them.
    QTreeWidgetItem* In(int pos) { return page->InputTreeWidget()->topLevelItem(0)->child(pos); }
    QTreeWidgetItem* Out(int root, int pos) {
        return page->OutputTreeWidget()->topLevelItem(root)->child(pos);
    }
};

TEST_F(MuxIpViewTest, ShownReadsTheOutputsAndPollsWhileShown) {
    mux.channels[0] = {FakeMuxIp::Program("News", 1, 0x01)};
    Open(0);
    EXPECT_TRUE(page->IsBusy());
    auto first = fx.PeekSentPacket();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->command, 0x24);
    EXPECT_TRUE(page->GroupCombo()->isVisible());
    EXPECT_FALSE(page->PidRemapCheck()->isVisible());
    EXPECT_TRUE(page->PidRemapCheck()->isChecked());
    const auto commands = Serve(fx, mux);
    // The settings read (0x24) and 64 further requests; any change in what the opening read asks
    // for changes this count.
    EXPECT_EQ(commands.size(), 1u + 64u);
    EXPECT_FALSE(page->IsBusy());
    EXPECT_EQ(Texts(Out(0, 0)), QStringList{"1 News"});
    EXPECT_EQ(Texts(In(0)), QStringList{"1 News"});

    // The poll: a status request on timer 64, its values kept as texts.
    ASSERT_TRUE(fx.FireTimer(page.get(), Cmuxip::kPollTimerId));
    auto poll = fx.TakeSentPacket();
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->command, 0x40);
    EXPECT_TRUE(poll->payload.empty());
    // After a leading zero byte, values are little-endian 32-bit: 0x39,0x30,0,0 is 12345, shown as
    // "12.345", and 1,0,0,0 as "0.001".
    fx.FeedReply(0x40, {0, 0x39, 0x30, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(page->BitrateText(0), "12.345");
    EXPECT_EQ(page->BitrateText(1), "0.001");

    // No poll while a wait runs.
    page->RefreshButton()->click();
    ASSERT_TRUE(page->IsBusy());
    fx.TakeSentPacket();
    // While the refresh waits, the poll timer sends nothing.
    fx.FireTimer(page.get(), Cmuxip::kPollTimerId);
    EXPECT_FALSE(fx.PeekSentPacket());
    fx.FireTimer(page.get(), kWaitTimerId);
    EXPECT_FALSE(page->IsBusy());

    page->hide();
    // Hiding the page stops the poll timer, so a hidden page issues no status requests.
    EXPECT_FALSE(page->Timers().IsActive(Cmuxip::kPollTimerId));
}

TEST_F(MuxIpViewTest, GroupChangeRelabelsAndReadsTheGroup) {
    mux.channels[18] = {FakeMuxIp::Program("Grouped", 3, 0x02)};
    Open(0);
    Serve(fx, mux);
    page->GroupCombo()->setCurrentIndex(2);
    page->OnSelChangeGroup();
    // Group 2 position 2 is 2*8+2 = 18, labelled "Channel 19"; on the output side position 7 gives
    // 2*8+7+1 = 24.
    EXPECT_EQ(In(2)->text(0), "Channel 19");
    EXPECT_EQ(Out(3, 7)->text(0), "Channel 24");
    Serve(fx, mux);
    EXPECT_EQ(Texts(In(2)), QStringList{"1 Grouped"});
    // The program of channel 18 also appears under output root 1 at position 2, read for the
    // chosen group.
    EXPECT_EQ(Texts(Out(1, 2)), QStringList{"1 Grouped"});
}

// Another group chosen while a route waits, or with the device offline, is not selected: nothing goes out,
// the combo goes back, and the outputs read again after the route are those of the route's group.
TEST_F(MuxIpViewTest, AGroupChosenWhileTheRouteWaitsGoesBack) {
    mux.channels[18] = {FakeMuxIp::Program("Grouped", 3)};
    Open(0);
    Serve(fx, mux);
    page->GroupCombo()->setCurrentIndex(2);
    page->OnSelChangeGroup();
    Serve(fx, mux);
    page->InputTreeWidget()->setCurrentItem(In(2));
    page->AnalyzeButton()->click();
    Serve(fx, mux);
    ASSERT_EQ(Texts(In(2)), QStringList{"1 Grouped"});

    page->InputTreeWidget()->setCurrentItem(In(2)->child(0));
    page->OutButton(1)->click();
    auto route = fx.TakeSentPacket();
    ASSERT_TRUE(route);
    // The first byte is channel 18, the channel In(2) stands for in group 2.
    EXPECT_EQ(route->payload, (Bytes{18, 0, 2, 1}));
    page->GroupCombo()->setCurrentIndex(5);
    page->OnSelChangeGroup();
    // While the route waits, the combo is put back to group 2, no request goes out and the labels
    // stay those of group 2.
    EXPECT_EQ(page->GroupCombo()->currentIndex(), 2);
    EXPECT_FALSE(fx.PeekSentPacket());
    EXPECT_EQ(In(2)->text(0), "Channel 19");

    // The route was taken off the queue, so its answer is fed by hand; Serve then answers the
    // output re-read that follows.
    fx.FeedReply(kCmdIpRoute, mux.Answer(kCmdIpRoute, route->payload));
    Serve(fx, mux);
    EXPECT_FALSE(page->IsBusy());
    EXPECT_EQ(page->GroupCombo()->currentIndex(), 2);
    EXPECT_EQ(In(2)->text(0), "Channel 19");
    EXPECT_EQ(Texts(Out(1, 2)), QStringList{"1 Grouped"});

    // Status -1 marks the device offline; the group change is refused the same way.
    fx.Device()->status = -1;
    page->GroupCombo()->setCurrentIndex(5);
    page->OnSelChangeGroup();
    EXPECT_EQ(page->GroupCombo()->currentIndex(), 2);
    EXPECT_FALSE(fx.PeekSentPacket());
}

TEST_F(MuxIpViewTest, RouteRemoveAndEditThroughTheDialog) {
    mux.channels[1] = {FakeMuxIp::Program("Prog", 5)};
    // Parameter 18 hides the group combo; channels are addressed without a group.
    Open(18);
    EXPECT_FALSE(page->GroupCombo()->isVisible());
    Serve(fx, mux);

    page->InputTreeWidget()->setCurrentItem(In(1)->child(0));
    page->OutButton(1)->click();
    // A route produces exactly one 0x22 request and nothing else.
    EXPECT_EQ(Serve(fx, mux), (std::vector<int>{0x22}));
    EXPECT_EQ(Texts(Out(1, 1)), QStringList{"1 Prog"});
    page->OutButton(0)->click();
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, "The program has already been selected!");

    page->OutputTreeWidget()->setCurrentItem(Out(1, 1)->child(0));
    // The click below blocks in the modal dialog's event loop, so this zero-delay callback runs
    // inside it; accept follows only when OnOK accepts the entries.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CProgramInfoDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->NameEdit()->setText("Renamed");
        dlg->ServiceIdEdit()->setText("4660");
        if (dlg->OnOK())
            dlg->accept();
    });
    page->EditButton()->click();
    auto sent = fx.PeekSentPacket();
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->command, 0x23);
    ASSERT_EQ(sent->payload.size(), 286u);
    // Service ID 4660 is 0x1234, stored little-endian at offsets 70 and 71, after the three
    // leading bytes.
    EXPECT_EQ(sent->payload[3 + 67], 0x34);
    EXPECT_EQ(sent->payload[3 + 68], 0x12);
    Serve(fx, mux);
    EXPECT_EQ(Out(1, 1)->child(0)->text(0), "1 Renamed");
    EXPECT_EQ(Out(1, 1)->child(0)->child(0)->text(0), "Service ID:4660");

    page->RemoveButton()->click();
    EXPECT_EQ(Serve(fx, mux), (std::vector<int>{0x22}));
    EXPECT_TRUE(Texts(Out(1, 1)).isEmpty());
    EXPECT_FALSE(page->IsBusy());
}

// Takes what the page sent; true when it was at most the version request (command 2).
bool OnlyVersionSent(PageFixture& fx) {
    // Drains the whole queue, failing on the first packet that is not command 2.
    while (auto sent = fx.TakeSentPacket())
        if (sent->command != 0x02)
            return false;
    return true;
}

// A reply that comes after its wait ran out ("Operation timeout") is handled as in time: the read goes on
// with the next program under a wait of its own, the route of an analysed channel reads every output again.
// A copy of it changes nothing.
TEST_F(MuxIpViewTest, LateRepliesAreHandledAsInTime) {
    // Both scenarios share one fixture, so the fake and the event log are reset at the start of
    // each round.
    for (bool read : {true, false}) {
        SCOPED_TRACE(read ? "first program of the read" : "route of an analysed channel");
        mux = FakeMuxIp();
        mux.channels[0] = {FakeMuxIp::Program("News", 1, 0x01), FakeMuxIp::Program("Sport", 2)};
        mux.channels[1] = {FakeMuxIp::Program("Film", 3)};
        fx.Events().Clear();
        Open(0);
        std::optional<test::SentPacket> request;
        if (read) {
            auto settings = fx.TakeSentPacket();
            ASSERT_TRUE(settings);
            fx.FeedReply(settings->command, mux.Answer(settings->command, settings->payload));
        } else {
            Serve(fx, mux);
            page->InputTreeWidget()->setCurrentItem(In(1));
            page->AnalyzeButton()->click();
            Serve(fx, mux);
            ASSERT_EQ(Texts(In(1)), QStringList{"1 Film"});
            page->InputTreeWidget()->setCurrentItem(In(1)->child(0));
            page->OutButton(1)->click();
        }
        request = fx.TakeSentPacket();
        ASSERT_TRUE(request);
        ASSERT_EQ(request->command, read ? 0x21 : 0x22);
        // The wait running out logs one "Operation timeout" and leaves the page idle.
        ASSERT_TRUE(fx.FireTimer(page.get(), kWaitTimerId));
        EXPECT_EQ(fx.Events().Count("Operation timeout"), 1);
        EXPECT_FALSE(page->IsBusy());

        const Bytes late = mux.Answer(request->command, request->payload);
        fx.FeedReply(request->command, late);
        // The late reply moves the page on exactly as a timely one would, and it becomes busy
        // again.
        auto next = fx.PeekSentPacket();
        ASSERT_TRUE(next);
        if (read)
            EXPECT_EQ(next->payload, (Bytes{0, 1, 0}));  // "Sport"
        else
            EXPECT_EQ(next->command, 0x24);  // the output side read again
        EXPECT_TRUE(page->IsBusy());
        // The copy arrives while a different request is awaited and must not be taken for its
        // answer.
        fx.FeedReply(request->command, late);  // its copy: another program is awaited
        Serve(fx, mux);
        EXPECT_FALSE(page->IsBusy());
        if (read) {
            EXPECT_EQ(Texts(In(0)), (QStringList{"1 News", "2 Sport"}));
            EXPECT_EQ(Texts(Out(0, 0)), QStringList{"1 News"});
        } else {
            EXPECT_EQ(Texts(Out(1, 1)), QStringList{"1 Film"});
        }

        // Another copy after the end changes nothing.
        page->OutputTreeWidget()->topLevelItem(0)->setText(0, "kept");
        // The label survives, so this copy rebuilt no tree and sent no new request.
        fx.FeedReply(request->command, late);
        EXPECT_EQ(page->OutputTreeWidget()->topLevelItem(0)->text(0), "kept");
        EXPECT_TRUE(OnlyVersionSent(fx));
    }
}

// A new request replaces the timed-out one as the awaited reply, so the old route answer is never
// applied.
TEST_F(MuxIpViewTest, LateReplyNoLongerCountsOnceThePageAskedAgain) {
    mux.channels[1] = {FakeMuxIp::Program("Film", 3)};
    Open(0);
    Serve(fx, mux);
    page->InputTreeWidget()->setCurrentItem(In(1)->child(0));
    page->OutButton(1)->click();
    auto route = fx.TakeSentPacket();
    ASSERT_TRUE(route);
    ASSERT_TRUE(fx.FireTimer(page.get(), kWaitTimerId));
    const Bytes late = mux.Answer(route->command, route->payload);
    page->RefreshButton()->click();
    ASSERT_TRUE(fx.TakeSentPacket());
    // The late route reply does not end the new read's wait.
    fx.FeedReply(route->command, late);  // while the new read waits
    EXPECT_TRUE(page->IsBusy());
    ASSERT_TRUE(fx.FireTimer(page.get(), kWaitTimerId));
    fx.FeedReply(route->command, late);  // after its time-out
    // Neither late delivery put the routed program on the output.
    EXPECT_TRUE(Texts(Out(1, 1)).isEmpty());
    EXPECT_TRUE(OnlyVersionSent(fx));
}

TEST_F(MuxIpViewTest, RegisteredForTheCatalogue) {
    // Registration must list the page class under its name "Cmuxip" so the catalogue can create
    // it.
    RegisterBuiltPages();
    EXPECT_TRUE(IsPageRegistered("Cmuxip"));
}

}  // namespace mux_ip_view_test
}  // namespace nms
