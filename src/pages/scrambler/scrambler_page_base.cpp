/*
 * Builds the widgets the scrambler pages share and binds them to a ScramblerLogic. CScramblerFrame
 * lays out the program tree, CAS slot tabs and fields, link lamps and buttons, routes clicks to
 * virtual handlers and polls status on its timer. CScramblerPageBase fills the tree from the
 * logic's programs, mirrors tree marks through SyncMarks, moves the slot form between widgets and
 * logic, and answers the refresh bits that the logic's steps carry. Subclasses add fields with
 * AddFieldRow and show or collect them through ShowExtraFields and CollectExtraFields.
 */
#include "pages/scrambler/scrambler_page_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include "devices/device_events.h"
#include "devices/device_record.h"
#include "pagebase/lamp.h"
#include "pages/scrambler/ac_list_dlg.h"
#include "pages/scrambler/check_tree_ctrl.h"
#include "platform/codepage.h"
#include "platform/ip_address_edit.h"
#include "platform/prompt.h"

namespace nms {
namespace {

// maxLength follows each field's check: five digits for 0..65535, four hex digits for a PID, eight
// for the super CAS ID.
QLineEdit* Edit(QWidget* parent, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    return edit;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

CScramblerFrame::CScramblerFrame(const Captions& captions, QWidget* parent)
    : CFormTemplateView(parent), m_pollTimerId(captions.pollTimerId) {
    m_tree = new CCheckTreeCtrl(this);
    m_tree->setMinimumWidth(320);

    m_tabs = new QTabBar(this);
    // Tab index k is CAS slot k, counted from 0; its title counts from 1.
    for (int k = 1; k <= kCasSlots; ++k)
        m_tabs->addTab(QString("CAS %1").arg(k));
    m_slotBox = new QGroupBox(captions.slotBox, this);
    m_enable = new QCheckBox("Enable Channel", m_slotBox);
    m_ecmgAddress = new CIPAddressCtrl(m_slotBox);
    m_ecmgPort = Edit(m_slotBox, 5);
    m_ecmId = Edit(m_slotBox, 5);
    m_emmgTcpPort = Edit(m_slotBox, 5);
    m_emmgUdpPort = Edit(m_slotBox, 5);
    m_emmgMode = new QComboBox(m_slotBox);
    m_emmgMode->addItems({"TCP", "UDP"});
    m_emmPid = Edit(m_slotBox, 4);
    m_superCasId = Edit(m_slotBox, 8);
    // SlotRow::field indexes this array, so its order must match the field numbers in the
    // captions; the captions decide the rows' order and labels.
    QWidget* const fields[] = {m_ecmgAddress, m_ecmgPort,    m_ecmId,       m_superCasId,
                               m_emmgMode,    m_emmgTcpPort, m_emmgUdpPort, m_emmPid};
    auto* slotGrid = new QGridLayout(m_slotBox);
    int row = 0;
    slotGrid->addWidget(m_enable, row++, 0, 1, 2);
    for (const SlotRow& r : captions.slotRows) {
        slotGrid->addWidget(new QLabel(r.label, m_slotBox), row, 0);
        slotGrid->addWidget(fields[r.field], row++, 1);
    }

    auto* basic = new QGroupBox(captions.basicBox, this);
    // The basic box's grid stays open: the page base and subclasses append rows with AddFieldRow,
    // which places the program name, AC index, ECM PID and encrypt period created here.
    m_extraGrid = new QGridLayout(basic);
    m_programName = new QLineEdit(basic);
    m_acIndex = new QComboBox(basic);
    m_ecmPid = Edit(basic, 4);
    m_encryptPeriod = Edit(basic, 5);

    auto* lamps = new QGroupBox("CAS Connect Status", this);
    auto* lampGrid = new QGridLayout(lamps);
    // Lamps 0..3 are ECMG 1..4 and lamps 4..7 EMMG 1..4, the bit order in which ShowLinks reads
    // the status's links byte.
    for (int k = 0; k < 4; ++k) {
        m_linkLamps[size_t(k)] = MakeLamp(lamps);
        m_linkLamps[size_t(k + 4)] = MakeLamp(lamps);
        lampGrid->addWidget(new QLabel(QString("ECMG%1").arg(k + 1), lamps), k, 0);
        lampGrid->addWidget(m_linkLamps[size_t(k)], k, 1);
        lampGrid->addWidget(new QLabel(QString("EMMG%1").arg(k + 1), lamps), k, 2);
        lampGrid->addWidget(m_linkLamps[size_t(k + 4)], k, 3);
    }

    m_acTable = new QPushButton("AC Table", this);
    m_parse = new QPushButton("Parse", this);
    m_read = new QPushButton(captions.readButton, this);
    m_set = new QPushButton("Set", this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_acTable, m_parse, m_read, m_set})
        buttons->addWidget(b);
    buttons->addStretch();

    // The settings take the right column; the link lamps and the buttons sit under the tree, so that
    // the page keeps to the height of the main window's page area.
    // Tighter rows than the default: the slot's and the page's fields must fit the page area together.
    slotGrid->setVerticalSpacing(3);
    m_extraGrid->setVerticalSpacing(3);
    lampGrid->setColumnStretch(4, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_tabs);
    right->addWidget(m_slotBox);
    right->addWidget(basic);
    right->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(m_tree, 1);
    left->addWidget(lamps);
    left->addLayout(buttons);
    m_sideColumn = left;
    auto* page = new QHBoxLayout(this);
    page->addLayout(left, 1);
    page->addLayout(right);

    connect(m_parse, &QPushButton::clicked, this, [this] { OnParse(); });
    connect(m_read, &QPushButton::clicked, this, [this] { OnRead(); });
    connect(m_set, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(m_acTable, &QPushButton::clicked, this, [this] { OnAcTable(); });
    // Index -1 is a click beside the tabs; while a chain runs, the click is not handed to
    // OnSelChangeCasTab, so the form is not stored.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && !IsBusy())
            OnSelChangeCasTab(index);
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnClickTree(item); });
    connect(m_tree, &CCheckTreeCtrl::CheckImageClicked, this,
            [this](QTreeWidgetItem* item, int value) { OnCheckImageClicked(item, value); });
}

CScramblerFrame::~CScramblerFrame() = default;

// Status is polled only while the device is online, neither the page nor the device record is
// busy, and the subclass allows it; other timer ids go to the base.
void CScramblerFrame::OnTimer(int id) {
    if (id == m_pollTimerId) {
        if (DeviceOnline() && !IsBusy() && !m_device->busy.load() && MayPoll())
            Carry(PageStep::Poll(kCmdScrStatus));
        return;
    }
    CFormTemplateView::OnTimer(id);
}

// A null item gives -1, which matches no node kind.
int CScramblerFrame::KindOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kKindRole).toInt() : -1;
}

