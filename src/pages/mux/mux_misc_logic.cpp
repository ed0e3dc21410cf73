/*
 * Turns the output parameters form into device requests, and device replies back into form text,
 * for four page layouts chosen by the page parameter: a single record, the two-output multiplexer
 * (1), the four-block record (20 and 39) and the transcoder (86). Get begins a part read and sends
 * 0x33, and OnGetReply copies the reply into m_params, m_record or m_transcoder, fills the form,
 * completes the part read and ends the wait. Set needs that part read to allow writing, checks the
 * typed text with the parsers below and sends 0x34, building on the last read record where there
 * is one. On the two-output multiplexer the read on showing takes A, then chains a read of B
 * through m_secondRead. The 0x40 poll only fills the real-time bitrate text.
 */
#include "pages/mux/mux_misc_logic.h"

#include <climits>
#include <cstdio>

#include "devices/byte_io.h"
#include "pagebase/text_conversion.h"

namespace nms {
namespace {

constexpr const char* kBitrateError = "Output bitrate error!";
constexpr const char* kIntegerError = "Please enter an integer.";
constexpr const char* kU16RangeError = "Please enter an integer between 0 and 65535.";
// The identifiers are typed in hexadecimal: their bounds are given so.
constexpr const char* kHex16RangeError = "Please enter an integer between 0 and FFFF.";
constexpr const char* kAddressError = "Please enter an integer between 0 and 255.";

// Lower-case hexadecimal; padded gives four digits, so 0x1f becomes "001f" padded and "1f"
// otherwise.
std::string Hex(uint16_t v, bool padded) {
    char text[8];
    std::snprintf(text, sizeof text, padded ? "%04x" : "%x", unsigned(v));
    return text;
}

bool DigitsAndPoint(const std::string& text) {
    for (char c : text)
        if ((c < '0' || c > '9') && c != '.')
            return false;
    return true;
}

// Bit t is set for each checked table t: PAT and PMT checked give bits 0 and 3, so 0x09.
uint8_t FlagsOf(const MuxOutputForm& form) {
    uint8_t flags = 0;
    for (int t = 0; t < kTableCount; ++t)
        if (form.tables[t])
            flags |= uint8_t(1u << t);
    return flags;
}

// Only bits 0 to 4 are read; bits 5 to 7 of the flags byte are dropped.
void SetTables(MuxOutputForm& form, uint8_t flags) {
    for (int t = 0; t < kTableCount; ++t)
        form.tables[t] = (flags >> t) & 1;
}

}  // namespace

// Thousandths as Mbit/s: 38000 gives "38.000", or "038.000" padded; 1500 gives "1.500" or
// "001.500". The buffer holds the widest value, "4294967.295".
std::string FormatMbps(uint32_t kbps, bool padded) {
    char text[24];
    std::snprintf(text, sizeof text, padded ? "%03u.%03u" : "%u.%03u", kbps / 1000, kbps % 1000);
    return text;
}

bool ParseBitrateText(const std::string& text, uint32_t* kbps) {
    const int32_t value = ParseThousandths(text);
    // A saturated value did not fit: refuse it rather than send a cut one.
    if (value < 0 || value == INT32_MAX)
        return false;
    *kbps = uint32_t(value);
    return true;
}

// Leading zeros do not count toward the four digits: "000FFFF" gives 0xFFFF, while "10000" has
// five significant digits and is refused.
bool ParseHex16(const std::string& text, uint16_t* value) {
    if (!IsHexText(text))
        return false;
    size_t first = text.find_first_not_of('0');
    if (first != std::string::npos && text.size() - first > 4)
        return false;
    *value = uint16_t(HexTextToUInt32(first == std::string::npos ? "" : text.substr(first)));
    return true;
}

// The bound is checked after each digit, so v never exceeds max (at most UINT32_MAX) before the
// next multiply, and the 64-bit sum cannot overflow. With max 255, "0255" gives 255 and "256" is
// refused; an empty text, a sign or a space is refused.
bool ParseUnsignedText(const std::string& text, uint32_t max, uint32_t* value) {
    if (text.empty())
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + uint64_t(c - '0');
        if (v > max)
            return false;
    }
    *value = uint32_t(v);
    return true;
}

