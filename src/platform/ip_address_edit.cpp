/*
 * Builds an IPv4 edit from four QLineEdits that each take up to three digits, with this widget as
 * event filter for all of them. OnEdited refuses values above 255 by restoring m_lastGood and
 * moves on after three digits, setting m_movedOnTo so the dot typed next is swallowed. eventFilter
 * handles dot or space separators and moves across fields on arrow keys and Backspace. Getters
 * clamp each field and treat a blank one as 0. Setters keep m_lastGood in step with the text, so a
 * later refused edit restores the right value.
 */
#include "platform/ip_address_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "platform/prompt.h"

namespace nms {

CIPAddressCtrl::CIPAddressCtrl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // One validator serves all four fields; it allows up to 999, so the 255 limit is checked in
    // OnEdited.
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), this);
    for (int i = 0; i < 4; ++i) {
        auto* field = new QLineEdit(this);
        field->setValidator(digits);
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        // Wide enough for four zeros plus padding.
        field->setFixedWidth(field->fontMetrics().horizontalAdvance("0000") + 8);
        // Routes each field's keys, clicks and focus changes through this widget's eventFilter.
        field->installEventFilter(this);
        // textEdited fires only on user edits, not on setText, so SetAddress and the restore in
        // OnEdited do not re-enter here.
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) { OnEdited(i, text); });
        m_fields[i] = field;
        layout->addWidget(field);
        if (i < 3)
            layout->addWidget(new QLabel(".", this));
    }
    layout->addStretch(1);
    setFocusProxy(m_fields[0]);
}

void CIPAddressCtrl::OnEdited(int index, const QString& text) {
    // Example: "30" then typing "0" gives "300", so the field goes back to "30" and keeps focus.
    if (!text.isEmpty() && text.toInt() > 255) {
        m_fields[index]->setText(m_lastGood[index]);
        ShowMessageBox("Please enter an integer between 0 and 255.");
        m_fields[index]->setFocus();
        return;
    }
    m_lastGood[index] = text;
    // Fields 0..2 move on after three digits; the last field stays.
    if (text.size() == 3 && index < 3) {
        m_fields[index + 1]->setFocus();
        m_fields[index + 1]->selectAll();
        // An operator typing a whole address types its dot after these three digits too: that dot is
        // this move, not one more, whatever the next field holds.
        m_movedOnTo = index + 1;
    }
}

bool CIPAddressCtrl::eventFilter(QObject* watched, QEvent* event) {
    // A click into a field, or focus gone elsewhere, ends the automatic move: a dot typed after it moves on.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusOut)
        m_movedOnTo = -1;
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    for (int i = 0; i < 4; ++i) {
        if (watched != m_fields[i])
            continue;
        QLineEdit* f = m_fields[i];
        const bool separator = key->text() == "." || key->key() == Qt::Key_Space;
        const bool movedOn = m_movedOnTo == i;
        // A modifier pressed on its own (the Shift of a layout whose dot needs it) is not a key typed.
        const bool modifierOnly = key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control ||
                                  key->key() == Qt::Key_Alt || key->key() == Qt::Key_AltGr ||
                                  key->key() == Qt::Key_Meta;
        // Any real key ends the pending move, so only the key typed right after the move can be
        // swallowed.
        if (!modifierOnly)
            m_movedOnTo = -1;
        // Example: after "192" focus moves to field 1 with m_movedOnTo 1; the dot then typed there
        // is eaten and field 1 stays focused.
        if (separator && movedOn)
            return true;
        // A separator in an empty field is swallowed without moving. In the last field it falls
        // through to the field, whose validator takes only digits.
        if (separator && i < 3) {
            if (!f->text().isEmpty()) {
                m_fields[i + 1]->setFocus();
                m_fields[i + 1]->selectAll();
            }
            return true;
        }
        // Backspace at the start with nothing selected moves to the end of the previous field
        // without deleting anything.
        if (key->key() == Qt::Key_Backspace && f->cursorPosition() == 0 && !f->hasSelectedText() && i > 0) {
            m_fields[i - 1]->setFocus();
            m_fields[i - 1]->end(false);
            return true;
        }
        if (key->key() == Qt::Key_Right && f->cursorPosition() == f->text().size() && i < 3) {
            m_fields[i + 1]->setFocus();
            m_fields[i + 1]->home(false);
            return true;
        }
        if (key->key() == Qt::Key_Left && f->cursorPosition() == 0 && i > 0) {
            m_fields[i - 1]->setFocus();
            m_fields[i - 1]->end(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::string CIPAddressCtrl::GetAddressText() const {
    uint8_t a, b, c, d;
    GetAddress(a, b, c, d);
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

bool CIPAddressCtrl::SetAddressText(const std::string& dotted) {
    const QStringList parts = QString::fromStdString(dotted).split('.');
    std::array<uint8_t, 4> v{};
    bool good = parts.size() == 4;
    for (int i = 0; good && i < 4; ++i) {
        bool ok = false;
        const int n = parts[i].toInt(&ok);
        good = ok && parts[i].size() <= 3 && n >= 0 && n <= 255;
        if (good)
            v[i] = uint8_t(n);
    }
    // On failure, every field is cleared rather than left partly set.
    if (!good) {
        ClearAddress();
        return false;
    }
    SetAddress(v[0], v[1], v[2], v[3]);
    return true;
}

void CIPAddressCtrl::GetAddress(uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d) const {
    uint8_t* out[4] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i)
        *out[i] = uint8_t(qBound(0, m_fields[i]->text().toInt(), 255));
}

void CIPAddressCtrl::SetAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t v[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        // Keeps the restore value equal to the shown text.
        m_lastGood[i] = QString::number(v[i]);
        m_fields[i]->setText(m_lastGood[i]);
    }
}

void CIPAddressCtrl::ClearAddress() {
    for (int i = 0; i < 4; ++i) {
        m_lastGood[i].clear();
        m_fields[i]->clear();
    }
}

bool CIPAddressCtrl::IsBlank() const {
    for (QLineEdit* f : m_fields) {
        if (!f->text().isEmpty())
            return false;
    }
    return true;
}

}  // namespace nms
