// The "Edit period" dialog: the begin and the end date of one time range of a patient's status
// view. The caller sets both dates, runs exec() and reads them back on OK. The pickers change the
// dates only; each value keeps its time of day. The dialog does not require the begin to lie
// before the end.
#pragma once

#include <QDialog>

#include <functional>

#include "platform/rtl/DateTime.h"

class QDateEdit;
class QKeyEvent;

namespace orbenta {

class TTimeRangeEditForm : public QDialog {
public:
    // ShowHelp: what the help button (and F1) opens.
    explicit TTimeRangeEditForm(QWidget* Parent = nullptr, std::function<void()> ShowHelp = {});
    ~TTimeRangeEditForm() override;

    void SetRange(TDateTime From, TDateTime To);
    TDateTime From() const;
    TDateTime To() const;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    std::function<void()> showHelp_;
    QDateEdit* from_;
    QDateEdit* to_;
    TDateTime fromTime_ = 0;
    TDateTime toTime_ = 0;
};

}  // namespace orbenta
