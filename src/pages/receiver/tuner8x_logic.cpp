/*
 * Tuner8xLogic takes a read reply's records and mode, moves eight edited rows into the current
 * tab's records, and writes back every record of that mode. SignalMonitorLogic queues the map read
 * behind the version request and picks how many status rows to decode. ReadTunerSignalStatus
 * decodes the status for the monitor, and the two text helpers format its rates and qualities.
 */
#include "pages/receiver/tuner8x_logic.h"

#include <cstdio>

namespace nms {

bool Tuner8xLogic::Fits(const ReplyView& reply) const {
    // The reply header's B byte picks the record count: exactly 16 needs sixteen records, and any
    // other value needs eight.
    return reply.Reader().Has(0, size_t((reply.B() == 16 ? 16 : 8) * kTunerChannelParamsSize));
}

bool Tuner8xLogic::ReadReply(const ReplyView& reply) {
    if (!Fits(reply))
        return false;
    // The mode is whatever B holds. Form() maps 3 to cable, 4 to terrestrial and anything else to
    // satellite, while Sixteen() needs exactly 16.
    const int mode = reply.B();
    const int bytes = (mode == 16 ? 16 : 8) * kTunerChannelParamsSize;
    reply.Reader().Bytes(0, size_t(bytes), m_records.data());
    m_mode = mode;
    // Without sixteen records only tab 0 exists, so a tab of 1 left over from an earlier reply is
    // dropped.
    if (!Sixteen())
        m_tab = 0;
    return true;
}

TunerForm Tuner8xLogic::Form() const {
    if (m_mode == 3)
        return TunerForm::kCable;
    if (m_mode == 4)
        return TunerForm::kTerrestrial;
    return TunerForm::kSatellite;
}

std::string Tuner8xLogic::BuildWrite(std::vector<uint8_t>* payload) const {
    const int records = Sixteen() ? 16 : 8;
    // The first empty record stops the write, so nothing goes out while any record of the mode is
    // blank.
    for (int i = 0; i < records; ++i)
        if (IsEmptyTunerRecord(m_records, size_t(i) * kTunerChannelParamsSize))
            return Sixteen() ? "parameter can not empty 1!" : "parameter can not empty 2!";
    payload->assign(m_records.begin(), m_records.begin() + records * kTunerChannelParamsSize);
    return {};
}

std::string PacketRateText(int32_t packets) {
    // Each packet counts 1504 bits (188 bytes). For example, 665 packets give 1,000,160 bits,
    // shown as "1.000". Zero or negative packet counts show "0.000".
    const int64_t bits = packets > 0 ? int64_t(packets) * 1504 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(bits / 1000000),
                  static_cast<long long>(bits / 1000 % 1000));
    return text;
}

std::string QualityText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", double(value));
    return text;
}

bool ReadTunerSignalStatus(const ReplyView& reply, int rows, TunerSignalView* out) {
    const ByteReader r = reply.Reader();
    const bool sixteen = rows == 16;
    // With 16 channels the last quality ends at 131; with 8 the channels end at 66.
    if (!r.Has(0, sixteen ? 131 : 66))
        return false;
    TunerSignalView v;
    v.rows = rows;
    v.db = r.U8Or(0) & 1;
    for (int k = 0; k < rows; ++k) {
        // Rows 1-8 take 8-byte slots from byte 2 and rows 9-16 from byte 67; in each slot the rate
        // comes first and the quality 4 bytes later.
        const size_t base = k < 8 ? size_t(2 + 8 * k) : size_t(67 + 8 * (k - 8));
        // Rows 1-8 read their lock bits from byte 1 and rows 9-16 from byte 66, with bit k%8 of
        // that byte.
        const uint8_t lockByte = r.U8Or(k < 8 ? 1 : 66);
        v.locks[size_t(k)] = lockByte >> (k % 8) & 1;
        v.bitrates[size_t(k)] = PacketRateText(int32_t(r.U32LEOr(base)));
        const int32_t q = int32_t(r.U32LEOr(base + 4));
        // In dB mode the wire value is in hundredths, so 1234 shows 12.34.
        v.quality[size_t(k)] = v.db ? float(q * 0.01) : float(q);
    }
    // The total follows eight channels only; with sixteen its bytes belong to channel 9.
    if (!sixteen && r.Has(70, 4)) {
        v.hasTotal = true;
        v.total = PacketRateText(int32_t(r.U32LEOr(70)));
    }
    *out = v;
    return true;
}

