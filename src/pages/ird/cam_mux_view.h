// The "Program Setting" page of the one-channel CI/CAM receiver with multiplexer.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "pagebase/form_binder.h"
#include "pagebase/form_template_view.h"
#include "pages/ird/cam_mux_logic.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabBar;
class QTreeWidget;

namespace nms {

class CEditProgramDlg;

// The widget pointers are public and set by the constructor; they are null before it runs.
class Ccam_ird_mux : public CFormTemplateView {
    Q_OBJECT
public:
    explicit Ccam_ird_mux(QWidget* parent = nullptr);
    ~Ccam_ird_mux() override;

    void SetDevice(DeviceRecord* device) override;
    void OnParse();
    // The button's connect picks this no-argument overload through qOverload<>.
    void OnRefresh();
    void OnSetConfig();
    void OnSetEcm();
    void OnSelChangeOperate();
    void OnClickProgramList();
    void OnDblClickProgramList();
    void OnClickElementList();
    void OnDblClickElementEcmList();
    void OnDblClickProgramEcmList();

    // Runs the program edit dialog; tests replace it (true: OK).
    std::function<bool(CEditProgramDlg& dialog)> m_runEdit;

    // Returns the binder the constructor creates for the configuration table; it must not be
    // called on a moved-from view.
    FormBinder& ConfigBinder() { return *m_config; }
    const CamMuxLogic& Logic() const { return m_logic; }
    QTabBar* m_tabs = nullptr;
    QComboBox* m_operate = nullptr;
    QTreeWidget* m_programs = nullptr;
    QTreeWidget* m_elements = nullptr;
    QTreeWidget* m_elementEcm = nullptr;
    QTreeWidget* m_programEcm = nullptr;
    QTreeWidget* m_cat = nullptr;
    QLabel* m_cas1 = nullptr;
    QLabel* m_cas2 = nullptr;
    // One box per pass flag, with box b reading and writing bit b.
    std::array<QCheckBox*, kCamMuxPassBoxes> m_pass{};
    QPushButton* m_parse = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_setConfig = nullptr;
    QPushButton* m_setEcm = nullptr;

protected:
    void OnShowWindow(bool shown) override;
    // Called with the refresh bits a reply's step carries.
    void OnRefresh(unsigned what, bool refreshed) override;
    // The base class routes the device's replies to m_logic.
    IPageReplies* PageReplies() override { return &m_logic; }

private:
    void ClearLists();
    void FillProgramList();
    void FillCatList();
    // Numbers rows from 1 and marks those with a set mask bit with "$"; pid gives the ECM PID of
    // row i.
    void FillEcmList(QTreeWidget* list, int input, int first, int count, uint32_t mask,
                     const std::function<uint16_t(int)>& pid);

    // Holds every program, ECM and configuration byte the lists show.
    CamMuxLogic m_logic;
    // Owns the configuration controls and labels, and turns them into inputs for a write.
    std::unique_ptr<FormBinder> m_config;
};

}  // namespace nms
