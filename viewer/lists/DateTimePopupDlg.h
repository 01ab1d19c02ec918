// A calendar that drops down at the mouse: picking a day or Escape closes it with OK, a click
// outside it with Cancel.
#pragma once

#include <QDate>
#include <QDialog>

#include "platform/rtl/DateTime.h"

class QCalendarWidget;

namespace orbenta {

class TDateTimePopupDlgForm : public QDialog {
public:
    explicit TDateTimePopupDlgForm(QWidget* Parent = nullptr);
    // Shows the calendar on Date (today for 0); on OK Date becomes the picked day.
    bool Execute(TDateTime& Date);
    QCalendarWidget* Calendar() const { return calendar_; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QCalendarWidget* calendar_;
};

// The day of a date value and back (midnight); an invalid date for 0.
QDate ToQDate(TDateTime Value);
TDateTime FromQDate(const QDate& Day);

}  // namespace orbenta
