#include "pagebase/form_template_view.h"

#include <QApplication>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

#include "devices/device_events.h"
#include "devices/device_packet.h"
#include "devices/device_record.h"
#include "devices/reply_routing.h"
#include "platform/prompt.h"
#include "platform/wait_state.h"

namespace nms {

// A bound device as the page remembers it: records owned by the device list are tracked weakly, so the
// destructor never touches a record that was freed in the meantime.
struct CFormTemplateView::BoundRef {
    DeviceRecord* device;
    std::weak_ptr<DeviceRecord> weak;
    bool shared;

    std::shared_ptr<DeviceRecord> Lock(bool* alive) const {
        std::shared_ptr<DeviceRecord> held = weak.lock();
        *alive = shared ? held != nullptr : true;
        return held;
    }
};

CFormTemplateView::CFormTemplateView(QWidget* parent)
    : QWidget(parent), m_timers([this](int id) { OnTimer(id); }) {}

CFormTemplateView::~CFormTemplateView() {
    m_timers.KillAll();
    const bool waiting = m_busy;
    if (m_busy) {
        EndWaitState(this);
        m_busy = false;
    }
    for (const auto& ref : m_boundRefs) {
        bool alive = false;
        std::shared_ptr<DeviceRecord> held = ref->Lock(&alive);
        if (!alive)
            continue;
        // A page that dies while it waits frees its device.
        if (waiting && ref->device == m_device)
            ref->device->busy.store(0);
        UnregisterReceiver(ref->device, this);
    }
}

void CFormTemplateView::SetDevice(DeviceRecord* device) {
    // Another device: the write under way on the one shown before ends there.
    if (m_device && device != m_device)
        EndWriteHere();
    m_device = device;
    if (device) {
        SetReplyWindow(device, this);
        if (std::find(m_boundDevices.begin(), m_boundDevices.end(), device) == m_boundDevices.end()) {
            m_boundDevices.push_back(device);
            std::weak_ptr<DeviceRecord> weak = device->weak_from_this();
            const bool shared = !weak.expired();
            m_boundRefs.push_back(std::make_unique<BoundRef>(BoundRef{device, std::move(weak), shared}));
        }
    }
    OnInitialUpdate();
}

void CFormTemplateView::ClearDevice() {
    m_device = nullptr;
}

void CFormTemplateView::StartWaitState(int timerId, int milliseconds) {
    // A begin while waiting restarts the time-out for the newest request and changes nothing else.
    m_timers.SetTimer(timerId, milliseconds);
    if (m_device)
        m_device->busy.store(1);
    if (!m_busy) {
        BeginWaitState(this);
        m_busy = true;
        HoldButtons(true);
    }
}

void CFormTemplateView::HoldButtons(bool hold) {
    // The wait swallows the operator's mouse and keys, but a button can still be pressed another way (an
    // accessibility tool): while the page waits, its buttons do nothing, so that no action the page cannot
    // carry out empties a list or sends. Buttons of dialogs (their own windows) are left alone.
    if (hold) {
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (button->window() != window() || button->signalsBlocked())
                continue;
            button->blockSignals(true);
            m_heldButtons.emplace_back(button);
        }
        return;
    }
    for (const QPointer<QPushButton>& button : m_heldButtons)
        if (button)
            button->blockSignals(false);
    m_heldButtons.clear();
}

void CFormTemplateView::StopWaitState(int timerId) {
    m_timers.KillTimer(timerId);
    if (m_busy) {
        EndWaitState(this);
        m_busy = false;
        HoldButtons(false);
    }
    if (m_device)
        m_device->busy.store(0);
}

void CFormTemplateView::BeginWait(int timerId, bool longWait) {
    StartWaitState(timerId, longWait ? kLongWaitMs : kWaitMs);
}

void CFormTemplateView::BeginShortWait(int timerId) {
    StartWaitState(timerId, kShortWaitMs);
}

void CFormTemplateView::EndWait(int timerId) {
    StopWaitState(timerId);
    UpdateData(false);
}

bool CFormTemplateView::UpdateData(bool collect) {
    return DoDataExchange(collect);
}

bool CFormTemplateView::DeviceOnline() const {
    return m_device && IsDeviceOnline(m_device) > 0;
}

void CFormTemplateView::OnRefresh(unsigned what, bool refreshed) {
    if ((what & PageStep::kRefreshAll) && !refreshed)
        UpdateData(false);
}

