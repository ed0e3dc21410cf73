/*
 * Maps the four-output QAM modulator's parameter bytes onto field tables for three layouts and
 * handles its read (0x33), write (0x34) and status (0x40) replies. The standard and DVB-T layouts
 * keep one record with four RF sub-blocks at a 70-byte stride. The module layout keeps module
 * blocks with a 26-byte RF stride and edits the selected one. Form inputs line up index for index
 * with the table. CollectForm stores the identifiers first, then checks the spread of the four
 * frequencies, then stores the rest.
 */
#include "pages/modulator/qam4_logic.h"

#include <algorithm>
#include <cstdio>

#include "devices/byte_io.h"
#include "pagebase/text_conversion.h"
#include "pages/modulator/qam_mod_block.h"

namespace nms {
namespace {

constexpr unsigned kAllPsi = 0x1f;
// 38 is the only DVB-T layout, and 102 the only module layout.
constexpr Qam4Variant kVariants[] = {
    // One lamp per RF output: the status poll reports the four outputs' locks.
    {0, Qam4Layout::kStandard, 4, 0, false, 4, false, false},
    {16, Qam4Layout::kStandard, 4, kAllPsi, false, 5, false, false},
    {17, Qam4Layout::kStandard, 4, kAllPsi, true, 0, true, false},
    {18, Qam4Layout::kStandard, 4, kAllPsi, true, 8, false, false},
    {19, Qam4Layout::kStandard, 4, kAllPsi, true, 8, false, true},
    // 33 and 35 show the identifiers of every RF too; they carry them where the other variants do, so an
    // identifier shown is the one read and the one typed is the one sent.
    {33, Qam4Layout::kStandard, 4, kAllPsi & ~0x10u, true, 0, false, false},
    {34, Qam4Layout::kStandard, 4, 0x04, false, 4, false, false},
    {35, Qam4Layout::kStandard, 4, kAllPsi, true, 0, false, false},
    {38, Qam4Layout::kDvbt, 3, kAllPsi, true, 0, false, false},
    {102, Qam4Layout::kModules, 4, kAllPsi, true, 0, false, false},
};

// Index b names the flag on bit b of each RF's insertion byte, so bit 4 is CAT.
const char* const kPsiNames[] = {"pat", "sdt", "nit", "pmt", "cat"};
const char* const kPsiLabels[] = {"PAT", "SDT", "NIT", "PMT", "CAT"};

// The fields of one RF sub-block at base; enable bit in the byte at enableAt.
void AddRfIds(FieldTable& t, int rf, int base) {
    // The identifiers sit 6 and 8 bytes into the sub-block as 16-bit little-endian words.
    // CollectForm picks them out by the "ts" and "net" prefixes.
    t.push_back(fields::Decimal(Qam4Key("ts", rf), "TS ID:", base + 6, Wire::kU16LE));
    t.push_back(fields::Decimal(Qam4Key("net", rf), "NET. ID:", base + 8, Wire::kU16LE));
}
void AddRfFrequency(FieldTable& t, int rf, int base) {
    FieldDef f = QamFrequencyField(base);
    f.key = Qam4Key("freq", rf);
    f.label = "Frequency(MHz):";
    t.push_back(f);
}
// RF k's enable flag is bit k-1 of one shared byte: byte 5, or byte 0 in the DVB-T record. The
// insertion flags are bits 0 to 4 of the byte 5 bytes into the sub-block.
void AddRfRest(FieldTable& t, int rf, int base, int enableAt) {
    FieldDef att = QamAttField(base);
    att.key = Qam4Key("att", rf);
    t.push_back(att);
    char label[8];
    std::snprintf(label, sizeof label, "RF-%d", rf);
    t.push_back(fields::Flag(Qam4Key("rf", rf), label, enableAt, 1u << (rf - 1)));
    for (int b = 0; b < 5; ++b)
        t.push_back(fields::Flag(Qam4Key(kPsiNames[b], rf), kPsiLabels[b], base + 5, 1u << b));
}

// Symbol rate, constellation, power and spacing: the first bytes of the record and of each module.
void AddSharedRadio(FieldTable& t) {
    // The offsets are set explicitly, 0 for the symbol rate and 2 for the constellation, so the
    // shared radio bytes are 0 to 4 of the record or module whatever the helpers chose.
    FieldDef symbol = QamSymbolRateField(0);
    symbol.offset = 0;
    t.push_back(symbol);
    FieldDef constellation = QamConstellationField(0, FiveConstellations());
    constellation.offset = 2;
    t.push_back(constellation);
    // The unit label beside the field reads "db(80-110)": a power outside it is refused, not sent.
    FieldDef power = fields::Decimal("power", "Power:", 3, Wire::kU8);
    power.min = kQam4MinPowerDb;
    power.max = kQam4MaxPowerDb;
    t.push_back(power);
    t.push_back(fields::Decimal("spacing", "Interval Freq.", 4, Wire::kU8));
}

// 12345 kbps gives "12.345", and 800 gives "0.800".
std::string Mbps(uint32_t kbps) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%03u", kbps / 1000, kbps % 1000);
    return text;
}

}  // namespace

