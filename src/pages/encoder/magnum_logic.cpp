/*
 * Keeps four or eight 384-byte channel records of a Magnum encoder and exchanges them in 768-byte
 * blocks of two channels, block n holding channels 2n and 2n+1. Get reads from the selected pair's
 * block up to the last, each reply requesting the next under the same wait. Set first stores the
 * form into the records through Store, then writes every block from block 0 as one chain that
 * HandleSet advances. Bytes listed in kPairBytes belong to the pair: they are shown from the even
 * channel and written into both. A script exchange runs beside the blocks, and a block request
 * stops it.
 */
#include "pages/encoder/magnum_logic.h"

#include <algorithm>
#include <cstdio>

#include "pages/encoder/channel_record_fields.h"

namespace nms {
namespace {

using namespace channel_fields;

// PageParam 0 has 4 channels (2 blocks), PageParam 81 has 8 (4 blocks).
constexpr MagnumVariant kVariants[] = {{0, 4}, {81, 8}};
// In a block reply, byte 2 names the block and its 768 record bytes start at byte 3.
constexpr size_t kBlockByte = 2;
constexpr size_t kBlockAt = 3;
// Offsets within a 384-byte record.
constexpr int kDisabledByte = 3;
constexpr int kVolumeByte = 130;
constexpr int kRescalerOffByte = 250;
constexpr int kPictureByte = 256;
constexpr int kMinVideoBitrate = 100;
constexpr int kMaxVolume = 100;
// Bytes a channel pair shares: written into both records, shown from the even one.
constexpr int kPairBytes[] = {0, 1, kDisabledByte, 37, 128, kRescalerOffByte, 251, 252, 253, 254};

bool IsPairByte(int at) {
    return std::find(std::begin(kPairBytes), std::end(kPairBytes), at) != std::end(kPairBytes);
}

// The video bitrate in kbit/s: a rate below 100 is taken as 100.
FieldResult ParseVideoBitrate(const FieldDef& field, const FieldInput& input) {
    // Only 1 to 9 decimal digits pass, so the value cannot exceed 999999999 and a sign is refused;
    // "50" is stored as 100.
    FieldResult r;
    const std::string& t = input.text;
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) {
        r.ok = false;
        r.message = IntegerRangeMessage(0, 999999999);
        return r;
    }
    r.value = std::max<int64_t>(std::stoll(t), kMinVideoBitrate);
    return r;
}

}  // namespace

const MagnumVariant& MagnumVariantOf(int pageParam) {
    return FindVariant(kVariants, pageParam);
}

