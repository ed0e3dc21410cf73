/*
 * Shows a PidForwardLogic table in the shared pass-through list and adds its Add and Edit dialogs.
 * OnInitialUpdate binds the logic to the page parameter, and ShowRows rebuilds every item from the
 * logic's rows. Add and Edit turn the dialog's fields into a row through RowFrom. Replies reach
 * the logic through the base, and the list is redrawn only when they changed the rows.
 */
#include "pages/mux/mux_pid_forward_view.h"

#include <QTreeWidget>

#include "devices/device_record.h"
#include "pages/mux/add_pid_dlg.h"

namespace nms {

CMuxPidForwardView::CMuxPidForwardView(QWidget* parent)
    : CPidPassthroughView(parent, false), m_logic(std::make_unique<PidForwardLogic>(0)) {}

CMuxPidForwardView::~CMuxPidForwardView() = default;

void CMuxPidForwardView::OnInitialUpdate() {
    // The logic is rebuilt only for another page parameter, since its variant depends on it; for
    // the same one its rows stay.
    if (m_logic->PageParam() != m_pageParam)
        m_logic = std::make_unique<PidForwardLogic>(m_pageParam);
    // Bound (again): nothing of this device was read yet.
    m_logic->NewDevice();
    ShowLayout();
}

void CMuxPidForwardView::ShowRows() {
    const bool four = m_logic->IsFourOutput();
    const bool two = m_logic->IsTwoTable();
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    for (const auto& r : m_logic->Rows()) {
        QStringList texts = {QString::fromStdString(r.asi), QString::fromStdString(r.oldPid),
                             QString::fromStdString(r.newPid)};
        // Cells follow PidForwardLogic::Columns: Out ASI on the two-table and four-output
        // variants, and C on all but two-table.
        if (two || four)
            texts << QString::fromStdString(r.outAsi);
        if (!two)
            texts << QString::fromStdString(r.c);
        items << new QTreeWidgetItem(texts);
    }
    m_list->addTopLevelItems(items);
}

void CMuxPidForwardView::OnAddPid() {
    if (!HasRoom())
        return;
    CAddPidDlg dlg(this);
    dlg.m_fields = m_logic->AddFields();
    if (dlg.DoModal() != 1)
        return;
    m_logic->Rows().push_back(m_logic->RowFrom(dlg.m_fields));
    ShowRows();
}

void CMuxPidForwardView::OnEdit() {
    const int row = SelectedRow();
    CAddPidDlg dlg(this);
    if (!m_logic->EditFields(row, &dlg.m_fields))
        return;
    if (dlg.DoModal() != 1 || row >= static_cast<int>(m_logic->Rows().size()))
        return;
    m_logic->Rows()[row] = m_logic->RowFrom(dlg.m_fields);
    ShowRows();
    // ShowRows cleared the list and its selection, so the edited row is selected again.
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        item->setSelected(true);
}

PageStep CMuxPidForwardView::HandleDeviceReply(const ReplyView& reply) {
    // The list shows the rows a reply brought before the step is carried out.
    const size_t before = m_logic->Rows().size();
    PageStep step = CPidPassthroughView::HandleDeviceReply(reply);
    // An acknowledgement or an ignored reply leaves the count alone, so the list and its selection
    // are kept.
    if (m_logic->Rows().size() != before)
        ShowRows();
    return step;
}

}  // namespace nms
