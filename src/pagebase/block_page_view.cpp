#include "pagebase/block_page_view.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "devices/device_packet.h"
#include "pagebase/form_binder.h"

namespace nms {

CBlockPageView::CBlockPageView(QWidget* parent) : CFormTemplateView(parent) {}

std::optional<int> CBlockPageView::Selection() const {
    if (!m_channel || m_channel->currentIndex() < 0)
        return std::nullopt;
    return m_channel->currentIndex();
}

void CBlockPageView::SetDevice(DeviceRecord* device) {
    if (IBlockLogic* logic = PageLogic())
        logic->Reset();
    CFormTemplateView::SetDevice(device);
}

void CBlockPageView::OnGet() {
    IBlockLogic* logic = PageLogic();
    if (!logic || !MayGet())
        return;
    // The logic keeps the read: a read that could not go out changed nothing (the base's refusal tells
    // it); a later request of the chain that is refused leaves the read part-way.
    if (Carry(logic->ReadStep(Selection())) == kSendQueued && m_channel)
        m_readChannel = m_channel->currentIndex();
}

void CBlockPageView::OnChannelActivated(int) {
    // Another channel is read only when a read can go out: otherwise the selector goes back to the channel
    // the form shows, so that Set writes it to the channel it came from.
    IBlockLogic* logic = PageLogic();
    if (!logic || IsBusy() || !MayGet()) {
        const QSignalBlocker block(m_channel);
        m_channel->setCurrentIndex(m_readChannel);
        return;
    }
    OnGet();
}

void CBlockPageView::OnSet() {
    IBlockLogic* logic = PageLogic();
    FormBinder* form = PageForm();
    if (!logic || !form || !MaySet())
        return;
    // What the form shows of a read that stopped part-way was never read: writing it would put old or
    // empty values over the device's settings.
    if (!logic->Read().MayWrite()) {
        Carry(PageStep::Message(ReadFirstMessage(m_get ? m_get->text().toStdString() : "Get")));
        return;
    }
    const PageStep step = logic->Set(form->Inputs(), Selection());
    form->Focus(logic->FailedField());
    Carry(step);
}

void CBlockPageView::OnShowWindow(bool shown) {
    const bool poll = m_pollTimerId && m_pollWhileShown;
    if (!shown) {
        if (poll)
            KillTimer(m_pollTimerId);
        return;
    }
    if (!m_device)
        return;
    OnGet();
    if (poll)
        SetTimer(m_pollTimerId, m_pollMs);
}

void CBlockPageView::OnTimer(int id) {
    IBlockLogic* logic = PageLogic();
    if (logic && m_pollTimerId && id == m_pollTimerId && MayPoll())
        Carry(logic->Poll());
    CFormTemplateView::OnTimer(id);
}

void CBlockPageView::OnRefresh(unsigned what, bool) {
    if (what & PageStep::kRefreshAll)
        ShowBlock();
}

void CBlockPageView::RefuseSwitch(const PageStep& refused) {
    if (refused.messages.empty())
        return;
    Carry(refused);
    if (FormBinder* form = PageForm(); form && PageLogic())
        form->Focus(PageLogic()->FailedField());
}

void CBlockPageView::MakeGetSetButtons() {
    m_get = new QPushButton("Get", this);
    m_set = new QPushButton("Set", this);
    connect(m_get, &QPushButton::clicked, this, &CBlockPageView::OnGet);
    connect(m_set, &QPushButton::clicked, this, &CBlockPageView::OnSet);
}

QHBoxLayout* CBlockPageView::AddGetSetRow(QBoxLayout* page) {
    MakeGetSetButtons();
    auto* row = new QHBoxLayout;
    row->addWidget(m_get);
    row->addWidget(m_set);
    row->addStretch();
    page->addLayout(row);
    return row;
}

QHBoxLayout* CBlockPageView::AddChannelRow(QBoxLayout* page, const QString& caption) {
    m_channelLabel = new QLabel(caption, this);
    m_channel = new QComboBox(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_channelLabel);
    row->addWidget(m_channel);
    row->addStretch();
    page->addLayout(row);
    connect(m_channel, &QComboBox::activated, this, &CBlockPageView::OnChannelActivated);
    return row;
}

void CBlockPageView::ShowChannels(const std::vector<std::string>& names) {
    m_channel->clear();
    for (const std::string& name : names)
        m_channel->addItem(QString::fromStdString(name));
    m_channel->setCurrentIndex(names.empty() ? -1 : 0);
    m_readChannel = m_channel->currentIndex();
    m_channelLabel->setVisible(!names.empty());
    m_channel->setVisible(!names.empty());
}

void CBlockPageView::SetStatusPoll(int timerId, int periodMs, bool whileShown) {
    m_pollTimerId = timerId;
    m_pollMs = periodMs;
    m_pollWhileShown = whileShown;
}

}  // namespace nms
