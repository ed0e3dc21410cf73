// What the IRD and adapter pages' logics share in taking their device's replies: the request their wait is
// for, the end of that wait and the late reply (late_reply.h). A logic that derives from this one keeps its
// AwaitedCommand here and offers it to the page base; its HandleReply still takes a late reply by itself
// (ReplyStep), so that the logic keeps the rule when it is driven without a page.
#pragma once

#include "devices/reply_view.h"
#include "pagebase/late_reply.h"

namespace nms {

class AwaitedReplies : public IPageReplies {
public:
    bool TakeLate(const ReplyView& reply) override { return m_await.TakeLate(reply); }
    void LateHandled() override { m_await.LateHandled(); }
    // The wait ended without the reply (time-out): the reply, should it come, is late.
    void WaitEnded() override { m_await.Ended(); }

protected:
    AwaitedCommand m_await;
};

}  // namespace nms
