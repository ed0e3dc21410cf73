#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "app/page_registry.h"
#include "devices/device_record.h"
#include "page_fixture.h"
#include "pages/mux/add_pid_dlg.h"
#include "pages/mux/mux_pid_filter_view.h"
#include "pages/mux/pid_bitmap.h"
#include "pages/mux/pid_monitor_view.h"

namespace nms {
namespace pid_pages_view_test {

using test::PageFixture;
using Bytes = std::vector<uint8_t>;

Bytes Bitmap(std::initializer_list<unsigned> pids, int head = -1) {
    PidBitmap bitmap;
    for (unsigned p : pids)
        bitmap.Set(p);
    Bytes bytes(bitmap.Data(), bitmap.Data() + PidBitmap::kBytes);
    if (head >= 0)
        bytes.insert(bytes.begin(), uint8_t(head));
    return bytes;
}

QStringList Row(QTableWidget* list, int row) {
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c)
        out << (list->item(row, c) ? list->item(row, c)->text() : QString());
    return out;
}

QStringList Headers(QTableWidget* list) {
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c)
        out << list->horizontalHeaderItem(c)->text();
    return out;
}

struct PidFilterViewTest : ::testing::Test {
    PageFixture fx{0x2101};
    std::unique_ptr<CMuxPidFilterView> page;
    std::vector<FilterPidEntry> answers;  // the operator's entries, front first; none left: Cancel
    std::vector<FilterPidEntry> asked;

    void Open(int pageParam) {
        page = std::make_unique<CMuxPidFilterView>();
        page->SetPidAsker([this](QWidget*, FilterPidEntry* entry) {
            asked.push_back(*entry);
            if (answers.empty())
                return false;
            entry->text = answers.front().text;
            entry->outputSelection = answers.front().outputSelection;
            answers.erase(answers.begin());
            return true;
        });
        fx.Bind(page.get(), pageParam);
    }
};

TEST_F(PidFilterViewTest, TwoOutputShownReadsBothTables) {
    Open(1);
    EXPECT_EQ(Headers(page->List()), (QStringList{"Index", "Filter PID", "Out ASI"}));
    EXPECT_FALSE(page->ChannelCombo()->isVisible());
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdGetPidFilter);
    EXPECT_EQ(sent->payload, Bytes{1});
    EXPECT_TRUE(page->IsBusy());
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x21, 0x1FFF}, 1));
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, Bytes{2});
    EXPECT_TRUE(page->IsBusy());
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x64}, 2));
    EXPECT_FALSE(page->IsBusy());
    ASSERT_EQ(page->List()->rowCount(), 3);
    EXPECT_EQ(Row(page->List(), 0), (QStringList{"1", "21", "A"}));
    EXPECT_EQ(Row(page->List(), 1), (QStringList{"2", "1fff", "A"}));
    EXPECT_EQ(Row(page->List(), 2), (QStringList{"1", "64", "B"}));
    EXPECT_EQ(page->List()->item(1, 0)->data(Qt::UserRole).toInt(), 0x1FFF);
}

// A time-out keeps the rows of table A, and Set then writes nothing (table B was never read: it would be
// emptied on the device). Table B's late reply is handled as in time: listed, and the read is complete.
TEST_F(PidFilterViewTest, TimeOutKeepsTableAAndRefusesSetUntilTheLateTableB) {
    Open(1);
    fx.TakeSentPacket();
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x21}, 1));
    fx.TakeSentPacket();
    ASSERT_TRUE(fx.FireTimer(page.get(), kWaitTimerId));
    EXPECT_FALSE(page->IsBusy());
    EXPECT_EQ(fx.Events().Count("Operation timeout"), 1);
    EXPECT_EQ(page->List()->rowCount(), 1);
    page->SetButton()->click();
    EXPECT_FALSE(fx.PeekSentPacket());
    ASSERT_FALSE(fx.Prompt().shown.empty());
    EXPECT_EQ(test::LastBox(fx.Prompt()).text,
              "Please press 'Get' to read the device's settings before Set.");
    EXPECT_EQ(page->List()->rowCount(), 1);

    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x64}, 2));
    ASSERT_EQ(page->List()->rowCount(), 2);
    EXPECT_EQ(page->List()->item(1, 1)->text(), "64");
    EXPECT_EQ(page->List()->item(1, 2)->text(), "B");
    EXPECT_FALSE(page->IsBusy());
    EXPECT_FALSE(fx.PeekSentPacket());
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x65}, 2));
    EXPECT_EQ(page->List()->rowCount(), 2);
    page->SetButton()->click();
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, Bitmap({0x21}, 1));
    fx.FeedReply(kCmdSetPidFilter, {});
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, Bitmap({0x64}, 2));
}

