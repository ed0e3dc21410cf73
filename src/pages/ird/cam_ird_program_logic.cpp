/*
 * Holds the program logic of the one-channel CI/CAM receiver. CamIrdProgram reads fields from a
 * fixed-size program record at fixed byte offsets. The logic starts a source parse or a chain
 * read, and the base chain hands the CAT table and each program record back through TakeTable,
 * StartPrograms and TakeProgram. HandleReply passes chain replies to the base and handles the
 * selection, program write and source-select replies. m_scope is the source being read, shared by
 * every request. m_choosing exists only for the source select until its reply arrives.
 */
#include "pages/ird/cam_ird_program_logic.h"

#include <algorithm>
#include <cstdio>

#include "devices/byte_io.h"
#include "pagebase/text_conversion.h"

namespace nms {
namespace {

// Stream i starts at 78 + 48·i: type byte, 16-bit little-endian PID at +1, CA count at +5, then
// 4-byte CA entries from +6.
constexpr int kStreamOffset = 78;
constexpr int kStreamSize = 48;
constexpr int kMaxStreams = 32;
// (48 − 6) / 4 = 10 CA entries per stream.
constexpr int kStreamCaMax = (kStreamSize - 6) / 4;  // entries that fit a stream
constexpr int kProgramCaCount = 1614;
constexpr int kProgramCaOffset = 1615;
// (1833 − 1615) / 4 = 54 program-level CA entries before byte 1833, which Red reads.
constexpr int kProgramCaMax = (1833 - kProgramCaOffset) / 4;  // entries before the colour byte
constexpr int kCatMax = 255;

// Fills the first %s with text and an optional %d with number; output is cut at 159 characters.
std::string Printf(const char* format, const char* text, int number = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, text, number);
    return buffer;
}

}  // namespace

std::string CamIrdProgram::Name() const {
    return ByteReader(bytes).Text(1, 64);
}
uint16_t CamIrdProgram::ServiceId() const {
    return ByteReader(bytes).U16LEOr(67);
}
uint16_t CamIrdProgram::PmtPid() const {
    return ByteReader(bytes).U16LEOr(71);
}
uint16_t CamIrdProgram::PcrPid() const {
    return ByteReader(bytes).U16LEOr(73);
}
int CamIrdProgram::StreamCount() const {
    // The record's count byte is capped at 32 streams.
    return std::min<int>(bytes[77], kMaxStreams);
}
uint8_t CamIrdProgram::StreamType(int stream) const {
    return bytes[size_t(kStreamOffset + kStreamSize * stream)];
}
uint16_t CamIrdProgram::StreamPid(int stream) const {
    return ByteReader(bytes).U16LEOr(size_t(kStreamOffset + kStreamSize * stream + 1));
}
std::vector<CaEntry> CamIrdProgram::StreamCa(int stream) const {
    const ByteReader s = ByteReader(bytes).Sub(size_t(kStreamOffset + kStreamSize * stream), kStreamSize);
    std::vector<CaEntry> out;
    // The stream's own count byte is capped at 10, so a larger count cannot read into the next
    // stream.
    const int n = std::min<int>(s.U8Or(5), kStreamCaMax);
    for (int j = 0; j < n; ++j)
        out.push_back({s.U16LEOr(size_t(6 + 4 * j)), s.U16LEOr(size_t(8 + 4 * j))});
    return out;
}
std::vector<CaEntry> CamIrdProgram::ProgramCa() const {
    const ByteReader r(bytes);
    std::vector<CaEntry> out;
    const int n = std::min<int>(r.U8Or(kProgramCaCount), kProgramCaMax);
    for (int j = 0; j < n; ++j)
        out.push_back(
            {r.U16LEOr(size_t(kProgramCaOffset + 4 * j)), r.U16LEOr(size_t(kProgramCaOffset + 2 + 4 * j))});
    return out;
}
// True if any program-level or stream-level CA entry exists; the program list is checked first.
bool CamIrdProgram::HasCa() const {
    if (!ProgramCa().empty())
        return true;
    for (int s = 0; s < StreamCount(); ++s)
        if (!StreamCa(s).empty())
            return true;
    return false;
}

const char* CamOperationText(uint8_t operation) {
    switch (operation) {
        case 1:
            return "CI-1";
        case 2:
            return "CI-2";
        case 3:
            return "Delete";
        default:
            return "Bypass";
    }
}

