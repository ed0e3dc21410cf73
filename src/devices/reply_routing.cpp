/*
 * Binds each device's reply and transfer receivers to its DeviceLink, creating the link on the
 * first binding, and routes network-thread deliveries to them. The slots are read and written
 * under DeviceListMutex(), but each receiver is called only after the lock is released.
 */
#include "devices/reply_routing.h"

#include <mutex>

#include "devices/device_events.h"
#include "devices/device_record.h"
#include "devices/reply_receiver.h"
#include "devices/reply_view.h"

namespace nms {

void SetReplyWindow(DeviceRecord* device, IReplyReceiver* receiver) {
    if (!device)
        return;
    std::lock_guard<std::mutex> lock(DeviceListMutex());
    if (!device->link)
        device->link = std::make_unique<DeviceLink>();
    device->link->replyWindow = receiver;
}

void SetTransferWindow(DeviceRecord* device, IReplyReceiver* receiver) {
    if (!device)
        return;
    std::lock_guard<std::mutex> lock(DeviceListMutex());
    if (!device->link)
        device->link = std::make_unique<DeviceLink>();
    device->link->transferWindow = receiver;
}

IReplyReceiver* ReplyWindowOf(const DeviceRecord* device) {
    if (!device)
        return nullptr;
    std::lock_guard<std::mutex> lock(DeviceListMutex());
    return device->link ? device->link->replyWindow : nullptr;
}

IReplyReceiver* TransferWindowOf(const DeviceRecord* device) {
    if (!device)
        return nullptr;
    std::lock_guard<std::mutex> lock(DeviceListMutex());
    return device->link ? device->link->transferWindow : nullptr;
}

// Clears only the slots that still hold this receiver, so a window closing after another took its
// place does not unbind the newer one.
void UnregisterReceiver(DeviceRecord* device, IReplyReceiver* receiver) {
    if (!device || !receiver)
        return;
    std::lock_guard<std::mutex> lock(DeviceListMutex());
    if (!device->link)
        return;
    if (device->link->replyWindow == receiver)
        device->link->replyWindow = nullptr;
    if (device->link->transferWindow == receiver)
        device->link->transferWindow = nullptr;
}

void DeliverDeviceReply(DeviceRecord* device, const ReplyView& reply) {
    if (!device || !reply.IsValid())
        return;
    IReplyReceiver* receiver = nullptr;
    {
        std::lock_guard<std::mutex> lock(DeviceListMutex());
        // Without a link no receiver was ever bound, so the reply is dropped before its length is
        // recorded.
        if (!device->link)
            return;
        device->link->lastReceivedLength = reply.PacketLength();
        // Transfer commands go to the transfer window, every other command to the reply window.
        receiver =
            IsTransferCommand(reply.Command()) ? device->link->transferWindow : device->link->replyWindow;
    }
    // Called outside the lock, so the receiver may call functions that take the mutex.
    if (receiver)
        receiver->OnDeviceReply(device, reply);
}

// The end of a configuration operation always goes to the reply window, never to the transfer
// window.
void DeliverConfigOperationReply(DeviceRecord* device, int operation) {
    IReplyReceiver* receiver = ReplyWindowOf(device);
    if (receiver)
        receiver->OnConfigOperationDone(device, operation);
}

void DeliverDeviceRestart(DeviceRecord* device) {
    IReplyReceiver* receiver = ReplyWindowOf(device);
    if (!receiver)
        return;
    receiver->OnDeviceRestart(device);
    // The event is posted only when a reply window received the restart.
    PostDeviceEvent(device, "Device restart");
}

}  // namespace nms
