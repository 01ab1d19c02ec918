// Small parts the program's dialogs are made of. GUI thread only.
#pragma once

#include <QString>

#include <exception>

#include "foundation/base/HvxApp.h"

class QPushButton;
class QWidget;

namespace orbenta {

// Language text Id followed by Suffix (such as "..." or ":").
QString LangText(int Id, const char* Suffix = "");

// A button Name with a theme icon that never becomes the dialog's default button by focus.
QPushButton* DialogButton(const char* Icon, const QString& Caption, const char* Name, QWidget* Parent);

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
