/*
 * Defines the field tables of the SD encoders' video and audio blocks, the list fallbacks for
 * each, and SdBlockLogic, which reads one block with its get command and writes it with the next
 * command. Each table is built once on first use and shared. A Get asks for the block, HandleReply
 * loads the reply into m_block and ends the read, and Set collects the form back into m_block
 * before sending it. On the four-channel variant a channel byte goes in front of each request and
 * reply.
 */
#include "pages/encoder/sd_encoder_logic.h"

namespace nms {
namespace {

// Page parameter 0 is the single encoder, 2 the four-channel one.
constexpr SdEncoderVariant kVariants[] = {
    {0, false},
    {2, true},
};

// Picture controls: one unsigned byte, 0-255, at the given block offset.
FieldDef Picture(const char* key, const char* label, int offset) {
    return NumberField(key, label, offset, Wire::kU8, 0, 255);
}

}  // namespace

const SdEncoderVariant& SdEncoderVariantOf(int pageParam) {
    return FindVariant(kVariants, pageParam);
}

const FieldTable& SdVideoTable() {
    // Built on the first call; C++ initialises the local static once, and later calls return the
    // same table.
    static const FieldTable table = [] {
        FieldTable t;
        t.push_back(ListField("input", "Video Input", 0, {"CVBS", "SDI", "YPbPr"}, Control::kRadio));
        t.push_back(ListField("mode", "Video Mode", 1, {"Auto", "NTSC", "PAL"}, Control::kRadio));
        // Video is stored as 1 and Audio as 0, the reverse of the list order.
        FieldDef av =
            ListFieldOf("av", "AV or Audio", 2, {{"Video", 1}, {"Audio", 0}}, Wire::kU8, Control::kRadio);
        av.nonZeroIsOn = true;
        t.push_back(av);
        t.push_back(ListField("gop", "GOP", 3, {"I", "IP", "IBP", "IBBP"}, Control::kRadio));
        t.push_back(Picture("brightness", "Brightness", 4));
        t.push_back(Picture("contrast", "Contrast", 5));
        t.push_back(Picture("saturation", "Saturaton", 6));
        // A signed byte: -128..127 is all it holds.
        t.push_back(NumberField("hue", "Hue", 7, Wire::kU8, -128, 127, true));
        t.push_back(Picture("heftContrast", "Heft Contrast", 8));
        t.push_back(Picture("pbSaturation", "Pb Saturation", 9));
        t.push_back(Picture("prSaturation", "Pr Saturation", 10));
        t.push_back(Picture("heftBrightness", "Heft Brightness", 11));
        t.push_back(ListField("compress", "Compress", 12,
                              {"D1", "3/4D1", "2/3D1", "HD1", "SIF", "QSIF", "Slice screen"}));
        // Byte 13, kSdVideoProfileModeOffset, sits between compress and profile and has no field
        // here.
        t.push_back(ListField("profile", "Video Profile:", 14,
                              {"Auto-detect", "High Profile", "Main Profile", "Baseline Profile"}));
        t.push_back(ListField("level", "Video Level:", 15,
                              {"Auto-detect", "Level 1.2", "Level 1.3", "Level 2", "Level 2.1", "Level 2.2",
                               "Level 3", "Level 3.1", "Level 3.2", "Level 4", "Level 4.1", "Level 4.2"}));
        return t;
    }();
    return table;
}

const std::vector<ListFallback>& SdVideoFallbacks() {
    // Each entry pairs a list key with an index into that list: input, mode and gop name their
    // last entry, compress its first.
    static const std::vector<ListFallback> fallbacks = {
        {"input", 2}, {"mode", 2}, {"gop", 3}, {"compress", 0}};
    return fallbacks;
}

const FieldTable& SdAudioTable() {
    static const FieldTable table = [] {
        FieldTable t;
        FieldDef encoding =
            ListField("encoding", "Encoding Type", 0, {"Layer 1", "Layer 2"}, Control::kRadio);
        encoding.nonZeroIsOn = true;
        t.push_back(encoding);
        t.push_back(ListField("sampleRate", "SampleRate:", 1, {"44.1k", "48k", "32K"}, Control::kRadio));
        // 224 kbit/s came last to the device: value 3.
        t.push_back(ListField("bitrate", "Total Bitrate:", 2, {"128Kbps", "256Kbps", "384Kbps", "224Kbps"},
                              Control::kRadio));
        t.push_back(ListField("audioMode", "Audio Mode", 3,
                              {"Stereo", "Enhance Stereo", "Dual Track", "Single Track"}));
        // Offset 5: byte 4 of the audio block has no field.
        FieldDef source = ListField("source", "", 5, {"SDI Audio", "Analog Audio"}, Control::kRadio);
        source.nonZeroIsOn = true;
        t.push_back(source);
        return t;
    }();
    return table;
}

const std::vector<ListFallback>& SdAudioFallbacks() {
    // sampleRate and bitrate name index 2 (32K and 384Kbps), audioMode its first entry.
    static const std::vector<ListFallback> fallbacks = {{"sampleRate", 2}, {"bitrate", 2}, {"audioMode", 0}};
    return fallbacks;
}

// m_block holds storedSize bytes while a reply needs only blockSize, and Set sends all storedSize
// bytes.
SdBlockLogic::SdBlockLogic(int pageParam, uint8_t getCommand, int blockSize, int storedSize,
                           const FieldTable& table)
    : m_variant(SdEncoderVariantOf(pageParam)),
      m_get(getCommand),
      m_blockSize(blockSize),
      m_table(&table),
      m_block(size_t(storedSize)) {
    // The four-channel encoder's read reply begins with the channel (1-4) it carries.
    if (m_variant.channels)
        DeclareReplyNames({{m_get, std::nullopt, NameField::Payload(0)}});
}

std::vector<uint8_t> SdBlockLogic::ChannelPrefix(std::optional<int> channel) const {
    // Channels 0-3 go out as 1-4, e.g. channel 2 as byte 3; no channel, one out of range, or the
    // single encoder adds no byte.
    if (m_variant.channels && channel && *channel >= 0 && *channel < kSdEncoderChannels)
        return {uint8_t(*channel + 1)};
    return {};
}

PageStep SdBlockLogic::Get(std::optional<int> channel) {
    std::vector<uint8_t> prefix = ChannelPrefix(channel);
    // The reply must carry the same channel byte first; an unprefixed read goes out unnamed
    // (kNoName).
    const int name = prefix.empty() ? kNoName : prefix[0];
    return ReadRequest(m_get, std::move(prefix), PageStep::Wait::kBegin, name);
}

PageStep SdBlockLogic::Set(const FormInputs& inputs, std::optional<int> channel) {
    PageStep refused;
    // Invalid input returns the refused step and sends nothing.
    if (!Collect(*m_table, inputs, m_block, &refused))
        return refused;
    std::vector<uint8_t> payload = ChannelPrefix(channel);
    payload.insert(payload.end(), m_block.Bytes().begin(), m_block.Bytes().end());
    return Request(uint8_t(m_get + 1), std::move(payload));
}

PageStep SdBlockLogic::HandleReply(const ReplyView& reply) {
    // A reply for another channel than the one asked for (an earlier selection's, come late) is dropped.
    if (Take(reply) != Answer::kAwaited)
        return {};
    if (reply.Command() != m_get) {
        // The write's acknowledgement brings nothing to show: what was typed since Set stays.
        Clear();
        return PageStep::End(PageStep::kRefreshNone);
    }
    // The channel byte of the four-channel encoder comes first; a reply without a whole block is left
    // to time out.
    const int at = m_variant.channels ? 1 : 0;
    if (!reply.Has(at, m_blockSize))
        return {};
    // The block loads from the byte after the channel, so the table's offsets hold on both
    // variants.
    m_block.Load(reply.Reader().Sub(size_t(at)));
    EndRead();
    return PageStep::End();
}

}  // namespace nms
