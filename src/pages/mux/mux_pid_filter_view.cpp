/*
 * Shows the PID filter table as a list and wires the list buttons and the channel combo to
 * MuxPidFilterLogic. OnInitialUpdate recreates the logic when the page parameter differs, resets
 * it for the new device and shows the channel combo only where the logic has channels. Each action
 * calls the logic, carries the step it returns and redraws the whole list from the logic's rows.
 * AfterReply redraws again whenever a reply produced a step. The PID prompt can be replaced
 * through SetPidAsker; AskFilterPid is the default.
 */
#include "pages/mux/mux_pid_filter_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "devices/device_packet.h"
#include "devices/device_record.h"
#include "pages/mux/add_pid_dlg.h"
#include "platform/prompt.h"

namespace nms {
namespace {

// The Add PID dialog in its filter mode: one PID and, on the two-output multiplexer, its output.
bool AskFilterPid(QWidget* parent, FilterPidEntry* entry) {
    CAddPidDlg dlg(parent);
    dlg.m_fields.filterMode = 1;
    dlg.m_fields.newPid = entry->text;
    dlg.m_fields.outputMode = entry->outputChoice ? 1 : 0;
    dlg.m_fields.outputSelection = entry->outputSelection;
    // Only a DoModal result of 1 counts as OK; on any other result entry keeps what it held.
    if (dlg.DoModal() != 1)
        return false;
    entry->text = dlg.m_fields.newPid;
    entry->outputSelection = dlg.m_fields.outputSelection;
    return true;
}

}  // namespace

CMuxPidFilterView::CMuxPidFilterView(QWidget* parent)
    : CFormTemplateView(parent), m_logic(std::make_unique<MuxPidFilterLogic>(0)), m_askPid(AskFilterPid) {
    m_channel = new QComboBox(this);
    m_channel->addItems({"Channel-1", "Channel-2", "Channel-3", "Channel-4"});
    m_list = new QTableWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_title = new QLabel("PID Filter Table", this);
    MakeButtons(this, true);

    auto* left = new QVBoxLayout;
    left->addWidget(m_title);
    left->addWidget(m_channel);
    left->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_add, m_delete, m_edit, m_empty})
        buttons->addWidget(b);
    buttons->addSpacing(16);
    buttons->addWidget(m_get);
    buttons->addWidget(m_set);
    buttons->addStretch();
    auto* row = new QHBoxLayout(this);
    row->addLayout(left);
    row->addLayout(buttons);
    row->addStretch(1);

    // Another channel's table is read at once.
    connect(m_channel, &QComboBox::currentIndexChanged, this, [this] { OnChannelChange(); });
    m_channel->hide();
    BuildColumns();
}

CMuxPidFilterView::~CMuxPidFilterView() = default;

void CMuxPidFilterView::OnInitialUpdate() {
    // NewDevice runs on every bind, even when the logic is kept, so an exchange left from the
    // previous device cannot block Get or Set.
    if (m_logic->PageParam() != m_pageParam)
        m_logic = std::make_unique<MuxPidFilterLogic>(m_pageParam);
    // Bound (again): nothing of this device was read yet.
    m_logic->NewDevice();
    {
        // The blocker keeps the reset to channel 0 from firing OnChannelChange and sending a read.
        const QSignalBlocker block(m_channel);
        m_channel->setCurrentIndex(0);
    }
    m_channel->setVisible(m_logic->HasChannels());
    BuildColumns();
    ShowRows();
}

void CMuxPidFilterView::BuildColumns() {
    QStringList headers{"Index", "Filter PID"};
    if (m_logic->IsTwoOutput())
        headers << "Out ASI";
    // clear() drops headers and items, so the column set can shrink from three to two. The minimum
    // width is the column widths plus a margin: 234 on the two-output multiplexer, 154 elsewhere.
    m_list->clear();
    m_list->setColumnCount(headers.size());
    m_list->setHorizontalHeaderLabels(headers);
    const int widths[] = {50, 80, 80};
    for (int i = 0; i < headers.size(); ++i)
        m_list->setColumnWidth(i, widths[i]);
    m_list->setMinimumWidth(50 + 80 + (m_logic->IsTwoOutput() ? 80 : 0) + 24);
}

