/*
 * Builds the program page of the CAM receiver and connects its buttons and combo boxes to the
 * handlers that call into m_logic. Each handler passes the PageStep it gets back to Carry. The
 * refresh bits the logic reports come back through OnRefresh(what, refreshed), which repaints the
 * CAT list, the program list, the source choice and the configuration form. Clicking a program row
 * fills the element and CA lists from that program's data in the logic. The free helpers build and
 * read the report lists and are shared with other CAM program pages.
 */
#include "pages/ird/cam_ird_view.h"

#include <QBrush>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/codepage.h"

namespace nms {
namespace {

// Zero-pads to four upper-case hex digits, so 0x1FF becomes "01FF".
QString Hex4(unsigned v) {
    return QString::asprintf("%04X", v);
}

// pids selects which field of each entry is listed. Entries with system ids 0x0B00 and 0x1800 give
// "0B00/1800"; an empty vector gives an empty string.
QString Joined(const std::vector<CaEntry>& entries, bool pids) {
    QStringList parts;
    for (const CaEntry& e : entries)
        parts << Hex4(pids ? e.pid : e.caSystemId);
    return parts.join("/");
}

}  // namespace

// A flat list with single selection, so SelectedRow never has to choose between several selected
// items.
QTreeWidget* MakeReportList(QWidget* parent, const QStringList& columns) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels(columns);
    return list;
}

// Only top-level items exist in these lists, so the index of the selected item is its row.
int SelectedRow(const QTreeWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.front());
}

// The returned indexes follow the order of the Operate combo's items (Bypass, CI-1, CI-2, Delete).
// "Bypass" and any unknown text both map to 0.
int OperateIndex(const QString& status) {
    return status == "CI-1" ? 1 : status == "CI-2" ? 2 : status == "Delete" ? 3 : 0;
}

// The marker value goes into column 0 only, but every column gets the red text colour.
void MarkRed(QTreeWidgetItem* item) {
    item->setData(0, Qt::UserRole, 0xFF00);
    for (int c = 0; c < item->columnCount(); ++c)
        item->setForeground(c, QBrush(Qt::red));
}