// "freq" with 1 gives "freq1". Every per-RF key in the tables is built this way.
std::string Qam4Key(const char* name, int rf) {
    return std::string(name) + std::to_string(rf);
}

const Qam4Variant& Qam4VariantOf(int pageParam) {
    return FindVariant(kVariants, pageParam);
}

// Fields are grouped by kind, not by RF: the identifiers, then the frequencies, then the shared
// radio bytes, then the rest. Sub-blocks start at 6, 76, 146 and 216 and end at 286, where MUX and
// Scrambler follow.
const FieldTable& Qam4StandardTable() {
    static const FieldTable table = [] {
        FieldTable t;
        for (int rf = 1; rf <= kQam4Rfs; ++rf)
            AddRfIds(t, rf, 6 + 70 * (rf - 1));
        for (int rf = 1; rf <= kQam4Rfs; ++rf)
            AddRfFrequency(t, rf, 6 + 70 * (rf - 1));
        AddSharedRadio(t);
        for (int rf = 1; rf <= kQam4Rfs; ++rf)
            AddRfRest(t, rf, 6 + 70 * (rf - 1), 5);
        // With nonZeroIsOn, a byte such as 2 shows as "Enable".
        t.push_back(fields::ListData("mux", "MUX", 286, {{"Close", 0}, {"Enable", 1}}));
        t.back().nonZeroIsOn = true;
        t.push_back(fields::ListData("scrambler", "Scrambler", 287, {{"Close", 0}, {"Enable", 1}}));
        t.back().nonZeroIsOn = true;
        return t;
    }();
    return table;
}

// Sub-blocks start at 14, 84, 154 and 224. Power is a 16-bit word at byte 1 with no range limit,
// and the shared lists sit at bytes 3 to 12.
const FieldTable& Qam4DvbtTable() {
    static const FieldTable table = [] {
        FieldTable t;
        for (int rf = 1; rf <= kQam4Rfs; ++rf)
            AddRfIds(t, rf, 14 + 70 * (rf - 1));
        for (int rf = 1; rf <= kQam4Rfs; ++rf)
            AddRfFrequency(t, rf, 14 + 70 * (rf - 1));
        t.push_back(fields::ListData("constellation", "Constellation:", 3,
                                     {{"QPSK", 0}, {"16QAM", 1}, {"64QAM", 2}}));
        t.push_back(fields::ListData("guard", "Guard Interval:", 4,
                                     {{"1/32", 0}, {"1/16", 1}, {"1/8", 2}, {"1/4", 3}}));
        t.push_back(fields::ListData("mode", "Transmission Mode:", 9, {{"2K", 0}, {"8K", 1}}));
        t.push_back(fields::ListData("bandwidth", "Bandwidth:", 11, {{"8M", 0}, {"7M", 1}, {"6M", 2}}));
        t.push_back(fields::ListData("fec", "FEC:", 12,
                                     {{"1/2", 0}, {"2/3", 1}, {"3/4", 2}, {"5/6", 3}, {"7/8", 4}}));
        t.push_back(fields::Decimal("power", "Power:", 1, Wire::kU16LE));
        for (int rf = 1; rf <= kQam4Rfs; ++rf)
            AddRfRest(t, rf, 14 + 70 * (rf - 1), 0);
        return t;
    }();
    return table;
}

