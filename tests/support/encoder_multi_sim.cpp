/*
 * Simulates multi-channel encoders for tests by keeping per-channel byte records, Magnum script
 * lines and ASI program records, which Gets return and Sets overwrite. The type-code constructor
 * derives a record kind, a channel count and an ASI flag and hands them to Init, which builds all
 * default records. The second constructor reaches the same Init for a kind no type code maps to,
 * such as the transcoder. Handle sends ASI commands 0x20-0x26 to Asi when the device has an ASI
 * input, and everything else to the handler of its kind. Writes copy fixed-size records in place,
 * so stored records keep their sizes.
 */
#include "encoder_multi_sim.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace nms::test {
namespace {

// These are the record sizes that the write paths check: a Set must carry a whole record of that
// size, or the record is left unchanged.
constexpr int kNarrowSize = 126;
constexpr int kWideSize = 149;
constexpr int kMagnumSize = 384;
constexpr int kTranscoderSize = 156;
constexpr int kProgramSize = 263;
constexpr int kLineSize = 180;
// A script read returns this many 180-byte lines per packet. A script write caps the pair's total
// line count at kMaxScriptLines.
constexpr int kLinesPerPacket = 5;
constexpr int kMaxScriptLines = 120;

// MPEG-2 D1 PAL, 3.5 Mbit/s CBR, MPEG-1 Layer 2 at 48 kHz and 192 kbit/s, SDT inserted.
std::vector<uint8_t> NarrowRecord(int ch) {
    // Channel ch gets ch + 1 at byte 0 and the values 0x100, 0x101 (twice) and 0x102 plus 16ch.
    // For ch 3 those are 4, 0x130, 0x131 and 0x132.
    std::vector<uint8_t> r(kNarrowSize, 0);
    Put16(r, 0, uint16_t(ch + 1));
    Put16(r, 2, uint16_t(0x100 + 0x10 * ch));
    Put16(r, 4, uint16_t(0x101 + 0x10 * ch));
    Put16(r, 6, uint16_t(0x101 + 0x10 * ch));
    r[8] = 1;
    r[9] = 2;
    r[10] = 3;
    r[11] = 128, r[12] = 128, r[13] = 128;
    Put16(r, 20, 3500);
    Put16(r, 23, uint16_t(0x102 + 0x10 * ch));
    r[25] = 1;
    r[26] = 2;
    r[27] = 5;
    r[29] = 1;
    PutText(r, 30, "velmora");
    PutText(r, 62, "Channel " + std::to_string(ch + 1));
    return r;
}

// H.264 Main level 3.1, 720*576i at 25 fps, 2.5 Mbit/s, IPPP, MPEG-1 audio at 192 kbit/s.
std::vector<uint8_t> WideRecord(int ch) {
    // This uses the same numbering as the narrow record, but the five values sit together in bytes
    // 0-9. For ch 1 the four ECM words at 118-125 are 0x1f10 to 0x1f13.
    std::vector<uint8_t> r(kWideSize, 0);
    Put16(r, 0, uint16_t(ch + 1));
    Put16(r, 2, uint16_t(0x100 + 0x10 * ch));
    Put16(r, 4, uint16_t(0x101 + 0x10 * ch));
    Put16(r, 6, uint16_t(0x101 + 0x10 * ch));
    Put16(r, 8, uint16_t(0x102 + 0x10 * ch));
    r[10] = 1;
    r[11] = 2;
    r[12] = 1;
    Put16(r, 13, 2500);
    r[18] = 2;
    r[19] = 31;
    Put16(r, 20, 720);
    Put16(r, 22, 576);
    r[25] = 1;
    r[26] = 25;
    r[41] = 3;
    Put16(r, 43, 192);
    r[52] = 1;
    PutText(r, 53, "velmora");
    PutText(r, 85, "Channel " + std::to_string(ch + 1));
    // ECM PIDs 0x1F00 + 0x10 * channel + k; every second channel scrambled with the first scrambler.
    for (int k = 0; k < 4; ++k)
        Put16(r, size_t(118 + 2 * k), uint16_t(0x1f00 + 0x10 * ch + k));
    r[126] = ch % 2 == 0 ? 0x01 : 0x00;
    return r;
}

// H.264 at 720*576, 25 fps, 3 Mbit/s, MPEG-1 Layer II at 48 kHz, the rescaler off.
std::vector<uint8_t> MagnumRecord(int ch) {
    // Only fields that differ from zero are written. The program number and the first two values
    // sit at 163-168, not at the front.
    std::vector<uint8_t> r(kMagnumSize, 0);
    r[0] = 1;
    Put16(r, 35, uint16_t(0x101 + 0x10 * ch));
    r[42] = 1;
    Put32(r, 45, 3000);
    r[113] = 2;
    Put16(r, 126, uint16_t(0x102 + 0x10 * ch));
    r[128] = 1;
    r[131] = 8;
    Put16(r, 163, uint16_t(ch + 1));
    Put16(r, 165, uint16_t(0x100 + 0x10 * ch));
    Put16(r, 167, uint16_t(0x101 + 0x10 * ch));
    PutText(r, 170, "Magnum " + std::to_string(ch + 1));
    PutText(r, 202, "velmora");
    r[250] = 1;
    r[256] = 1;
    r[257] = 128;
    return r;
}

// Transcode H.264 to MPEG-2 at 4 Mbit/s, audio passed through.
std::vector<uint8_t> TranscoderRecord(int ch) {
    // The four values at 14-21 follow the same 16-per-channel numbering as the other records, and
    // the program number is at byte 25.
    std::vector<uint8_t> r(kTranscoderSize, 0);
    r[1] = 1;
    Put16(r, 3, 4000);
    r[11] = 1;
    r[13] = 5;
    Put16(r, 14, uint16_t(0x100 + 0x10 * ch));
    Put16(r, 16, uint16_t(0x101 + 0x10 * ch));
    Put16(r, 18, uint16_t(0x102 + 0x10 * ch));
    Put16(r, 20, uint16_t(0x101 + 0x10 * ch));
    Put16(r, 25, uint16_t(ch + 1));
    PutText(r, 27, "velmora");
    PutText(r, 59, "Transcode " + std::to_string(ch + 1));
    return r;
}

// An ASI input program: MPEG-2 video and MPEG-1 audio; the second one scrambled.
std::vector<uint8_t> AsiProgramRecord(int index) {
    // Byte 0 stays 0 here; Asi commands 0x25 and 0x26 set and clear it. Index 3 gets 103 and the
    // values 0x230, 0x231 and 0x232, and only index 2 gets the extra fields at 238-256.
    std::vector<uint8_t> r(kProgramSize, 0);
    const std::string name = "ASI " + std::to_string(index);
    PutText(r, 1, name);
    Put16(r, 65, uint16_t(100 + index));
    Put16(r, 67, uint16_t(100 + index));
    for (size_t at : {69, 71})
        Put16(r, at, uint16_t(0x200 + 0x10 * index));
    for (size_t at : {73, 75})
        Put16(r, at, uint16_t(0x201 + 0x10 * index));
    r[77] = 2;
    r[78] = 2;
    Put16(r, 79, uint16_t(0x201 + 0x10 * index));
    Put16(r, 81, uint16_t(0x201 + 0x10 * index));
    r[83] = 3;
    Put16(r, 84, uint16_t(0x202 + 0x10 * index));
    Put16(r, 86, uint16_t(0x202 + 0x10 * index));
    if (index == 2) {
        r[238] = 1;
        Put16(r, 239, 0x0b00);
        Put16(r, 247, 0x1ff0);
        Put16(r, 255, 0x1ff0);
    }
    return r;
}

}  // namespace