// The binder's controls come from CamOutputConfigTable and are reparented into the Basic
// Parameters group below. The Operate items must stay in the order that OperateIndex and
// CamOperationText assume.
CCAMIRDView::CCAMIRDView(QWidget* parent) : CFormTemplateView(parent) {
    m_config = std::make_unique<FormBinder>(CamOutputConfigTable(), this);
    m_source = new QComboBox(this);
    m_source->addItems({"DVB-ASI", "DVB-S", "DVB-C", "TS IP", "DVB-T/T2"});
    m_operate = new QComboBox(this);
    m_operate->addItems({"Bypass", "CI-1", "CI-2", "Delete"});
    m_parse = new QPushButton("Parse", this);
    m_refresh = new QPushButton("Refresh", this);
    m_sendSelection = new QPushButton("Set", this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Source:", this));
    top->addWidget(m_source);
    top->addWidget(m_parse);
    top->addWidget(m_refresh);
    top->addSpacing(20);
    top->addWidget(new QLabel("Operate:", this));
    top->addWidget(m_operate);
    top->addWidget(m_sendSelection);
    top->addStretch();

    m_programs = MakeReportList(
        this, {"NO.", "Program Name", "SID(0X)", "PMT PID(0X)", "PCR PID(0X)", "Elem.", "CA", "Status"});
    auto* elementGroup = new QGroupBox("Element Information", this);
    m_elements = MakeReportList(elementGroup, {"NO.", "Type(0X)", "PID(0X)", "CAS ID(0X)", "ECMG(0X)"});
    (new QVBoxLayout(elementGroup))->addWidget(m_elements);
    auto* caGroup = new QGroupBox("CA (PMT) Information", this);
    m_ca = MakeReportList(caGroup, {"NO.", "CAS ID(0X)", "ECMG(0X)"});
    (new QVBoxLayout(caGroup))->addWidget(m_ca);
    auto* catGroup = new QGroupBox("CAT Information", this);
    m_cat = MakeReportList(catGroup, {"NO.", "CAS ID(0X)", "EMMG(0X)"});
    (new QVBoxLayout(catGroup))->addWidget(m_cat);

    m_serviceId = new QLineEdit(this);
    m_serviceId->setMaxLength(4);
    m_serviceId->setMaximumWidth(80);
    m_setServiceId = new QPushButton("Set", this);
    auto* sidRow = new QHBoxLayout;
    sidRow->addWidget(new QLabel("Service ID:", this));
    sidRow->addWidget(m_serviceId);
    sidRow->addWidget(m_setServiceId);
    sidRow->addStretch();

    auto* basic = new QGroupBox("Basic Parameters", this);
    auto* basicGrid = new QGridLayout(basic);
    // Each bound control and label is moved into the group, but AddRows places only the four
    // listed keys in the grid.
    for (const FieldDef& f : CamOutputConfigTable()) {
        m_config->Control(f.key)->setParent(basic);
        m_config->Label(f.key)->setParent(basic);
    }
    m_config->AddRows(basicGrid, {"bitrate", "tsId", "netId", "ipInsert"});

    auto* lists = new QGridLayout;
    lists->addWidget(elementGroup, 0, 0);
    lists->addWidget(caGroup, 0, 1);
    lists->addWidget(catGroup, 0, 2);
    auto* bottom = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(sidRow);
    left->addStretch();
    bottom->addLayout(left);
    bottom->addWidget(basic);
    bottom->addStretch();
    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    // The stretch factors 2 and 1 give the program list twice the height of the row holding the
    // three information lists.
    page->addWidget(m_programs, 2);
    page->addLayout(lists, 1);
    page->addLayout(bottom);

    connect(m_parse, &QPushButton::clicked, this, &CCAMIRDView::OnParse);
    // OnRefresh is overloaded, so qOverload<> picks the version without arguments for the button.
    connect(m_refresh, &QPushButton::clicked, this, qOverload<>(&CCAMIRDView::OnRefresh));
    connect(m_sendSelection, &QPushButton::clicked, this, &CCAMIRDView::OnSendSelection);
    connect(m_setServiceId, &QPushButton::clicked, this, &CCAMIRDView::OnSetServiceId);
    // activated is emitted only when the user picks an item. The setCurrentIndex in OnRefresh
    // therefore does not send a new source selection.
    connect(m_source, &QComboBox::activated, this, &CCAMIRDView::OnSelChangeSource);
    connect(m_operate, &QComboBox::activated, this, &CCAMIRDView::OnSelChangeOperate);
    connect(m_programs, &QTreeWidget::itemClicked, this, &CCAMIRDView::OnClickProgramList);
}

CCAMIRDView::~CCAMIRDView() = default;

void CCAMIRDView::ClearLists() {
    m_programs->clear();
    m_elements->clear();
    m_ca->clear();
    m_cat->clear();
}

// The lists are emptied before the request, so rows from an earlier parse do not stay next to the
// new reply.
void CCAMIRDView::OnParse() {
    if (!DeviceOnline())
        return;
    ClearLists();
    Carry(m_logic.Parse(m_source->currentIndex()));
}

// The lists are cleared even when the device is offline; the read is requested only when it is
// online.
void CCAMIRDView::OnRefresh() {
    ClearLists();
    if (DeviceOnline())
        Carry(m_logic.Refresh(m_source->currentIndex()));
}

void CCAMIRDView::OnSendSelection() {
    if (!DeviceOnline())
        return;
    // The logic checks the form inputs. The field it reports as failed gets focus before the step
    // is carried on.
    const PageStep step = m_logic.SendSelection(m_config->Inputs());
    m_config->Focus(m_logic.FailedField());
    Carry(step);
}

void CCAMIRDView::OnSetServiceId() {
    // There is no online check here. A row of -1, meaning no program is selected, is passed on to
    // the logic as it is.
    Carry(m_logic.SetServiceId(SelectedRow(m_programs), m_serviceId->text().toStdString()));
}

void CCAMIRDView::OnSelChangeSource() {
    if (DeviceOnline())
        Carry(m_logic.SelectSource(m_source->currentIndex()));
}

// This only stores the choice in the logic and updates the Status column (column 7); no request is
// sent here.
void CCAMIRDView::OnSelChangeOperate() {
    const int row = SelectedRow(m_programs);
    if (row < 0)
        return;
    m_logic.SetOperation(row, uint8_t(m_operate->currentIndex()));
    m_programs->topLevelItem(row)->setText(7, CamOperationText(uint8_t(m_operate->currentIndex())));
}

// The Operate combo is set from the row's status text in column 7, not read back from the logic.
// Service ids appear in hex without padding.
void CCAMIRDView::OnClickProgramList() {
    const int row = SelectedRow(m_programs);
    if (row < 0)
        return;
    const CamIrdProgram& p = m_logic.Program(row);
    m_serviceId->setText(QString::asprintf("%X", p.ServiceId()));
    const QString status = m_programs->topLevelItem(row)->text(7);
    m_operate->setCurrentIndex(OperateIndex(status));
    m_elements->clear();
    for (int s = 0; s < p.StreamCount(); ++s) {
        const std::vector<CaEntry> ca = p.StreamCa(s);
        // One row per stream. The PID has at least two hex digits, the CAS ID column joins the
        // stream's system ids and the ECMG column joins its PIDs.
        m_elements->addTopLevelItem(new QTreeWidgetItem(
            {QString::number(s + 1), QString::fromStdString(CamIrdStreamLabel(p.StreamType(s))),
             QString::asprintf("%02X", p.StreamPid(s)), Joined(ca, false), Joined(ca, true)}));
    }
    m_ca->clear();
    int n = 1;
    for (const CaEntry& e : p.ProgramCa())
        m_ca->addTopLevelItem(new QTreeWidgetItem({QString::number(n++), Hex4(e.caSystemId), Hex4(e.pid)}));
}

// Showing the page starts a refresh only when the device is online and no operation is running.
void CCAMIRDView::OnShowWindow(bool shown) {
    if (shown && DeviceOnline() && !IsBusy())
        OnRefresh();
}

// The logic is reset before the base class takes the new device, so data from the previous device
// is not shown for the new one.
void CCAMIRDView::SetDevice(DeviceRecord* device) {
    m_logic.Reset();
    CFormTemplateView::SetDevice(device);
}

// Each bit repaints one part of the page. Only the bits inside PageStep::kRefreshAll are passed to
// the base class; the page's own bits are not.
void CCAMIRDView::OnRefresh(unsigned what, bool refreshed) {
    if (what & CamIrdProgramLogic::kRefreshEmptied)
        ClearLists();
    if (what & CamIrdProgramLogic::kRefreshCat)
        FillCatList();
    if (what & CamIrdProgramLogic::kRefreshPrograms)
        FillProgramList();
    if (what & CamIrdProgramLogic::kRefreshSource)
        m_source->setCurrentIndex(m_logic.Source());
    CFormTemplateView::OnRefresh(what & PageStep::kRefreshAll, refreshed);
}

void CCAMIRDView::FillCatList() {
    m_cat->clear();
    int n = 1;
    for (const CaEntry& e : m_logic.Cat())
        m_cat->addTopLevelItem(new QTreeWidgetItem({QString::number(n++), Hex4(e.caSystemId), Hex4(e.pid)}));
}

// Names are converted from GBK before display, and programs with CA get a "($)" prefix. The
// configuration form is shown again after the rows are rebuilt.
void CCAMIRDView::FillProgramList() {
    m_programs->clear();
    for (int i = 0; i < m_logic.Count(); ++i) {
        const CamIrdProgram& p = m_logic.Program(i);
        QString name = QString::fromStdString(GbkToUtf8(p.Name()));
        if (p.HasCa())
            name = "($)" + name;
        auto* item =
            new QTreeWidgetItem({QString::number(i + 1), name, Hex4(p.ServiceId()), Hex4(p.PmtPid()),
                                 Hex4(p.PcrPid()), QString::number(p.StreamCount()),
                                 QString::number(p.ProgramCa().size()), CamOperationText(p.Operation())});
        if (p.Red())
            MarkRed(item);
        m_programs->addTopLevelItem(item);
    }
    m_config->Show(m_logic.Config());
}

}  // namespace nms
