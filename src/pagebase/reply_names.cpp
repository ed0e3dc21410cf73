/*
 * Reads the scope and item a reply names from its command's declaration and packs them into one
 * int for ReplyNames::Fits to compare with the name a request gave. Add and the constructor fill
 * the declarations. Name reads them through NameField::Read and NameGuard::Holds, which both use
 * ReadAt.
 */
#include "pagebase/reply_names.h"

namespace nms {

NameField NameField::Payload(int offset, int min, int max, int size) {
    return Packet(kPacketHeaderSize + offset, min, max, size);
}

namespace {

// The value of `size` bytes (1, or 2 big-endian) at a packet offset; nullopt when the reply is too short.
std::optional<int> ReadAt(const ReplyView& reply, int packetOffset, int size) {
    if (!reply.IsValid() || packetOffset < 0 || (size != 1 && size != 2))
        return std::nullopt;
    // A field wholly inside the header is read straight from the packet bytes. One starting in the
    // payload goes through the reply's U8 or U16BE, which fail when the payload is too short.
    if (packetOffset + size <= kPacketHeaderSize) {
        const uint8_t* p = reply.Packet() + packetOffset;
        return size == 1 ? p[0] : p[0] << 8 | p[1];
    }
    const int at = packetOffset - kPacketHeaderSize;
    if (at < 0)
        return std::nullopt;  // a field across the header's end is no field
    if (size == 1) {
        uint8_t v = 0;
        if (!reply.U8(at, &v))
            return std::nullopt;
        return v;
    }
    uint16_t v = 0;
    if (!reply.U16BE(at, &v))
        return std::nullopt;
    return v;
}

}  // namespace

std::optional<int> NameField::Read(const ReplyView& reply) const {
    const std::optional<int> value = ReadAt(reply, packetOffset, size);
    if (!value || *value < min || *value > max)
        return std::nullopt;
    // The bound byte caps the value too: a segment number 5 with a count byte of 4 names nothing.
    if (maxAt >= 0) {
        const std::optional<int> bound = ReadAt(reply, maxAt, 1);
        if (!bound || *value > *bound)
            return std::nullopt;
    }
    return value;
}

bool NameGuard::Holds(const ReplyView& reply) const {
    const std::optional<int> byte = ReadAt(reply, packetOffset, 1);
    return byte && *byte >= value && *byte <= valueMax;
}

void ReplyNames::Add(const ReplyNaming& naming) {
    for (ReplyNaming& n : m_namings) {
        if (n.command == naming.command) {
            n = naming;
            return;
        }
    }
    m_namings.push_back(naming);
}

const ReplyNaming* ReplyNames::Of(int command) const {
    for (const ReplyNaming& n : m_namings)
        if (n.command == command)
            return &n;
    return nullptr;
}

int ReplyNames::Name(const ReplyView& reply) const {
    const ReplyNaming* naming = reply.IsValid() ? Of(reply.Command()) : nullptr;
    // A guard value makes the whole reply nameless before any scope is read.
    if (!naming || (naming->unnamedWhen && naming->unnamedWhen->Holds(reply)))
        return kNoName;
    std::optional<int> scope;
    if (naming->scope) {
        scope = naming->scope->Read(reply);
        if (!scope)
            return kNoName;
    }
    std::optional<int> item;
    // A payload shorter than minPayload skips the item, so a reply with a readable scope names its
    // scope alone.
    if (naming->item && reply.PayloadLength() >= naming->minPayload)
        item = naming->item->Read(reply);
    if (scope)
        return item ? ScopeItem(*scope, *item) : ScopeOnly(*scope);
    return item ? Item(*item) : kNoName;
}

// Example: a request named ScopeItem(2, 5), that is 3<<16 | 5, fits a reply named ScopeOnly(2),
// that is 3<<16 | 0xFFFF, because that reply names scope 2 and no item. ScopeOnly(1) would not
// fit.
bool ReplyNames::Fits(int asked, int reply) {
    if (asked == kNoName || reply == kNoName || asked == reply)
        return true;
    // A reply naming its scope and no item answers a request of that scope.
    return ScopeAlone(reply) && ScopeOf(reply) == ScopeOf(asked);
}

}  // namespace nms
