// Dialogs that ask for one date or for a range of two, each field with a drop-down calendar.
// A field is read as the program's short date; a blank field is 0; a text that is no date is
// reported and keeps the dialog open, whichever button closed it.
#pragma once

#include <QDialog>

#include <vector>

#include "platform/rtl/DateTime.h"

class QLineEdit;
class QPushButton;
class QToolButton;

namespace orbenta {

// The fields and their calendar buttons; closing parses them in order.
class TDateFieldsDialog : public QDialog {
public:
    std::vector<QLineEdit*> Fields;
    std::vector<QToolButton*> CalendarButtons;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    // Labels: one language text per field, 0 for none.
    TDateFieldsDialog(QWidget* Parent, const char* Name, int32_t Caption, const std::vector<int32_t>& Labels);
    // Places the dialog at the mouse, shows Values and runs it; on OK Values take the fields.
    bool Run(std::vector<TDateTime>& Values);
    void done(int Result) override;

private:
    std::vector<TDateTime> parsed_;
};

class TDateTimeDlgForm : public TDateFieldsDialog {
public:
    explicit TDateTimeDlgForm(QWidget* Parent = nullptr);
    bool Execute(TDateTime& Date);
};

class TDateTimeRangeForm : public TDateFieldsDialog {
public:
    explicit TDateTimeRangeForm(QWidget* Parent = nullptr);
    bool Execute(TDateTime& From, TDateTime& To);
};

// The program's short date of a value, empty for 0.
std::string ShortDateText(TDateTime Value);

}  // namespace orbenta
