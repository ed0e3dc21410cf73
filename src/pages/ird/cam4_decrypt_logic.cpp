/*
 * Keeps up to 32 program entries and a count for each of the four channels, and builds the decrypt
 * page's parse, program-read and send requests from them. Showing a tab runs on into Read, which
 * clears the channel's entries and starts the read that asks for one program at a time. A parse
 * reply sets the count and restarts that read, and each program reply stores its 51-byte entry and
 * asks for the next. SetStatus and SetIpIndex edit the stored entries of the channel in front, and
 * Send packs them according to the device's feature byte.
 */
#include "pages/ird/cam4_decrypt_logic.h"

#include <cstdio>

#include "devices/byte_io.h"

namespace nms {
namespace {

// A count as the page uses it: at most its 32 slots; 255 (no input) holds none.
int UsableCount(int count) {
    if (count == 0xff)
        return 0;
    // A count of 40 is cut to 32, so indexes stay inside the per-channel array.
    return count < kCam4Programs ? count : kCam4Programs;
}

}  // namespace

Cam4DecryptLogic::Cam4DecryptLogic() : m_input(kCamInputSize) {
    // A parse reply names its channel in byte 1.
    DeclareChannelNames(kCam4Programs, {{kCmdCamParse, NameField::Payload(1), std::nullopt}});
}

PageStep Cam4DecryptLogic::ContinueShown() {
    PageStep step = Read(m_channel);
    // Read asks for kBegin; the chain replaces it with kRestart, as the parse reply below does.
    step.wait = PageStep::Wait::kRestart;
    return step;
}

PageStep Cam4DecryptLogic::Parse(int channel, bool index) {
    // When index is set, the first byte is 0x80, else 0. named makes the reply carry its channel
    // in byte 1, as the constructor declares.
    return ParseRequest(channel, index ? 0x80 : 0, true);
}

PageStep Cam4DecryptLogic::Read(int channel) {
    m_channel = ValidChannel(channel);
    m_counts[size_t(m_channel)] = 0;
    // A program this read does not bring shows and sends nothing of an earlier read.
    m_programs[size_t(m_channel)].fill(CamProgramEntry());
    return StartProgramRead(PageStep::Wait::kBegin);
}

PageStep Cam4DecryptLogic::Send(int channel) {
    PageStep refused;
    // Refused after a program read that stopped part-way, so entries never read are not sent.
    if (!MayWrite(PartRead(kProgramRead), "Read", &refused))
        return refused;
    m_channel = ValidChannel(channel);
    const int n = m_counts[size_t(m_channel)];
    const auto& programs = m_programs[size_t(m_channel)];
    // Each optional section is a tag, a byte length, then the bytes. Channel 1 with 2 programs and
    // both features gives {1, 2, s0, s1, 0x81, 2, ip0, ip1, 0x82, 4, m0hi, m0lo, m1hi, m1lo}.
    std::vector<uint8_t> payload = {uint8_t(m_channel), uint8_t(n)};
    for (int i = 0; i < n; ++i)
        payload.push_back(programs[size_t(i)].bytes[0]);
    if (IpIndexFeature()) {
        payload.push_back(0x81);
        payload.push_back(uint8_t(n));
        for (int i = 0; i < n; ++i)
            payload.push_back(programs[size_t(i)].bytes[50]);
    }
    if (FilterFeature()) {
        payload.push_back(0x82);
        payload.push_back(uint8_t(2 * n));
        for (int i = 0; i < n; ++i) {
            payload.push_back(programs[size_t(i)].bytes[48]);
            payload.push_back(programs[size_t(i)].bytes[49]);
        }
    }
    return Ask(kCmdCam4Send, std::move(payload), PageStep::Wait::kBegin);
}

void Cam4DecryptLogic::SetStatus(int index, uint8_t status) {
    // An index outside the count or a status above Delete (2) changes nothing; only the channel in
    // front is edited.
    if (index >= 0 && index < m_counts[size_t(m_channel)] && status <= kCam4Delete)
        m_programs[size_t(m_channel)][size_t(index)].bytes[0] = status;
}

std::vector<std::string> Cam4DecryptLogic::SetIpIndex(int index, int ipIndex, uint16_t filterMask) {
    std::vector<std::string> warnings;
    if (index < 0 || index >= m_counts[size_t(m_channel)])
        return warnings;
    CamProgramEntry& edited = m_programs[size_t(m_channel)][size_t(index)];
    // The index is applied only when it lies in 0..32 and the feature is on; otherwise only the
    // filter below may change.
    if (IpIndexFeature() && ipIndex >= 0 && ipIndex <= kCam4MaxIpIndex) {
        edited.bytes[50] = uint8_t(ipIndex);
        // Index 0 marks the program Delete, and a nonzero index turns a deleted program into
        // Bypass while leaving CAM as it was.
        if (ipIndex == 0)
            edited.bytes[0] = kCam4Delete;
        else if (edited.bytes[0] == kCam4Delete)
            edited.bytes[0] = kCam4Bypass;
        // Every channel is checked, skipping the edited program and deleted ones. A stored nonzero
        // index equal to the new one warns of a conflict, and more than 8 other live programs on
        // one channel warns of the multicast limit.
        for (int c = 0; c < kCamChannels; ++c) {
            int live = 0;
            for (int i = 0; i < m_counts[size_t(c)]; ++i) {
                if (c == m_channel && i == index)
                    continue;
                const CamProgramEntry& other = m_programs[size_t(c)][size_t(i)];
                if (other.bytes[0] == kCam4Delete)
                    continue;
                ++live;
                if (other.bytes[50] != 0 && other.bytes[50] == ipIndex) {
                    char text[96];
                    std::snprintf(text, sizeof text, "IP Index:conflict with channel(%d) program(%d)", c + 1,
                                  i + 1);
                    warnings.push_back(text);
                }
            }
            if (live > 8) {
                char text[96];
                std::snprintf(text, sizeof text,
                              "Channel(%d) only support MAX (8) Multicast IP output,not (%d)", c + 1, live);
                warnings.push_back(text);
            }
        }
    }
    if (FilterFeature()) {
        // Streams beyond the program's count (and beyond 16) do not pass.
        const int streams = edited.Elements() < 16 ? edited.Elements() : 16;
        // One low bit per stream: 3 elements give 0x0007 and 16 or more give 0xFFFF. So filterMask
        // 0x00FF on a 3-stream program is stored as byte 48 = 0x00 and byte 49 = 0x07.
        const uint16_t shown = uint16_t(streams >= 16 ? 0xffff : (1u << streams) - 1);
        const uint16_t mask = uint16_t(filterMask & shown);
        edited.bytes[48] = uint8_t(mask >> 8);
        edited.bytes[49] = uint8_t(mask);
    }
    return warnings;
}

PageStep Cam4DecryptLogic::ChannelReply(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    switch (reply.Command()) {
        case kCmdCam4Send:
            return EndWait(PageStep::kRefreshNone);
        case kCmdCamParse: {
            // The awaited reply names the channel in front (ReplyName).
            uint8_t count = 0;
            // Too short to hold the count: nothing changes.
            if (!r.U8(2, &count))
                return {};
            // A count of 0 or 255 stores 0 and ends the wait with the "No input!" message.
            m_counts[size_t(m_channel)] = UsableCount(count);
            if (NoInput(count))
                return NoInputEnd(kRefreshPrograms);
            PageStep step = Read(m_channel);
            step.wait = PageStep::Wait::kRestart;
            return step;
        }
        case kCmdCamProgram: {
            // The awaited reply names the channel in front, or is too short to name anything.
            const uint8_t channel = uint8_t(m_channel);
            uint8_t index = 0, count = 0;
            const bool named = r.U8(1, &index) && r.U8(2, &count);
            // When bit (channel + 2) of the C byte is clear, the index box is on: bit 2 for
            // channel 0, bit 5 for channel 3.
            m_indexBox = !((reply.C() >> (m_channel + 2)) & 1);
            m_feature = reply.B();
            // A reply without its count keeps the count the read had.
            const int usable = named ? UsableCount(count) : m_counts[channel];
            m_counts[channel] = usable;
            // An entry is stored only when its index is under the count and all 51 bytes follow
            // byte 3. A named index at or past the count stores nothing and is not marked missed.
            if (named && index < usable && r.Has(3, kCamProgramEntrySize))
                r.Bytes(3, kCamProgramEntrySize, m_programs[channel][index].bytes.data());
            else if (!named || index < usable)
                MissedProgram();
            return NextProgram(usable);
        }
        default:
            return {};
    }
}

}  // namespace nms
