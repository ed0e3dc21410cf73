/*
 * Simulates the scrambler devices by type code. The constructor builds each type's byte images:
 * settings or CAS block, program records, masks, PID marks, AC tables, and TS and CW blocks.
 * Handle sends each request to one of three command tables: QamScrambler for 0x3102, StandAlone
 * for 0x3101 and SasModulator for the other served types. Read commands copy these images into
 * replies, and write commands copy request bytes back over them, so the accessors show what a page
 * wrote. AcPage keeps its read counter across calls, the quirk flags bend chosen answers, and
 * m_tick and m_writes advance with every status poll and block write.
 */
#include "scrambler_device_sim.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "psi_sections.h"

namespace nms::test {
namespace {

// Program names: the constructors use entries 0..2 by program index, and SasRecord picks one by
// record number modulo 4.
const char* const kNames[] = {"NEWS-1", "NEWS-2", "Sports HD", "Movie"};

// A CAS slot of the scramblers' settings blocks (214 bytes).
void FillSlot(std::vector<uint8_t>& b, size_t at, int slot) {
    // Only slot 0 gets 1 in its first byte. The four slots sit at 0, 214, 428 and 642 and end at
    // 856, where the program masks begin.
    b[at] = slot == 0 ? 1 : 0;
    b[at + 1] = 0x5a;  // carried as read
    // The fields at 3, 7, 13, 209 and 211 are big-endian. The four words at 15..22 are
    // little-endian and count from 0x1000 + 0x10 x slot, so slot 1's second word is 0x1012.
    Put32Be(b, at + 3, 0x4ad00000u + uint32_t(slot));
    Put16Be(b, at + 7, uint16_t(slot + 1));
    b[at + 9] = 127, b[at + 10] = 0, b[at + 11] = 0, b[at + 12] = uint8_t(10 + slot);
    Put16Be(b, at + 13, uint16_t(5000 + slot));
    for (int p = 1; p <= 4; ++p)
        Put16(b, at + 13 + 2 * size_t(p), uint16_t(0x1000 + 0x10 * slot + p));
    Put16(b, at + 207, uint16_t(0x200 + slot));
    Put16Be(b, at + 209, uint16_t(6000 + slot));
    Put16Be(b, at + 211, uint16_t(6100 + slot));
    b[at + 213] = uint8_t(slot & 1);
}

// An AC table image of the 2-byte-count form with two entries.
std::vector<uint8_t> AcImage(int table) {
    // Two 1024-byte halves, as AcPage serves them. A big-endian entry count sits at 0..1, and
    // entries start at byte 2: a length byte, the name, then 3 and three data bytes. For table 1,
    // "AC1-1" fills bytes 2..11 and "AC1-2" fills bytes 12..21.
    std::vector<uint8_t> b(2048, 0);
    const std::string n1 = "AC" + std::to_string(table) + "-1", n2 = "AC" + std::to_string(table) + "-2";
    size_t pos = 2;
    for (const std::string& name : {n1, n2}) {
        b[pos++] = uint8_t(name.size());
        PutText(b, pos, name);
        pos += name.size();
        b[pos++] = 3;
        b[pos++] = uint8_t(table);
        b[pos++] = 0xa5;
        // The last data byte is the name's final character, '1' or '2', so the two entries differ.
        b[pos++] = uint8_t(name.back());
    }
    Put16Be(b, 0, 2);
    return b;
}

}  // namespace

// The same list routes Handle: 0x3101 and 0x3102 have their own command tables, and the other
// types go to SasModulator.
bool ScramblerSimDevice::Serves(uint16_t type) {
    switch (type) {
        case 0x3102:  // ASI QAM modulator with scrambler
        case 0x3101:  // ASI scrambler
        case 0x4144:  // the scrambling QAM modulators and multiplexers
        case 0x4164:
        case 0x4154:
        case 0x4125:
        case 0x3104:
        case 0x3105:
        case 0x4117:
        case 0x4236:
        case 0x4208:
        case 0x4153:
            return true;
        default:
            return false;
    }
}

// Each accepted text sets one field and returns true. Unknown text leaves quirks untouched and
// returns false.
bool ScramblerSimDevice::ParseQuirk(const std::string& text, Quirks* quirks) {
    if (text == "misnumber") {
        quirks->misnumber = true;
    } else if (text == "two-channel") {
        quirks->twoChannel = true;
    } else if (text == "long-ac") {
        quirks->longAc = true;
    } else if (text.rfind("silent-program:", 0) == 0) {
        // The 15-character prefix is cut off. The checks allow only digits with one dot that has a
        // digit on each side, in at most 6 characters, so stoi cannot overflow. For example,
        // "silent-program:1.7" gives channel 1 and index 7.
        const std::string at = text.substr(15);
        const size_t dot = at.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 >= at.size() || at.size() > 6 ||
            at.find_first_not_of("0123456789.") != std::string::npos ||
            at.find('.', dot + 1) != std::string::npos)
            return false;
        quirks->silentChannel = std::stoi(at.substr(0, dot));
        quirks->silentIndex = std::stoi(at.substr(dot + 1));
        // Only digits pass, so neither value can be negative. A channel above 3 or an index above
        // 255 rejects the quirk.
        return quirks->silentChannel <= 3 && quirks->silentIndex <= 255;
    } else if (text.rfind("ac-steps:", 0) == 0 && text.size() > 9 &&
               text.find_first_not_of("0123456789", 9) == std::string::npos && text.size() <= 12) {
        // "ac-steps:" is 9 characters, and the test above allows one to three digits after it.
        // "ac-steps:12" gives 12, and at most 999 reaches the range check.
        quirks->acSteps = std::stoi(text.substr(9));
        return quirks->acSteps <= 255;
    } else {
        return false;
    }
    return true;
}