void CMuxPidFilterView::ShowRows() {
    const auto& rows = m_logic->Rows();
    // The table is rebuilt from the logic's rows each time; the third column is filled only on the
    // two-output multiplexer.
    m_list->clearContents();
    m_list->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const auto& row = rows[size_t(i)];
        SetPidRow(m_list, i, row.index, row.pid, row.pidText);
        if (m_logic->IsTwoOutput())
            m_list->setItem(i, 2, new QTableWidgetItem(row.outA ? "A" : "B"));
    }
}

int CMuxPidFilterView::SelectedRow() const {
    // Returns the lowest selected row, or -1 when nothing is selected.
    const auto rows = m_list->selectionModel()->selectedRows();
    int first = -1;
    for (const auto& index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

void CMuxPidFilterView::CarryAndShow(const PageStep& step) {
    // Get empties the logic's rows before its request goes out, so the redraw shows an empty list
    // until the table arrives.
    Carry(step);
    ShowRows();
}

void CMuxPidFilterView::OnGet() {
    if (!DeviceOnline())
        return;
    // The combo's index is passed every time; the logic uses it only on the 4-in-1 modulator, and
    // elsewhere the hidden combo stays at 0.
    CarryAndShow(m_logic->Get(m_channel->currentIndex()));
}

void CMuxPidFilterView::OnChannelChange() {
    // A channel whose table cannot be read now (the page waits, the device is offline) is not selected:
    // the list shown, and what Set writes, stay the channel's that was read.
    if (!DeviceOnline() || IsBusy() || m_logic->Waiting()) {
        const QSignalBlocker block(m_channel);
        m_channel->setCurrentIndex(m_logic->ReadChannel());
        return;
    }
    OnGet();
}

void CMuxPidFilterView::OnSet() {
    if (!DeviceOnline())
        return;
    // Refusals such as an incomplete earlier Get or too many rows come back as messages in the
    // step.
    CarryAndShow(m_logic->Set(m_channel->currentIndex()));
}

void CMuxPidFilterView::OnAddPid() {
    FilterPidEntry entry;
    // The output choice is offered only on the two-output multiplexer.
    entry.outputChoice = m_logic->IsTwoOutput();
    if (!m_askPid || !m_askPid(this, &entry))
        return;
    m_logic->Add(entry.text, entry.outputSelection);
    ShowRows();
}

void CMuxPidFilterView::OnEdit() {
    const int row = SelectedRow();
    if (row < 0 || row >= static_cast<int>(m_logic->Rows().size()))
        return;
    const PidFilterRow& current = m_logic->Rows()[size_t(row)];
    FilterPidEntry entry;
    entry.text = current.pidText;
    entry.outputChoice = m_logic->IsTwoOutput();
    // The dialog opens filled with the row's text and, on the two-output multiplexer, its output
    // (A as 0, B as 1).
    if (entry.outputChoice)
        entry.outputSelection = current.outA ? 0 : 1;
    if (!m_askPid || !m_askPid(this, &entry))
        return;
    m_logic->Edit(row, entry.text, entry.outputSelection);
    ShowRows();
    // The edited row is selected again after the table is rebuilt.
    m_list->selectRow(row);
}

void CMuxPidFilterView::OnDelete() {
    // With nothing selected, SelectedRow gives -1, Delete refuses and the list is not redrawn.
    if (m_logic->Delete(SelectedRow()))
        ShowRows();
}

void CMuxPidFilterView::OnEmpty() {
    if (!Confirm("Sure to empty all PID ?"))
        return;
    // Only the list is emptied; the device keeps its table until Set.
    m_logic->Empty();
    ShowRows();
}

void CMuxPidFilterView::OnShowWindow(bool shown) {
    if (!shown || !m_device)
        return;
    // OnGet sends nothing when the device is offline; the columns and rows are redrawn either way.
    OnGet();
    BuildColumns();
    ShowRows();
}

void CMuxPidFilterView::AfterReply(const ReplyView&, const PageStep& step) {
    // An empty step leaves the list alone. The first table of a two-output Get returns a non-empty
    // step, so output A's rows show before output B's arrive.
    if (!step.IsEmpty())
        ShowRows();
}

}  // namespace nms
