/*
 * Makes the step of a page's read button from the logic's Get, and collects a form into a
 * parameter block while keeping the field a refused Set stopped at.
 */
#include "pagebase/block_logic.h"

namespace nms {

PageStep IBlockLogic::ReadStep(std::optional<int> selection) {
    return AsRead(Get(selection));
}

bool BlockLogic::Collect(const FieldTable& table, const FormInputs& inputs, ParamBlock& block,
                         PageStep* refused) {
    // Reset first, so a Set that collects every field leaves -1 and the page focuses no field.
    m_failedField = -1;
    const CollectResult result = CollectFields(table, inputs, block);
    if (result.ok)
        return true;
    m_failedField = result.field;
    *refused = PageStep::Message(result.message);
    return false;
}

}  // namespace nms
