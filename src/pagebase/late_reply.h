// How a page takes its device's replies, the same on every page, kept in one holder (AwaitedReplies):
// - An operation (a read, a write, a transfer) begins when the operator confirms it and owns its device,
//   its scope (source, input, channel, tab, table) and, for a write, its content: every step of a write
//   sends what the page held when the operator confirmed it; edits made since go out with the next
//   confirmation. An action that replaces what the page shows or reads (another scope or device, a file
//   loaded, a new read) ends the operation under way; an action the page cannot carry out (it waits, the
//   device is offline) changes nothing.
// - A read is complete only when every item it asked for (program, index, channel, input, table and half,
//   segment, block) was taken in this read and none came without what it should carry. A reply is the
//   awaited reply only when it names the scope and item asked for (what a reply names is declared per
//   command, reply_names.h): a reply of another scope never counts, whatever item number it carries.
// - A reply that arrives after its wait ran out ("Operation timeout") is still the page's, and the page
//   handles it as it would have in time: it stores and shows what the reply carries and, where its chain
//   sends the next request, that request goes out with its wait, to a device the program lists online
//   only (otherwise the chain stops there and the operator is told). A late reply the page cannot use
//   leaves its request late, so the whole reply after it is still taken. The late reply counts only until
//   the page sends a newer request (a reply to an older request that names the same item as the newer one
//   cannot be told apart on the wire: it counts as the newer one's).
// - A copy of a reply is known by what the reply names, never by its bytes: two replies in a row may be
//   byte for byte the same and both be right. A reply naming nothing answers the request under way.
// - A page never writes back what it did not read: after a read that stopped part-way, Set asks for a read
//   and sends nothing (ReadState).
//
// AwaitedCommand is the holder's record of the request its wait is for (the command and, where the reply
// names it, the item asked for) and, once that wait ended without it, of the request whose reply is still
// taken late. ReplyStep, called by the page base alone, is the one way a page takes a reply late.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devices/reply_view.h"
#include "pagebase/page_step.h"
#include "pagebase/reply_names.h"

namespace nms {

class AwaitedCommand {
public:
    // What a reply names when the request does not name an item.
    static constexpr int kNoName = ReplyNames::kNoName;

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

    bool Waiting() const { return m_awaited >= 0; }
    // Nothing awaited, but the reply of the request whose wait ran out is still taken.
    bool HasLate() const { return m_awaited < 0 && m_late >= 0; }
    int Awaited() const { return m_awaited; }
    // The item the awaited request asks for (kNoName when it names none).
    int AwaitedName() const { return m_name; }
    // Whether a reply naming name answers a request asking for the awaited item: a reply naming another
    // item, or another scope, answers another request; one naming nothing (empty, short, program 0)
    // answers whatever was asked for, and one naming only its scope answers a request of that scope.
    bool NameFits(int name) const { return ReplyNames::Fits(m_name, name); }
    // The reply answers the request under way. name: what the reply names.
    bool InTime(const ReplyView& reply, int name = kNoName) const {
        return m_awaited >= 0 && reply.Command() == m_awaited && NameFits(name);
    }
    // The reply answers the request whose wait ran out, and no request went out since.
    bool Late(const ReplyView& reply, int name = kNoName) const {
        return m_awaited < 0 && m_late >= 0 && reply.Command() == m_late && NameFits(name);
    }
    // Takes a late reply: its request is awaited again, so the page's handler takes it as in time (and its
    // chain goes on as it would have).
    bool TakeLate(const ReplyView& reply, int name = kNoName) {
        if (!Late(reply, name))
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
    // A request of the page's step could not be sent (no device, offline): nothing went out, so nothing
    // can come late for it.
    virtual void Refused() {
        WaitEnded();
        LateHandled();
    }
    // The write under way, if any, ends here short of its end (the page shows another device or is no
    // longer shown), and its late acknowledgement changes nothing. True when the device may hold part of
    // it: the page base then tells the operator, once.
    virtual bool EndWrite() { return false; }
    // Everything under way ends (a file loaded replaces what the page holds): nothing is awaited or late
    // any more. True when a write stopped where the device may hold part of it.
    virtual bool StopOperation() {
        const bool partWay = EndWrite();
        WaitEnded();
        LateHandled();
        return partWay;
    }
    // After a step was carried (its request queued or refused): true, once, when it stopped a write
    // where the device may hold part of it (another request replaced it after its wait ran out, or the
    // write's next request could not be sent).
    virtual bool TakeStoppedWrite() { return false; }
};

// The step a late reply's handler made, as the page carries it: everything the handler asked for, and a
// request that would have gone out inside the running wait gets a wait of its own (none runs any more).
// No wait held the device while the reply was late, so the program may list it offline by now: the next
// request goes out only to a device it lists online (a refused one stops the chain there).
inline PageStep LateReplyStep(PageStep step) {
    if (step.HasRequest() && !step.poll) {
        if (step.wait == PageStep::Wait::kNone)
            step.wait = PageStep::Wait::kBegin;
        step.checkOnline = true;
    }
    return step;
}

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

// The one holder of a page's request state, which every page logic derives from: the request its wait is
// for (with the item it asks for), the request whose wait ran out and whose reply is still taken late, the
// read under way with the items it asked for and took, and whether what the page shows came from a
// complete read. The page base takes the replies through it (IPageReplies); the logic asks it, once per
// reply, whether the reply is the awaited one (Answer), and ends its read with EndRead.
//
// The rule it keeps:
// - A reply is the awaited one when it answers the awaited command and names the awaited item (or names
//   none: an empty or cut reply answers whatever was asked). A reply naming another item answers another
//   request: it is not taken as the awaited one (ReplyName says what a reply names).
// - A copy is a reply naming an item this read took already: it changes nothing.
// - A reply naming nothing (empty, cut short) answers the awaited request: the chain goes on, and the
//   page says Missed where it lacked what it should carry.
// - A read is complete only when every item it asked for was taken in this read, and no awaited reply
//   came without what it should carry (Missed).
class AwaitedReplies : public IPageReplies {
public:
    static constexpr int kNoName = AwaitedCommand::kNoName;

