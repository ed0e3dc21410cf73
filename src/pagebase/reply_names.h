// What a device's reply names, declared once per command as data: the bytes that carry its scope (the
// source, input, channel or table the reply belongs to) and its item (program, index, segment, block,
// half). The reply holder (awaited_replies.h) reads the declaration to tell the awaited reply from a reply of
// another scope or item, so that no page has to write that test by hand.
//
// A name is one int:
// - kNoName: the reply names nothing (too short for its scope, a scope value no request asks for): it
//   answers the request under way;
// - scope and item: the reply names both;
// - scope only: the reply names its scope but no item (cut before it, or a number no item has): it answers
//   the request under way when that request is of the same scope, and is another scope's reply otherwise;
// - item only, for a command whose replies carry no scope.
// What a page still had to write by hand is declared too: a byte value that says the reply names nothing
// (a status reply in place of the record), and an item number bounded by another byte of the same reply
// (a segment number valid only up to the segment count the reply gives). A page whose range follows what
// the device reports (a module count) declares again when that count comes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "devices/reply_view.h"

namespace nms {

// Where one part of a name sits in a reply. Offsets count from the first byte of the packet (the payload
// begins at packet byte 7) or, with Payload, from the first payload byte.
struct NameField {
    int packetOffset = 0;
    int size = 1;  // 1, or 2 (big-endian)
    int min = 0;   // a value outside [min, max] names nothing
    int max = 0xFFFE;
    int maxAt = -1;  // >= 0: the packet offset of a byte of the same reply that bounds the value too

    static NameField Packet(int offset, int min = 0, int max = 0xFFFE, int size = 1) {
        return NameField{offset, size, min, max};
    }
    static NameField Payload(int offset, int min = 0, int max = 0xFFFE, int size = 1);
    // The same field, valid only up to the value of the byte at packet offset `at` (a count the reply
    // gives beside the number).
    NameField UpTo(int at) const {
        NameField f = *this;
        f.maxAt = at;
        return f;
    }
    // The field's value in the reply; nullopt when the reply is too short or the value is out of range.
    std::optional<int> Read(const ReplyView& reply) const;
};

// Byte values that make a reply name nothing at all, whatever its other bytes: the device answers with a
// status in place of what the request asked for, or gives a count no page holds.
struct NameGuard {
    int packetOffset = 0;
    int value = 0;  // the values [value, valueMax]
    int valueMax = 0;

    static NameGuard Packet(int offset, int value) { return NameGuard{offset, value, value}; }
    static NameGuard Payload(int offset, int value) {
        return NameGuard{kPacketHeaderSize + offset, value, value};
    }
    // Any value above limit.
    static NameGuard PayloadAbove(int offset, int limit) {
        return NameGuard{kPacketHeaderSize + offset, limit + 1, 0xFF};
    }
    // Whether the reply holds one of the values at the offset (a reply too short for it does not).
    bool Holds(const ReplyView& reply) const;
};

// What the replies of one command name.
struct ReplyNaming {
    int command = -1;
    std::optional<NameField> scope;
    std::optional<NameField> item;
    int minPayload = 0;  // a reply with a shorter payload names no item (its scope, where it has one)
    std::optional<NameGuard> unnamedWhen = std::nullopt;  // a reply holding this byte names nothing
};

class ReplyNames {
public:
    static constexpr int kNoName = -1;

    ReplyNames() = default;
    ReplyNames(std::initializer_list<ReplyNaming> namings) : m_namings(namings) {}
    // Adds a command's declaration, or replaces the one the command had.
    void Add(const ReplyNaming& naming);

    // What the reply names by the declaration of its command (kNoName for a command not declared).
    int Name(const ReplyView& reply) const;

    // The name a request gives for the item it asks for, to compare with its reply's.
    static int ScopeItem(int scope, int item) { return (scope + 1) << 16 | (item & 0xFFFF); }
    static int ScopeOnly(int scope) { return (scope + 1) << 16 | kNoItem; }
    static int Item(int item) { return item & 0xFFFF; }

    // Whether a reply naming `reply` answers a request that asked for `asked`: the same name, or either
    // names nothing, or the reply names only its scope and that is the request's scope.
    static bool Fits(int asked, int reply);
    // The scope of a name (-1: none) and its item (-1: none).
    static int ScopeOf(int name) { return name < 0 ? -1 : (name >> 16) - 1; }
    static int ItemOf(int name) { return name < 0 || (name & 0xFFFF) == kNoItem ? -1 : name & 0xFFFF; }
    // Whether a name is a scope without an item.
    static bool ScopeAlone(int name) { return ScopeOf(name) >= 0 && ItemOf(name) < 0; }

private:
    static constexpr int kNoItem = 0xFFFF;
    // The declaration of a command, if any.
    const ReplyNaming* Of(int command) const;
    std::vector<ReplyNaming> m_namings;
};

}  // namespace nms