// Formats the type in hex after the name, e.g. 0x1b gives "H.264 VIDEO(1B)", and unlisted types
// use "Unknow".
std::string CamIrdStreamLabel(uint8_t type) {
    const char* format = "Unknow(%02X)";
    switch (type) {
        case 0x01:
            format = "MPEG1 VIDEO(%02X)";
            break;
        case 0x02:
            format = "MPEG2 VIDEO(%02X)";
            break;
        case 0x03:
            format = "MPEG1 AUDIO(%02X)";
            break;
        case 0x04:
            format = "MPEG2 AUDIO(%02X)";
            break;
        case 0x05:
            format = "Private Section(%02X)";
            break;
        case 0x0f:
            format = "AAC AUDIO(%02X)";
            break;
        case 0x1b:
            format = "H.264 VIDEO(%02X)";
            break;
    }
    char text[48];
    std::snprintf(text, sizeof text, format, type);
    return text;
}

std::string CamIrdSourceName(int index) {
    static const char* const kNames[] = {"DVB-ASI", "DVB-S/S2", "DVB-C", "TS IP", "DVB-T/T2"};
    // Negative and out-of-range indexes give "UNKNOW".
    return index >= 0 && index < kCamIrdSources ? kNames[index] : "UNKNOW";
}

CamIrdProgramLogic::CamIrdProgramLogic()
    : CamProgramChainLogic({kCmdCamIrdCat}), m_programs(kCamIrdPrograms) {}

// Wire sources are 1-based, so index 0 is sent as 1. An out-of-range source sends nothing and
// leaves m_scope unchanged.
PageStep CamIrdProgramLogic::Parse(int source) {
    if (source < 0 || source >= kCamIrdSources)
        return {};
    m_scope = source;
    return ReadFrom(kCmdCamIrdParse, {uint8_t(source + 1), 1, 0}, PageStep::Wait::kBeginLong);
}

// An out-of-range source re-reads the CAT of the current m_scope.
PageStep CamIrdProgramLogic::Refresh(int source) {
    if (source >= 0 && source < kCamIrdSources)
        m_scope = source;
    return ReadFrom(kCmdCamIrdCat, {uint8_t(m_scope + 1)}, PageStep::Wait::kBegin);
}

// The choice is held in m_choosing and only becomes m_scope when the device's reply accepts it.
PageStep CamIrdProgramLogic::SelectSource(int source) {
    if (source < 0 || source >= kCamIrdSources)
        return {};
    m_choosing = source;
    return Request(kCmdCamIrdSource, {uint8_t(source + 1), 1, 0}, PageStep::Wait::kBegin);
}

// The payload is 1, the program count, each program's operation byte in row order, then the
// configuration bytes CollectConfig filled.
PageStep CamIrdProgramLogic::SendSelection(const std::vector<std::optional<FieldInput>>& config) {
    PageStep refused;
    if (!CollectConfig(config, &refused))
        return refused;
    std::vector<uint8_t> payload = {1, uint8_t(m_count)};
    for (int i = 0; i < m_count; ++i)
        payload.push_back(m_programs[size_t(i)].bytes[0]);
    payload.insert(payload.end(), m_config.Bytes().begin(), m_config.Bytes().end());
    return Request(kCmdCamIrdSelection, std::move(payload), PageStep::Wait::kBegin);
}

// The row is 0-based and sent 1-based. The local record is changed first, and the whole record
// follows the two header bytes.
PageStep CamIrdProgramLogic::SetServiceId(int row, const std::string& text) {
    if (row < 0 || row >= m_count)
        return PageStep::Message("Not select index");
    PageStep refused;
    if (!MayWrite(&refused))
        return refused;
    uint16_t value = 0;
    // The whole text is checked: "12345" does not fit a service id.
    if (text.size() > 4 || !ParseHexUShort(text, &value))
        return PageStep::Message("Not HEX(0~9,A,B,C,D)");
    CamIrdProgram& p = m_programs[size_t(row)];
    ByteWriter(p.bytes).U16LE(67, value);
    std::vector<uint8_t> payload = {1, uint8_t(row + 1)};
    payload.insert(payload.end(), p.bytes.begin(), p.bytes.end());
    PageStep step = Request(kCmdCamIrdWriteProgram, std::move(payload), PageStep::Wait::kBegin);
    // The program list redraws with the new id once the step is carried.
    step.refresh = kRefreshPrograms;
    return step;
}

