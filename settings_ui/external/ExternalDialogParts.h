// What the external programs dialog and the link dialogs behind it share: captions given by
// language text, by a text of their own or by a language text formatted with a name, and their
// row of buttons. GUI thread only.
#pragma once

#include <QString>

#include <string>

class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QWidget;
class QDialog;
class QPushButton;

namespace orbenta {

// Id 0: Text as it stands. Otherwise the language text Id, formatted with Text when given ("Enable
// %s"), followed by Suffix.
struct TCaption {
    int Id = 0;
    const char* Text = nullptr;
    const char* Suffix = "";
};
QString CaptionText(const TCaption& Caption);

// OK (text 118, the default button), Cancel (119, closes with Cancel) and, when Help is given, Help
// (29) at the end of Buttons. OK is only made: the dialog decides what it does.
void AddDialogButtons(QDialog& Dialog, QBoxLayout& Buttons, QPushButton*& Ok, QPushButton*& Cancel,
                      QPushButton** Help);

// A check box and an edit named Name (an edit Masked shows "*" for each character), and an edit's
// text.
QCheckBox* DialogCheck(const QString& Caption, const char* Name, QWidget* Parent);
QLineEdit* DialogEdit(const char* Name, QWidget* Parent, bool Masked = false);
std::string EditText(const QLineEdit* Edit);

}  // namespace orbenta