// Exactly three dots are required: each of parts 0 to 2 must end at a dot, and the last part must
// contain none, so "10.0.0.1.5" is refused at the fourth part. A part longer than three characters
// ("0001") is refused even though its value fits. An empty part ("1..2.3") is refused by
// ParseUnsignedText. The caller's address changes only once all four parts parse.
bool ParseAddressText(const std::string& text, uint8_t address[4]) {
    uint8_t parts[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t dot = text.find('.', start);
        if ((i < 3) == (dot == std::string::npos))
            return false;
        const std::string part = text.substr(start, i < 3 ? dot - start : std::string::npos);
        uint32_t v = 0;
        if (part.size() > 3 || !ParseUnsignedText(part, 255, &v))
            return false;
        parts[i] = uint8_t(v);
        start = dot + 1;
    }
    for (int i = 0; i < 4; ++i)
        address[i] = parts[i];
    return true;
}

MuxMiscLogic::MuxMiscLogic(int pageParam) : m_pageParam(pageParam) {
    // The two-output multiplexer's Get reply names its output by its output byte (1 A, 2 B); a byte naming
    // neither answers the output asked for. The Set's acknowledgement is not read (nothing on it is known
    // to name the output): it only ends the Set's wait, and no Get waits for a 0x34.
    if (IsTwoOutput())
        DeclareReplyNames({{kCmdGetOutputParams, NameField::Payload(0, 1, 2), std::nullopt}});
}

// Page parameter 39 uses the four-block record but shows only two groups; ShowBlock still fills
// all four forms.
int MuxMiscLogic::ShownOutputs() const {
    if (m_pageParam == 20)
        return 4;
    if (m_pageParam == 1 || m_pageParam == 39)
        return 2;
    return 1;
}

// Every request of this page begins a short wait.
PageStep MuxMiscLogic::Ask(uint8_t command, std::vector<uint8_t> payload) {
    return Request(command, std::move(payload), PageStep::Wait::kBeginShort);
}

// The payload is the output byte, 1 or 2; ScopeOnly ties the awaited reply to that output, and
// OnGetReply reads it back through ScopeOf.
PageStep MuxMiscLogic::AskOutput(int output) {
    return Request(kCmdGetOutputParams, {uint8_t(output)}, PageStep::Wait::kBeginShort,
                   ReplyNames::ScopeOnly(output));
}

// m_secondRead is cleared after Get, which sets it. Clearing it makes OnGetReply chain a read of B
// after A. B's part read is begun now, so B cannot be written before its reply arrives.
PageStep MuxMiscLogic::Shown() {
    if (IsBlockRecord())
        return Get(kAllOutputs);
    PageStep step = Get(kOutputA);
    m_secondRead = false;
    if (IsTwoOutput())
        BeginPartRead(PartOf(kOutputB));
    return step;
}

// The block record variants take only kAllOutputs; the others refuse kAllOutputs, and refuse B
// unless the page has two outputs. The transcoder request carries four zero bytes, and its reply
// carries four leading bytes before the record.
PageStep MuxMiscLogic::Get(Target target) {
    if (IsBlockRecord()) {
        if (target != kAllOutputs)
            return {};
        ForgetPartsBegun();
        BeginPartRead(PartOf(target));
        return Ask(kCmdGetOutputParams, {});
    }
    if (target == kAllOutputs || (target == kOutputB && !IsTwoOutput()))
        return {};
    ForgetPartsBegun();
    BeginPartRead(PartOf(target));
    // A Get button reads its output only.
    m_secondRead = true;
    if (IsTranscoder())
        return Ask(kCmdGetOutputParams, {0, 0, 0, 0});
    if (IsTwoOutput())
        return AskOutput(target == kOutputA ? 1 : 2);
    return Ask(kCmdGetOutputParams, {});
}

