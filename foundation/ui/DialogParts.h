// Small parts the program's dialogs are made of. GUI thread only.
#pragma once

#include <QString>

#include <exception>
#include <string>

#include "foundation/base/HvxApp.h"

class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace orbenta {

// Language text Id followed by Suffix (such as "..." or ":").
QString LangText(int Id, const char* Suffix = "");

// A button Name with a theme icon that never becomes the dialog's default button by focus.
QPushButton* DialogButton(const char* Icon, const QString& Caption, const char* Name, QWidget* Parent);

// The dialog's OK ("OKBtn") and Cancel ("CancelBtn") buttons with their language texts, accepting
// and rejecting Dialog.
QDialogButtonBox* OkCancelButtons(QDialog& Dialog);

// A small button Name that opens a folder browser: the theme's folder icon, "..." without a theme.
QToolButton* FolderButton(QWidget* Parent, const char* Name);

// Widens Pages (within the screen) so that every page's name shows whole on its one row; only
// where the screen is too narrow for that do arrows scroll the row.
void ShowWholeTabNames(QTabWidget& Pages);

// Widens Window (within the screen) so that its title shows whole beside the title bar's icon and
// buttons.
void ShowWholeTitle(QWidget& Window);

// Widens every text field of Form (within two thirds of the screen) so that the text it holds can
// be read whole: a stored path or address is seen before it is changed.
void ShowWholeFieldTexts(QWidget& Form);

// Shows or hides Widget, which may stand in a tool bar: there the bar's action for it decides, and
// the bar shows the widget again at its next layout whatever the widget itself was told.
void SetToolVisible(QWidget& Widget, bool Visible);

// Field taking the row's width with Button after it.
QHBoxLayout* FieldWithButton(QWidget* Field, QWidget* Button);

// The folder chosen in a folder browser titled Title, starting at Start when one is given; empty
// when cancelled.
std::string ChooseFolder(QWidget* Owner, const std::string& Title, const std::string& Start = {});

// Runs what a button or key does; an error it raises is shown in a box instead of passed on.
template <class F>
void ShowingErrors(F&& Action)
{
    try {
        Action();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

}  // namespace orbenta
