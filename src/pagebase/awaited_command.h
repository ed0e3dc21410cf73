// The holder's record of the request a page's wait is for (the command and, where the reply names it, the
// item asked for) and, once that wait ended without it, of the request whose reply is still taken late.
#pragma once

#include "pagebase/reply_names.h"

namespace nms {

class ReplyView;

class AwaitedCommand {
public:
    // What a reply names when the request does not name an item.
    static constexpr int kNoName = ReplyNames::kNoName;

    // A request went out: its reply counts, a late reply of an earlier request no longer does. name: the
    // item the request asks for, where its reply names it (program number, channel, table, segment).
    void Expect(int command, int name = kNoName);
    // The wait ended without the reply (time-out, a refused send): the reply, should it still come, is late.
    void Ended();
    // Nothing awaited, nothing late (the reply was handled, the page starts over).
    void Clear();

    bool Waiting() const { return m_awaited >= 0; }
    // Nothing awaited, but the reply of the request whose wait ran out is still taken.
    bool HasLate() const { return m_awaited < 0 && m_late >= 0; }
    int Awaited() const { return m_awaited; }
    // The item the awaited request asks for (kNoName when it names none).
    int AwaitedName() const { return m_name; }
    // Whether a reply naming name answers a request asking for the awaited item: a reply naming another
    // item, or another scope, answers another request; one naming nothing (empty, short, program 0)
    // answers whatever was asked for, and one naming only its scope answers a request of that scope.
    bool NameFits(int name) const;
    // The reply answers the request under way. name: what the reply names.
    bool InTime(const ReplyView& reply, int name = kNoName) const;
    // The reply answers the request whose wait ran out, and no request went out since.
    bool Late(const ReplyView& reply, int name = kNoName) const;
    // Takes a late reply: its request is awaited again, so the page's handler takes it as in time (and its
    // chain goes on as it would have).
    bool TakeLate(const ReplyView& reply, int name = kNoName);

private:
    int m_awaited = -1;
    int m_name = kNoName;
    int m_late = -1;
};

}  // namespace nms
