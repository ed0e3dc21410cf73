// The PID filter, PID pass-through (whole and segmented), PID monitor, IP multiplexer, output parameters and
// ASI monitor pages against devsim's devices over real UDP: every device type that shows one of them reads
// it without a time-out, and each page reads, changes, writes and reads back what it changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/page_registry.h"
#include "devices/device_type_catalogue.h"
#include "live_device.h"
#include "modal_dialog.h"
#include "mux_pages_sim.h"
#include "pages/mux/add_pid_dlg.h"
#include "pages/mux/add_pid_multi_dlg.h"
#include "pages/mux/mux_channel_view.h"
#include "pages/mux/mux_ip_view.h"
#include "pages/mux/mux_misc_view.h"
#include "pages/mux/mux_monitor_view.h"
#include "pages/mux/mux_pid_filter_view.h"
#include "pages/mux/mux_pid_forward_view.h"
#include "pages/mux/mux_pid_forward_view1.h"
#include "pages/mux/pid_monitor_view.h"
#include "pages/mux/program_info_dlg.h"
#include "pages/psi/mux_nit_edit_view.h"
#include "pages/psi/mux_psi_view.h"

namespace nms {
namespace mux_devsim_e2e_test {

using test::LiveDevice;
using test::MuxPagesSim;
using Bytes = std::vector<uint8_t>;

// Collects the text of one column from every row, top to bottom. A cell with no item counts as an
// empty string, so the list always has one entry per row and the row positions stay aligned.
QStringList TableColumn(QTableWidget* list, int column) {
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r)
        out << (list->item(r, column) ? list->item(r, column)->text() : QString());
    return out;
}

// Reads one column of the top-level items only, so the child rows (channels, programs) under each
// item are not included.
QStringList TreeColumn(QTreeWidget* list, int column) {
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        out << list->topLevelItem(r)->text(column);
    return out;
}

// Lists the first-column text of the item's direct children. A null item gives an empty list, so
// callers can pass child(i) of a missing parent and still compare the result.
QStringList Children(QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// Turns a PID bitmap into the PIDs it has set, in ascending order. Bit p sits in byte p/8, with
// the most significant bit first. For example, the bitmap {0x00, 0x40} has bit 1 of byte 1 set
// (0x80 >> 1), which gives PID 9.
std::vector<uint16_t> Pids(const Bytes& bitmap) {
    std::vector<uint16_t> out;
    for (size_t p = 0; p < bitmap.size() * 8; ++p)
        if (bitmap[p / 8] & (0x80 >> (p % 8)))
            out.push_back(uint16_t(p));
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Every device type of the catalogue with one of these pages: shown against devsim, the page reads its data
// (or, for the monitors, takes a poll) and no exchange times out.

struct TypePage {
    // The device type code that the LiveDevice simulates.
    uint16_t type;
    // The catalogue's name for the type; it is used only in the scoped trace, so a failure names
    // the device.
    std::string typeName;
    // The page class name that CreatePage builds and that ReadData dispatches on.
    std::string pageClass;
    // The parameter that Show passes to the page; it picks the page's variant for this type.
    int pageParam;
};

// Walks every catalogue row and every page of each row. It yields one case per matching page, so a
// type with several of these pages appears several times, in catalogue order.
std::vector<TypePage> ServedTypePages() {
    static const std::set<std::string> kClasses = {
        "CMuxPidFilterView", "CMuxPidForwardView", "CMuxPidForwardView1", "CpidMonitor", "Cmuxip",
        "CMuxMiscView",      "CMuxMonitorView",    "CMuxNitEditView",     "CMuxPsiView"};
    // Types with an input channel page also answer it without --mux; every type with the PSI/SI or the NIT
    // editor answers them in the page's variant.
    static const std::set<std::string> kWithInputChannels = {"CMuxChannelView"};
    std::vector<TypePage> out;
    for (int row = 0; row < DeviceTypeCount(); ++row) {
        const DeviceTypeInfo& info = DeviceTypeAt(row);
        // A type counts as having input channels when the simulator gives an input-channel page
        // parameter for it; a negative value means it has none.
        const bool inputChannels = test::InputChannelPageParam(info.typeCode) >= 0;
        for (int i = 0; i < info.pageCount; ++i) {
            const std::string cls = info.pages[i].pageClass;
            // The input channel view is tested only for types that have input channels. The
            // classes in the first set are tested for every type that lists them.
            if (kClasses.count(cls) || (inputChannels && kWithInputChannels.count(cls)))
                out.push_back({info.typeCode, info.name, cls, info.pages[i].pageParam});
        }
    }
    return out;
}

// What the page shows of the device's data; empty when it shows nothing yet.
QString ReadData(CFormTemplateView* page) {
    // Each page class is read from the column or widget that holds its device data. The table and
    // tree columns are joined with commas, so an empty list gives an empty string.
    if (auto* p = qobject_cast<CMuxPidFilterView*>(page))
        return TableColumn(p->List(), 1).join(",");
    if (auto* p = qobject_cast<CMuxPidForwardView*>(page))
        return TreeColumn(p->List(), 1).join(",");
    if (auto* p = qobject_cast<CMuxPidForwardView1*>(page))
        return TreeColumn(p->List(), 2).join(",");
    if (auto* p = qobject_cast<CpidMonitor*>(page))
        return TableColumn(p->List(), 1).join(",");
    // Gathers the programs under every channel of the first output. The page counts as read once
    // any program appears.
    if (auto* p = qobject_cast<Cmuxip*>(page)) {
        QStringList programs;
        QTreeWidgetItem* root = p->OutputTreeWidget()->topLevelItem(0);
        for (int c = 0; root && c < root->childCount(); ++c)
            programs << Children(root->child(c));
        return programs.join(",");
    }
    if (auto* p = qobject_cast<CMuxMiscView*>(page)) {
        const QString tsId = p->Output(0).tsId->text();
        // A transport stream id of "0" is the value before any read, so it counts as nothing shown
        // yet.
        return tsId == "0" ? QString() : tsId;
    }
    if (auto* p = qobject_cast<CMuxMonitorView*>(page))
        return p->BitrateEdit()->text();
    if (auto* p = qobject_cast<CMuxChannelView*>(page)) {
        QStringList programs;
        QTreeWidgetItem* root = p->OutputTreeWidget()->topLevelItem(0);
        for (int c = 0; root && c < root->childCount(); ++c)
            programs << Children(root->child(c));
        return programs.join(",");
    }
    if (auto* p = qobject_cast<CMuxNitEditView*>(page))  // the transport streams, in each model
        return TreeColumn(p->TsList(), 0).join(",");
    // Searches the first tree's root for the "PAT" node and returns the names of its children. If
    // there is no tree, no root or no PAT node, the result is empty.
    if (qobject_cast<CMuxPsiView*>(page)) {  // the PAT read
        auto* tree = page->findChild<QTreeWidget*>();
        QTreeWidgetItem* root = tree ? tree->topLevelItem(0) : nullptr;
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0) == "PAT")
                return Children(root->child(i)).join(",");
        return QString();
    }
    // Any other page class returns a non-empty marker, so the wait for data in the test passes at
    // once for it.
    return "-";
}

// Each case starts its own simulated device at a fresh address, from 100 upward, shows the page
// built from the class name, and checks that data arrives with no time-out event and no prompt.
TEST(MuxPagesAgainstDevsim, EveryTypeReadsEveryServedPage) {
    // Registration has to come before CreatePage, which builds a page from its class name.
    RegisterBuiltPages();
    const std::vector<TypePage> cases = ServedTypePages();
    // Guards against an empty case list, which would let the loop pass without testing anything.
    ASSERT_FALSE(cases.empty());
    int address = 100;
    for (const TypePage& c : cases) {
        SCOPED_TRACE(c.typeName + " / " + c.pageClass + " " + std::to_string(c.pageParam));
        LiveDevice live(c.type, address++);
        ASSERT_TRUE(live.Start());
        std::unique_ptr<CFormTemplateView> page(CreatePage(c.pageClass, nullptr));
        ASSERT_TRUE(live.Show(page.get(), c.pageParam));
        // The monitors poll on their timers; take one poll now (the monitor once its version reply came:
        // what a status reply means depends on the version).
        if (c.pageClass == "CMuxMonitorView") {
            // Waits up to 10 s for the version reply, because only after it can a monitor poll be
            // read correctly.
            ASSERT_TRUE(QTest::qWaitFor([&] { return live.Device()->version.load() != 0; }, 10000));
            page->OnTimer(kMonitorTimerId);
        }
        // These two pages fill in their data from the output status poll, so that poll is
        // triggered here instead of waiting on the page's timer.
        if (c.pageClass == "CMuxMiscView" || c.pageClass == "Cmuxip")
            page->OnTimer(kOutputStatusTimerId);
        // Waits up to 5 s for ReadData to return something.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ReadData(page.get()).isEmpty(); }, 5000));
        EXPECT_TRUE(live.WaitIdle(page.get()));
        // What the device's data shows still fits the main window's page area (814 x 544).
        EXPECT_LE(page->minimumSizeHint().width(), 814);
        EXPECT_LE(page->minimumSizeHint().height(), 544);
        EXPECT_EQ(live.Events().Count("Operation timeout"), 0);
        // The streamed front() is evaluated only when the expectation fails, that is, when at
        // least one prompt was shown, so it never reads from an empty list.
        EXPECT_TRUE(live.Prompt().shown.empty()) << live.Prompt().shown.front().text;
    }
}

// ---------------------------------------------------------------------------------------------------------
// PID filter.

// devsim's answers, with the simulated multiplexer pages kept where the test can look at them.
std::shared_ptr<MuxPagesSim> KeepPagesSim(LiveDevice* live, uint16_t type) {
    // The simulated pages are held by a shared pointer. The handler's copy keeps the simulator
    // alive as long as the handler, and the returned copy lets the test inspect the stored tables.
    auto sim = std::make_shared<MuxPagesSim>(type);
    // Replies with the simulator's payload and b/c values, under the request's own command.
    // Requests that the simulator does not handle give no reply from this handler.
    live->SetHandler([sim](const test::SimPacket& p) -> std::optional<test::SimReply> {
        if (auto r = sim->Handle(p.command, p.b, p.c, p.payload))
            return test::SimReply{p.command, r->payload, r->b, r->c};
        return std::nullopt;
    });
    return sim;
}

// The member order matters: live is built before sim, because sim's initializer registers its
// handler on &live.
struct FilterPage {
    LiveDevice live;
    std::shared_ptr<MuxPagesSim> sim;
    CMuxPidFilterView page;
    // The asker consumes these answers from the front, one for each Add or Edit click. An
    // outputSelection of -1 is used for single-output devices, and 1 selects the second table.
    std::vector<FilterPidEntry> answers;  // the operator's entries, front first

