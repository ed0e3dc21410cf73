/*
 * Adds the QAM scrambler's own parts to the shared scrambler page: the TS ID and IP Insert fields
 * in the program fields' grid, and two ASI lamps in the side column. Binding a device makes the
 * page forget what was read. Showing the page starts a refresh and the status poll; hiding it
 * stops the poll. Parse, Refresh and Set pass the logic's steps to CarryStep, and the base's hooks
 * fill and collect the extra fields.
 */
#include "pages/scrambler/scrambler_qam_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "pagebase/lamp.h"

namespace nms {

// m_logic is not yet constructed when the base runs; the base only keeps the reference.
Scrambler_qam::Scrambler_qam(QWidget* parent) : CScramblerPageBase(m_logic, parent) {
    m_tsId = new QLineEdit(this);
    m_tsId->setMaxLength(5);
    m_ipInsert = new QLineEdit(this);
    m_ipInsert->setMaxLength(5);
    m_extraGrid->addWidget(new QLabel("TS ID:", this), 4, 0);
    m_extraGrid->addWidget(m_tsId, 4, 1);
    m_extraGrid->addWidget(new QLabel("IP Insert:", this), 5, 0);
    m_extraGrid->addWidget(m_ipInsert, 5, 1);
    m_asi1 = MakeLamp(this);
    m_asi2 = MakeLamp(this);
    auto* asi = new QHBoxLayout;
    asi->addWidget(new QLabel("ASI-1", this));
    asi->addWidget(m_asi1);
    asi->addWidget(new QLabel("ASI-2", this));
    asi->addWidget(m_asi2);
    asi->addStretch();
    // count() - 1 places the ASI row before the column's last item, the buttons.
    m_sideColumn->insertLayout(m_sideColumn->count() - 1, asi);
}

void Scrambler_qam::SetDevice(DeviceRecord* device) {
    CFormTemplateView::SetDevice(device);
    ResetPage();
}

void Scrambler_qam::OnShowWindow(bool shown) {
    if (!shown) {
        KillTimer(kScramblerPollTimerId);
        return;
    }
    if (!m_device)
        return;
    // While busy the refresh is skipped, but the poll timer still starts.
    if (!IsBusy())
        OnRefresh();
    SetTimer(kScramblerPollTimerId, kPollMs);
}

void Scrambler_qam::OnParse() {
    if (!DeviceOnline() || m_logic.Waiting())
        return;
    EmptyTree();
    CarryStep(m_logic.Parse());
}

void Scrambler_qam::OnRefresh() {
    if (!DeviceOnline() || m_logic.Waiting())
        return;
    EmptyTree();
    m_programName->clear();
    CarryStep(m_logic.Refresh());
}

void Scrambler_qam::OnSet() {
    if (!DeviceOnline())
        return;
    // Set itself returns an empty step while a reply is awaited, and a message until a whole read
    // is done.
    CarryStep(m_logic.Set(CollectForm(), SelectedProgramNode()));
}

void Scrambler_qam::ShowExtraFields(const ScramblerSlotForm& form) {
    m_tsId->setText(QString::fromStdString(form.tsId));
    m_ipInsert->setText(QString::fromStdString(form.ipInsertPort));
}

void Scrambler_qam::CollectExtraFields(ScramblerSlotForm* form) const {
    form->tsId = m_tsId->text().toStdString();
    form->ipInsertPort = m_ipInsert->text().toStdString();
}

void Scrambler_qam::ShowStatus() {
    CScramblerPageBase::ShowStatus();
    const ScramblerStatus& s = m_logic.Status();
    if (s.hasAsi) {
        // A set flag is a fault: the red lamp.
        SetLamp(m_asi1, !(s.asiFlags & 1));
        SetLamp(m_asi2, !(s.asiFlags & 2));
    }
}

}  // namespace nms
