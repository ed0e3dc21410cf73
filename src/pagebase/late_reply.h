// How a page takes its device's replies, the same on every page:
// - A reply that arrives after its wait ran out ("Operation timeout") is still the page's, and the page
//   handles it as it would have in time: it stores and shows what the reply carries and, where its chain
//   sends the next request, that request goes out with its wait. The late reply counts only until the page
//   sends a newer request (a reply to an older request with the same command as the newer one cannot be
//   told apart on the wire: it counts as the newer one's).
// - A copy of a reply is known by what the reply names (program, channel, table and half, segment, step),
//   never by its bytes: two replies in a row may be byte for byte the same and both be right.
// - A page never writes back what it did not read: after a read that stopped part-way, Set asks for a read
//   and sends nothing (ReadState).
//
// AwaitedCommand is what a page's logic keeps for this: the request its wait is for (the command and,
// where the reply names it, the item asked for) and, once that wait ended without it, the request whose
// reply is still taken late. ReplyStep is the one way a page takes a reply, in time or late.
#pragma once

#include <string>

#include "devices/reply_view.h"
#include "pagebase/page_step.h"

namespace nms {

class AwaitedCommand {
public:
    // What a reply names when the request does not name an item.
    static constexpr int kNoName = -1;

    // A request went out: its reply counts, a late reply of an earlier request no longer does. name: the
    // item the request asks for, where its reply names it (program number, channel, table, segment).
    void Expect(int command, int name = kNoName) {
        m_awaited = command;
        m_name = name;
        m_late = -1;
    }
    // The wait ended without the reply (time-out, a refused send): the reply, should it still come, is late.
    void Ended() {
        if (m_awaited >= 0)
            m_late = m_awaited;
        m_awaited = -1;
    }
    // Nothing awaited, nothing late (the reply was handled, the page starts over).
    void Clear() {
        m_awaited = m_late = -1;
        m_name = kNoName;
    }
    void LateHandled() { Clear(); }

    bool Waiting() const { return m_awaited >= 0; }
    int Awaited() const { return m_awaited; }
    // The item the awaited request asks for (kNoName when it names none).
    int AwaitedName() const { return m_name; }
    // The reply answers the request under way.
    bool InTime(const ReplyView& reply) const { return m_awaited >= 0 && reply.Command() == m_awaited; }
    // The reply answers the request whose wait ran out, and no request went out since.
    bool Late(const ReplyView& reply) const {
        return m_awaited < 0 && m_late >= 0 && reply.Command() == m_late;
    }
    // Takes a late reply: its request is awaited again, so the page's handler takes it as in time (and its
    // chain goes on as it would have).
    bool TakeLate(const ReplyView& reply) {
        if (!Late(reply))
            return false;
        m_awaited = m_late;
        m_late = -1;
        return true;
    }

private:
    int m_awaited = -1;
    int m_name = kNoName;
    int m_late = -1;
};

// What a page's logic offers the page base, which takes the device's replies for it by the rule above: the
// handler of a reply it awaits (in time, or late once TakeLate took it), the late reply and the end of the
// wait. A page that hands its logic to the base (CFormTemplateView::PageReplies) writes no reply, wait or
// refusal glue of its own.
class IPageReplies {
public:
    virtual ~IPageReplies() = default;
    virtual PageStep HandleReply(const ReplyView& reply) = 0;
    // The reply answers the request whose wait ran out, and no request went out since: taken, its request
    // is awaited again.
    virtual bool TakeLate(const ReplyView& reply) = 0;
    // Nothing awaited and nothing late any more.
    virtual void LateHandled() = 0;
    // The wait ended without the reply (time-out, restart): should it still come, it is late.
    virtual void WaitEnded() = 0;
};

// The step a late reply's handler made, as the page carries it: everything the handler asked for, and a
// request that would have gone out inside the running wait gets a wait of its own (none runs any more).
inline PageStep LateReplyStep(PageStep step) {
    if (step.HasRequest() && !step.poll && step.wait == PageStep::Wait::kNone)
        step.wait = PageStep::Wait::kBegin;
    return step;
}

// The step a page carries for a reply. late: what offers the late reply, anything with
//   bool TakeLate(const ReplyView&)  the reply answers the request whose wait ran out and no newer request
//                                    went out; once taken the handler takes it as awaited
//   void LateHandled()               nothing awaited and nothing late any more (the chain is over)
// (an AwaitedCommand, or a page logic that keeps one). busy: the page waits for a reply of a newer request,
// so nothing is late. handle: the page's handler, which makes the step for the reply.
template <class Late, class Handle>
PageStep ReplyStep(Late& late, const ReplyView& reply, bool busy, Handle handle) {
    if (!busy && late.TakeLate(reply)) {
        PageStep step = LateReplyStep(handle());
        if (!step.HasRequest() || step.poll)
            late.LateHandled();
        return step;
    }
    return handle();
}

template <class Logic>
PageStep ReplyStep(Logic& logic, const ReplyView& reply, bool busy) {
    return ReplyStep(logic, reply, busy, [&] { return logic.HandleReply(reply); });
}

// A send that was refused put nothing on the wire: nothing can come late for it. logic: anything with
// WaitEnded and LateHandled.
template <class Logic>
void NothingLate(Logic& logic) {
    logic.WaitEnded();
    logic.LateHandled();
}

// Whether what a page shows of its device came from a complete read, so that Set may write it back. A
// page never read may write (its lists show their "not chosen" values); a read that went out and did not
// reach its end (a time-out and no late reply, a reply that could not be used) keeps Set from writing
// until a read completes.
class ReadState {
public:
    // A read went out.
    void Begin() {
        m_before = m_state;
        m_state = State::kReading;
    }
    // The read's first request could not be sent: nothing changed on the page (a read that stopped
    // part-way before it stays so).
    void Refused() {
        if (m_state == State::kReading)
            m_state = m_before;
    }
    // The read reached its end.
    void Complete() { m_state = State::kComplete; }
    // The page starts over with another device: nothing of it was read.
    void Reset() { m_state = m_before = State::kNeverRead; }

