/*
 * Implements the dialog as both the transfer's view and the device's reply receiver. Button clicks
 * go to ConfigTransfer's Start and Erase, while replies from this device and expiries of the
 * transfer timer go to OnReply and OnTimeout. The transfer calls back through the
 * IConfigTransferView methods to move the bar, the labels and the wait state. BeginWait and
 * EndWait pair the wait cursor, the kTransferTimerId timer and m_waiting, which RefreshControls
 * reads to lock the start, erase, browse and path controls. Closing and destruction both cancel
 * the transfer before unregistering the window.
 */
#include "app/config_transfer_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "devices/device_record.h"
#include "devices/device_type_catalogue.h"
#include "devices/reply_routing.h"
#include "platform/codepage.h"
#include "platform/prompt.h"
#include "platform/window_timers.h"

namespace nms {

CConfigTransferDlg::CConfigTransferDlg(DeviceRecord* device, int import, QWidget* parent)
    : QDialog(parent), m_device(device), m_import(import != 0) {
    // Every timer expiry goes through OnTimer, which passes on only kTransferTimerId. The transfer
    // must exist before RefreshControls runs at the end of the constructor, because
    // RefreshControls asks it StartEnabled.
    m_timers = std::make_unique<WindowTimers>([this](int id) { OnTimer(id); });
    m_transfer = std::make_unique<ConfigTransfer>(device, m_import, *this);

    m_path = new QLineEdit(this);
    m_browse = new QPushButton("...", this);
    m_deviceName = new QLineEdit(this);
    m_deviceType = new QLineEdit(this);
    m_deviceName->setReadOnly(true);
    m_deviceType->setReadOnly(true);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_blockCount = new QLabel(this);
    m_percent = new QLabel(this);
    m_start = new QPushButton(m_import ? "Import" : "Export", this);
    m_erase = new QPushButton("Erase", this);
    m_cancel = new QPushButton("Cancel", this);
    // Cancel stays usable during a transfer: it is the way out of a wait that gets no reply.
    m_cancel->setCursor(Qt::ArrowCursor);

    connect(m_browse, &QPushButton::clicked, this, &CConfigTransferDlg::OnBrowse);
    connect(m_start, &QPushButton::clicked, this, &CConfigTransferDlg::OnStart);
    connect(m_erase, &QPushButton::clicked, this, &CConfigTransferDlg::OnErase);
    // Cancel goes through the reject override, so closing by the button also cancels a running
    // transfer.
    connect(m_cancel, &QPushButton::clicked, this, &CConfigTransferDlg::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Device Name", this), 0, 0);
    grid->addWidget(m_deviceName, 0, 1, 1, 2);
    grid->addWidget(new QLabel("Device Type", this), 1, 0);
    grid->addWidget(m_deviceType, 1, 1, 1, 2);
    grid->addWidget(new QLabel("Config File Path", this), 2, 0);
    grid->addWidget(m_path, 2, 1);
    grid->addWidget(m_browse, 2, 2);
    grid->addWidget(m_progress, 3, 0, 1, 3);
    auto* counts = new QHBoxLayout;
    counts->addWidget(m_blockCount);
    counts->addStretch(1);
    counts->addWidget(m_percent);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_erase);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(counts);
    layout->addLayout(buttons);

    // Opening: replies 23 to 25 come here from now on.
    SetTransferWindow(m_device, this);
    m_deviceName->setText(QString::fromStdString(GbkToUtf8(m_device->deviceName)));
    const DeviceTypeInfo* type = FindDeviceTypeByCode(m_device->typeCode);
    m_deviceType->setText(type ? QString::fromUtf8(type->name) : QString());
    setWindowTitle(m_import ? "Import Config" : "Export Config");
    // Erase is hidden in export mode; OnErase checks m_import as well.
    m_erase->setVisible(m_import);
    RefreshControls();
}

CConfigTransferDlg::~CConfigTransferDlg() {
    // Same order as reject: the transfer is cancelled while the window is still registered, which
    // covers a dialog destroyed without passing through reject.
    m_transfer->Cancel();
    UnregisterReceiver(m_device, this);
}

int CConfigTransferDlg::DoModal() {
    // The dialog is never accepted in the shown code, so this returns 2 whenever it closes.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CConfigTransferDlg::OnBrowse() {
    const std::string ext = ConfigFileExtension(m_device->typeCode);
    FileRequest request;
    request.save = !m_import;
    request.defaultExt = ext;
    request.fileName = GbkToUtf8(m_device->deviceName);
    char filter[64];
    // For an extension "abc" the filter reads "*.abc|*.abc||"; snprintf cuts anything beyond 63
    // characters.
    std::snprintf(filter, sizeof filter, "*.%s|*.%s||", ext.c_str(), ext.c_str());
    request.filter = filter;
    const std::string path = Prompt().ChooseFile(request);
    // An empty result leaves the path field as it was.
    if (!path.empty())
        m_path->setText(QString::fromStdString(path));
}

void CConfigTransferDlg::OnStart() {
    // The text is passed as typed; the transfer decides whether the path can be used.
    m_transfer->Start(m_path->text().toStdString());
}

void CConfigTransferDlg::OnErase() {
    if (m_import)
        m_transfer->Erase();
}

void CConfigTransferDlg::OnDeviceReply(DeviceRecord* device, const ReplyView& reply) {
    // Replies from any other device are dropped here.
    if (device == m_device)
        m_transfer->OnReply(reply);
}

void CConfigTransferDlg::OnTimer(int id) {
    if (id == kTransferTimerId)
        m_transfer->OnTimeout();
}

void CConfigTransferDlg::reject() {
    // Closing ends a running transfer and frees the device; a late reply then finds no window.
    m_transfer->Cancel();
    UnregisterReceiver(m_device, this);
    QDialog::reject();
}

void CConfigTransferDlg::SetProgressRange(int maximum) {
    m_progress->setRange(0, maximum);
}
void CConfigTransferDlg::SetProgress(int position) {
    // Clamped to the range, so with a maximum of 100 a position of 120 shows as 100.
    m_progress->setValue(qMin(position, m_progress->maximum()));
}
void CConfigTransferDlg::SetPercentText(const std::string& text) {
    m_percent->setText(QString::fromStdString(text));
}
void CConfigTransferDlg::SetBlockCountText(const std::string& text) {
    m_blockCount->setText(QString::fromStdString(text));
}

// The argument is ignored: RefreshControls asks the transfer directly and also weighs m_waiting.
void CConfigTransferDlg::EnableStart(bool) {
    RefreshControls();
}

void CConfigTransferDlg::BeginWait() {
    m_waiting = true;
    // SetTimer with the same id starts the countdown anew.
    m_timers->SetTimer(kTransferTimerId, kTransferWaitMs);
    setCursor(Qt::WaitCursor);
    RefreshControls();
}

void CConfigTransferDlg::EndWait() {
    m_waiting = false;
    m_timers->KillTimer(kTransferTimerId);
    unsetCursor();
    RefreshControls();
}

void CConfigTransferDlg::RestartWait() {
    // Only re-arms the countdown; the cursor and m_waiting stay as BeginWait left them.
    m_timers->SetTimer(kTransferTimerId, kTransferWaitMs);
}

void CConfigTransferDlg::ShowFinished() {
    // Only the caption changes; the button still calls reject.
    m_cancel->setText("Close");
}

void CConfigTransferDlg::RefreshControls() {
    // Cancel is never disabled here, so it stays the way out of a wait.
    m_start->setEnabled(m_transfer->StartEnabled() && !m_waiting);
    m_erase->setEnabled(!m_waiting);
    m_browse->setEnabled(!m_waiting);
    m_path->setReadOnly(m_waiting);
}

}  // namespace nms
