// The parts the Sirona settings forms share: named controls, the row of the confirming buttons
// and the check of a number the user typed.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orbenta::ObDrvAcqSirona {

QPushButton* NamedButton(QWidget* Owner, const char* Name, const QString& Caption);
QLineEdit* NamedEdit(QWidget* Owner, const char* Name);
// Edit with its select button on one row; the button asks Choose (with the edit's text) and a
// choice that is not empty replaces the text.
QHBoxLayout* ChooserRow(QLineEdit* Edit, QPushButton* Select, std::function<QString(const QString&)> Choose);
// Ok and Cancel at the right end of a row below Layout's other rows.
void AddButtonRow(QBoxLayout& Layout, QPushButton* Ok, QPushButton* Cancel);
// Edit's text as a whole number (empty as 0 when AllowEmpty); false with the error shown and the
// edit focused otherwise.
bool ReadWholeNumber(QLineEdit& Edit, bool AllowEmpty, int32_t& Value);

}  // namespace orbenta::ObDrvAcqSirona
