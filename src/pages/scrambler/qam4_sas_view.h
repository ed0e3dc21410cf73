// The "Scrambler" page of the QAM modulators with a built-in scrambler (every variant), on the scrambler
// pages' frame: its own logic, a tree of channels (or outputs) and their programs, the program fields of
// variant 0 and the output group of variant 102.
#pragma once

#include <functional>

#include "pages/scrambler/qam4_sas_logic.h"
#include "pages/scrambler/scrambler_page_base.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

namespace nms {

class CAcTableDlg;

class Cqam4_sas : public CScramblerFrame {
    Q_OBJECT
public:
    explicit Cqam4_sas(QWidget* parent = nullptr);

    void SetDevice(DeviceRecord* device) override;
    void OnTimer(int id) override;
    void OnGet();
    void OnRead() override { OnGet(); }
    void OnSet() override;
    void OnParse() override;
    void OnAcTable() override;
    void OnSetProgram();
    void OnSelChangeCasTab(int index) override;
    void OnSelChangeAcIndex();
    void OnSelChangeGroup();
    void OnClickTree(QTreeWidgetItem* item) override;
    void OnCheckImageClicked(QTreeWidgetItem* item, int newValue) override;

    std::function<bool(CAcTableDlg& dialog)> m_runAcTable;

    const Qam4SasLogic& Logic() const { return m_logic; }
    SasCasForm CollectForm() const;
    // The root, program and stream of an item (-1 where it has none).
    void Locate(QTreeWidgetItem* item, int* root, int* program, int* stream) const;

    QComboBox* m_mode;
    QLabel* m_modeLabel;
    QLineEdit* m_programNumber;
    QLabel* m_ecmPidLabel;
    QComboBox* m_group;
    QLabel* m_groupLabel;
    QPushButton* m_get;
    QPushButton* m_setProgram;

protected:
    void OnShowWindow(bool shown) override;
    bool DoDataExchange(bool collect) override;
    void OnRefresh(unsigned what, bool refreshed) override;
    IPageReplies* PageReplies() override { return &m_logic; }
    void OnStepRefused(const PageStep& step) override;
    bool MayPoll() const override { return m_logic.LaidOut(); }

private:
    void LayOut();
    void BuildTree();
    void BuildRoots();
    void FillAcIndexList();
    void FillGroups();
    void ShowProgramFields(int root, int program);
    void SyncChecks(QTreeWidgetItem* programItem);
    QTreeWidgetItem* ProgramItemOf(QTreeWidgetItem* item) const;

    Qam4SasLogic m_logic;
    int m_selRoot = -1, m_selProgram = -1;  // the program whose fields show
};

}  // namespace nms
