/*
 * Describes the multi-channel modulator's settings block as a field table, reads it with command
 * 0x33, writes it back with 0x34, and takes 0x40 status replies into the lock byte and rate texts.
 * The page parameter picks a variant, whose tab count and power range adjust a private copy of the
 * shared table in the constructor. Set runs the inputs through that copy, so an input that fails a
 * field's check never reaches the block. A full 0x33 reply loads the block and may change how the
 * channel tabs are shown.
 */
#include "pages/modulator/dtmb4_logic.h"

#include <cstdio>

#include "devices/byte_io.h"
#include "pagebase/text_conversion.h"
#include "pages/modulator/dvbt_logic.h"
#include "pages/modulator/qam_mod_block.h"

namespace nms {
namespace {

// One bit for each of the five entries of kPsi (bits 0 to 4), so every PSI flag is set.
constexpr unsigned kAllPsi = 0x1f;
constexpr Dtmb4Variant kVariants[] = {
    {0, 1, kAllPsi, true, true, false, 1, 0x3f, false, "db(75-100)", 75, 100},
    {99, 4, 0x04, false, false, true, 0, 0x00, false, "db(70-100)", 70, 100},
    // The four-channel modulator has no lamp for channel 5; the six-channel one keeps only channel 6's.
    {101, 4, 0x0f, false, true, true, 4, 0x2f, true, "db(75-100)", 75, 100},
    {103, 4, 0x0f, false, true, true, 4, 0x20, true, "db(75-100)", 75, 100},
};

constexpr const char* kFrequencyCharacters = "RF Frequency value should be '0-9' or '.'";
const char* const kPsi[] = {"pat", "sdt", "nit", "pmt", "cat"};
const char* const kPsiLabels[] = {"PAT", "SDT", "NIT", "PMT", "CAT"};

// Parses the text as decimal thousandths and drops the fraction, so only whole units are kept. A
// parse result other than 1 and a negative value both give the field's message. A value outside
// Min..Max gives rangeMessage, or the field's message when rangeMessage is empty.
FieldResult ParseWholeUnits(const FieldDef& field, const FieldInput& input) {
    FieldResult r;
    int32_t thousandths = 0;
    if (ParseDecimalTimes1000Checked(input.text, &thousandths) != 1 || thousandths < 0) {
        r.ok = false;
        r.message = field.message;
        return r;
    }
    // Integer division truncates: "99.9" gives 99900 thousandths and 99 here, and "-0.5" was
    // already refused above.
    r.value = thousandths / 1000;
    if (r.value < field.Min() || r.value > field.Max()) {
        r.ok = false;
        r.message = field.rangeMessage.empty() ? field.message : field.rangeMessage;
    }
    return r;
}

}  // namespace

// For example, DtmbKey("att", 3) gives "att3".
std::string DtmbKey(const char* name, int channel) {
    return std::string(name) + std::to_string(channel);
}

// Gives channel k's nine keys in this order: enable, att, the five PSI keys, ts and net.
std::vector<std::string> DtmbChannelKeys(int k) {
    std::vector<std::string> keys = {DtmbKey("enable", k), DtmbKey("att", k)};
    for (const char* p : kPsi)
        keys.push_back(DtmbKey(p, k));
    keys.push_back(DtmbKey("ts", k));
    keys.push_back(DtmbKey("net", k));
    return keys;
}

const Dtmb4Variant& Dtmb4VariantOf(int pageParam) {
    return FindVariant(kVariants, pageParam);
}

// Built once on the first call and shared after that. Each Dtmb4Logic copies it before changing
// any limit. "power" and "powerWhole" both describe the 16-bit value at offset 2, the first parsed
// as tenths of a dB and the second as whole units.
const FieldTable& DtmbMultiTable() {
    static const FieldTable table = [] {
        FieldTable t;
        FieldDef power;
        power.key = "power";
        power.label = "Power:";
        power.offset = 2;
        power.wire = Wire::kU16LE;
        power.message = kFrequencyOverMaximum;
        power.parse = ParseTenthsOfDb;
        power.format = FormatTenthsOfDb;
        t.push_back(power);
        FieldDef whole = power;
        whole.key = "powerWhole";
        whole.parse = ParseWholeUnits;
        whole.format = nullptr;
        t.push_back(whole);
        // Takes the constellation field of DtmbTable as it stands, with its list and parsing, and
        // only renames it and moves it to offset 4.
        FieldDef mode = DtmbTable()[size_t(FindField(DtmbTable(), "constellation"))];
        mode.key = "mode";
        mode.offset = 4;
        t.push_back(mode);
        t.push_back(
            fields::List("frame", "Frame Mode:", 5,
                         {"420 Fixed", "595 Fixed", "945 Fixed", "420 Variational", "945 Variational"}));
        t.push_back(fields::List("inverse", "Inverse:", 7, {"Close", "Open"}));
        t.push_back(fields::List("interleave", "Interleav:", 8, {"240", "720"}));
        t.push_back(fields::List("pilot", "Carrier Pilot:", 9, {"Close", "Open"}));
        t.push_back(fields::List("carrier", "Carrier Mode:", 10, {"Single-carrier", "Multi-carrier"}));
        t.push_back(fields::List("network", "Single Freq.:", 11, {"MFN", "SFN"}));
        // The six frequencies are checked in channel order before anything of a channel.
        for (int k = 1; k <= kDtmbChannels; ++k) {
            // Channel k's area starts at 45 + 24 × (k − 1): channel 1 at 45, channel 6 at 165.
            FieldDef f = QamFrequencyField(45 + 24 * (k - 1));
            f.key = DtmbKey("freq", k);
            f.label = "Frequency:";
            f.message = kFrequencyCharacters;
            t.push_back(f);
        }
        t.push_back(fields::Flag("pidTracking", "PID Tracking", 57, 0));
        for (int k = 1; k <= kDtmbChannels; ++k) {
            const int base = 45 + 24 * (k - 1);
            FieldDef att = QamAttField(base);
            att.key = DtmbKey("att", k);
            t.push_back(att);
            // The enable flags share byte 1, one bit per channel: channel 3 is bit 0x04.
            t.push_back(fields::Flag(DtmbKey("enable", k), "Enable", 1, 1u << (k - 1)));
            for (int b = 0; b < 5; ++b)
                t.push_back(fields::Flag(DtmbKey(kPsi[b], k), kPsiLabels[b], base + 5, 1u << b));
            FieldDef ts;
            ts.key = DtmbKey("ts", k);
            ts.label = "TS ID:0X";
            ts.offset = base + 6;
            ts.wire = Wire::kU16LE;
            t.push_back(ts);
            FieldDef net = ts;
            net.key = DtmbKey("net", k);
            net.label = "NET. ID:0X";
            net.offset = base + 8;
            t.push_back(net);
        }
        return t;
    }();
    return table;
}

Dtmb4Logic::Dtmb4Logic(int pageParam)
    : m_variant(Dtmb4VariantOf(pageParam)),
      m_block(kDtmbMultiBlockSize),
      m_tabs(m_variant.tabs),
      m_table(DtmbMultiTable()) {
    m_rates.fill("0.000");
    // The power unit label names the range a typed power must keep to (whole dB or tenths).
    char message[64];
    std::snprintf(message, sizeof message, "Please enter a number between %d and %d.", m_variant.minPowerDb,
                  m_variant.maxPowerDb);
    for (const char* key : {"power", "powerWhole"}) {
        FieldDef& f = m_table[size_t(FindField(m_table, key))];
        // "power" holds tenths of a dB, so a 75..100 dB variant gives it 750..1000, while
        // "powerWhole" gets 75..100.
        const int scale = f.key == "power" ? 10 : 1;
        f.min = m_variant.minPowerDb * scale;
        f.max = m_variant.maxPowerDb * scale;
        f.rangeMessage = message;
    }
}

PageStep Dtmb4Logic::Get(std::optional<int>) {
    return ReadRequest(0x33, {0}, PageStep::Wait::kBeginShort);
}

bool Dtmb4Logic::Store(const FormInputs& inputs, PageStep* refused) {
    return Collect(m_table, inputs, m_block, refused);
}

PageStep Dtmb4Logic::Set(const FormInputs& inputs, std::optional<int>) {
    PageStep refused;
    if (!Store(inputs, &refused))
        return refused;
    // The payload is the whole block followed by one zero byte.
    std::vector<uint8_t> payload = m_block.Bytes();
    payload.push_back(0);
    return Request(0x34, std::move(payload), PageStep::Wait::kBeginShort);
}

// Only a 0x33 reply has to carry the full block after its first two bytes. Any other command
// passes.
bool Dtmb4Logic::Usable(const ReplyView& reply) const {
    return reply.Command() != 0x33 || reply.Reader().Has(2, kDtmbMultiBlockSize);
}

PageStep Dtmb4Logic::HandleReply(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    // Status replies come before Take, so they are handled whether or not anything awaits them.
    // Byte 0 holds the lock bits, and from byte 1 there are 32-bit little-endian rates in
    // thousandths: 12345 is shown as "12.345".
    if (reply.Command() == 0x40) {
        if (!r.U8(0, &m_locks))
            return {};
        char text[32];
        // Four rates for a variant with four, otherwise one when the block's first byte is 1 and
        // none in every other case.
        const int rates = m_variant.rates == 4 ? 4 : (m_block.Bytes()[0] == 1 ? 1 : 0);
        for (int k = 0; k < rates; ++k) {
            uint32_t v = 0;
            if (!r.U32LE(1 + 4 * size_t(k), &v))
                break;
            std::snprintf(text, sizeof text, "%u.%03u", v / 1000, v % 1000);
            m_rates[size_t(k)] = text;
        }
        PageStep step;
        step.refresh = kRefreshStatus;
        return step;
    }
    // Every other command must be the reply the page is waiting for; any other reply changes
    // nothing.
    if (Take(reply) != Answer::kAwaited)
        return {};
    // A finished write brings nothing to show, so the values typed since stay on the page.
    if (reply.Command() == 0x34) {
        Clear();
        return PageStep::End(PageStep::kRefreshNone);
    }
    // A shorter reply is not taken: the read ends unfinished and Set asks for a Get.
    if (!Usable(reply))
        Missed();
    EndRead();
    PageStep step = PageStep::End(PageStep::kRefreshAll);
    step.sendVersion = true;
    // The block comes only whole; a shorter reply just ends the wait.
    if (r.Has(2, kDtmbMultiBlockSize)) {
        m_block.Load(r.Sub(2, kDtmbMultiBlockSize));
        // A count of 1 only hides the tab control (the tabs, the channel in front and the frequency fields
        // stay); 6 brings six tabs with the first in front; any other count leaves the tabs as they are.
        const uint8_t count = r.U8Or(1);
        // The count is read from reply byte 1, just before the block at byte 2.
        if (count == 1) {
            m_tabsShown = false;
            step.refresh |= kRefreshTabControl;
        } else if (count == kDtmbChannels) {
            m_tabs = kDtmbChannels;
            m_tabsShown = true;
            step.refresh |= kRefreshChannels;
        }
    }
    return step;
}

}  // namespace nms