// AC images are built for every type, and InitSas replaces them for the modulator types. The 1024
// mark bytes hold one bit per PID for 8192 PIDs, most significant bit first.
ScramblerSimDevice::ScramblerSimDevice(uint16_t type, const Quirks& quirks) : m_type(type), m_quirks(quirks) {
    for (int t = 0; t < 4; ++t)
        m_ac[size_t(t)] = AcImage(t + 1);
    m_marks.assign(1024, 0);
    // The QAM scrambler block is 1249 bytes. The four slots fill 0..855, program p's mask is 4
    // little-endian bytes at 856 + 4p, and the shared fields start at 1112.
    if (type == 0x3102) {
        m_block.assign(1249, 0);
        for (int s = 0; s < 4; ++s)
            FillSlot(m_block, size_t(214 * s), s);
        Put16Be(m_block, 1112, 10);  // encrypt period
        m_block[1114] = 3;
        Put16(m_block, 1115, 0x0101);  // TS ID
        m_block[1117] = 0x77;          // carried as read
        Put16(m_block, 1119, 1234);
        // Three 267-byte records. Byte 0 is 0x11, the name is at 1, the service id (101..103) at
        // 65, two PIDs at 71 and 75, and the stream count at 77. Five-byte streams start at 82,
        // each a type byte with its PID at +3; program 2 gets three streams.
        for (int p = 0; p < 3; ++p) {
            std::vector<uint8_t> r(267, 0);
            r[0] = 0x11;
            PutText(r, 1, kNames[p]);
            Put16(r, 65, uint16_t(101 + p));
            Put16(r, 71, uint16_t(0x100 * (p + 1)));
            Put16(r, 75, uint16_t(0x100 * (p + 1) + 1));
            r[77] = p == 2 ? 3 : 2;
            for (int e = 0; e < r[77]; ++e) {
                r[size_t(82 + 5 * e)] = e == 0 ? 0x02 : 0x04;
                Put16(r, size_t(82 + 5 * e + 3), uint16_t(0x100 * (p + 1) + 1 + e));
            }
            r[200] = 0x33;  // carried as read
            m_programs.push_back(r);
        }
        // One mask per program, in m_programs order. They must stay equal to the block bytes at
        // 856, which command 0x25 re-reads.
        m_masks = {0x1, 0x0, 0x2};
        for (size_t p = 0; p < m_masks.size(); ++p)
            for (size_t i = 0; i < 4; ++i)
                m_block[856 + 4 * p + i] = uint8_t(m_masks[p] >> (8 * i));
        // Program 2's audio carries the cross.
        const uint16_t pid = 0x202;
        // PID 0x202 is 514, which is byte 64, bit 0x80 >> 2 = 0x20.
        m_marks[pid / 8] |= uint8_t(0x80 >> (pid % 8));
    }
    // InitSas runs between the two fixed layouts, and only for the modulator types. It replaces
    // m_ac and fills the channel, CAS and output state.
    if (type != 0x3101 && type != 0x3102 && Serves(type))
        InitSas();
    if (type == 0x3101) {
        // The stand-alone block is 1121 bytes with the same four slots. Only the low byte of each
        // mask is written at 856 + 4p.
        m_block.assign(1121, 0);
        for (int s = 0; s < 4; ++s)
            FillSlot(m_block, size_t(214 * s), s);
        for (size_t i = 0; i < 4; ++i)
            m_block[1112 + i] = uint8_t(38500u >> (8 * i));  // 38.500 Mbps
        m_block[1116] = 0x42;                                // carried as read
        Put16Be(m_block, 1118, 20);
        m_block[1120] = 2;
        m_masks = {0x1, 0x0};
        for (size_t p = 0; p < m_masks.size(); ++p)
            m_block[856 + 4 * p] = uint8_t(m_masks[p]);
        // Two 135-byte records. The service id (201 or 202) is at 0, PIDs at 2 and 4, the name at
        // 6 and the stream count at 38. Three-byte streams start at 39, each a type then a PID.
        for (int p = 0; p < 2; ++p) {
            std::vector<uint8_t> r(135, 0);
            Put16(r, 0, uint16_t(201 + p));
            Put16(r, 2, uint16_t(0x100 * (p + 1)));
            Put16(r, 4, uint16_t(0x100 * (p + 1) + 1));
            PutText(r, 6, kNames[p]);
            r[38] = 2;
            for (int e = 0; e < 2; ++e) {
                r[size_t(39 + 3 * e)] = e == 0 ? 0x1b : 0x0f;
                Put16(r, size_t(39 + 3 * e + 1), uint16_t(0x100 * (p + 1) + 1 + e));
            }
            r[134] = 0x66;  // carried as read
            m_programs.push_back(r);
        }
        // Command 0x40 sends the 66-byte TS block and 0x42 the 832-byte CW table; 0x41 and 0x43
        // take them back.
        m_ts.assign(66, 0);
        Put16(m_ts, 0, 0x0321);
        m_ts[4] = 0x04;  // SDT off
        m_ts[10] = 0x5c;
        m_cw.assign(832, 0);
        m_cw[0] = 1, m_cw[1] = 1;
        // Programs 1 and 2 get eight counting bytes each, at 64..71 and 72..79.
        for (int p = 1; p <= 2; ++p)
            for (int i = 0; i < 8; ++i)
                m_cw[size_t(56 + 8 * p + i)] = uint8_t(0x10 * p + i);
        const uint16_t pid = 0x202;
        m_marks[pid / 8] |= uint8_t(0x80 >> (pid % 8));
    }
}

