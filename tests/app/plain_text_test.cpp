// Names from the operator, a file or a device show as they are, markup and line breaks included, in the
// program's boxes and labels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "app/dev_tree_view.h"
#include "app/main_frame.h"
#include "devices/device_tree_model.h"
#include "pagebase/message_dlg.h"
#include "platform/plain_text_labels.h"
#include "platform/qt_prompt.h"
#include "qt_app_environment.h"

namespace nms {
namespace plain_text_test {

// How many lines a label lays its text out in, given room enough that no line wraps.
int LinesOf(const QLabel& label) {
    const QMargins m = label.contentsMargins();
    const int full = label.hasHeightForWidth() ? label.heightForWidth(4000) : label.sizeHint().height();
    const int height = full - m.top() - m.bottom() - 2 * label.margin();
    return int(std::lround(double(height) / label.fontMetrics().lineSpacing()));
}

struct SeenBox {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    int lines = 0;
};

// Notes the next message box while it is up, as the operator sees it, and answers it with Cancel.
void NoteNextBox(SeenBox* seen) {
    QTimer::singleShot(0, [seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no message box came up";
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        seen->text = label->text();
        seen->format = label->textFormat();
        seen->lines = LinesOf(*label);
        box->reject();
    });
}

// The real boxes of the program, and a device list of the test's own home.
class PlainTextBoxes : public ::testing::Test {
protected:
    void SetUp() override { std::remove(DeviceTreeModel::DefaultListPath().c_str()); }
    QtPrompt boxes;
    ScopedPrompt scoped{&boxes};
};

TEST_F(PlainTextBoxes, DeleteConfirmationsNameWhatTheTreeShows) {
    struct Case {
        const char* node;
        const char* device;  // empty: the node itself is deleted
        const char* expected;
    } cases[] = {
        {"N", "Feed <b>B</b> <s>old</s> <br>x", "Sure to delete 'Feed <b>B</b> <s>old</s> <br>x' ?"},
        {"<font color=red>x", "", "Sure to delete '<font color=red>x' ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CMainFrame frame;
        CDevTreeView* tree = frame.DevTree();
        tree->FindOrAddNode(c.node);
        if (*c.device) {
            DeviceRecord* device = tree->AddDevice(c.node, c.device, 0x2101, 0x0100007F, 2009).get();
            ASSERT_NE(device, nullptr);
            tree->setCurrentItem(tree->ItemOf(device));
            EXPECT_EQ(tree->currentItem()->text(0), c.device);
        } else {
            tree->setCurrentItem(tree->topLevelItem(0));
        }
        SeenBox seen;
        NoteNextBox(&seen);
        tree->DeleteSelected();
        EXPECT_EQ(seen.text, c.expected);
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.lines, 1);                 // a "<br>" in the name breaks no line
        EXPECT_EQ(tree->topLevelItemCount(), 1);  // answered Cancel: nothing deleted
    }
}

TEST_F(PlainTextBoxes, TheConflictBoxKeepsItsLineBreak) {
    CMainFrame frame;
    CDevTreeView* tree = frame.DevTree();
    tree->FindOrAddNode("N");
    tree->AddDevice("N", "<i>A</i>", 0x2101, 0x0100007F, 2009);
    SeenBox seen;
    NoteNextBox(&seen);
    tree->AddDevice("N", "Feed <b>B</b>", 0x2101, 0x0100007F, 2010);
    EXPECT_EQ(seen.text, "Feed <b>B</b> IP Conflict With Other Device,\nName:<i>A</i>");
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.lines, 2);
}

TEST(PlainTextLabels, EveryLabelShowsItsTextAsItIs) {
    ShowLabelsAsPlainText(*qApp);
    ShowLabelsAsPlainText(*qApp);  // a second call changes nothing
    QWidget window;
    auto* before = new QLabel("<font color=red>x", &window);  // text given before it is shown
    auto* after = new QLabel(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(after);
    window.show();
    after->setText("Feed <b>B</b><br>x");                  // and after
    auto* late = new QLabel("<s>old</s>\nline", &window);  // made once the window shows
    layout->addWidget(late);
    late->show();
    for (QLabel* label : {before, after, late})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    EXPECT_EQ(LinesOf(*after), 1);
    EXPECT_EQ(LinesOf(*late), 2);

    CMessageDlg own;
    own.m_text = "Feed <b>B</b> <br>x";
    own.OnInitDialog();
    EXPECT_EQ(own.TextLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(own.TextLabel()->text(), "Feed <b>B</b> <br>x");
}

}  // namespace plain_text_test
}  // namespace nms
