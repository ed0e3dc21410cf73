// What a page's logic offers the page base to take its device's replies (IPageReplies), and the one way a
// page takes a reply late (ReplyStep, called by the page base alone). The rule they keep is told in
// awaited_replies.h.
#pragma once

#include "pagebase/page_step.h"

namespace nms {

class ReplyView;

// What a page's logic offers the page base, which takes the device's replies for it: the handler of a
// reply it awaits (in time, or late once TakeLate took it), the late reply and the end of the wait. A page
// that hands its logic to the base (CFormTemplateView::PageReplies) writes no reply, wait or refusal glue of
// its own.
class IPageReplies {
public:
    virtual ~IPageReplies();
    virtual PageStep HandleReply(const ReplyView& reply) = 0;
    // The reply answers the request whose wait ran out, and no request went out since: taken, its request
    // is awaited again.
    virtual bool TakeLate(const ReplyView& reply) = 0;
    // Nothing awaited and nothing late any more.
    virtual void LateHandled() = 0;
    // The wait ended without the reply (time-out, restart): should it still come, it is late.
    virtual void WaitEnded() = 0;
    // A request of the page's step could not be sent (no device, offline): nothing went out, so nothing
    // can come late for it.
    virtual void Refused();
    // The write under way, if any, ends here short of its end (the page shows another device or is no
    // longer shown), and its late acknowledgement changes nothing. True when the device may hold part of
    // it: the page base then tells the operator, once.
    virtual bool EndWrite() { return false; }
    // Everything under way ends (a file loaded replaces what the page holds): nothing is awaited or late
    // any more. True when a write stopped where the device may hold part of it.
    virtual bool StopOperation();
    // After a step was carried (its request queued or refused): true, once, when it stopped a write
    // where the device may hold part of it (another request replaced it after its wait ran out, or the
    // write's next request could not be sent).
    virtual bool TakeStoppedWrite() { return false; }
};

// The step a late reply's handler made, as the page carries it: everything the handler asked for, and a
// request that would have gone out inside the running wait gets a wait of its own (none runs any more).
// No wait held the device while the reply was late, so the program may list it offline by now: the next
// request goes out only to a device it lists online (a refused one stops the chain there).
PageStep LateReplyStep(PageStep step);

// The step a page carries for a reply. late: what offers the late reply (IPageReplies):
//   TakeLate     the reply answers the request whose wait ran out and no newer request went out; once
//                taken the handler takes it as awaited
//   LateHandled  nothing awaited and nothing late any more (the chain is over)
//   WaitEnded    the request is late again
// busy: the page waits for a reply of a newer request, so nothing is late. handle: the page's handler,
// which makes the step for the reply. tookLate, when given, tells whether the reply was taken late.
//
// A late reply the handler could not use (an empty step: cut short, empty, a copy) changes nothing, as in
// time, where such a reply leaves the wait running: its request stays late, so the whole reply, should it
// still come, is taken.
template <class Late, class Handle>
PageStep ReplyStep(Late& late, const ReplyView& reply, bool busy, Handle handle, bool* tookLate = nullptr) {
    if (tookLate)
        *tookLate = false;
    if (!busy && late.TakeLate(reply)) {
        if (tookLate)
            *tookLate = true;
        PageStep step = LateReplyStep(handle());
        if (step.IsEmpty())
            late.WaitEnded();
        else if (!step.HasRequest() || step.poll)
            late.LateHandled();
        return step;
    }
    return handle();
}

template <class Logic>
PageStep ReplyStep(Logic& logic, const ReplyView& reply, bool busy) {
    return ReplyStep(logic, reply, busy, [&] { return logic.HandleReply(reply); });
}

}  // namespace nms
