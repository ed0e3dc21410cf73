#include "pagebase/form_template_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSpontaneKeyEvent>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/page_registry.h"
#include "devices/device_packet.h"
#include "devices/device_record.h"
#include "devices/device_type_catalogue.h"
#include "devices/reply_routing.h"
#include "devsim_device.h"
#include "page_fixture.h"
#include "page_reply_driver.h"
#include "pagebase/block_page_view.h"
#include "pagebase/form_binder.h"
#include "reply_packet.h"

namespace nms {
namespace form_template_view_test {

class TestPage : public CFormTemplateView {
public:
    TestPage() {
        auto* layout = new QVBoxLayout(this);
        m_edit = new QLineEdit(this);
        layout->addWidget(m_edit);
    }
    void OnDeviceReply(DeviceRecord* device, const ReplyView& reply) override {
        ++replies;
        lastCommand = reply.Command();
        lastPayload = reply.PayloadCopy();
    }
    void OnInitialUpdate() override { ++initialUpdates; }
    bool DoDataExchange(bool collect) override {
        ++(collect ? collects : shows);
        return true;
    }
    void OnShowWindow(bool shown) override { shown ? ++shownCount : 0; }

    QLineEdit* m_edit;
    int replies = 0;
    int lastCommand = -1;
    std::vector<uint8_t> lastPayload;
    int initialUpdates = 0;
    int collects = 0, shows = 0;
    int shownCount = 0;
};

bool WaitCursorShown() {
    const QCursor* c = QApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

TEST(FormTemplateView, BindingCreatesTheRouteRunsInitialUpdateAndKeepsOneEntry) {
    test::PageFixture fx;
    TestPage page;
    fx.Bind(&page, 7);
    EXPECT_EQ(page.PageParam(), 7);
    EXPECT_EQ(page.Device(), fx.Device());
    EXPECT_EQ(ReplyWindowOf(fx.Device()), static_cast<IReplyReceiver*>(&page));
    page.SetDevice(fx.Device());
    EXPECT_EQ(page.BoundDevices().size(), 1u);
    EXPECT_EQ(page.initialUpdates, 2);
    fx.FeedReply(0x40, {1, 2, 3});
    EXPECT_EQ(page.replies, 1);
    EXPECT_EQ(page.lastCommand, 0x40);
    EXPECT_EQ(page.lastPayload, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(FormTemplateView, FixtureSeesTheLastQueuedRequest) {
    test::PageFixture fx(0x4101);
    TestPage page;
    fx.Bind(&page);
    const uint8_t first[] = {1}, second[] = {7, 8};
    SendCommand(0x20, 1, 1, page.Device(), first, 1);
    SendCommand(0x21, 1, 1, page.Device(), second, 2);
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(sent->crcOk);
    EXPECT_EQ(sent->type, 0x4101);
    EXPECT_EQ(sent->command, 0x21);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{7, 8}));
    EXPECT_EQ(sent->bytes.size(), 13u);
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
}

TEST(FormTemplateView, WaitsLastTheirTimeAndTimeOutOnce) {
    struct Case {
        const char* name;
        std::function<void(TestPage&)> begin;
        int expectedMs;
    } cases[] = {
        {"ordinary", [](TestPage& p) { p.BeginWait(4); }, 20000},
        {"long", [](TestPage& p) { p.BeginWait(4, true); }, 80000},
        {"short", [](TestPage& p) { p.BeginShortWait(4); }, 15000},
        {"config operation", [](TestPage& p) { p.OnConfigOperation(1, 1); }, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PageFixture fx;
        TestPage page;
        fx.Bind(&page);
        c.begin(page);
        EXPECT_TRUE(page.IsBusy());
        EXPECT_EQ(fx.Device()->busy.load(), 1);
        EXPECT_EQ(page.Timers().Interval(4), c.expectedMs);
        EXPECT_TRUE(WaitCursorShown());
        fx.Events().Clear();
        ASSERT_TRUE(fx.FireTimer(&page, 4));
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(fx.Device()->busy.load(), 0);
        EXPECT_FALSE(page.Timers().IsActive(4));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(fx.Events().Texts(), std::vector<std::string>{"Operation timeout"});
        EXPECT_FALSE(fx.FireTimer(&page, 4));  // killed: no second time-out
    }
}

TEST(FormTemplateView, WaitsAreIdempotentAndEndWaitRefreshesTheControls) {
    test::PageFixture fx;
    TestPage page;
    fx.Bind(&page);
    page.BeginWait(4);
    page.BeginShortWait(4);  // restarts the time-out only
    EXPECT_EQ(page.Timers().Interval(4), 15000);
    page.EndWait(4);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(page.shows, 1);
    page.EndWait(4);  // after the wait (or a time-out): idle stays idle
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(fx.Device()->busy.load(), 0);
    EXPECT_TRUE(fx.Events().Texts().empty());
}

TEST(FormTemplateView, TimeOutWithoutDeviceReportsNothing) {
    test::PageFixture fx;
    TestPage page;
    fx.Bind(&page);
    page.BeginWait(4);
    page.ClearDevice();
    ASSERT_TRUE(fx.FireTimer(&page, 4));
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(fx.Events().Texts().empty());
}

TEST(FormTemplateView, OperatorInputIsSwallowedWhileWaiting) {
    test::PageFixture fx;
    TestPage page;
    fx.Bind(&page);
    page.activateWindow();
    page.m_edit->setFocus();
    page.BeginWait(4);
    QTest::keyClicks(page.m_edit, "12");
    EXPECT_EQ(page.m_edit->text(), "");
    page.EndWait(4);
    QTest::keyClicks(page.m_edit, "34");
    EXPECT_EQ(page.m_edit->text(), "34");
}

TEST(FormTemplateView, PageShownLastReceivesRepliesSpontaneousShowsDoNot) {
    test::PageFixture fx;
    TestPage first, second;
    fx.Bind(&first);
    fx.Bind(&second);
    fx.FeedReply(0x41, {});
    EXPECT_EQ(second.replies, 1);
    EXPECT_EQ(first.replies, 0);

    second.hide();
    first.hide();
    first.show();  // taken back
    fx.FeedReply(0x41, {});
    EXPECT_EQ(first.replies, 1);

    // A restored main window shows the other page again, spontaneously: the route stays.
    const int shownBefore = second.shownCount;
    QShowEvent spontaneous;
    QSpontaneKeyEvent::setSpontaneous(&spontaneous);
    static_cast<QObject*>(&second)->event(&spontaneous);  // as the window system delivers it
    fx.FeedReply(0x41, {});
    EXPECT_EQ(first.replies, 2);
    EXPECT_EQ(second.replies, 1);
    EXPECT_EQ(second.shownCount, shownBefore);
}

TEST(FormTemplateView, ConfigurationOperationTexts) {
    struct Case {
        int operation;
        std::vector<std::string> texts;
    } cases[] = {
        {1, {"Save config ...", "Save config succeed!"}},
        {2, {"Reload config form flash ...", "Reload config succeed!"}},
        {3, {"Restore to factory default ...", "Restore to factory succeed!"}},
        {9, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        test::PageFixture fx;
        TestPage page;
        fx.Bind(&page);
        page.OnConfigOperation(1, c.operation);
        EXPECT_TRUE(page.IsBusy());
        EXPECT_EQ(fx.Device()->busy.load(), 1);
        fx.FeedConfigOperationReply(c.operation);
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(fx.Device()->busy.load(), 0);
        EXPECT_FALSE(page.Timers().IsActive(4));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(page.shows, 0);  // finishing does not refresh the controls
        EXPECT_EQ(fx.Events().Texts(), c.texts);
    }
}

TEST(FormTemplateView, DeviceRestartEndsTheWaitAsTimeOutThenReportsRestart) {
    for (bool waiting : {true, false}) {
        test::PageFixture fx;
        TestPage page;
        fx.Bind(&page);
        if (waiting)
            page.BeginWait(4);
        fx.FeedDeviceRestart();
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(fx.Events().Texts(), (std::vector<std::string>{"Operation timeout", "Device restart"}));
    }
    test::PageFixture fx;  // no page bound: nothing at all
    fx.FeedDeviceRestart();
    EXPECT_TRUE(fx.Events().Texts().empty());
}

TEST(FormTemplateView, ARestartOrConfigReplyOfADeviceShownBeforeLeavesTheShownDevicesWaitAlone) {
    test::PageFixture fx;
    auto earlier = std::make_shared<DeviceRecord>();
    earlier->deviceName = "Dev0";
    earlier->status.store(3);
    TestPage page;
    page.SetDevice(earlier.get());  // the earlier device's replies still come to this page
    fx.Bind(&page);
    page.BeginWait(4);
    DeliverDeviceRestart(earlier.get());
    DeliverConfigOperationReply(earlier.get(), 1);
    EXPECT_TRUE(page.IsBusy());
    EXPECT_TRUE(page.Timers().IsActive(4));
    // The restart is still reported, for the device that restarted; nothing is reported for the shown one.
    EXPECT_EQ(fx.Events().Texts(), (std::vector<std::string>{"Device restart"}));
    fx.FeedDeviceRestart();
    EXPECT_FALSE(page.IsBusy());
    page.EndWait(4);
}

TEST(FormTemplateView, DestroyedWhileWaitingFreesTheDeviceAndUnregisters) {
    test::PageFixture fx;
    auto page = std::make_unique<TestPage>();
    fx.Bind(page.get());
    page->BeginWait(4);
    SetTransferWindow(fx.Device(), page.get());
    page.reset();
    EXPECT_EQ(fx.Device()->busy.load(), 0);
    EXPECT_EQ(ReplyWindowOf(fx.Device()), nullptr);
    EXPECT_EQ(TransferWindowOf(fx.Device()), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    fx.FeedReply(0x40, {1});  // dropped: nobody is registered
    fx.FeedReply(23, {1});
    fx.FeedDeviceRestart();
    EXPECT_TRUE(fx.Events().Texts().empty());
}

TEST(FormTemplateView, DestroyedPageDoesNotTouchAFreedRecord) {
    test::PageFixture fx;
    auto other = std::make_shared<DeviceRecord>();
    other->status.store(3);
    auto page = std::make_unique<TestPage>();
    page->SetDevice(other.get());
    page->SetDevice(fx.Device());
    other.reset();  // the device list dropped it
    page.reset();   // must skip the freed record (ASan would tell)
    EXPECT_EQ(ReplyWindowOf(fx.Device()), nullptr);
}

// ---- the parameter-block page base ----

const FieldTable& LevelTable() {
    static const FieldTable table = [] {
        FieldDef level;
        level.key = "level";
        level.label = "Level:";
        level.max = 10;
        level.message = "Level 0-10";
        FieldDef gain = level;
        gain.key = "gain";
        gain.offset = 1;
        gain.message = "Gain 0-10";
        return FieldTable{level, gain};
    }();
    return table;
}

// A two-byte block read with 0x33 (selector entry in front) and written with 0x34; status 0x40.
class LevelLogic : public BlockLogic {
public:
    PageStep Get(std::optional<int> selection) override {
        return Request(0x33, {uint8_t(selection.value_or(0xEE))});
    }
    PageStep Set(const FormInputs& inputs, std::optional<int>) override {
        PageStep refused;
        if (!Collect(LevelTable(), inputs, m_block, &refused))
            return refused.WithCaption("Warning");
        return Request(0x34, m_block.Bytes());
    }
    PageStep HandleReply(const ReplyView& reply) override {
        if (reply.Command() == 0x40)
            return ++polls, PageStep{};
        if (!Awaits(reply))
            return {};
        // A read reply cut short carries nothing to show: the wait goes on for the whole one.
        if (reply.Command() == 0x33 && reply.PayloadLength() < 2)
            return {};
        Clear();
        if (reply.Command() == 0x33)
            m_block.Load(reply.Reader());
        if (reply.Command() == 0x33 && chainAfterGet) {
            // The chain goes on under the running wait and shows the block only at its end.
            return Request(0x35, {}, PageStep::Wait::kNone);
        }
        EndRead();
        return PageStep::End();
    }
    PageStep Poll() const override { return PageStep::Poll(0x40); }

    ParamBlock m_block{2};
    int polls = 0;
    bool chainAfterGet = false;  // the Get reply asks for more (0x35), as a chain does
};

class LevelPage : public CBlockPageView {
public:
    static constexpr int kPollTimerId = 70;
    LevelPage() : m_binder(LevelTable(), this) {
        auto* page = new QVBoxLayout(this);
        AddChannelRow(page, "Channel:");
        AddGetSetRow(page);
        SetStatusPoll(kPollTimerId, 1000);
        ShowChannels({"One", "Two"});
    }
    IBlockLogic* PageLogic() override { return &logic; }
    FormBinder* PageForm() override { return &m_binder; }
    void ShowBlock() override {
        m_binder.Show(logic.m_block);
        ++blocksShown;
    }
    QLineEdit* Edit(const char* key) { return qobject_cast<QLineEdit*>(m_binder.Control(key)); }

    LevelLogic logic;
    FormBinder m_binder;
    int blocksShown = 0;
};

TEST(BlockPageView, ShowingReadsTheSelectedEntryAndAReplyOfItsDeviceFillsTheForm) {
    test::PageFixture fx;
    LevelPage page;
    fx.Bind(&page);  // shown
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->command, 0x33);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0}));
    EXPECT_TRUE(page.IsBusy());

    // Another device's reply, and one that answers nothing asked for, change nothing.
    DeviceRecord other;
    const ReplyPacket elsewhere(0x33, {7, 7});
    page.OnDeviceReply(&other, elsewhere.View());
    fx.FeedReply(0x34, {});
    EXPECT_TRUE(page.IsBusy());
    EXPECT_EQ(page.logic.m_block.Bytes(), (std::vector<uint8_t>{0, 0}));
    fx.FeedReply(0x33, {4, 9});
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(page.Edit("level")->text(), "4");
    EXPECT_EQ(page.Edit("gain")->text(), "9");

    page.m_channel->setCurrentIndex(1);
    emit page.m_channel->activated(1);
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1}));
}

