// The base of the receiver and gateway pages that read their device when shown and by "Get", with one
// request under way at a time: the read on showing, and the device's replies through the page's logic
// (ReadWriteLogic, which the page base hands the replies, the end of the wait and a refused send). A page
// adds its layout, what a reply brings beyond the logic's step, and its own polls.
#pragma once

#include "pagebase/form_template_view.h"
#include "pages/receiver/read_write_logic.h"

namespace nms {

class CRequestPageView : public CFormTemplateView {
    Q_OBJECT
public:
    // "Get": the logic's read, for an online device.
    virtual void OnGet();

protected:
    explicit CRequestPageView(QWidget* parent = nullptr);

    // The page's logic; null while it has none.
    virtual ReadWriteLogic* Requests() = 0;
    // A reply's step, before it is carried out: what the page lays out for it first.
    virtual void BeforeReplyStep(const ReplyView& reply, const PageStep& step) {}
    // A reply the logic did not take (status polls).
    virtual void OnOtherReply(const ReplyView& reply) {}

    IPageReplies* PageReplies() override { return Requests(); }
    // The logic's step, laid out first by BeforeReplyStep when it has one (before the end of the wait
    // shows the form).
    PageStep HandleDeviceReply(const ReplyView& reply) override;
    // A reply that brought no step goes to OnOtherReply.
    void AfterReply(const ReplyView& reply, const PageStep& step) override;
    void OnShowWindow(bool shown) override;
};

}  // namespace nms