bool Tuner8xLogic::TakeRows(const std::array<TunerRowInputs, 8>& rows, std::string* refusal) {
    // The failed row is cleared first, so a successful pass leaves -1.
    m_failedRow = -1;
    for (int r = 0; r < 8; ++r) {
        *refusal = TakeTunerRow(rows[size_t(r)], m_records, RecordOffset(r), false);
        if (!refusal->empty()) {
            m_failedRow = r;
            return false;
        }
    }
    return true;
}

PageStep Tuner8xLogic::Set(const std::array<TunerRowInputs, 8>& rows) {
    // Nothing is taken from the rows while a read that went out has not completed.
    if (!Read().MayWrite())
        return PageStep::Message(ReadFirstMessage());
    std::string message;
    std::vector<uint8_t> payload;
    if (!TakeRows(rows, &message) || !(message = BuildWrite(&payload)).empty())
        return PageStep::Message(message);
    return Write(std::move(payload));
}

PageStep Tuner8xLogic::SwitchTab(const std::array<TunerRowInputs, 8>& rows, int tab, bool* switched) {
    *switched = false;
    m_failedRow = -1;
    // With eight records, or on the tab already shown, nothing is taken and the tab stays.
    if (!Sixteen() || tab == m_tab)
        return {};
    std::string message;
    if (!TakeRows(rows, &message))
        return PageStep::Message(message);
    SetTab(tab);
    *switched = true;
    return {};
}

PageStep Tuner8xLogic::HandleReply(const ReplyView& reply) {
    // Without a refusal message, a read reply too short for Fits is not taken and the wait goes
    // on.
    return ReadOrWrite(reply, PageStep::kRefreshAll | kTuner8xRefreshLayout, false,
                       [&] { return ReadReply(reply); });
}

void SignalMonitorLogic::Reset(int pageParam) {
    m_pageParam = pageParam;
    m_count = 8;
    m_mapPending = false;
    AwaitedReplies::Reset();
    Clear();
    // Every map byte starts as 0xFF, the selectors' "not chosen", until a map reply fills it.
    m_map.assign(kPhysicalChannelMapSize, 0xFF);
}

PageStep SignalMonitorLogic::Shown(bool online) {
    PageStep version;
    version.sendVersion = true;
    // The map read is only marked pending here; the view sends it once the version request has
    // left the send slot.
    m_mapPending = online;
    return version;
}

PageStep SignalMonitorLogic::Get() {
    // Get sends the map read at once, so a map read still pending from showing is dropped.
    m_mapPending = false;
    return PageStep::Request(kCmdChannelMapRead, {}, PageStep::Wait::kNone);
}

PageStep SignalMonitorLogic::Set(const std::array<int, kPhysicalChannelMapSize>& selections) {
    if (!Read().MayWrite())
        return PageStep::Message(ReadFirstMessage());
    for (size_t i = 0; i < selections.size(); ++i)
        if (selections[i] >= 0)
            m_map[i] = uint8_t(selections[i]);
    return PageStep::Request(kCmdChannelMapWrite, m_map, PageStep::Wait::kNone);
}

bool SignalMonitorLogic::ReadMap(const ReplyView& reply) {
    std::vector<uint8_t> map;
    // A reply that is not awaited or is shorter than the map changes nothing, and the read stays
    // open.
    if (Take(reply) != Answer::kAwaited || !reply.Bytes(0, kPhysicalChannelMapSize, &map))
        return false;
    m_map = map;
    EndRead();
    return true;
}

bool SignalMonitorLogic::ReadStatus(const ReplyView& reply, TunerSignalView* status, bool* sixteenLayout) {
    *sixteenLayout = false;
    if (MapVariant())
        return ReadTunerSignalStatus(reply, 8, status);
    const int count = reply.B();
    // A count above 8 picks the 16-row layout, but only a count of exactly 16 decodes sixteen
    // rows. For example, a count of 12 lays out sixteen rows and fills eight.
    const bool sixteen = SixteenVariant() || count > 8;
    if (!ReadTunerSignalStatus(reply, sixteen && count == 16 ? 16 : 8, status))
        return false;
    // The count is kept only after a reply that decoded.
    m_count = count;
    *sixteenLayout = sixteen;
    return true;
}

}  // namespace nms
