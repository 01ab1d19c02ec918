/*
 * Turns dates into edit boxes and back, with 0 and a blank text standing for each other in both
 * directions. The base dialog builds one row per label; Run fills the boxes through ShortDateText,
 * runs the dialog and hands out what done parsed into parsed_. The two derived forms choose the
 * name, caption and labels, copy their date parameters into a vector and, after OK, copy them
 * back. A calendar button changes the text of its field, so picked and typed dates go through the
 * same parsing on closing.
 */
#include "viewer/lists/DateTimeDlg.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/FormPlacementUi.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/DateTimePopupDlg.h"

namespace orbenta {

std::string ShortDateText(TDateTime Value)
{
    if (Value == 0) return {};
    const TFormatSettings settings = ProgramFormatSettings();
    return FormatDateTime(settings.ShortDateFormat, Value, settings);
}

TDateFieldsDialog::TDateFieldsDialog(QWidget* Parent, const char* Name, int32_t Caption,
                                     const std::vector<int32_t>& Labels)
    : QDialog(Parent)
{
    setObjectName(Name);
    setWindowTitle(QString::fromStdString(GetLangStr(Caption)));
    auto* grid = new QGridLayout(this);
    for (size_t i = 0; i < Labels.size(); ++i) {
        const int row = static_cast<int>(i);
        if (Labels[i] != 0) grid->addWidget(new QLabel(QString::fromStdString(GetLangStrColon(Labels[i])), this), row, 0);
        auto* field = new QLineEdit(this);
        field->setObjectName(QString("DateEdit%1").arg(row + 1));
        auto* drop = new QToolButton(this);
        drop->setObjectName(QString("CalendarBtn%1").arg(row + 1));
        drop->setIcon(QIcon::fromTheme("x-office-calendar"));
        drop->setArrowType(Qt::DownArrow);
        grid->addWidget(field, row, 1);
        grid->addWidget(drop, row, 2);
        Fields.push_back(field);
        CalendarButtons.push_back(drop);
        // The field's text seeds the popup, with picked starting at 0. The text is replaced after
        // the popup's OK, so leaving the popup by a click outside keeps what was typed.
        connect(drop, &QToolButton::clicked, this, [this, field] {
            TDateTime picked = 0;
            TryStrToDateTime(field->text().toStdString(), picked);
            TDateTimePopupDlgForm popup(this);
            if (popup.Execute(picked)) field->setText(QString::fromStdString(ShortDateText(picked)));
        });
    }
    OkBtn = new QPushButton(QString::fromStdString(GetLangStr(118)), this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QString::fromStdString(GetLangStr(119)), this);
    CancelBtn->setObjectName("CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, static_cast<int>(Labels.size()), 0, 1, 3);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TDateFieldsDialog::done(int Result)
{
    // Every way of closing reads the fields first, as the original dialogs did.
    std::vector<TDateTime> values;
    // Values collect in a local vector first, so a bad second field leaves parsed_ as it was even
    // though the first field parsed.
    for (QLineEdit* field : Fields) {
        const std::string text = Trim(field->text().toStdString());
        if (text.empty()) {
            values.push_back(0);
            continue;
        }
        try {
            values.push_back(StrToDateTime(text));
        } catch (const EConvertError& error) {
            ShowErrorMsg(error.Message);
            field->setFocus();
            field->selectAll();
            // Without the call to QDialog::done the dialog stays visible and exec goes on.
            return;
        }
    }
    parsed_ = std::move(values);
    QDialog::done(Result);
}

bool TDateFieldsDialog::Run(std::vector<TDateTime>& Values)
{
    // Stops at the shorter of the two lists, so a field without a value keeps its text.
    for (size_t i = 0; i < Fields.size() && i < Values.size(); ++i)
        Fields[i]->setText(QString::fromStdString(ShortDateText(Values[i])));
    if (!Fields.empty()) {
        Fields.front()->setFocus();
        Fields.front()->selectAll();
    }
    adjustSize();
    const QPoint at = QCursor::pos();
    FitFormToWorkArea(at.x(), at.y(), this);
    if (exec() != QDialog::Accepted) return false;
    // An accepted dialog has been through done, so parsed_ holds one value per field. The callers
    // rely on this when they index values[0] and, for a range, values[1].
    Values = parsed_;
    return true;
}

TDateTimeDlgForm::TDateTimeDlgForm(QWidget* Parent) : TDateFieldsDialog(Parent, "DateTimeDlgForm", 242, {0}) {}

bool TDateTimeDlgForm::Execute(TDateTime& Date)
{
    std::vector<TDateTime> values{Date};
    if (!Run(values)) return false;
    Date = values[0];
    return true;
}

// The order of the labels is the order of the values: text 330 labels From, text 254 labels To.
TDateTimeRangeForm::TDateTimeRangeForm(QWidget* Parent)
    : TDateFieldsDialog(Parent, "DateTimeRangeForm", 1777, {330, 254})
{
}

bool TDateTimeRangeForm::Execute(TDateTime& From, TDateTime& To)
{
    std::vector<TDateTime> values{From, To};
    if (!Run(values)) return false;
    From = values[0];
    To = values[1];
    return true;
}

}  // namespace orbenta