// 0x3102 and 0x3101 are tested before Serves, because Serves is also true for them. A type Serves
// rejects gets no reply to any command.
std::optional<ScramblerSimDevice::Reply> ScramblerSimDevice::Handle(uint8_t command, uint8_t b, uint8_t c,
                                                                    const Bytes& payload) {
    if (m_type == 0x3102)
        return QamScrambler(command, b, c, payload);
    if (m_type == 0x3101)
        return StandAlone(command, b, c, payload);
    if (Serves(m_type))
        return SasModulator(command, b, c, payload);
    return std::nullopt;
}

// Tables 1..4 and halves 1..2 are 1-based here. Other values still get a 1026-byte reply that
// echoes them, with zero data.
ScramblerSimDevice::Reply ScramblerSimDevice::AcPage(uint8_t table, uint8_t half) {
    // The header counts the pages of a read (b, odd for a first half in the pages' orders) and says how
    // many the read has (c).
    // (1, 1) begins a read, except inside a misnumbered one, which may come back to it.
    const bool begins = table == 1 && half == 1 && (!m_quirks.misnumber || m_acStep >= m_quirks.acSteps);
    m_acStep = begins ? 1 : m_acStep + 1;
    // With acSteps 8 on a misnumbering 0x3102, (1,1) gives step 1. Then (1,2) gives step 2 but is
    // answered once as (1,1). A following (1,1) request gives step 3, because 2 < 8, instead of
    // restarting the read.
    if (m_quirks.misnumber && m_type == 0x3102 && m_acStep == 2 && !m_acMisnumbered) {
        m_acMisnumbered = true;
        table = 1, half = 1;
    }
    Reply r;
    r.b = uint8_t(m_acStep);
    r.c = uint8_t(m_quirks.acSteps);
    // Two header bytes plus one 1024-byte half of the table image.
    r.payload.assign(1026, 0);
    r.payload[0] = table;
    r.payload[1] = half;
    if (table >= 1 && table <= 4 && half >= 1 && half <= 2) {
        const Bytes& image = m_ac[size_t(table - 1)];
        std::copy(image.begin() + (half - 1) * 1024, image.begin() + half * 1024, r.payload.begin() + 2);
    }
    return r;
}