TEST(BlockPageView, ARefusedSetFocusesItsFieldAndSendsNothing) {
    test::PageFixture fx;
    LevelPage page;
    fx.Bind(&page);
    QApplication::setActiveWindow(&page);
    fx.TakeSentPacket();
    fx.FeedReply(0x33, {1, 2});
    page.Edit("gain")->setText("11");
    page.m_set->click();
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(fx.Prompt().shown[0].text, "Gain 0-10");
    EXPECT_EQ(fx.Prompt().shown[0].caption, "Warning");
    EXPECT_TRUE(page.Edit("gain")->hasFocus());
    page.Edit("gain")->setText("3");
    page.m_set->click();
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->command, 0x34);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1, 3}));
}

TEST(BlockPageView, AReplyAfterItsTimeOutIsHandledAsInTimeAndItsChainGoesOn) {
    test::PageFixture fx;
    LevelPage page;
    page.logic.chainAfterGet = true;
    fx.Bind(&page);  // shown: the Get is under way
    ASSERT_EQ(fx.TakeSentPacket()->command, 0x33);
    EXPECT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    EXPECT_FALSE(page.IsBusy());

    // The late reply is stored and its chain goes on: the next request goes out under a wait of its own.
    fx.FeedReply(0x33, {5, 5});
    EXPECT_EQ(page.logic.m_block.Bytes(), (std::vector<uint8_t>{5, 5}));
    EXPECT_TRUE(page.IsBusy());
    EXPECT_TRUE(page.logic.Waiting());
    std::vector<int> sent;
    while (auto packet = fx.TakeSentPacket())
        sent.push_back(packet->command);
    EXPECT_EQ(sent, (std::vector<int>{0x35}));

    // A copy of the 0x33 reply is not what the chain waits for: it changes nothing.
    fx.FeedReply(0x33, {6, 6});
    EXPECT_EQ(page.logic.m_block.Bytes(), (std::vector<uint8_t>{5, 5}));
    EXPECT_TRUE(page.IsBusy());

    // The chain's end shows the block; an untouched Set writes back exactly what was read.
    fx.FeedReply(0x35, {});
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(page.Edit("gain")->text(), "5");
    page.m_set->click();
    auto set = fx.TakeSentPacket();
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->command, 0x34);
    EXPECT_EQ(set->payload, (std::vector<uint8_t>{5, 5}));
    EXPECT_TRUE(fx.Prompt().shown.empty());
}

