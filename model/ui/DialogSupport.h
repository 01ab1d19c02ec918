// What the record dialogs share: text conversion at the Qt boundary, the role gate of their
// administrative functions with its user-log record, and the handling of a failed step.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QLineEdit;
class QWidget;

namespace orbenta {

inline QString Q(const std::string& Text) { return QString::fromStdString(Text); }
inline std::string S(const QString& Text) { return Text.toStdString(); }

// Whether the current user's role may use a numbered program function; the caller supplies the
// role manager's IsFunctionAllowed (not silent, so a refusal is shown). Without a gate every gated
// function is refused.
using TFunctionGate = std::function<bool(int32_t FuncID)>;

// The program functions that gate the dialogs' administrative changes: deleting a clinic,
// changing its ID and setting the default clinic ("Clinic-Database"), and overriding the session's
// user, computer, client and location, which selects whose settings apply
// ("Tools-UsersOwnSettings").
inline constexpr int32_t FuncClinicDatabase = 1002;
inline constexpr int32_t FuncUsersOwnSettings = 4009;
// Opening the image properties dialog, whose changes and export follow ("Image-Properties").
inline constexpr int32_t FuncImageProperties = 3025;

// Asks the gate for FuncID and writes a user-log record of the attempt when it is refused
// (kind ROLEOVERRIDE; Text is what was attempted, Extra "FN=<id>" and "RES=refused"). True when
// allowed.
bool GateFunction(const TFunctionGate& Gate, int32_t FuncID, int32_t ClinicID, const std::string& Text);
// The user-log record of a gated change that was made ("RES=done").
void LogGatedChange(int32_t FuncID, int32_t ClinicID, const std::string& Text);

// Runs a step of a dialog; an exception is shown with its message (as the application's exception
// handler does) and the dialog stays as it is. True when the step ran through.
bool RunStep(const std::function<void()>& Step);

// Lets the edit box take no more characters than the column of the central database that stores
// its text (Table and Column as the schema writes them), so that what a user types can be stored.
void LimitToColumn(QLineEdit* Edit, std::string_view Table, std::string_view Column);

// Restores the form's stored placement when the program's settings manager exists; StoreFormPlacement
// keeps it for the next time.
void RestoreFormPlacement(QWidget* Form);
void StoreFormPlacement(QWidget* Form);

}  // namespace orbenta