// The two-output page whose whole Get timed out: table A's late bitmap is listed and table B is asked for
// as in time, under a wait; a copy of table A's reply (echo 1) is not taken for table B.
TEST_F(PidFilterViewTest, TableAAfterTheTimeOutIsListedAndTableBIsAskedFor) {
    Open(1);
    ASSERT_TRUE(fx.TakeSentPacket());
    ASSERT_TRUE(fx.FireTimer(page.get(), kWaitTimerId));
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x21, 0x1fff}, 1));
    ASSERT_EQ(page->List()->rowCount(), 2);
    EXPECT_EQ(Row(page->List(), 0), (QStringList{"1", "21", "A"}));
    EXPECT_EQ(Row(page->List(), 1), (QStringList{"2", "1fff", "A"}));
    auto second = fx.TakeSentPacket();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->payload, Bytes{2});
    EXPECT_TRUE(page->IsBusy());
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x21, 0x1fff}, 1));
    EXPECT_EQ(page->List()->rowCount(), 2);
    EXPECT_TRUE(page->IsBusy());
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x64}, 2));
    ASSERT_EQ(page->List()->rowCount(), 3);
    EXPECT_EQ(Row(page->List(), 2), (QStringList{"1", "64", "B"}));
    EXPECT_FALSE(page->IsBusy());
    EXPECT_FALSE(fx.PeekSentPacket());
}

// The one-table page: the whole Get times out, the bitmap comes after it and fills the list, and Set may
// write it. A Get that stays silent leaves Set refused; what the operator added stays in the list.
TEST_F(PidFilterViewTest, ABitmapAfterTheTimeOutFillsTheListAndASilentReadRefusesSet) {
    Open(0);
    ASSERT_TRUE(fx.TakeSentPacket());
    ASSERT_TRUE(fx.FireTimer(page.get(), kWaitTimerId));
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x30, 0x1fff}, -1));
    ASSERT_EQ(page->List()->rowCount(), 2);
    EXPECT_EQ(page->List()->item(1, 1)->text(), "1fff");
    EXPECT_FALSE(page->IsBusy());
    EXPECT_FALSE(fx.PeekSentPacket());
    page->SetButton()->click();
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, Bitmap({0x30, 0x1fff}));
    fx.FeedReply(kCmdSetPidFilter, {});

    page->GetButton()->click();
    ASSERT_TRUE(fx.TakeSentPacket());
    ASSERT_TRUE(fx.FireTimer(page.get(), kWaitTimerId));
    answers = {{"40", -1}};
    page->AddButton()->click();
    page->SetButton()->click();
    EXPECT_FALSE(fx.PeekSentPacket());
    EXPECT_EQ(test::LastBox(fx.Prompt()).text,
              "Please press 'Get' to read the device's settings before Set.");
    ASSERT_EQ(page->List()->rowCount(), 1);
    EXPECT_EQ(page->List()->item(0, 1)->text(), "40");
}

// An echo other than 1 on the two-output multiplexer still gives rows ("B") and the request for table B.
TEST_F(PidFilterViewTest, AnyEchoOtherThanOneIsOutputBAndTheExchangeGoesOn) {
    Open(1);
    fx.TakeSentPacket();
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x21}, 9));
    auto second = fx.TakeSentPacket();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->command, kCmdGetPidFilter);
    EXPECT_EQ(second->payload, Bytes{2});
    EXPECT_TRUE(page->IsBusy());
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x22}, 0));
    EXPECT_FALSE(page->IsBusy());
    ASSERT_EQ(page->List()->rowCount(), 2);
    EXPECT_EQ(page->List()->item(0, 2)->text(), "B");
    EXPECT_EQ(page->List()->item(1, 2)->text(), "B");
}

// Replies meant for another page (the output parameters page's poll) leave the list and its selection.
TEST_F(PidFilterViewTest, OtherRepliesKeepTheSelection) {
    Open(1);
    fx.TakeSentPacket();
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x21, 0x22}, 1));
    fx.TakeSentPacket();
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x64}, 2));
    page->List()->selectRow(1);
    QTableWidgetItem* selected = page->List()->item(1, 0);
    fx.FeedReply(0x40, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x30}, 1));  // not awaited
    EXPECT_EQ(page->List()->item(1, 0), selected);
    ASSERT_EQ(page->List()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(page->List()->selectionModel()->selectedRows()[0].row(), 1);
}