    FilterPage(uint16_t type, int address) : live(type, address), sim(KeepPagesSim(&live, type)) {
        // Stands in for the PID entry dialog. It returns false once the answers run out; otherwise
        // it copies the front answer into the entry and removes it.
        page.SetPidAsker([this](QWidget*, FilterPidEntry* entry) {
            if (answers.empty())
                return false;
            entry->text = answers.front().text;
            entry->outputSelection = answers.front().outputSelection;
            answers.erase(answers.begin());
            return true;
        });
    }
    // Clicks the button and then waits until the page has finished all of its exchanges with the
    // device.
    void Click(QPushButton* button) {
        button->click();
        ASSERT_TRUE(live.WaitIdle(&page));
    }
    void Select(int row) { page.List()->selectRow(row); }
};

// The device starts with PIDs 100, 101 and 200. Add appends 1ff, Edit turns row 0 (100) into 1FFF,
// and Delete removes row 1 (101). The row numbers are renumbered 1 to 3, and Set stores the bitmap
// {0x1ff, 0x200, 0x1fff}.
TEST(MuxPagesAgainstDevsim, PidFilterReadsEditsWritesAndReadsBack) {
    FilterPage fx(0x2101, 30);
    ASSERT_TRUE(fx.live.Start());
    ASSERT_TRUE(fx.live.Show(&fx.page, 0));
    EXPECT_EQ(TableColumn(fx.page.List(), 1), (QStringList{"100", "101", "200"}));

    fx.answers = {{"1ff", -1}, {"1FFF", -1}};
    fx.page.AddButton()->click();
    fx.Select(0);
    fx.page.EditButton()->click();  // 100 becomes 1fff
    fx.Select(1);
    fx.page.DeleteButton()->click();  // 101 goes
    EXPECT_EQ(TableColumn(fx.page.List(), 0), (QStringList{"1", "2", "3"}));
    fx.Click(fx.page.SetButton());

    EXPECT_EQ(Pids(fx.sim->FilterBitmap()), (std::vector<uint16_t>{0x1ff, 0x200, 0x1fff}));
    fx.Click(fx.page.GetButton());
    // Reading the bitmap back lists the PIDs in ascending order and in lowercase, whatever order
    // and case they were typed in.
    EXPECT_EQ(TableColumn(fx.page.List(), 1), (QStringList{"1ff", "200", "1fff"}));
    EXPECT_EQ(fx.live.Events().Count("Operation timeout"), 0);
}

// Output selection 1 adds PID 40 to table B, and row 0 (100) is deleted from A. After the
// read-back, each table is sorted on its own, A first. The row numbers restart for each output: 1,
// 2 for A and 1, 2 for B.
TEST(MuxPagesAgainstDevsim, PidFilterOfTheTwoOutputMultiplexerKeepsBothTables) {
    FilterPage fx(0x2102, 31);
    ASSERT_TRUE(fx.live.Start());
    ASSERT_TRUE(fx.live.Show(&fx.page, 1));
    EXPECT_EQ(TableColumn(fx.page.List(), 1), (QStringList{"100", "101", "200", "300"}));
    EXPECT_EQ(TableColumn(fx.page.List(), 2), (QStringList{"A", "A", "A", "B"}));

    fx.answers = {{"40", 1}};
    fx.page.AddButton()->click();
    fx.Select(0);
    fx.page.DeleteButton()->click();
    fx.Click(fx.page.SetButton());
    fx.Click(fx.page.GetButton());
    EXPECT_EQ(TableColumn(fx.page.List(), 1), (QStringList{"101", "200", "40", "300"}));
    EXPECT_EQ(TableColumn(fx.page.List(), 2), (QStringList{"A", "A", "B", "B"}));
    EXPECT_EQ(TableColumn(fx.page.List(), 0), (QStringList{"1", "2", "1", "2"}));
}

// Saves a picture of the page only when NMS_SHOT_DIR is set, as <dir>/<name>.png; otherwise it
// does nothing.
void SaveShot(QWidget* page, const char* name) {
    if (const char* dir = std::getenv("NMS_SHOT_DIR"))
        page->grab().save(QString("%1/%2.png").arg(dir, name));
}

// A two-output multiplexer whose PID filter tables echo 9 instead of 1 and 2: both tables are still read,
// their rows on output B, and no wait runs out.
TEST(MuxPagesAgainstDevsim, PidFilterTakesAnUnexpectedSelectorEchoAsOutputB) {
    FilterPage fx(0x2102, 32);
    // Makes the filter replies echo selector 9. Both tables are still requested, and every row
    // then lands on output B.
    fx.sim->SetQuirks({false, 9});
    ASSERT_TRUE(fx.live.Start());
    fx.page.resize(700, 500);
    ASSERT_TRUE(fx.live.Show(&fx.page, 1));
    // The page must not still be waiting for a reply that will never match once Show has returned.
    EXPECT_FALSE(fx.page.IsBusy());
    EXPECT_EQ(TableColumn(fx.page.List(), 1), (QStringList{"100", "101", "200", "300"}));
    EXPECT_EQ(TableColumn(fx.page.List(), 2), (QStringList{"B", "B", "B", "B"}));
    SaveShot(&fx.page, "pid_filter_echo9");
}

// A two-output multiplexer that sends every PID filter reply twice: the copy of table A's reply (its
// selector names A) is not taken for table B, B's own reply is, and an untouched Set writes both tables as
// they were read.
TEST(MuxPagesAgainstDevsim, PidFilterOfTheTwoOutputMultiplexerTellsACopyOfTableAFromTableB) {
    FilterPage fx(0x2102, 33);
    ASSERT_TRUE(fx.live.Start());
    // Every reply to command 0x37 is sent twice. That puts a copy of table A's reply in the queue
    // where table B's reply is expected.
    fx.live.Sim().SetReplyRepeat(fx.live.SimIndex(), 0x37, 2);
    fx.page.resize(700, 500);
    ASSERT_TRUE(fx.live.Show(&fx.page, 1));
    ASSERT_TRUE(fx.live.WaitIdle(&fx.page));
    EXPECT_EQ(TableColumn(fx.page.List(), 1), (QStringList{"100", "101", "200", "300"}));
    EXPECT_EQ(TableColumn(fx.page.List(), 2), (QStringList{"A", "A", "A", "B"}));
    EXPECT_EQ(fx.live.Events().Count("Operation timeout"), 0);
    SaveShot(&fx.page, "pid_filter_0x2102_replies_twice");

    fx.Click(fx.page.SetButton());
    // An untouched Set writes back exactly what was read: A holds 0x100, 0x101 and 0x200, and B
    // holds 0x300.
    EXPECT_EQ(Pids(fx.sim->FilterBitmap(1)), (std::vector<uint16_t>{0x100, 0x101, 0x200}));
    EXPECT_EQ(Pids(fx.sim->FilterBitmap(2)), (std::vector<uint16_t>{0x300}));
}

// The same device answering every pass-through request twice, reads and writes alike: table B is B's own
// reply (the copy of A's names A), and an untouched Set writes each table once, as read.
TEST(MuxPagesAgainstDevsim, PidPassthroughOfTheTwoOutputMultiplexerTellsACopyOfTableAFromTableB) {
    LiveDevice live(0x2102, 34);
    auto sim = KeepPagesSim(&live, 0x2102);
    ASSERT_TRUE(live.Start());
    // Both the read command (0x35) and the write command (0x36) of the pass-through tables have
    // every reply doubled.
    live.Sim().SetReplyRepeat(live.SimIndex(), 0x35, 2);
    live.Sim().SetReplyRepeat(live.SimIndex(), 0x36, 2);
    CMuxPidForwardView page;
    ASSERT_TRUE(live.Show(&page, 1));
    ASSERT_TRUE(live.WaitIdle(&page));
    // The rows keep the order they were read in, A's two entries and then B's. The input column
    // reads 1, 3, 2, the inputs carried in the write payloads checked below.
    EXPECT_EQ(TreeColumn(page.List(), 0), (QStringList{"1", "3", "2"}));
    EXPECT_EQ(TreeColumn(page.List(), 1), (QStringList{"100", "200", "300"}));
    EXPECT_EQ(TreeColumn(page.List(), 2), (QStringList{"1100", "1200", "1300"}));
    EXPECT_EQ(TreeColumn(page.List(), 3), (QStringList{"A", "A", "B"}));
    EXPECT_EQ(live.Events().Count("Operation timeout"), 0);

    page.SetButton()->click();
    ASSERT_TRUE(live.WaitIdle(&page));
    // The write replies name no table, so the copy of A's reply answers B's write and the page is idle
    // before B's write may have reached the device: wait for it and for the device to store it.
    ASSERT_TRUE(live.Sim().WaitForRequests(live.SimIndex(), 0x36, 2));
    // The device keeps B's table as the count (1) and then the single entry: input 2, old PID
    // 0x0300, new PID 0x1300. It is the write payload without its leading selector.
    const Bytes storedB{1, 2, 0x03, 0x00, 0x13, 0x00};
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim->ForwardTable(2) == storedB; }, 5000));
    // [selector, count] + entries of [input, old PID, new PID], big-endian: A's table once, then B's.
    std::vector<Bytes> writes;
    for (const test::SimPacket& p : live.Sim().Requests(live.SimIndex()))
        if (p.command == 0x36)
            writes.push_back(p.payload);
    // A's write is selector 1 and count 2, followed by (1, 0x0100, 0x1100) and (3, 0x0200,
    // 0x1200). B's write is selector 2 and count 1, followed by (2, 0x0300, 0x1300). Each table is
    // written exactly once, although the replies were doubled.
    EXPECT_EQ(writes, (std::vector<Bytes>{{1, 2, 1, 0x01, 0x00, 0x11, 0x00, 3, 0x02, 0x00, 0x12, 0x00},
                                          {2, 1, 2, 0x03, 0x00, 0x13, 0x00}}));
    EXPECT_EQ(sim->ForwardTable(2), storedB);
    EXPECT_EQ(live.Events().Count("Operation timeout"), 0);
}

