// What a parameter-block page asks of its logic, and the request/reply bookkeeping that most such logics
// share. The page (CBlockPageView) carries out the glue once: its Get and Set buttons, the replies of its
// device, the end of the reply wait and the status poll.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "devices/reply_view.h"
#include "pagebase/awaited_replies.h"
#include "pagebase/field_table.h"
#include "pagebase/page_step.h"

namespace nms {

// The form as a binder collects it: one entry per field of the table, none for a field the page hides.
using FormInputs = std::vector<std::optional<FieldInput>>;

// The replies (HandleReply, TakeLate, LateHandled, WaitEnded, Refused) as every page's logic offers them to
// the page base, over the one request holder (awaited_replies.h).
class IBlockLogic : public AwaitedReplies {
public:
    // selection: the entry of the page's selector (encoding channel, pixel list) the request is for; none
    // where the page has no selector or nothing is selected.
    virtual PageStep Get(std::optional<int> selection) = 0;
    virtual PageStep Set(const FormInputs& inputs, std::optional<int> selection) = 0;
    // The field a refused Set stopped at, -1 when none did.
    virtual int FailedField() const = 0;
    // The status request of the page's poll timer; empty where the page polls nothing.
    virtual PageStep Poll() const { return {}; }

    // The page's read button: the step of Get. A request of it begins a read: a logic's ReadRequest
    // begins it; a Get made with Request is begun here (undone should its send be refused).
    PageStep ReadStep(std::optional<int> selection);
};

// The field a refused Set stopped at, and the form collected into a block.
class BlockLogic : public IBlockLogic {
public:
    int FailedField() const override { return m_failedField; }

protected:
    // The form into the block, checked in table order; a refusal keeps the failed field and gives the step
    // with its message in *refused.
    bool Collect(const FieldTable& table, const FormInputs& inputs, ParamBlock& block, PageStep* refused);

    int m_failedField = -1;
};

}  // namespace nms
