/*
 * Shows prompts with Qt. Show turns PromptRequest's MB_ flags into a QMessageBox's icon, buttons
 * and default button, then turns the pressed button back into an ID code. ChooseFile turns a
 * FileRequest into a QFileDialog, converting its "|"-separated filter with QtFilter. Both parent
 * to the active window and run modally through exec, returning only after the operator answers.
 */
#include "platform/qt_prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace nms {
namespace {

// The application's name: the caption of every box that names none.
constexpr char kAppTitle[] = "Velmora";

// Keeps the even-indexed parts, the display names, and drops the patterns that follow them; Qt
// reads the patterns from each name's parentheses.
QString QtFilter(const std::string& filter) {
    // "Text (*.txt)|*.txt|All (*.*)|*.*" -> "Text (*.txt);;All (*.*)"
    const QStringList parts = QString::fromStdString(filter).split('|', Qt::SkipEmptyParts);
    QStringList names;
    for (int i = 0; i < parts.size(); i += 2)
        names << parts[i];
    return names.join(";;");
}

}  // namespace

int QtPrompt::Show(const PromptRequest& request) {
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(parent);
    box.setWindowTitle(request.caption.empty() ? QString::fromLatin1(kAppTitle)
                                               : QString::fromStdString(request.caption));
    // What a box says often holds a name from the operator, a file or a device: shown as it is, markup
    // and line breaks included.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(request.text));
    // Icon bits sit in the high nibble and button bits in the low nibble; an unknown or missing
    // icon gets Warning.
    switch (request.flags & 0xF0) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::Warning);
            break;
    }
    const unsigned buttons = request.flags & 0xF;
    // MB_DEFBUTTON2 makes the second button the default.
    const bool second = (request.flags & MB_DEFBUTTON2) != 0;
    if (buttons == MB_OKCANCEL) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(second ? QMessageBox::Cancel : QMessageBox::Ok);
    } else if (buttons == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(second ? QMessageBox::No : QMessageBox::Yes);
    } else if (buttons == MB_YESNOCANCEL) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(second ? QMessageBox::No : QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    switch (box.exec()) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        // Every result not named above, such as Cancel, becomes IDCANCEL.
        default:
            return IDCANCEL;
    }
}

std::string QtPrompt::ChooseFile(const FileRequest& request) {
    QWidget* parent = QApplication::activeWindow();
    QFileDialog dialog(parent, QString::fromStdString(request.caption),
                       QString::fromStdString(request.fileName), QtFilter(request.filter));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An open dialog accepts only an existing file; a save dialog accepts any name.
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt appends the suffix only when the chosen name has none.
    if (!request.defaultExt.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    // An empty string tells the caller the operator cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace nms