// Each channel of the modulator has its own filter table. The PID added on channel 2 must not
// appear on channel 0, and it must be back, sorted first, when channel 2 is read again.
TEST(MuxPagesAgainstDevsim, PidFilterPerChannelOfTheFourChannelModulator) {
    FilterPage fx(0x4144, 32);
    ASSERT_TRUE(fx.live.Start());
    ASSERT_TRUE(fx.live.Show(&fx.page, 15));
    EXPECT_EQ(TableColumn(fx.page.List(), 1), (QStringList{"100", "101"}));
    fx.page.ChannelCombo()->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to make the page
    // read the chosen channel.
    emit fx.page.ChannelCombo()->activated(2);
    ASSERT_TRUE(fx.live.WaitIdle(&fx.page));
    EXPECT_EQ(TableColumn(fx.page.List(), 1), (QStringList{"120", "121"}));
    fx.answers = {{"7", -1}};
    fx.page.AddButton()->click();
    fx.Click(fx.page.SetButton());
    fx.page.ChannelCombo()->setCurrentIndex(0);
    emit fx.page.ChannelCombo()->activated(0);
    ASSERT_TRUE(fx.live.WaitIdle(&fx.page));
    EXPECT_EQ(TableColumn(fx.page.List(), 1), (QStringList{"100", "101"}));
    fx.page.ChannelCombo()->setCurrentIndex(2);
    emit fx.page.ChannelCombo()->activated(2);
    ASSERT_TRUE(fx.live.WaitIdle(&fx.page));
    EXPECT_EQ(TableColumn(fx.page.List(), 1), (QStringList{"7", "120", "121"}));
}