// Applies to one module block at a time: RF sub-blocks at 6, 32, 58 and 84, the same shared radio
// bytes, and no MUX or Scrambler.
const FieldTable& Qam4ModuleTable() {
    static const FieldTable table = [] {
        FieldTable t;
        for (int rf = 1; rf <= kQam4Rfs; ++rf)
            AddRfIds(t, rf, 6 + 26 * (rf - 1));
        for (int rf = 1; rf <= kQam4Rfs; ++rf)
            AddRfFrequency(t, rf, 6 + 26 * (rf - 1));
        AddSharedRadio(t);
        for (int rf = 1; rf <= kQam4Rfs; ++rf)
            AddRfRest(t, rf, 6 + 26 * (rf - 1), 5);
        return t;
    }();
    return table;
}

Qam4Logic::Qam4Logic(int pageParam)
    : m_variant(Qam4VariantOf(pageParam)),
      m_record(m_variant.layout == Qam4Layout::kDvbt ? kQam4DvbtSize : kQam4RecordSize),
      m_modules{ParamBlock(kQam4ModuleSize), ParamBlock(kQam4ModuleSize), ParamBlock(kQam4ModuleSize),
                ParamBlock(kQam4ModuleSize)} {
    // The readings show these texts until the first status reply.
    m_rates.fill("0.000");
    m_min.fill("0");
    m_max.fill("0");
}

const FieldTable& Qam4Logic::Table() const {
    switch (m_variant.layout) {
        case Qam4Layout::kDvbt:
            return Qam4DvbtTable();
        case Qam4Layout::kModules:
            return Qam4ModuleTable();
        default:
            return Qam4StandardTable();
    }
}

const ParamBlock& Qam4Logic::Block() const {
    // The table describes one module, so the same offsets serve whichever module is selected.
    return m_variant.layout == Qam4Layout::kModules ? m_modules[size_t(m_module)] : m_record;
}

ParamBlock& Qam4Logic::MutableBlock() {
    return m_variant.layout == Qam4Layout::kModules ? m_modules[size_t(m_module)] : m_record;
}

// Only the leading digits of rf1 count: "474.000" with spacing 8 gives "482", "490" and "498".
std::array<std::string, 3> Qam4Logic::SpreadFrequencies(const std::string& rf1, int spacing) {
    const int64_t base = ParseFirstNumber(rf1.substr(0, rf1.find_first_not_of("0123456789")));
    std::array<std::string, 3> out;
    for (int k = 1; k <= 3; ++k)
        out[size_t(k - 1)] = std::to_string(base + int64_t(k) * spacing);
    return out;
}

PageStep Qam4Logic::Get(std::optional<int>) {
    // Clearing the sample flags makes the next status reply start the minimum and maximum afresh.
    m_sampled.fill(false);
    std::vector<uint8_t> payload;
    if (m_variant.layout == Qam4Layout::kModules)
        payload.assign(8, 0);
    return ReadRequest(0x33, std::move(payload), PageStep::Wait::kBeginShort);
}

