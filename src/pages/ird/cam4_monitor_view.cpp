/*
 * Builds and runs the multi-channel signal monitor page. The top grid has one status row per
 * channel, filled from the logic's polled status. The lower grid has one row of tuner-input
 * controls per channel, bound through FormBinder pairs: one binder for the input record and one
 * for the output bitrate. Get, Set, the poll timer and replies all go through the Cam4MonitorLogic
 * member, which keeps the records and status. The page redraws through OnRefresh, which calls
 * ShowInputs or ShowStatus by the refresh bits. The page parameter chooses a variant, and one
 * variant hides the CAM column.
 */
#include "pages/ird/cam4_monitor_view.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "pagebase/lamp.h"

namespace nms {
namespace {

// The page's variants: the decoder has no CAM slots.
struct MonitorVariant {
    // Matched against m_pageParam in OnInitialUpdate to pick the variant.
    int pageParam;
    // False hides the CAM heading and each row's CAM lamp.
    bool camColumn;
};
// Parameter 67 gives the variant without the CAM lamp column; parameter 0 shows it.
constexpr MonitorVariant kVariants[] = {{0, true}, {67, false}};

// The input columns; the mode and switch columns hold one of several lists by module type.
const std::vector<std::string> kInputColumns[] = {
    {"freq"}, {"lnb"}, {"symbol"}, {"polarization", "qam", "standard"}, {"tone", "bandwidth"}, {"diseqc"}};
// Seven headings, one per input-grid column; the last heads the bitrate binder's column, which
// kInputColumns does not cover.
const char* const kInputHeadings[] = {
    "Frequency:", "LNB Frequency:", "Symbol:", "Polarization:", "22K:", "DiSEqC:", "Output Bitrate(Kbps):"};

// The status cells are display-only edits capped at 110 pixels wide.
QLineEdit* ReadOnly(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setMaximumWidth(110);
    return edit;
}

}  // namespace

// Grid columns run: NO. 0, Program 1, BitRate 2, CAM 3–4 (lamp and name), Lock 5, Signal Quality
// 6–7 (bar and text).
Ccam4ird_monitors::Ccam4ird_monitors(QWidget* parent) : CFormTemplateView(parent) {
    auto* monitor = new QGroupBox(this);
    auto* grid = new QGridLayout(monitor);
    const char* headings[] = {"NO.", "Program", "BitRate:", "CAM", "Lock", "Signal Quality"};
    int column = 0;
    for (const char* h : headings) {
        auto* label = new QLabel(h, monitor);
        // After "BitRate" the counter is 3, so "CAM" spans two columns and the counter jumps to 5.
        // "Lock" then takes 5 and "Signal Quality" starts at 6, where it also spans two.
        if (column == 3) {
            m_camHeading = label;
            grid->addWidget(label, 0, column, 1, 2);
            column += 2;
        } else {
            grid->addWidget(label, 0, column, 1, column == 6 ? 2 : 1);
            ++column;
        }
    }
    // Row k+1 holds channel k, labelled from 1.
    for (int k = 0; k < kCamChannels; ++k) {
        ChannelRow& row = m_rows[size_t(k)];
        row.programs = ReadOnly(monitor);
        row.bitrate = ReadOnly(monitor);
        row.cam = MakeLamp(monitor);
        row.camName = ReadOnly(monitor);
        row.lock = MakeLamp(monitor);
        row.signal = new QProgressBar(monitor);
        // A percent range to start; ShowStatus switches it to 0–30 for dB readings.
        row.signal->setRange(0, 100);
        row.signal->setValue(0);
        row.signal->setTextVisible(false);
        row.signalText = new QLabel(monitor);
        grid->addWidget(new QLabel(QString::number(k + 1), monitor), k + 1, 0);
        grid->addWidget(row.programs, k + 1, 1);
        grid->addWidget(row.bitrate, k + 1, 2);
        grid->addWidget(row.cam, k + 1, 3);
        grid->addWidget(row.camName, k + 1, 4);
        grid->addWidget(row.lock, k + 1, 5);
        grid->addWidget(row.signal, k + 1, 6);
        grid->addWidget(row.signalText, k + 1, 7);
    }

    auto* inputs = new QGroupBox("Input Parameter", this);
    auto* inputGrid = new QGridLayout(inputs);
    // Heading c sits above column c in row 0; channel rows start at row 1.
    for (int c = 0; c < 7; ++c) {
        auto* label = new QLabel(kInputHeadings[c], inputs);
        m_inputHeadings.push_back(label);
        inputGrid->addWidget(label, 0, c);
    }
    for (int k = 0; k < kCamChannels; ++k) {
        // Each channel gets its own pair of binders, so its record and bitrate are collected and
        // shown apart from the others.
        m_inputs[size_t(k)] = std::make_unique<FormBinder>(CamIrdInputTable(), inputs);
        m_bitrates[size_t(k)] = std::make_unique<FormBinder>(CamOutputBitrateTable(), inputs);
        FormBinder& binder = *m_inputs[size_t(k)];
        binder.DropLabels();
        // Every field starts unused; ShowInputs turns on only the keys that the module type's form
        // needs.
        for (const FieldDef& f : CamIrdInputTable())
            binder.SetUsed(f.key, false);
        // The mode and switch columns stack several controls in one cell; at most the used one
        // shows after ShowInputs.
        for (int c = 0; c < 6; ++c)
            for (const std::string& key : kInputColumns[c])
                inputGrid->addWidget(binder.Control(key), k + 1, c);
        m_bitrates[size_t(k)]->DropLabels();
        inputGrid->addWidget(m_bitrates[size_t(k)]->Control("bitrate"), k + 1, 6);
    }
    // EIT and TDT stay hidden until the first channel's record has its pass-through flag set.
    m_eit = new QCheckBox("EIT", inputs);
    m_tdt = new QCheckBox("TDT", inputs);
    m_eit->hide();
    m_tdt->hide();
    m_get = new QPushButton("Get", inputs);
    m_set = new QPushButton("Set", inputs);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_eit);
    buttons->addWidget(m_tdt);
    buttons->addStretch();
    buttons->addWidget(m_get);
    buttons->addWidget(m_set);
    // The button row sits below the last channel row and spans all seven input columns.
    inputGrid->addLayout(buttons, kCamChannels + 1, 0, 1, 7);