// The hidden output page keeps sending 0x40 polls. The check is that their replies do not reload
// the filter list or clear its current row while the user is editing.
TEST(MuxPagesAgainstDevsim, PidFilterKeepsItsSelectionWhileTheOutputPageStillPolls) {
    // As on the "ASI Multiplexer(8ASI)": the output parameters page, bound and hidden, polls 0x40 every
    // 2 s; the PID filter page is shown and receives the replies.
    FilterPage fx(0x2101, 59);
    ASSERT_TRUE(fx.live.Start());
    CMuxMiscView output;
    ASSERT_TRUE(fx.live.Show(&output, 0));
    output.hide();
    ASSERT_TRUE(fx.live.Show(&fx.page, 0));
    fx.Select(1);
    // The request count is cumulative, so on poll n the wait is for the n-th 0x40 request.
    for (int poll = 1; poll <= 2; ++poll) {
        output.OnTimer(kOutputStatusTimerId);
        ASSERT_TRUE(fx.live.Sim().WaitForRequests(fx.live.SimIndex(), 0x40, poll));
        // A short wait gives the reply time to arrive at, and be handled by, the filter page
        // before its selection is checked.
        QTest::qWait(100);  // the reply reaches the filter page
        EXPECT_EQ(fx.page.List()->currentRow(), 1);
        EXPECT_TRUE(fx.page.List()->item(1, 1)->isSelected());
    }
    fx.answers = {{"7", -1}};
    // Edit works on the row that is still selected, row 1 (101), which becomes 7. Until a
    // read-back the list keeps that order: 100, 7, 200.
    fx.page.EditButton()->click();
    EXPECT_EQ(TableColumn(fx.page.List(), 1), (QStringList{"100", "7", "200"}));
    fx.Select(0);
    output.OnTimer(kOutputStatusTimerId);
    ASSERT_TRUE(fx.live.Sim().WaitForRequests(fx.live.SimIndex(), 0x40, 3));
    QTest::qWait(100);
    fx.page.DeleteButton()->click();
    EXPECT_EQ(TableColumn(fx.page.List(), 1), (QStringList{"7", "200"}));
    fx.Click(fx.page.SetButton());
    // Deleting row 0 (100) after the third poll leaves 7 and 200, and the stored bitmap lists them
    // in ascending order.
    EXPECT_EQ(Pids(fx.sim->FilterBitmap()), (std::vector<uint16_t>{0x7, 0x200}));
}

