/*
 * Shows the encoder's ASI input programs and the programs chosen for the mux as two trees, each
 * under one root item, with five buttons that act on them. Every button handler first checks
 * DeviceOnline and then hands the request that EncoderAsiLogic builds to Carry; the logic later
 * reports through OnRefresh which tree to redraw from its nodes. Each node's program index is kept
 * under Qt::UserRole, and SelectedProgram reads it back from the current item. Editing is the one
 * two-stage action: BeginEdit fills the dialog's fields, the dialog runs, and CommitEdit sends
 * them only after OK.
 */
#include "pages/encoder/encoder_asi_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "pages/mux/edit_program_dlg.h"
#include "platform/codepage.h"

namespace nms {
namespace {

// Copies one node and, recursively, all its children under parent; the text arrives in GBK and is
// converted to UTF-8, and node.data goes under Qt::UserRole, where SelectedProgram looks for the
// program index.
QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const ProgramTreeNode& node) {
    auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(GbkToUtf8(node.text))});
    item->setData(0, Qt::UserRole, node.data);
    for (const ProgramTreeNode& child : node.children)
        AddNode(item, child);
    // Expansion is applied after the children exist, so the node's saved expanded state is shown
    // as it was.
    item->setExpanded(node.expanded);
    return item;
}

}  // namespace

CEncoderASIView::CEncoderASIView(QWidget* parent) : CFormTemplateView(parent) {
    m_inputTree = new QTreeWidget(this);
    m_outputTree = new QTreeWidget(this);
    for (QTreeWidget* tree : {m_inputTree, m_outputTree}) {
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(true);
        tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    }
    m_analyze = new QPushButton("Input Analyze", this);
    m_select = new QPushButton("Select", this);
    m_refreshOut = new QPushButton("Refresh Out", this);
    m_edit = new QPushButton("Edit", this);
    m_remove = new QPushButton("Remove", this);
    connect(m_analyze, &QPushButton::clicked, this, &CEncoderASIView::OnInputAnalyze);
    connect(m_select, &QPushButton::clicked, this, &CEncoderASIView::OnSelectProgram);
    connect(m_refreshOut, &QPushButton::clicked, this, &CEncoderASIView::OnRefreshOut);
    connect(m_edit, &QPushButton::clicked, this, &CEncoderASIView::OnEditProgram);
    connect(m_remove, &QPushButton::clicked, this, &CEncoderASIView::OnRemoveProgram);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("ASI", this), 0, 0);
    grid->addWidget(new QLabel("Select to Mux:", this), 0, 2);
    grid->addWidget(m_inputTree, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_select);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_outputTree, 1, 2);
    auto* left = new QHBoxLayout;
    left->addWidget(m_analyze);
    left->addStretch();
    grid->addLayout(left, 2, 0);
    auto* right = new QHBoxLayout;
    right->addWidget(m_refreshOut);
    right->addWidget(m_edit);
    right->addWidget(m_remove);
    right->addStretch();
    grid->addLayout(right, 2, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
}

CEncoderASIView::~CEncoderASIView() = default;

void CEncoderASIView::OnInitialUpdate() {
    // Before any reply arrives, both trees show only their root.
    ShowTree(m_inputTree, {});
    ShowTree(m_outputTree, {});
}

void CEncoderASIView::ShowTree(QTreeWidget* tree, const std::vector<ProgramTreeNode>& nodes) {
    tree->clear();
    // Every program node hangs under this single root, which is why SelectedProgram accepts only
    // items whose parent has no parent.
    auto* root = new QTreeWidgetItem(tree, {tree == m_inputTree ? "ASI IN" : "ASI OUT"});
    for (const ProgramTreeNode& node : nodes)
        AddNode(root, node);
    root->setExpanded(true);
}

int CEncoderASIView::SelectedProgram(QTreeWidget* tree) const {
    QTreeWidgetItem* item = tree->currentItem();
    // Returns 0 when nothing is current, when the root itself is current (no parent), and for
    // grandchildren or deeper items (their parent has a parent).
    if (!item || !item->parent() || item->parent()->parent())
        return 0;
    const int index = item->data(0, Qt::UserRole).toInt();
    // A direct child holding 3 with the text "Program" gives 3; one holding no data reads as 0 and
    // gives 0, and a child captioned "CA Info" gives 0 whatever it holds.
    return index >= 1 && index <= kAsiPrograms && item->text(0) != "CA Info" ? index : 0;
}

void CEncoderASIView::OnInputAnalyze() {
    // Nothing can be analysed on a device listed offline: the input list stays as it is, and a sequence
    // whose reply is late goes on from where it stopped.
    if (DeviceOnline())
        Carry(m_logic.InputAnalyze());
}

void CEncoderASIView::OnRefreshOut() {
    if (DeviceOnline())
        Carry(m_logic.RefreshOut());
}

void CEncoderASIView::OnSelectProgram() {
    if (DeviceOnline())
        Carry(m_logic.Select(SelectedProgram(m_inputTree)));
}

void CEncoderASIView::OnRemoveProgram() {
    if (DeviceOnline())
        Carry(m_logic.Remove(SelectedProgram(m_outputTree)));
}

void CEncoderASIView::OnEditProgram() {
    if (!DeviceOnline())
        return;
    CEditProgramDlg dialog(this);
    // If BeginEdit refuses the selection, no dialog is shown and nothing is sent.
    if (!m_logic.BeginEdit(SelectedProgram(m_outputTree), &dialog.m_fields))
        return;
    // m_runEdit, when set, decides OK in place of the modal run; otherwise a DoModal result of 1
    // counts as OK.
    const bool ok = m_runEdit ? m_runEdit(dialog) : dialog.DoModal() == 1;
    // Online is checked again because the device's state can change while the modal dialog is
    // open.
    if (ok && DeviceOnline())
        Carry(m_logic.CommitEdit(dialog.m_fields));
}

void CEncoderASIView::OnShowWindow(bool shown) {
    // Only a bound device (m_device set) is asked for its output list when the page is shown.
    if (shown && m_device)
        OnRefreshOut();
}

void CEncoderASIView::OnRefresh(unsigned what, bool refreshed) {
    // Each refresh bit rebuilds its whole tree from the logic's current nodes, so an item selected
    // in that tree is lost.
    if (what & EncoderAsiLogic::kRefreshInput)
        ShowTree(m_inputTree, m_logic.InputNodes());
    if (what & EncoderAsiLogic::kRefreshOutput)
        ShowTree(m_outputTree, m_logic.OutputNodes());
}

}  // namespace nms
