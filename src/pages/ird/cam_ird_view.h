// The "Program" page of the one-channel CI/CAM receiver: the source, its programs with their streams and
// CA entries, each program's CAM choice and service id, and the output's basic parameters.
#pragma once

#include <memory>

#include "pagebase/form_binder.h"
#include "pagebase/form_template_view.h"
#include "pages/ird/cam_ird_program_logic.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace nms {

class CCAMIRDView : public CFormTemplateView {
    Q_OBJECT
public:
    explicit CCAMIRDView(QWidget* parent = nullptr);
    ~CCAMIRDView() override;

    void SetDevice(DeviceRecord* device) override;
    void OnParse();
    void OnRefresh();
    void OnSendSelection();
    void OnSetServiceId();
    void OnSelChangeSource();
    void OnSelChangeOperate();
    void OnClickProgramList();

    FormBinder& ConfigBinder() { return *m_config; }
    QComboBox* m_source = nullptr;
    QComboBox* m_operate = nullptr;
    QTreeWidget* m_programs = nullptr;
    QTreeWidget* m_elements = nullptr;
    QTreeWidget* m_ca = nullptr;
    QTreeWidget* m_cat = nullptr;
    QLineEdit* m_serviceId = nullptr;
    QPushButton* m_parse = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_sendSelection = nullptr;
    QPushButton* m_setServiceId = nullptr;

protected:
    void OnShowWindow(bool shown) override;
    void OnRefresh(unsigned what, bool refreshed) override;
    IPageReplies* PageReplies() override { return &m_logic; }

private:
    void ClearLists();
    void FillProgramList();
    void FillCatList();

    CamIrdProgramLogic m_logic;
    std::unique_ptr<FormBinder> m_config;
};

// Shared by the CAM receiver program pages: a list of report rows, the row selected in it (-1: none), the
// "Operate:" index of a program's status text ("CI-1" 1, "CI-2" 2, "Delete" 3, any other 0), and a program
// row the device marks (red, item data 0xFF00).
QTreeWidget* MakeReportList(QWidget* parent, const QStringList& columns);
int SelectedRow(const QTreeWidget* list);
int OperateIndex(const QString& status);
void MarkRed(QTreeWidgetItem* item);

}  // namespace nms