// ---------------------------------------------------------------------------------------------------------
// PID pass-through.

TEST(MuxPagesAgainstDevsim, PidPassthroughReadsAddsWritesAndReadsBack) {
    struct Case {
        uint16_t type;
        int pageParam;
        QStringList inputs;  // "ASI" after the first read
    };
    // The input column expected after the first read differs by device type and page parameter.
    // Each case gets its own address, from 33 upward.
    const Case cases[] = {
        {0x2101, 0, {"1", "3"}},
        {0x4101, 64, {"2", "2"}},
        {0x3101, 65, {"2", "2"}},
        {0x1808, 82, {"1", "1"}},
    };
    int address = 33;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageParam);
        LiveDevice live(c.type, address++);
        ASSERT_TRUE(live.Start());
        CMuxPidForwardView page;
        ASSERT_TRUE(live.Show(&page, c.pageParam));
        EXPECT_EQ(TreeColumn(page.List(), 0), c.inputs);
        EXPECT_EQ(TreeColumn(page.List(), 1), (QStringList{"100", "200"}));
        EXPECT_EQ(TreeColumn(page.List(), 2), (QStringList{"1100", "1200"}));

        // The handler is set for the next add-PID dialog that opens. OK is accepted only when the
        // dialog's own check of the entered PIDs passes.
        test::WithDialog<CAddPidDlg>([](CAddPidDlg* dlg) {
            dlg->OldPidEdit()->setText("1ff");
            dlg->NewPidEdit()->setText("a0");
            if (dlg->OnOK())
                dlg->accept();
        });
        page.AddButton()->click();
        // The first row (100) is made current, so Delete removes it before the Set.
        page.List()->setCurrentItem(page.List()->topLevelItem(0));
        page.DeleteButton()->click();
        page.SetButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        page.GetButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        // After the read-back the added entry comes after 200, not sorted, and its PIDs are shown
        // in uppercase (1FF and A0) although they were typed in lowercase.
        EXPECT_EQ(TreeColumn(page.List(), 1), (QStringList{"200", "1FF"}));
        EXPECT_EQ(TreeColumn(page.List(), 2), (QStringList{"1200", "A0"}));
        EXPECT_EQ(live.Events().Count("Operation timeout"), 0);
    }
}

