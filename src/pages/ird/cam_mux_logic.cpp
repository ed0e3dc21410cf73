/*
 * Reads and edits fixed-layout program records of kCamMuxRecordSize bytes by their byte offsets,
 * and runs the device dialogue for two inputs. Parse and Refresh start a read chain whose replies
 * the base class passes to TakeTable, StartPrograms and TakeProgram. WriteConfig sends the
 * configuration, answers each next-record request with a saved record, then sends the operations
 * and ends on the selection reply. HandleReply routes every reply, adds the software warning once
 * per operation and hands it out only when a step ends its wait.
 */
#include "pages/ird/cam_mux_logic.h"

#include <algorithm>
#include <cstdio>

#include "devices/byte_io.h"
#include "pagebase/text_conversion.h"

namespace nms {
namespace {

// Up to 32 stream blocks of 51 bytes start at byte 78. The last one ends at 78 + 51 × 32 = 1710,
// where the program's own ECM block begins.
constexpr int kStreamOffset = 78;
constexpr int kStreamSize = 51;
constexpr int kMaxStreams = 32;

uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
    return ByteReader(b).U16LEOr(at);
}
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return ByteReader(b).U32LEOr(at);
}
// For example, stream 2 starts at 78 + 2 × 51 = 180.
size_t StreamAt(int stream) {
    return size_t(kStreamOffset + kStreamSize * stream);
}

}  // namespace

// The input name takes bytes 1–32 and the output name bytes 33–64. Byte 0 holds the operation.
std::string CamMuxProgram::InputName() const {
    return ByteReader(bytes).Text(1, 32);
}
std::string CamMuxProgram::OutputName() const {
    return ByteReader(bytes).Text(33, 32);
}
uint16_t CamMuxProgram::ServiceId() const {
    return Le16(bytes, 67);
}
uint16_t CamMuxProgram::PmtPid() const {
    return Le16(bytes, 71);
}
uint16_t CamMuxProgram::PcrPid() const {
    return Le16(bytes, 75);
}
// The count at byte 77 is capped at 32, so StreamAt never points past the stream area.
int CamMuxProgram::StreamCount() const {
    return std::min<int>(bytes[77], kMaxStreams);
}
// Layout inside a stream block: type at +0, PID at +3, ECM count at +5, first CA-table index at
// +6, 20 ECM PIDs at +7 to +46, and the selection mask at +47 to +50.
uint8_t CamMuxProgram::StreamType(int s) const {
    return bytes[StreamAt(s)];
}
uint16_t CamMuxProgram::StreamPid(int s) const {
    return Le16(bytes, StreamAt(s) + 3);
}
int CamMuxProgram::StreamEcmCount(int s) const {
    return std::min<int>(bytes[StreamAt(s) + 5], kCamMuxEcmEntries);
}
// This index is added to each ECM entry's position to find its system id in the input's CA table
// (see EditFields).
int CamMuxProgram::StreamFirstIndex(int s) const {
    return bytes[StreamAt(s) + 6];
}
uint16_t CamMuxProgram::StreamEcmPid(int s, int j) const {
    return Le16(bytes, StreamAt(s) + 7 + size_t(2 * j));
}
// Bit j of the mask belongs to ECM entry j; ToggleEcm flips it.
uint32_t CamMuxProgram::StreamMask(int s) const {
    return Le32(bytes, StreamAt(s) + 47);
}
// The program-level ECM block starts at 1710: count, then first index at 1711, PIDs at 1712–1751
// and the mask at 1752–1755.
int CamMuxProgram::EcmCount() const {
    return std::min<int>(bytes[1710], kCamMuxEcmEntries);
}
int CamMuxProgram::FirstIndex() const {
    return bytes[1711];
}
uint16_t CamMuxProgram::EcmPid(int i) const {
    return Le16(bytes, 1712 + size_t(2 * i));
}
uint32_t CamMuxProgram::Mask() const {
    return Le32(bytes, 1752);
}
// True when the program itself or any one of its streams has at least one ECM entry.
bool CamMuxProgram::HasEcm() const {
    if (EcmCount() > 0)
        return true;
    for (int s = 0; s < StreamCount(); ++s)
        if (StreamEcmCount(s) > 0)
            return true;
    return false;
}

