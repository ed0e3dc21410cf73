// Answers the modal dialog that the next call or click opens: body gets the dialog while it runs, and the
// dialog is rejected afterwards unless body closed it.
//
//   test::WithDialog<CAddPidDlg>([](CAddPidDlg* dlg) { dlg->m_pid = 0x100; dlg->accept(); });
//   QTest::mouseClick(page.m_add, Qt::LeftButton);
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>

namespace nms::test {

template <class Dialog>
void WithDialog(std::function<void(Dialog*)> body) {
    QTimer::singleShot(0, [body] {
        auto* dlg = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        body(dlg);
        if (dlg->isVisible())
            dlg->reject();
    });
}

}  // namespace nms::test