// In the first block, output index 1 sends the new entry to output B, and it is read back last
// with B in the output column. In the second block, a four-output device is written and read back
// untouched and must keep its column-4 values.
TEST(MuxPagesAgainstDevsim, PidPassthroughOfTwoOutputsAndOfFourOutputs) {
    {
        LiveDevice live(0x2102, 38);
        ASSERT_TRUE(live.Start());
        CMuxPidForwardView page;
        ASSERT_TRUE(live.Show(&page, 1));
        EXPECT_EQ(TreeColumn(page.List(), 1), (QStringList{"100", "200", "300"}));
        EXPECT_EQ(TreeColumn(page.List(), 3), (QStringList{"A", "A", "B"}));
        test::WithDialog<CAddPidDlg>([](CAddPidDlg* dlg) {
            dlg->OldPidEdit()->setText("44");
            dlg->NewPidEdit()->setText("55");
            dlg->OutputCombo()->setCurrentIndex(1);
            if (dlg->OnOK())
                dlg->accept();
        });
        page.AddButton()->click();
        page.SetButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        page.GetButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        EXPECT_EQ(TreeColumn(page.List(), 1), (QStringList{"100", "200", "300", "44"}));
        EXPECT_EQ(TreeColumn(page.List(), 3), (QStringList{"A", "A", "B", "B"}));
    }
    {
        LiveDevice live(0x4144, 39);
        ASSERT_TRUE(live.Start());
        CMuxPidForwardView page;
        ASSERT_TRUE(live.Show(&page, 66));
        EXPECT_EQ(TreeColumn(page.List(), 4), (QStringList{"3", "8"}));
        EXPECT_EQ(TreeColumn(page.List(), 3), (QStringList{"(1) (2) ", "(4)"}));
        page.SetButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        page.GetButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        EXPECT_EQ(TreeColumn(page.List(), 4), (QStringList{"3", "8"}));
    }
}

// Each case fills the table up to the given number of rows, writes it, reads it back and checks
// the last row. It then empties the table to a single row and checks that no leftover rows from
// the long table come back.
TEST(MuxPagesAgainstDevsim, SegmentedPassthroughWritesAndReadsBackAWholeTable) {
    struct Case {
        uint16_t type;
        int pageParam;
        int rows;  // written and read back
    };
    // Tables just longer than one segment: 171 rows of 6 bytes (1024 + 4 bytes), 128 rows of 8 bytes on the
    // chassis (1024 + 2).
    const Case cases[] = {{0x4164, 18, 171}, {0x2125, 39, 3}, {0x4153, 102, 128}};
    int address = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageParam);
        LiveDevice live(c.type, address++);
        ASSERT_TRUE(live.Start());
        CMuxPidForwardView1 page;
        ASSERT_TRUE(live.Show(&page, c.pageParam));
        EXPECT_EQ(TreeColumn(page.List(), 1), (QStringList{"1", "2"}));
        EXPECT_EQ(TreeColumn(page.List(), 2), (QStringList{"100", "200"}));
        // Column 4 holds comma-terminated lists, "1," for the first row and "1,2," for the second.
        EXPECT_EQ(TreeColumn(page.List(), 4), (QStringList{"1,", "1,2,"}));

        // Fill the table, write it, read it back: the image grows past one segment each way.
        const int rows = c.rows;
        // The read gave two rows, so adding entries from i = 2 up to rows - 1 brings the total to
        // rows. For example, with 171 rows the last one added is i = 170: old PID 0x4aa and new
        // PID 0x8aa.
        for (int i = 2; i < rows; ++i) {
            test::WithDialog<CAddPidMultiDlg>([i](CAddPidMultiDlg* dlg) {
                dlg->OldPidEdit()->setText(QString::number(0x400 + i, 16));
                dlg->NewPidEdit()->setText(QString::number(0x800 + i, 16));
                dlg->OnOK();
            });
            page.AddButton()->click();
        }
        ASSERT_EQ(page.List()->topLevelItemCount(), rows);
        page.SetButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        page.GetButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        ASSERT_EQ(page.List()->topLevelItemCount(), rows);
        // The PIDs were typed in lowercase hex and come back in uppercase, so the expected text is
        // converted with toUpper.
        EXPECT_EQ(page.List()->topLevelItem(rows - 1)->text(2),
                  QString::number(0x400 + rows - 1, 16).toUpper());
        EXPECT_EQ(page.List()->topLevelItem(rows - 1)->text(3),
                  QString::number(0x800 + rows - 1, 16).toUpper());

        // And back to a short table: the next Get shows exactly it.
        live.Prompt().answers = {IDOK};
        page.EmptyButton()->click();
        test::WithDialog<CAddPidMultiDlg>([](CAddPidMultiDlg* dlg) {
            dlg->OldPidEdit()->setText("33");
            dlg->NewPidEdit()->setText("44");
            dlg->OnOK();
        });
        page.AddButton()->click();
        page.SetButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        page.GetButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        EXPECT_EQ(TreeColumn(page.List(), 2), QStringList{"33"});
        EXPECT_EQ(live.Events().Count("Operation timeout"), 0);
    }
}