// No type maps to kTranscoder, so that kind only comes from the three-argument constructor. Types
// listed only in Serves get kNone and answer through their ASI input alone.
EncoderMultiSim::Kind EncoderMultiSim::KindOf(uint16_t type) {
    switch (type) {
        case 0x1808:
        case 0x4208:
        case 0x4203:
            return Kind::kNarrow;
        case 0x1303:
        case 0x4236:
            return Kind::kWide;
        case 0x1301:
        case 0x1302:
            return Kind::kMagnum;
        default:
            return Kind::kNone;
    }
}

// The four explicit types have no channel records; they are served for the ASI input that their
// constructor gives them.
bool EncoderMultiSim::Serves(uint16_t type) {
    switch (type) {
        case 0x1102:
        case 0x1115:
        case 0x1815:
        case 0x1855:
            return true;
        default:
            return KindOf(type) != Kind::kNone;
    }
}

EncoderMultiSim::EncoderMultiSim(uint16_t type) {
    const Kind kind = KindOf(type);
    // The channel count defaults to 8. It only reaches replies as byte 0 of wide-record reads.
    int channels = 8;
    if (type == 0x4203 || type == 0x1301)
        channels = 4;
    else if (type == 0x1303)
        channels = 16;
    else if (type == 0x4236)
        channels = 12;
    // Only these types get the three ASI programs; the Magnum types and 0x4208, 0x4203 and 0x4236
    // have none.
    const bool asi = type == 0x1102 || type == 0x1808 || type == 0x1303 || type == 0x1115 || type == 0x1815 ||
                     type == 0x1855;
    Init(kind, channels, asi);
}