// Gives "name:type", for example 0x1B gives "H.264 VIDEO:1B". Types not in the switch keep the
// default name.
std::string CamMuxStreamLabel(uint8_t type) {
    const char* name = "Unknow";
    switch (type) {
        case 0x01:
            name = "MPEG1 VIDEO";
            break;
        case 0x02:
            name = "MPEG2 VIDEO";
            break;
        case 0x03:
            name = "MPEG1 AUDIO";
            break;
        case 0x04:
            name = "MPEG2 AUDIO";
            break;
        case 0x05:
            name = "Private Section";
            break;
        case 0x06:
            name = "A52 Audio(aka AC3)";
            break;
        case 0x0f:
            name = "AAC Audio";
            break;
        case 0x1b:
            name = "H.264 VIDEO";
            break;
        case 0x81:
            name = "AC3 Audio";
            break;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%s:%02X", name, type);
    return text;
}

// A type outside the switch gives, for example, "24 User Define Data" for 0x24.
std::string CamMuxEditLabel(uint8_t type) {
    const char* name = "User Define Data";
    unsigned shown = type;
    switch (type) {
        case 0x01:
            name = "MPEG-1 Video";
            break;
        case 0x02:
            name = "MPEG-2 Video";
            break;
        case 0x03:
            name = "MPEG-1 Audio";
            break;
        case 0x04:
            name = "MPEG-2 Audio";
            break;
        case 0x05:
            name = "Private Section";
            break;
        case 0x1b:
            name = "H.264 Video";
            break;
        case 0x0f:
            name = "HE-AAC Audio";
            break;
        case 0x81:
            name = "AC3 Audio";
            break;
        case 0x06:
            name = "A52 Audio(aka AC3)";
            shown = 0x81;
            break;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%02X %s", shown, name);
    return text;
}

// The base class gets the CA-table and CAT commands. Every input's table gets kCamChainPrograms
// blank records, so Row and TakeProgram can index into it directly.
CamMuxLogic::CamMuxLogic() : CamProgramChainLogic({kCmdCamIrdCat, kCmdCamMuxCat}) {
    for (auto& programs : m_programs)
        programs.resize(kCamChainPrograms);
}

// A table entry holds the system id in its high 16 bits. A negative index or one at or beyond the
// table size gives 0.
uint16_t CamMuxLogic::CaSystemId(int input, int index) const {
    const auto& table = m_caTables[size_t(input)];
    return index >= 0 && size_t(index) < table.size() ? uint16_t(table[size_t(index)] >> 16) : 0;
}

// Only rows below the current input's count are valid. Any other row gives nullptr, and the
// callers then do nothing.
CamMuxProgram* CamMuxLogic::Row(int row) {
    return row >= 0 && row < m_counts[size_t(m_scope)] ? &m_programs[size_t(m_scope)][size_t(row)] : nullptr;
}

// Clearing m_warned lets this operation's first reply warn about the software again. Any warning
// not yet shown is dropped.
void CamMuxLogic::BeginOperation() {
    m_warned = false;
    m_writing = false;
    m_pendingWarning.clear();
}

// Input 1 is scope 1 and any other value is scope 0. The device numbers inputs from 1, hence
// m_scope + 1.
PageStep CamMuxLogic::Parse(int input) {
    m_scope = input == 1 ? 1 : 0;
    BeginOperation();
    return ReadFrom(kCmdCamIrdParse, {uint8_t(m_scope + 1), 1, 0}, PageStep::Wait::kBeginLong);
}

// Both inputs are emptied, not just the one asked for. The refresh bit makes the page repaint the
// now-empty program list before the chain starts.
PageStep CamMuxLogic::Refresh(int input) {
    m_scope = input == 1 ? 1 : 0;
    BeginOperation();
    for (int i = 0; i < kCamMuxInputs; ++i) {
        m_counts[size_t(i)] = 0;
        m_caTables[size_t(i)].clear();
        m_cats[size_t(i)] = CamMuxCat();
        for (CamMuxProgram& p : m_programs[size_t(i)])
            std::fill(p.bytes.begin(), p.bytes.end(), 0);
    }
    m_config.Clear();
    PageStep step = ReadFrom(kCmdCamIrdCat, {uint8_t(m_scope + 1)}, PageStep::Wait::kBegin);
    step.refresh = kRefreshPrograms;
    return step;
}

// CollectConfig runs first, so refused inputs leave the pass flags and the write state untouched.
PageStep CamMuxLogic::WriteConfig(int input, const std::vector<std::optional<FieldInput>>& config,
                                  const std::array<bool, kCamMuxPassBoxes>& passBoxes) {
    PageStep refused;
    if (!CollectConfig(config, &refused))
        return refused;
    // A set bit means "not passed"; a box left as shown keeps its bit as read.
    uint8_t& flags = m_config.Bytes()[kCamMuxPassFlags];
    // Suppose flags are 0b00010 and box 0 is unchecked while box 1 is checked. Bit 0 is set and
    // bit 1 is cleared, giving 0b00001.
    for (int b = 0; b < kCamMuxPassBoxes; ++b) {
        const bool shownPassed = !(flags >> b & 1);
        if (passBoxes[size_t(b)] != shownPassed)
            flags = uint8_t(passBoxes[size_t(b)] ? flags & ~(1u << b) : flags | (1u << b));
    }
    m_scope = input == 1 ? 1 : 0;
    // m_record is reset so that the device's first next-record request gets saved record 0.
    m_record = 0;
    BeginOperation();
    m_writing = true;
    m_writeRecords.clear();
    for (int i = 0; i < m_counts[size_t(m_scope)]; ++i)
        m_writeRecords.push_back(m_programs[size_t(m_scope)][size_t(i)].bytes);
    return Request(kCmdCamMuxWriteConfig, m_config.Bytes(), PageStep::Wait::kBegin);
}

// The payload is the input, the row counted from 1, the program's mask, then one mask per stream:
// 4 + 4 × StreamCount bytes after the two-byte header.
PageStep CamMuxLogic::WriteEcm(int row) {
    const CamMuxProgram* p = Row(row);
    if (!p)
        return {};
    PageStep refused;
    if (!MayWrite(&refused))
        return refused;
    std::vector<uint8_t> payload = {uint8_t(m_scope + 1), uint8_t(row + 1)};
    ByteAppender out(payload);
    out.U32LE(p->Mask());
    for (int s = 0; s < p->StreamCount(); ++s)
        out.U32LE(p->StreamMask(s));
    BeginOperation();
    return Request(kCmdCamMuxEcm, std::move(payload), PageStep::Wait::kBegin);
}

// Values above 3 are ignored, so byte 0 always holds an index the Operate combo has.
void CamMuxLogic::SetOperation(int row, uint8_t operation) {
    if (CamMuxProgram* p = Row(row); p && operation <= 3)
        p->bytes[0] = operation;
}

// The XOR flips a single bit, so entry 3 toggles 0x8. A stream at or beyond the stream count is
// ignored.
void CamMuxLogic::ToggleEcm(int row, int stream, int entry) {
    CamMuxProgram* p = Row(row);
    if (!p || entry < 0 || entry >= kCamMuxEcmEntries)
        return;
    size_t at = 1752;
    if (stream >= 0) {
        if (stream >= p->StreamCount())
            return;
        at = StreamAt(stream) + 47;
    }
    ByteWriter(p->bytes).U32LE(at, Le32(p->bytes, at) ^ (1u << entry));
}

// An out-of-range row gives default fields. The service id is decimal, while the PIDs are
// lower-case hex without padding.
EditProgramFields CamMuxLogic::EditFields(int row) const {
    EditProgramFields f;
    if (row < 0 || row >= m_counts[size_t(m_scope)])
        return f;
    const CamMuxProgram& p = m_programs[size_t(m_scope)][size_t(row)];
    // The output name is used when set; otherwise the input name is shown, cut to
    // kMaxProgramNameBytes.
    f.name = p.OutputName().empty() ? p.InputName() : p.OutputName();
    if (f.name.size() > kMaxProgramNameBytes)
        f.name.resize(kMaxProgramNameBytes);
    f.serviceId = std::to_string(p.ServiceId());
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", p.PmtPid());
    f.pmtPid = hex;
    std::snprintf(hex, sizeof hex, "%x", p.PcrPid());
    f.pcrPid = hex;
    if (p.EcmCount() >= 1)
        for (int i = 0; i < p.EcmCount(); ++i) {
            // The system id is looked up at FirstIndex + i in the current input's CA table; an
            // index past its end gives 0.
            f.caSystemIds[size_t(i)] = CaSystemId(m_scope, p.FirstIndex() + i);
            f.ecmPids[size_t(i)] = p.EcmPid(i);
        }
    if (p.StreamCount() >= 1)
        for (int s = 0; s < p.StreamCount(); ++s) {
            f.elementPids[size_t(s)] = int16_t(p.StreamPid(s));
            f.elementLabels[size_t(s)] = CamMuxEditLabel(p.StreamType(s));
        }
    return f;
}

// The edited values are written into the stored record itself. The whole record then goes out
// after the input and the row counted from 1.
PageStep CamMuxLogic::ApplyEdit(int row, const EditProgramFields& f) {
    CamMuxProgram* p = Row(row);
    if (!p)
        return {};
    PageStep refused;
    if (!MayWrite(&refused))
        return refused;
    ByteWriter w(p->bytes);
    w.Text(33, 32, f.name);
    // Byte 64 is the last byte of the 32-byte output name, so the name ends there whatever Text
    // writes.
    w.U8(64, 0);
    w.U16LE(67, uint16_t(ParseFirstNumber(f.serviceId)));
    w.U16LE(71, uint16_t(HexTextToUInt32(f.pmtPid)));
    w.U16LE(75, uint16_t(HexTextToUInt32(f.pcrPid)));
    for (int i = 0; i < p->EcmCount(); ++i)
        w.U16LE(1712 + size_t(2 * i), f.ecmPids[size_t(i)]);
    // All 32 stream slots are written: slots past the stream count get PID 0.
    for (int s = 0; s < kMaxStreams; ++s)
        w.U16LE(StreamAt(s) + 3, s < p->StreamCount() ? uint16_t(f.elementPids[size_t(s)]) : 0);
    std::vector<uint8_t> payload = {uint8_t(m_scope + 1), uint8_t(row + 1)};
    payload.insert(payload.end(), p->bytes.begin(), p->bytes.end());
    BeginOperation();
    PageStep step = Request(kCmdCamIrdWriteProgram, std::move(payload), PageStep::Wait::kBegin);
    step.refresh = kRefreshPrograms;
    return step;
}

// Scope 0 is the RF input and scope 1 the ASI input.
std::string CamMuxLogic::NoInputMessage(uint8_t) const {
    return m_scope == 0 ? "RF:no input." : "ASI:no input.";
}

// An input outside 1..kCamMuxInputs is still accepted, but nothing is stored for it.
bool CamMuxLogic::TakeTable(uint8_t command, const ByteReader& r, uint8_t input, unsigned*) {
    const bool known = input >= 1 && input <= kCamMuxInputs;
    if (command == kCmdCamIrdCat) {
        uint8_t n = 0;
        if (!r.U8(1, &n))
            return false;
        if (known) {
            auto& table = m_caTables[size_t(input - 1)];
            table.clear();
            for (int i = 0; i < n; ++i) {
                uint32_t entry = 0;
                if (!r.U32BE(size_t(2 + 4 * i), &entry))
                    break;
                // The mask keeps the system id and the low 13 bits of the PID: 0x0B0021FF becomes
                // 0x0B0001FF.
                table.push_back(entry & 0xffff1fffu);
            }
        }
        return true;
    }
    // The CAT reply holds the EMM count at byte 1 (capped at 20), the first index at byte 2 and 20
    // little-endian PIDs from byte 3.
    if (known && r.Has(0, 3)) {
        CamMuxCat& cat = m_cats[size_t(input - 1)];
        cat.emmCount = std::min<int>(r.U8Or(1), kCamMuxEcmEntries);
        cat.firstIndex = r.U8Or(2);
        for (int i = 0; i < kCamMuxEcmEntries; ++i)
            cat.emmPids[size_t(i)] = r.U16LEOr(size_t(3 + 2 * i));
    }
    return true;
}

// Only the current input's table is reset. The other input keeps what it last read.
void CamMuxLogic::StartPrograms() {
    m_counts[size_t(m_scope)] = 0;
    // The program read starts from an empty table: a program it does not bring shows and writes nothing of
    // an earlier read.
    for (CamMuxProgram& p : m_programs[size_t(m_scope)])
        std::fill(p.bytes.begin(), p.bytes.end(), 0);
}

// The count is taken from every reply, even one that is rejected. The record is copied from byte 3
// into slot program − 1.
bool CamMuxLogic::TakeProgram(uint8_t program, uint8_t count, const ByteReader& r) {
    m_counts[size_t(m_scope)] = std::min<int>(count, kCamChainPrograms);
    if (!r.Has(3, kCamMuxRecordSize) || program < 1 || program > kCamChainPrograms)
        return false;
    r.Bytes(3, kCamMuxRecordSize, m_programs[size_t(m_scope)][size_t(program - 1)].bytes.data());
    return true;
}

PageStep CamMuxLogic::HandleReply(const ReplyView& reply) {
    // The sent record number is the value of m_record before the increment, so it counts from 0. A
    // request outside a write, or after the last record, gets no answer.
    if (reply.Command() == kCmdCamMuxNextRecord) {
        // The device asks for the next record while the configuration is written.
        if (!m_writing || m_record >= int(m_writeRecords.size()))
            return {};
        std::vector<uint8_t> payload = {uint8_t(m_scope + 1), uint8_t(m_record)};
        const auto& record = m_writeRecords[size_t(m_record)];
        payload.insert(payload.end(), record.begin(), record.end());
        ++m_record;
        return PageStep::Request(kCmdCamIrdProgram, std::move(payload), PageStep::Wait::kNone);
    }
    // Only the awaited reply moves the page: a copy of a program this read took, a program other than the
    // one asked for, or a reply for the other input changes nothing.
    if (Take(reply) != Answer::kAwaited)
        return {};
    // Devices with software 3.01 to 3.21 need an update: said once per operation. The warning waits for the
    // end of the operation: no box opens while a wait runs.
    const int soft = int(m_version & 0xff) * 256 + int(m_version >> 8 & 0xff);
    // The low byte of the version word is the major version and the next byte the minor one. Low
    // byte 0x03 and next byte 0x10 give 0x310, which is in range, so the warning is queued once.
    if (!m_warned && soft >= 0x301 && soft <= 0x315) {
        char text[64];
        std::snprintf(text, sizeof text, "Please Update SW version %03x to >= 3.16", unsigned(soft));
        m_pendingWarning.push_back(text);
        m_warned = true;
    }
    // Chain commands continue the read chain and all others are writes. Queued warnings are put in
    // front of the messages only when the step ends its wait.
    PageStep next = ChainCommand(reply.Command()) ? ChainReply(reply) : WriteReply(reply);
    if (next.wait == PageStep::Wait::kEnd) {
        next.messages.insert(next.messages.begin(), m_pendingWarning.begin(), m_pendingWarning.end());
        m_pendingWarning.clear();
    }
    return next;
}

PageStep CamMuxLogic::WriteReply(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    switch (reply.Command()) {
        case kCmdCamMuxWriteConfig: {
            // The operations the write took, one per program.
            std::vector<uint8_t> payload = {uint8_t(m_scope + 1), uint8_t(m_writeRecords.size())};
            for (const std::vector<uint8_t>& record : m_writeRecords)
                payload.push_back(record.empty() ? 0 : record[0]);
            return Request(kCmdCamIrdSelection, std::move(payload), PageStep::Wait::kNone);
        }
        case kCmdCamIrdSelection: {
            // The selection reply ends the write. Bit 13 of the little-endian flags word adds the
            // channel warning with the two 16-bit values at bytes 4 and 6.
            Clear();
            m_writing = false;
            PageStep next = PageStep::End(PageStep::kRefreshNone);
            uint32_t flags = 0;
            if (r.U32LE(0, &flags) && (flags & (1u << 13))) {
                char text[96];
                std::snprintf(text, sizeof text,
                              "Warning:Too many channels,Can not output some channels,%d,%d", r.U16LEOr(4),
                              r.U16LEOr(6));
                next.messages.push_back(text);
            }
            return next;
        }
        // The program write and the ECM selection end their wait without a refresh.
        case kCmdCamIrdWriteProgram:
        case kCmdCamMuxEcm:
            Clear();
            return PageStep::End(PageStep::kRefreshNone);
        default:
            return {};
    }
}

}  // namespace nms
