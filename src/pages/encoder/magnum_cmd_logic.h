// The Magnum command page without windows: a channel pair's script of up to 120 lines that keep their
// line ends (read with 0x62, written with 0x63, reset with 0x64), or, for the log variant, a device text
// log read in segments with command 0x08.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devices/reply_view.h"
#include "pagebase/awaited_replies.h"
#include "pagebase/page_step.h"
#include "pages/encoder/magnum_script.h"

namespace nms {

constexpr int kMagnumLogPageParam = 65;
constexpr int kMagnumCmdLines = 120;
constexpr int kMagnumCmdMaxText = 21600;
constexpr size_t kMagnumLogBytes = 6144;
constexpr uint8_t kCmdMagnumLog = 0x08;

class MagnumCmdLogic : public AwaitedReplies {
public:
    enum : unsigned {
        kRefreshText = PageStep::kRefreshPageBits,      // the script's text replaces the edit's
        kRefreshLog = PageStep::kRefreshPageBits << 1,  // TakeLog() goes at the end of the edit
    };

    explicit MagnumCmdLogic(int pageParam);

    bool LogVariant() const { return m_logVariant; }
    std::string Text() const { return m_script.Text(); }
    const ScriptExchange& Script() const { return m_script; }
    // The log gathered since the last call.
    std::string TakeLog();

    PageStep Get(int pair, int pairs);
    // text: the edit's text in the device's code page.
    PageStep Set(int pair, int pairs, const std::string& text);
    PageStep Reset(int pair, int pairs);
    // A script packet is named by its pair and first line, a log segment by its number (declared when
    // the logic is made).
    PageStep HandleReply(const ReplyView& reply) override;
    // The log runs without a wait: the end of a wait does not touch it.
    void WaitEnded() override;

private:
    PageStep HandleLog(const ReplyView& reply);

    bool m_logVariant;
    ScriptExchange m_script{kMagnumCmdLines, true};
    int m_segment = 0;
    std::string m_log;
    std::string m_logShown;
};

}  // namespace nms
