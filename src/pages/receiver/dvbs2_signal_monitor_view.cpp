/*
 * Shows the live tuner status of up to sixteen channels: a lock lamp, bitrate and signal-quality
 * bar and value for each, and on some layouts a total bitrate. On the map variant it also shows
 * eight physical-channel lists, which are read and written with the channel-map command. The page
 * logic picks the variant and row count. OnInitialUpdate sets which rows and columns are visible,
 * OnShowWindow starts the status poll and the pending map read, and OnDeviceReply routes map and
 * status replies back into the widgets. While a map read is pending, the status polls are held
 * back, and the read is retried on its own 20 ms timer until the send slot is free.
 */
#include "pages/receiver/dvbs2_signal_monitor_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "devices/device_packet.h"
#include "pagebase/lamp.h"
#include "pages/receiver/dvbs_monitor_logic.h"

namespace nms {
namespace {

constexpr int kStatusTimerId = 66;
// Retries the map read of a showing until the version request ahead of it has left the send slot.
constexpr int kMapReadTimerId = 67;
constexpr int kMapReadRetryMs = 20;

}  // namespace

CDVBS2signalMonitor::CDVBS2signalMonitor(QWidget* parent) : CFormTemplateView(parent) {
    auto* grid = new QGridLayout;
    const char* const captions[] = {"NO.", "Lock", "Bitrate(Mbps)", "MIN", "MAX", "Physics Ch."};
    for (size_t i = 0; i < m_captions.size(); ++i)
        m_captions[i] = new QLabel(captions[i], this);
    m_qualityCaption = new QLabel("Signal Quality", this);
    // Column 3 holds MIN, the quality caption and MAX on one line above the bars. Column 4, the
    // numeric quality value, has no header.
    grid->addWidget(m_captions[0], 0, 0);
    grid->addWidget(m_captions[1], 0, 1);
    grid->addWidget(m_captions[2], 0, 2);
    auto* scale = new QHBoxLayout;
    scale->addWidget(m_captions[3]);
    scale->addStretch();
    scale->addWidget(m_qualityCaption);
    scale->addStretch();
    scale->addWidget(m_captions[4]);
    grid->addLayout(scale, 0, 3);
    grid->addWidget(m_captions[5], 0, 5);
    m_physicalCaption = m_captions[5];
    for (int r = 0; r < 16; ++r) {
        const size_t i = size_t(r);
        m_numbers[i] = new QLabel(QString::number(r + 1), this);
        m_lamps[i] = MakeLamp(this);
        m_bitrates[i] = new QLineEdit(this);
        m_bitrates[i]->setReadOnly(true);
        m_quality[i] = new QProgressBar(this);
        m_quality[i]->setTextVisible(false);
        m_quality[i]->setRange(0, 100);
        m_quality[i]->setValue(0);
        m_quality[i]->setMinimumWidth(200);
        m_qualityValues[i] = new QLabel("0", this);
        m_qualityValues[i]->setMinimumWidth(50);
        grid->addWidget(m_numbers[i], r + 1, 0);
        grid->addWidget(m_lamps[i], r + 1, 1);
        grid->addWidget(m_bitrates[i], r + 1, 2);
        grid->addWidget(m_quality[i], r + 1, 3);
        grid->addWidget(m_qualityValues[i], r + 1, 4);
        if (r < 8) {
            m_physical[i] = new QComboBox(this);
            // Item k sits at index k-1, so a map byte 0..7 is used directly as the list index:
            // byte 3 shows 4.
            for (int k = 1; k <= 8; ++k)
                m_physical[i]->addItem(QString::number(k));
            grid->addWidget(m_physical[i], r + 1, 5);
        }
    }
    m_totalCaption = new QLabel("BitRate:", this);
    m_total = new QLineEdit(this);
    m_total->setReadOnly(true);
    m_get = new QPushButton("Get", this);
    m_set = new QPushButton("Set", this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_totalCaption);
    bottom->addWidget(m_total);
    bottom->addWidget(m_get);
    bottom->addWidget(m_set);
    bottom->addStretch();
    auto* page = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addLayout(grid);
    row->addStretch();
    page->addLayout(row);
    page->addLayout(bottom);
    page->addStretch();
    connect(m_get, &QPushButton::clicked, this, &CDVBS2signalMonitor::OnGet);
    connect(m_set, &QPushButton::clicked, this, &CDVBS2signalMonitor::OnSet);
}

// Rows from index rows onward are hidden, so ShowRows(8, ...) hides rows 9..16. With quality
// false, the bars, values and MIN/quality/MAX captions are hidden on the shown rows too. The
// physical lists and their caption are not touched here.
void CDVBS2signalMonitor::ShowRows(int rows, bool quality) {
    for (int r = 0; r < 16; ++r) {
        const size_t i = size_t(r);
        const bool shown = r < rows;
        m_numbers[i]->setVisible(shown);
        m_lamps[i]->setVisible(shown);
        m_bitrates[i]->setVisible(shown);
        m_quality[i]->setVisible(shown && quality);
        m_qualityValues[i]->setVisible(shown && quality);
    }
    m_qualityCaption->setVisible(quality);
    m_captions[3]->setVisible(quality);
    m_captions[4]->setVisible(quality);
}

void CDVBS2signalMonitor::ShowSixteenRowLayout() {
    const bool sixteen = m_logic.ChannelCount() == 16;
    ShowRows(sixteen ? 16 : 8, true);
    // The total comes only with fewer than sixteen channels.
    m_totalCaption->setVisible(!sixteen);
    m_total->setVisible(!sixteen);
}

void CDVBS2signalMonitor::ShowChannelMapLayout() {
    ShowRows(8, false);
    m_totalCaption->hide();
    m_total->hide();
}

void CDVBS2signalMonitor::OnInitialUpdate() {
    for (QLabel* lamp : m_lamps)
        SetLamp(lamp, false);
    m_qualityCaption->setText("Signal Quality");
    m_logic.Reset(m_pageParam);
    // A retry armed before the reset is dropped. The next OnShowWindow tries the map read again if
    // the logic still has one pending.
    KillTimer(kMapReadTimerId);
    // Nothing of this device's map was read: no physical channel is chosen until it tells its own.
    for (QComboBox* c : m_physical)
        c->setCurrentIndex(-1);
    const bool map = m_logic.MapVariant();
    m_physicalCaption->setVisible(map);
    for (QComboBox* c : m_physical)
        c->setVisible(map);
    m_get->setVisible(map);
    m_set->setVisible(map);
    if (map) {
        ShowChannelMapLayout();
        return;
    }
    if (m_logic.SixteenVariant()) {
        ShowSixteenRowLayout();
    } else {
        ShowRows(8, true);
        m_totalCaption->hide();
        m_total->hide();
    }
}

// Nothing happens without a bound device. Hiding stops both timers, so neither the status poll nor
// the map retry runs while the page is hidden.
void CDVBS2signalMonitor::OnShowWindow(bool shown) {
    if (!m_device)
        return;
    if (!shown) {
        KillTimer(kStatusTimerId);
        KillTimer(kMapReadTimerId);
        return;
    }
    // The version request first, then the map read once the request has left the send slot.
    Carry(m_logic.Shown(DeviceOnline()));
    SetTimer(kStatusTimerId, kSignalMonitorPollMs);
    SendPendingMapRead();
}

// Makes one attempt at the pending map read. If the slot is taken, the read stays pending and the
// 20 ms retry is armed. Any other result goes to MapReadSent, including an offline device that
// sends nothing. kSendQueued also goes to MapReadQueued. The retry timer is stopped on every
// outcome except a taken slot.
void CDVBS2signalMonitor::SendPendingMapRead() {
    if (!m_logic.MapReadPending()) {
        KillTimer(kMapReadTimerId);
        return;
    }
    const int rc = DeviceOnline() ? SendPollCommand(kCmdChannelMapRead, m_device, nullptr, 0) : kSendOffline;
    if (rc == kSendSlotTaken) {
        SetTimer(kMapReadTimerId, kMapReadRetryMs);
        return;
    }
    m_logic.MapReadSent();
    if (rc == kSendQueued)
        m_logic.MapReadQueued();
    KillTimer(kMapReadTimerId);
}

// The retry timer is handled here alone and never reaches the base handler.
void CDVBS2signalMonitor::OnTimer(int id) {
    if (id == kMapReadTimerId) {
        SendPendingMapRead();
        return;
    }
    // A map read still to go out keeps its place ahead of the status.
    if (id == kStatusTimerId && DeviceOnline() && !m_logic.MapReadPending())
        Carry(PageStep::Poll(kCmdTunerStatus));
    CFormTemplateView::OnTimer(id);
}

void CDVBS2signalMonitor::OnGet() {
    if (DeviceOnline() && Carry(m_logic.Get()) == kSendQueued)
        m_logic.MapReadQueued();
}

void CDVBS2signalMonitor::OnSet() {
    if (!DeviceOnline())
        return;
    // Each entry is the list's current index: 0..7 for channels 1..8, or -1 where no channel is
    // chosen. Any entries past the lists stay 0.
    std::array<int, kPhysicalChannelMapSize> selections{};
    for (size_t i = 0; i < m_physical.size(); ++i)
        selections[i] = m_physical[i]->currentIndex();
    Carry(m_logic.Set(selections));
}

// Only the first s.rows rows are written, so later rows keep what they showed. The caption changes
// only when quality is true, but every written row gets its bar range and value.
void CDVBS2signalMonitor::ShowStatus(const TunerSignalView& s, bool quality) {
    if (quality) {
        m_qualityCaption->setText(s.db ? "Signal Quality(db)" : "Signal Quality(%)");
    }
    for (int k = 0; k < s.rows; ++k) {
        const size_t i = size_t(k);
        SetLamp(m_lamps[i], s.locks[i]);
        m_bitrates[i]->setText(QString::fromStdString(s.bitrates[i]));
        m_quality[i]->setRange(0, s.db ? 28 : 100);
        const float q = s.quality[i];
        // A float that is not finite, or too large for an int, is shown as 0 instead of being
        // converted. The result is then clamped to the bar range: in dB, 31.7 gives 31 and then
        // 28, and -3 gives 0. The text beside the bar keeps the unclamped value.
        const int bar = std::isfinite(q) && std::fabs(q) < 1e9f ? int(q) : 0;
        m_quality[i]->setValue(std::clamp(bar, 0, m_quality[i]->maximum()));
        m_qualityValues[i]->setText(QString::fromStdString(QualityText(q)));
    }
    if (s.hasTotal)
        m_total->setText(QString::fromStdString(s.total));
}

// Replies from another device, and invalid replies, are dropped. A map reply fills the lists. A
// status reply updates the rows; outside the map variant it first switches between 8 and 16 rows
// as the reply says.
void CDVBS2signalMonitor::OnDeviceReply(DeviceRecord* device, const ReplyView& reply) {
    if (!device || device != m_device || !reply.IsValid())
        return;
    if (reply.Command() == kCmdChannelMapRead) {
        if (!m_logic.ReadMap(reply))
            return;
        const std::vector<uint8_t>& map = m_logic.Map();
        for (size_t i = 0; i < m_physical.size(); ++i)
            m_physical[i]->setCurrentIndex(map[i] < 8 ? map[i] : -1);
        return;
    }
    if (reply.Command() != kCmdTunerStatus)
        return;
    TunerSignalView s;
    bool sixteenLayout = false;
    if (!m_logic.ReadStatus(reply, &s, &sixteenLayout))
        return;
    if (m_logic.MapVariant()) {
        ShowStatus(s, false);
        return;
    }
    if (sixteenLayout)
        ShowSixteenRowLayout();
    else
        ShowRows(8, true);
    ShowStatus(s, true);
}

}  // namespace nms
