/*
 * Qt page around MagnumCmdLogic: each button hands the selected pair index and the pair count to
 * the logic's Get, Set or Reset, Carry passes the returned step on, and OnRefresh redraws the edit
 * from the step's refresh bits. The log variant hides the pair controls; its Set only flips its
 * own caption and its Reset clears the edit. Text moves between the edit and the logic as device
 * bytes, converted in TextBytes and OnRefresh.
 */
#include "pages/encoder/magnum_cmd_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/codepage.h"

namespace nms {

Cmagnum_cmd4::Cmagnum_cmd4(QWidget* parent) : CFormTemplateView(parent) {
    // This logic is built with PageParam 0, the script variant; OnInitialUpdate builds it again
    // from m_pageParam, so state gathered before then is dropped.
    m_logic = std::make_unique<MagnumCmdLogic>(0);
    m_text = new QPlainTextEdit(this);
    m_pairLabel = new QLabel("Channel:", this);
    m_pair = new QComboBox(this);
    m_get = new QPushButton("Get", this);
    m_set = new QPushButton("Set", this);
    m_reset = new QPushButton("Reset", this);
    m_clear = new QPushButton("Clear", this);
    connect(m_get, &QPushButton::clicked, this, &Cmagnum_cmd4::OnGet);
    connect(m_set, &QPushButton::clicked, this, &Cmagnum_cmd4::OnSet);
    connect(m_reset, &QPushButton::clicked, this, &Cmagnum_cmd4::OnReset);
    connect(m_clear, &QPushButton::clicked, this, &Cmagnum_cmd4::OnClear);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pairLabel);
    buttons->addWidget(m_pair);
    buttons->addWidget(m_get);
    buttons->addWidget(m_set);
    buttons->addWidget(m_reset);
    buttons->addWidget(m_clear);
    buttons->addStretch();
    auto* page = new QVBoxLayout(this);
    page->addWidget(m_text);
    page->addLayout(buttons);
}

Cmagnum_cmd4::~Cmagnum_cmd4() = default;

void Cmagnum_cmd4::OnInitialUpdate() {
    m_logic = std::make_unique<MagnumCmdLogic>(m_pageParam);
    const bool log = m_logic->LogVariant();
    m_pairLabel->setVisible(!log);
    m_pair->setVisible(!log);
    m_set->setText(log ? "Disable" : "Set");
    m_reset->setText(log ? "Clean" : "Reset");
    m_pair->clear();
    // PageParam 81 offers four pairs, any other two; pair p is captioned with its channels 2p+1
    // and 2p+2, so p = 1 gives "Channel 3-4".
    const int pairs = m_pageParam == 81 ? 4 : 2;
    for (int p = 0; p < pairs; ++p)
        m_pair->addItem(QString("Channel %1-%2").arg(2 * p + 1).arg(2 * p + 2));
    m_pair->setCurrentIndex(0);
    SetTimer(kTimerId, kTimerMs);
}

std::string Cmagnum_cmd4::TextBytes() const {
    // The edit keeps line feeds only; the device's lines end in carriage return and line feed.
    const std::string utf8 = m_text->toPlainText().replace("\n", "\r\n").toStdString();
    // If Utf8ToGbk fails, the UTF-8 bytes are sent unchanged.
    std::string gbk;
    return Utf8ToGbk(utf8, &gbk) ? gbk : utf8;
}

void Cmagnum_cmd4::OnGet() {
    // Nothing is asked while the device is offline; an unselected pair (index -1) is refused by
    // the logic with its own message.
    if (DeviceOnline())
        Carry(m_logic->Get(m_pair->currentIndex(), m_pair->count()));
}

void Cmagnum_cmd4::OnSet() {
    if (m_logic->LogVariant()) {
        // No request is sent here: the button only alternates its caption between "Disable" and
        // "Enable".
        m_set->setText(m_set->text() == "Disable" ? "Enable" : "Disable");
        return;
    }
    if (DeviceOnline())
        Carry(m_logic->Set(m_pair->currentIndex(), m_pair->count(), TextBytes()));
}

void Cmagnum_cmd4::OnReset() {
    if (m_logic->LogVariant()) {
        // In the log variant "Clean" only empties the edit; the logic's log is not touched.
        OnClear();
        return;
    }
    if (DeviceOnline())
        Carry(m_logic->Reset(m_pair->currentIndex(), m_pair->count()));
}

void Cmagnum_cmd4::OnClear() {
    m_text->clear();
}

void Cmagnum_cmd4::OnRefresh(unsigned what, bool refreshed) {
    if (what & MagnumCmdLogic::kRefreshText)
        m_text->setPlainText(QString::fromStdString(GbkToUtf8(m_logic->Text())).replace("\r\n", "\n"));
    // TakeLog empties the logic's buffer, so each piece of log is appended once; the scroll bar is
    // then moved to its maximum to keep the newest text in view.
    if (what & MagnumCmdLogic::kRefreshLog) {
        m_text->moveCursor(QTextCursor::End);
        m_text->insertPlainText(QString::fromStdString(GbkToUtf8(m_logic->TakeLog())).replace("\r\n", "\n"));
        m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
    }
}

}  // namespace nms