// Fields are checked in order and the first failure gives its message. Out-parameters may already
// be written when a later field fails, so callers use them only when the result is empty. IP
// Insert is parsed up to UINT32_MAX so that a number too large gets the range message: "70000"
// gives kU16RangeError, while "7a" or "99999999999" gives kIntegerError.
std::string MuxMiscLogic::CollectCommon(int output, uint32_t* bitrate, uint16_t* tsId, uint16_t* netId,
                                        uint16_t* ipInsert) const {
    const MuxOutputForm& f = m_form[output];
    // Only the single-record variants check the characters of the bitrate; every variant refuses a value
    // that does not fit.
    const bool checkText = m_pageParam == 0 || m_pageParam == 1;
    if ((checkText && !DigitsAndPoint(f.bitrate)) || !ParseBitrateText(f.bitrate, bitrate))
        return kBitrateError;
    if (!ParseHex16(f.tsId, tsId) || !ParseHex16(f.netId, netId))
        return kHex16RangeError;
    uint32_t v = 0;
    if (!ParseUnsignedText(f.ipInsert, UINT32_MAX, &v))
        return kIntegerError;
    if (v > 0xFFFF)
        return kU16RangeError;
    *ipInsert = uint16_t(v);
    return {};
}

// Same split for the port: text that is not a 32-bit number gets kIntegerError, and a number above
// 65535 gets kU16RangeError.
std::string MuxMiscLogic::CollectIp(int output, uint8_t address[4], uint16_t* port) const {
    const MuxOutputForm& f = m_form[output];
    uint32_t v = 0;
    if (!ParseUnsignedText(f.port, UINT32_MAX, &v))
        return kIntegerError;
    if (v > 0xFFFF)
        return kU16RangeError;
    *port = uint16_t(v);
    if (!ParseAddressText(f.address, address))
        return kAddressError;
    return {};
}

