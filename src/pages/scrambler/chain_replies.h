// The replies a scrambler page's request chain takes. The chains keep their position (the stage, the
// program or AC page asked for) in the page's logic and go on reply by reply; this keeps, beside that
// position, what every chain step must know about the reply in front of it:
// - the request its wait is for: the command, and the item it asks for where the reply names it (a
//   program, an AC table and half, a step): only that command's reply moves the chain;
// - the items this chain took already: a reply naming one of them while another is awaited is a copy
//   (a device or a network that sends a reply twice) and changes nothing. Copies are known by the item
//   a reply names, never by its bytes: two replies in a row may be byte for byte the same and both count;
// - once the wait ran out, the stage the chain was in: a reply that still comes for the request is handled
//   as in time in that stage, and the chain goes on from there (late_reply.h).
#pragma once

#include <set>

#include "devices/reply_view.h"
#include "pagebase/late_reply.h"
#include "pagebase/page_step.h"

namespace nms {

class ChainReplies {
public:
    static constexpr int kNoName = AwaitedCommand::kNoName;

    // A chain begins: nothing was taken yet.
    void Start() { m_taken.clear(); }

    // The step the page's logic made: a request (not a poll) is the one awaited now, name the item it asks
    // for; a chain that is over awaits nothing.
    void Made(const PageStep& step, bool chainRunning, int name) {
        if (step.HasRequest() && !step.poll)
            m_awaited.Expect(step.command, name);
        else if (!chainRunning)
            m_awaited.Clear();
    }

    bool InTime(const ReplyView& reply) const { return m_awaited.InTime(reply); }
    int AwaitedName() const { return m_awaited.AwaitedName(); }

    // A reply naming this item, while the chain waits for another, is a copy of one already taken.
    bool IsCopy(int name) const {
        return name != kNoName && name != m_awaited.AwaitedName() && m_taken.count(name) != 0;
    }
    // The reply naming this item was taken.
    void Took(int name) {
        if (name != kNoName)
            m_taken.insert(name);
    }

    // The wait ran out (or the request was refused): the chain stops, its stage is kept for a late reply.
    void WaitEnded(int* stage) {
        m_awaited.Ended();
        m_lateStage = *stage;
        *stage = 0;
    }
    // A reply to the request whose wait ran out: the chain is back in the stage it was in then, and the
    // request is awaited again.
    bool TakeLate(const ReplyView& reply, int* stage) {
        if (!m_awaited.TakeLate(reply))
            return false;
        *stage = m_lateStage;
        return true;
    }
    // The chain is over (or nothing went out): nothing is late.
    void LateHandled(int* stage) {
        *stage = 0;
        m_lateStage = 0;
        m_awaited.Clear();
    }

private:
    AwaitedCommand m_awaited;
    int m_lateStage = 0;
    std::set<int> m_taken;
};

}  // namespace nms
