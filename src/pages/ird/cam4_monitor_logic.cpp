#include "pages/ird/cam4_monitor_logic.h"

#include "devices/byte_io.h"
#include "pagebase/awaited_replies.h"

namespace nms {
namespace {

constexpr int kStatusOffset = 1;
constexpr int kStatusSize = 39;
constexpr int kNameOffset = 157;
constexpr int kNameSlot = 25;
// Where records 2..4 and their bitrates stand in a whole read.
constexpr int kRecordAt[kCamChannels] = {2, 51, 100, 149};
constexpr int kBitrateAt[kCamChannels] = {47, 96, 145, 194};

}  // namespace

const FieldTable& CamOutputBitrateTable() {
    static const FieldTable table = [] {
        FieldDef f;
        f.key = "bitrate";
        f.label = "Output Bitrate(Kbps):";
        f.wire = Wire::kU32LE;
        return FieldTable{f};
    }();
    return table;
}

Cam4MonitorLogic::Cam4MonitorLogic()
    : m_records{ParamBlock(kCamInputSize), ParamBlock(kCamInputSize), ParamBlock(kCamInputSize),
                ParamBlock(kCamInputSize)},
      m_bitrates{ParamBlock(4), ParamBlock(4), ParamBlock(4), ParamBlock(4)} {
    // An input reply that carries its record names its channel (byte 1; one the page does not have names
    // that number, which no request asks for). A write reply names the channel just written (byte 1, 0-3),
    // unless byte 0 is 0x80: the device took the whole request, and its byte 1 means nothing.
    DeclareReplyNames({
        {kCmdCamReadInput, std::nullopt, NameField::Payload(1), 2 + kCamInputSize},
        {kCmdCamWriteInput, std::nullopt, NameField::Payload(1, 0, kCamChannels - 1), 0,
         NameGuard::Payload(0, 0x80)},
    });
}

PageStep Cam4MonitorLogic::Get() {
    return ReadRequest(kCmdCamReadInput, {0, 0}, PageStep::Wait::kBeginShort, 0);
}

PageStep Cam4MonitorLogic::Set(const std::array<Row, kCamChannels>& rows, std::optional<bool> eit,
                               std::optional<bool> tdt) {
    m_failedChannel = m_failedField = -1;
    // After a read that stopped part-way the rows of the channels it never reached hold no device
    // settings: nothing is written over the device's.
    if (!Read().MayWrite())
        return PageStep::Message(ReadFirstMessage("Get"));
    // Collected on copies: a refused Set leaves the records as they were.
    std::array<ParamBlock, kCamChannels> records = m_records;
    std::array<ParamBlock, kCamChannels> bitrates = m_bitrates;
    for (int k = 0; k < kCamChannels; ++k) {
        CollectResult r = CollectFields(CamIrdInputTable(), rows[size_t(k)].record, records[size_t(k)]);
        if (r.ok)
            r = CollectFields(CamOutputBitrateTable(), rows[size_t(k)].bitrate, bitrates[size_t(k)]);
        if (!r.ok) {
            m_failedChannel = k;
            m_failedField = r.field;
            return PageStep::Message(r.message);
        }
        StoreToneAsShown(CamIrdInputTable(), rows[size_t(k)].record, records[size_t(k)]);
        uint8_t& flags = records[size_t(k)].Bytes()[18];
        if (flags & 0x01) {
            if (eit)
                flags = uint8_t(*eit ? flags | 0x02 : flags & ~0x02);
            if (tdt)
                flags = uint8_t(*tdt ? flags | 0x04 : flags & ~0x04);
        }
    }
    m_records = records;
    m_bitrates = bitrates;
    // The write owns its content: every channel as Set took it, whatever the rows hold when the device
    // asks for the next one.
    std::vector<uint8_t> payload = {0, 0};
    for (int k = 0; k < kCamChannels; ++k) {
        std::vector<uint8_t>& channel = m_writing[size_t(k)];
        channel = m_records[size_t(k)].Bytes();
        channel.insert(channel.end(), m_bitrates[size_t(k)].Bytes().begin(),
                       m_bitrates[size_t(k)].Bytes().end());
        payload.insert(payload.end(), channel.begin(), channel.end());
    }
    // The whole write names no channel: the device answers with the channel it took (the next one goes out
    // alone) or with 0x80 for all of them.
    return Request(kCmdCamWriteInput, std::move(payload), PageStep::Wait::kBeginShort);
}

PageStep Cam4MonitorLogic::Finish() {
    // A channel that came without its record or its bitrate was not read: the rows are not the device's,
    // so the read stays unfinished and Set writes nothing.
    EndRead();
    PageStep step = PageStep::End(kRefreshInputs);
    step.sendVersion = true;
    return step;
}

PageStep Cam4MonitorLogic::ReadNext(int channel) {
    if (channel >= kCamChannels - 1)
        return Finish();
    const int next = channel + 1;
    return Request(kCmdCamReadInput, {0, uint8_t(next)}, PageStep::Wait::kNone, next);
}

PageStep Cam4MonitorLogic::HandleReply(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    const int command = reply.Command();
    if (command == kCmdCamStatus) {
        for (int k = 0; k < kCamChannels; ++k) {
            const ByteReader s = r.Sub(size_t(kStatusOffset + kStatusSize * k), kStatusSize);
            if (s.Size() < size_t(kStatusSize))
                break;
            Cam4ChannelStatus& c = m_status[size_t(k)];
            c.valid = true;
            c.programs = s.U8Or(0);
            c.bitrate = int32_t(s.U32LEOr(1));
            c.locked = s.U8Or(5) & 0x01;
            c.cam = s.U8Or(5) & 0x40;
            c.quality = int32_t(s.U32LEOr(8));
            c.percent = s.U8Or(28) == 1;
            c.camName.clear();
            uint8_t length = 0;
            if (r.U8(size_t(kNameOffset + kNameSlot * k), &length) && length && c.cam)
                c.camName =
                    std::string(r.Text(size_t(kNameOffset + kNameSlot * k + 1), length < 24 ? length : 24));
        }
        PageStep step;
        step.refresh = kRefreshStatus;
        return step;
    }
    // Only the awaited reply moves a chain: a copy of a channel taken already, another channel than the
    // one asked for (an older read's, or one the page does not have) changes nothing.
    const int asked = Await().AwaitedName();
    if (Take(reply) != Answer::kAwaited)
        return {};
    if (command == kCmdCamReadInput) {
        // The awaited channel: the one the reply names, or the one asked for when it names none.
        const int index = asked;
        if (index < 0 || index >= kCamChannels)
            return {};
        const bool carried = ReplyName(reply) != kNoName;
        if (carried) {
            m_moduleType = r.U8Or(0);
            r.Bytes(2, kCamInputSize, m_records[size_t(index)].Bytes().data());
        }
        // A reply without its record or its bitrate answers the channel asked for and still moves the
        // read on, but the channel was not read whole: the read does not count as whole.
        if (!carried || !r.Has(0, 51)) {
            Missed();
            return ReadNext(index);
        }
        r.Bytes(kBitrateAt[0], 4, m_bitrates[size_t(index)].Bytes().data());
        if (index == 0 && r.Has(0, 96)) {
            // The four channels in one reply, as far as it holds them; a channel it does not hold whole
            // was not read.
            for (int k = 1; k < kCamChannels; ++k) {
                if (!r.Has(size_t(kRecordAt[k]), kCamInputSize + 4)) {
                    Missed();
                    break;
                }
                r.Bytes(size_t(kRecordAt[k]), kCamInputSize, m_records[size_t(k)].Bytes().data());
                r.Bytes(size_t(kBitrateAt[k]), 4, m_bitrates[size_t(k)].Bytes().data());
            }
            return Finish();
        }
        return ReadNext(index);
    }
    if (command == kCmdCamWriteInput) {
        uint8_t first = 0, written = 0;
        if (!r.U8(0, &first))
            return {};  // too short to tell anything: the wait goes on
        if (first == 0x80 || !r.U8(1, &written) || written + 1 >= kCamChannels) {
            Clear();
            return PageStep::End(PageStep::kRefreshNone);
        }
        const int next = written + 1;
        std::vector<uint8_t> payload = {0, uint8_t(next)};
        payload.insert(payload.end(), m_writing[size_t(next)].begin(), m_writing[size_t(next)].end());
        return Request(kCmdCamWriteInput, std::move(payload), PageStep::Wait::kNone, next);
    }
    return {};
}

}  // namespace nms