// Each node carries its kind in kKindRole and, in Qt::UserRole, the program number, the element
// index or the PID, by kind.
QTreeWidgetItem* CScramblerFrame::Node(QTreeWidgetItem* parent, const QString& text, int kind, int data) {
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setData(0, kKindRole, kind);
    item->setData(0, Qt::UserRole, data);
    return item;
}

// Three information nodes come first, then one element node per stream with its PID beneath;
// labels and PIDs pair up to the shorter list, so 3 labels and 2 PIDs give 2 element nodes,
// returned in order.
std::vector<QTreeWidgetItem*> CScramblerFrame::AddProgramChildren(QTreeWidgetItem* program, int serviceId,
                                                                  unsigned pmtPid, unsigned pcrPid,
                                                                  const std::vector<QString>& streamLabels,
                                                                  const std::vector<uint16_t>& pids) {
    Node(program, QString::asprintf("%s%d", "Service ID:", serviceId), kInfoNode, 0);
    Node(program, QString::asprintf("PMT PID:0x%x", pmtPid), kInfoNode, 0);
    Node(program, QString::asprintf("PCR PID:0x%x", pcrPid), kInfoNode, 0);
    std::vector<QTreeWidgetItem*> streams;
    for (size_t e = 0; e < streamLabels.size() && e < pids.size(); ++e) {
        QTreeWidgetItem* stream = Node(program, streamLabels[e], kElementNode, int(e));
        Node(stream, QString::asprintf("PID:0x%x", unsigned(pids[e])), kPidNode, int(pids[e]));
        streams.push_back(stream);
    }
    return streams;
}

