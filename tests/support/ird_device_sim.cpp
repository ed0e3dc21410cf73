/*
 * Simulates the receivers, adapters, distributor and infrared controller by keeping per-type byte
 * records and answering each request from them. Handle counts every request in m_tick, then picks
 * one of four per-family handlers by type code. Each handler returns stored records on reads,
 * replaces them on writes, and builds status replies from m_tick so values change with each poll.
 * All records are built by the constructor, so every handler can index its buffers without size
 * checks. Writes shorter than a record are still acknowledged but leave the record unchanged.
 */
#include "ird_device_sim.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace nms::test {
namespace {

// A satellite input at 1150 MHz, LNB 9750, 27.5 Msym/s, horizontal, 22 kHz on, DiSEqC A. The fourth
// channel reports its tone as 7, as some tuners do: any value but 0 is on, and the pages write it back as 1.
std::vector<uint8_t> InputRecord(int channel) {
    // Builds a 45-byte input record. The frequency steps 10000 per channel, so channel 2 gives
    // 1170000.
    std::vector<uint8_t> r(45, 0);
    Put32(r, 0, 9750000);
    Put32(r, 4, 1150000 + 10000 * uint32_t(channel));
    Put16(r, 8, 27500);
    r[10] = 0;
    r[11] = channel == 3 ? 7 : 1;
    r[12] = 1;
    r[18] = 0x01;  // offers EIT/TDT pass-through
    return r;
}

// The one-channel programs take the first three names; the four-channel 0x21 reply picks index %
// 5, so index 7 gets "Sports HD".
const char* const kNames[] = {"NEWS-1", "NEWS-2", "Sports HD", "Movie", "News"};

}  // namespace

// Handle has a case for every code listed here, so a served type never falls to its nullopt
// default.
bool IrdSimDevice::Serves(uint16_t type) {
    switch (type) {
        case 0x5109:
        case 0x5101:
        case 0x7101:
        case 0x7201:
        case 0x5106:
        case 0x5176:
        case 0x5217:
        case 0x5304:
            return true;
        default:
            return false;
    }
}