// ---------------------------------------------------------------------------------------------------------
// PID monitor.

TEST(MuxPagesAgainstDevsim, PidMonitorListsThePidsPresentAndFollowsChanges) {
    // The PID monitor's first read must contain PIDs 0, 11 and 1fff. A second read must differ
    // from it, with 12 present in exactly one of the two reads.
    LiveDevice live(0x3101, 45);
    ASSERT_TRUE(live.Start());
    CpidMonitor page;
    ASSERT_TRUE(live.Show(&page, 0));
    const QStringList first = TableColumn(page.List(), 1);
    EXPECT_TRUE(first.contains("0") && first.contains("11") && first.contains("1fff"))
        << first.join(",").toStdString();
    page.GetButton()->click();
    ASSERT_TRUE(live.WaitIdle(&page));
    const QStringList second = TableColumn(page.List(), 1);
    EXPECT_NE(first, second);  // the EIT came or went
    // Holds only when 12 appears in exactly one of the two reads.
    EXPECT_EQ(first.contains("12"), !second.contains("12"));
    // The row numbering in the first column starts at 1.
    EXPECT_EQ(TableColumn(page.List(), 0).front(), "1");
}

// ---------------------------------------------------------------------------------------------------------
// IP multiplexer.

TEST(MuxPagesAgainstDevsim, IpMultiplexerReadsRoutesEditsAndRemoves) {
    // The gateway: 16 channels named directly, outputs A to D.
    LiveDevice live(0x2125, 46);
    // The output tree has one top-level item per output, a child for each channel and a grandchild
    // for each program. The input tree has the same layout for the inputs.
    ASSERT_TRUE(live.Start());
    Cmuxip page;
    ASSERT_TRUE(live.Show(&page, 39));
    QTreeWidgetItem* outA = page.OutputTreeWidget()->topLevelItem(0);
    QTreeWidgetItem* outB = page.OutputTreeWidget()->topLevelItem(1);
    QTreeWidgetItem* in = page.InputTreeWidget()->topLevelItem(0);
    ASSERT_TRUE(outA && outB && in);
    EXPECT_EQ(Children(outA->child(0)), QStringList{"1 NEWS-1"});
    EXPECT_EQ(Children(in->child(0)), (QStringList{"1 NEWS-1", "2 NEWS-2"}));
    EXPECT_EQ(Children(in->child(1)), QStringList{"1 Sport HD"});

    // Route Sport HD to output B.
    page.InputTreeWidget()->setCurrentItem(in->child(1)->child(0));
    // With the Sport HD program current, OutButton(1) routes it to output B, where it appears
    // under B's second channel.
    page.OutButton(1)->click();
    ASSERT_TRUE(live.WaitIdle(&page));
    EXPECT_EQ(Children(outB->child(1)), QStringList{"1 Sport HD"});

    // Edit it there: a new name and service id reach the device.
    page.OutputTreeWidget()->setCurrentItem(outB->child(1)->child(0));
    // The program info dialog is filled with the new name and service id, and it is accepted only
    // when its own check passes.
    test::WithDialog<CProgramInfoDlg>([](CProgramInfoDlg* dlg) {
        dlg->NameEdit()->setText("Sport 2");
        dlg->ServiceIdEdit()->setText("777");
        if (dlg->OnOK())
            dlg->accept();
    });
    page.EditButton()->click();
    ASSERT_TRUE(live.WaitIdle(&page));

    // Everything read again from the device.
    page.RefreshButton()->click();
    ASSERT_TRUE(live.WaitIdle(&page));
    // Refresh rebuilds the trees, so the earlier item pointers are no longer used and are fetched
    // again.
    outA = page.OutputTreeWidget()->topLevelItem(0);
    outB = page.OutputTreeWidget()->topLevelItem(1);
    EXPECT_EQ(Children(outB->child(1)), QStringList{"1 Sport 2"});
    // The service id appears as the first child of the program, with the text "Service ID:777".
    EXPECT_EQ(Children(outB->child(1)->child(0)).value(0), "Service ID:777");

    // Remove NEWS-1 from output A.
    page.OutputTreeWidget()->setCurrentItem(outA->child(0)->child(0));
    page.RemoveButton()->click();
    ASSERT_TRUE(live.WaitIdle(&page));
    page.RefreshButton()->click();
    ASSERT_TRUE(live.WaitIdle(&page));
    outA = page.OutputTreeWidget()->topLevelItem(0);
    EXPECT_TRUE(Children(outA->child(0)).isEmpty());
    EXPECT_EQ(live.Events().Count("Operation timeout"), 0);

    // The output bitrates poll.
    page.OnTimer(Cmuxip::kPollTimerId);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.BitrateText(0).isEmpty(); }, 5000));
    EXPECT_TRUE(page.BitrateText(0).startsWith("38.")) << page.BitrateText(0).toStdString();
}

// ---------------------------------------------------------------------------------------------------------
// Output parameters.