TEST(BlockPageView, SetWritesNothingAfterAReadThatStoppedPartWay) {
    test::PageFixture fx;
    LevelPage page;
    page.logic.chainAfterGet = true;
    fx.Bind(&page);
    fx.TakeSentPacket();
    fx.FeedReply(0x33, {1, 2});  // the chain's first reply; its second never comes
    while (fx.TakeSentPacket()) {
    }
    EXPECT_TRUE(fx.FireTimer(&page, kWaitTimerId));

    page.Edit("gain")->setText("3");
    page.m_set->click();
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(fx.Prompt().shown[0].text, "Please press 'Get' to read the device's settings before Set.");
    EXPECT_EQ(page.Edit("gain")->text(), "3");  // what the operator typed stays

    // A Get the link refuses (device offline) leaves the stopped read as it was.
    fx.Device()->status = 0;
    page.m_get->click();
    fx.Device()->status = 3;
    page.m_set->click();
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_EQ(fx.Prompt().shown.size(), 2u);

    // A complete read clears the state.
    page.logic.chainAfterGet = false;
    page.m_get->click();
    ASSERT_EQ(fx.TakeSentPacket()->command, 0x33);
    fx.FeedReply(0x33, {4, 4});
    page.m_set->click();
    auto set = fx.TakeSentPacket();
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->payload, (std::vector<uint8_t>{4, 4}));
}

