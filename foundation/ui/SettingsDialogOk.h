// The one OK path of the settings dialogs: every page's values checked first (the first refused
// field shown on its page, with its text, the dialog left open), then everything stored in one
// settings transaction, and only then the program's records given the new values. GUI thread
// only.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/rtl/Exceptions.h"

class QLineEdit;
class QWidget;

namespace orbenta {

class TSettingsTransaction;

// A value a settings dialog refuses: the message and the control that holds the value.
class ESettingsFieldRefused : public Exception {
public:
    ESettingsFieldRefused(QWidget* Field, const std::string& Message) : Exception(Message), Field(Field) {}
    QWidget* Field;
};

// Refuses Field with Why, the field named by its label (or its group's title) in front.
[[noreturn]] void RefuseSettingsField(QWidget* Field, const std::string& Why);

// Refuses the edit's text (when it is enabled) when the settings could not keep it as typed: a
// blank at either end, a line break.
void CheckStoredText(const QLineEdit* Edit);
void CheckStoredTexts(std::initializer_list<const QLineEdit*> Edits);

// The steps of one OK.
struct TSettingsDialogOk {
    // Raises ESettingsFieldRefused (or any error) for the first value that cannot be stored.
    std::function<void()> Validate;
    // Writes every page's values into the transaction; stored when it commits.
    std::function<void(TSettingsTransaction& Transaction)> Store;
    // Hands the stored values to the program's records and the running program.
    std::function<void()> Apply;
};

// Validate, then Store inside one settings transaction named Name, committed at its end, then
// Apply. A refused field has its page selected and takes the focus, and its message is shown;
// any other failure is shown as well. False then: nothing is stored and Apply did not run.
// Raises "Program settings: no settings manager" without a settings manager.
bool StoreSettingsDialog(const std::string& Name, const TSettingsDialogOk& Steps);

// Selects the pages (of tab widgets and stacked pages, however nested) that hold Field and gives
// it the focus.
void ShowSettingsField(QWidget* Field);

}  // namespace orbenta