bool Qam4Logic::CollectForm(const FormInputs& inputs, PageStep* refused) {
    const FieldTable& t = Table();
    m_failedField = -1;
    // The form's own number fields first (the identifiers), then the spread of the four frequencies.
    std::vector<std::optional<FieldInput>> ids(inputs.size()), rest = inputs;
    for (size_t i = 0; i < t.size() && i < inputs.size(); ++i)
        if (t[i].key.rfind("ts", 0) == 0 || t[i].key.rfind("net", 0) == 0) {
            ids[i] = inputs[i];
            rest[i].reset();
        }
    // The identifiers are already in the block if the spread check refuses afterwards.
    CollectResult r = CollectFields(t, ids, MutableBlock());
    if (r.ok && m_variant.layout != Qam4Layout::kDvbt) {
        // Frequencies are compared in whole MHz, using the typed text when given and otherwise the
        // stored value as shown. For example, 474, 482, 490 and 530 give a spread of 56, which is
        // refused when above kQam4MaxSpreadMhz. The DVB-T layout skips this check.
        int low = INT32_MAX, high = INT32_MIN;
        for (int rf = 1; rf <= kQam4Rfs; ++rf) {
            const int i = FindField(t, Qam4Key("freq", rf));
            const std::string text =
                inputs[size_t(i)] ? inputs[size_t(i)]->text : ShowField(t[size_t(i)], Block()).text;
            const int mhz = ParseFirstNumber(text.substr(0, text.find('.')));
            low = std::min(low, mhz);
            high = std::max(high, mhz);
        }
        if (high - low > kQam4MaxSpreadMhz) {
            char text[96];
            std::snprintf(text, sizeof text, "Error:%d-%d=%d > %d;Can not set !!!", high, low, high - low,
                          kQam4MaxSpreadMhz);
            *refused = PageStep::Message(text);
            return false;
        }
    }
    if (r.ok)
        r = CollectFields(t, rest, MutableBlock());
    if (!r.ok) {
        // m_failedField stays at -1 after a spread refusal. Only a field refusal names an index.
        m_failedField = r.field;
        *refused = PageStep::Message(r.message);
        return false;
    }
    return true;
}

PageStep Qam4Logic::Set(const FormInputs& inputs, std::optional<int>) {
    // The module count and blocks come only from a read reply, so none is written before one
    // arrives.
    if (NoReplyYet())
        return PageStep::Message("Device offline");
    PageStep refused;
    if (!CollectForm(inputs, &refused))
        return refused;
    // The "MUX" and "Scrambler" lists show any non-zero byte as "Enable": they send what they show.
    StoreOnOffAsShown(Table(), inputs, MutableBlock());
    std::vector<uint8_t> payload;
    // Writes kQam4ModulesAt zero bytes followed by every module block, not only the one in view,
    // so edits kept by SelectModule go out together.
    if (m_variant.layout == Qam4Layout::kModules) {
        payload.assign(kQam4ModulesAt, 0);
        for (const ParamBlock& m : m_modules)
            payload.insert(payload.end(), m.Bytes().begin(), m.Bytes().end());
    } else {
        payload = m_record.Bytes();
    }
    return Request(0x34, std::move(payload), PageStep::Wait::kBeginShort);
}

bool Qam4Logic::SelectModule(int module, const FormInputs& inputs, PageStep* step) {
    // Out of range, or the module already shown, returns false and leaves the step untouched.
    if (module < 0 || module >= m_moduleCount || module == m_module)
        return false;
    // Stores the form into the current module before switching, so edits survive moving between
    // modules.
    if (!CollectForm(inputs, step))
        return false;  // the operator stays on the module with the refused field
    m_module = module;
    m_min.fill("0");
    m_max.fill("0");
    return true;
}