std::optional<ScramblerSimDevice::Reply> ScramblerSimDevice::QamScrambler(uint8_t command, uint8_t b, uint8_t,
                                                                          const Bytes& payload) {
    Reply r;
    switch (command) {
        case 0x20:
            return r;
        case 0x21: {
            const int n = int(m_programs.size());
            // A one-byte payload names the program. An empty payload, or one of two or more bytes,
            // asks for program 1.
            int i = payload.empty() ? 1 : payload.size() >= 2 ? 1 : payload[0];
            // Only the first request for program 3 becomes program 1. The flag makes later
            // requests for program 3 answer normally.
            if (m_quirks.misnumber && i == 3 && !m_programMisnumbered) {
                m_programMisnumbered = true;
                i = 1;
            }
            r.payload = {uint8_t(i), uint8_t(n)};
            // An unknown index still gets a reply of 2 + 4 + 267 bytes, zero after the header, the
            // same size as a real one.
            if (n == 0 || i < 1 || i > n) {
                r.payload.resize(2 + 4 + 267, 0);
                return r;
            }
            Append32(r.payload, m_masks[size_t(i - 1)]);
            r.payload.insert(r.payload.end(), m_programs[size_t(i - 1)].begin(),
                             m_programs[size_t(i - 1)].end());
            return r;
        }
        case 0x24:
            r.payload = m_block;
            return r;
        case 0x37:
            r.payload = m_marks;
            return r;
        case 0x50:
            if (payload.size() < 2)
                return std::nullopt;
            return AcPage(payload[0], payload[1]);
        case 0x25:
            // A short write leaves the block untouched but still counts in m_writes.
            if (payload.size() >= m_block.size()) {
                std::copy(payload.begin(), payload.begin() + long(m_block.size()), m_block.begin());
                // Masks are re-read little-endian from 856 + 4p, so Masks() follows the written
                // block. Mask 0x2 is read from bytes 02 00 00 00.
                for (size_t p = 0; p < m_masks.size(); ++p)
                    m_masks[p] = uint32_t(m_block[856 + 4 * p]) | uint32_t(m_block[857 + 4 * p]) << 8 |
                                 uint32_t(m_block[858 + 4 * p]) << 16 | uint32_t(m_block[859 + 4 * p]) << 24;
            }
            ++m_writes;
            return r;
        case 0x23:
            // Byte 0 is the 1-based program number, and the 267 record bytes follow it.
            if (payload.size() >= 268 && payload[0] >= 1 && payload[0] <= m_programs.size())
                std::copy(payload.begin() + 1, payload.begin() + 268,
                          m_programs[size_t(payload[0] - 1)].begin());
            return r;
        case 0x38:
            if (payload.size() >= 1024)
                std::copy(payload.begin(), payload.begin() + 1024, m_marks.begin());
            return r;
        case 0x51:
            // Byte 0 is the table (1..4) and byte 1 the half (1..2); the next 1024 bytes replace
            // that half.
            if (payload.size() >= 1026 && payload[0] >= 1 && payload[0] <= 4 && payload[1] >= 1 &&
                payload[1] <= 2)
                std::copy(payload.begin() + 2, payload.begin() + 1026,
                          m_ac[size_t(payload[0] - 1)].begin() + (payload[1] - 1) * 1024);
            return r;
        case 0x26: {
            ++m_tick;
            // At tick 3 the rate is 25000 + 30 = 25030, sent as 0x61 0xC6. An odd tick puts 2 in
            // the fourth byte. The rate cycles through 25000..25060 every 7 polls.
            const uint16_t rate = uint16_t(25000 + (m_tick % 7) * 10);
            r.payload = {0x11, uint8_t(rate >> 8), uint8_t(rate), uint8_t(m_tick & 1 ? 2 : 0), 0, 0, 0};
            return r;
        }
        default:
            return std::nullopt;
    }
    (void)b;
}