const FieldTable& MagnumTable() {
    // Built on the first call and shared afterwards; each field's number is its byte offset in a
    // channel record.
    static const FieldTable table = [] {
        const std::vector<std::string> aspects = {"4*3", "16*9", "1*1", "2.35*1"};
        FieldTable t;
        t.push_back(List("pixel", "Pixel:", 0, {"720*480", "720*576"}));
        t.push_back(List("framerate", "FrameRate:", 1, {"25      fps", "29.97 fps", "30      fps"}));
        t.push_back(List("format", "Format:", 2, {"Interlaced", "Progressive", "progressive segmented"}));
        t.push_back(Hex16("videoPid", "PID: 0x", 35));
        t.push_back(List("vtype", "Type:", 37, {"H.264", "MPEG-2"}));
        t.push_back(List("aspect", "AspectRatio:", 39, aspects));
        t.push_back(List("profile", "Profile:", 42, {"Baseline Profile", "Main Profile", "High Profile"}));
        t.push_back(List("level", "Level:", 43,
                         {"Automatic", "Level 1.0", "Level 1.1", "Level 1.2", "Level 1.3", "Level 2.0",
                          "Level 2.1", "Level 2.2", "Level 3.0", "Level 3.1", "Level 3.2", "Level 4.0",
                          "Level 4.1", "Level 4.2", "Level 5.0", "Level 5.1"}));
        t.push_back(List("rate", "RateControl:", 44, {"CBR", "Capped VBR", "Target VBR"}));
        // Four bytes, little-endian, at offsets 45 to 48.
        FieldDef bitrate = Decimal("vbitrate", "Bitrate:", 45, Wire::kU32LE);
        bitrate.parse = ParseVideoBitrate;
        t.push_back(bitrate);
        t.push_back(Flag("it", "IT Detection", 49));
        t.push_back(List("sample", "SampleRate:", 113, {"32KHz", "44.1KHz", "48KHz"}));
        t.push_back(Hex16("audioPid", "PID: 0x", 126));
        t.push_back(List("atype", "Type:", 128, {"None", "MPEG-1 Layer II", "HE-AAC"}));
        t.push_back(List("abitrate", "Bitrate:", 131,
                         {"32Kbps", "48Kbps", "56Kbps", "64Kbps", "80Kbps", "96Kbps", "112Kbps", "128Kbps",
                          "160Kbps", "192Kbps", "224Kbps", "256Kbps", "320Kbps", "384Kbps", "448Kbps",
                          "512Kbps", "576Kbps", "640Kbps"}));
        t.push_back(Decimal("service", "Service ID:", 163, Wire::kU16LE));
        t.push_back(Hex16("pmt", "PMT PID: 0x", 165));
        t.push_back(Hex16("pcr", "PCR PID: 0x", 167));
        t.push_back(Name("name", "Program Name:", 170));
        t.push_back(Name("provider", "Provider Name:", 202));
        t.push_back(List("raspect", "AspectRatio:", 251, aspects));
        t.push_back(List("rpixel", "Pixel", 252,
                         {"416*240", "352*288", "320*240", "320*180", "192*192", "160*120", "160*90",
                          "352*240", "176*144"}));
        t.push_back(List("rframerate", "FrameRate:", 253,
                         {"23.97 fps", "24,25 fps", "29.9   fps", "30      fps", "50      fps", "59.94 fps",
                          "60      fps", "14.985 fps", "15      fps", "9.99   fps", "10      fps",
                          "4.995 fps", "5        fps", "2.997 fps", "3        fps"}));
        t.push_back(List("rformat", "Format:", 254, {"Interlaced", "Progressive"}));
        FieldDef contrast = Decimal("contrast", "Contrast(0~255):", 257);
        t.push_back(contrast);
        FieldDef brightness = Decimal("brightness", "Brightness(-127~127):", 258, Wire::kU8, true);
        brightness.min = -127;
        brightness.max = 127;
        t.push_back(brightness);
        FieldDef hue = Decimal("hue", "Hue(-90~90):", 259, Wire::kU8, true);
        hue.min = -90;
        hue.max = 90;
        t.push_back(hue);
        t.push_back(List("monitor", "Monitor:", 260, {"ON", "OFF"}));
        return t;
    }();
    return table;
}

// Each record gets its 384 bytes before any reply can load it. Get and Set replies are named by
// payload byte 2 limited to 0..Blocks()-1, so with 4 channels a reply naming block 2 matches
// nothing.
MagnumLogic::MagnumLogic(int pageParam) : m_variant(MagnumVariantOf(pageParam)) {
    for (ParamBlock& r : m_records)
        r = ParamBlock(kMagnumRecordSize);
    // A block read or written names its number (byte 2); a block no record holds names nothing the page
    // reads or writes.
    const NameField block = NameField::Payload(int(kBlockByte), 0, Blocks() - 1);
    DeclareReplyNames({
        {kCmdMagnumGet, std::nullopt, block},
        {kCmdMagnumSet, std::nullopt, block},
        m_script.ReadNaming(),
    });
}

ParamBlock MagnumLogic::View() const {
    // The record is copied and only its pair bytes are replaced from the even channel: channel 5
    // shows bytes 0, 1, 3 and the others in kPairBytes from channel 4.
    ParamBlock view = m_records[size_t(m_channel)];
    const ParamBlock& even = m_records[size_t(m_channel & ~1)];
    for (int at : kPairBytes)
        view.Bytes()[size_t(at)] = even.Bytes()[size_t(at)];
    return view;
}

MagnumChecks MagnumLogic::Checks() const {
    const ParamBlock view = View();
    const std::vector<uint8_t>& b = view.Bytes();
    MagnumChecks c;
    c.enable = b[kDisabledByte] == 0;
    c.rescaler = b[kRescalerOffByte] == 0;
    c.volume = b[kVolumeByte] != 0;
    // The volume byte holds volume + 1: byte 51 shows "50", byte 0 leaves the box clear and the
    // text "0".
    c.volumeText = std::to_string(c.volume ? b[kVolumeByte] - 1 : 0);
    return c;
}

bool MagnumLogic::PictureAdjustment() const {
    return m_records[size_t(m_channel)].Bytes()[kPictureByte] == 1;
}

std::string MagnumLogic::RescalerCaption(int pair) {
    char text[32];
    std::snprintf(text, sizeof text, "%s-%d", "Rescaler", 2 * pair);
    return text;
}

int MagnumLogic::FrameRateForPixel(int pixel, int frameRate) {
    if (pixel == 1)
        return 0;
    if (pixel == 0 && frameRate != 1 && frameRate != 2)
        return 2;
    return frameRate;
}