// A late reply cut short changes nothing, as in time: its request stays late and the whole reply that
// follows is still taken, its chain going on.
TEST(BlockPageView, ALateReplyCutShortLeavesItsRequestLate) {
    test::PageFixture fx;
    LevelPage page;
    page.logic.chainAfterGet = true;
    fx.Bind(&page);
    ASSERT_EQ(fx.TakeSentPacket()->command, 0x33);
    EXPECT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    fx.FeedReply(0x33, {7});
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_FALSE(page.IsBusy());
    fx.FeedReply(0x33, {7, 8});
    EXPECT_EQ(page.logic.m_block.Bytes(), (std::vector<uint8_t>{7, 8}));
    auto next = fx.TakeSentPacket();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->command, 0x35);
    EXPECT_TRUE(page.IsBusy());
}

// The program lists the device offline by the time a late reply comes: the reply is stored as in time, but
// its chain sends nothing more, the operator is told, and Set then asks for a read.
TEST(BlockPageView, ALateReplySendsNothingToADeviceListedOffline) {
    test::PageFixture fx;
    LevelPage page;
    page.logic.chainAfterGet = true;
    fx.Bind(&page);
    ASSERT_EQ(fx.TakeSentPacket()->command, 0x33);
    EXPECT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    fx.Device()->status = 0;
    fx.FeedReply(0x33, {5, 6});
    EXPECT_EQ(page.logic.m_block.Bytes(), (std::vector<uint8_t>{5, 6}));
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_FALSE(page.IsBusy());
    EXPECT_FALSE(page.logic.Waiting());
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(fx.Prompt().shown[0].text,
              "The device is offline: the operation stopped part-way and the rest of it was not sent. Press "
              "the button again once the device is online.");

    // The chain's own reply can come no more, and the device is back: the read stopped part-way.
    fx.Device()->status = 3;
    fx.FeedReply(0x35, {});
    page.m_set->click();
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    ASSERT_EQ(fx.Prompt().shown.size(), 2u);
    EXPECT_EQ(fx.Prompt().shown[1].text, "Please press 'Get' to read the device's settings before Set.");
}