    // What the reply names: the item (program, channel, input and program, table and half, segment, block)
    // its request asked for; kNoName where it names none (a command whose reply names nothing, or a reply
    // too short to name anything). Only the item counts: a reply naming the awaited item is taken even
    // when its bytes equal the previous reply's. By default what the logic declared (DeclareReplyNames);
    // a logic whose replies name things in ways no declaration says overrides it.
    virtual int ReplyName(const ReplyView& reply) const { return m_replyNames.Name(reply); }

    // IPageReplies: a late reply is taken only when it names what its request asked for.
    bool TakeLate(const ReplyView& reply) override { return m_await.TakeLate(reply, ReplyName(reply)); }
    void LateHandled() override { m_await.Clear(); }
    // The wait ended without the reply (time-out): the reply, should it come, is late, and the part reads
    // its request began stay begun.
    void WaitEnded() override {
        m_await.Ended();
        m_partsBegun.clear();
    }
    // The request was refused: nothing went out, nothing can come late, and a read that request began
    // changed nothing.
    void Refused() override {
        // What the refused request ended goes on as before it: the reply of a request whose wait ran out
        // is still taken, and a write it replaced is still under way.
        if (m_before.HasLate())
            m_await = m_before;
        else
            m_await.Clear();
        m_before.Clear();
        if (m_replaced) {
            m_write = std::move(m_replaced->requests);
            m_writeAt = m_replaced->at;
            m_replaced.reset();
        } else if (!m_write.empty()) {
            // The write's own request: a later one leaves the device with the requests acknowledged before.
            m_stoppedWrite = m_stoppedWrite || m_writeAt > 0;
            m_write.clear();
            m_writeAt = 0;
        }
        if (m_readRefusable)
            m_read.Refused();
        m_readRefusable = false;
        for (int part : m_partsBegun)
            m_partReads[part].Refused();
        m_partsBegun.clear();
    }

    // A new device: nothing of it was read.
    void Reset() {
        m_read.Reset();
        for (auto& [part, read] : m_partReads)
            read.Reset();
        m_partsBegun.clear();
        m_asked.clear();
        m_taken.clear();
        m_missed = false;
    }
    bool EndWrite() override {
        m_replaced.reset();
        if (m_write.empty())
            return false;
        const bool partWay = m_write.size() > 1;
        m_write.clear();
        m_writeAt = 0;
        m_await.Clear();
        return partWay;
    }
    bool TakeStoppedWrite() override {
        bool stopped = m_stoppedWrite;
        if (m_replaced)
            stopped = stopped || m_replaced->partWay;
        m_replaced.reset();
        m_before.Clear();
        m_stoppedWrite = false;
        return stopped;
    }
    // A write of several requests is under way (sent, its last acknowledgement not taken).
    bool Writing() const { return !m_write.empty(); }

    const ReadState& Read() const { return m_read; }
    bool Waiting() const { return m_await.Waiting(); }
    // The request under way began a read that is undone should its send be refused.
    bool ReadRefusable() const { return m_readRefusable; }