// Only the adapter and infrared types get a type-specific m_config; the receiver records below are
// built for every type, even those whose handler never reads them.
IrdSimDevice::IrdSimDevice(uint16_t type) : m_type(type) {
    switch (type) {
        case 0x5109:
            m_config = {2};
            break;
        case 0x5101:
            // The 79-byte record keeps bytes 45 and 46, which the 0x34 write copies back from a
            // payload of at least 47 bytes.
            m_config.assign(79, 0);
            m_config[45] = 1;
            m_config[46] = 2;
            break;
        case 0x7101:
            // With byte 0 = 1 and byte 1 = 0, the distributor's status poll starts with 1, and
            // turns to 2 once a write sets both bytes nonzero.
            m_config.assign(12, 0);
            m_config[0] = 1;
            break;
        case 0x7201: {
            // The infrared base record is 196 bytes, the size a 0x34 write must reach. Five 32-bit
            // codes fill bytes 0 to 19.
            m_config.assign(196, 0);
            const uint32_t codes[] = {0x00ff18, 0x00ff4a, 0x00ff10, 0x00ff5a, 0x00ff38};
            for (int k = 0; k < 5; ++k)
                Put32(m_config, size_t(4 * k), codes[k]);
            Put16(m_config, 94, 5);
            Put16(m_config, 96, 500);
            Put16(m_config, 98, 300);
            const uint8_t pub[] = {6, 5, 13, 3, 5, 5};  // Menu,1,Ok
            std::copy(std::begin(pub), std::end(pub), m_config.begin() + 100);
            // Each key table holds 1408 bytes, so a 0x45 read of table 1 or 2 returns 1409 bytes,
            // with the table number first.
            for (auto& t : m_tables)
                t.assign(1408, 0);
            const uint8_t stb[] = {1, 5, 5, 5};  // Up,Ok for STB 2
            std::copy(std::begin(stb), std::end(stb), m_tables[0].begin() + 44);
            Put16(m_config, 92, 2);
            break;
        }
        default:
            break;
    }
    // Receivers: one source block, four inputs, decoders, programs and an output configuration.
    m_source.assign(192, 0);
    m_source[0] = 1;
    const std::vector<uint8_t> record = InputRecord(0);
    std::copy(record.begin(), record.end(), m_source.begin() + 1);
    m_source[1 + 45 + 0] = 239, m_source[1 + 45 + 1] = 1, m_source[1 + 45 + 2] = 1, m_source[1 + 45 + 3] = 1;
    Put16(m_source, 1 + 45 + 4, 1234);
    m_source[1 + 45 + 82] = 1;
    // All four channels start alike except for the input record, which InputRecord varies by
    // channel.
    for (int k = 0; k < 4; ++k) {
        m_inputs[size_t(k)] = InputRecord(k);
        m_bitrates[size_t(k)] = 38000;
        m_decoders[size_t(k)].assign(75, 0);
        Bytes& d = m_decoders[size_t(k)];
        d[1] = 3;
        d[2] = 1;
        d[4] = 50, d[5] = 50, d[6] = 50;
        d[8] = 3;
        d[10] = 80;
        d[11] = 0x11, d[12] = 0x12;
    }
    // The 74-byte output configuration is the size that 0x34 and the 0x22 tail both copy.
    m_output.assign(74, 0);
    Put16(m_output, 0, 0x0001);
    Put16(m_output, 2, 0x0002);
    Put16(m_output, 4, 0);
    Put32(m_output, 6, 38000);
    Put16(m_output, 10, 0x0b00);
    Put16(m_output, 12, 0x0500);
    // The 0x5176 record is 2013 bytes, with a second name at 33 and elements 51 bytes apart (78,
    // 129). Other types use 2089 bytes with elements 48 apart (78, 126). Element PIDs step 16 per
    // program, so program 2 carries 0x211 and 0x212.
    const size_t size = type == 0x5176 ? 2013 : 2089;
    for (int i = 0; i < 3; ++i) {
        Bytes p(size, 0);
        // Only the second program starts with byte 0 set, the byte a 0x22 write replaces per
        // program.
        p[0] = uint8_t(i == 1 ? 1 : 0);
        PutText(p, 1, kNames[i]);
        if (type == 0x5176)
            PutText(p, 33, kNames[i]);
        Put16(p, 67, uint16_t(101 + i));
        Put16(p, 71, uint16_t(0x100 + i));
        p[77] = 2;
        if (type == 0x5176) {
            Put16(p, 75, uint16_t(0x200 + i));
            p[78] = 0x02;
            Put16(p, 78 + 3, uint16_t(0x201 + 16 * i));
            p[78 + 51] = 0x04;
            Put16(p, 78 + 51 + 3, uint16_t(0x202 + 16 * i));
            // Only the second program gets the extra block near the record's end, at 1710 on
            // 0x5176 and at 1614 elsewhere.
            if (i == 1) {
                p[1710] = 1;
                p[1711] = 0;
                Put16(p, 1712, 0x0300);
            }
        } else {
            Put16(p, 73, uint16_t(0x200 + i));
            p[78] = 0x02;
            Put16(p, 79, uint16_t(0x201 + 16 * i));
            p[78 + 48] = 0x04;
            Put16(p, 78 + 48 + 1, uint16_t(0x202 + 16 * i));
            if (i == 1) {
                p[1614] = 1;
                Put16(p, 1615, 0x0b00);
                Put16(p, 1617, 0x0300);
            }
        }
        m_programs.push_back(std::move(p));
    }
}