// Several commands are answered under both a 0x2x and a 0x3x code.
std::optional<ScramblerSimDevice::Reply> ScramblerSimDevice::StandAlone(uint8_t command, uint8_t, uint8_t,
                                                                        const Bytes& payload) {
    Reply r;
    switch (command) {
        case 0x20:
        case 0x30:
            return r;
        case 0x21:
        case 0x31: {
            const int n = int(m_programs.size());
            // The program number comes from byte 1; a payload under two bytes asks for program 1.
            const int k = payload.size() >= 2 ? payload[1] : 1;
            r.b = uint8_t(k);
            r.c = uint8_t(n);
            r.payload = {1, uint8_t(k), uint8_t(n)};
            // An out-of-range number gets only the 3-byte payload, without the padding
            // QamScrambler adds.
            if (k < 1 || k > n)
                return r;
            Append32(r.payload, m_masks[size_t(k - 1)]);
            r.payload.insert(r.payload.end(), m_programs[size_t(k - 1)].begin(),
                             m_programs[size_t(k - 1)].end());
            return r;
        }
        case 0x24:
            r.payload = m_block;
            return r;
        case 0x22:
            if (payload.size() < 2)
                return std::nullopt;
            return AcPage(payload[0], payload[1]);
        case 0x40:
            // 66 + 1024 = 1090 bytes, the same layout command 0x41 reads back.
            r.payload = m_ts;
            r.payload.insert(r.payload.end(), m_marks.begin(), m_marks.end());
            return r;
        case 0x42:
            r.payload = m_cw;
            return r;
        case 0x25:
            // Masks are not re-read here, so Masks() keeps the constructor's values after a block
            // write.
            if (payload.size() >= m_block.size())
                std::copy(payload.begin(), payload.begin() + long(m_block.size()), m_block.begin());
            ++m_writes;
            return r;
        case 0x41:
            if (payload.size() >= 1090) {
                std::copy(payload.begin(), payload.begin() + 66, m_ts.begin());
                std::copy(payload.begin() + 66, payload.begin() + 1090, m_marks.begin());
            }
            return r;
        case 0x43:
            if (payload.size() >= 832)
                std::copy(payload.begin(), payload.begin() + 832, m_cw.begin());
            return r;
        case 0x2f:
            // Byte 0 is the program number and byte 1 is skipped; 135 record bytes follow from
            // byte 2.
            if (payload.size() >= 137 && payload[0] >= 1 && payload[0] <= m_programs.size())
                std::copy(payload.begin() + 2, payload.begin() + 137,
                          m_programs[size_t(payload[0] - 1)].begin());
            return r;
        case 0x23:
        case 0x33:
            if (payload.size() >= 1026 && payload[0] >= 1 && payload[0] <= 4 && payload[1] >= 1 &&
                payload[1] <= 2)
                std::copy(payload.begin() + 2, payload.begin() + 1026,
                          m_ac[size_t(payload[0] - 1)].begin() + (payload[1] - 1) * 1024);
            return r;
        case 0x2d:
            // Until 0x2e stores a non-empty CAT, the generated one is sent.
            r.payload = m_cat.empty() ? nms::testing::MakeCat(2) : m_cat;
            return r;
        case 0x29: {
            // The reply starts with 1 and the requested index (default 1), followed by the stored
            // or generated PMT.
            r.payload = {1, payload.size() >= 2 ? payload[1] : uint8_t(1)};
            const Bytes pmt = m_pmt.empty() ? nms::testing::MakePmt(0x11) : m_pmt;
            r.payload.insert(r.payload.end(), pmt.begin(), pmt.end());
            return r;
        }
        case 0x2e:
            m_cat = payload;
            return r;
        case 0x2a:
            // The first two bytes are dropped. A payload of two bytes or fewer keeps the previous
            // PMT.
            if (payload.size() > 2)
                m_pmt.assign(payload.begin() + 2, payload.end());
            return r;
        case 0x26: {
            ++m_tick;
            const uint16_t rate = uint16_t(25000 + (m_tick % 7) * 10);
            // The first byte is 0x3f on odd ticks and 0x1f on even ones; the rate cycles as in
            // QamScrambler.
            r.payload = {uint8_t(0x0f | (m_tick & 1 ? 0x30 : 0x10)), uint8_t(rate >> 8), uint8_t(rate)};
            return r;
        }
        default:
            return std::nullopt;
    }
}