    bool Reading() const { return m_state == State::kReading; }
    bool NeverRead() const { return m_state == State::kNeverRead; }
    // A read went out and did not complete (its wait may still run: a late reply can complete it).
    bool Incomplete() const { return m_state == State::kReading; }
    bool MayWrite() const { return m_state != State::kReading; }

private:
    enum class State { kNeverRead, kReading, kComplete };
    State m_state = State::kNeverRead;
    State m_before = State::kNeverRead;
};

// The awaited-request holder a page's logic derives from: the request its wait is for (with what the
// reply must name), the late reply, the end of the wait, and whether what the page shows came from a
// complete read. The page base takes the replies through it (IPageReplies); the logic still takes a late
// reply through ReplyStep in its HandleReply where it is driven without a page.
class AwaitedReplies : public IPageReplies {
public:
    bool TakeLate(const ReplyView& reply) override { return m_await.TakeLate(reply); }
    void LateHandled() override { m_await.LateHandled(); }
    // The wait ended without the reply (time-out): the reply, should it come, is late.
    void WaitEnded() override { m_await.Ended(); }
    // The request was refused: nothing went out, nothing can come late, and a read that request began
    // changed nothing.
    void Refused() {
        m_await.Clear();
        if (m_readRefusable)
            m_read.Refused();
        m_readRefusable = false;
    }
    // A new device: nothing of it was read.
    void Reset() { m_read.Reset(); }
    const ReadState& Read() const { return m_read; }

protected:
    // The request going out begins a read (undone should its send be refused).
    void BeginRead() {
        m_read.Begin();
        m_readRefusable = true;
    }

    AwaitedCommand m_await;
    ReadState m_read;
    bool m_readRefusable = false;  // the request under way began a read
};

// What Set shows instead of writing after a read that stopped part-way; button: the caption of the page's
// read button ("Get", "Refresh", "Read").
inline std::string ReadFirstMessage(const std::string& button = "Get") {
    return "Please press '" + button + "' to read the device's settings before Set.";
}

}  // namespace nms