// Reads four 32-bit little-endian kbps values, four bytes apart, and stops at the first one the
// reply lacks. Later outputs keep their old texts.
void Qam4Logic::ShowRates(const ByteReader& r, size_t first) {
    for (int k = 0; k < kQam4Rfs; ++k) {
        uint32_t value = 0;
        if (!r.U32LE(first + 4 * size_t(k), &value))
            return;
        m_rates[size_t(k)] = Mbps(value);
        // The maximum test runs before the sample flag is set, so the first reading sets both:
        // 12345 then 11000 gives maximum "12.345" and minimum "11.000".
        if (!m_sampled[size_t(k)] || value > uint32_t(ParseThousandths(m_max[size_t(k)])))
            m_max[size_t(k)] = m_rates[size_t(k)];
        if (!m_sampled[size_t(k)] || value < uint32_t(ParseThousandths(m_min[size_t(k)]))) {
            m_min[size_t(k)] = m_rates[size_t(k)];
            m_sampled[size_t(k)] = true;
        }
    }
}

bool Qam4Logic::NoReplyYet() const {
    return m_variant.layout == Qam4Layout::kModules && !m_replied;
}

bool Qam4Logic::Usable(const ReplyView& reply) const {
    const ByteReader r = reply.Reader();
    if (m_variant.layout != Qam4Layout::kModules)
        return r.Size() >= m_record.Size();
    uint8_t count = 0;
    // The module layout needs a count of 1 to kQam4Modules in byte 1, plus every module block from
    // kQam4ModulesAt whatever the count.
    return r.U8(1, &count) && count >= 1 && count <= kQam4Modules &&
           r.Has(kQam4ModulesAt, size_t(kQam4ModuleSize) * kQam4Modules);
}

PageStep Qam4Logic::HandleReply(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    // Status replies are handled before Take, so they arrive during any pending exchange and never
    // end it.
    if (reply.Command() == 0x40) {
        if (m_variant.layout == Qam4Layout::kModules) {
            // Each module's rates take 16 bytes from byte 1, so module index 2 reads from byte 33.
            // The other layouts carry lock bits in byte 0.
            ShowRates(r, 1 + 16 * size_t(m_module));
        } else {
            r.U8(0, &m_locks);
            ShowRates(r, 1);
        }
        PageStep step;
        step.refresh = kRefreshStatus;
        return step;
    }
    if (Take(reply) != Answer::kAwaited)
        return {};
    if (reply.Command() == 0x34) {
        Clear();
        return PageStep::End(PageStep::kRefreshNone);
    }
    // Any read reply, usable or not, lets Set write from now on.
    m_replied = true;
    // A reply the page cannot take (short, a module count it has no table for) ends the read unfinished:
    // Set then asks for a Get.
    if (!Usable(reply))
        Missed();
    EndRead();
    PageStep step = PageStep::End();
    step.sendVersion = true;
    if (m_variant.layout == Qam4Layout::kModules) {
        uint8_t count = 0;
        // A bad count gives "Module Error" and keeps the old modules and count.
        if (!r.U8(1, &count) || count < 1 || count > kQam4Modules) {
            step.messages.push_back("Module Error");
            return step;
        }
        // Only a whole reply is taken: a short one ends the wait and leaves modules and count as they were.
        if (!r.Has(kQam4ModulesAt, size_t(kQam4ModuleSize) * kQam4Modules)) {
            step.refresh = PageStep::kRefreshNone;
            return step;
        }
        m_moduleCount = count;
        // The selection is kept if it still exists, else moved to the last module: index 3 with a
        // count of 2 becomes 1.
        m_module = std::min(m_module, m_moduleCount - 1);
        // Every block is loaded even when the count is lower. The count only limits which module
        // can be selected.
        for (int m = 0; m < kQam4Modules; ++m)
            m_modules[size_t(m)].Load(r.Sub(kQam4ModulesAt + size_t(kQam4ModuleSize * m), kQam4ModuleSize));
        step.refresh |= kRefreshModules;
    } else {
        // Only a whole record is taken: a short reply ends the wait and changes nothing.
        if (r.Size() < m_record.Size()) {
            step.refresh = PageStep::kRefreshNone;
            return step;
        }
        m_record.Load(r);
    }
    return step;
}

}  // namespace nms
