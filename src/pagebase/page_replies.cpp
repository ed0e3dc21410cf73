/*
 * Gives IPageReplies its default refusal and stop, and adapts the step a late reply's handler
 * makes.
 */
#include "pagebase/page_replies.h"

namespace nms {

IPageReplies::~IPageReplies() = default;

void IPageReplies::Refused() {
    WaitEnded();
    LateHandled();
}

bool IPageReplies::StopOperation() {
    // EndWrite runs before the wait is ended, while the write is still under way, so it can tell
    // whether the device holds part of it.
    const bool partWay = EndWrite();
    WaitEnded();
    LateHandled();
    return partWay;
}

PageStep LateReplyStep(PageStep step) {
    if (step.HasRequest() && !step.poll) {
        if (step.wait == PageStep::Wait::kNone)
            step.wait = PageStep::Wait::kBegin;
        step.checkOnline = true;
    }
    return step;
}

}  // namespace nms
