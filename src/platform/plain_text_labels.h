// Every label of the program shows its text as it is: a name typed by the operator, read from a file or
// sent by a device may hold "<b>" or "<br>", and a label that took it for markup would show another name
// than the one in the tree (and lose the line breaks the text does hold). Qt's labels guess rich text from
// the first tag they see; this turns the guess off for every label, made now or later, in one place.
#pragma once

class QApplication;
class QLabel;

namespace nms {

// Installs the rule on the application: every QLabel is set to plain text before it is first shown.
// Idempotent; the rule ends with the application.
void ShowLabelsAsPlainText(QApplication& app);

// The same for one label, for the few made before the rule is installed or never shown.
void MakePlainText(QLabel* label);

}  // namespace nms
