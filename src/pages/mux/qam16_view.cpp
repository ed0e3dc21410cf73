/*
 * Builds the multiplex page's widgets and hands each operator action to a Qam16Logic, then redraws
 * only what the logic flagged. The buttons and the Multiplex To combo call into the logic only
 * while the device is online, and the step the logic returns goes to Carry. Replies reach the
 * logic through PageReplies, and AfterReply then calls ShowChanges. ShowChanges refills the combos
 * if flagged, passes the current group selections to the logic, redraws the flagged trees and
 * clears the flags. Group changes and showing the page both go through OnRefreshClicked.
 */
#include "pages/mux/qam16_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "pages/mux/program_info_dlg.h"
#include "pages/mux/program_tree_mirror.h"

namespace nms {
namespace {

// Clears the tree and rebuilds it, so the selection and any expansion the operator made are lost;
// each root's expanded flag is set only once the item is in the tree.
void ShowTree(QTreeWidget* tree, const std::vector<ProgramTreeNode>& roots) {
    tree->clear();
    for (const ProgramTreeNode& root : roots) {
        QTreeWidgetItem* item = ProgramTreeMirror::MakeItem(root);
        tree->addTopLevelItem(item);
        item->setExpanded(root.expanded);
    }
}

// keep is the index to select after the refill; out of range it falls back to the first entry, or
// to -1 for an empty list. For example, keep 6 with 5 items selects 0.
void Fill(QComboBox* combo, const std::vector<std::string>& items, int keep) {
    combo->clear();
    for (const std::string& item : items)
        combo->addItem(QString::fromStdString(item));
    combo->setCurrentIndex(keep >= 0 && keep < combo->count() ? keep : (combo->count() ? 0 : -1));
}

}  // namespace

Cqam16::Cqam16(QWidget* parent) : CFormTemplateView(parent) {
    QFont font("Arial");
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    setFont(font);
    // OnInitialUpdate replaces this logic, so nothing read before a binding survives it.
    m_logic = std::make_unique<Qam16Logic>();
    m_inputTree = ProgramTreeMirror::MakeTree(this);
    m_outputTree = ProgramTreeMirror::MakeTree(this);
    m_multiplexTo = new QComboBox(this);
    m_qamGroup = new QComboBox(this);
    m_inputGroup = new QComboBox(this);
    // Hidden, yet its checked state still goes to InputAnalyze; OnInitialUpdate checks it.
    m_pidRemap = new QCheckBox("PID Remap", this);
    m_pidRemap->hide();
    m_refresh = new QPushButton("Refresh", this);
    m_analyze = new QPushButton("Input Analyze", this);
    m_edit = new QPushButton("Edit", this);
    m_remove = new QPushButton("Remove", this);

    auto* left = new QVBoxLayout;
    auto* inputHead = new QHBoxLayout;
    inputHead->addWidget(new QLabel("Input Channel Infor.:", this));
    inputHead->addWidget(m_inputGroup);
    inputHead->addStretch();
    left->addLayout(inputHead);
    left->addWidget(m_inputTree, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_analyze);
    middle->addWidget(new QLabel("Multiplex To:", this));
    middle->addWidget(m_multiplexTo);
    middle->addWidget(m_refresh);
    middle->addWidget(m_edit);
    middle->addWidget(m_remove);
    middle->addWidget(m_pidRemap);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    auto* outputHead = new QHBoxLayout;
    outputHead->addWidget(new QLabel("Output Channel Infor.:", this));
    outputHead->addWidget(m_qamGroup);
    outputHead->addStretch();
    right->addLayout(outputHead);
    right->addWidget(m_outputTree, 1);
    auto* page = new QHBoxLayout(this);
    page->addLayout(left, 1);
    page->addLayout(middle);
    page->addLayout(right, 1);

    connect(m_refresh, &QPushButton::clicked, this, &Cqam16::OnRefreshClicked);
    connect(m_analyze, &QPushButton::clicked, this, &Cqam16::OnInputAnalyze);
    connect(m_edit, &QPushButton::clicked, this, &Cqam16::OnEdit);
    connect(m_remove, &QPushButton::clicked, this, &Cqam16::OnRemove);
    connect(m_multiplexTo, &QComboBox::activated, this, &Cqam16::OnMultiplexTo);
    // activated fires only on the operator's pick, not on setCurrentIndex, so the refills in
    // FillCombos do not start a refresh.
    connect(m_inputGroup, &QComboBox::activated, this, [this] { OnRefreshClicked(); });
    connect(m_qamGroup, &QComboBox::activated, this, [this] { OnRefreshClicked(); });
    // Focus on the input tree preselects in Multiplex To the output the selected program is routed
    // to.
    m_inputTree->installEventFilter(this);
}

Cqam16::~Cqam16() = default;

void Cqam16::OnInitialUpdate() {
    m_logic = std::make_unique<Qam16Logic>();
    m_pidRemap->setChecked(true);
    FillCombos();
    m_logic->inputChanged = m_logic->outputChanged = true;
    ShowChanges();
}

void Cqam16::FillCombos() {
    // The current indexes are read before Fill clears the combos; Multiplex To shows no output
    // until one is picked.
    const int qam = m_qamGroup->currentIndex(), input = m_inputGroup->currentIndex();
    Fill(m_multiplexTo, m_logic->MultiplexToItems(), -1);
    m_multiplexTo->setCurrentIndex(-1);
    // The QAM group is kept only within 0..4 and the input group within 0..8; Fill then also
    // clamps to the new item count.
    Fill(m_qamGroup, m_logic->QamGroupItems(), qam >= 0 && qam <= 4 ? qam : 0);
    Fill(m_inputGroup, m_logic->InputGroupItems(), input >= 0 && input <= 8 ? input : 0);
    m_logic->combosChanged = false;
}

void Cqam16::ShowChanges() {
    if (m_logic->combosChanged)
        FillCombos();
    // Set before any tree is built, so the trees match the groups the combos now show.
    m_logic->SetGroups(m_inputGroup->currentIndex(), m_qamGroup->currentIndex());
    if (m_logic->inputChanged)
        ShowTree(m_inputTree, m_logic->InputTree());
    if (m_logic->outputChanged)
        ShowTree(m_outputTree, m_logic->OutputTree());
    m_logic->inputChanged = m_logic->outputChanged = false;
}

void Cqam16::OnRefresh(unsigned what, bool refreshed) {
    ShowChanges();
    CFormTemplateView::OnRefresh(what, refreshed);
}

void Cqam16::OnRefreshClicked() {
    // A refresh clears any output shown, since the routing it showed may change.
    m_multiplexTo->setCurrentIndex(-1);
    m_logic->SetGroups(m_inputGroup->currentIndex(), m_qamGroup->currentIndex());
    if (!DeviceOnline()) {
        // Offline: the stored table as it stands.
        m_logic->inputChanged = m_logic->outputChanged = true;
        ShowChanges();
        return;
    }
    // The trees are redrawn for what Refresh flagged before its request goes out through Carry.
    const PageStep step = m_logic->Refresh();
    ShowChanges();
    Carry(step);
}

void Cqam16::OnInputAnalyze() {
    m_multiplexTo->setCurrentIndex(-1);
    if (DeviceOnline())
        Carry(m_logic->InputAnalyze(ProgramTreeMirror::Selection(m_inputTree), m_pidRemap->isChecked()));
}

void Cqam16::OnRemove() {
    if (DeviceOnline())
        Carry(m_logic->Remove(ProgramTreeMirror::Selection(m_outputTree)));
}

void Cqam16::OnMultiplexTo(int output) {
    // An output of -1 (no selection) sends nothing.
    if (DeviceOnline() && output >= 0)
        Carry(m_logic->MultiplexTo(ProgramTreeMirror::Selection(m_inputTree), output));
}

void Cqam16::OnInputTreeFocus() {
    // RoutedOutput gives -1 for a program routed nowhere, which clears the combo.
    m_multiplexTo->setCurrentIndex(m_logic->RoutedOutput(ProgramTreeMirror::Selection(m_inputTree)));
}

bool Cqam16::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_inputTree && event->type() == QEvent::FocusIn)
        OnInputTreeFocus();
    // The event still reaches the base filter, so focus handling goes on as usual.
    return CFormTemplateView::eventFilter(watched, event);
}

void Cqam16::OnEdit() {
    if (!DeviceOnline())
        return;
    ProgramInfoFields fields;
    int language = 0;
    if (!m_logic->BeginEdit(ProgramTreeMirror::Selection(m_outputTree), &fields, &language))
        return;
    CProgramInfoDlg dlg(this);
    dlg.m_info = fields;
    dlg.m_languageFlag = language;
    // Only an accepted dialog (DoModal 1) sends the edit.
    if (dlg.DoModal() != 1)
        return;
    Carry(m_logic->CommitEdit(dlg.m_info, dlg.m_languageFlag));
}

void Cqam16::OnShowWindow(bool shown) {
    // Showing the page re-reads it, but only while a device is bound.
    if (shown && m_device)
        OnRefreshClicked();
}

void Cqam16::AfterReply(const ReplyView&, const PageStep& step) {
    // An empty step means the logic ignored the reply, so nothing is redrawn.
    if (!step.IsEmpty())
        ShowChanges();
}

}  // namespace nms
