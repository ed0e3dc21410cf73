// The logic of the PID monitor page (CpidMonitor) without any window: which PIDs the device's transport
// stream carries, read with command 112 as a PID bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pagebase/awaited_replies.h"
#include "pages/mux/mux_pid_filter_logic.h"

namespace nms {

enum : uint8_t { kCmdGetPidPresence = 0x70 };

struct PidMonitorRow {
    int index = 0;
    std::string pidText;  // "%x"
    uint16_t pid = 0;
};

class PidMonitorLogic : public AwaitedReplies {
public:
    const std::vector<PidMonitorRow>& Rows() const { return m_rows; }

    PageStep Get();
    // The bitmap; after the wait ran out it is late and still listed (awaited_replies.h).
    PageStep HandleReply(const ReplyView& reply) override;

private:
    std::vector<PidMonitorRow> m_rows;
};

}  // namespace nms