TEST(BlockPageView, ALateReplyCountsOnlyUntilTheNextRequestAndNotAfterARefusedSend) {
    test::PageFixture fx;
    LevelPage page;
    fx.Bind(&page);
    fx.FeedReply(0x33, {1, 2});
    page.Edit("gain")->setText("3");
    page.m_set->click();  // a new request: a Get's reply is no longer taken
    ASSERT_TRUE(fx.Prompt().shown.empty());
    fx.FeedReply(0x33, {5, 5});
    EXPECT_EQ(page.logic.m_block.Bytes(), (std::vector<uint8_t>{1, 3}));
    EXPECT_TRUE(page.IsBusy());
    EXPECT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    fx.FeedReply(0x34, {});  // the Set's own reply, late: taken, nothing more to do
    EXPECT_FALSE(page.IsBusy());
    EXPECT_FALSE(page.logic.Waiting());
    fx.FeedReply(0x34, {});  // and only once

    // Offline: the link refuses the Get, nothing went out to be late, and the form still holds a whole
    // read, so Set may write it once the device is back.
    fx.Device()->status = 0;
    page.m_get->click();
    fx.Device()->status = 3;
    EXPECT_FALSE(page.logic.Waiting());
    fx.FeedReply(0x33, {5, 5});
    EXPECT_EQ(page.logic.m_block.Bytes(), (std::vector<uint8_t>{1, 3}));
    while (fx.TakeSentPacket()) {
    }
    page.m_set->click();
    auto set = fx.TakeSentPacket();
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->payload, (std::vector<uint8_t>{1, 3}));
}

