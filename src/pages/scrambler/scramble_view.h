// The "Scrambler" page of the stand-alone ASI scrambler.
#pragma once

#include <functional>

#include "pages/scrambler/scramble_logic.h"
#include "pages/scrambler/scrambler_page_base.h"

class QPoint;

namespace nms {

class CCaDescriptorDlg;
class CScrambleProgramDlg;

class CScrambleView : public CScramblerPageBase {
    Q_OBJECT
public:
    static constexpr int kPollMs = 2000;
    // Command values of the context menu; m_runMenu yields one of them, or 0 when nothing was
    // chosen.
    enum : int { ID_EDIT_CAT = 32807, ID_EDIT_PMT = 32808, ID_EDIT_PROGRAM = 32814 };

    explicit CScrambleView(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void OnParse() override;
    void OnRefresh() override;
    void OnSet() override;
    void OnContextMenu(const QPoint& pos);
    void OnEditCat();
    void OnEditPmt();
    void OnEditProgram();

    // Modal runs; tests replace them. The menu returns the chosen command (0: none).
    std::function<int(const QPoint& pos, bool onRoot)> m_runMenu;
    // Modal runs of the CA descriptor and program dialogs, replaceable like the menu; the bool
    // reports the dialog's outcome.
    std::function<bool(CCaDescriptorDlg& dialog)> m_runCaDialog;
    std::function<bool(CScrambleProgramDlg& dialog)> m_runProgramDialog;

    const ScrambleLogic& Logic() const { return m_logic; }

    // The stand-alone page's own fields, beside those the base class builds.
    QLineEdit* m_bitrate;
    QLineEdit* m_tsId;
    QCheckBox* m_sdt;
    QCheckBox* m_fixCw;

protected:
    void OnShowWindow(bool shown) override;
    void OnRefresh(unsigned what, bool refreshed) override;
    // Called by the base's DoDataExchange after the slot fields; CollectExtraFields is called last
    // by CollectForm, after the ECM PID and AC index.
    void ShowExtraFields(const ScramblerSlotForm& form) override;
    void CollectExtraFields(ScramblerSlotForm* form) const override;

private:
    void ShowTs();
    void OpenSectionDialog();

    // The page's own logic, owned by the view; others reach it only as const through Logic().
    ScrambleLogic m_logic;
};

}  // namespace nms
