/*
 * Simulates the output and TS-over-IP pages of the encoder types listed in kTypes. The constructor
 * looks up the type's two PageParams and builds the output block and the IP block that those pages
 * read, choosing layouts by PageParam. Handle answers 0x33, 0x34 and 0x40 only while the output
 * PageParam is not negative, and 0x58 and 0x59 only while the IP one is not negative. Sets
 * overwrite the stored blocks. Status builds each status poll and advances m_tick, so rates and an
 * alarm bit vary between polls.
 */
#include "encoder_output_sim.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace nms::test {
namespace {

struct TypePages {
    uint16_t type;
    int output;  // PageParam of the output page, -1 none
    int ipOut;   // PageParam of the TS-over-IP page, -1 none
};

// A value of -1 means the page is absent. It is the PageParam value, not the type, that selects
// the block layouts in the constructor and in Status.
constexpr TypePages kTypes[] = {
    {0x1101, -1, 1},  {0x1102, 2, 2},   {0x1808, 82, 82}, {0x1301, 80, 2},  {0x1302, 81, 81},
    {0x1303, 87, 87}, {0x1105, -1, 1},  {0x1115, 2, 2},   {0x1815, 82, 82}, {0x1855, 87, 87},
    {0x1401, -1, 82}, {0x2125, -1, 2},  {0x5106, -1, 82}, {0x5176, -1, 82}, {0x4122, -1, 97},
    {0x4107, -1, 97}, {0x4106, -1, 97}, {0x4203, 24, -1}, {0x4208, 85, 85}, {0x4202, 24, -1},
    {0x4256, 89, -1}, {0x4236, 88, -1},
};

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    // The parts are concatenated in the order given.
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// SDT and NIT inserted, every channel multiplexed, TS ID 1, ONID 1, 38.000 Mbit/s, a day and a bit of work;
// then the trailer byte.
std::vector<uint8_t> OutputBlock(int channels) {
    std::vector<uint8_t> b(45, 0);
    b[0] = 0x03;
    // Byte 1 is a bitmask of the first eight channels and byte 17 of the rest: 4 channels give
    // 0x0f, 12 give 0xff and 0x0f, and 16 give 0xff and 0xff.
    b[1] = uint8_t(channels >= 8 ? 0xff : (1u << channels) - 1);
    if (channels > 8)
        b[17] = uint8_t((1u << (channels - 8)) - 1);
    Put16(b, 2, 1);
    Put16(b, 4, 1);
    Put32(b, 9, 38000);
    Put32(b, 13, 93784);
    return b;
}

// The DVB-C block of the modulating encoders: 474 MHz, ATT 3.5 dB, 64QAM, 6.875 Msym/s.
std::vector<uint8_t> QamBlock() {
    std::vector<uint8_t> q(23, 0);
    Put32(q, 0, 474000);
    q[4] = 35;
    q[5] = 2;
    Put16(q, 6, 6875);
    return q;
}

// The RF block of one standard: 474 MHz, power 10.5 dB, first entries of the lists but 64QAM and 8K.
std::vector<uint8_t> RfBlock(int standard) {
    std::vector<uint8_t> r(55, 0);
    Put32(r, 0, 474000);
    // Standard 1 puts the power at byte 4 and the symbol rate at byte 6. Any other standard puts
    // the power at byte 5 and a 1 at byte 4.
    if (standard == 1) {
        Put16(r, 4, 105);
        Put16(r, 6, 6875);
        r[8] = 2;
        r[11] = 8;
    } else {
        Put16(r, 5, 105);
        r[7] = 2;
        r[13] = 1;
        r[4] = 1;
    }
    return r;
}

// The two-output block: 474 and 482 MHz, both outputs on, ATT 2.0 dB, power 10.5 dB, TS IDs 1 and 2.
std::vector<uint8_t> DualRfBlock() {
    std::vector<uint8_t> r(55, 0);
    Put16(r, 0, 105);
    r[2] = 0x03;
    r[3] = 6;
    Put32(r, 14, 474000);
    Put32(r, 18, 482000);
    r[30] = r[31] = 20;
    r[34] = r[35] = 0x04;
    Put16(r, 38, 1);
    Put16(r, 40, 2);
    Put16(r, 46, 1);
    Put16(r, 48, 1);
    return r;
}

// Destination n at 239.1.1.n:1234 + n, the first enabled; the device at 192.168.1.20.
std::vector<uint8_t> IpRecords(int count) {
    // Records are 159 bytes each. Destination n (counted from 1) gets port 1234 + n, and only the
    // first is flagged at byte 146. The device-wide addresses written afterwards all fall inside
    // the first record.
    std::vector<uint8_t> b(size_t(159 * count), 0);
    for (int i = 0; i < count; ++i) {
        const size_t r = size_t(159 * i);
        PutText(b, r, "239.1.1." + std::to_string(i + 1));
        b[r + 32] = 239, b[r + 33] = 1, b[r + 34] = 1, b[r + 35] = uint8_t(i + 1);
        Put16(b, r + 100, uint16_t(1235 + i));
        b[r + 146] = i == 0;
    }
    PutText(b, 36, "192.168.001.001");
    PutText(b, 68, "255.255.255.000");
    PutText(b, 102, "192.168.1.20");
    const uint8_t local[] = {192, 168, 1, 20, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(b.data() + 134, local, sizeof local);
    Put16(b, 144, 5000);
    const uint8_t gwMask[] = {192, 168, 1, 1, 255, 255, 255, 0};
    std::memcpy(b.data() + 148, gwMask, sizeof gwMask);
    return b;
}

std::vector<uint8_t> IpBlock(int count) {
    // This is a single 287-byte block: the count at byte 0, the device addresses and MAC from byte
    // 8, then 15-byte destination entries from byte 47. Sixteen entries end at byte 278.
    std::vector<uint8_t> b(287, 0);
    b[0] = uint8_t(count);
    const uint8_t local[] = {192, 168, 1, 20, 192, 168, 1, 1, 255, 255, 255, 0};
    std::memcpy(b.data() + 8, local, sizeof local);
    Put16(b, 20, 5000);
    const uint8_t mac[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(b.data() + 22, mac, sizeof mac);
    for (int i = 0; i < count; ++i) {
        const size_t at = size_t(47 + 15 * i);
        b[at] = 239, b[at + 1] = 1, b[at + 2] = 1, b[at + 3] = uint8_t(i + 1);
        Put16(b, at + 4, uint16_t(1235 + i));
        b[at + 6] = i == 0;
    }
    return b;
}

}  // namespace

bool EncoderOutputSimDevice::Serves(uint16_t type) {
    return std::any_of(std::begin(kTypes), std::end(kTypes),
                       [type](const TypePages& t) { return t.type == type; });
}

EncoderOutputSimDevice::EncoderOutputSimDevice(uint16_t type) : m_type(type) {
    for (const TypePages& t : kTypes)
        if (t.type == type) {
            m_outputParam = t.output;
            m_ipParam = t.ipOut;
        }
    const std::vector<uint8_t> zeros7(7, 0);
    // The 87 and 88 layouts start with eight bytes holding the channel count, which a 0x34 write
    // leaves alone. The 24 and 85 layouts put a standard byte at 45, ahead of the modulation
    // block.
    switch (m_outputParam) {
        case 82:
            m_b = 8;
            m_output = OutputBlock(8);
            break;
        case 87: {
            const int count = type == 0x1855 ? 12 : 16;
            m_output = Join({{uint8_t(count)}, zeros7, OutputBlock(count)});
            break;
        }
        case 88:
            m_output = Join({{12, 0, 0, 0, 0, 0, 0, 0}, OutputBlock(12), RfBlock(0)});
            break;
        case 89:
            m_b = 8, m_c = 2;  // eight channels, DTMB
            m_output = Join({OutputBlock(8), DualRfBlock()});
            break;
        case 24:
            // The SD model in DVB-C, the HD model in DTMB.
            m_output = type == 0x4203 ? Join({OutputBlock(4), {1}, QamBlock()})
                                      : Join({OutputBlock(4), {2}, RfBlock(2)});
            break;
        case 85: {
            m_output = Join({OutputBlock(8), {1}, QamBlock()});
            const uint8_t ip[] = {192, 168, 1, 30, 0x04, 0xd2, 0x00, 0x12, 0x09, 0x10, 0x07, 0x33};
            // These twelve bytes overwrite bytes 18-29 of the assembled output block.
            std::memcpy(m_output.data() + 18, ip, sizeof ip);
            break;
        }
        case 80:
        case 2:
            m_output = OutputBlock(4);
            break;
        case 81:
            m_output = OutputBlock(8);
            break;
        default:
            break;
    }
    // PageParam 1 gives one destination record, 2 gives four, 87 gives the single-block layout,
    // and any other non-negative value gives eight.
    switch (m_ipParam) {
        case 1:
            m_ipOut = IpRecords(1);
            break;
        case 2:
            m_ipOut = IpRecords(4);
            if (type == 0x2125)
                m_ipOut[147] = 1;  // the gateway sends one stream per destination
            break;
        case 87:
            m_ipOut = IpBlock(type == 0x1855 ? 12 : 16);
            break;
        case -1:
            break;
        default:
            m_ipOut = IpRecords(8);
    }
}

std::vector<uint8_t> EncoderOutputSimDevice::Status() {
    const unsigned t = m_tick++;
    std::vector<uint8_t> s(70, 0);
    // The bitrate at byte 1 is 38000 + (t*137) % 900, so ticks 0 and 1 give 38000 and 38137.
    Put32(s, 1, 38000 + (t * 137) % 900);
    const bool greenWhenSet = m_outputParam == 2 || m_outputParam == 80;
    // Every few polls channel 2 shows an alarm.
    const uint8_t alarm = t % 4 == 3 ? 0x02 : 0x00;
    // On the greenWhenSet models, the five lamps are set and the alarm clears bit 1, giving 0x1f
    // normally and 0x1d on alarm ticks. The other models show 0x00 or 0x02.
    s[5] = greenWhenSet ? uint8_t(0x1f & ~alarm) : alarm;
    // The inputs are fine: their lamps go green when set on some models, when clear on others.
    s[6] = (m_outputParam == 24 || m_outputParam == 81) ? 0x01 : 0x00;
    // The counted layouts clear byte 5 and move the alarm to byte 18, while byte 13 counts up by 2
    // per poll from the output block's starting value.
    if (m_outputParam == 87 || m_outputParam == 88) {
        s[5] = 0x00;
        s[7] = 0x01;
        Put32(s, 13, 93784 + 2 * t);
        s[18] = alarm;
        s[19] = 0x00;
    }
    if (m_outputParam == 89) {
        // Eight per-channel rates sit at bytes 9-40, each cycling through 7 steps, and a total at
        // byte 49 cycles in steps of 53 modulo 500.
        for (int i = 0; i < 8; ++i)
            Put32(s, size_t(9 + 4 * i), 4000 + 10 * uint32_t(i) + t % 7);
        Put32(s, 49, 19000 + (t * 53) % 500);
    }
    // Twelve rates at bytes 22-69 fill the status up to its last byte.
    if (m_type == 0x1855)
        for (int i = 0; i < 12; ++i)
            Put32(s, size_t(22 + 4 * i), 3000 + 10 * uint32_t(i) + t % 5);
    return s;
}

std::optional<EncoderOutputSimDevice::Reply> EncoderOutputSimDevice::Handle(uint8_t command,
                                                                            const Bytes& payload) {
    if (m_outputParam >= 0) {
        switch (command) {
            case 0x33:
                return Reply{m_b, m_c, m_output};
            case 0x34: {
                // The counted models keep their count and standard: the request carries zeros there.
                const size_t keep = (m_outputParam == 87 || m_outputParam == 88) ? 8 : 0;
                // A payload no longer than the kept prefix changes nothing. A longer one grows the
                // block if needed and is copied from the end of the prefix on.
                if (payload.size() > keep) {
                    if (m_output.size() < payload.size())
                        m_output.resize(payload.size());
                    std::copy(payload.begin() + long(keep), payload.end(), m_output.begin() + long(keep));
                    if (m_outputParam == 24 || m_outputParam == 85)
                        m_output.resize(payload.size());  // the standard byte decides what follows
                }
                return Reply{};
            }
            case 0x40:
                return Reply{m_b, m_c, Status()};
            default:
                break;
        }
    }
    if (m_ipParam >= 0) {
        // The IP Get returns the whole stored block, in either the record layout or the
        // single-block layout.
        if (command == 0x58)
            return Reply{1, 1, m_ipOut};
        if (command == 0x59) {
            // The IP write never resizes the block: a longer payload is cut to the block's size,
            // and a shorter one overwrites only the front.
            const size_t n = std::min(payload.size(), m_ipOut.size());
            std::copy_n(payload.begin(), n, m_ipOut.begin());
            return Reply{};
        }
    }
    return std::nullopt;
}

std::optional<SimReply> EncoderOutputSimDevice::Handle(const SimPacket& packet) {
    return AnswerTo(packet, Handle(packet.command, packet.payload));
}

}  // namespace nms::test
