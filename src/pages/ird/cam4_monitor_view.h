// The "Signal Monitor" page of the four-channel CI/CAM receiver and decoder: the channels' status and
// their four tuner inputs in rows.
#pragma once

#include <array>
#include <memory>

#include "pagebase/form_binder.h"
#include "pagebase/form_template_view.h"
#include "pages/ird/cam4_monitor_logic.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace nms {

// The page widget of the multi-channel monitor. It creates the status rows and input binders and
// routes user actions and replies through m_logic.
class Ccam4ird_monitors : public CFormTemplateView {
    Q_OBJECT
public:
    explicit Ccam4ird_monitors(QWidget* parent = nullptr);
    ~Ccam4ird_monitors() override;

    void SetDevice(DeviceRecord* device) override;
    void OnInitialUpdate() override;
    void OnTimer(int id) override;
    void OnGet();
    void OnSet();

    // The widgets of one channel's status row, created in the constructor and owned by the group
    // box through Qt parenting.
    struct ChannelRow {
        QLineEdit* programs = nullptr;
        QLineEdit* bitrate = nullptr;
        QLabel* cam = nullptr;
        QLineEdit* camName = nullptr;
        QLabel* lock = nullptr;
        QProgressBar* signal = nullptr;
        QLabel* signalText = nullptr;
    };
    // Indexed by channel; index k appears as row k+1 in both grids.
    std::array<ChannelRow, kCamChannels> m_rows;
    // Per channel, the binder of the tuner-input record, whose used fields follow the module type.
    std::array<std::unique_ptr<FormBinder>, kCamChannels> m_inputs;
    // Per channel, the binder that holds only the output bitrate field.
    std::array<std::unique_ptr<FormBinder>, kCamChannels> m_bitrates;
    // Kept so OnInitialUpdate can hide it with the lamps.
    QLabel* m_camHeading = nullptr;
    QCheckBox* m_eit = nullptr;
    QCheckBox* m_tdt = nullptr;
    QPushButton* m_get = nullptr;
    QPushButton* m_set = nullptr;

protected:
    void OnShowWindow(bool shown) override;
    void OnRefresh(unsigned what, bool refreshed) override;
    // Replies reach the logic through this hook, so m_logic must outlive any request it sends.
    IPageReplies* PageReplies() override { return &m_logic; }

private:
    void ShowInputs();
    void ShowStatus();

    Cam4MonitorLogic m_logic;
    // Seven heading labels indexed by input-grid column; ShowInputs shows, hides or renames them.
    std::vector<QLabel*> m_inputHeadings;
};

}  // namespace nms