    auto* page = new QVBoxLayout(this);
    page->addWidget(monitor);
    page->addWidget(inputs);
    page->addStretch();
    connect(m_get, &QPushButton::clicked, this, &Ccam4ird_monitors::OnGet);
    connect(m_set, &QPushButton::clicked, this, &Ccam4ird_monitors::OnSet);
    // Applies the form of the logic's initial module type before any reply arrives.
    ShowInputs();
}

Ccam4ird_monitors::~Ccam4ird_monitors() = default;

// The logic is reset before the base switches devices, so records and status from the previous
// device are not shown or written to the new one.
void Ccam4ird_monitors::SetDevice(DeviceRecord* device) {
    m_logic.Reset();
    CFormTemplateView::SetDevice(device);
}

void Ccam4ird_monitors::OnInitialUpdate() {
    // Runs after m_pageParam is set and chooses whether the CAM heading and lamps show.
    const MonitorVariant& variant = FindVariant(kVariants, m_pageParam);
    m_camHeading->setVisible(variant.camColumn);
    for (ChannelRow& row : m_rows)
        row.cam->setVisible(variant.camColumn);
}

void Ccam4ird_monitors::OnGet() {
    if (DeviceOnline())
        Carry(m_logic.Get());
}

// Collects every channel's record and bitrate and passes them to the logic, which checks them and
// builds the write.
void Ccam4ird_monitors::OnSet() {
    if (!DeviceOnline())
        return;
    std::array<Cam4MonitorLogic::Row, kCamChannels> rows;
    for (int k = 0; k < kCamChannels; ++k) {
        rows[size_t(k)].record = m_inputs[size_t(k)]->Inputs();
        rows[size_t(k)].bitrate = m_bitrates[size_t(k)]->Inputs();
    }
    // EIT and TDT go to the logic only while they are visible. When hidden they stay empty, so the
    // logic is given no value for them.
    std::optional<bool> eit, tdt;
    if (!m_eit->isHidden()) {
        eit = m_eit->isChecked();
        tdt = m_tdt->isChecked();
    }
    const PageStep step = m_logic.Set(rows, eit, tdt);
    // On a refused input, the offending channel's binder focuses the field the logic names. The
    // step is still carried, so its message shows.
    if (m_logic.FailedChannel() >= 0)
        m_inputs[size_t(m_logic.FailedChannel())]->Focus(m_logic.FailedField());
    Carry(step);
}

// Without a device the timer is neither started nor stopped.
void Ccam4ird_monitors::OnShowWindow(bool shown) {
    if (!m_device)
        return;
    if (shown) {
        // Showing the page starts the poll and reads the inputs at once; hiding it stops the poll.
        SetTimer(kCam4MonitorTimerId, kCam4MonitorPollMs);
        OnGet();
    } else {
        KillTimer(kCam4MonitorTimerId);
    }
}

