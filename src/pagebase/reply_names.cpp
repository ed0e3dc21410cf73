#include "pagebase/reply_names.h"

namespace nms {

NameField NameField::Payload(int offset, int min, int max, int size) {
    return Packet(kPacketHeaderSize + offset, min, max, size);
}

std::optional<int> NameField::Read(const ReplyView& reply) const {
    if (!reply.IsValid() || packetOffset < 0 || (size != 1 && size != 2))
        return std::nullopt;
    int value = 0;
    if (packetOffset + size <= kPacketHeaderSize) {
        const uint8_t* p = reply.Packet() + packetOffset;
        value = size == 1 ? p[0] : p[0] << 8 | p[1];
    } else {
        const int at = packetOffset - kPacketHeaderSize;
        if (at < 0)
            return std::nullopt;  // a field across the header's end is no field
        if (size == 1) {
            uint8_t v = 0;
            if (!reply.U8(at, &v))
                return std::nullopt;
            value = v;
        } else {
            uint16_t v = 0;
            if (!reply.U16BE(at, &v))
                return std::nullopt;
            value = v;
        }
    }
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

const ReplyNaming* ReplyNames::Of(int command) const {
    for (const ReplyNaming& n : m_namings)
        if (n.command == command)
            return &n;
    return nullptr;
}

int ReplyNames::Name(const ReplyView& reply) const {
    const ReplyNaming* naming = reply.IsValid() ? Of(reply.Command()) : nullptr;
    if (!naming)
        return kNoName;
    std::optional<int> scope;
    if (naming->scope) {
        scope = naming->scope->Read(reply);
        if (!scope)
            return kNoName;
    }
    std::optional<int> item;
    if (naming->item && reply.PayloadLength() >= naming->minPayload)
        item = naming->item->Read(reply);
    if (scope)
        return item ? ScopeItem(*scope, *item) : ScopeOnly(*scope);
    return item ? Item(*item) : kNoName;
}

bool ReplyNames::Fits(int asked, int reply) {
    if (asked == kNoName || reply == kNoName || asked == reply)
        return true;
    // A reply naming its scope and no item answers a request of that scope.
    return ScopeAlone(reply) && ScopeOf(reply) == ScopeOf(asked);
}

}  // namespace nms