PageStep MuxMiscLogic::Set(Target target) {
    std::string refused;
    uint32_t bitrate = 0;
    uint16_t tsId = 0, netId = 0, ipInsert = 0;
    // An output whose read went out and did not arrive shows what was never read.
    if (!ReadOf(target).MayWrite())
        return PageStep::Message(ReadFirstMessage("Get"));

    if (IsBlockRecord()) {
        if (target != kAllOutputs)
            return {};
        // Block layout at o*75: flags 0, TS ID 1, network ID 3, bitrate 5, IP Insert 9, enable 11,
        // address 12 to 15, port 16. The copy sends every byte the form does not cover back as
        // read. All four outputs are checked, including hidden ones, which hold their read values.
        std::array<uint8_t, kMuxOutputRecordSize> record = m_record;
        for (int o = 0; o < kMuxOutputs; ++o) {
            refused = CollectCommon(o, &bitrate, &tsId, &netId, &ipInsert);
            if (!refused.empty())
                return PageStep::Message(refused);
            uint8_t* b = record.data() + o * kMuxOutputBlockSize;
            ByteWriter w(b, kMuxOutputBlockSize);
            w.U8(0, FlagsOf(m_form[o]));
            w.U16LE(1, tsId);
            w.U16LE(3, netId);
            w.U32LE(5, bitrate);
            w.U16LE(9, ipInsert);
            // Without IP outputs, output A's IP bytes stay as read and its IP fields are not
            // checked.
            if (o == 0 && !HasIpOutputs())
                continue;
            uint8_t address[4];
            uint16_t port = 0;
            refused = CollectIp(o, address, &port);
            if (!refused.empty())
                return PageStep::Message(refused);
            // An enable byte the box still shows as read goes back as read.
            if (m_form[o].enable != (b[11] == 1))
                b[11] = m_form[o].enable ? 1 : 0;
            w.Bytes(12, address, 4);
            w.U16LE(16, port);
        }
        // The payload is a zero byte followed by the 300-byte record, 301 bytes in all.
        std::vector<uint8_t> payload{0};
        payload.insert(payload.end(), record.begin(), record.end());
        return Ask(kCmdSetOutputParams, std::move(payload));
    }

    if (target == kAllOutputs || (target == kOutputB && !IsTwoOutput()))
        return {};
    const int output = target == kOutputB ? 1 : 0;
    refused = CollectCommon(output, &bitrate, &tsId, &netId, &ipInsert);
    if (!refused.empty())
        return PageStep::Message(refused);

    if (IsTranscoder()) {
        // The transcoder layout: TS ID 0, network ID 2, flags 4, bitrate 5, IP Insert 9; the copy
        // keeps the rest of the 76 bytes as read. The payload is four zero bytes plus the record,
        // 80 bytes.
        std::array<uint8_t, kTranscoderOutputParamsSize> record = m_transcoder;
        ByteWriter w(record.data(), record.size());
        w.U16LE(0, tsId);
        w.U16LE(2, netId);
        w.U8(4, FlagsOf(m_form[0]));
        w.U32LE(5, bitrate);
        w.U16LE(9, ipInsert);
        std::vector<uint8_t> payload{0, 0, 0, 0};
        payload.insert(payload.end(), record.begin(), record.end());
        return Ask(kCmdSetOutputParams, std::move(payload));
    }

    // A fresh 10-byte record: bitrate 0, TS ID 4, network ID 6, IP Insert 8. The two-output page
    // puts the output byte before it; the single-output page appends the flags byte. Either way
    // the payload is 11 bytes.
    std::array<uint8_t, kMuxOutputParamsSize> params{};
    ByteWriter w(params.data(), params.size());
    w.U32LE(0, bitrate);
    w.U16LE(4, tsId);
    w.U16LE(6, netId);
    w.U16LE(8, ipInsert);
    std::vector<uint8_t> payload;
    if (IsTwoOutput())
        payload.push_back(uint8_t(output + 1));
    payload.insert(payload.end(), params.begin(), params.end());
    if (!IsTwoOutput())
        payload.push_back(FlagsOf(m_form[0]));
    return Ask(kCmdSetOutputParams, std::move(payload));
}

PageStep MuxMiscLogic::Poll() const {
    return PageStep::Poll(kCmdOutputStatus);
}

// Same 10-byte layout as Set, shown unpadded.
void MuxMiscLogic::ShowParams(int output) {
    const ByteReader p(m_params[output].data(), m_params[output].size());
    MuxOutputForm& f = m_form[output];
    f.bitrate = FormatMbps(p.U32LEOr(0), false);
    f.tsId = Hex(p.U16LEOr(4), false);
    f.netId = Hex(p.U16LEOr(6), false);
    f.ipInsert = std::to_string(p.U16LEOr(8));
}

void MuxMiscLogic::ShowBlock(int output) {
    const ByteReader b =
        ByteReader(m_record.data(), m_record.size()).Sub(output * kMuxOutputBlockSize, kMuxOutputBlockSize);
    MuxOutputForm& f = m_form[output];
    SetTables(f, b.U8Or(0));
    f.tsId = Hex(b.U16LEOr(1), true);
    f.netId = Hex(b.U16LEOr(3), true);
    f.bitrate = FormatMbps(b.U32LEOr(5), true);
    f.ipInsert = std::to_string(b.U16LEOr(9));
    // Hidden IP controls hold the record's values too, so that Set sends them back as read.
    f.address = std::to_string(b.U8Or(12)) + "." + std::to_string(b.U8Or(13)) + "." +
                std::to_string(b.U8Or(14)) + "." + std::to_string(b.U8Or(15));
    f.port = std::to_string(b.U16LEOr(16));
    f.enable = b.U8Or(11) == 1;
}