EncoderMultiSim::EncoderMultiSim(Kind kind, int channels, bool asi) {
    Init(kind, channels, asi);
}

void EncoderMultiSim::Init(Kind kind, int channels, bool asi) {
    m_kind = kind;
    m_channels = channels;
    m_asi = asi;
    // Narrow and wide devices always keep sixteen records whatever their channel count, since a
    // read may start at channel 14 and take two. Magnum and transcoder devices keep eight.
    for (int ch = 0; ch < 16; ++ch) {
        switch (kind) {
            case Kind::kNarrow:
                m_records.push_back(NarrowRecord(ch));
                break;
            case Kind::kWide:
                m_records.push_back(WideRecord(ch));
                break;
            case Kind::kMagnum:
                if (ch < 8)
                    m_records.push_back(MagnumRecord(ch));
                break;
            case Kind::kTranscoder:
                if (ch < 8)
                    m_records.push_back(TranscoderRecord(ch));
                break;
            case Kind::kNone:
                break;
        }
    }
    if (kind == Kind::kMagnum) {
        // Two lines per pair as the command page stores them: each with its line end.
        for (int pair = 0; pair < 4; ++pair)
            for (const char* text : {"# channel pair script", "rescaler on"}) {
                // Each line is zero-padded to the fixed 180 bytes that a script read sends, and
                // ScriptLines strips that padding again. Each pair starts with two lines.
                Bytes line(kLineSize, 0);
                PutText(line, 0, std::string(text) + " " + std::to_string(pair + 1) + "\r\n");
                m_scripts[size_t(pair)].push_back(line);
            }
    }
    // There are three programs, with indices 1-3, matching the 1-based index that the ASI commands
    // use.
    if (asi)
        for (int index = 1; index <= 3; ++index)
            m_programs.push_back(AsiProgramRecord(index));
}

// Each line is cut at its first zero byte, so the returned text keeps its CR LF; a line without a
// zero comes back whole.
std::vector<EncoderMultiSim::Bytes> EncoderMultiSim::ScriptLines(int pair) const {
    std::vector<Bytes> out;
    for (const Bytes& line : m_scripts[size_t(pair)]) {
        const auto end = std::find(line.begin(), line.end(), 0);
        out.emplace_back(line.begin(), end);
    }
    return out;
}

// ASI commands are checked first, so they work on any kind, including kNone; without an ASI input
// they fall to the kind's handler like any other command.
std::optional<EncoderMultiSim::Reply> EncoderMultiSim::Handle(uint8_t command, const Bytes& payload) {
    if (m_asi && command >= 0x20 && command <= 0x26)
        return Asi(command, payload);
    switch (m_kind) {
        case Kind::kNarrow:
        case Kind::kWide:
            return Records(command, payload);
        case Kind::kMagnum:
            return Magnum(command, payload);
        case Kind::kTranscoder:
            return Transcoder(command, payload);
        case Kind::kNone:
            break;
    }
    return std::nullopt;
}