std::optional<IrdSimDevice::Reply> IrdSimDevice::Handle(uint8_t command, const Bytes& payload) {
    // The tick counts every request, even one left unanswered, so a status poll's values depend on
    // all traffic since start.
    ++m_tick;
    switch (m_type) {
        case 0x5109:
        case 0x5101:
        case 0x7101:
            return Adapter(command, payload);
        case 0x7201:
            return Stb(command, payload);
        case 0x5106:
        case 0x5176:
            return OneChannel(command, payload);
        case 0x5217:
        case 0x5304:
            return FourChannel(command, payload);
        default:
            return std::nullopt;
    }
}

std::optional<IrdSimDevice::Reply> IrdSimDevice::Adapter(uint8_t command, const Bytes& payload) {
    // a cycles through 2048..2054 and b steps 13 from 38000 to 38130. At tick 12, for example, a =
    // 2053 and b = 38013.
    const uint32_t a = 2048 + m_tick % 7, b = 38000 + 13 * (m_tick % 11);
    switch (command) {
        case 0x33:
            return Reply{1, 1, m_config};
            break;
        case 0x34:
            // Each adapter type copies back only its own fields. A payload too short for them is
            // ignored but still acknowledged, except by 0x7101.
            if (m_type == 0x5109 && !payload.empty())
                m_config[0] = payload[0];
            if (m_type == 0x5101 && payload.size() >= 47) {
                m_config[45] = payload[45];
                m_config[46] = payload[46];
            }
            if (m_type == 0x7101 && payload.size() >= 2) {
                m_config[0] = payload[0];
                m_config[1] = payload[1];
            }
            if (m_type == 0x7101)
                return std::nullopt;  // the distributor does not answer a write
            return Reply{1, 1, {}};
        case 0x40: {
            Bytes s;
            if (m_type == 0x7101) {
                // The first byte is 2 only when both config bytes are nonzero, otherwise 1. Then
                // come b, a and their halves.
                s.push_back(m_config[0] ? uint8_t(m_config[1] ? 2 : 1) : 1);
                for (uint32_t v : {b, a, b / 2, a / 2})
                    Append32(s, v);
            } else {
                Append32(s, a);
                Append32(s, b);
                // One lock bit per line in use; a mode byte beyond the four lines locks them all.
                const unsigned lines = std::min<unsigned>(m_config[0], 4);
                // Mode 2 gives 0x10 | 0x03 = 0x13, mode 9 is clamped to four lines and gives 0x1F,
                // and mode 0 gives 0x10. 0x5101 always reports 0x03.
                s.push_back(m_type == 0x5109 ? uint8_t(0x10 | ((1u << lines) - 1)) : 0x03);
            }
            return Reply{1, 1, s};
        }
        default:
            return std::nullopt;
    }
}

std::optional<IrdSimDevice::Reply> IrdSimDevice::Stb(uint8_t command, const Bytes& payload) {
    switch (command) {
        case 0x33:
            return Reply{1, 1, m_config};
        case 0x34:
            // Only the first 196 bytes are kept. A shorter payload leaves the base record as it
            // was.
            if (payload.size() >= 196)
                m_config.assign(payload.begin(), payload.begin() + 196);
            return Reply{1, 1, {}};
        case 0x45: {
            // An empty request reads table 1. A table number other than 1 or 2 gets only its
            // number echoed back.
            const int table = payload.empty() ? 1 : payload[0];
            Bytes r = {uint8_t(table)};
            if (table == 1 || table == 2)
                r.insert(r.end(), m_tables[size_t(table - 1)].begin(), m_tables[size_t(table - 1)].end());
            return Reply{1, 1, r};
        }
        case 0x55:
            // The payload is the table number followed by 1408 bytes. Any bytes past 1409 are
            // ignored.
            if (payload.size() >= 1409 && (payload[0] == 1 || payload[0] == 2))
                m_tables[size_t(payload[0] - 1)].assign(payload.begin() + 1, payload.begin() + 1409);
            return Reply{1, 1, {}};
        case 0x43:
            return Reply{1, 1, {}};
        default:
            return std::nullopt;
    }
}