PageStep MuxMiscLogic::OnGetReply(const ByteReader& r) {
    const uint8_t* p = r.Data();
    const int length = static_cast<int>(r.Size());
    PageStep step;
    step.refresh = PageStep::kRefreshAll;

    if (IsTranscoder()) {
        // A reply too short for its layout is dropped as it stands: the wait and the part read are
        // left open.
        if (length < 4 + kTranscoderOutputParamsSize)
            return {};
        std::copy(p + 4, p + 4 + kTranscoderOutputParamsSize, m_transcoder.begin());
        MuxOutputForm& f = m_form[0];
        f.tsId = Hex(r.U16LEOr(4), false);
        f.netId = Hex(r.U16LEOr(6), false);
        SetTables(f, r.U8Or(8));
        f.bitrate = FormatMbps(r.U32LEOr(9), false);
        f.ipInsert = std::to_string(r.U16LEOr(13));
        CompletePartRead(PartOf(kOutputA));
    } else if (IsTwoOutput()) {
        if (length < 1 + kMuxOutputParamsSize)
            return {};
        // The output byte names the output (1 A, anything else B).
        const int output = p[0] == 1 ? 0 : 1;
        std::copy(p + 1, p + 1 + kMuxOutputParamsSize, m_params[output].begin());
        ShowParams(output);
        // The output asked for is read (whatever output byte its reply carries).
        const bool outputB = ReplyNames::ScopeOf(Await().AwaitedName()) == 2;
        CompletePartRead(PartOf(outputB ? kOutputB : kOutputA));
        // Reached only after the read on showing; a Get button has already set m_secondRead, so
        // B's reply does not chain again. Returning here skips Clear and the end of the wait.
        if (!m_secondRead) {
            m_secondRead = true;
            PageStep next = AskOutput(2);
            next.wait = PageStep::Wait::kNone;  // the wait goes on
            next.refresh = PageStep::kRefreshAll;
            return next;
        }
    } else if (IsBlockRecord()) {
        if (length < 1 + kMuxOutputRecordSize)
            return {};
        // The leading byte is the IP outputs flag; HasIpOutputs counts only the value 1.
        m_ipOutputs = p[0];
        std::copy(p + 1, p + 1 + kMuxOutputRecordSize, m_record.begin());
        for (int o = 0; o < kMuxOutputs; ++o)
            ShowBlock(o);
        CompletePartRead(PartOf(kAllOutputs));
    } else {
        if (length < kMuxOutputParamsSize)
            return {};
        std::copy(p, p + kMuxOutputParamsSize, m_params[0].begin());
        ShowParams(0);
        // An eleventh byte carries the table flags; without it, the boxes keep what the form held.
        if (length > kMuxOutputParamsSize)
            SetTables(m_form[0], p[kMuxOutputParamsSize]);
        CompletePartRead(PartOf(kOutputA));
    }
    Clear();
    step.wait = PageStep::Wait::kEnd;
    return step;
}

PageStep MuxMiscLogic::OnStatus(const ByteReader& r) {
    PageStep step;
    // Rates are 32-bit little-endian from byte 1, one per output; the loop stops at the first rate
    // the reply lacks. The real-time refresh is requested only when at least one rate was read.
    const int outputs = m_pageParam == 39 ? 2 : kMuxOutputs;
    uint32_t kbps = 0;
    for (int o = 0; o < outputs && r.U32LE(1 + 4 * size_t(o), &kbps); ++o) {
        m_form[o].realtime = FormatMbps(kbps, false);
        step.refresh = kRefreshRealtime;
    }
    return step;
}

PageStep MuxMiscLogic::HandleReply(const ReplyView& reply) {
    switch (reply.Command()) {
        case kCmdGetOutputParams:
            // Only the awaited reply is used. Status replies skip Take, so the poll needs no wait.
            return Take(reply) == Answer::kAwaited ? OnGetReply(reply.Reader()) : PageStep{};
        case kCmdSetOutputParams:
            if (Take(reply) != Answer::kAwaited)
                return {};
            {
                Clear();
                PageStep end;
                end.wait = PageStep::Wait::kEnd;
                return end;
            }
        case kCmdOutputStatus:
            return OnStatus(reply.Reader());
        default:
            return {};
    }
}

}  // namespace nms