TEST(BlockPageView, ThePollRunsWhileShownAndNeverTakesARequestsSlot) {
    test::PageFixture fx;
    LevelPage page;
    fx.Bind(&page);  // shown: the Get is under way
    fx.TakeSentPacket();
    EXPECT_TRUE(fx.FireTimer(&page, LevelPage::kPollTimerId));
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    fx.FeedReply(0x33, {0, 0});
    EXPECT_TRUE(fx.FireTimer(&page, LevelPage::kPollTimerId));
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->command, 0x40);
    EXPECT_FALSE(page.IsBusy());
    page.hide();
    EXPECT_FALSE(fx.FireTimer(&page, LevelPage::kPollTimerId));
}

// What a page shows: texts, choices and rows of its widgets, in widget order.
std::string Shows(QWidget* page) {
    std::string out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            out += "E" + e->text().toStdString() + "|";
        else if (auto* l = qobject_cast<QLabel*>(w))
            out += "L" + l->text().toStdString() + "|";
        else if (auto* c = qobject_cast<QComboBox*>(w))
            out += "C" + std::to_string(c->currentIndex()) + "|";
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            out += b->isChecked() ? "X|" : "O|";
        else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
            for (QTreeWidgetItemIterator it(t); *it; ++it)
                for (int col = 0; col < t->columnCount(); ++col)
                    out += (*it)->text(col).toStdString() + ",";
            out += "|";
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i)
                out += list->item(i)->text().toStdString() + ",";
            out += "|";
        } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
            for (int r = 0; r < table->rowCount(); ++r)
                for (int col = 0; col < table->columnCount(); ++col)
                    if (QTableWidgetItem* item = table->item(r, col))
                        out += item->text().toStdString() + ",";
            out += "|";
        }
    }
    return out;
}