    // What a reply is to the request under way.
    enum class Answer {
        kNone,      // not the awaited command (or nothing awaited)
        kAwaited,   // the awaited reply: its item is taken
        kCopy,      // names an item this read took already, while another is awaited
        kOtherItem  // names an item the read did not take, while another is awaited
    };

protected:
    // Where the replies of each command name their scope and item (reply_names.h).
    void DeclareReplyNames(ReplyNames names) { m_replyNames = std::move(names); }

    // A request; name: the item it asks for, which its reply will name. A request of a read under way adds
    // its item to those the read must take.
    PageStep Request(uint8_t command, std::vector<uint8_t> payload,
                     PageStep::Wait wait = PageStep::Wait::kBegin, int name = kNoName) {
        Expect(command, name);
        return PageStep::Request(command, std::move(payload), wait);
    }
    // The request that begins a read: nothing of the read was taken yet; undone should its send be refused.
    PageStep ReadRequest(uint8_t command, std::vector<uint8_t> payload,
                         PageStep::Wait wait = PageStep::Wait::kBegin, int name = kNoName) {
        BeginRead();
        PageStep step = Request(command, std::move(payload), wait, name);
        UndoReadIfRefused();
        return step;
    }
    // The request is awaited (its step is made elsewhere).
    void Expect(int command, int name = kNoName) {
        if (!m_writeStep && !m_write.empty()) {
            // Another request ends the write under way (its wait ran out): should it be refused, the
            // write goes on as before.
            const bool partWay = m_write.size() > 1;
            m_replaced = ReplacedWrite{std::move(m_write), m_writeAt, partWay};
            m_write.clear();
            m_writeAt = 0;
        }
        m_before = m_await;
        m_await.Expect(command, name);
        m_readRefusable = false;
        if (name != kNoName && m_read.Reading())
            m_asked.insert(name);
    }
    // A read begins: nothing of it was taken yet. Its requests follow; a refused one leaves the read
    // stopped part-way (the page emptied what it showed), unless UndoReadIfRefused says otherwise.
    void BeginRead() {
        m_read.Begin();
        m_asked.clear();
        m_taken.clear();
        m_missed = false;
        m_readRefusable = true;
    }
    // The request under way began the read and changed nothing on the page yet: should its send be
    // refused, the read is undone and the page stays as it was.
    void UndoReadIfRefused() { m_readRefusable = true; }
    // What the page shows counts as read whole without a read of the device (a table loaded from a file,
    // a reply that comes without a wait): Set may write it.
    void MarkRead() { m_read.Complete(); }
    // What the page shows is no longer of the scope it reads (another source chosen without a read of
    // it): Set asks for a read until one completes.
    void Unread() {
        m_read.Begin();
        m_asked.clear();
        m_taken.clear();
    }
    // Nothing is awaited any more (the chain is over, or stops here; a write under way ends with it).
    void Clear() {
        m_await.Clear();
        m_write.clear();
        m_writeAt = 0;
    }

    // The reply answers the request under way: its command, and the awaited item or none.
    bool Awaits(const ReplyView& reply) const { return m_await.InTime(reply, ReplyName(reply)); }
    // What the reply is to the request under way. The awaited reply's item is taken by this read; one
    // naming nothing answers the item asked for (the handler says Missed where it lacks what it should
    // carry).
    Answer Take(const ReplyView& reply) {
        if (!m_await.Waiting() || reply.Command() != m_await.Awaited())
            return Answer::kNone;
        const int name = ReplyName(reply);
        if (!m_await.NameFits(name))
            return m_taken.count(name) ? Answer::kCopy : Answer::kOtherItem;
        // A reply naming nothing, or only the scope of the request, answers the item asked for.
        Took(name == kNoName || ReplyNames::ScopeAlone(name) ? m_await.AwaitedName() : name);
        m_partsBegun.clear();
        return Answer::kAwaited;
    }
    // An item taken by this read outside the awaited reply (a page that stores a reply where the item it
    // names belongs).
    void Took(int name) {
        if (name != kNoName)
            m_taken.insert(name);
    }
    // An item the read under way must take though no request of it names it: a read that follows the
    // items its replies carry may end before it asked for each item the device said it holds.
    void MustTake(int name) {
        if (name != kNoName && m_read.Reading())
            m_asked.insert(name);
    }
    // The awaited reply came without what it should carry (cut short, empty): the read goes on, but it is
    // not complete.
    void Missed() { m_missed = true; }
    // The read ends (its last reply came): complete only when it took every item it asked for and nothing
    // came without its content; otherwise Set asks for a read. Nothing is awaited any more.
    bool EndRead() {
        m_await.Clear();
        if (!m_read.Reading())
            return false;
        for (int name : m_asked)
            if (!m_taken.count(name))
                return false;
        if (m_missed)
            return false;
        m_read.Complete();
        return true;
    }
    // The read stops part-way for good (a reply the page cannot use ends it): Set asks for a read.
    void StopRead() { m_await.Clear(); }
    // The read ends with nothing changed (the device has nothing to read): what the page showed stays.
    void UndoRead() {
        m_await.Clear();
        m_read.Refused();
    }
    const AwaitedCommand& Await() const { return m_await; }

