/*
 * Moves the four tuner channels' form into a 300-byte area and back, and decodes status replies.
 * Get sends 0x70 and Set sends 0x71, each led by block kind 2. HandleReply loads only a reply of
 * that kind that carries the whole area and marks anything else as missed. Status replies (0x40)
 * are decoded into m_status whenever they arrive, outside the wait for an answer.
 */
#include "pages/modulator/tuner2qam_logic.h"

#include <cstdio>

#include "devices/byte_io.h"
#include "pages/modulator/qam_mod_block.h"

namespace nms {
namespace {

constexpr uint8_t kGet = 0x70, kSet = 0x71, kStatus = 0x40, kBlockKind = 2;

std::string Key(const char* name, int channel) {
    return std::string(name) + std::to_string(channel);
}

}  // namespace

const FieldTable& Tuner2QamTable() {
    static const FieldTable table = [] {
        FieldTable t;
        for (int k = 1; k <= kTunerChannels; ++k) {
            // Channel k's block starts at 75*(k-1): channel 3's frequency sits at byte 150, its
            // symbol rate at 154 and its constellation at 156.
            const int base = kTunerBlockSize * (k - 1);
            FieldDef freq = QamFrequencyField(base);
            freq.key = Key("freq", k);
            freq.label = "Frequency:";
            t.push_back(freq);
            // The symbol rate reuses the frequency field's definition, then changes its key,
            // offset, width (two bytes) and range message.
            FieldDef symbol = QamFrequencyField(base);
            symbol.key = Key("symbol", k);
            symbol.label = "Symbol:";
            symbol.offset = base + 4;
            symbol.wire = Wire::kU16LE;
            symbol.rangeMessage = "Symbol rate error,over maximum!";
            t.push_back(symbol);
            FieldDef constellation = QamConstellationField(
                base, {{" 16-QAM", 0}, {" 32-QAM", 1}, {" 64-QAM", 2}, {"128-QAM", 3}, {"256-QAM", 4}});
            constellation.key = Key("constellation", k);
            constellation.offset = base + 6;
            t.push_back(constellation);
        }
        return t;
    }();
    return table;
}

bool ReadTuner2QamStatus(const std::vector<uint8_t>& payload, Tuner2QamStatus* status) {
    const ByteReader r(payload);
    Tuner2QamStatus s;
    // Locks are in byte 0 and four little-endian kbps values in bytes 1 to 16. A payload under 17
    // bytes returns false before *status is touched.
    if (!r.U8(0, &s.locks))
        return false;
    for (int k = 0; k < kTunerChannels; ++k) {
        uint32_t kbps = 0;
        if (!r.U32LE(1 + 4 * size_t(k), &kbps))
            return false;
        char text[32];
        // For example, 12345 kbps shows as "12.345".
        std::snprintf(text, sizeof text, "%u.%03u", kbps / 1000, kbps % 1000);
        s.bitrates[size_t(k)] = text;
    }
    uint8_t kind = 0;
    // Quality is read only when byte 21 holds kind 2 or 6 and 100 bytes follow from byte 22.
    // Channel k's percent is at 22+25k, so the second channel's is at 47; otherwise quality stays
    // false and the percents stay 0.
    if (r.U8(21, &kind) && (kind == 2 || kind == 6) && r.Has(22, 100)) {
        s.quality = true;
        for (int k = 0; k < kTunerChannels; ++k)
            s.percent[size_t(k)] = r.U8Or(22 + 25 * size_t(k));
    }
    *status = s;
    return true;
}

PageStep Tuner2QamLogic::Get(std::optional<int>) {
    return ReadRequest(kGet, {kBlockKind});
}

PageStep Tuner2QamLogic::Set(const FormInputs& inputs, std::optional<int>) {
    PageStep refused;
    if (!Collect(Tuner2QamTable(), inputs, m_area, &refused))
        return refused;
    std::vector<uint8_t> payload = {kBlockKind};
    // The payload is the kind byte followed by the 300-byte area, 301 bytes in all.
    payload.insert(payload.end(), m_area.Bytes().begin(), m_area.Bytes().end());
    return Request(kSet, std::move(payload));
}

PageStep Tuner2QamLogic::Poll() const {
    return PageStep::Poll(kStatus);
}

PageStep Tuner2QamLogic::HandleReply(const ReplyView& reply) {
    if (reply.Command() == kStatus) {
        // Shown whenever it comes; a reply too short for what it shows changes nothing.
        if (!ReadTuner2QamStatus(reply.PayloadCopy(), &m_status))
            return {};
        PageStep step;
        step.refresh = kRefreshStatus;
        return step;
    }
    // A status reply returns before Take, so it plays no part in the wait for an answer.
    if (Take(reply) != Answer::kAwaited)
        return {};
    if (reply.Command() == kSet) {
        Clear();
        return PageStep::End(PageStep::kRefreshNone);
    }
    // The blocks come only whole, and only of the kind the page asked for; the wait ends and the version
    // is asked for in every case.
    const ByteReader r = reply.Reader();
    uint8_t kind = 0;
    // The reply must be kind 2 with all 300 bytes after the kind byte; a longer reply still loads
    // only those 300 bytes.
    if (r.U8(0, &kind) && kind == kBlockKind && r.Has(1, kTunerAreaSize))
        m_area.Load(r.Sub(1, kTunerAreaSize));
    else
        Missed();  // the read stays unfinished: Set asks for a Get
    EndRead();
    PageStep step = PageStep::End();
    step.sendVersion = true;
    return step;
}

}  // namespace nms