TEST(MuxPagesAgainstDevsim, OutputParametersReadChangeWriteAndReadBack) {
    // The fields are set to zero and the CAT box is cleared before the Get. This way the values
    // checked afterwards can only have come back from the device. The transport stream id is kept
    // as the text "abc".
    LiveDevice live(0x2101, 47);
    ASSERT_TRUE(live.Start());
    CMuxMiscView page;
    ASSERT_TRUE(live.Show(&page, 0));
    const auto& a = page.Output(0);
    EXPECT_EQ(a.bitrate->text(), "38.000");
    EXPECT_EQ(a.tsId->text(), "1");
    EXPECT_EQ(a.netId->text(), "2");
    a.bitrate->setText("31.668");
    a.tsId->setText("abc");
    a.tables[kTableCat]->setChecked(true);
    page.SetAButton()->click();
    ASSERT_TRUE(live.WaitIdle(&page));
    a.bitrate->setText("0");
    a.tsId->setText("0");
    a.tables[kTableCat]->setChecked(false);
    page.GetAButton()->click();
    ASSERT_TRUE(live.WaitIdle(&page));
    EXPECT_EQ(a.bitrate->text(), "31.668");
    EXPECT_EQ(a.tsId->text(), "abc");
    EXPECT_TRUE(a.tables[kTableCat]->isChecked());
    EXPECT_EQ(live.Events().Count("Operation timeout"), 0);
}

// In the first block only output B is written, and A's network id must stay 2. In the second block
// the four-output device shows zero-padded values: a transport stream id of 77 comes back as
// "0077". Its status poll fills in the real-time bitrate.
TEST(MuxPagesAgainstDevsim, OutputParametersOfTwoAndFourOutputs) {
    {
        LiveDevice live(0x2102, 48);
        ASSERT_TRUE(live.Start());
        CMuxMiscView page;
        ASSERT_TRUE(live.Show(&page, 1));  // reads A, then B
        EXPECT_EQ(page.Output(0).bitrate->text(), "38.000");
        EXPECT_EQ(page.Output(1).bitrate->text(), "24.000");
        EXPECT_EQ(page.Output(1).tsId->text(), "11");
        page.Output(1).netId->setText("99");
        page.SetBButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        page.Output(1).netId->setText("0");
        page.GetBButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        EXPECT_EQ(page.Output(1).netId->text(), "99");
        EXPECT_EQ(page.Output(0).netId->text(), "2");
    }
    {
        LiveDevice live(0x3105, 49);
        ASSERT_TRUE(live.Start());
        CMuxMiscView page;
        ASSERT_TRUE(live.Show(&page, 20));
        EXPECT_EQ(page.Output(3).bitrate->text(), "041.000");
        EXPECT_EQ(page.Output(3).tsId->text(), "0103");
        EXPECT_EQ(page.Output(2).address->text(), "239.1.1.3");
        page.Output(2).port->setText("5005");
        page.Output(3).tsId->setText("77");
        page.SetAllButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        page.GetAllButton()->click();
        ASSERT_TRUE(live.WaitIdle(&page));
        EXPECT_EQ(page.Output(2).port->text(), "5005");
        EXPECT_EQ(page.Output(3).tsId->text(), "0077");
        page.OnTimer(kOutputStatusTimerId);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page.Output(3).realtime->text().isEmpty(); }, 5000));
        EXPECT_TRUE(page.Output(3).realtime->text().startsWith("20."))
            << page.Output(3).realtime->text().toStdString();
    }
}

// ---------------------------------------------------------------------------------------------------------
// ASI monitor.

TEST(MuxPagesAgainstDevsim, AsiMonitorShowsMovingBitratesAndLocks) {
    struct Case {
        uint16_t type;
        int pageParam;
    };
    // Each case is a device type with the parameter of its monitor page, and each gets its own
    // address from 50 upward.
    const Case cases[] = {{0x2101, 0}, {0x2102, 1}, {0x4101, 32}, {0x1401, 86}};
    int address = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageParam);
        LiveDevice live(c.type, address++);
        ASSERT_TRUE(live.Start());
        CMuxMonitorView page;
        ASSERT_TRUE(live.Show(&page, c.pageParam));
        // The version reply comes first: what a status reply means depends on it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return live.Device()->version.load() != 0; }, 10000));
        QString last;
        // Each of the three polls must change the bitrate text, which shows the bitrate moving,
        // and each new value must start with "38.".
        for (int poll = 0; poll < 3; ++poll) {
            page.OnTimer(kMonitorTimerId);
            ASSERT_TRUE(QTest::qWaitFor([&] { return page.BitrateEdit()->text() != last; }, 5000));
            last = page.BitrateEdit()->text();
            EXPECT_TRUE(last.startsWith("38.")) << last.toStdString();
        }
        EXPECT_FALSE(page.HighestEdit()->text().isEmpty());
        // Channels 1 and 3 carry a stream, 4 to 8 none (output A's polarity of the two-output multiplexer
        // turns with devsim's software version 1.00).
        EXPECT_TRUE(page.Logic()->lockGreen[0]);
        EXPECT_TRUE(page.Logic()->lockGreen[2]);
        EXPECT_FALSE(page.Logic()->lockGreen[3]);
        // Only the two-output variant has an output B bitrate, and it is expected to start with
        // "24.".
        if (c.pageParam == 1) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return page.BitrateBEdit()->text().startsWith("24."); }, 5000));
        }
        // Only parameter 86 fills the status label and the channel lock labels that are checked
        // here.
        if (c.pageParam == 86) {
            EXPECT_EQ(page.StatusLabel()->text(), "Lock Bitrate(mbps)38");
            EXPECT_TRUE(page.LockLabel(3)->text().startsWith("CH-3 5.0"))
                << page.LockLabel(3)->text().toStdString();
        }
    }
}

}  // namespace mux_devsim_e2e_test
}  // namespace nms
