#include "pages/ird/decoder4_logic.h"

#include "devices/byte_io.h"

namespace nms {

Decoder4Logic::Decoder4Logic()
    : m_inputs{ParamBlock(kCamInputSize), ParamBlock(kCamInputSize), ParamBlock(kCamInputSize),
               ParamBlock(kCamInputSize)},
      m_decoders{ParamBlock(kDecoderBlockSize), ParamBlock(kDecoderBlockSize), ParamBlock(kDecoderBlockSize),
                 ParamBlock(kDecoderBlockSize)} {
    // A decoder block reply names its channel in byte 1, and so does a parse reply (the device echoes the
    // request's channel byte there, as on the four-channel CAM receiver): an older parse of another channel
    // is not this one's.
    DeclareChannelNames(kDecoder4Programs, {{kCmdDecoderRead, NameField::Payload(1), std::nullopt},
                                            {kCmdCamParse, NameField::Payload(1), std::nullopt}});
}

PageStep Decoder4Logic::Parse(int channel) {
    // The list is emptied as the parse goes out: a channel without input then shows no programs.
    m_programs.clear();
    PageStep step = ParseRequest(channel, 0, true);
    step.refresh |= kRefreshPrograms;
    return step;
}

PageStep Decoder4Logic::ReadPrograms(int channel) {
    m_channel = ValidChannel(channel);
    m_programs.clear();
    m_count = 0;
    return StartProgramRead(PageStep::Wait::kBegin);
}

PageStep Decoder4Logic::ReadDecoder(int channel, bool restart) {
    m_channel = ValidChannel(channel);
    // The first byte is 0, never a leftover of an earlier request.
    return Ask(kCmdDecoderRead, {0, uint8_t(m_channel)},
               restart ? PageStep::Wait::kRestart : PageStep::Wait::kBegin, kDecoderRead,
               ChannelName(m_channel));
}

PageStep Decoder4Logic::SendDecoder(int channel, const std::vector<std::optional<FieldInput>>& inputs) {
    PageStep refused;
    if (!MayWrite(PartRead(kDecoderRead), "Read", &refused))
        return refused;
    Select(channel);
    ParamBlock& block = m_decoders[size_t(m_channel)];
    if (!Collect(Decoder4SettingsTable(), inputs, block, &refused))
        return refused;
    std::vector<uint8_t> payload = {0, uint8_t(m_channel)};
    payload.insert(payload.end(), block.Bytes().begin(), block.Bytes().end());
    return Ask(kCmdDecoderWrite, std::move(payload), PageStep::Wait::kBegin);
}

PageStep Decoder4Logic::OtherChannelReply(const ReplyView& reply, int channel) {
    switch (reply.Command()) {
        case kCmdCamProgram:
            return PageStep::Message("Channel Error 9528");
        case kCmdDecoderRead:
            return PageStep::Message("Channel Error 9527");
        case kCmdCamReadInput: {
            // The record goes to the slot of the channel it names; the module type and the output bitrate
            // stay those of the channel in front, which its Set writes back.
            CamInputReply input;
            if (ParseCamInputReply(reply, &input) && input.channel == channel)
                m_inputs[size_t(channel)].Bytes() = input.record;
            return {};
        }
        default:
            return {};
    }
}

PageStep Decoder4Logic::ChannelReply(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    switch (reply.Command()) {
        case kCmdDecoderWrite:
        case kCmdDecoder4Ack:
            return EndWait(PageStep::kRefreshNone);
        case kCmdCamParse: {
            uint8_t count = 0;
            if (!r.U8(2, &count))
                return {};
            if (NoInput(count))
                return NoInputEnd(PageStep::kRefreshNone);
            m_count = count;
            return ReadDecoder(m_channel, true);
        }
        case kCmdDecoderRead: {
            // The awaited reply names the channel in front (ReplyName).
            std::vector<uint8_t> block;
            DecoderOffer offer;
            if (!ReadDecoderReply(reply, &block, &offer, 2, false))
                return {};
            m_decoders[size_t(m_channel)].Bytes() = std::move(block);
            m_offer = std::move(offer);
            CompletePartRead(kDecoderRead);
            m_programs.clear();
            m_count = 0;
            PageStep step = StartProgramRead(PageStep::Wait::kRestart);
            step.refresh |= kRefreshDecoder;
            return step;
        }
        case kCmdCamProgram: {
            // The awaited reply names the channel in front, or is too short to name anything.
            uint8_t index = 0, count = 0;
            const bool named = r.U8(1, &index) && r.U8(2, &count);
            // A reply too short to carry a count keeps the count the read had.
            if (named)
                m_count = count < kDecoder4Programs ? count : kDecoder4Programs;
            if (named && index < m_count && r.Has(3, kCamProgramEntrySize)) {
                if (m_programs.size() < size_t(m_count))
                    m_programs.resize(size_t(m_count));
                r.Bytes(3, kCamProgramEntrySize, m_programs[index].bytes.data());
            } else if (!named || index < m_count) {
                MissedProgram();
            }
            PageStep step = NextProgram(m_count);
            if (!Waiting())  // the read ended: the list holds the count's entries
                m_programs.resize(size_t(m_count));
            return step;
        }
        default:
            return {};
    }
}

}  // namespace nms