std::optional<EncoderMultiSim::Reply> EncoderMultiSim::Records(uint8_t command, const Bytes& payload) {
    const bool wide = m_kind == Kind::kWide;
    const size_t firstAt = wide ? 8 : 2;
    const size_t size = wide ? kWideSize : kNarrowSize;
    // The first channel is at byte 8 of a wide request and byte 2 of a narrow one, and it must be
    // at most 14 so that channels first and first + 1 both exist.
    if ((command != 0x60 && command != 0x61) || payload.size() <= firstAt || payload[firstAt] > 14)
        return std::nullopt;
    const int first = payload[firstAt];
    Reply reply;
    // The reply header is firstAt + 1 zero bytes carrying the index; for the wide kind it also
    // carries the channel count in byte 0. A read appends both records to it.
    reply.payload.assign(firstAt + 1, 0);
    reply.payload[firstAt] = uint8_t(first);
    if (wide)
        reply.payload[0] = uint8_t(m_channels);
    if (command == 0x60) {
        for (int k = 0; k < 2; ++k)
            reply.payload.insert(reply.payload.end(), m_records[size_t(first + k)].begin(),
                                 m_records[size_t(first + k)].end());
    } else {
        // A write stores each record only if the payload holds it whole. For narrow, the first
        // record is bytes 3-128 and the second 129-254, so a 200-byte payload changes only the
        // first. A write replies with the header alone.
        for (int k = 0; k < 2; ++k) {
            const size_t at = firstAt + 1 + size_t(k) * size;
            if (payload.size() >= at + size)
                std::copy_n(payload.begin() + long(at), size, m_records[size_t(first + k)].begin());
        }
    }
    return reply;
}

std::optional<EncoderMultiSim::Reply> EncoderMultiSim::Magnum(uint8_t command, const Bytes& payload) {
    Reply reply;
    switch (command) {
        case 0x60:
        case 0x61: {
            // Blocks 0-3 cover records 2*block and 2*block + 1, so block 3 reads records 6 and 7.
            if (payload.size() < 3 || payload[2] >= 4)
                return std::nullopt;
            const int block = payload[2];
            reply.payload = {0, 0, uint8_t(block)};
            for (int k = 0; k < 2; ++k) {
                Bytes& record = m_records[size_t(2 * block + k)];
                if (command == 0x60)
                    reply.payload.insert(reply.payload.end(), record.begin(), record.end());
                else if (payload.size() >= 3 + 768)
                    std::copy_n(payload.begin() + 3 + k * kMagnumSize, kMagnumSize, record.begin());
            }
            return reply;
        }
        case 0x62: {
            // Five lines are read, starting at the line in byte 3. The header holds the pair, the
            // start line and the total. Lines past the end come back as zero lines, so the reply
            // is always 5 + 5*180 = 905 bytes.
            if (payload.size() < 4 || payload[2] >= 4)
                return std::nullopt;
            const std::vector<Bytes>& lines = m_scripts[payload[2]];
            reply.payload = {0, 0, payload[2], payload[3], uint8_t(lines.size())};
            for (int k = 0; k < kLinesPerPacket; ++k) {
                const size_t line = size_t(payload[3]) + size_t(k);
                const Bytes blank(kLineSize, 0);
                const Bytes& text = line < lines.size() ? lines[line] : blank;
                reply.payload.insert(reply.payload.end(), text.begin(), text.end());
            }
            return reply;
        }
        case 0x63: {
            if (payload.size() < 5 + kLinesPerPacket * kLineSize || payload[2] >= 4)
                return std::nullopt;
            std::vector<Bytes>& lines = m_scripts[payload[2]];
            const size_t first = payload[3], count = std::min<size_t>(payload[4], kMaxScriptLines);
            lines.resize(count, Bytes(kLineSize, 0));
            for (size_t k = 0; k < kLinesPerPacket && first + k < count; ++k)
                lines[first + k].assign(payload.begin() + long(5 + k * kLineSize),
                                        payload.begin() + long(5 + (k + 1) * kLineSize));
            reply.payload = {0, 0, payload[2]};
            return reply;
        }
        case 0x64:
            reply.payload = {'d'};
            return reply;
        case 0x08: {
            // A text log in three segments.
            const uint8_t segment = payload.empty() ? 0 : payload[0];
            // Only segments 0-2 exist. The header is the segment, the segment total, then the
            // big-endian text length: segment 0 gives {0, 3, 0, 15} followed by the 15 bytes of
            // "log segment 1" with CR LF.
            if (segment >= 3)
                return std::nullopt;
            const std::string text = "log segment " + std::to_string(segment + 1) + "\r\n";
            reply.payload = {segment, 3, uint8_t(text.size() >> 8), uint8_t(text.size())};
            reply.payload.insert(reply.payload.end(), text.begin(), text.end());
            return reply;
        }
        default:
            return std::nullopt;
    }
}

