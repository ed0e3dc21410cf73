// What a parameter-block page asks of its logic, and the request/reply bookkeeping that most such logics
// share. The page (CBlockPageView) carries out the glue once: its Get and Set buttons, the replies of its
// device, the end of the reply wait and the status poll.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "devices/reply_view.h"
#include "pagebase/field_table.h"
#include "pagebase/late_reply.h"
#include "pagebase/page_step.h"

namespace nms {

// The form as a binder collects it: one entry per field of the table, none for a field the page hides.
using FormInputs = std::vector<std::optional<FieldInput>>;

// The replies (HandleReply, TakeLate, LateHandled, WaitEnded) as every page's logic offers them to the
// page base (late_reply.h).
class IBlockLogic : public IPageReplies {
public:
    // selection: the entry of the page's selector (encoding channel, pixel list) the request is for; none
    // where the page has no selector or nothing is selected.
    virtual PageStep Get(std::optional<int> selection) = 0;
    virtual PageStep Set(const FormInputs& inputs, std::optional<int> selection) = 0;
    // The field a refused Set stopped at, -1 when none did.
    virtual int FailedField() const = 0;
    // The status request of the page's poll timer; empty where the page polls nothing.
    virtual PageStep Poll() const { return {}; }
    // Whether the reply answers the request under way (busy: its wait runs) or, once its wait ran out, the
    // request whose reply is still taken late.
    virtual bool Answers(const ReplyView& reply, bool busy) const { return false; }
};

// The command a reply has to answer, and the field a refused Set stopped at.
class BlockLogic : public IBlockLogic {
public:
    int FailedField() const override { return m_failedField; }
    // The reply of the request under way, should it still come, is late: still taken (TakeLate).
    void WaitEnded() override { m_await.Ended(); }
    bool TakeLate(const ReplyView& reply) override { return m_await.TakeLate(reply); }
    void LateHandled() override { m_await.LateHandled(); }
    bool Waiting() const { return m_await.Waiting(); }
    bool Answers(const ReplyView& reply, bool busy) const override {
        return busy ? m_await.InTime(reply) : m_await.Late(reply);
    }

protected:
    // The request, remembered as the one whose reply counts.
    PageStep Request(uint8_t command, std::vector<uint8_t> payload,
                     PageStep::Wait wait = PageStep::Wait::kBegin);
    // True when the reply answers the request under way (the wait is still on: see WaitEnded).
    bool Awaits(const ReplyView& reply) const { return m_await.InTime(reply); }
    // The form into the block, checked in table order; a refusal keeps the failed field and gives the step
    // with its message in *refused.
    bool Collect(const FieldTable& table, const FormInputs& inputs, ParamBlock& block, PageStep* refused);

    // The request whose reply counts (and, once its wait ran out, the one still taken late).
    AwaitedCommand m_await;
    int m_failedField = -1;
};

}  // namespace nms