TEST_F(PidFilterViewTest, EditTheListAndSetBothTables) {
    Open(1);
    fx.TakeSentPacket();
    fx.FeedReply(kCmdGetPidFilter, Bitmap({}, 1));
    fx.TakeSentPacket();
    fx.FeedReply(kCmdGetPidFilter, Bitmap({}, 2));

    answers = {{"1ff", 0}, {"20", 1}, {"30", 0}};
    for (int i = 0; i < 3; ++i)
        page->AddButton()->click();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_TRUE(asked[0].outputChoice);
    EXPECT_EQ(Row(page->List(), 1), (QStringList{"2", "20", "B"}));

    page->List()->selectRow(1);
    answers = {{"40", 0}};
    page->EditButton()->click();
    EXPECT_EQ(asked.back().text, "20");
    EXPECT_EQ(asked.back().outputSelection, 1);
    EXPECT_EQ(Row(page->List(), 1), (QStringList{"2", "40", "A"}));

    page->List()->selectRow(0);
    page->DeleteButton()->click();
    ASSERT_EQ(page->List()->rowCount(), 2);
    EXPECT_EQ(Row(page->List(), 0), (QStringList{"1", "40", "A"}));
    EXPECT_EQ(Row(page->List(), 1), (QStringList{"2", "30", "A"}));

    page->SetButton()->click();
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdSetPidFilter);
    EXPECT_EQ(sent->payload, Bitmap({0x40, 0x30}, 1));
    fx.FeedReply(kCmdSetPidFilter, {});
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, Bitmap({}, 2));
    EXPECT_TRUE(page->IsBusy());
    fx.FeedReply(kCmdSetPidFilter, {});
    EXPECT_FALSE(page->IsBusy());

    fx.Prompt().answers = {IDCANCEL};
    page->EmptyButton()->click();
    EXPECT_EQ(page->List()->rowCount(), 2);
    ASSERT_FALSE(fx.Prompt().shown.empty());
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, "Sure to empty all PID ?");
    page->EmptyButton()->click();
    EXPECT_EQ(page->List()->rowCount(), 0);
}

// Both tables of the two-output multiplexer are one write: when another device is shown after table A's
// wait ran out, the operator is told once that the device may hold part of it, and table A's late
// acknowledgement then sends table B nowhere.
TEST_F(PidFilterViewTest, AWriteStoppedAfterTableAIsTold) {
    Open(1);
    fx.TakeSentPacket();
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x100}, 1));
    fx.TakeSentPacket();
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x200}, 2));
    page->SetButton()->click();
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, Bitmap({0x100}, 1));
    EXPECT_TRUE(fx.FireTimer(page.get(), kWaitTimerId));

    DeviceRecord* other = fx.AddDevice(0x2101);
    page->SetDevice(other);
    QApplication::processEvents();
    const std::string told =
        "The write did not finish: the device may hold part of the new settings and the rest was not sent. "
        "Press the button again to write them whole.";
    EXPECT_EQ(test::TimesShown(fx.Prompt(), told), 1);
    while (fx.TakeSentPacketOf(other)) {
    }
    fx.FeedReply(kCmdSetPidFilter, {});
    EXPECT_FALSE(fx.TakeSentPacket());
    EXPECT_FALSE(fx.TakeSentPacketOf(other));
}

TEST_F(PidFilterViewTest, ChannelChangeReadsThatChannel) {
    Open(15);
    EXPECT_TRUE(page->ChannelCombo()->isVisible());
    EXPECT_EQ(Headers(page->List()), (QStringList{"Index", "Filter PID"}));
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, Bytes{0});
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x10}, 0));
    EXPECT_EQ(page->List()->rowCount(), 1);
    page->ChannelCombo()->setCurrentIndex(2);
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, Bytes{2});
    EXPECT_EQ(page->List()->rowCount(), 0);
    fx.FeedReply(kCmdGetPidFilter, Bitmap({0x11, 0x12}, 2));
    EXPECT_EQ(page->List()->rowCount(), 2);
    EXPECT_FALSE(page->IsBusy());
}

// A filter table as it goes on the wire: the selector byte (none when negative), then 1024 bytes in which
// PID p is bit 7 - (p mod 8) of byte p / 8; bits: the bytes that are not 0.
Bytes Table(int selector, std::initializer_list<std::pair<int, uint8_t>> bits) {
    Bytes out(1024, 0);
    for (const auto& [at, value] : bits)
        out[size_t(at)] = value;
    if (selector >= 0)
        out.insert(out.begin(), uint8_t(selector));
    return out;
}

// A Get, a Set or another channel chosen while the page reads, while it writes, or with the device
// offline changes nothing: no request, the list and the selected channel as they were, and the
// operation under way ends as it would have. The untouched Set after it writes what the read brought.
enum class CrossState { kReading, kWriting, kOffline };
enum class CrossAction { kGet, kSet, kChannel };

