/*
 * Holds a page's channel records in a narrow or a wide byte layout, gives the form the field table
 * of that layout, and reads and writes the records with the device two at a time.
 * Encoder8VariantOf picks the variant by page param, and a Get reply whose count byte is 8
 * switches the page to the kWidePageParam variant. Get and Set start a chain at pair 0. Each
 * awaited reply, handled by HandleGet or HandleSet, asks for the pair NextFirst gives until it
 * returns -1, and the read's last reply fixes the tab count. Set, SelectChannel and CopyToAll
 * first store the form into the shown record.
 */
#include "pages/encoder/encoder8_logic.h"

#include <algorithm>
#include <cstdio>

#include "pages/encoder/channel_record_fields.h"

namespace nms {
namespace {

using namespace channel_fields;

constexpr Encoder8Variant kVariants[] = {
    {82, false, true},
    {84, false, false},
    {87, true, false},
    {88, true, false},
};
constexpr int kWidePageParam = 88;
constexpr int kNarrowLastFirst = 6;  // the narrow chain asks for pairs 0, 2, 4 and 6
// A pair covers its first record and the next one, so the last pair may start no later than two
// records from the end.
constexpr int kMaxFirstChannel = kEncoder8Records - 2;
// Byte 0 of a Get reply holds the count. The pair's first record number sits at byte 8 of a wide
// payload and at byte 2 of a narrow one.
constexpr int kWideCountByte = 0;
constexpr int kWideFirstByte = 8;
constexpr int kNarrowFirstByte = 2;
constexpr int kWideAudioTypeAlways = 41;
constexpr int kWideScramblerByte = 126;

// Offsets are byte positions within one narrow record. shortAudio picks the ten-entry bitrate list
// instead of the eighteen-entry one.
FieldTable NarrowTable(bool shortAudio) {
    FieldTable t;
    t.push_back(Decimal("program", "Program NO.:", 0, Wire::kU16LE));
    t.push_back(Hex16("pmt", "PMT PID:", 2));
    t.push_back(Hex16("videoPid", "Video PID:", 4));
    t.push_back(Hex16("pcr", "PCR PID:", 6));
    t.push_back(Flag("enable", "Enable", 8));
    t.push_back(List("standard", "Video Standard:", 9, {"AUTO", "720*480(NTSC)", "720*576(PAL)"}));
    t.push_back(List("gop", "GOP:", 10, {"I", "IP", "IBP", "IBBP"}));
    t.push_back(Decimal("brightness", "Brightness:", 11));
    t.push_back(Decimal("contrast", "Contrast:", 12));
    t.push_back(Decimal("saturation", "Saturation:", 13));
    t.push_back(Decimal("hue", "Hue:", 14, Wire::kU8, true));
    t.push_back(
        List("compress", "Compress:", 19, {"D1", "3/4D1", "2/3D1", "HD1", "SIF", "QSIF", "Slice screen"}));
    t.push_back(Decimal("vbitrate", "BitRate:", 20, Wire::kU16LE));
    t.push_back(List("rate", "RateControl:", 22, {"CBR", "VBR"}));
    t.push_back(Hex16("audioPid", "Audio PID:", 23));
    t.push_back(List("atype", "Audio Type:", 25, {"MPEG-1 Layer 1", "MPEG-1 Layer 2"}));
    t.push_back(List("sample", "SampleRate:", 26, {"32KHz", "44.1KHz", "48KHz"}));
    if (shortAudio)
        t.push_back(List("abitrate", "BitRate:", 27,
                         {"32Kbps", "64Kbps", "96Kbps", "128Kbps", "160Kbps", "192Kbps", "224Kbps", "256Kbps",
                          "320Kbps", "384Kbps"}));
    else
        t.push_back(List("abitrate", "BitRate:", 27,
                         {"32Kbps", "48Kbps", "56Kbps", "64Kbps", "80Kbps", "96Kbps", "112Kbps", "128Kbps",
                          "160Kbps", "192Kbps", "224Kbps", "256Kbps", "288Kbps", "320Kbps", "352Kbps",
                          "384Kbps", "416Kbps", "448Kbps"}));
    t.push_back(List("amode", "Audio Mode:", 28, {"Sterea", "Enhance Sterea", "Dual Track", "Single Track"}));
    t.push_back(Flag("sdt", "SDT Insert", 29));
    t.push_back(Name("provider", "Provider Name:", 30));
    t.push_back(Name("name", "Program Name:", 62));
    return t;
}

}  // namespace

const Encoder8Variant& Encoder8VariantOf(int pageParam) {
    return FindVariant(kVariants, pageParam);
}

const FieldTable& Encoder8NarrowTable() {
    // Built once on first use and shared by every page that uses this table.
    static const FieldTable table = NarrowTable(false);
    return table;
}

const FieldTable& Encoder8NarrowShortAudioTable() {
    static const FieldTable table = NarrowTable(true);
    return table;
}

const FieldTable& Encoder8WideTable() {
    // The lambda runs once, at the first call, to fill the shared wide table.
    static const FieldTable table = [] {
        FieldTable t;
        t.push_back(Decimal("program", "Program NO.:", 0, Wire::kU16LE));
        t.push_back(Hex16("pmt", "PMT PID:", 2));
        t.push_back(Hex16("videoPid", "Video PID:", 4));
        t.push_back(Hex16("pcr", "PCR PID:", 6));
        t.push_back(Hex16("audioPid", "Audio PID:", 8));
        t.push_back(Flag("enable", "Enable", 10));
        t.push_back(List("pixel", "Pixel", 11, {"Auto", "720*480i", "720*576i"}));
        t.push_back(List("encoding", "Encoding Type", 12, {"MPEG-2", "MPEG-4"}));
        t.push_back(Decimal("vbitrate", "BitRate:", 13, Wire::kU16LE));
        t.push_back(List("rate", "RateControl:", 15, {"CBR", "VBR"}));
        t.push_back(List("frame", "FrameFormat:", 16, {"Interlaced", "Progressive"}));
        t.push_back(List("aspect", "Aspect:", 17, {"4:3", "16:9"}));
        t.push_back(ListData("profile", "H264 Profile:", 18, {{"High", 1}, {"Main", 2}}));
        t.push_back(ListData("level", "H264 Level:", 19,
                             {{"Level 3", 30},
                              {"Level 3.1", 31},
                              {"Level 3.2", 32},
                              {"Level 4", 40},
                              {"Level 4.1", 41},
                              {"Level 4.2", 42}}));
        t.push_back(Decimal("horizontal", "Output Horizontal:", 20, Wire::kU16LE));
        t.push_back(Decimal("vertical", "Output Vertical:", 22, Wire::kU16LE));
        t.push_back(ListData("gop", "GOP Struct:", 25, {{"IBBP", 0}, {"IPPP", 1}, {"IBP", 3}, {"I", 5}}));
        t.push_back(Decimal("idr", "IDR interval:", 26));
        t.push_back(List("framerate", "FrameRate", 28, {"25", "30", "29.97"}));
        t.push_back(List("atype", "Audio Type:", 42, {"MPEG-1"}));
        t.push_back(ListData("abitrate", "BitRate:", 43,
                             {{"64Kbps", 64},
                              {"96Kbps", 96},
                              {"112Kbps", 112},
                              {"128Kbps", 128},
                              {"160Kbps", 160},
                              {"192Kbps", 192},
                              {"224Kbps", 224},
                              {"256Kbps", 256},
                              {"320Kbps", 320},
                              {"384Kbps", 384}},
                             Wire::kU16LE));
        t.push_back(List("sample", "SampleRate:", 45, {"48KHz", "44.1KHz", "32KHz"}));
        t.push_back(Flag("sdt", "SDT Insert", 52));
        t.push_back(Name("provider", "Provider Name:", 53));
        t.push_back(Name("name", "Program Name:", 85));
        // Four ECM PID fields sit at record bytes 118, 120, 122 and 124.
        for (int k = 0; k < 4; ++k)
            t.push_back(
                Hex16("ecm" + std::to_string(k + 1), "ECM PID " + std::to_string(k + 1) + ":", 118 + 2 * k));
        // Both scrambler flags share one byte, as bits 0x01 and 0x02, which CopyToAll copies
        // together.
        t.push_back(Flag("scr1", "Scrambler 1", kWideScramblerByte, 0x01));
        t.push_back(Flag("scr2", "Scrambler 2", kWideScramblerByte, 0x02));
        return t;
    }();
    return table;
}

// Both record arrays are sized up front, so the switch to the wide variant in HandleGet finds wide
// records ready. A narrow page starts with four tabs until a read says more.
Encoder8Logic::Encoder8Logic(int pageParam, uint16_t deviceType)
    : m_variant(Encoder8VariantOf(pageParam)),
      m_pageParam(Encoder8VariantOf(pageParam).pageParam),
      m_deviceType(deviceType) {
    for (ParamBlock& b : m_narrow)
        b = ParamBlock(kEncoder8NarrowSize);
    for (ParamBlock& b : m_wide)
        b = ParamBlock(kEncoder8WideSize);
    m_tabs = m_variant.wide ? m_channelCount : 4;
}

const FieldTable& Encoder8Logic::Table() const {
    if (m_variant.wide)
        return Encoder8WideTable();
    return m_variant.shortAudioList ? Encoder8NarrowShortAudioTable() : Encoder8NarrowTable();
}

// The channel is clamped into the record range, so -1 gives record 0. The current variant picks
// the array.
const ParamBlock& Encoder8Logic::Record(int channel) const {
    const size_t i = size_t(std::clamp(channel, 0, kEncoder8Records - 1));
    return m_variant.wide ? m_wide[i] : m_narrow[i];
}

ParamBlock& Encoder8Logic::MutableRecord(int channel) {
    const size_t i = size_t(std::clamp(channel, 0, kEncoder8Records - 1));
    return m_variant.wide ? m_wide[i] : m_narrow[i];
}

// Narrow pages fall back to the last bitrate entry: 9 with the short list, 17 with the long one.
std::vector<std::pair<std::string, int>> Encoder8Logic::ComboFallbacks() const {
    if (m_variant.wide)
        return {{"profile", 1}, {"level", 1}, {"gop", 1}, {"abitrate", 5}};
    // A bitrate index past the list shows its last entry.
    const int i = FindField(Table(), "abitrate");
    return {{"abitrate", int(Table()[size_t(i)].choices.size()) - 1}};
}

bool Encoder8Logic::ScramblerUsed() const {
    return ScramblerChecksShown();
}

// The checks show on every wide page except kWidePageParam with 12 channels, and never on a narrow
// page.
bool Encoder8Logic::ScramblerChecksShown() const {
    // Only the twelve-channel scrambling model has no scrambler settings on this page.
    return m_variant.wide && !(m_pageParam == kWidePageParam && m_channelCount == 12);
}

// The eight-channel scrambler model shows the scrambler checks but no ECM PID edits.
bool Encoder8Logic::EcmEditsShown() const {
    return ScramblerChecksShown() && !EightChannelScrambler();
}

bool Encoder8Logic::EightChannelScrambler() const {
    return m_variant.wide && m_pageParam == kWidePageParam && m_channelCount == 8;
}

// Bytes 27 and 42 of the current block, printed in decimal and joined by a comma.
std::string Encoder8Logic::InfoText() const {
    const ByteReader r = Block().Reader();
    char text[16];
    std::snprintf(text, sizeof text, "%d,%d", r.U8Or(27), r.U8Or(42));
    return text;
}

// Index 0 forces single track (3). Single track with an index below 0 or of 6 and up falls back to
// mode 0. Example: (0, 1) gives 3, (7, 3) gives 0, and (2, 3) stays 3.
int Encoder8Logic::AudioModeFor(int bitrateIndex, int audioMode) {
    constexpr int kSingleTrack = 3;
    if (bitrateIndex == 0)
        return kSingleTrack;
    if ((bitrateIndex < 0 || bitrateIndex >= 6) && audioMode == kSingleTrack)
        return 0;
    return audioMode;
}

// A Get names only the pair's first record: {0, 0, first} when narrow, or nine zero bytes with
// first at byte 8 when wide.
std::vector<uint8_t> Encoder8Logic::GetPayload(int first) const {
    if (!m_variant.wide)
        return {0, 0, uint8_t(first)};
    std::vector<uint8_t> p(9, 0);
    p[kWideFirstByte] = uint8_t(first);
    return p;
}

// The same header as GetPayload, then the bytes of records first and first+1. With first = 2 a
// narrow payload is {0, 0, 2}, then record 2, then record 3.
std::vector<uint8_t> Encoder8Logic::SetPayload(int first) const {
    std::vector<uint8_t> p = m_variant.wide ? std::vector<uint8_t>(9, 0) : std::vector<uint8_t>{0, 0, 0};
    p[m_variant.wide ? kWideFirstByte : kNarrowFirstByte] = uint8_t(first);
    for (int c = first; c < first + 2; ++c) {
        const std::vector<uint8_t>& bytes = Record(c).Bytes();
        p.insert(p.end(), bytes.begin(), bytes.end());
    }
    return p;
}

// Narrow chains end after the pair at 6, giving 0, 2, 4, 6. Wide chains go on while the next pair
// starts below the channel count, so 8 channels give 0, 2, 4, 6. kMaxFirstChannel caps both, and
// -1 ends the chain.
int Encoder8Logic::NextFirst(int first) const {
    const int next = first + 2;
    const bool more = m_variant.wide ? next < m_channelCount : first <= kNarrowLastFirst - 1;
    return more && next <= kMaxFirstChannel ? next : -1;
}

// Pair 0 goes out as a ReadRequest and starts the read, while later pairs go out as a plain
// Request. Only a step with a wait of its own checks that the device is listed online. Follow-on
// pairs (wait kNone) run inside the chain's wait.
PageStep Encoder8Logic::AskRead(int first, PageStep::Wait wait) {
    // A read begins with its first pair.
    PageStep step = first == 0 ? ReadRequest(kCmdEncoder8Get, GetPayload(first), wait, first)
                               : Request(kCmdEncoder8Get, GetPayload(first), wait, first);
    // A pair after the first goes out inside the running chain.
    step.checkOnline = wait != PageStep::Wait::kNone;
    return step;
}

PageStep Encoder8Logic::Get(std::optional<int>) {
    return AskRead(0, PageStep::Wait::kBeginShort);
}

// Copies the form into the shown channel's record. A failed Collect passes its step back through
// refused. Every store of a wide record also sets byte kWideAudioTypeAlways to 3.
bool Encoder8Logic::Store(const FormInputs& inputs, PageStep* refused) {
    if (!Collect(Table(), inputs, MutableRecord(m_channel), refused))
        return false;
    if (m_variant.wide)
        MutableRecord(m_channel).Bytes()[kWideAudioTypeAlways] = 3;
    return true;
}

PageStep Encoder8Logic::Set(const FormInputs& inputs, std::optional<int>) {
    PageStep refused;
    if (!Store(inputs, &refused))
        return refused;
    // Every pair the write sends is taken now, as the operator confirmed it.
    std::vector<WriteRequest> pairs;
    // All payloads are built here from the stored records, so the whole write is fixed before its
    // first pair goes out.
    for (int first = 0; first >= 0; first = NextFirst(first))
        pairs.push_back({kCmdEncoder8Set, SetPayload(first), first});
    return BeginWrite(std::move(pairs), PageStep::Wait::kBeginShort);
}

// Rejects a channel outside the tabs or the records, and the channel already shown. The form is
// stored before the switch, and a failed store keeps the current channel.
bool Encoder8Logic::SelectChannel(int channel, const FormInputs& inputs, PageStep* step) {
    if (channel < 0 || channel >= m_tabs || channel >= kEncoder8Records || channel == m_channel)
        return false;
    if (!Store(inputs, step))
        return false;
    m_channel = channel;
    return true;
}

PageStep Encoder8Logic::CopyToAll(const FormInputs& inputs) {
    // Narrow pages have no copy: the empty step changes nothing.
    if (!m_variant.wide)
        return {};
    PageStep refused;
    if (!Store(inputs, &refused))
        return refused;
    // Pixel through rate control, frame format to level, sizes; GOP and IDR; frame rate; audio.
    static constexpr std::pair<int, int> kCopied[] = {{11, 13}, {25, 2}, {28, 1}, {41, 5}};
    // A copy, so the source bytes stay fixed while the loop also writes the shown record itself.
    // The ranges copied are [11, 24), [25, 27), [28, 29) and [41, 46).
    const std::vector<uint8_t> shown = Record(m_channel).Bytes();
    for (int c = 0; c < kEncoder8Records; ++c) {
        std::vector<uint8_t>& bytes = MutableRecord(c).Bytes();
        for (const auto& [at, n] : kCopied)
            std::copy_n(shown.begin() + at, n, bytes.begin() + at);
        // Only the two scrambler bits come from the shown record: a stored 0xF1 with 0x02 shown
        // becomes 0xF2.
        if (ScramblerUsed())
            bytes[kWideScramblerByte] =
                uint8_t((bytes[kWideScramblerByte] & ~0x03) | (shown[kWideScramblerByte] & 0x03));
    }
    return PageStep::End(PageStep::kRefreshAll);
}

// A reply too short for the count byte is not judged unusable. A count is checked only on a wide
// page or when it is 8, and is unusable outside 1 to kEncoder8Records.
bool Encoder8Logic::CountUnusable(const ReplyView& reply) const {
    uint8_t count = 0;
    if (!reply.U8(kWideCountByte, &count))
        return false;
    const bool wide = m_variant.wide || count == 8;
    return wide && (count < 1 || count > kEncoder8Records);
}

// A Get or Set reply is named by its pair's first record number. Any other command, or a reply too
// short for that byte, names nothing.
int Encoder8Logic::ReplyName(const ReplyView& reply) const {
    uint8_t first = 0;
    if (reply.Command() == kCmdEncoder8Get) {
        // A count of 8 says the record is the 149-byte layout, whatever the page shows now.
        uint8_t marker = 0;
        // A count of 8 makes even a narrow page read the number at the wide position, so a reply
        // that is about to switch the page still names its pair.
        const bool wide = m_variant.wide || (reply.U8(kWideCountByte, &marker) && marker == 8);
        return reply.U8(wide ? kWideFirstByte : kNarrowFirstByte, &first) ? first : kNoName;
    }
    if (reply.Command() == kCmdEncoder8Set)
        return reply.U8(m_variant.wide ? kWideFirstByte : kNarrowFirstByte, &first) ? first : kNoName;
    return kNoName;
}

PageStep Encoder8Logic::HandleReply(const ReplyView& reply) {
    if (reply.Command() == kCmdEncoder8Done) {
        // The device's 0x64 ends the wait, and only the wait: the request under way is late, so its own
        // reply, should it still come, carries the read or write on (a write's next pair is the one the
        // operator confirmed). With no wait running it changes nothing.
        if (!Waiting())
            return {};
        WaitEnded();
        return PageStep::End(PageStep::kRefreshNone);
    }
    // A reply naming another pair than the one asked for (a copy, or an earlier read's come late) changes
    // nothing: the chain waits for the one it asked for.
    if (Take(reply) != Answer::kAwaited)
        return {};
    return reply.Command() == kCmdEncoder8Get ? HandleGet(reply) : HandleSet(reply);
}

PageStep Encoder8Logic::HandleGet(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    uint8_t marker = 0;
    if (!r.U8(kWideCountByte, &marker))
        return {};
    // A count of 8 says the device is the scrambling 149-byte model: the page becomes that variant.
    const bool becomesWide = marker == 8 && (!m_variant.wide || m_pageParam != kWidePageParam);
    const bool wide = m_variant.wide || becomesWide;
    const int size = wide ? kEncoder8WideSize : kEncoder8NarrowSize;
    const size_t firstAt = wide ? kWideFirstByte : kNarrowFirstByte;
    uint8_t first = 0;
    // The reply must hold the first record number and two whole records of the layout after it.
    if (!r.U8(firstAt, &first) || !r.Has(firstAt + 1, size_t(2 * size)))
        return {};  // too short: nothing taken, the wait runs on
    // Missed and then EndRead close the read without loading its records, and the page redraws
    // everything, tabs included.
    if (CountUnusable(reply)) {
        // No table holds that: the read ends unfinished, and Set asks for a Get.
        Missed();
        EndRead();
        return PageStep::End(PageStep::kRefreshAll | kRefreshTabs);
    }
    unsigned refresh = 0;
    // The switch starts over at channel 0 and redraws the layout, as the table and the record
    // array change with the variant.
    if (becomesWide) {
        m_variant = Encoder8VariantOf(kWidePageParam);
        m_pageParam = kWidePageParam;
        m_channel = 0;
        refresh |= kRefreshLayout | kRefreshTabs;
    }
    // The first Get reply while m_firstReply is set resets the shown channel. A narrow page shows
    // eight tabs while the read runs.
    if (m_firstReply) {
        m_firstReply = false;
        m_channel = 0;
        if (!m_variant.wide)
            m_tabs = 8;
        refresh |= kRefreshTabs;
    }
    // On wide pages the count byte becomes the channel count that NextFirst reads to decide
    // whether another pair follows.
    if (m_variant.wide)
        m_channelCount = marker;
    // Records first and first+1 load from back-to-back slices after the first-number byte: for
    // first = 4, records 4 and 5.
    for (int k = 0; k < 2; ++k)
        MutableRecord(first + k).Load(r.Sub(firstAt + 1 + size_t(k * size), size_t(size)));
    // The channel shown takes its record as it arrives: a read that stops later still shows what came.
    if (m_channel == first || m_channel == first + 1)
        refresh |= PageStep::kRefreshAll;

    // The next pair's step carries this reply's refresh flags, so a switch or the shown channel's
    // data is redrawn before the chain ends.
    const int next = NextFirst(first);
    if (next >= 0) {
        PageStep step = AskRead(next, PageStep::Wait::kNone);
        step.refresh = refresh;
        return step;
    }
    // The last pair fixes the tabs. Wide pages use the channel count. Narrow pages get four tabs
    // when bit 0x08 of reply.B() is set or the device type is kEncoder8FourChannelType, and eight
    // otherwise. The shown channel is then clamped into the tabs.
    if (m_variant.wide)
        m_tabs = m_channelCount;
    else
        m_tabs = (reply.B() & 0x08) || m_deviceType == kEncoder8FourChannelType ? 4 : 8;
    m_channel = std::min(m_channel, m_tabs - 1);
    EndRead();
    PageStep step = PageStep::End(PageStep::kRefreshAll | refresh | kRefreshTabs);
    // Only a read that reached its last pair asks for the version.
    step.sendVersion = true;
    return step;
}

PageStep Encoder8Logic::HandleSet(const ReplyView& reply) {
    // A Set reply that names its pair moves the write to its next pair, or to its end after the
    // last.
    if (ReplyName(reply) == kNoName)
        return {};  // too short to name its pair: the wait runs on
    // The next pair of the write, or its end after the last one.
    return NextWrite();
}

}  // namespace nms