// Each call takes the next free row; the label is returned to the caller.
QLabel* CScramblerFrame::AddFieldRow(const char* label, QWidget* field) {
    auto* text = new QLabel(label, m_extraGrid->parentWidget());
    m_extraGrid->addWidget(text, m_nextFieldRow, 0);
    m_extraGrid->addWidget(field, m_nextFieldRow++, 1);
    return text;
}

void CScramblerFrame::AddEncryptPeriodRow() {
    QWidget* box = m_extraGrid->parentWidget();
    m_extraGrid->addWidget(new QLabel("Encrypt Period:", box), m_nextFieldRow, 0);
    auto* period = new QHBoxLayout;
    period->setSpacing(6);  // the grid's rows are tighter than its columns: its spacing is not inherited
    period->addWidget(m_encryptPeriod);
    period->addWidget(new QLabel("Seconds", box));
    m_extraGrid->addLayout(period, m_nextFieldRow++, 1);
}

// Index 2 gives the title "CAS: 3".
void CScramblerFrame::ShowCasTab(int index) {
    m_tabs->setCurrentIndex(index);
    m_slotBox->setTitle(QString::asprintf("%s: %d", "CAS", index + 1));
}

// Names arrive GBK-encoded; a name's position in the list is the AC index the form stores.
void CScramblerFrame::FillAcNames(const std::vector<std::string>& names) {
    m_acIndex->clear();
    for (const std::string& name : names)
        m_acIndex->addItem(Q(GbkToUtf8(name)));
}

// Bit k lights lamp k: 0x11 lights ECMG1 and EMMG1.
void CScramblerFrame::ShowLinks(uint8_t bits) {
    for (int bit = 0; bit < 8; ++bit)
        SetLamp(m_linkLamps[size_t(bit)], bits >> bit & 1);
}

void CScramblerFrame::ShowSlotFields(const CasSlotText& f) {
    m_enable->setChecked(f.enabled);
    m_ecmgAddress->SetAddress(f.ecmgAddress[0], f.ecmgAddress[1], f.ecmgAddress[2], f.ecmgAddress[3]);
    m_ecmgPort->setText(Q(f.ecmgPort));
    m_ecmId->setText(Q(f.ecmId));
    m_emmgTcpPort->setText(Q(f.emmgTcpPort));
    m_emmgUdpPort->setText(Q(f.emmgUdpPort));
    m_superCasId->setText(Q(f.superCasId));
    m_emmPid->setText(Q(f.emmPid));
    // Combo index 0 is TCP and 1 UDP, as SlotForm's emmgMode gives it.
    m_emmgMode->setCurrentIndex(f.emmgMode);
    m_encryptPeriod->setText(Q(f.encryptPeriod));
}