struct CrossCase {
    int pageParam;  // 1: two outputs; 15: four channels
    uint16_t type;
    CrossState state;
    CrossAction action;
};

// The device accepts the first table of a write; second: the table the write then sends, accepted too.
void AckWrite(PageFixture& fx, const Bytes* second) {
    fx.FeedReply(kCmdSetPidFilter, {});
    if (!second)
        return;
    const auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, *second);
    fx.FeedReply(kCmdSetPidFilter, {});
}

void RunCrossing(const CrossCase& c) {
    // Output A holds PID 0x21 (byte 4, 0x40), output B PID 0x64 (byte 12, 0x08); channel 1 of the
    // four-channel modulator PIDs 0x10 (byte 2, 0x80) and 0x1fff (byte 1023, 0x01).
    const Bytes tableA = Table(1, {{4, 0x40}});
    const Bytes tableB = Table(2, {{12, 0x08}});
    const Bytes channel1 = Table(0, {{2, 0x80}, {1023, 0x01}});
    const bool two = c.pageParam == 1;
    PageFixture fx{c.type};
    CMuxPidFilterView page;
    fx.Bind(&page, c.pageParam);

    // The read the page makes when shown, in time.
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    if (two) {
        fx.FeedReply(kCmdGetPidFilter, tableA);
        ASSERT_TRUE(fx.TakeSentPacket());
        fx.FeedReply(kCmdGetPidFilter, tableB);
    } else {
        fx.FeedReply(kCmdGetPidFilter, channel1);
    }
    ASSERT_FALSE(page.IsBusy());
    ASSERT_EQ(page.List()->rowCount(), 2);

    // The operation under way.
    switch (c.state) {
        case CrossState::kReading:
            page.GetButton()->click();
            ASSERT_TRUE(fx.TakeSentPacket());
            if (two) {  // table A came, table B is awaited
                fx.FeedReply(kCmdGetPidFilter, tableA);
                sent = fx.TakeSentPacket();
                ASSERT_TRUE(sent);
                EXPECT_EQ(sent->payload, Bytes{2});
            }
            break;
        case CrossState::kWriting:
            page.SetButton()->click();
            sent = fx.TakeSentPacket();
            ASSERT_TRUE(sent);
            EXPECT_EQ(sent->payload, two ? tableA : channel1);
            break;
        case CrossState::kOffline:
            fx.Device()->status = -1;
            break;
    }
    QStringList before;
    for (int row = 0; row < page.List()->rowCount(); ++row)
        before << Row(page.List(), row).join(' ');
    const bool busy = page.IsBusy();

    switch (c.action) {
        case CrossAction::kGet:
            page.GetButton()->click();
            break;
        case CrossAction::kSet:
            page.SetButton()->click();
            break;
        case CrossAction::kChannel:
            page.ChannelCombo()->setCurrentIndex(2);
            break;
    }
    EXPECT_FALSE(fx.PeekSentPacket());
    QStringList after;
    for (int row = 0; row < page.List()->rowCount(); ++row)
        after << Row(page.List(), row).join(' ');
    EXPECT_EQ(after, before);
    EXPECT_EQ(page.ChannelCombo()->currentIndex(), 0);
    EXPECT_EQ(page.IsBusy(), busy);
    EXPECT_TRUE(fx.Prompt().shown.empty());

    // The operation under way ends as it would have.
    switch (c.state) {
        case CrossState::kReading:
            fx.FeedReply(kCmdGetPidFilter, two ? tableB : channel1);
            break;
        case CrossState::kWriting:
            AckWrite(fx, two ? &tableB : nullptr);
            break;
        case CrossState::kOffline:
            fx.Device()->status = 3;
            break;
    }
    EXPECT_FALSE(page.IsBusy());
    EXPECT_FALSE(fx.PeekSentPacket());
    ASSERT_EQ(page.List()->rowCount(), 2);

    // The untouched Set writes what the read brought, to the channel it was read from.
    page.SetButton()->click();
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdSetPidFilter);
    EXPECT_EQ(sent->payload, two ? tableA : channel1);
    AckWrite(fx, two ? &tableB : nullptr);
    EXPECT_FALSE(page.IsBusy());
}

