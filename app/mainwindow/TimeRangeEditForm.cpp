/*
 * Lets the user change the two dates of a time range while their times of day survive. SetRange
 * stores the full values and shows their dates in the pickers; From and To join the picked dates
 * with the stored times. Call SetRange before exec, since until then both stored times are
 * midnight. The window placement is loaded on construction and saved on destruction.
 */
#include "app/mainwindow/TimeRangeEditForm.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"

namespace orbenta {

namespace {

QString FormText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

QDate DateOfValue(TDateTime Value)
{
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(Value, year, month, day);
    return QDate(year, month, day);
}

// The picked date with the time of day of Original.
TDateTime WithTimeOf(const QDate& Picked, TDateTime Original)
{
    // The fraction of a TDateTime is its time of day: an original of 45000.75 adds 0.75, so 18:00
    // stays 18:00 on the new date.
    return EncodeDate(static_cast<uint16_t>(Picked.year()), static_cast<uint16_t>(Picked.month()),
                      static_cast<uint16_t>(Picked.day())) +
           (Original - std::floor(Original));
}

}  // namespace

TTimeRangeEditForm::TTimeRangeEditForm(QWidget* Parent, std::function<void()> ShowHelp)
    : QDialog(Parent), showHelp_(std::move(ShowHelp))
{
    setObjectName("TimeRangeEditForm");
    setWindowTitle(FormText(1459));
    from_ = new QDateEdit(this);
    from_->setObjectName("FromDateTimePicker");
    from_->setCalendarPopup(true);
    to_ = new QDateEdit(this);
    to_->setObjectName("ToDateTimePicker");
    to_->setCalendarPopup(true);
    auto* fromLabel = new QLabel(FormText(1457) + ":", this);
    fromLabel->setObjectName("FromDateLabel");
    auto* toLabel = new QLabel(FormText(1458) + ":", this);
    toLabel->setObjectName("ToDateLabel");
    auto* form = new QFormLayout;
    form->addRow(fromLabel, from_);
    form->addRow(toLabel, to_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(FormText(118), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    buttons->addButton(FormText(119), QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
    QPushButton* help = buttons->addButton(FormText(29), QDialogButtonBox::HelpRole);
    help->setObjectName("HelpBtn");
    help->setIcon(QIcon::fromTheme("help-contents"));
    // Without a help callback the button stays visible but disabled.
    help->setEnabled(static_cast<bool>(showHelp_));
    connect(help, &QPushButton::clicked, this, [this] {
        if (showHelp_) showHelp_();
    });
    // The button roles drive these signals: OK accepts and Cancel rejects, while the help role
    // raises neither, so the dialog stays open.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
    // The settings manager may be null; the dialog then works without a remembered placement.
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

TTimeRangeEditForm::~TTimeRangeEditForm()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

void TTimeRangeEditForm::SetRange(TDateTime From, TDateTime To)
{
    // The pickers hold dates alone, so the full values are kept here for their times.
    fromTime_ = From;
    toTime_ = To;
    from_->setDate(DateOfValue(From));
    to_->setDate(DateOfValue(To));
}

void TTimeRangeEditForm::keyPressEvent(QKeyEvent* Event)
{
    // F1 is consumed only when there is help to show. Other keys must reach QDialog, which handles
    // Enter and Escape.
    if (Event->key() == Qt::Key_F1 && showHelp_) {
        showHelp_();
        return;
    }
    QDialog::keyPressEvent(Event);
}

TDateTime TTimeRangeEditForm::From() const { return WithTimeOf(from_->date(), fromTime_); }
TDateTime TTimeRangeEditForm::To() const { return WithTimeOf(to_->date(), toTime_); }

}  // namespace orbenta