// The inverse of ShowSlotFields; nothing is checked until StoreSlotForm.
void CScramblerFrame::CollectSlotFields(CasSlotText* f) const {
    f->enabled = m_enable->isChecked();
    m_ecmgAddress->GetAddress(f->ecmgAddress[0], f->ecmgAddress[1], f->ecmgAddress[2], f->ecmgAddress[3]);
    f->ecmgPort = m_ecmgPort->text().toStdString();
    f->ecmId = m_ecmId->text().toStdString();
    f->emmgTcpPort = m_emmgTcpPort->text().toStdString();
    f->emmgUdpPort = m_emmgUdpPort->text().toStdString();
    f->superCasId = m_superCasId->text().toStdString();
    f->emmPid = m_emmPid->text().toStdString();
    f->emmgMode = m_emmgMode->currentIndex();
    f->encryptPeriod = m_encryptPeriod->text().toStdString();
}

// The read button doubles as m_refresh; the AC list dialog runs modally unless m_runAcList is
// replaced.
CScramblerPageBase::CScramblerPageBase(ScramblerLogic& logic, QWidget* parent)
    : CScramblerFrame({"CAS 1",
                       "Basic Info",
                       "Refresh",
                       {{kEcmgAddressField, "ECMG IP:"},
                        {kEcmgPortField, "ECMG Port:"},
                        {kEcmIdField, "ECM Channel ID"},
                        {kSuperCasIdField, "Supper CAS ID(0X):"},
                        {kEmmgModeField, "EMMG Mode"},
                        {kEmmgTcpPortField, "EMMG TCP Port"},
                        {kEmmgUdpPortField, "EMMG UDP Port"},
                        {kEmmPidField, "EMM PID:0x"}},
                       kScramblerPollTimerId},
                      parent),
      m_refresh(m_read),
      m_logic(logic) {
    m_runAcList = [](CAcListDlg& dialog) { return dialog.exec() == QDialog::Accepted; };
    m_programName->setMaxLength(64);
    m_programName->setReadOnly(true);
    AddFieldRow("Program Name:", m_programName);
    AddFieldRow("AC Index", m_acIndex);
    AddFieldRow("ECM PID:0x", m_ecmPid);
    AddEncryptPeriodRow();
    connect(m_ecmPid, &QLineEdit::textEdited, this, &CScramblerPageBase::OnChangeEcmPid);
    // ShowStatus later replaces this root's text with the bitrate.
    m_root = Node(m_tree->invisibleRootItem(), "Program", kRootNode, 0);
}

CScramblerPageBase::~CScramblerPageBase() = default;

// Events queued while the step was carried out are posted right after it.
void CScramblerPageBase::CarryStep(const PageStep& step) {
    Carry(step);
    PostEvents();
}

// TakeEvents empties the queue, so each event is posted once.
void CScramblerPageBase::PostEvents() {
    for (const std::string& text : m_logic.TakeEvents())
        PostDeviceEvent(m_device, text);
}

// Forgets everything read and shows the emptied logic's form; the first tab and the "CAS 1" title
// match the logic's slot 0.
void CScramblerPageBase::ResetPage() {
    m_logic.Reset();
    EmptyTree();
    m_tabs->setCurrentIndex(0);
    m_slotBox->setTitle("CAS 1");
    m_acIndex->clear();
    m_programName->clear();
    ShowLinks(0);
    DoDataExchange(false);
}

void CScramblerPageBase::EmptyTree() {
    m_tree->clear();
    // clear() deletes the root too, so a new one is made, and the logic's selection returns to
    // program 1 with it.
    m_root = Node(m_tree->invisibleRootItem(), "Program", kRootNode, 0);
    m_logic.ResetSelection();
}

// Slot fields first, then the ECM PID and AC index, then the subclass's fields last.
ScramblerSlotForm CScramblerPageBase::CollectForm() const {
    ScramblerSlotForm f;
    CollectSlotFields(&f);
    f.ecmPid = m_ecmPid->text().toStdString();
    f.acIndex = m_acIndex->currentIndex();
    CollectExtraFields(&f);
    return f;
}