std::optional<EncoderMultiSim::Reply> EncoderMultiSim::Transcoder(uint8_t command, const Bytes& payload) {
    Reply reply;
    // A read takes the channel from byte 4 and answers the record after four zero bytes plus that
    // index. A write takes the channel from byte 3, copies the 156-byte record from byte 4 and
    // answers 'a'. Channels 8 and up, or a short write, get no reply.
    if (command == 0x60) {
        if (payload.size() < 5 || payload[4] >= 8)
            return std::nullopt;
        const Bytes& record = m_records[payload[4]];
        reply.payload = {0, 0, 0, 0, payload[4]};
        reply.payload.insert(reply.payload.end(), record.begin(), record.end());
        return reply;
    }
    if (command == 0x61) {
        if (payload.size() < 4 + kTranscoderSize || payload[3] >= 8)
            return std::nullopt;
        std::copy_n(payload.begin() + 4, kTranscoderSize, m_records[payload[3]].begin());
        reply.payload = {'a'};
        return reply;
    }
    return std::nullopt;
}

std::optional<EncoderMultiSim::Reply> EncoderMultiSim::Asi(uint8_t command, const Bytes& payload) {
    const int total = int(m_programs.size());
    Reply reply;
    // The program index is 1-based and sits in byte 1; it is 0 when the request is shorter, and
    // every index check rejects that value.
    const uint8_t index = payload.size() >= 2 ? payload[1] : 0;
    switch (command) {
        case 0x20:
            // This is the analysis summary: the program count, with 0x80 in byte 3 while
            // SetNoAsiInput is on.
            reply.payload = {1, uint8_t(total), 0, uint8_t(m_noAsi ? 0x80 : 0)};
            return reply;
        case 0x24:
            reply.payload = {1, 1, 0x00, 0x0b, 0xf0, 0x1f};
            return reply;
        case 0x21:
        case 0x22: {
            reply.c = uint8_t(total);
            reply.payload = {1, index, uint8_t(total)};
            // An index outside 1 to total still gets a reply, just the three-byte header without a
            // record.
            if (index < 1 || index > total)
                return reply;
            const Bytes& record = m_programs[size_t(index - 1)];
            reply.payload.insert(reply.payload.end(), record.begin(), record.end());
            return reply;
        }
        case 0x25:
        case 0x26: {
            reply.payload = {1, index};
            if (index < 1 || index > total)
                return reply;
            Bytes& record = m_programs[size_t(index - 1)];
            // 0x25 marks the program in byte 0 of its record and returns the record, while 0x26
            // clears the mark and returns only the header. The mark then shows in later reads.
            record[0] = command == 0x25 ? 1 : 0;
            if (command == 0x25)
                reply.payload.insert(reply.payload.end(), record.begin(), record.end());
            return reply;
        }
        case 0x23:
            // A write needs the whole record after the two header bytes. Unlike the reads, a bad
            // index here gives no reply.
            if (payload.size() < 2 + kProgramSize || index < 1 || index > total)
                return std::nullopt;
            std::copy_n(payload.begin() + 2, kProgramSize, m_programs[size_t(index - 1)].begin());
            reply.payload = {1, index};
            return reply;
        default:
            return std::nullopt;
    }
}

std::optional<SimReply> EncoderMultiSim::Handle(const SimPacket& packet) {
    // The inner result goes to AnswerTo together with the request packet.
    return AnswerTo(packet, Handle(packet.command, packet.payload));
}

}  // namespace nms::test
