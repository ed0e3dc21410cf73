// What every simulated device has in common: it answers one request at a time (Handle), with the reply
// devsim would send or none, and it builds its records with the same little byte writers. devsim asks its
// devices through Handle, and a page test hands a device to PageFixture::Pump.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device_simulator.h"

namespace nms::test {

class SimDevice {
public:
    using Bytes = std::vector<uint8_t>;
    // A reply as a simulator makes it: the header's b and c and the payload (the command is the request's).
    struct Reply {
        uint8_t b = 1;
        uint8_t c = 1;
        Bytes payload;
    };

    virtual ~SimDevice() = default;

    // The reply to one request, with the request's command, or none when the device does not answer it.
    virtual std::optional<SimReply> Handle(const SimPacket& packet) = 0;

protected:
    static std::optional<SimReply> AnswerTo(const SimPacket& packet, std::optional<Reply> reply) {
        if (!reply)
            return std::nullopt;
        return SimReply{packet.command, std::move(reply->payload), reply->b, reply->c};
    }
};

// Byte writers of the simulators' records: little-endian unless the name says Be; at must leave room.
inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
inline void Put16Be(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
inline void Put32Be(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * (3 - i)));
}
inline void Append32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutText(std::vector<uint8_t>& b, size_t at, const std::string& text) {
    std::memcpy(b.data() + at, text.data(), text.size());
}

}  // namespace nms::test