bool CScramblerPageBase::DoDataExchange(bool collect) {
    // Collecting does nothing here: the form is gathered by CollectForm when it is stored.
    if (collect)
        return true;
    const ScramblerSlotForm f = m_logic.SlotForm();
    ShowSlotFields(f);
    // ECM PID and AC index are shown only with a program selected; an AC index past the list's
    // end, as before the AC tables were read, leaves the list's selection as it is.
    if (SelectedProgramNode() || m_logic.SelectedProgram()) {
        m_ecmPid->setText(Q(f.ecmPid));
        if (f.acIndex < m_acIndex->count())
            m_acIndex->setCurrentIndex(f.acIndex);
    }
    ShowExtraFields(f);
    return true;
}

void CScramblerPageBase::OnRefresh(unsigned what, bool refreshed) {
    // The AC list is filled before ShowSlot, whose DoDataExchange picks an AC index only when the
    // list is long enough. Only the kRefreshAll bits reach the base.
    if (what & ScramblerLogic::kRefreshAcList)
        FillAcIndexList();
    if (what & ScramblerLogic::kRefreshTree)
        ShowSlot();
    if (what & ScramblerLogic::kRefreshStatus)
        ShowStatus();
    CFormTemplateView::OnRefresh(what & PageStep::kRefreshAll, refreshed);
}

void CScramblerPageBase::FillAcIndexList() {
    FillAcNames(m_logic.AcNames());
    // Reselects the selected program's AC index from the current slot.
    const int program = SelectedProgramNode();
    if (program) {
        const int index = CasSlotAcIndex(m_logic.Settings().Slot(m_logic.Slot()), program);
        if (index < m_acIndex->count())
            m_acIndex->setCurrentIndex(index);
    }
}

void CScramblerPageBase::ShowSlot() {
    // The tree is rebuilt from TreeCount programs and program 1 is selected, matching the
    // selection EmptyTree gave the logic; the form is shown after that.
    EmptyTree();
    m_programName->clear();
    for (int p = 1; p <= m_logic.TreeCount(); ++p)
        AddProgramNode(p);
    m_root->setExpanded(true);
    if (QTreeWidgetItem* first = ProgramNode(1)) {
        m_tree->setCurrentItem(first);
        m_programName->setText(first->text(0));
    }
    DoDataExchange(false);
}

void CScramblerPageBase::AddProgramNode(int program) {
    const ScramblerProgramInfo info = m_logic.Describe(program);
    // An empty name shows "No Name".
    const QString name = info.name.empty() ? QString("No Name") : Q(GbkToUtf8(info.name));
    QTreeWidgetItem* node = Node(m_root, name, kProgramNode, program);
    std::vector<QString> labels;
    for (uint8_t type : info.streamTypes)
        labels.push_back(Q(m_logic.StreamLabel(type)));
    AddProgramChildren(node, int(info.serviceId), info.pmtPid, info.pcrPid, labels, info.pids);
    SyncMarks(program);
}

QTreeWidgetItem* CScramblerPageBase::ProgramNode(int program) const {
    // Linear search of the root's children by program number; null before any root exists.
    if (!m_root)
        return nullptr;
    for (int i = 0; i < m_root->childCount(); ++i)
        if (m_root->child(i)->data(0, Qt::UserRole).toInt() == program)
            return m_root->child(i);
    return nullptr;
}

QTreeWidgetItem* CScramblerPageBase::ElementNode(int program, int element) const {
    QTreeWidgetItem* node = ProgramNode(program);
    if (!node)
        return nullptr;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (KindOf(child) == kElementNode && child->data(0, Qt::UserRole).toInt() == element)
            return child;
    }
    return nullptr;
}

void CScramblerPageBase::SyncMarks(int program) {
    QTreeWidgetItem* node = ProgramNode(program);
    if (!node)
        return;
    // The program's combined mark first, then each element's; a 0 shows no check image.
    m_tree->SetCheck(node, unsigned(m_logic.ProgramMarkOf(program)));
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (KindOf(child) == kElementNode)
            m_tree->SetCheck(child,
                             unsigned(m_logic.ElementMark(program, child->data(0, Qt::UserRole).toInt())));
    }
}