// What a reply did to a page: a request sent, the wait ended, what the page shows changed, a box shown.
struct Effect {
    bool sent = false, ended = false, changed = false, box = false;
    bool Any() const { return sent || ended || changed || box; }
};

Effect Deliver(test::PageFixture& fx, CFormTemplateView& page, DeviceRecord* from, const ReplyPacket& reply) {
    const bool busy = page.IsBusy();
    const std::string shows = Shows(&page);
    const size_t boxes = fx.Prompt().shown.size();
    page.OnDeviceReply(from, reply.View());
    Effect e;
    e.sent = fx.TakeSentPacket().has_value();
    e.ended = busy && !page.IsBusy();
    e.changed = Shows(&page) != shows;
    e.box = fx.Prompt().shown.size() != boxes;
    return e;
}

// The base takes only the replies of its own device. Every page variant that does not go through the block
// page base (whose own check is tested above) gets the device's answer to one of its requests (the one it
// sends when shown, else one its timers send) from another device of its type: nothing changes (nothing
// sent, the wait runs on, the page shows what it showed, no box). The same answer from its own device then
// changes something, so the check is not empty; every such class a device type shows is tried.
TEST(FormTemplateView, NoPageOfItsOwnKindTakesAReplyOfAnotherDevice) {
    test::EnsureApplication();
    std::set<std::string> classes, tried;
    for (const auto& [name, pageParam] : test::AllPageVariants()) {
        const uint16_t type = test::TypeShowing(name, pageParam);
        test::PageFixture fx(type);
        std::unique_ptr<CFormTemplateView> page(CreatePage(name, nullptr));
        if (!page || dynamic_cast<CBlockPageView*>(page.get()))
            continue;
        classes.insert(name);
        SCOPED_TRACE(name + " " + std::to_string(pageParam));
        const auto device = test::MakeDevsimHandler(type);
        ASSERT_TRUE(device);
        DeviceRecord other;
        other.deviceName = "Dev2";
        other.typeCode = type;
        other.SetAddressBytes(127, 0, 0, 2);
        other.status.store(3);
        fx.Bind(page.get(), pageParam);
        // source -1: what showing the page sent; then what timer `source` sends.
        for (int source = -1; source < 256; ++source) {
            if (source == kWaitTimerId || (source >= 0 && !fx.FireTimer(page.get(), source)))
                continue;
            std::optional<test::SentPacket> sent;
            while ((sent = fx.TakeSentPacket()) && sent->command == 2) {
            }
            if (!sent)
                continue;
            const std::optional<test::SimReply> reply =
                device({sent->type, sent->b, sent->c, sent->command, sent->payload, true});
            if (!reply)
                continue;
            const ReplyPacket packet(reply->command, reply->payload, reply->b, reply->c);
            const Effect fromOther = Deliver(fx, *page, &other, packet);
            const Effect fromOwn = Deliver(fx, *page, fx.Device(), packet);
            EXPECT_FALSE(fromOther.sent) << "request " << int(sent->command);
            EXPECT_FALSE(fromOther.ended) << "request " << int(sent->command);
            EXPECT_FALSE(fromOther.changed) << "request " << int(sent->command);
            EXPECT_FALSE(fromOther.box) << "request " << int(sent->command);
            if (fromOwn.Any()) {
                tried.insert(name);
                break;
            }
        }
        fx.FireTimer(page.get(), kWaitTimerId);
    }
    std::vector<std::string> untried;
    for (const std::string& name : AllPageClassNames())
        if (classes.count(name) && !tried.count(name))
            untried.push_back(name);
    EXPECT_TRUE(untried.empty()) << ::testing::PrintToString(untried);
    EXPECT_FALSE(tried.empty());
}

}  // namespace form_template_view_test
}  // namespace nms