TEST(PidFilterCrossingTest, AnActionThePageCannotCarryOutChangesNothing) {
    const char* const stateNames[] = {"reading", "writing", "offline"};
    const char* const actionNames[] = {"Get", "Set", "another channel"};
    for (CrossState state : {CrossState::kReading, CrossState::kWriting, CrossState::kOffline})
        for (CrossAction action : {CrossAction::kGet, CrossAction::kSet, CrossAction::kChannel})
            for (const CrossCase& c :
                 {CrossCase{1, 0x2102, state, action}, CrossCase{15, 0x4144, state, action}}) {
                if (c.pageParam == 1 && action == CrossAction::kChannel)
                    continue;  // the two-output page shows no channel combo
                SCOPED_TRACE(std::string(c.pageParam == 1 ? "two outputs" : "four channels") + ", " +
                             stateNames[int(state)] + ", " + actionNames[int(action)]);
                RunCrossing(c);
            }
}

TEST_F(PidFilterViewTest, OfflineDeviceSendsNothing) {
    Open(0);
    fx.TakeSentPacket();
    fx.FeedReply(kCmdGetPidFilter, Bitmap({1}));
    fx.Device()->status = -1;
    page->GetButton()->click();
    page->SetButton()->click();
    EXPECT_FALSE(fx.PeekSentPacket());
    EXPECT_EQ(page->List()->rowCount(), 1);
}

TEST_F(PidFilterViewTest, DialogRefusesBadPidAndKeepsTypedText) {
    page = std::make_unique<CMuxPidFilterView>();
    fx.Bind(page.get(), 0);
    fx.FireTimer(page.get(), kWaitTimerId);  // the list is edited once the page's read no longer waits
    std::vector<std::string> boxes;
    fx.Prompt().onShow = [&](const PromptRequest& r) { boxes.push_back(r.text); };
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CAddPidDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->NewPidLabel()->text(), "Filter PID:0X");
        dlg->NewPidEdit()->setText("2000");
        EXPECT_FALSE(dlg->OnOK());  // refused, the dialog stays
        dlg->NewPidEdit()->setText("1Ab");
        EXPECT_TRUE(dlg->OnOK());
    });
    page->AddButton()->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "PID value must be less than 8192 !");
    ASSERT_EQ(page->List()->rowCount(), 1);
    EXPECT_EQ(Row(page->List(), 0), (QStringList{"1", "1Ab"}));
    EXPECT_EQ(page->List()->item(0, 0)->data(Qt::UserRole).toInt(), 0x1AB);
}

TEST(PidMonitorViewTest, ShownListsPresentPids) {
    PageFixture fx{0x2101};
    CpidMonitor page;
    fx.Bind(&page, 0);
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdGetPidPresence);
    EXPECT_EQ(sent->payload, Bytes(7, 0));
    EXPECT_TRUE(page.IsBusy());
    fx.FeedReply(kCmdGetPidPresence, Bitmap({0, 0x11, 0x1FFF}));
    EXPECT_FALSE(page.IsBusy());
    ASSERT_EQ(page.List()->rowCount(), 3);
    EXPECT_EQ(Row(page.List(), 2), (QStringList{"3", "1fff"}));
    EXPECT_EQ(Headers(page.List()), (QStringList{"Index", "PID"}));

    page.GetButton()->click();
    EXPECT_EQ(page.List()->rowCount(), 0);
    fx.FeedReply(kCmdGetPidPresence, {});
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(page.List()->rowCount(), 0);
}

// The presence bitmap after the time-out is listed once; a refused send leaves nothing to take late.
TEST(PidMonitorViewTest, ABitmapAfterTheTimeOutIsListedOnce) {
    PageFixture fx{0x2101};
    CpidMonitor page;
    fx.Bind(&page, 0);
    ASSERT_TRUE(fx.TakeSentPacket());
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    fx.FeedReply(kCmdGetPidPresence, Bitmap({0x11}));
    ASSERT_EQ(page.List()->rowCount(), 1);
    EXPECT_FALSE(page.IsBusy());
    EXPECT_FALSE(fx.TakeSentPacket());
    fx.FeedReply(kCmdGetPidPresence, Bitmap({0x12, 0x13}));
    EXPECT_EQ(page.List()->rowCount(), 1);
}

TEST(PidPagesRegistryTest, BothClassesAreRegistered) {
    test::EnsureApplication();
    RegisterBuiltPages();
    std::unique_ptr<CFormTemplateView> filter(CreatePage("CMuxPidFilterView", nullptr));
    std::unique_ptr<CFormTemplateView> monitor(CreatePage("CpidMonitor", nullptr));
    EXPECT_NE(dynamic_cast<CMuxPidFilterView*>(filter.get()), nullptr);
    EXPECT_NE(dynamic_cast<CpidMonitor*>(monitor.get()), nullptr);
}

}  // namespace pid_pages_view_test
}  // namespace nms