int CScramblerPageBase::SelectedProgramNode() const {
    QTreeWidgetItem* item = m_tree->currentItem();
    // 0 when the current item is not a program node.
    if (KindOf(item) != kProgramNode)
        return 0;
    return item->data(0, Qt::UserRole).toInt();
}

// The clicked value is ignored: the logic picks the next mark. The whole program is resynced,
// since its mark depends on its elements and a program click changes all of them.
void CScramblerPageBase::OnCheckImageClicked(QTreeWidgetItem* item, int) {
    const int kind = KindOf(item);
    if (kind == kProgramNode) {
        const int program = item->data(0, Qt::UserRole).toInt();
        m_logic.ClickProgram(program);
        SyncMarks(program);
    } else if (kind == kElementNode && item->parent()) {
        const int program = item->parent()->data(0, Qt::UserRole).toInt();
        m_logic.ClickElement(program, item->data(0, Qt::UserRole).toInt());
        SyncMarks(program);
    }
}

void CScramblerPageBase::OnClickTree(QTreeWidgetItem* item) {
    if (KindOf(item) != kProgramNode)
        return;
    const int program = item->data(0, Qt::UserRole).toInt();
    // SelectProgram stores the shown ECM PID and AC index into the previous program; a refusal
    // keeps every field as it is and shows the message.
    const std::string error =
        m_logic.SelectProgram(program, m_ecmPid->text().toStdString(), m_acIndex->currentIndex());
    if (!error.empty()) {
        ShowMessageBox(error);
        return;
    }
    m_programName->setText(item->text(0));
    const uint8_t* slot = m_logic.Settings().Slot(m_logic.Slot());
    const int index = CasSlotAcIndex(slot, program);
    if (index < m_acIndex->count())
        m_acIndex->setCurrentIndex(index);
    // Hex without a prefix, as SlotForm writes it.
    m_ecmPid->setText(QString::asprintf("%x", unsigned(CasSlotEcmPid(slot, program))));
}

void CScramblerPageBase::OnChangeEcmPid() {
    // textEdited fires for typing only, not for setText, so showing a program's PID does not write
    // it back.
    if (SelectedProgramNode())
        m_logic.EcmPidEdited(m_ecmPid->text().toStdString());
}

void CScramblerPageBase::OnSelChangeCasTab(int index) {
    // The form goes into the old slot before the switch; a refusal is shown, but the tab changes
    // anyway. The AC list and the tree are refreshed only for what has been read.
    const std::string error = m_logic.ChangeSlot(index, CollectForm(), SelectedProgramNode());
    if (!error.empty())
        ShowMessageBox(error);
    ShowCasTab(index);
    if (m_logic.Progress() & ScramblerLogic::kAcRead)
        FillAcIndexList();
    if (m_logic.Progress() & ScramblerLogic::kCasRead)
        ShowSlot();
}

void CScramblerPageBase::OnAcTable() {
    const int slot = m_logic.Slot();
    CAcListDlg dialog(slot, m_logic.AcImage(slot), m_logic.AcEcm(slot), this);
    // Only an accepted dialog's image and ECM block are stored into the current slot.
    if (!m_runAcList(dialog))
        return;
    m_logic.SetAcTable(slot, dialog.Image(), dialog.Ecm());
    FillAcIndexList();
}

void CScramblerPageBase::ShowStatus() {
    const ScramblerStatus& s = m_logic.Status();
    ShowLinks(s.links);
    // Only when the reply carried a rate: 38015 kbps reads "Program: 38 .015Mbps".
    if (m_root && s.hasRate)
        m_root->setText(
            0, QString::asprintf("%s: %d .%03dMbps", "Program", int(s.kbps / 1000), int(s.kbps % 1000)));
}

}  // namespace nms