// Byte 1 carries the program count (3). The 32-bit value at 2 cycles 38000..38136 in steps of 17,
// byte 7 cycles 80..84, and the value at 9 cycles 1250..1280.
IrdSimDevice::Bytes IrdSimDevice::Status1() const {
    Bytes s(80, 0);
    s[0] = m_source[0];
    s[1] = uint8_t(m_programs.size());
    Put32(s, 2, 38000 + 17 * (m_tick % 9));
    s[6] = 0x47;  // icon, ASI lock, tuner lock, CAM 1
    s[7] = uint8_t(80 + m_tick % 5);
    s[8] = 0;  // dB
    Put32(s, 9, 1250 + 10 * (m_tick % 4));
    Put32(s, 40, 0x1234);
    PutText(s, 45, "Test CAM");
    return s;
}

IrdSimDevice::Bytes IrdSimDevice::Status4() const {
    // Four 39-byte channel blocks follow byte 0, then four slots of one length byte and 24 name
    // bytes, 257 bytes in all.
    Bytes s(1 + 4 * 39, 0);
    for (int k = 0; k < 4; ++k) {
        const size_t at = size_t(1 + 39 * k);
        s[at] = 3;
        Put32(s, at + 1, 38000 + 100 * uint32_t(k) + m_tick % 7);
        // Channel 0 reports 0x41, channels 1 and 2 report 0x01, and channel 3 reports 0.
        s[at + 5] = uint8_t(k == 3 ? 0 : (k == 0 ? 0x41 : 0x01));
        // Odd channels report 1150..1179, even channels 80..84.
        Put32(s, at + 8, k % 2 ? 1150 + m_tick % 30 : 80 + m_tick % 5);
        s[at + 28] = uint8_t(k % 2 ? 0 : 1);
    }
    for (int k = 0; k < 4; ++k) {
        const std::string name = k == 0 ? "Slot A" : "";
        s.push_back(uint8_t(name.size()));
        Bytes slot(24, 0);
        std::copy(name.begin(), name.end(), slot.begin());
        s.insert(s.end(), slot.begin(), slot.end());
    }
    return s;
}