int CFormTemplateView::Carry(const PageStep& step) {
    using Wait = PageStep::Wait;
    const bool ends = step.wait == Wait::kEnd || step.wait == Wait::kRestart ||
                      step.wait == Wait::kRestartLong || step.wait == Wait::kRestartShort;
    // A step that brings nothing to show (a write's acknowledgement) ends the wait with the controls as
    // they are: what the operator typed since the write was confirmed stays.
    if (ends) {
        StopWaitState(kWaitTimerId);
        if (step.refresh != PageStep::kRefreshNone)
            UpdateData(false);
    }
    if (step.refresh != PageStep::kRefreshNone)
        OnRefresh(step.refresh, ends);
    // A box is shown only after the wait ended, so the operator is never locked behind it.
    for (const std::string& text : step.messages)
        ShowMessageBox(text, step.caption);
    int rc = 0;
    if (step.HasRequest()) {
        const auto* data = step.payload.empty() ? nullptr : step.payload.data();
        if (step.poll) {
            // A poll that gives way is not a failure: nothing waits for it.
            SendPollCommand(static_cast<uint8_t>(step.command), m_device, data,
                            static_cast<int>(step.payload.size()));
            return 0;
        }
        rc = SendCommandEx(static_cast<uint8_t>(step.command), step.b, step.c, m_device, data,
                           static_cast<int>(step.payload.size()), step.checkOnline ? 1 : 0);
        if (rc != kSendQueued) {
            if (m_busy)
                EndWait(kWaitTimerId);
            OnStepRefused(step);
            // A page that tells a refusal of its own has said where its write stopped.
            if (IPageReplies* replies = PageReplies())
                replies->TakeStoppedWrite();
        } else {
            // The request went out: a write it replaced after that write's wait ran out ends here.
            if (IPageReplies* replies = PageReplies(); replies && replies->TakeStoppedWrite())
                TellWriteStopped();
            switch (step.wait) {
                case Wait::kBegin:
                case Wait::kRestart:
                    BeginWait(kWaitTimerId, false);
                    break;
                case Wait::kBeginLong:
                case Wait::kRestartLong:
                    BeginWait(kWaitTimerId, true);
                    break;
                case Wait::kBeginShort:
                case Wait::kRestartShort:
                    BeginShortWait(kWaitTimerId);
                    break;
                default:
                    break;
            }
        }
    }
    if (step.sendVersion)
        SendCommand(kVersionCommand, 1, 1, m_device, nullptr, 0);
    return rc;
}

void CFormTemplateView::OnDeviceReply(DeviceRecord* device, const ReplyView& reply) {
    IPageReplies* replies = PageReplies();
    if (!replies || !device || device != m_device || !reply.IsValid())
        return;
    bool late = false;
    const PageStep step = ReplyStep(
        *replies, reply, IsBusy(), [&] { return HandleDeviceReply(reply); }, &late);
    m_carryingLate = late;
    m_carryingReply = true;
    Carry(step);
    m_carryingLate = m_carryingReply = false;
    AfterReply(reply, step);
}

PageStep CFormTemplateView::HandleDeviceReply(const ReplyView& reply) {
    IPageReplies* replies = PageReplies();
    return replies ? replies->HandleReply(reply) : PageStep{};
}

void CFormTemplateView::OnStepRefused(const PageStep&) {
    // Nothing went out, so nothing can come late; what the refused request would have ended goes on.
    bool writeStopped = false;
    if (IPageReplies* replies = PageReplies()) {
        replies->Refused();
        writeStopped = replies->TakeStoppedWrite();
    }
    // A chain that a reply carries on (a late reply's, or a step the device asked for) goes on only to a
    // device listed online: the rest of its read or write was not sent, and the operator is told so,
    // once (a read that stopped part-way keeps Set from writing).
    if ((m_carryingLate || m_carryingReply || writeStopped) && m_device && !DeviceOnline())
        ShowMessageBox(kChainStoppedOffline);
    else if (writeStopped)
        ShowMessageBox(kWriteStoppedPartWay);
}

void CFormTemplateView::EndOperation() {
    if (IPageReplies* replies = PageReplies(); replies && replies->StopOperation())
        TellWriteStopped();
}

void CFormTemplateView::EndWriteHere() {
    if (IPageReplies* replies = PageReplies(); replies && replies->EndWrite())
        TellWriteStopped();
}

void CFormTemplateView::TellWriteStopped() {
    QMetaObject::invokeMethod(
        qApp, [] { ShowMessageBox(kWriteStoppedPartWay); }, Qt::QueuedConnection);
}

void CFormTemplateView::OnTimer(int id) {
    if (id != kWaitTimerId)
        return;
    if (IPageReplies* replies = PageReplies())
        replies->WaitEnded();
    StopWaitState(kWaitTimerId);
    PostDeviceEvent(m_device, "Operation timeout");
}

void CFormTemplateView::OnConfigOperation(int started, int operation) {
    static const char* const kStartTexts[] = {"Save config ...", "Reload config form flash ...",
                                              "Restore to factory default ..."};
    static const char* const kFinishTexts[] = {"Save config succeed!", "Reload config succeed!",
                                               "Restore to factory succeed!"};
    const bool known = operation >= 1 && operation <= 3;
    if (started) {
        StartWaitState(kWaitTimerId, kConfigOperationWaitMs);
        if (known)
            PostDeviceEvent(m_device, kStartTexts[operation - 1]);
    } else {
        StopWaitState(kWaitTimerId);
        if (known)
            PostDeviceEvent(m_device, kFinishTexts[operation - 1]);
    }
}

void CFormTemplateView::OnDeviceRestart(DeviceRecord* device) {
    if (device == m_device)
        OnTimer(kWaitTimerId);
}

void CFormTemplateView::OnConfigOperationDone(DeviceRecord* device, int operation) {
    if (device == m_device)
        OnConfigOperation(0, operation);
}

void CFormTemplateView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Among the pages of a device, the one shown last receives its replies.
    if (m_device)
        SetReplyWindow(m_device, this);
    OnShowWindow(true);
}

void CFormTemplateView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // Another tab or device is shown: the device's replies go to another page, so the write under way
    // ends here.
    EndWriteHere();
    OnShowWindow(false);
}

}  // namespace nms
