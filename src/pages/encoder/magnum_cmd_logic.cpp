#include "pages/encoder/magnum_cmd_logic.h"

#include <algorithm>
#include <cstdio>

namespace nms {
namespace {

constexpr uint8_t kCmdReset = 0x64;
constexpr size_t kLogTextAt = 4;

}  // namespace

std::string MagnumCmdLogic::TakeLog() {
    std::string out;
    out.swap(m_logShown);
    return out;
}

MagnumCmdLogic::MagnumCmdLogic(int pageParam) : m_logVariant(pageParam == kMagnumLogPageParam) {
    DeclareReplyNames({
        m_script.ReadNaming(),
        {kCmdMagnumLog, std::nullopt, NameField::Payload(0)},
    });
}

PageStep MagnumCmdLogic::Get(int pair, int pairs) {
    if (m_logVariant) {
        m_log.clear();
        m_segment = 0;
        return Request(kCmdMagnumLog, {0}, PageStep::Wait::kNone, 0);
    }
    if (pair < 0 || pair >= pairs)
        return PageStep::Message("Please select Channel !");
    // The edit shows a pair's script only after a read reached its last packet: a Set after a read that
    // stopped part-way would put the text shown before over the device's script.
    const PageStep step = m_script.Read(pair, PageStep::Wait::kBegin);
    return ReadRequest(kCmdScriptRead, step.payload, step.wait, m_script.AskedName());
}

PageStep MagnumCmdLogic::Set(int pair, int pairs, const std::string& text) {
    if (m_logVariant)
        return {};
    if (pair < 0 || pair >= pairs)
        return PageStep::Message("Please select Channel !");
    if (!Read().MayWrite())
        return PageStep::Message(ReadFirstMessage("Get"));
    if (text.size() >= size_t(kMagnumCmdMaxText)) {
        char message[64];
        std::snprintf(message, sizeof message, "Length is over:%d,%d", int(text.size()), kMagnumCmdMaxText);
        return PageStep::Message(message);
    }
    std::string message;
    if (!m_script.SetText(text, &message))
        return PageStep::Message(message);
    // The write runs under a wait like every chain: it ends with the last packet or a time-out.
    return Request(m_script.Write(pair, PageStep::Wait::kBegin));
}

PageStep MagnumCmdLogic::Reset(int pair, int pairs) {
    if (m_logVariant)
        return {};
    if (pair < 0 || pair >= pairs)
        return PageStep::Message("Please select Channel !");
    m_script.Stop();
    return Request(kCmdReset, {0, 0, uint8_t(pair), 1}, PageStep::Wait::kBegin);
}

void MagnumCmdLogic::WaitEnded() {
    // The script exchange stays where it was: a late packet of it is still taken.
    if (Await().Awaited() != kCmdMagnumLog)
        AwaitedReplies::WaitEnded();
}

PageStep MagnumCmdLogic::HandleReply(const ReplyView& reply) {
    // A reply naming another packet or segment than the one asked for (a copy, or an earlier chain's come
    // late) changes nothing.
    if (Take(reply) != Answer::kAwaited)
        return {};
    bool done = false;
    switch (reply.Command()) {
        case kCmdMagnumLog:
            return HandleLog(reply);
        case kCmdScriptRead: {
            PageStep step = m_script.OnReadReply(reply, &done);
            if (step.HasRequest())
                return Request(std::move(step), m_script.AskedName());
            if (!done) {
                // A count no store holds ends the read unfinished.
                if (step.wait == PageStep::Wait::kEnd) {
                    Missed();
                    EndRead();
                }
                return step;
            }
            EndRead();
            return PageStep::End(kRefreshText);
        }
        case kCmdScriptWrite: {
            PageStep step = m_script.OnWriteReply(&done);
            if (step.HasRequest())
                step = Request(std::move(step));
            if (!done)
                return step;
            Clear();
            return PageStep::End(PageStep::kRefreshNone);
        }
        case kCmdReset:
            Clear();
            return PageStep::End(PageStep::kRefreshNone);
        default:
            return {};
    }
}

PageStep MagnumCmdLogic::HandleLog(const ReplyView& reply) {
    uint8_t segment = 0, count = 0;
    uint16_t length = 0;
    if (!reply.U8(0, &segment) || !reply.U8(1, &count) || !reply.U16BE(2, &length) ||
        !reply.Has(int(kLogTextAt), length))
        return {};
    const ByteReader r = reply.Reader();
    // The log keeps at most 6144 bytes: a longer one is cut there and the chain ends.
    const size_t room = kMagnumLogBytes - m_log.size();
    const size_t taken = std::min<size_t>(length, room);
    m_log.append(reinterpret_cast<const char*>(r.Data() + kLogTextAt), taken);
    if (segment + 1 < count && taken == length && m_log.size() < kMagnumLogBytes) {
        m_segment = segment + 1;
        PageStep step = Request(kCmdMagnumLog, {uint8_t(m_segment)}, PageStep::Wait::kNone, m_segment);
        step.checkOnline = false;
        return step;
    }
    Clear();
    m_logShown += m_log;
    m_log.clear();
    PageStep step;
    step.refresh = kRefreshLog;
    return step;
}

}  // namespace nms