bool MagnumLogic::Store(const std::vector<std::optional<FieldInput>>& inputs, const MagnumChecks& checks,
                        PageStep* refused) {
    // The form is collected into a copy, so a refused field or volume leaves every record as it
    // was; m_failedField names the failing table field.
    m_failedField = -1;
    const ParamBlock shown = View();
    ParamBlock view = shown;
    const CollectResult r = CollectFields(MagnumTable(), inputs, view);
    if (!r.ok) {
        m_failedField = r.field;
        *refused = PageStep::Message(r.message);
        return false;
    }
    // The boxes are compared with what the records show, so an unchanged box leaves its byte
    // alone, even if that byte holds a value other than 0 or 1.
    const MagnumChecks before = Checks();
    std::vector<uint8_t>& b = view.Bytes();
    if (checks.enable != before.enable)
        b[kDisabledByte] = checks.enable ? 0 : 1;
    if (checks.rescaler != before.rescaler)
        b[kRescalerOffByte] = checks.rescaler ? 0 : 1;
    if (checks.volume != before.volume || checks.volumeText != before.volumeText) {
        int volume = 0;
        if (checks.volume) {
            const std::string& t = checks.volumeText;
            if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) {
                *refused = PageStep::Message("Please enter an integer.");
                return false;
            }
            // Text "150" is capped to 100 and stored as 101.
            volume = std::min(std::stoi(t), kMaxVolume) + 1;
        }
        b[kVolumeByte] = uint8_t(volume);
    }
    // A pair byte the form changed goes into both channels of the pair; the others to this channel.
    for (int at = 0; at < kMagnumRecordSize; ++at) {
        if (!IsPairByte(at)) {
            m_records[size_t(m_channel)].Bytes()[size_t(at)] = b[size_t(at)];
        } else if (b[size_t(at)] != shown.Bytes()[size_t(at)]) {
            m_records[size_t(m_channel & ~1)].Bytes()[size_t(at)] = b[size_t(at)];
            m_records[size_t(m_channel | 1)].Bytes()[size_t(at)] = b[size_t(at)];
        }
    }
    return true;
}

std::vector<uint8_t> MagnumLogic::BlockBytes(int block) const {
    // The even record's 384 bytes come first, then the odd record's.
    std::vector<uint8_t> out = m_records[size_t(2 * block)].Bytes();
    const std::vector<uint8_t>& odd = m_records[size_t(2 * block + 1)].Bytes();
    out.insert(out.end(), odd.begin(), odd.end());
    return out;
}

PageStep MagnumLogic::Get(int pair) {
    // The range is in blocks, so pair 3 is accepted only by the 8-channel variant.
    if (pair < 0 || pair >= Blocks())
        return PageStep::Message("Please select Channel !");
    m_script.Stop();
    // The request's name is the block number that HandleGet expects back first.
    return ReadRequest(kCmdMagnumGet, {0, 0, uint8_t(pair), 0}, PageStep::Wait::kBeginShort, pair);
}

PageStep MagnumLogic::Set(const std::vector<std::optional<FieldInput>>& inputs, const MagnumChecks& checks) {
    // Blocks of a read that stopped part-way were never read: writing them would put old or empty
    // settings over the device's.
    if (!MayWrite())
        return PageStep::Message(ReadFirstMessage("Get"));
    PageStep refused;
    if (!Store(inputs, checks, &refused))
        return refused;
    // A script exchange still running is stopped before the block write begins.
    m_script.Stop();
    // Every block the write sends is taken now, as the operator confirmed it; the wait ends with the last
    // block written, not the first.
    std::vector<WriteRequest> blocks;
    for (int block = 0; block < Blocks(); ++block) {
        // Each write carries 0, 0 and the block number, then the block's 768 bytes; the block
        // number is also the name its reply must carry.
        std::vector<uint8_t> payload = {0, 0, uint8_t(block)};
        const std::vector<uint8_t> bytes = BlockBytes(block);
        payload.insert(payload.end(), bytes.begin(), bytes.end());
        blocks.push_back({kCmdMagnumSet, std::move(payload), block});
    }
    return BeginWrite(std::move(blocks), PageStep::Wait::kBeginShort);
}

PageStep MagnumLogic::Reset(int pair, const std::vector<std::optional<FieldInput>>& inputs,
                            const MagnumChecks& checks) {
    if (!MayWrite())
        return PageStep::Message(ReadFirstMessage("Get"));
    PageStep refused;
    if (!Store(inputs, checks, &refused))
        return refused;
    m_script.Stop();
    // A negative pair, as with no selection, is sent as 0.
    std::vector<uint8_t> payload = {0, 0, uint8_t(std::max(pair, 0)), 0};
    const std::vector<uint8_t> block = BlockBytes(0);
    payload.insert(payload.end(), block.begin(), block.end());
    return Request(kCmdMagnumReset, std::move(payload), PageStep::Wait::kBeginShort);
}

