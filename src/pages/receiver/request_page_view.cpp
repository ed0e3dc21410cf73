#include "pages/receiver/request_page_view.h"

namespace nms {

CRequestPageView::CRequestPageView(QWidget* parent) : CFormTemplateView(parent) {}

void CRequestPageView::OnShowWindow(bool shown) {
    if (shown && m_device)
        OnGet();
}

void CRequestPageView::OnGet() {
    RequestLogic* logic = Requests();
    if (!logic || !DeviceOnline())
        return;
    const PageStep step = logic->Get();
    if (step.HasRequest())
        logic->BeginRead();
    Carry(step);
}

void CRequestPageView::OnStepRefused(const PageStep&) {
    if (RequestLogic* logic = Requests())
        logic->Refused();
}

PageStep CRequestPageView::HandleDeviceReply(const ReplyView& reply) {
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