std::optional<IrdSimDevice::Reply> IrdSimDevice::OneChannel(uint8_t command, const Bytes& payload) {
    // The first payload byte selects the source, 1 when the payload is empty, and several replies
    // echo it.
    const uint8_t source = payload.empty() ? 1 : payload[0];
    const bool mux = m_type == 0x5176;
    switch (command) {
        case 0x70:
            return Reply{1, 1, m_source};
        case 0x71:
            // A 192-byte payload carries the type byte too, which is skipped. A 191-byte payload
            // starts at the record. Any other size is acknowledged and ignored.
            if (payload.size() == 192)
                std::copy(payload.begin() + 1, payload.end(), m_source.begin() + 1);
            else if (payload.size() == 191)
                std::copy(payload.begin(), payload.end(), m_source.begin() + 1);
            return Reply{1, 1, {}};
        case 0x72:
            return Reply{1, 1, Status1()};
        case 0x20:
            return Reply{1, 1, {source, uint8_t(m_programs.size())}};
        case 0x24: {
            // Both models announce two entries; the two byte layouts differ.
            Bytes r = {source, 2};
            if (mux) {
                r.insert(r.end(), {0x0b, 0x00, 0xe3, 0x00, 0x05, 0x00, 0xe4, 0x00});  // big-endian entries
            } else {
                r.insert(r.end(), {0x00, 0x0b, 0x00, 0x05, 0x00, 0x05, 0x01, 0x05});
            }
            return Reply{1, 1, r};
        }
        case 0x25: {
            Bytes r = {source, 1, 0};
            r.resize(43, 0);
            Put16(r, 3, 0x0400);
            return Reply{1, 1, r};
        }
        case 0x33:
            return Reply{1, 1, m_output};
        case 0x34:
            if (payload.size() >= 74)
                m_output.assign(payload.begin(), payload.begin() + 74);
            return Reply{1, 1, {}};
        case 0x21: {
            // A number outside 1..3 gets only the three header bytes; number 4, for example,
            // returns {source, 4, 3}.
            const int number = payload.size() >= 2 ? payload[1] : 1;
            if (mux && payload.size() >= 2 + 2013)
                return std::nullopt;  // a record the device asked for with 0x63: taken, not answered
            Bytes r = {source, uint8_t(number), uint8_t(m_programs.size())};
            if (number >= 1 && size_t(number) <= m_programs.size())
                r.insert(r.end(), m_programs[size_t(number - 1)].begin(),
                         m_programs[size_t(number - 1)].end());
            return Reply{1, 1, r};
        }
        case 0x22:
            if (!mux && payload.size() >= 2) {
                // 1, the count n, n operations, then the output configuration.
                const size_t n = payload[1];
                // Only the first min(n, 3) programs change, and only when the payload actually
                // holds their operation bytes.
                for (size_t i = 0; i < m_programs.size() && i < n && 2 + i < payload.size(); ++i)
                    m_programs[i][0] = payload[2 + i];
                // With n = 3, a payload of at least 79 bytes is needed before the 74 output bytes
                // after the operations are copied.
                if (payload.size() >= 2 + n + m_output.size())
                    std::copy(payload.begin() + long(2 + n), payload.begin() + long(2 + n + m_output.size()),
                              m_output.begin());
            }
            // Eight zero bytes for 0x5176, which ignores the payload; the other model gets an
            // empty reply.
            return Reply{1, 1, Bytes(mux ? 8 : 0, 0)};
        case 0x23:
            if (payload.size() >= 2 && payload[1] >= 1 && size_t(payload[1]) <= m_programs.size()) {
                Bytes& p = m_programs[size_t(payload[1] - 1)];
                // The payload must hold a whole record after its two header bytes. Exactly one
                // record's length is copied, and any surplus is ignored.
                if (payload.size() - 2 >= p.size())
                    std::copy(payload.begin() + 2, payload.begin() + 2 + long(p.size()), p.begin());
            }
            return Reply{1, 1, {}};
        case 0x35:
            // The source selection carries three bytes; one byte asks for the PID pass-through table.
            if (payload.size() < 3)
                return std::nullopt;
            return Reply{1, 1, {source, 1}};
        case 0x39:
            return Reply{1, 1, {}};
        case 0x73: {
            // The reply is 2 + 75 bytes of decoder 0 plus the three length-prefixed names (7, 7
            // and 10 bytes), 101 bytes in all.
            Bytes r = {uint8_t(m_programs.size()), 2};
            r.insert(r.end(), m_decoders[0].begin(), m_decoders[0].end());
            for (size_t i = 0; i < m_programs.size(); ++i) {
                const std::string name = kNames[i];
                r.push_back(uint8_t(name.size()));
                r.insert(r.end(), name.begin(), name.end());
            }
            return Reply{1, 1, r};
        }
        case 0x74:
            if (payload.size() >= 75)
                m_decoders[0].assign(payload.begin(), payload.begin() + 75);
            return Reply{1, 1, {}};
        default:
            return std::nullopt;
    }
}