// The variant picks the layouts in InitSas and SasModulator: 102 uses output records, 88 an AC
// index table, 0 uses 322-byte entries without headers, and any other value 283-byte records with
// a 2-byte header. Unlisted types, including 0x4154 and 0x3105, get 17.
int ScramblerSimDevice::SasVariant(uint16_t type) {
    switch (type) {
        case 0x4144:
            return 0;
        case 0x4164:
            return 18;
        case 0x4125:
            return 35;
        case 0x3104:
            return 19;
        case 0x4117:
            return 98;
        case 0x4236:
        case 0x4208:
            return 88;
        case 0x4153:
            return 102;
        default:
            return 17;
    }
}

// A program record of the scrambling modulators (283 bytes; the 322-byte entry and the 286-byte record
// carry the same fields, the latter three bytes further on): name, ids, two streams and their codes.
static std::vector<uint8_t> SasRecord(size_t size, int shift, int number, uint8_t channelBits,
                                      uint32_t codes) {
    // The shift moves every field but byte 0. The service id (301 + number) is at 67 + shift, the
    // codes are 4 little-endian bytes at 90 + shift, and two 5-byte streams start at 98 + shift.
    std::vector<uint8_t> r(size, 0);
    const size_t s = size_t(shift);
    r[0] = channelBits;
    PutText(r, 33 + s, kNames[number % 4]);
    Put16(r, 67 + s, uint16_t(301 + number));
    Put16(r, 71 + s, uint16_t(0x500 + 0x10 * number));
    Put16(r, 75 + s, uint16_t(0x501 + 0x10 * number));
    r[77 + s] = 2;
    r[78 + s] = 1;  // AC index of CAS 1
    Put16(r, 82 + s, uint16_t(0x1500 + number));
    for (int i = 0; i < 4; ++i)
        r[90 + s + size_t(i)] = uint8_t(codes >> (8 * i));
    for (int e = 0; e < 2; ++e) {
        r[98 + s + 5 * size_t(e)] = e == 0 ? 0x02 : 0x04;
        Put16(r, 98 + s + 5 * size_t(e) + 3, uint16_t(0x501 + 0x10 * number + e));
    }
    return r;
}

void ScramblerSimDevice::InitSas() {
    m_variant = SasVariant(m_type);
    // Four 44-byte slots fill 0..175, and the shared fields run from 176 to the last byte, 201.
    m_casBlock.assign(202, 0);
    for (int slot = 0; slot < 4; ++slot) {
        const size_t at = size_t(44 * slot);
        m_casBlock[at] = slot == 0 ? 1 : 0;
        Put32Be(m_casBlock, at + 1, 0x4ad00000u + uint32_t(slot));
        Put16Be(m_casBlock, at + 5, uint16_t(slot + 1));
        m_casBlock[at + 7] = 127, m_casBlock[at + 10] = uint8_t(20 + slot);
        Put16(m_casBlock, at + 11, uint16_t(5000 + slot));
        Put16(m_casBlock, at + 13, uint16_t(0x300 + slot));
        Put16Be(m_casBlock, at + 15, uint16_t(6000 + slot));
        Put16Be(m_casBlock, at + 17, uint16_t(6100 + slot));
        m_casBlock[at + 19] = uint8_t(slot & 1);
        m_casBlock[at + 30] = 0x3c;  // carried as read
    }
    Put16(m_casBlock, 176, 15);
    m_casBlock[178] = 1;
    m_casBlock[190] = 0x7e;
    m_casBlock[200] = 0xab, m_casBlock[201] = 0xcd;  // the trailing word
    for (int t = 0; t < 4; ++t) {
        std::vector<uint8_t> img(2048, 0);
        // Bytes 0..1 hold the big-endian count of bytes used, byte 2 the entry count, and entries
        // start at 3. Two plain 9-byte entries give 21. Six long 257-byte entries give 1545, which
        // runs into the second half.
        size_t pos = 3;
        const int entries = m_quirks.longAc ? 6 : 2;
        for (int k = 1; k <= entries; ++k) {
            const std::string name = "AC" + std::to_string(t + 1) + "-" + std::to_string(k);
            img[pos++] = uint8_t(name.size());
            PutText(img, pos, name);
            pos += name.size();
            if (m_quirks.longAc) {
                img[pos++] = 250;
                for (int j = 0; j < 250; ++j)
                    img[pos++] = uint8_t(0x10 * k + j);
                continue;
            }
            img[pos++] = 2;
            img[pos++] = uint8_t(t);
            img[pos++] = uint8_t(k);
        }
        Put16Be(img, 0, uint16_t(pos));
        img[2] = uint8_t(entries);
        m_ac[size_t(t)] = img;
    }
    // This early return leaves m_channels and m_headers empty, so program requests go through the
    // output records.
    if (m_variant == 102) {
        // Two modules; program 0 on outputs 1 and 2 and scrambled, program 1 on output 2 in the clear.
        std::vector<uint8_t> a = SasRecord(286, 3, 0, 0, 0x5);
        Put32(a, 0, 0x00010003u);
        std::vector<uint8_t> b = SasRecord(286, 3, 1, 0, 0);
        Put32(b, 0, 0x00000002u);
        m_outputRecords = {a, b};
        return;
    }
    if (m_variant == 88) {
        // AC index bytes 0, 4 and 8 become 0, 1 and 0, and the channels stay empty.
        for (int p = 0; p < 3; ++p)
            m_acIndexes[size_t(4 * p)] = uint8_t(p % 2);
        return;
    }
    // Only variant 0 uses the 322-byte entries and the channel numbers in byte 0.
    const bool entries = m_variant == 0;
    const size_t size = entries ? 322 : 283;
    // Channel A: a program with its video checked, a program with both streams crossed; channel B: one
    // program in the clear. Byte 0 as the page writes it back (channel bit, bit 4 with a check mark).
    m_channels[0] = {SasRecord(size, 0, 0, entries ? 1 : 0x11, 0x1),
                     SasRecord(size, 0, 1, entries ? 2 : 0x01, 0xA)};
    // Channels C and D stay empty.
    m_channels[1] = {SasRecord(size, 0, 2, entries ? 0 : 0x02, 0x0)};
    // Byte 0 set to 0x05 (bits 0 and 2) puts channel A's second record on A and C as well. Variant
    // 0 is left as it is.
    if (m_quirks.twoChannel && !entries)
        m_channels[0][1][0] = 0x05;
    // One {0x40 + c, 0x01} header per record, so header i pairs with record i. Only non-zero
    // variants send them.
    for (int c = 0; c < 4; ++c)
        m_headers[size_t(c)].assign(m_channels[size_t(c)].size(), {uint8_t(0x40 + c), 0x01});
}

