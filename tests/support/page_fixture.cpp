/*
 * Implements the page fixture by moving packets in and out of a device's link. ReadSlot reads the
 * request a page left in a device's send slot and splits it into header fields, payload and a CRC
 * check. The Feed methods frame a reply with BuildPacket, or pass bytes as they are, and hand it
 * to the delivery functions. Pump chains TakeSentPacket, a handler and FeedReply in a loop. The
 * constructor calls EnsureApplication before anything else, so a QApplication exists by the time a
 * page is bound.
 */
#include "page_fixture.h"

#include <mutex>
#include <string>

#include "devices/device_packet.h"
#include "devices/reply_routing.h"
#include "devices/reply_view.h"
#include "pagebase/form_template_view.h"

namespace nms::test {
namespace {

// Copies the first sendLength bytes of the send buffer while holding the device list mutex; with
// take it then sets sendLength to 0, so the next read finds nothing. No link, or a length of zero
// or less, gives nullopt. A packet shorter than kPacketOverhead comes back with only bytes filled
// and crcOk false.
std::optional<SentPacket> ReadSlot(DeviceRecord* device, bool take) {
    std::lock_guard<std::mutex> lock(DeviceListMutex());
    if (!device->link || device->link->sendLength <= 0)
        return std::nullopt;
    DeviceLink& link = *device->link;
    SentPacket packet;
    packet.bytes.assign(link.sendBuffer.begin(), link.sendBuffer.begin() + link.sendLength);
    if (take)
        link.sendLength = 0;
    const std::vector<uint8_t>& b = packet.bytes;
    if (b.size() < size_t(kPacketOverhead))
        return packet;
    // The type is big-endian, so bytes 0x21 0x01 give 0x2101. The CRC is the last four bytes, also
    // big-endian, and is compared with Crc32Mpeg2 over every byte before them.
    packet.type = uint16_t(b[0] << 8 | b[1]);
    packet.b = b[2];
    packet.c = b[3];
    packet.command = b[4];
    packet.payload.assign(b.begin() + kPacketHeaderSize, b.end() - kPacketCrcSize);
    const size_t n = b.size();
    const uint32_t crc =
        uint32_t(b[n - 4]) << 24 | uint32_t(b[n - 3]) << 16 | uint32_t(b[n - 2]) << 8 | b[n - 1];
    packet.crcOk = Crc32Mpeg2(b.data(), int(n) - kPacketCrcSize) == crc;
    return packet;
}

}  // namespace

// An existing QApplication is reused. Otherwise one is created once and kept for the whole
// process. argc and argv are static because QApplication keeps references to them.
QApplication* EnsureApplication() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    static int argc = 1;
    static char name[] = "velmora-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

PageFixture::PageFixture(uint16_t typeCode) : m_app(EnsureApplication()) {
    m_device = std::make_shared<DeviceRecord>();
    m_device->deviceName = "Dev1";
    m_device->nodeName = "Node1";
    m_device->typeCode = typeCode;
    m_device->SetAddressBytes(127, 0, 0, 1);
    m_device->port = kDefaultDevicePort;
    m_device->status.store(3);
    m_registry.Append(m_device);
}

PageFixture::~PageFixture() = default;

void PageFixture::Bind(CFormTemplateView* page, int pageParam) {
    page->SetPageParam(pageParam);
    page->SetDevice(m_device.get());
    page->show();
    QCoreApplication::processEvents();
}

std::optional<SentPacket> PageFixture::PeekSentPacket() const {
    return ReadSlot(m_device.get(), false);
}

std::optional<SentPacket> PageFixture::TakeSentPacket() {
    return ReadSlot(m_device.get(), true);
}

DeviceRecord* PageFixture::AddDevice(uint16_t typeCode) {
    auto device = std::make_shared<DeviceRecord>();
    device->deviceName = "Dev" + std::to_string(m_others.size() + 2);
    device->nodeName = "Node1";
    device->typeCode = typeCode;
    device->SetAddressBytes(127, 0, 0, uint8_t(m_others.size() + 2));
    device->port = kDefaultDevicePort;
    device->status.store(3);
    m_registry.Append(device);
    m_others.push_back(device);
    return device.get();
}

std::optional<SentPacket> PageFixture::TakeSentPacketOf(DeviceRecord* device) {
    return ReadSlot(device, true);
}

void PageFixture::FeedReply(uint8_t command, const std::vector<uint8_t>& payload, uint8_t b, uint8_t c) {
    FeedReplyOf(m_device.get(), command, payload, b, c);
}

void PageFixture::FeedReplyOf(DeviceRecord* device, uint8_t command, const std::vector<uint8_t>& payload,
                              uint8_t b, uint8_t c) {
    // BuildPacket writes the full framed length, CRC included, into length, and the buffer is
    // sized for the payload plus kPacketOverhead to hold it.
    std::vector<uint8_t> packet(payload.size() + kPacketOverhead);
    int length = 0;
    BuildPacket(device->typeCode, command, b, c, packet.data(), &length, payload.data(),
                uint16_t(payload.size()));
    // The link hands over the packet without its CRC.
    packet.resize(size_t(length - kPacketCrcSize));
    DeliverDeviceReply(device, ReplyView(packet.data(), int(packet.size())));
}

void PageFixture::FeedRawPacket(const std::vector<uint8_t>& packet) {
    DeliverDeviceReply(m_device.get(), ReplyView(packet.data(), int(packet.size())));
}

void PageFixture::FeedConfigOperationReply(int operation) {
    DeliverConfigOperationReply(m_device.get(), operation);
}

void PageFixture::FeedDeviceRestart() {
    DeliverDeviceRestart(m_device.get());
}

std::vector<SentPacket> PageFixture::Pump(SimDevice& device, int maxExchanges) {
    return Pump([&device](const SimPacket& packet) { return device.Handle(packet); }, maxExchanges);
}

std::vector<SentPacket> PageFixture::Pump(const DeviceSimulator::Handler& device, int maxExchanges) {
    std::vector<SentPacket> taken;
    // Every packet taken is recorded, even one left unanswered. A fed reply may make the page
    // queue its next request, which the next pass then takes; the loop ends at the first empty
    // slot.
    while (int(taken.size()) < maxExchanges) {
        std::optional<SentPacket> sent = TakeSentPacket();
        if (!sent)
            break;
        taken.push_back(*sent);
        if (sent->command == 0x02 || !sent->crcOk)  // the version: the link answers it
            continue;
        // The handler's reply supplies its own b and c, which go into the framed reply.
        const SimPacket packet{sent->type, sent->b, sent->c, sent->command, sent->payload, sent->crcOk};
        if (std::optional<SimReply> reply = device(packet))
            FeedReply(reply->command, reply->payload, reply->b, reply->c);
    }
    return taken;
}

bool PageFixture::FireTimer(CFormTemplateView* page, int id) {
    return page->Timers().Fire(id);
}

}  // namespace nms::test
