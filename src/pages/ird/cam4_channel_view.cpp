/*
 * Builds the widgets the four-channel program pages share and wires them to the channel logic.
 * Clicking a tab or showing the window starts the logic's Shown chain for the tab in front, and
 * the logic's refresh bits decide whether the input block or the program list is redrawn. The
 * input form spans the whole CAM input table with every field unused. Only the keys a page passes
 * in are laid out, and ShowInputRows turns on those the current form lists.
 */
#include "pages/ird/cam4_channel_view.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QTreeWidget>
#include <algorithm>

namespace nms {
namespace {

// Four zero-padded upper-case hex digits: a value of 0x1F shows as 001F.
QString Hex4(unsigned value) {
    return QString::asprintf("%04X", value);
}

}  // namespace

CCam4ChannelView::CCam4ChannelView(std::vector<std::string> inputKeys, QWidget* parent)
    : CBlockPageView(parent), m_inputKeys(std::move(inputKeys)) {
    m_input = std::make_unique<FormBinder>(CamIrdInputTable(), this);
    for (const FieldDef& f : CamIrdInputTable())
        m_input->SetUsed(f.key, false);
    m_input->Label("qam")->setText("Constellation:");
}

CCam4ChannelView::~CCam4ChannelView() = default;

void CCam4ChannelView::MakeTabs() {
    m_tabs = new QTabBar(this);
    for (int c = 1; c <= kCamChannels; ++c)
        m_tabs->addTab(QString("Channel %1").arg(c));
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        // Qt gives -1 for a click on no tab, and nothing is read while the device is offline.
        if (index >= 0 && DeviceOnline())
            Carry(ChannelLogic().Shown(index));
    });
}

QGroupBox* CCam4ChannelView::MakeInputGroup() {
    auto* group = new QGroupBox("Input Parameter", this);
    auto* grid = new QGridLayout(group);
    for (const std::string& key : m_inputKeys) {
        m_input->Control(key)->setParent(group);
        m_input->Label(key)->setParent(group);
    }
    m_input->AddRows(grid, m_inputKeys);
    return group;
}

void CCam4ChannelView::AddInputButtons(QGroupBox* group, QHBoxLayout* buttons) {
    // The button row goes in the grid row numbered by the count of input keys, spanning the label
    // and control columns.
    static_cast<QGridLayout*>(group->layout())->addLayout(buttons, int(m_inputKeys.size()), 0, 1, 2);
}

void CCam4ChannelView::ShowInputRows(CamInputForm form) {
    const std::vector<std::string> shown = CamFormKeys(form, false);
    // Laid-out keys the form does not list are hidden; keys the form lists that the page never
    // laid out stay unused, as the constructor left them.
    for (const std::string& key : m_inputKeys)
        m_input->SetUsed(key, std::find(shown.begin(), shown.end(), key) != shown.end());
}

void CCam4ChannelView::MakeProgramList() {
    m_programs = new QTreeWidget(this);
    m_programs->setRootIsDecorated(false);
    m_programs->setHeaderLabels(
        {"NO.", "Program Name", "Program NO.:", "PMT PID(0X)", "Elem.", "CA", "Status"});
}

void CCam4ChannelView::AddProgramRow(int number, const QString& name, const CamProgramEntry& entry) {
    // Program number and PMT PID show in hex, the element and CA counts in decimal.
    m_programs->addTopLevelItem(
        new QTreeWidgetItem({QString::number(number), entry.Ca() ? "($)" + name : name, Hex4(entry.Number()),
                             Hex4(entry.PmtPid()), QString::number(entry.Elements()),
                             QString::number(entry.Ca()), CamProgramStatusText(entry.Status())}));
}

std::optional<int> CCam4ChannelView::Selection() const {
    return m_tabs->currentIndex();
}

void CCam4ChannelView::OnShowWindow(bool shown) {
    if (shown && DeviceOnline())
        Carry(ChannelLogic().Shown(m_tabs->currentIndex()));
}

void CCam4ChannelView::SetDevice(DeviceRecord* device) {
    // The logic is reset before the base takes the new device.
    ChannelLogic().Reset();  // a new device: nothing of it was read
    CBlockPageView::SetDevice(device);
}

void CCam4ChannelView::OnRefresh(unsigned what, bool refreshed) {
    if (what & CamChannelLogic::kRefreshInput)
        ShowBlock();
    if (what & CamChannelLogic::kRefreshPrograms)
        FillProgramList();
    // Only the bits within kRefreshAll reach the base; the input and program bits were handled
    // above.
    CFormTemplateView::OnRefresh(what & PageStep::kRefreshAll, refreshed);
}

}  // namespace nms
