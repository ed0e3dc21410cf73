/*
 * The Qt side of the QAM scrambler page: a frame that lays out fields per variant, turns each
 * operator action into a call on Qam4SasLogic, and hands the returned PageStep to Carry. Replies
 * and refusals reach the logic through the page base, and its refresh bits come back through
 * OnRefresh, which lays the page out again, rebuilds the tree or shows the link status. Each tree
 * item stores its root, program or stream index under Qt::UserRole, and Locate walks up from any
 * item to recover those three indexes. The selected program is kept in m_selRoot and m_selProgram,
 * both -1 when nothing is selected, and every program field shown or stored goes through that
 * pair.
 */
#include "pages/scrambler/qam4_sas_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidgetItem>

#include "devices/device_record.h"
#include "pages/scrambler/ac_table_dlg.h"
#include "pages/scrambler/check_tree_ctrl.h"
#include "pages/scrambler/scrambler_records.h"
#include "platform/codepage.h"
#include "platform/prompt.h"

namespace nms {
namespace {

// fromStdString reads the bytes as UTF-8, so device names, which are GBK, pass through GbkToUtf8
// before they get here.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// The frame receives the first tab's label, the Get button's text, the CAS slot field labels and
// the status timer's id, which it uses to tell the status poll from other timers.
Cqam4_sas::Cqam4_sas(QWidget* parent)
    : CScramblerFrame({"CAS: 1",
                       "",
                       "Get",
                       {{kSuperCasIdField, "Supper CAS ID(0X):"},
                        {kEcmIdField, "ECM ID:"},
                        {kEcmgAddressField, "ECMG IP:"},
                        {kEcmgPortField, "ECMG Port:"},
                        {kEmmPidField, "EMM PID:0x"},
                        {kEmmgTcpPortField, "EMMG TCP Port:"},
                        {kEmmgUdpPortField, "EMMG UDP Port:"},
                        {kEmmgModeField, "EMMG Mode:"}},
                       kSasStatusTimerId},
                      parent),
      m_get(m_read) {
    // The AC table dialog is run through this stored function, and only an Accepted result counts
    // as confirmed.
    m_runAcTable = [](CAcTableDlg& d) { return d.exec() == QDialog::Accepted; };
    // The extra widgets share the parent of the frame's extra grid, and AddFieldRow appends rows
    // in call order, so the order of the calls below is the order of the rows on screen.
    QWidget* basic = m_extraGrid->parentWidget();
    m_mode = new QComboBox(basic);
    m_mode->addItems({"Remap", "Pass", "Unmap", "bbeenn"});
    m_programName->setMaxLength(32);
    m_programNumber = new QLineEdit(basic);
    m_programNumber->setMaxLength(5);
    m_group = new QComboBox(basic);
    m_setProgram = new QPushButton("Set", basic);
    AddEncryptPeriodRow();
    m_modeLabel = AddFieldRow("Mode:", m_mode);
    AddFieldRow("Program Name:", m_programName);
    AddFieldRow("Program NO.:", m_programNumber);
    AddFieldRow("AC Index", m_acIndex);
    m_ecmPidLabel = AddFieldRow("ECM PID:0x", m_ecmPid);
    m_groupLabel = AddFieldRow("Output Channel Infor.:", m_group);
    // The program Set button goes in column 1 of a new last row, below the fields it stores.
    m_extraGrid->addWidget(m_setProgram, m_extraGrid->rowCount(), 1);

    connect(m_setProgram, &QPushButton::clicked, this, &Cqam4_sas::OnSetProgram);
    connect(m_acIndex, &QComboBox::activated, this, &Cqam4_sas::OnSelChangeAcIndex);
    connect(m_group, &QComboBox::activated, this, &Cqam4_sas::OnSelChangeGroup);
}

void Cqam4_sas::SetDevice(DeviceRecord* device) {
    CScramblerFrame::SetDevice(device);
    // A fresh logic for the new device: its probe flag, tables and chain state start over. The old
    // selection no longer names anything in the tree that is about to be rebuilt.
    m_logic = Qam4SasLogic(m_pageParam);
    m_selRoot = m_selProgram = -1;
    LayOut();
}

void Cqam4_sas::LayOut() {
    const Qam4SasVariant& v = m_logic.Variant();
    const bool outputs = m_logic.Is(Qam4SasVariant::kOutputs);
    m_parse->setVisible(v.parseButton);
    m_setProgram->setVisible(v.parseButton);
    m_mode->setVisible(v.modeCombo);
    m_modeLabel->setVisible(v.modeCombo);
    // ECM PID is shown only for the entries and records families.
    m_ecmPid->setVisible(!outputs && !m_logic.Is(Qam4SasVariant::kAcIndexes));
    // isVisibleTo(this) reads the visibility just set relative to the page, so the label follows
    // its field even while the page itself is hidden.
    m_ecmPidLabel->setVisible(m_ecmPid->isVisibleTo(this));
    m_group->setVisible(outputs);
    m_groupLabel->setVisible(outputs);
    m_tree->SetImageCount(3);
    FillGroups();
    BuildRoots();
    DoDataExchange(false);
}

// One group entry per module, the k-th covering outputs 4k+1 to 4k+4 (k = 1 gives "05-08"). The
// previous choice is kept only while it is still below both 5 and the new count.
void Cqam4_sas::FillGroups() {
    const int previous = m_group->currentIndex();
    m_group->clear();
    for (int k = 0; k < m_logic.ModuleCount(); ++k)
        m_group->addItem(QString::asprintf("%02d-%02d", 4 * k + 1, 4 * k + 4));
    m_group->setCurrentIndex(previous >= 0 && previous < 5 && previous < m_group->count() ? previous : 0);
    // With no modules currentIndex is -1, and SetOutputGroup turns that into group 0.
    m_logic.SetOutputGroup(m_group->currentIndex());
}

void Cqam4_sas::OnShowWindow(bool shown) {
    if (!shown || !m_device)
        return;
    if (!DeviceOnline() || IsBusy())
        return;
    const PageStep step = m_logic.Show(m_device->typeCode);
    // The status poll starts only once the logic reports the page laid out; while the probe runs,
    // the kRefreshLayout refresh starts it instead.
    if (m_logic.LaidOut() && !Timers().IsActive(kSasStatusTimerId))
        SetTimer(kSasStatusTimerId, kSasStatusMs);
    Carry(step);
}

void Cqam4_sas::OnTimer(int id) {
    // The AC transfer's wait ran out ("Operation timeout"): the operator learns that the device may hold
    // part of the new table.
    const bool transferring = id == kWaitTimerId && m_logic.Transferring();
    CScramblerFrame::OnTimer(id);
    if (transferring)
        Carry(m_logic.AcTransferTimedOut());
}

void Cqam4_sas::OnStepRefused(const PageStep& step) {
    // A half of the AC transfer that could not be sent ends it (and tells where the device may be left
    // half-written); the chains' refusals go to the logic through the page base.
    if (step.command == kCmdSasAcWrite)
        Carry(m_logic.AcTransferRefused(step));
    else
        CFormTemplateView::OnStepRefused(step);
}

void Cqam4_sas::OnGet() {
    // Offline, the output variant still rebuilds its tree from the data already held, so a new
    // output group renames its roots.
    if (!DeviceOnline()) {
        if (m_logic.Is(Qam4SasVariant::kOutputs))
            BuildTree();
        return;
    }
    Carry(m_logic.Get());
}

void Cqam4_sas::OnSet() {
    if (!DeviceOnline())
        return;
    Carry(m_logic.Set(CollectForm()));
}

void Cqam4_sas::OnParse() {
    if (!DeviceOnline())
        return;
    QTreeWidgetItem* item = m_tree->currentItem();
    // Only a root item names a channel; any other selection parses with -1. The root's children
    // are dropped first, so the parse refills it.
    const int channel = KindOf(item) == kRootNode ? item->data(0, Qt::UserRole).toInt() : -1;
    if (channel >= 0)
        qDeleteAll(item->takeChildren());
    Carry(m_logic.Parse(channel));
}

void Cqam4_sas::OnAcTable() {
    // While a chain or a transfer waits the page takes no new operation (a button reached by keyboard or
    // accessibility still lands here).
    if (IsBusy() || m_logic.Waiting())
        return;
    const int tab = m_logic.Tab();
    // The dialog edits a copy: the tab's table becomes the edited one only once its first half went out.
    SasAcTableImage edited = m_logic.AcImage(tab);
    CAcTableDlg dialog(this);
    dialog.m_image = &edited;
    dialog.m_table = tab;
    if (!m_runAcTable(dialog))
        return;
    // The dialog is modal: meanwhile a late reply may have carried a chain on under a wait, or the device
    // may have gone offline. Then nothing can go out, and the page stays as it was.
    if (IsBusy() || m_logic.Waiting() || !DeviceOnline())
        return;
    Carry(m_logic.WriteAcTable(edited));
    if (!m_logic.Transferring())
        return;  // the first half could not be sent: the device has nothing of the edited table
    // Only once the first half is under way does the tab's table become the edited one;
    // FillAcIndexList then reloads the index names from it.
    m_logic.AcImage(tab) = edited;
    FillAcIndexList();
    DoDataExchange(false);
}

void Cqam4_sas::OnSetProgram() {
    if (m_selRoot < 0 || m_selProgram < 0)
        return;
    std::string name;
    // The name goes to the device in GBK; a conversion failure is reported as too long, and
    // nothing is stored.
    if (!Utf8ToGbk(m_programName->text().toStdString(), &name)) {
        ShowMessageBox("Program name should not be more than 32 characters.");
        return;
    }
    const std::string error = m_logic.SetProgramFields(
        m_selRoot, m_selProgram, name, m_programNumber->text().toStdString(),
        std::min(m_acIndex->currentIndex(), m_acIndex->count() - 1), m_ecmPid->text().toStdString());
    if (!error.empty())
        ShowMessageBox(error);
    // The tree is rebuilt even after an error message, so it always shows what the logic holds.
    BuildTree();
}

void Cqam4_sas::OnSelChangeCasTab(int index) {
    // ChangeTab first stores the current form into the old tab's slot; the view then shows
    // whichever tab the logic reports, which may still be the old one.
    const std::string error = m_logic.ChangeTab(index, CollectForm());
    if (!error.empty())
        ShowMessageBox(error);
    ShowCasTab(m_logic.Tab());
    FillAcIndexList();
    DoDataExchange(false);
}

void Cqam4_sas::OnSelChangeAcIndex() {
    if (m_selProgram >= 0)
        m_logic.SetAcIndex(m_selRoot, m_selProgram, m_acIndex->currentIndex());
}

void Cqam4_sas::OnSelChangeGroup() {
    m_logic.SetOutputGroup(m_group->currentIndex());
    // A new group means other outputs, so they are read again (offline, only the root names
    // change).
    OnGet();
}

QTreeWidgetItem* Cqam4_sas::ProgramItemOf(QTreeWidgetItem* item) const {
    while (item && KindOf(item) != kProgramNode)
        item = item->parent();
    return item;
}

// Example: a PID node under stream 2 of program 5 under root 1 gives (1, 5, 2); a root item gives
// its root with program and stream at -1.
void Cqam4_sas::Locate(QTreeWidgetItem* item, int* root, int* program, int* stream) const {
    *root = *program = *stream = -1;
    if (KindOf(item) == kPidNode)
        item = item->parent();
    if (KindOf(item) == kElementNode)
        *stream = item->data(0, Qt::UserRole).toInt();
    QTreeWidgetItem* p = ProgramItemOf(item);
    if (p) {
        *program = p->data(0, Qt::UserRole).toInt();
        item = p->parent();
    }
    if (KindOf(item) == kRootNode)
        *root = item->data(0, Qt::UserRole).toInt();
}

void Cqam4_sas::OnClickTree(QTreeWidgetItem* item) {
    int root, program, stream;
    Locate(item, &root, &program, &stream);
    if (program < 0)
        return;
    // Variant 0 first keeps what the fields show for the program shown before.
    if (m_logic.Is(Qam4SasVariant::kEntries) && m_selProgram >= 0 &&
        (root != m_selRoot || program != m_selProgram)) {
        const std::string error = m_logic.SetEcmPid(m_selRoot, m_selProgram, m_ecmPid->text().toStdString());
        if (!error.empty())
            ShowMessageBox(error);
        if (m_acIndex->currentIndex() >= 0)
            m_logic.SetAcIndex(m_selRoot, m_selProgram, m_acIndex->currentIndex());
    }
    ShowProgramFields(root, program);
}

void Cqam4_sas::ShowProgramFields(int root, int program) {
    m_selRoot = root;
    m_selProgram = program;
    const SasProgramView v = m_logic.Describe(root, program);
    m_programName->setText(Q(GbkToUtf8(v.name)));
    m_programNumber->setText(QString::number(v.serviceId));
    const int index = m_logic.AcIndexOf(root, program);
    if (m_acIndex->count())
        m_acIndex->setCurrentIndex(std::min(index, m_acIndex->count() - 1));
    // Hex without a prefix, because the label already ends in "0x".
    m_ecmPid->setText(QString::asprintf("%x", unsigned(m_logic.EcmPidOf(root, program))));
}

void Cqam4_sas::OnCheckImageClicked(QTreeWidgetItem* item, int) {
    int root, program, stream;
    Locate(item, &root, &program, &stream);
    if (program < 0)
        return;
    if (stream >= 0)
        m_logic.ClickStream(root, program, stream);
    else
        m_logic.ClickProgram(root, program);
    // These variants share one program index across roots, so every direct child of any root
    // carrying that index is resynced, not only the clicked one.
    if (m_logic.Is(Qam4SasVariant::kOutputs) || m_logic.Is(Qam4SasVariant::kRecords)) {
        // A record shows under several outputs or channels: every one of its items follows.
        for (int r = 0; r < m_tree->topLevelItemCount(); ++r)
            for (int k = 0; k < m_tree->topLevelItem(r)->childCount(); ++k)
                if (m_tree->topLevelItem(r)->child(k)->data(0, Qt::UserRole).toInt() == program)
                    SyncChecks(m_tree->topLevelItem(r)->child(k));
        return;
    }
    SyncChecks(ProgramItemOf(item));
}

void Cqam4_sas::SyncChecks(QTreeWidgetItem* programItem) {
    int root, program, stream;
    Locate(programItem, &root, &program, &stream);
    if (program < 0)
        return;
    // The check images come from the logic's values, where 0 means no image.
    m_tree->SetCheck(programItem, unsigned(m_logic.ProgramValue(root, program)));
    for (int k = 0; k < programItem->childCount(); ++k) {
        QTreeWidgetItem* child = programItem->child(k);
        if (KindOf(child) == kElementNode)
            m_tree->SetCheck(
                child, unsigned(m_logic.StreamValue(root, program, child->data(0, Qt::UserRole).toInt())));
    }
}

void Cqam4_sas::BuildRoots() {
    m_tree->clear();
    const Qam4SasVariant& v = m_logic.Variant();
    for (int r = 0; r < m_logic.RootCount(); ++r) {
        QString text;
        if (m_logic.Is(Qam4SasVariant::kOutputs)) {
            // Example: group 1, root 2 gives output 7, shown as "QAM-7" until a read has completed
            // and as "Output Channel 7" afterwards.
            const int output = m_logic.OutputGroup() * 4 + r + 1;
            text = m_logic.HasRead() ? QString::asprintf("%s %d", "Output Channel", output)
                                     : QString::asprintf("QAM-%d", output);
        } else {
            text = v.singleRoot ? QString(v.rootName) : QString("Channel %1").arg(QChar('A' + r));
        }
        Node(m_tree->invisibleRootItem(), text, kRootNode, r);
    }
}

void Cqam4_sas::BuildTree() {
    BuildRoots();
    const bool outputs = m_logic.Is(Qam4SasVariant::kOutputs);
    const bool acIndexes = m_logic.Is(Qam4SasVariant::kAcIndexes);
    for (int r = 0; r < m_tree->topLevelItemCount(); ++r) {
        QTreeWidgetItem* rootItem = m_tree->topLevelItem(r);
        // Numbering counts programs by their position under the root, not by table index.
        int number = 0;
        for (int program : m_logic.ProgramsOf(r)) {
            ++number;
            if (acIndexes) {
                // The AC index variant shows only numbered programs, counting from 1, with no
                // streams.
                Node(rootItem, QString::asprintf("Program-%02d", program + 1), kProgramNode, program);
                continue;
            }
            const SasProgramView v = m_logic.Describe(r, program);
            const QString name = v.name.empty() ? QString("No Name") : Q(GbkToUtf8(v.name));
            std::vector<QString> labels;
            for (uint8_t type : v.streamTypes)
                labels.push_back(Q(ScramblerStreamLabel(type, StreamLabelSet::kSasModulator)));
            QTreeWidgetItem* item;
            if (outputs) {
                // The output list's items: the PIDs, then each stream with its PID in its label.
                item = Node(rootItem,
                            QString::asprintf("%d:", number) + name +
                                QString::asprintf(" %s(%d)", "Service ID", int(v.serviceId)),
                            kProgramNode, program);
                Node(item, QString::asprintf("PMT PID:0x%x", unsigned(v.pmtPid)), kInfoNode, 0);
                Node(item, QString::asprintf("PCR PID:0x%x", unsigned(v.pcrPid)), kInfoNode, 0);
                for (size_t i = 0; i < labels.size(); ++i)
                    Node(item, labels[i] + QString::asprintf(":0x%x", unsigned(v.pids[i])), kElementNode,
                         int(i));
            } else {
                item = Node(rootItem, name, kProgramNode, program);
                AddProgramChildren(item, int(v.serviceId), v.pmtPid, v.pcrPid, labels, v.pids);
            }
            SyncChecks(item);
        }
        rootItem->setExpanded(true);
    }
}

void Cqam4_sas::FillAcIndexList() {
    FillAcNames(m_logic.AcNames());
    // The first entry is selected first, then the selected program's index clamped to the list, so
    // the combo never points past its names.
    m_acIndex->setCurrentIndex(m_acIndex->count() ? 0 : -1);
    if (m_selProgram >= 0 && m_acIndex->count())
        m_acIndex->setCurrentIndex(
            std::min(m_logic.AcIndexOf(m_selRoot, m_selProgram), m_acIndex->count() - 1));
}

SasCasForm Cqam4_sas::CollectForm() const {
    SasCasForm f;
    CollectSlotFields(&f);
    f.mode = m_mode->currentIndex();
    return f;
}

bool Cqam4_sas::DoDataExchange(bool collect) {
    // Collecting is done by CollectForm at Set and tab change, so this direction does nothing.
    if (collect)
        return true;
    const SasCasForm f = m_logic.Form();
    ShowSlotFields(f);
    // A mode beyond the combo's entries shows no selection.
    m_mode->setCurrentIndex(f.mode < m_mode->count() ? f.mode : -1);
    if (m_selProgram >= 0)
        ShowProgramFields(m_selRoot, m_selProgram);
    return true;
}

void Cqam4_sas::OnRefresh(unsigned what, bool refreshed) {
    if (what & Qam4SasLogic::kRefreshLayout) {
        LayOut();
        if (!Timers().IsActive(kSasStatusTimerId))
            SetTimer(kSasStatusTimerId, kSasStatusMs);
    }
    if (what & Qam4SasLogic::kRefreshTree) {
        // The tree is rebuilt, so the old selection is dropped before the groups, AC names and
        // tree are refilled.
        m_selRoot = m_selProgram = -1;
        FillGroups();
        FillAcIndexList();
        BuildTree();
    }
    if (what & Qam4SasLogic::kRefreshStatus)
        ShowLinks(m_logic.Links());
    // Only the common refresh bits go to the base; the page's own bits were handled above.
    CFormTemplateView::OnRefresh(what & PageStep::kRefreshAll, refreshed);
}

}  // namespace nms
