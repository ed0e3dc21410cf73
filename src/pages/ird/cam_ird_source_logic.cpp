/*
 * Holds the source setting page's logic. It reads the input type and one parameter block with Get,
 * changes and writes that block back with Set, and decodes polled status replies. m_block and
 * m_inputType are filled by the read reply and reused by Set and Form. Status replies arrive from
 * the poll without a wait and update m_status along with the running maximum and minimum bitrate
 * texts, which Get resets.
 */
#include "pages/ird/cam_ird_source_logic.h"

#include <cstdio>
#include <cstdlib>

#include "devices/byte_io.h"

namespace nms {
namespace {

// The multicast flag byte inside the IP block.
constexpr int kMulticastOffset = kCamIpBlockOffset + 82;
constexpr int kTextOffsets[] = {kCamIpBlockOffset + 10, kCamIpBlockOffset + 42};
// 1 + 39 = 40 bytes, the least a status reply must hold to be decoded.
constexpr int kStatusReplyMinimum = 1 + 39;  // type and status record
constexpr int kCam1NameOffset = 45;
constexpr int kCam1NameLength = 25;
constexpr int kCam2NameOffset = 70;
constexpr int kCamNameMax = 64;

// Only these input types have a form, and only they get their type byte in front of the written
// block.
bool HasForm(int type) {
    return type == 1 || type == 2 || type == 4;
}

}  // namespace

// The sign is written apart, so values between −999 and −1 keep it: −500 gives "-0.500" and −1500
// gives "-1.500".
std::string CamMbpsText(int32_t kbps) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d.%03d", kbps < 0 ? "-" : "", std::abs(kbps / 1000),
                  std::abs(kbps % 1000));
    return text;
}

CamIrdSourceLogic::CamIrdSourceLogic() : m_block(kCamSourceSize) {}

std::optional<CamInputForm> CamIrdSourceLogic::Form() const {
    CamInputForm form;
    // Byte 17 of the block, together with the input type, picks the form.
    if (!CamFormOfInputType(m_inputType, m_block.Bytes()[17], &form))
        return std::nullopt;
    return form;
}

PageStep CamIrdSourceLogic::Get(std::optional<int>) {
    m_boundsStarted = false;
    m_maxText.assign(1, '0');
    m_minText.assign(1, '0');
    // Clearing the status and bounds with a status refresh blanks the shown values until the next
    // poll.
    m_status = CamIrdStatus();
    PageStep step = Request(kCmdCamReadInput, {});
    step.refresh = kRefreshStatus;
    return step;
}

PageStep CamIrdSourceLogic::Set(const FormInputs& inputs, std::optional<int> mode) {
    PageStep refused;
    if (!Collect(CamIrdSourceTable(), inputs, m_block, &refused))
        return refused;
    // Runs after Collect, so the tone is stored as shown over the collected value.
    StoreToneAsShown(CamIrdSourceTable(), inputs, m_block);
    const bool multicast = mode == 1;
    ByteWriter w(m_block.Bytes());
    const bool shownMulticast = m_block.Bytes()[kMulticastOffset] != 0;
    // The flag byte is written only on a change, so a non-zero value other than 1 survives when
    // multicast stays on.
    if (multicast != shownMulticast)
        w.U8(kMulticastOffset, multicast ? 1 : 0);
    // The device expects the dotted text of address 0 in both texts; what follows their NUL stays.
    static const char kZeroAddress[] = "0.0.0.0";
    // Each copy takes 8 bytes including the NUL.
    for (int offset : kTextOffsets)
        w.Bytes(size_t(offset), reinterpret_cast<const uint8_t*>(kZeroAddress), sizeof kZeroAddress);
    std::vector<uint8_t> payload;
    if (HasForm(m_inputType))
        payload.push_back(uint8_t(m_inputType));
    payload.insert(payload.end(), m_block.Bytes().begin(), m_block.Bytes().end());
    return Request(kCmdCamWriteInput, std::move(payload));
}

std::string CamIrdSourceLogic::BitrateText() const {
    return CamMbpsText(m_status.bitrate);
}

PageStep CamIrdSourceLogic::HandleReply(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    switch (reply.Command()) {
        case kCmdCamReadInput: {
            uint8_t type = 0;
            // The type byte is taken from any awaited read reply, even one too short for the
            // block.
            if (!Awaits(reply) || !r.U8(0, &type))
                return {};
            m_inputType = type;
            // The block comes only with a whole reply; a shorter one shows the kept block under the new type
            // and ends the wait, but did not bring the block Set writes back: the read is not complete.
            if (r.Has(1, kCamSourceSize)) {
                m_block.Load(r.Sub(1, kCamSourceSize));
                EndRead();
            } else {
                StopRead();
            }
            PageStep step = PageStep::End(kRefreshSource);
            step.sendVersion = true;
            // The step still ends the wait; the message only tells that this type has no form.
            if (!HasForm(type))
                step.messages.push_back("No this type parameter!");
            return step;
        }
        // A write reply ends the read state, so the written block counts as the one the device
        // holds.
        case kCmdCamWriteInput:
            if (!Awaits(reply))
                return {};
            EndRead();
            return PageStep::End(PageStep::kRefreshNone);
        case kCmdCamStatus: {
            // Status replies are not matched against a wait, because they come from the poll.
            if (!r.Has(0, kStatusReplyMinimum))
                return {};
            CamIrdStatus s;
            s.inputType = r.U8Or(0);
            s.programs = r.U8Or(1);
            s.bitrate = int32_t(r.U32LEOr(2));
            s.bits = r.U8Or(6);
            s.quality = r.U8Or(7);
            s.unitOrStrength = r.U8Or(8);
            s.carrierToNoise = int32_t(r.U32LEOr(9));
            // The fields between byte 13 and byte 40 are not decoded.
            s.word = r.U32LEOr(40);
            s.cam1Name = r.Text(kCam1NameOffset, kCam1NameLength);
            s.cam2Name = r.Text(kCam2NameOffset, kCamNameMax);
            m_status = s;
            const uint32_t rate = uint32_t(s.bitrate);
            // The first status after Get sets both bounds; later ones replace a bound only when
            // exceeded, comparing the bitrates as unsigned values.
            if (!m_boundsStarted || rate > m_max) {
                m_max = rate;
                m_maxText = CamMbpsText(s.bitrate);
            }
            if (!m_boundsStarted || rate < m_min) {
                m_min = rate;
                m_minText = CamMbpsText(s.bitrate);
            }
            m_boundsStarted = true;
            // Refreshes the status without ending a wait, so a read or write under way keeps its
            // own.
            PageStep step;
            step.refresh = kRefreshStatus;
            return step;
        }
        default:
            return {};
    }
}

}  // namespace nms
