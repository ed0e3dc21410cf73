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
// The holder keeps its awaited request in an AwaitedCommand (awaited_command.h); the page base takes the
// replies through IPageReplies and takes a late reply by ReplyStep (page_replies.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pagebase/awaited_command.h"
#include "pagebase/page_replies.h"
#include "pagebase/page_step.h"
#include "pagebase/read_state.h"
#include "pagebase/reply_names.h"

namespace nms {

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
    virtual int ReplyName(const ReplyView& reply) const;

    // IPageReplies: a late reply is taken only when it names what its request asked for.
    bool TakeLate(const ReplyView& reply) override;
    void LateHandled() override;
    // The wait ended without the reply (time-out): the reply, should it come, is late, and the part reads
    // its request began stay begun.
    void WaitEnded() override;
    // The request was refused: nothing went out, nothing can come late, and a read that request began
    // changed nothing.
    void Refused() override;
    bool EndWrite() override;
    bool TakeStoppedWrite() override;
    // A write of several requests is under way (sent, its last acknowledgement not taken).
    bool Writing() const { return !m_write.empty(); }

    // A new device: nothing of it was read.
    void Reset();
    const ReadState& Read() const { return m_read; }
    bool Waiting() const { return m_await.Waiting(); }

    // What a reply is to the request under way.
    enum class Answer {
        kNone,      // not the awaited command (or nothing awaited)
        kAwaited,   // the awaited reply: its item is taken
        kCopy,      // names an item this read took already, while another is awaited
        kOtherItem  // names an item the read did not take, while another is awaited
    };

protected:
    // Where the replies of each command name their scope and item (reply_names.h).
    void DeclareReplyNames(ReplyNames names);

    // A request; name: the item it asks for, which its reply will name. A request of a read under way adds
    // its item to those the read must take.
    PageStep Request(uint8_t command, std::vector<uint8_t> payload,
                     PageStep::Wait wait = PageStep::Wait::kBegin, int name = kNoName);
    // A request whose step is made elsewhere (a script exchange's packet, a chain that sets header bytes of
    // its own): the step's command is awaited as above.
    PageStep Request(PageStep step, int name = kNoName);
    // The request that begins a read: nothing of the read was taken yet; undone should its send be refused.
    PageStep ReadRequest(uint8_t command, std::vector<uint8_t> payload,
                         PageStep::Wait wait = PageStep::Wait::kBegin, int name = kNoName);
    // The step of a page's read button: a request that did not begin a read (ReadRequest) begins one here,
    // undone should its send be refused. A poll begins none.
    PageStep AsRead(PageStep step);
    // A read begins: nothing of it was taken yet. Its requests follow; a refused one leaves the read
    // stopped part-way (the page emptied what it showed), unless UndoReadIfRefused says otherwise.
    void BeginRead();
    // The request under way began the read and changed nothing on the page yet: should its send be
    // refused, the read is undone and the page stays as it was.
    void UndoReadIfRefused() { m_readRefusable = true; }
    // What the page shows counts as read whole without a read of the device (a table loaded from a file,
    // a reply that comes without a wait): Set may write it.
    void MarkRead() { m_read.Complete(); }
    // What the page shows is no longer of the scope it reads (another source chosen without a read of
    // it): Set asks for a read until one completes.
    void Unread();
    // Nothing is awaited any more (the chain is over, or stops here; a write under way ends with it).
    void Clear();

    // The reply answers the request under way: its command, and the awaited item or none.
    bool Awaits(const ReplyView& reply) const;
    // What the reply is to the request under way. The awaited reply's item is taken by this read; one
    // naming nothing answers the item asked for (the handler says Missed where it lacks what it should
    // carry).
    Answer Take(const ReplyView& reply);
    // An item taken by this read outside the awaited reply (a page that stores a reply where the item it
    // names belongs).
    void Took(int name);
    // An item the read under way must take though no request of it names it: a read that follows the
    // items its replies carry may end before it asked for each item the device said it holds.
    void MustTake(int name);
    // The awaited reply came without what it should carry (cut short, empty): the read goes on, but it is
    // not complete.
    void Missed() { m_missed = true; }
    // The read ends (its last reply came): complete only when it took every item it asked for and nothing
    // came without its content; otherwise Set asks for a read. Nothing is awaited any more.
    bool EndRead();
    // The read stops part-way for good (a reply the page cannot use ends it): Set asks for a read.
    void StopRead() { m_await.Clear(); }
    // The read ends with nothing changed (the device has nothing to read): what the page showed stays.
    void UndoRead();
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
    PageStep BeginWrite(std::vector<WriteRequest> requests, PageStep::Wait wait);
    // The acknowledgement of the write's request under way was taken: the next request, or the end of
    // the wait after the last one.
    PageStep NextWrite();

    // Reads of a page's parts: a page with several independent reads, each gating its own write (a
    // channel's input record and its program list, each output's block), keeps each here under a number of
    // its choosing. A part read begun for the request under way is undone should that request be refused;
    // once its awaited reply was taken, or another request is about to go out (ForgetPartsBegun), it stays
    // begun until it completes.
    void BeginPartRead(int part);
    void ForgetPartsBegun() { m_partsBegun.clear(); }
    void CompletePartRead(int part);
    const ReadState& PartRead(int part) const;

private:
    // The request is awaited; a request of a read under way adds its item to those the read must take.
    void Expect(int command, int name);
    PageStep WriteStep(PageStep::Wait wait);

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
std::string ReadFirstMessage(const std::string& button = "Get");

}  // namespace nms
