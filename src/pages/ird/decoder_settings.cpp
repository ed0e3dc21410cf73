/*
 * Defines the decoder settings page. It has two field tables that differ only in the volume label
 * and upper limit. A parser splits a decoder read reply into the settings block and the program
 * and audio-track choices. DecoderLogic sends reads and writes and takes in the replies. Get asks
 * for one channel's block, HandleReply stores the parsed block in m_block and the choices in
 * m_offer before ending the read, and Set writes m_block after Collect has filled it from the
 * form.
 */
#include "pages/ird/decoder_settings.h"

#include <cstdio>

#include "devices/byte_io.h"

namespace nms {
namespace {

// A numeric field whose range always starts at 0; only the upper limit and the block offset vary
// from field to field.
FieldDef Level(const char* key, const char* label, int offset, int max) {
    FieldDef f;
    f.key = key;
    f.label = label;
    f.offset = offset;
    f.min = 0;
    f.max = max;
    return f;
}

}  // namespace

namespace {

// Offsets 0 to 10 are the bytes of the settings block, one per field; the program and audio lists
// are built here with no choices of their own.
FieldTable DecoderFields(const char* volumeLabel, int volumeMax) {
    FieldTable t;
    t.push_back(fields::List("program", "Play Program:", 0, {}));
    t.push_back(fields::List("video", "Video Pixel:", 1,
                             {"480i", "576i", "480p", "576p", "1280*720*50p", "1280*720*60p", "1920*1080*50i",
                              "1920*1080*60i", "1920*1080*50p", "1920*1080*60p"}));
    t.push_back(fields::List("aspect", "Screen Mode", 2, {"4X3", "16X9"}));
    t.push_back(fields::List("screen", "Aspect:", 3, {"Normal", "Pan Scan", "Letter Box"}));
    t.push_back(Level("brightness", "Brightness", 4, 100));
    t.push_back(Level("contrast", "Contrast", 5, 100));
    t.push_back(Level("saturation", "Saturaton", 6, 100));
    t.push_back(fields::List("audio", "Audio Channel", 7, {}));
    t.push_back(fields::List("audioMode", "Audio Mode", 8, {"MONO", "LEFT", "RIGHT", "STEREO"}));
    t.push_back(fields::List("ac3", "AC3 Bypass", 9, {"OFF", "ON"}));
    t.push_back(Level("volume", volumeLabel, 10, volumeMax));
    return t;
}

}  // namespace

const FieldTable& DecoderSettingsTable() {
    // A function-local static, built on first use and shared by every later call; Set collects
    // through this 0~127 table.
    static const FieldTable table = DecoderFields("Volume(0~127)", 127);
    return table;
}

const FieldTable& Decoder4SettingsTable() {
    static const FieldTable table = DecoderFields("Volume(0~100)", 100);
    return table;
}

bool ReadDecoderReply(const ReplyView& reply, std::vector<uint8_t>* block, DecoderOffer* offer,
                      int countsOffset, bool trackCodes) {
    // Reply layout from countsOffset: the program count, the track count, the settings block of
    // kDecoderBlockSize bytes, then the program name entries.
    const ByteReader r = reply.Reader().Sub(size_t(countsOffset));
    uint8_t programs = 0, tracks = 0;
    std::vector<uint8_t> bytes;
    // Only a reply too short for the two counts and the block fails, and then nothing is written
    // to block or offer.
    if (!r.U8(0, &programs) || !r.U8(1, &tracks) || !r.Bytes(2, kDecoderBlockSize, &bytes))
        return false;
    *block = bytes;
    // Cleared so a reused offer never keeps choices from an earlier reply.
    offer->programs.clear();
    offer->tracks.clear();
    // Name entries: a length byte and that many characters; as many as arrived.
    size_t at = 2 + kDecoderBlockSize;
    for (int k = 1; k <= programs; ++k) {
        uint8_t length = 0;
        if (!r.U8(at, &length) || !r.Has(at + 1, length))
            break;
        std::string name(reinterpret_cast<const char*>(r.Data() + at + 1), length);
        // Cut before the prefix is added, so an entry is at most kDecoderNameMax characters plus
        // "NN:"; program 3 named "News" becomes "03:News".
        if (name.size() > kDecoderNameMax)
            name.resize(kDecoderNameMax);
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%02d:", k);
        offer->programs.push_back(prefix + name);
        at += 1 + length;
    }
    // The track count is capped at kDecoderMaxTracks, however many the reply claims.
    const int shown = tracks < kDecoderMaxTracks ? tracks : kDecoderMaxTracks;
    for (int t = 1; t <= shown; ++t) {
        char text[32];
        // With codes, track 2 whose code byte in the block is 0x1a reads "Audio 02(1a)"; without
        // codes it reads "Audio 02".
        if (trackCodes)
            std::snprintf(text, sizeof text, "Audio %02d(%02x)", t,
                          bytes[size_t(kDecoderAudioCodes + t - 1)]);
        else
            std::snprintf(text, sizeof text, "Audio %02d", t);
        offer->tracks.push_back(text);
    }
    return true;
}

DecoderLogic::DecoderLogic() : m_block(kDecoderBlockSize) {}

// The read names its channel (always 0: the page has the one tab "Channel 1") and the reply names none:
// there is no other channel whose reply could cross this one's.
PageStep DecoderLogic::Get(std::optional<int> channel) {
    const int c = channel.value_or(0);
    // A channel outside 0..3 is sent as 0, so channel 5 asks for channel 0.
    return Request(kCmdDecoderRead, {uint8_t(c >= 0 && c <= 3 ? c : 0)}, PageStep::Wait::kBeginShort);
}

PageStep DecoderLogic::Set(const FormInputs& inputs, std::optional<int>) {
    PageStep refused;
    if (!Collect(DecoderSettingsTable(), inputs, m_block, &refused))
        return refused;
    return Request(kCmdDecoderWrite, m_block.Bytes(), PageStep::Wait::kBeginShort);
}

PageStep DecoderLogic::HandleReply(const ReplyView& reply) {
    if (!Awaits(reply))
        return {};
    // Any other awaited reply, or a read reply without payload, ends the read with no refresh and
    // leaves m_block and m_offer unchanged.
    if (reply.Command() == kCmdDecoderRead && reply.PayloadLength() > 0) {
        std::vector<uint8_t> block;
        DecoderOffer offer;
        if (!ReadDecoderReply(reply, &block, &offer))
            return {};  // too short for the block: the wait runs out
        // The block and offer replace the stored ones only after the whole reply has parsed, so a
        // failed parse keeps the earlier values.
        m_block.Bytes() = std::move(block);
        m_offer = std::move(offer);
        EndRead();
        return PageStep::End(kRefreshDecoder);
    }
    EndRead();
    return PageStep::End(PageStep::kRefreshNone);
}

}  // namespace nms
