/*
 * Tracks what a page waits for: the awaited command in m_await, the state before the last request
 * in m_before, a write's request list and position, the names asked and taken during a read, and
 * per-part read states. Every request passes through Expect, which snapshots m_await and moves an
 * interrupted write to m_replaced, so Refused can restore both. Take sorts replies by command and
 * name, and EndRead completes the read only when every asked name was taken.
 */
#include "pagebase/awaited_replies.h"

#include <utility>

#include "devices/reply_view.h"

namespace nms {

int AwaitedReplies::ReplyName(const ReplyView& reply) const {
    return m_replyNames.Name(reply);
}

bool AwaitedReplies::TakeLate(const ReplyView& reply) {
    return m_await.TakeLate(reply, ReplyName(reply));
}

void AwaitedReplies::LateHandled() {
    m_await.Clear();
}

// Parts begun are forgotten, so a refusal after a time-out leaves those part reads alone.
void AwaitedReplies::WaitEnded() {
    m_await.Ended();
    m_partsBegun.clear();
}

void AwaitedReplies::Refused() {
    // What the refused request ended goes on as before it: the reply of a request whose wait ran out is
    // still taken, and a write it replaced is still under way.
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

bool AwaitedReplies::EndWrite() {
    m_replaced.reset();
    if (m_write.empty())
        return false;
    // partWay looks only at the list length: a write of three requests gives true and a
    // single-request write gives false, whatever was acknowledged.
    const bool partWay = m_write.size() > 1;
    m_write.clear();
    m_writeAt = 0;
    m_await.Clear();
    return partWay;
}

bool AwaitedReplies::TakeStoppedWrite() {
    bool stopped = m_stoppedWrite;
    // A replaced write that was part way also counts as stopped. Reading the flag clears it, the
    // replaced write and m_before.
    if (m_replaced)
        stopped = stopped || m_replaced->partWay;
    m_replaced.reset();
    m_before.Clear();
    m_stoppedWrite = false;
    return stopped;
}

void AwaitedReplies::Reset() {
    m_read.Reset();
    for (auto& [part, read] : m_partReads)
        read.Reset();
    m_partsBegun.clear();
    m_asked.clear();
    m_taken.clear();
    m_missed = false;
}

void AwaitedReplies::DeclareReplyNames(ReplyNames names) {
    m_replyNames = std::move(names);
}

PageStep AwaitedReplies::Request(uint8_t command, std::vector<uint8_t> payload, PageStep::Wait wait,
                                 int name) {
    Expect(command, name);
    return PageStep::Request(command, std::move(payload), wait);
}

PageStep AwaitedReplies::Request(PageStep step, int name) {
    Expect(step.command, name);
    return step;
}

PageStep AwaitedReplies::ReadRequest(uint8_t command, std::vector<uint8_t> payload, PageStep::Wait wait,
                                     int name) {
    // BeginRead comes first, so it clears the asked names before Expect records this request's
    // name.
    BeginRead();
    PageStep step = Request(command, std::move(payload), wait, name);
    UndoReadIfRefused();
    return step;
}

PageStep AwaitedReplies::AsRead(PageStep step) {
    // A poll, a step without a request, or a read already begun and refusable starts no new read.
    if (step.HasRequest() && !step.poll && !m_readRefusable)
        BeginRead();
    return step;
}

void AwaitedReplies::Expect(int command, int name) {
    // m_writeStep marks the write's own requests, so only an outside request moves the write to
    // m_replaced.
    if (!m_writeStep && !m_write.empty()) {
        // Another request ends the write under way (its wait ran out): should it be refused, the write
        // goes on as before.
        const bool partWay = m_write.size() > 1;
        m_replaced = ReplacedWrite{std::move(m_write), m_writeAt, partWay};
        m_write.clear();
        m_writeAt = 0;
    }
    // Holds the state before this request, which Refused restores if the request is refused.
    m_before = m_await;
    m_await.Expect(command, name);
    m_readRefusable = false;
    if (name != kNoName && m_read.Reading())
        m_asked.insert(name);
}

void AwaitedReplies::BeginRead() {
    m_read.Begin();
    m_asked.clear();
    m_taken.clear();
    m_missed = false;
    m_readRefusable = true;
}

// Unlike BeginRead, keeps m_missed and does not make the read refusable.
void AwaitedReplies::Unread() {
    m_read.Begin();
    m_asked.clear();
    m_taken.clear();
}

void AwaitedReplies::Clear() {
    m_await.Clear();
    m_write.clear();
    m_writeAt = 0;
}

bool AwaitedReplies::Awaits(const ReplyView& reply) const {
    return m_await.InTime(reply, ReplyName(reply));
}

AwaitedReplies::Answer AwaitedReplies::Take(const ReplyView& reply) {
    if (!m_await.Waiting() || reply.Command() != m_await.Awaited())
        return Answer::kNone;
    const int name = ReplyName(reply);
    // Example: while awaiting item 5, a reply naming item 3 gives kCopy if 3 was taken earlier in
    // the read, else kOtherItem.
    if (!m_await.NameFits(name))
        return m_taken.count(name) ? Answer::kCopy : Answer::kOtherItem;
    // A reply naming nothing, or only the scope of the request, answers the item asked for.
    Took(name == kNoName || ReplyNames::ScopeAlone(name) ? m_await.AwaitedName() : name);
    m_partsBegun.clear();
    return Answer::kAwaited;
}

void AwaitedReplies::Took(int name) {
    if (name != kNoName)
        m_taken.insert(name);
}

void AwaitedReplies::MustTake(int name) {
    if (name != kNoName && m_read.Reading())
        m_asked.insert(name);
}

bool AwaitedReplies::EndRead() {
    // The wait is cleared even when the read is not completed.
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

void AwaitedReplies::UndoRead() {
    m_await.Clear();
    m_read.Refused();
}

PageStep AwaitedReplies::BeginWrite(std::vector<WriteRequest> requests, PageStep::Wait wait) {
    // A new write replaces one whose wait ran out (it writes what the page holds now), unless its first
    // request is refused.
    if (!m_write.empty())
        m_replaced = ReplacedWrite{std::move(m_write), m_writeAt, false};
    m_write = std::move(requests);
    m_writeAt = 0;
    return WriteStep(wait);
}

// Past the last request, WriteStep ends the write with no refresh and clears the wait.
PageStep AwaitedReplies::NextWrite() {
    ++m_writeAt;
    return WriteStep(PageStep::Wait::kNone);
}

void AwaitedReplies::BeginPartRead(int part) {
    m_partReads[part].Begin();
    m_partsBegun.push_back(part);
}

void AwaitedReplies::CompletePartRead(int part) {
    m_partReads[part].Complete();
}

const ReadState& AwaitedReplies::PartRead(int part) const {
    // Unknown parts read as a never-read state, without adding an entry to the map.
    static const ReadState kNeverRead;
    const auto it = m_partReads.find(part);
    return it == m_partReads.end() ? kNeverRead : it->second;
}

PageStep AwaitedReplies::WriteStep(PageStep::Wait wait) {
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

std::string ReadFirstMessage(const std::string& button) {
    return "Please press '" + button + "' to read the device's settings before Set.";
}

}  // namespace nms