std::optional<ScramblerSimDevice::Reply> ScramblerSimDevice::SasModulator(uint8_t command, uint8_t, uint8_t,
                                                                          const Bytes& payload) {
    Reply r;
    switch (command) {
        case 0x24:
            // A 16-byte prefix comes before the CAS block. For variant 88, command 0x25 skips the
            // same prefix; the others expect the block at byte 0.
            r.payload.assign(16, 0);
            if (m_variant == 102)
                r.payload[1] = 2;
            for (int c = 0; c < 4 && m_variant == 0; ++c)
                r.payload[size_t(4 * c)] = uint8_t(c + 1);
            r.payload.insert(r.payload.end(), m_casBlock.begin(), m_casBlock.end());
            return r;
        case 0x25: {
            const size_t skip = m_variant == 88 ? 16 : 0;
            if (payload.size() >= skip + 202)
                std::copy(payload.begin() + long(skip), payload.begin() + long(skip + 202),
                          m_casBlock.begin());
            ++m_writes;
            r.payload = {0};
            return r;
        }
        case 0x50: {
            // Table 0..3 and half 0..1 are zero-based here, unlike AcPage. Any other value gets no
            // reply.
            if (payload.size() < 2 || payload[0] > 3 || payload[1] > 1)
                return std::nullopt;
            r.payload = {payload[0], payload[1]};
            const Bytes& img = m_ac[payload[0]];
            r.payload.insert(r.payload.end(), img.begin() + payload[1] * 1024,
                             img.begin() + (payload[1] + 1) * 1024);
            return r;
        }
        case 0x51:
            if (payload.size() < 1026 || payload[0] > 3 || payload[1] > 1)
                return std::nullopt;
            std::copy(payload.begin() + 2, payload.begin() + 1026,
                      m_ac[payload[0]].begin() + payload[1] * 1024);
            // The accept names the table and the half it took: 00 00 00, then 00 01 00.
            r.payload = {payload[0], payload[1], 0};
            return r;
        case 0x20: {
            // Only the low two bits choose the channel, so the index stays inside m_channels.
            const uint8_t c = payload.empty() ? 0 : payload[0] & 3;
            r.payload = {c, 0, 0, uint8_t(m_channels[c].size()), 0x3};
            return r;
        }
        case 0x21: {
            // This is checked before the variant 88 branch, since 0x4208 is variant 88, so a
            // 12-byte request gets {8}.
            if (payload.size() == 12 && m_type == 0x4208) {  // the probe of the encoder-modulators
                r.payload = {8};
                return r;
            }
            if (m_variant == 88) {
                // An 80-byte reply: a 16-byte prefix with byte 0 set to 3, then the 64 indexes.
                // Command 0x22 writes bytes 16..79 back.
                r.payload.assign(16, 0);
                r.payload[0] = 3;
                r.payload.insert(r.payload.end(), m_acIndexes.begin(), m_acIndexes.end());
                return r;
            }
            if (m_variant == 102) {
                if (payload.size() < 12)
                    return std::nullopt;
                // The index is big-endian in bytes 8..9. Index 1 gives the second record; 2 or
                // more sets byte 10 to 0xFF and sends no record.
                const int index = payload[8] << 8 | payload[9];
                r.payload.assign(11, 0);
                r.payload[7] = 1;
                r.payload[8] = payload[8], r.payload[9] = payload[9];
                if (index >= int(m_outputRecords.size())) {
                    r.payload[10] = 0xFF;
                    return r;
                }
                r.payload.insert(r.payload.end(), m_outputRecords[size_t(index)].begin(),
                                 m_outputRecords[size_t(index)].end());
                return r;
            }
            if (payload.size() < 2)
                return std::nullopt;
            const uint8_t c = payload[0] & 3, i = payload[1];
            // A silentChannel of -1 never equals a 0..3 value, so by default every request is
            // answered.
            if (c == m_quirks.silentChannel && i == m_quirks.silentIndex)
                return std::nullopt;
            const auto& list = m_channels[c];
            r.payload = {c, i, uint8_t(list.size())};
            // An index past the end gets only the 3-byte header with the record count.
            if (i < list.size()) {
                if (m_variant != 0)
                    r.payload.insert(r.payload.end(), m_headers[c][i].begin(), m_headers[c][i].end());
                r.payload.insert(r.payload.end(), list[i].begin(), list[i].end());
            }
            return r;
        }
        case 0x22:
            if (payload.size() >= 80)
                std::copy(payload.begin() + 16, payload.begin() + 80, m_acIndexes.begin());
            return r;
        case 0x23: {
            if (m_variant == 102) {
                // The record index is at byte 10, and the 286 record bytes start at 12.
                if (payload.size() >= 12 + 286 && payload[10] < m_outputRecords.size())
                    std::copy(payload.begin() + 12, payload.begin() + 298,
                              m_outputRecords[payload[10]].begin());
                return r;
            }
            if (m_variant == 0) {
                // The entry is 322 bytes from byte 2. The reply echoes channel and index even when
                // the payload is too short to write.
                if (payload.size() >= 2 + 322 && payload[0] < 4 && payload[1] < m_channels[payload[0]].size())
                    std::copy(payload.begin() + 2, payload.begin() + 324,
                              m_channels[payload[0]][payload[1]].begin());
                r.payload = {payload.empty() ? uint8_t(0) : payload[0],
                             payload.size() > 1 ? payload[1] : uint8_t(0), 0};
                return r;
            }
            // The record variants: the program is known by its service id.
            if (payload.size() >= 3 + 283) {
                // The service id is read little-endian at record offset 67. Every record with that
                // id is overwritten; an unknown id changes nothing.
                const uint16_t sid = uint16_t(payload[3 + 67] | payload[3 + 68] << 8);
                for (auto& list : m_channels)
                    for (auto& rec : list)
                        if (uint16_t(rec[67] | rec[68] << 8) == sid)
                            std::copy(payload.begin() + 3, payload.begin() + 286, rec.begin());
            }
            return r;
        }
        case 0x26:
            ++m_tick;
            // 0x13 on odd ticks, 0x11 on even ones.
            r.payload = {uint8_t(m_tick & 1 ? 0x13 : 0x11)};
            return r;
        default:
            return std::nullopt;
    }
}

std::optional<SimReply> ScramblerSimDevice::Handle(const SimPacket& packet) {
    // The reply goes out with the request's command, and no reply stays none.
    return AnswerTo(packet, Handle(packet.command, packet.b, packet.c, packet.payload));
}

}  // namespace nms::test
