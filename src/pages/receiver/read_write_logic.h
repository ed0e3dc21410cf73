// The logic of the receiver and gateway pages that read their device's block with one request and write
// it back with another, each under a timed wait (the input parameter pages, the TS-over-IP page, the
// gateways), on the one reply holder (awaited_replies.h): the page base hands it the replies, the end of the
// wait and a refused send. A page adds its block, what a read reply fills in, and its checks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "devices/reply_view.h"
#include "pagebase/awaited_replies.h"
#include "pagebase/page_step.h"

namespace nms {

class ReadWriteLogic : public AwaitedReplies {
public:
    ReadWriteLogic(uint8_t readCommand, uint8_t writeCommand, PageStep::Wait wait)
        : m_readCommand(readCommand), m_writeCommand(writeCommand), m_waitKind(wait) {}
    virtual ~ReadWriteLogic() = default;

    // "Get": the read (the page asks only for an online device).
    PageStep Get() { return ReadRequest(m_readCommand, {}, m_waitKind); }
    // Whether a read reply carries what the page reads; false for one too short (cut before the end of
    // its records or of its block).
    virtual bool Fits(const ReplyView& reply) const = 0;

protected:
    // The write of payload; after a read that stopped part-way it asks for a read and sends nothing.
    PageStep Write(std::vector<uint8_t> payload) {
        if (!Read().MayWrite())
            return PageStep::Message(ReadFirstMessage());
        return Request(m_writeCommand, std::move(payload), m_waitKind);
    }
    // The step of a reply: the awaited read reply is taken by read (false: nothing changed; the wait goes
    // on) and ends the wait with the refresh bits (and the version request when asked); the write's reply
    // only ends the wait. Empty for a reply the page does not await. refusal: where read may say why a
    // reply it did not take still ends the wait (its message is shown, the read stays incomplete).
    template <typename ReadFn>
    PageStep ReadOrWrite(const ReplyView& reply, unsigned refresh, bool askVersion, ReadFn&& read,
                         const std::string* refusal = nullptr) {
        const int command = reply.Command();
        if ((command != m_readCommand && command != m_writeCommand) || Take(reply) != Answer::kAwaited)
            return {};
        if (command == m_writeCommand) {
            Clear();
            return PageStep::End(PageStep::kRefreshNone);
        }
        if (!read()) {
            if (refusal && !refusal->empty()) {
                StopRead();
                return PageStep::End(PageStep::kRefreshNone).WithMessage(*refusal);
            }
            return {};
        }
        EndRead();
        PageStep step = PageStep::End(refresh);
        step.sendVersion = askVersion;
        return step;
    }

private:
    uint8_t m_readCommand;
    uint8_t m_writeCommand;
    PageStep::Wait m_waitKind;
};

}  // namespace nms
