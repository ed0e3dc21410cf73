/*
 * Reads and writes fixed-offset fields of the scrambler byte images through ByteReader and
 * ByteWriter, each bounded by the size of the slot, block or record it wraps. CAS slot functions
 * take a pointer to one 214-byte slot, and per-program accessors pass through InPrograms, so a bad
 * program number reads 0 and writes nothing. ScramblerSettings picks offsets by its kind, and the
 * two Describe functions decode the two program record layouts into one ScramblerProgramInfo.
 * NextMark and ProgramMark drive the tree marks, and ParseDecimal16 checks typed numbers.
 */
#include "pages/scrambler/scrambler_records.h"

#include <algorithm>

#include "devices/byte_io.h"
#include "pagebase/text_conversion.h"

namespace nms {
namespace {

// Programs are numbered from 1, so both 0 and 65 fail.
bool InPrograms(int program) {
    return program >= 1 && program <= kScramblerPrograms;
}

}  // namespace

// Most fields are big-endian, but the EMM PID at 207 is little-endian. Bytes 1..2 and the
// per-program tables are not read here.
CasSlotFields ReadCasSlot(const uint8_t* slot) {
    const ByteReader r(slot, kCasSlotSize);
    CasSlotFields f;
    f.enabled = r.U8Or(0) != 0;
    f.superCasId = r.U32BEOr(3);
    f.ecmChannelId = r.U16BEOr(7);
    r.Bytes(9, 4, f.ecmgAddress.data());
    f.ecmgPort = r.U16BEOr(13);
    f.emmPid = r.U16LEOr(207);
    f.emmgTcpPort = r.U16BEOr(209);
    f.emmgUdpPort = r.U16BEOr(211);
    f.emmgUdp = r.U8Or(213) != 0;
    return f;
}

// Writes only the offsets ReadCasSlot reads, so bytes 1..2 and the per-program ECM PID and AC
// index tables keep what the slot already held.
void WriteCasSlot(uint8_t* slot, const CasSlotFields& f) {
    ByteWriter w(slot, kCasSlotSize);
    w.U8(0, f.enabled ? 1 : 0);
    w.U32BE(3, f.superCasId);
    w.U16BE(7, f.ecmChannelId);
    w.Bytes(9, f.ecmgAddress.data(), 4);
    w.U16BE(13, f.ecmgPort);
    w.U16LE(207, f.emmPid);
    w.U16BE(209, f.emmgTcpPort);
    w.U16BE(211, f.emmgUdpPort);
    w.U8(213, f.emmgUdp ? 1 : 0);
}

uint16_t CasSlotEcmPid(const uint8_t* slot, int program) {
    // Program p's ECM PID sits at 13 + 2p: program 1 at 15..16, program 64 at 141..142, just
    // before the AC index table.
    return InPrograms(program) ? ByteReader(slot, kCasSlotSize).U16LEOr(size_t(13 + 2 * program)) : 0;
}
void SetCasSlotEcmPid(uint8_t* slot, int program, uint16_t pid) {
    if (InPrograms(program))
        ByteWriter(slot, kCasSlotSize).U16LE(size_t(13 + 2 * program), pid);
}
uint8_t CasSlotAcIndex(const uint8_t* slot, int program) {
    // Indexes the slot directly: program 1 at 143, program 64 at 206, which ends right before the
    // EMM PID at 207.
    return InPrograms(program) ? slot[142 + program] : 0;
}
void SetCasSlotAcIndex(uint8_t* slot, int program, uint8_t index) {
    if (InPrograms(program))
        slot[142 + program] = index;
}

uint32_t ScramblerSettings::Mask(int program) const {
    // Masks follow the four slots (4 × 214 = 856 bytes): program 1 at 852 + 4 = 856, program 64 at
    // 1108..1111, just before offset 1112.
    return InPrograms(program) ? ByteReader(m_bytes).U32LEOr(size_t(852 + 4 * program)) : 0;
}
void ScramblerSettings::SetMask(int program, uint32_t mask) {
    if (InPrograms(program))
        ByteWriter(m_bytes).U32LE(size_t(852 + 4 * program), mask);
}
uint16_t ScramblerSettings::EncryptPeriod() const {
    // On the stand-alone block, 1112..1115 hold the output bitrate, so its period sits at 1118
    // instead.
    return ByteReader(m_bytes).U16BEOr(m_kind == Kind::kQam ? 1112 : 1118);
}
void ScramblerSettings::SetEncryptPeriod(uint16_t seconds) {
    ByteWriter(m_bytes).U16BE(m_kind == Kind::kQam ? 1112 : 1118, seconds);
}
uint8_t ScramblerSettings::ProgramCount() const {
    // Direct index; 1120 is the last byte of the 1121-byte stand-alone block.
    return m_bytes[m_kind == Kind::kQam ? 1114 : 1120];
}
void ScramblerSettings::SetProgramCount(uint8_t n) {
    m_bytes[m_kind == Kind::kQam ? 1114 : 1120] = n;
}
uint16_t ScramblerSettings::TsId() const {
    // On the stand-alone block, 1115 lies inside the output bitrate, so that kind reads 0 here and
    // its setter writes nothing.
    return m_kind == Kind::kQam ? ByteReader(m_bytes).U16LEOr(1115) : 0;
}
void ScramblerSettings::SetTsId(uint16_t v) {
    if (m_kind == Kind::kQam)
        ByteWriter(m_bytes).U16LE(1115, v);
}
uint16_t ScramblerSettings::IpInsertPort() const {
    return m_kind == Kind::kQam ? ByteReader(m_bytes).U16LEOr(1119) : 0;
}
void ScramblerSettings::SetIpInsertPort(uint16_t v) {
    if (m_kind == Kind::kQam)
        ByteWriter(m_bytes).U16LE(1119, v);
}
uint32_t ScramblerSettings::OutputBitrate() const {
    // On the QAM block, 1112 is the encrypt period, so that kind reads 0 here.
    return m_kind == Kind::kStandAlone ? ByteReader(m_bytes).U32LEOr(1112) : 0;
}
void ScramblerSettings::SetOutputBitrate(uint32_t kbps) {
    if (m_kind == Kind::kStandAlone)
        ByteWriter(m_bytes).U32LE(1112, kbps);
}

// Element e starts at 82 + 5e with its PID at +3, so element 2 starts at 92 and its PID is at
// 95..96. A count above 31 lists no elements, while elementCount keeps the raw value.
ScramblerProgramInfo DescribeScramblerProgram(const std::vector<uint8_t>& record) {
    const ByteReader r(record);
    ScramblerProgramInfo info;
    info.name = r.Text(1, 31);
    info.serviceId = r.U16LEOr(65);
    info.pmtPid = r.U16LEOr(71);
    info.pcrPid = r.U16LEOr(75);
    info.elementCount = r.U8Or(77);
    const int shown = info.elementCount <= kScramblerMaxElements ? info.elementCount : 0;
    for (int e = 0; e < shown; ++e) {
        const size_t at = size_t(82 + 5 * e);
        info.streamTypes.push_back(r.U8Or(at));
        info.pids.push_back(r.U16LEOr(at + 3));
    }
    return info;
}

// Elements here are 3 bytes from 39 with the PID at +1; element 30 starts at 129 and its PID is at
// 130..131.
ScramblerProgramInfo DescribeScrambleProgram(const std::vector<uint8_t>& record) {
    const ByteReader r(record);
    ScramblerProgramInfo info;
    info.serviceId = r.U16LEOr(0);
    info.pmtPid = r.U16LEOr(2);
    info.pcrPid = r.U16LEOr(4);
    info.name = r.Text(6, 31);
    info.elementCount = r.U8Or(38);
    const int shown = info.elementCount <= kScramblerMaxElements ? info.elementCount : 0;
    for (int e = 0; e < shown; ++e) {
        const size_t at = size_t(39 + 3 * e);
        info.streamTypes.push_back(r.U8Or(at));
        info.pids.push_back(r.U16LEOr(at + 1));
    }
    return info;
}

// Examples: 0→1, 1→2, 2→3, 3→1. With twoValues, 2→1, so an element flips between empty box and
// check mark.
int NextMark(int mark, bool twoValues) {
    if (mark == 3 || (twoValues && mark == 2))
        return 1;
    return mark + 1;
}

// Check beats empty box, which beats cross: {3,1,3} gives 1, {3,3} gives 3 and {1,2} gives 2.
int ProgramMark(const std::vector<int>& marks) {
    if (marks.empty())
        return 0;
    if (std::find(marks.begin(), marks.end(), 2) != marks.end())
        return 2;
    if (std::find(marks.begin(), marks.end(), 1) != marks.end())
        return 1;
    return 3;
}

// The seven common types are labelled alike in every set; types 15 and 0x81 are named only in the
// stand-alone set, and unknown types fall back by set.
std::string ScramblerStreamLabel(uint8_t type, StreamLabelSet set) {
    switch (type) {
        case 1:
            return "Mpeg1 Video";
        case 2:
            return "Mpeg2 Video";
        case 3:
            return "Mpeg1 Audio";
        case 4:
            return "Mpeg2 Audio";
        case 5:
            return "Private Section";
        case 6:
            return "A52 Audio(aka AC3)";
        case 27:
            return "H.264 Video";
        default:
            break;
    }
    if (set == StreamLabelSet::kStandAlone) {
        if (type == 15)
            return "AAC Audio";
        if (type == 0x81)
            return "AC3 Audio";
    }
    return set == StreamLabelSet::kSasModulator ? "Unknow Type" : "User Define Data";
}

// The length test lets stoul see at most five digits. 99999 passes it but fails the 65535 check.
bool ParseDecimal16(const std::string& text, uint16_t* value) {
    if (text.empty() || text.size() > 5 || !IsDecimalText(text))
        return false;
    const unsigned long v = std::stoul(text);
    if (v > 65535)
        return false;
    *value = uint16_t(v);
    return true;
}

}  // namespace nms
