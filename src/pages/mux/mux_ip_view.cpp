/*
 * Builds the IP multiplexer page on the multi-output view and adds a combo of eight channel
 * groups. MuxIpLogic is made again on each initial update from the page parameter and the device's
 * type code. Button handlers pass the logic's steps to Apply, and after every step the layout
 * controls are applied again, because a settings reply can change the module count. Showing the
 * page starts the status poll timer and a refresh; hiding it stops the timer.
 */
#include "pages/mux/mux_ip_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "devices/device_record.h"
#include "pages/modulator/qam4_view.h"

namespace nms {

Cmuxip::Cmuxip(QWidget* parent) : CMultiOutputView(parent) {
    QFont font("Arial");
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    setFont(font);

    m_groupLabel = new QLabel("Channel", this);
    m_group = new QComboBox(this);
    for (const char* g : {"01-08", "09-16", "17-24", "25-32", "33-40", "41-48", "49-56", "57-64"})
        m_group->addItem(g);
    MakePidRemap();
    m_pidRemap->hide();
    LayOut({m_groupLabel, m_group}, {});
    connect(m_group, &QComboBox::activated, this, &Cmuxip::OnSelChangeGroup);
}

Cmuxip::~Cmuxip() {
    // The mirror is released before the logic it points at is destroyed.
    Mirror(nullptr);
}

void Cmuxip::OnInitialUpdate() {
    // With no device the type is 0, which matches neither special device type of the logic.
    const uint16_t type = m_device ? m_device->typeCode : 0;
    // The mirror is detached before the assignment destroys the old logic, then attached to the
    // new one.
    Mirror(nullptr);
    m_logic = std::make_unique<MuxIpLogic>(m_pageParam, type);
    Mirror(m_logic.get());
    m_logic->Initialise();
    // Layouts without the combo always read group 0.
    m_logic->SetGroup(m_logic->GroupComboShown() ? m_group->currentIndex() : 0);
    ApplyLayoutControls();
}

void Cmuxip::ApplyLayoutControls() {
    if (!m_logic)
        return;
    m_out[0]->setText(m_logic->FirstRouteText());
    for (int n = 0; n < 4; ++n)
        m_out[n]->setVisible(m_logic->OutButtonShown(n));
    m_group->setVisible(m_logic->GroupComboShown());
    // The combo is moved back to the logic's group, which SetGroup leaves unchanged while a
    // request is awaited.
    if (m_logic->GroupComboShown() && m_group->currentIndex() != m_logic->Group())
        m_group->setCurrentIndex(m_logic->Group());
    m_groupLabel->setVisible(m_logic->GroupComboShown());
}

QString Cmuxip::BitrateText(int n) const {
    if (!m_logic || n < 0 || n > 3)
        return {};
    return QString::fromStdString(m_logic->Bitrates()[n]);
}

void Cmuxip::OnInputAnalyze() {
    if (Ready())
        Apply(m_logic->InputAnalyze(ProgramTreeMirror::Selection(m_inputTree)));
}

void Cmuxip::OnOut(int output) {
    if (Ready() && output >= 0 && output < 4 && m_logic->OutButtonShown(output))
        Apply(m_logic->Route(ProgramTreeMirror::Selection(m_inputTree), output));
}

void Cmuxip::OnRefreshOut() {
    if (!Ready())
        return;
    m_logic->SetGroup(m_logic->GroupComboShown() ? m_group->currentIndex() : 0);
    Apply(m_logic->Refresh());
}

void Cmuxip::OnSelChangeGroup() {
    // A group that cannot be read now (the page waits, the device is offline) is not selected: the trees,
    // and what a route reads again, stay the group's that was read.
    if (!Ready() || IsBusy() || m_logic->Waiting()) {
        if (m_logic)
            m_group->setCurrentIndex(m_logic->Group());
        return;
    }
    OnRefreshOut();
}

void Cmuxip::OnShowWindow(bool shown) {
    if (!shown) {
        KillTimer(kPollTimerId);
        return;
    }
    SetTimer(kPollTimerId, kPollMs);
    OnRefreshOut();
}

void Cmuxip::OnTimer(int id) {
    // The status poll; the base takes the wait's end (a late reply is handled as in time).
    Cqam4::OnTimer(*this, id);
}

}  // namespace nms
