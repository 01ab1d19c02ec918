/*
 * Shows a frameless calendar near the mouse and converts between TDateTime and QDate on the way in
 * and out. Execute preselects a day; a click, an activation or Escape accepts the dialog, after
 * which the selected day is read back.
 */
#include "viewer/lists/DateTimePopupDlg.h"

#include <QCalendarWidget>
#include <QCursor>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "foundation/ui/FormPlacementUi.h"

namespace orbenta {

QDate ToQDate(TDateTime Value)
{
    if (Value == 0) return {};
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(Value, year, month, day);
    return QDate(year, month, day);
}

TDateTime FromQDate(const QDate& Day)
{
    // Year, month and day go back, so a time of day is lost in the round trip.
    return Day.isValid() ? EncodeDate(static_cast<uint16_t>(Day.year()), static_cast<uint16_t>(Day.month()),
                                      static_cast<uint16_t>(Day.day()))
                         : 0;
}

TDateTimePopupDlgForm::TDateTimePopupDlgForm(QWidget* Parent) : QDialog(Parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName("DateTimePopupDlgForm");
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName("Calendar");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(calendar_);
    connect(calendar_, &QCalendarWidget::clicked, this, [this] { accept(); });
    connect(calendar_, &QCalendarWidget::activated, this, [this] { accept(); });
}

void TDateTimePopupDlgForm::keyPressEvent(QKeyEvent* Event)
{
    // QDialog itself would reject on Escape; accepting here keeps the day selected so far.
    if (Event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

bool TDateTimePopupDlgForm::Execute(TDateTime& Date)
{
    // This selection is also the result when Escape is pressed at once: for 0 that gives today.
    calendar_->setSelectedDate(Date != 0 ? ToQDate(Date) : QDate::currentDate());
    adjustSize();
    const QPoint at = QCursor::pos();
    FitFormToWorkArea(at.x(), at.y(), this);
    if (exec() != QDialog::Accepted) return false;
    Date = FromQDate(calendar_->selectedDate());
    return true;
}

}  // namespace orbenta
