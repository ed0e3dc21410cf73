/*
 * Installs a QtPrompt with SetPrompt, then builds the app and main frame, starts the frame on the
 * device-list path and runs the event loop, but only when InitInstance succeeds.
 */
#include <QApplication>
#include <string>

#include "app/login_registry.h"
#include "app/main_frame.h"
#include "app/velmora_app.h"
#include "platform/plain_text_labels.h"
#include "platform/qt_prompt.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("velmora");
    nms::ShowLabelsAsPlainText(app);
    nms::QtPrompt prompt;
    nms::SetPrompt(&prompt);
    int rc = 0;
    nms::CVelmoraApp theApp;
    if (theApp.InitInstance()) {
        nms::CMainFrame frame;
        theApp.AttachMainFrame(&frame);
        frame.Start(nms::DeviceListPath());
        frame.show();
        rc = app.exec();
    }
    // The prompt lives on main's stack, so it is unregistered before it goes out of scope.
    nms::SetPrompt(nullptr);
    return rc;
}
