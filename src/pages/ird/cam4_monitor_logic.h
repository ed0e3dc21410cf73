// The signal monitor of the four-channel CI/CAM receiver and decoder without windows: the status poll of
// the four channels (programs, bitrate, lock, signal, CAM) and the four tuner input records read and
// written as a chain.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/reply_view.h"
#include "pagebase/awaited_replies.h"
#include "pagebase/field_table.h"
#include "pagebase/page_step.h"
#include "pages/ird/cam_ird_input.h"

namespace nms {

constexpr int kCam4MonitorTimerId = 66;
constexpr int kCam4MonitorPollMs = 2000;

struct Cam4ChannelStatus {
    bool valid = false;
    uint8_t programs = 0;
    int32_t bitrate = 0;
    bool locked = false;
    bool cam = false;
    int32_t quality = 0;
    bool percent = false;  // the quality is a percentage, else hundredths of a dB
    std::string camName;
};

// The output bitrate beside each record (a decimal kbit/s field, key "bitrate").
const FieldTable& CamOutputBitrateTable();

class Cam4MonitorLogic : public AwaitedReplies {
public:
    enum : unsigned {
        kRefreshInputs = PageStep::kRefreshPageBits,
        kRefreshStatus = PageStep::kRefreshPageBits << 1,
    };

    Cam4MonitorLogic();

    const ParamBlock& Record(int channel) const { return m_records[size_t(channel)]; }
    const ParamBlock& Bitrate(int channel) const { return m_bitrates[size_t(channel)]; }
    int ModuleType() const { return m_moduleType; }
    const std::array<Cam4ChannelStatus, kCamChannels>& Status() const { return m_status; }
    int FailedChannel() const { return m_failedChannel; }
    int FailedField() const { return m_failedField; }

    PageStep Get();
    // rows[k]: channel k's record inputs and its bitrate input; eit/tdt: the one pair of boxes, given to
    // every record that offers the pass-through options.
    struct Row {
        std::vector<std::optional<FieldInput>> record;
        std::vector<std::optional<FieldInput>> bitrate;
    };
    PageStep Set(const std::array<Row, kCamChannels>& rows, std::optional<bool> eit, std::optional<bool> tdt);
    PageStep Poll() const { return PageStep::Poll(kCmdCamStatus); }
    // The status, and the awaited reply in time or taken late by the page base: handled alike, so a late
    // input reply asks for the next channel as it would have.
    PageStep HandleReply(const ReplyView& reply) override;

private:
    PageStep Finish();
    PageStep ReadNext(int channel);

    std::array<ParamBlock, kCamChannels> m_records;
    std::array<ParamBlock, kCamChannels> m_bitrates;
    // The write under way: each channel's record and bitrate as Set took them.
    std::array<std::vector<uint8_t>, kCamChannels> m_writing;
    std::array<Cam4ChannelStatus, kCamChannels> m_status;
    int m_moduleType = 0;
    int m_failedChannel = -1;
    int m_failedField = -1;
};

}  // namespace nms