std::optional<IrdSimDevice::Reply> IrdSimDevice::FourChannel(uint8_t command, const Bytes& payload) {
    // The channel is the second payload byte clamped to 3, so 7 addresses channel 3. Without that
    // byte it is channel 0.
    const int channel = payload.size() >= 2 ? std::min<int>(payload[1], 3) : 0;
    switch (command) {
        case 0x70: {
            Bytes r = {0, uint8_t(channel)};  // a satellite module
            r.insert(r.end(), m_inputs[size_t(channel)].begin(), m_inputs[size_t(channel)].end());
            Append32(r, m_bitrates[size_t(channel)]);
            return Reply{1, 1, r};
        }
        case 0x71:
            // 198 = 2 + 4 × 49: each channel takes a 45-byte record followed by a 4-byte bitrate,
            // assembled low byte first. This size is tested before the single-channel case, which
            // it would also satisfy.
            if (payload.size() == 198) {
                for (int k = 0; k < 4; ++k) {
                    const size_t at = size_t(2 + 49 * k);
                    m_inputs[size_t(k)].assign(payload.begin() + long(at), payload.begin() + long(at + 45));
                    m_bitrates[size_t(k)] = uint32_t(payload[at + 45] | payload[at + 46] << 8 |
                                                     payload[at + 47] << 16 | payload[at + 48] << 24);
                }
                return Reply{1, 1, {0x80}};
            }
            // A single-channel write takes its record from bytes 2..46 and its bitrate from bytes
            // 47..50. Anything shorter is acknowledged without a change.
            if (payload.size() >= 51) {
                m_inputs[size_t(channel)].assign(payload.begin() + 2, payload.begin() + 47);
                m_bitrates[size_t(channel)] =
                    uint32_t(payload[47] | payload[48] << 8 | payload[49] << 16 | payload[50] << 24);
                return Reply{1, 1, {0, uint8_t(channel)}};
            }
            return Reply{1, 1, {}};
        case 0x72:
            return Reply{1, 1, Status4()};
        case 0x20:
            return Reply{1, 1, {0, uint8_t(channel), 3}};
        case 0x21: {
            // Unlike the other commands, this one takes the channel from byte 0 and the program
            // index from byte 1, with no bound on the index. Index 7 gives name "Sports HD" and
            // 108.
            const int ch = payload.empty() ? 0 : std::min<int>(payload[0], 3);
            const int index = payload.size() >= 2 ? payload[1] : 0;
            Bytes r = {uint8_t(ch), uint8_t(index), 3};
            Bytes e(51, 0);
            e[0] = uint8_t(index == 1 ? 1 : 0);
            PutText(e, 1, kNames[index % 5]);
            Put16(e, 33, uint16_t(101 + index));
            Put16(e, 35, uint16_t(0x100 + index));
            e[37] = 2;
            e[38] = uint8_t(index == 1 ? 1 : 0);
            Put16(e, 40, uint16_t(0x200 + index));
            Put16(e, 42, uint16_t(0x201 + index));
            Put16(e, 44, uint16_t(0x202 + index));
            e[49] = 0x03;
            e[50] = uint8_t(index + 1);
            r.insert(r.end(), e.begin(), e.end());
            // Byte b: the IP-index features; byte c: index mode on for every channel.
            return Reply{0x83, 0x00, r};
        }
        case 0x22:
            // Acknowledged without storing anything.
            return Reply{1, 1, {}};
        case 0x73: {
            Bytes r = {0, uint8_t(channel), 3, 2};
            r.insert(r.end(), m_decoders[size_t(channel)].begin(), m_decoders[size_t(channel)].end());
            for (int i = 0; i < 3; ++i) {
                const std::string name = kNames[i];
                r.push_back(uint8_t(name.size()));
                r.insert(r.end(), name.begin(), name.end());
            }
            return Reply{1, 1, r};
        }
        case 0x74:
            // Bytes 2..76 replace the addressed channel's 75-byte decoder block.
            if (payload.size() >= 77)
                m_decoders[size_t(channel)].assign(payload.begin() + 2, payload.begin() + 77);
            return Reply{1, 1, {}};
        default:
            return std::nullopt;
    }
}

std::optional<SimReply> IrdSimDevice::Handle(const SimPacket& packet) {
    // The optional reply is passed to AnswerTo together with the request packet.
    return AnswerTo(packet, Handle(packet.command, packet.payload));
}

}  // namespace nms::test