bool MagnumLogic::SelectChannel(int channel, const std::vector<std::optional<FieldInput>>& inputs,
                                const MagnumChecks& checks, PageStep* step) {
    // Leaving the channel unchanged, or picking one outside the variant, returns false without
    // storing.
    if (channel < 0 || channel >= m_variant.channels || channel == m_channel)
        return false;
    // The form is stored into the channel being left first, so its edits are kept; if that is
    // refused, *step holds the message and the selection does not move.
    if (!Store(inputs, checks, step))
        return false;
    m_channel = channel;
    return true;
}

PageStep MagnumLogic::ReadScript(int pair) {
    if (pair < 0 || pair >= Blocks())
        return PageStep::Message("Please select Channel !");
    PageStep step = m_script.Read(pair, PageStep::Wait::kBeginShort);
    return Request(std::move(step), m_script.AskedName());
}

PageStep MagnumLogic::WriteScript(const std::string& text) {
    std::string message;
    if (!m_script.SetText(text, &message))
        return PageStep::Message(message);
    // The text goes to the pair of the last script exchange, not to a pair passed in.
    return Request(m_script.Write(m_script.Pair(), PageStep::Wait::kBeginShort));
}

PageStep MagnumLogic::HandleReply(const ReplyView& reply) {
    // A reply naming another block or packet than the one asked for (a copy, or an earlier chain's come
    // late) changes nothing.
    if (Take(reply) != Answer::kAwaited)
        return {};
    switch (reply.Command()) {
        case kCmdMagnumGet:
            return HandleGet(reply);
        case kCmdMagnumSet:
            return HandleSet(reply);
        case kCmdMagnumReset:
            Clear();
            return PageStep::End(PageStep::kRefreshNone);
        case kCmdScriptRead: {
            bool done = false;
            PageStep step = m_script.OnReadReply(reply, &done);
            if (step.HasRequest())
                step = Request(std::move(step), m_script.AskedName());
            else if (step.wait == PageStep::Wait::kEnd)
                Clear();
            if (!done)
                return step;
            Clear();
            return PageStep::End(kRefreshScript);
        }
        case kCmdScriptWrite: {
            bool done = false;
            PageStep step = m_script.OnWriteReply(&done);
            if (step.HasRequest())
                step = Request(std::move(step));
            if (!done)
                return step;
            Clear();
            return PageStep::End(PageStep::kRefreshNone);
        }
        default:
            return {};
    }
}

PageStep MagnumLogic::HandleGet(const ReplyView& reply) {
    uint8_t named = 0;
    if (!reply.U8(kBlockByte, &named))
        return {};  // too short: the wait runs on
    // A byte 2 read but naming no block ends the read as missed.
    const int block = ReplyName(reply);
    if (block == kNoName) {
        // No record holds that block: the read ends unfinished.
        Missed();
        EndRead();
        return PageStep::End();
    }
    if (!reply.Has(int(kBlockAt), kMagnumBlockSize))
        return {};  // too short: the wait runs on
    // The bit is set before the records load; with more than one block left, the next block is
    // asked for under the wait already running.
    m_loaded |= 1u << block;
    const ByteReader r = reply.Reader();
    for (int k = 0; k < 2; ++k)
        m_records[size_t(2 * block + k)].Load(
            r.Sub(kBlockAt + size_t(k * kMagnumRecordSize), kMagnumRecordSize));
    // The channel shown takes its record as it arrives: a read that stops later still shows what came.
    const unsigned refresh = m_channel / 2 == block ? PageStep::kRefreshAll : PageStep::kRefreshNone;
    if (block + 1 < Blocks()) {
        PageStep step =
            Request(kCmdMagnumGet, {0, 0, uint8_t(block + 1), 0}, PageStep::Wait::kNone, block + 1);
        step.checkOnline = false;
        step.refresh = refresh;
        return step;
    }
    // Set writes every block from the first: a read that began at a later pair completes only once the
    // blocks before it were read too.
    if (m_loaded != (1u << Blocks()) - 1)
        Missed();
    EndRead();
    PageStep step = PageStep::End();
    step.sendVersion = true;
    return step;
}

PageStep MagnumLogic::HandleSet(const ReplyView& reply) {
    // A reply naming no block is ignored and the chain waits for its own.
    if (ReplyName(reply) == kNoName)
        return {};
    return NextWrite();
}

}  // namespace nms
