#include "platform/plain_text_labels.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace nms {
namespace {

constexpr char kRuleName[] = "nmsPlainTextLabels";

class PlainTextLabelRule : public QObject {
public:
    explicit PlainTextLabelRule(QObject* parent) : QObject(parent) { setObjectName(kRuleName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A widget is polished once, before it is first shown: the label's text, set before or after,
        // is then laid out as plain text.
        if (event->type() == QEvent::Polish) {
            if (auto* label = qobject_cast<QLabel*>(watched))
                MakePlainText(label);
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void ShowLabelsAsPlainText(QApplication& app) {
    if (app.findChild<PlainTextLabelRule*>(kRuleName, Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new PlainTextLabelRule(&app));
}

void MakePlainText(QLabel* label) {
    if (label && label->textFormat() != Qt::PlainText)
        label->setTextFormat(Qt::PlainText);
}

}  // namespace nms