    // A write of several requests owns what it sends: every request is made when the operator confirms
    // the write (BeginWrite), and the acknowledgement of one sends the next (NextWrite), whatever the page
    // holds or shows by then; edits made since go out with the next write. name: what the request's
    // acknowledgement names; b, c: the request's header bytes (a section's number and count).
    struct WriteRequest {
        uint8_t command = 0;
        std::vector<uint8_t> payload;
        int name = kNoName;
        uint8_t b = 1, c = 1;
    };
    PageStep BeginWrite(std::vector<WriteRequest> requests, PageStep::Wait wait) {
        // A new write replaces one whose wait ran out (it writes what the page holds now), unless its
        // first request is refused.
        if (!m_write.empty())
            m_replaced = ReplacedWrite{std::move(m_write), m_writeAt, false};
        m_write = std::move(requests);
        m_writeAt = 0;
        return WriteStep(wait);
    }
    // The acknowledgement of the write's request under way was taken: the next request, or the end of
    // the wait after the last one.
    PageStep NextWrite() {
        ++m_writeAt;
        return WriteStep(PageStep::Wait::kNone);
    }

    // Reads of a page's parts: a page with several independent reads, each gating its own write (a
    // channel's input record and its program list, each output's block), keeps each here under a number of
    // its choosing. A part read begun for the request under way is undone should that request be refused;
    // once its awaited reply was taken, or another request is about to go out (ForgetPartsBegun), it stays
    // begun until it completes.
    void BeginPartRead(int part) {
        m_partReads[part].Begin();
        m_partsBegun.push_back(part);
    }
    void ForgetPartsBegun() { m_partsBegun.clear(); }
    void CompletePartRead(int part) { m_partReads[part].Complete(); }
    const ReadState& PartRead(int part) const {
        static const ReadState kNeverRead;
        const auto it = m_partReads.find(part);
        return it == m_partReads.end() ? kNeverRead : it->second;
    }

private:
    PageStep WriteStep(PageStep::Wait wait) {
        if (m_writeAt >= m_write.size()) {
            m_write.clear();
            m_writeAt = 0;
            m_await.Clear();
            return PageStep::End(PageStep::kRefreshNone);
        }
        const WriteRequest& request = m_write[m_writeAt];
        m_writeStep = true;
        PageStep step = Request(request.command, request.payload, wait, request.name);
        m_writeStep = false;
        step.b = request.b;
        step.c = request.c;
        return step;
    }

    AwaitedCommand m_await;
    ReadState m_read;
    bool m_readRefusable = false;  // the request under way began a read
    ReplyNames m_replyNames;
    std::map<int, ReadState> m_partReads;  // the page's part reads by number
    std::vector<int> m_partsBegun;         // those begun for the request under way
    std::vector<WriteRequest> m_write;     // the write under way, as confirmed
    size_t m_writeAt = 0;                  // its request under way
    bool m_writeStep = false;              // the request being made is the write's own
    // A write that the request under way replaced, kept until that request went out or was refused.
    struct ReplacedWrite {
        std::vector<WriteRequest> requests;
        size_t at = 0;
        bool partWay = false;  // the device may hold part of it
    };
    std::optional<ReplacedWrite> m_replaced;
    bool m_stoppedWrite = false;  // a write's later request was refused
    AwaitedCommand m_before;      // the holder's request state before the request under way
    std::set<int> m_asked;        // the items the read under way asked for
    std::set<int> m_taken;        // the items it took
    bool m_missed = false;        // an awaited reply of the read came without its content
};

// What Set shows instead of writing after a read that stopped part-way; button: the caption of the page's
// read button ("Get", "Refresh", "Read").
inline std::string ReadFirstMessage(const std::string& button = "Get") {
    return "Please press '" + button + "' to read the device's settings before Set.";
}

}  // namespace nms
