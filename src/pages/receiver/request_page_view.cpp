/*
 * Runs the read-on-show and the "Get" read through the page's logic, and passes each device reply
 * to that logic. A page's BeforeReplyStep sees a reply's step before it is carried out;
 * OnOtherReply receives replies that produced no step.
 */
#include "pages/receiver/request_page_view.h"

namespace nms {

CRequestPageView::CRequestPageView(QWidget* parent) : CFormTemplateView(parent) {}

void CRequestPageView::OnShowWindow(bool shown) {
    if (shown && m_device)
        OnGet();
}

void CRequestPageView::OnGet() {
    ReadWriteLogic* logic = Requests();
    if (!logic || !DeviceOnline())
        return;
    Carry(logic->Get());
}

PageStep CRequestPageView::HandleDeviceReply(const ReplyView& reply) {
    // BeforeReplyStep only runs for a reply the logic turned into a step, so a page can rebuild
    // its layout before the step shows the form.
    const PageStep step = CFormTemplateView::HandleDeviceReply(reply);
    if (!step.IsEmpty())
        BeforeReplyStep(reply, step);
    return step;
}

void CRequestPageView::AfterReply(const ReplyView& reply, const PageStep& step) {
    if (step.IsEmpty())
        OnOtherReply(reply);
}

}  // namespace nms