void CamIrdProgramLogic::SetOperation(int row, uint8_t operation) {
    // Operations above 3 and rows past the read count are ignored.
    if (row >= 0 && row < m_count && operation <= 3)
        m_programs[size_t(row)].bytes[0] = operation;
}

std::string CamIrdProgramLogic::NoInputMessage(uint8_t count) const {
    const std::string name = CamIrdSourceName(m_scope);
    // A count of 0xff means the device lacks the source, and the message adds its index; any other
    // count means the source has no input.
    if (count == 0xff)
        return Printf("No this source2(%s),please choose other source:%d", name.c_str(), m_scope);
    return Printf("Source %s no input.", name.c_str());
}

// The reply layout is a count at byte 1, then entries with a CA system id at 2+4i and a PID at
// 4+4i. A short reply stops the list at the last whole entry.
bool CamIrdProgramLogic::TakeTable(uint8_t, const ByteReader& r, uint8_t, unsigned* refresh) {
    uint8_t n = 0;
    if (!r.U8(1, &n))
        return false;
    m_cat.clear();
    // kCatMax is 255; uint8_t n cannot exceed it.
    for (int i = 0; i < n && i < kCatMax; ++i) {
        uint16_t id = 0, pid = 0;
        if (!r.U16LE(size_t(2 + 4 * i), &id) || !r.U16LE(size_t(4 + 4 * i), &pid))
            break;
        m_cat.push_back({id, pid});
    }
    *refresh = kRefreshCat;
    return true;
}

// Every record is zeroed, so programs past the new count cannot carry old bytes.
void CamIrdProgramLogic::StartPrograms() {
    m_count = 0;
    for (CamIrdProgram& p : m_programs)
        std::fill(p.bytes.begin(), p.bytes.end(), 0);
    m_cat.clear();  // the list keeps its rows
}

// Programs are 1-based. The reply must hold a whole record from byte 3, and the total count is
// capped at the list size.
bool CamIrdProgramLogic::TakeProgram(uint8_t program, uint8_t count, const ByteReader& r) {
    if (!r.Has(3, kCamIrdProgramSize) || program < 1 || program > kCamIrdPrograms)
        return false;
    m_count = std::min<int>(count, kCamIrdPrograms);
    r.Bytes(3, kCamIrdProgramSize, m_programs[size_t(program - 1)].bytes.data());
    return true;
}

PageStep CamIrdProgramLogic::HandleReply(const ReplyView& reply) {
    // Only the awaited reply moves the page: a copy of a program this read took, a program other than the
    // one asked for, or a reply for another source changes nothing.
    if (Take(reply) != Answer::kAwaited)
        return {};
    // Chain commands go to the base, which carries the read on to its next request.
    const int command = reply.Command();
    if (ChainCommand(command))
        return ChainReply(reply);
    switch (command) {
        case kCmdCamIrdSelection:
        case kCmdCamIrdWriteProgram:
            Clear();
            return PageStep::End(PageStep::kRefreshNone);
        case kCmdCamIrdSource: {
            // The result starts at 1, so a reply too short for byte 1 counts as accepted.
            uint8_t result = 1;
            reply.Reader().U8(1, &result);
            Clear();
            // An accepted source stays chosen in the list; only a refusal sets the list back to the source
            // the page reads.
            if (result != 0) {
                if (m_choosing == m_scope)
                    return PageStep::End(PageStep::kRefreshNone);
                // Another source: what the page held was the old source's. Its programs are not shown or
                // written as the new one's, and Set asks for a read of the new source.
                m_scope = m_choosing;
                StartPrograms();
                Unread();
                return PageStep::End(kRefreshEmptied);
            }
            // A zero result refuses the source; the message names the source being read.
            PageStep step = PageStep::End(kRefreshSource);
            step.messages.push_back(m_scope < kCamIrdSources
                                        ? Printf("No this source:%s", CamIrdSourceName(m_scope).c_str())
                                        : Printf("Source:%s", "UNKNOW"));
            return step;
        }
        default:
            return {};
    }
}

}  // namespace nms
