/*
 * Builds the parts shared by both gateway pages and runs their Get/Set cycle against a
 * GatewayBlockLogic held by reference. UpdateData(true) pushes the form into the logic's block
 * through StoreForm. ShowForm brings the block back into the form, but only once a block has been
 * read. A 0x58 read reply calls BlockRead and enables Set before its step runs. The timer and the
 * 0x40 status replies are routed to the page's ShowStatusReply.
 */
#include "pages/receiver/gateway_page_view.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "pages/encoder/encoder_public_view.h"
#include "pages/receiver/tuner_records.h"
#include "platform/ip_address_edit.h"

namespace nms {

// The logic is held by reference, so it must outlive this view.
CGatewayPageView::CGatewayPageView(GatewayBlockLogic& logic, QWidget* parent)
    : CRequestPageView(parent), m_block(logic) {}

void CGatewayPageView::SetIp(CIPAddressCtrl* c, const IpBytes& a) {
    c->SetAddress(a[0], a[1], a[2], a[3]);
}

IpBytes CGatewayPageView::GetIp(const CIPAddressCtrl* c) {
    IpBytes a{};
    c->GetAddress(a[0], a[1], a[2], a[3]);
    return a;
}

QGroupBox* CGatewayPageView::MakeLocalGroup(QGridLayout** grid) {
    auto* local = new QGroupBox("Local IP Adress", this);
    *grid = new QGridLayout(local);
    m_local = new CIPAddressCtrl(local);
    m_mask = new CIPAddressCtrl(local);
    m_gateway = new CIPAddressCtrl(local);
    m_mac = new QLineEdit(local);
    // 17 characters is a MAC text with five separators, as in "00-00-00-00-00-00".
    m_mac->setMaxLength(17);
    m_sourcePort = new QLineEdit(local);
    m_autoGenerate = new QPushButton("Auto Generate", local);
    connect(m_autoGenerate, &QPushButton::clicked, this, &CGatewayPageView::OnAutoGenerate);
    return local;
}

QHBoxLayout* CGatewayPageView::MakeGetSetRow() {
    m_get = new QPushButton("Get", this);
    m_set = new QPushButton("Set", this);
    m_set->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_get);
    buttons->addWidget(m_set);
    buttons->addStretch();
    connect(m_get, &QPushButton::clicked, this, [this] { OnGet(); });
    connect(m_set, &QPushButton::clicked, this, &CGatewayPageView::OnSet);
    return buttons;
}

void CGatewayPageView::StartStatusPoll() {
    SetTimer(kEncoderStatusTimerId, kGatewayPollMs);
}

void CGatewayPageView::OnTimer(int id) {
    CEncoderPublicView::StatusPollTimer(*this, id);
}

// On a refusal the message is carried and false is returned, so UpdateData fails and OnSet stops
// before the write.
bool CGatewayPageView::DoDataExchange(bool collect) {
    if (collect) {
        const std::string message = StoreForm();
        if (!message.empty()) {
            Carry(PageStep::Message(message));
            return false;
        }
        return true;
    }
    // Until a read, the controls keep what they hold instead of showing a zero block.
    if (m_block.HasRead())
        ShowForm();
    return true;
}

void CGatewayPageView::OnAutoGenerate() {
    m_mac->setText(QString::fromStdString(MacTextFromNow()));
}

void CGatewayPageView::OnSet() {
    if (!m_block.HasRead())
        return;
    // The new MAC text is set before UpdateData, so it is the one stored into the block.
    if (NewMacOnSet())
        OnAutoGenerate();
    if (!UpdateData(true))
        return;
    if (DeviceOnline())
        Carry(m_block.Write());
}

void CGatewayPageView::OnOtherReply(const ReplyView& reply) {
    if (reply.Command() == kCmdEncoderStatus)
        ShowStatusReply(reply);
}

// Only read replies matter here; a write reply leaves Set as it is.
void CGatewayPageView::BeforeReplyStep(const ReplyView& reply, const PageStep&) {
    if (reply.Command() != GatewayBlockLogic::kCmdGatewayRead)
        return;
    BlockRead();
    m_set->setEnabled(true);
}

}  // namespace nms
