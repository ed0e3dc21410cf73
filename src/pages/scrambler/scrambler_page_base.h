// What every scrambler page shows alike (CScramblerFrame): the program tree with its scramble marks, the
// CAS tabs with the selected slot's connection fields, the program's fields with the AC index list and the
// encrypt period, the connection lamps of the status poll and the page's buttons. Each page gives the order
// and captions of its fields and brings its own logic.
//
// What the QAM scrambler page and the stand-alone scrambler page share besides (CScramblerPageBase): one
// logic (ScramblerLogic) behind the slot form, the tree of programs 1..64, the program selection with its
// ECM PID and the AC table dialog. The pages add their own fields, requests and replies.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "pagebase/form_template_view.h"
#include "pages/scrambler/scrambler_logic.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTreeWidgetItem;
class QVBoxLayout;

namespace nms {

class CAcListDlg;
class CCheckTreeCtrl;
class CIPAddressCtrl;

// The status poll of the QAM scrambler and the stand-alone scrambler.
constexpr int kScramblerPollTimerId = 66;

class CScramblerFrame : public CFormTemplateView {
    Q_OBJECT
public:
    // Kinds of tree items (item data role + 1).
    enum NodeKind { kRootNode, kProgramNode, kInfoNode, kElementNode, kPidNode };
    // The slot's fields, in the order a page lists them under "Enable Channel".
    enum SlotField {
        kEcmgAddressField,
        kEcmgPortField,
        kEcmIdField,
        kSuperCasIdField,
        kEmmgModeField,
        kEmmgTcpPortField,
        kEmmgUdpPortField,
        kEmmPidField,
    };
    struct SlotRow {
        SlotField field;
        const char* label;
    };
    struct Captions {
        const char* slotBox;     // the slot box's title before the first tab change
        const char* basicBox;    // the program fields' box (empty: no title)
        const char* readButton;  // "Refresh", "Get"
        std::vector<SlotRow> slotRows;
        int pollTimerId;
    };

    CScramblerFrame(const Captions& captions, QWidget* parent);
    ~CScramblerFrame() override;

    virtual void OnParse() = 0;
    virtual void OnSet() = 0;
    virtual void OnAcTable() = 0;
    // The read button ("Refresh", "Get").
    virtual void OnRead() = 0;
    virtual void OnSelChangeCasTab(int index) = 0;
    virtual void OnClickTree(QTreeWidgetItem* item) = 0;
    virtual void OnCheckImageClicked(QTreeWidgetItem* item, int newValue) = 0;
    // The status poll while the device is online and idle; the rest goes to the base.
    void OnTimer(int id) override;

    QTabBar* m_tabs;
    QGroupBox* m_slotBox;
    QCheckBox* m_enable;
    CIPAddressCtrl* m_ecmgAddress;
    QLineEdit* m_ecmgPort;
    QLineEdit* m_ecmId;
    QLineEdit* m_emmgTcpPort;
    QLineEdit* m_emmgUdpPort;
    QComboBox* m_emmgMode;
    QLineEdit* m_emmPid;
    QLineEdit* m_superCasId;
    QLineEdit* m_programName;
    QComboBox* m_acIndex;
    QLineEdit* m_ecmPid;
    QLineEdit* m_encryptPeriod;
    CCheckTreeCtrl* m_tree;
    std::array<QLabel*, 8> m_linkLamps{};  // status bits 0..7: ECMG1..4, EMMG1..4
    QPushButton* m_acTable;
    QPushButton* m_parse;
    QPushButton* m_read;
    QPushButton* m_set;

protected:
    static constexpr int kKindRole = Qt::UserRole + 1;
    static int KindOf(const QTreeWidgetItem* item);
    // A tree item of a kind with its data.
    static QTreeWidgetItem* Node(QTreeWidgetItem* parent, const QString& text, int kind, int data);
    // Below a program item: "Service ID:", "PMT PID:0x%x", "PCR PID:0x%x", then each stream labelled by
    // its type, with its "PID:0x%x" below it. The stream items, in order.
    static std::vector<QTreeWidgetItem*> AddProgramChildren(QTreeWidgetItem* program, int serviceId,
                                                            unsigned pmtPid, unsigned pcrPid,
                                                            const std::vector<QString>& streamLabels,
                                                            const std::vector<uint16_t>& pids);

    // The next row of the program fields' box: its label.
    QLabel* AddFieldRow(const char* label, QWidget* field);
    // The encrypt period's row, "Encrypt Period:" ... "Seconds".
    void AddEncryptPeriodRow();
    // The tab selected and the slot box titled "CAS: n".
    void ShowCasTab(int index);
    // The AC index list refilled with the names of a table, nothing selected.
    void FillAcNames(const std::vector<std::string>& names);
    // The connection lamps of a status reply's bits.
    void ShowLinks(uint8_t bits);
    void ShowSlotFields(const CasSlotText& f);
    void CollectSlotFields(CasSlotText* f) const;
    // Whether the page may poll now (besides a bound, online, idle device).
    virtual bool MayPoll() const { return true; }

    // The program fields' grid and the column of the tree (tree, link lamps, buttons last).
    QGridLayout* m_extraGrid;
    QVBoxLayout* m_sideColumn;

private:
    int m_pollTimerId;
    int m_nextFieldRow = 0;
};

class CScramblerPageBase : public CScramblerFrame {
    Q_OBJECT
public:
    // logic: the page's own, which may not be constructed yet (the base does not touch it here).
    explicit CScramblerPageBase(ScramblerLogic& logic, QWidget* parent = nullptr);
    ~CScramblerPageBase() override;

    virtual void OnRefresh() = 0;
    void OnRead() override { OnRefresh(); }
    void OnAcTable() override;
    void OnSelChangeCasTab(int index) override;
    void OnClickTree(QTreeWidgetItem* item) override;
    void OnCheckImageClicked(QTreeWidgetItem* item, int newValue) override;
    void OnChangeEcmPid();

    // The AC table dialog's run; tests replace it (true: OK).
    std::function<bool(CAcListDlg& dialog)> m_runAcList;

    // The form as typed.
    ScramblerSlotForm CollectForm() const;
    // The program node selected in the tree (0: none).
    int SelectedProgramNode() const;
    QTreeWidgetItem* ProgramNode(int program) const;
    QTreeWidgetItem* ElementNode(int program, int element) const;

    QTreeWidgetItem* m_root = nullptr;
    QPushButton* m_refresh;

protected:
    bool DoDataExchange(bool collect) override;
    void OnRefresh(unsigned what, bool refreshed) override;
    IPageReplies* PageReplies() override { return &m_logic; }
    // The events the reply's handler gathered.
    void AfterReply(const ReplyView&, const PageStep&) override { PostEvents(); }
    // Carries a step and posts the events the logic gathered.
    void CarryStep(const PageStep& step);
    // Shows the selected slot and rebuilds the tree.
    void ShowSlot();
    void EmptyTree();
    void FillAcIndexList();
    virtual void ShowStatus();
    // The page's own fields of the form (the base fills the slot's).
    virtual void ShowExtraFields(const ScramblerSlotForm&) {}
    virtual void CollectExtraFields(ScramblerSlotForm*) const {}
    // Forgets what was read, for a new binding.
    void ResetPage();

private:
    void PostEvents();
    void AddProgramNode(int program);
    void SyncMarks(int program);

    ScramblerLogic& m_logic;
};

}  // namespace nms