void Ccam4ird_monitors::OnTimer(int id) {
    // The poll waits while the inputs are read or written, so it never takes their send slot.
    if (id == kCam4MonitorTimerId && DeviceOnline() && !IsBusy())
        Carry(m_logic.Poll());
    // The base's timer handling runs for every id, including this page's own poll.
    CFormTemplateView::OnTimer(id);
}

void Ccam4ird_monitors::OnRefresh(unsigned what, bool refreshed) {
    if (what & Cam4MonitorLogic::kRefreshInputs)
        ShowInputs();
    if (what & Cam4MonitorLogic::kRefreshStatus)
        ShowStatus();
    // Only the shared refresh bits go to the base; the page bits were handled above.
    CFormTemplateView::OnRefresh(what & PageStep::kRefreshAll, refreshed);
}

void Ccam4ird_monitors::ShowInputs() {
    // The module type the logic holds chooses the form, and the form chooses which keys are in
    // use.
    const CamInputForm form = CamFormOfModuleType(m_logic.ModuleType());
    const std::vector<std::string> keys = CamFormKeys(form, false);
    const auto used = [&](const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    for (int k = 0; k < kCamChannels; ++k) {
        FormBinder& binder = *m_inputs[size_t(k)];
        // Every key in every column is set, so switching forms hides the old form's controls.
        for (const std::vector<std::string>& column : kInputColumns)
            for (const std::string& key : column)
                binder.SetUsed(key, used(key));
        binder.Show(m_logic.Record(k));
        m_bitrates[size_t(k)]->Show(m_logic.Bitrate(k));
    }
    // The Frequency and bitrate headings always show; the others follow their keys or the form.
    m_inputHeadings[1]->setVisible(used("lnb"));
    m_inputHeadings[2]->setVisible(used("symbol"));
    m_inputHeadings[3]->setVisible(form != CamInputForm::kFrequencyOnly);
    // The mode heading names what the column holds: QAM for cable, standard for terrestrial, and
    // polarization otherwise.
    m_inputHeadings[3]->setText(form == CamInputForm::kCable         ? "Constellation:"
                                : form == CamInputForm::kTerrestrial ? "Modulation Mode"
                                                                     : "Polarization:");
    m_inputHeadings[4]->setVisible(used("tone") || used("bandwidth"));
    m_inputHeadings[4]->setText(form == CamInputForm::kTerrestrial ? "Bandwidth:" : "22K:");
    m_inputHeadings[5]->setVisible(used("diseqc"));
    // Byte 18 of channel 0's record holds the flags. Bit 0 shows EIT and TDT, bits 1 and 2 give
    // their states, and the boxes keep their checks while hidden.
    const uint8_t flags = m_logic.Record(0).Bytes()[18];
    const bool passThrough = flags & 0x01;
    m_eit->setVisible(passThrough);
    m_tdt->setVisible(passThrough);
    if (passThrough) {
        m_eit->setChecked(flags & 0x02);
        m_tdt->setChecked(flags & 0x04);
    }
}

void Ccam4ird_monitors::ShowStatus() {
    for (int k = 0; k < kCamChannels; ++k) {
        const Cam4ChannelStatus& s = m_logic.Status()[size_t(k)];
        // A channel without a valid status keeps its last shown values.
        if (!s.valid)
            continue;
        ChannelRow& row = m_rows[size_t(k)];
        row.programs->setText(QString::number(s.programs));
        // The bitrate is in kbit/s and shown with three decimals; 12345 gives "12.345".
        row.bitrate->setText(QString::asprintf("%d.%03d", s.bitrate / 1000, std::abs(s.bitrate % 1000)));
        // Percent readings use a 0–100 bar. Otherwise quality is in hundredths of a dB on a 0–30
        // bar: 1234 gives bar value 12 and the text "12.34db".
        if (s.percent) {
            row.signal->setRange(0, 100);
            row.signal->setValue(std::clamp(s.quality, 0, 100));
            row.signalText->setText(QString::asprintf("%.2f%%", double(s.quality)));
        } else {
            row.signal->setRange(0, 30);
            row.signal->setValue(std::clamp(s.quality / 100, 0, 30));
            row.signalText->setText(QString::asprintf("%.2fdb", s.quality * 0.01));
        }
        SetLamp(row.lock, s.locked);
        SetLamp(row.cam, s.cam);
        row.camName->setText(QString::fromStdString(s.camName));
    }
}

}  // namespace nms
