/*
 * Keeps a value, a percentage and a factor in step around one base value. Execute stores the base,
 * fills the three fields and runs the dialog modally; meanwhile each change handler parses its own
 * field, recomputes the shared result and rewrites the other two. Results are returned from the
 * stored numbers, not from the field texts.
 */
#include "model/ui/ImgCalDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/NumberTexts.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Rounds for display only: 0.1234567 shows as 0.12346, while newValue_ keeps the full precision.
std::string Number(double Value) { return FormatFloatDot("0.#####", Value); }

}  // namespace

TImageCalibrationDlg::TImageCalibrationDlg(QWidget* Parent) : QDialog(Parent) { FormCreate(); }

void TImageCalibrationDlg::FormCreate()
{
    setObjectName("ImageCalibrationDlg");
    auto named = [](auto* Widget, const char* Name) {
        Widget->setObjectName(Name);
        return Widget;
    };
    // Qt's default tab order follows creation order, so Tab runs from value to percentage to
    // factor, then OK and Cancel.
    ValueLabel = named(new QLabel(this), "ValueLabel");
    ValueEdit = named(new QLineEdit(this), "ValueEdit");
    UnitLabel = named(new QLabel(QStringLiteral("mm"), this), "UnitLabel");
    PercentageLabel = named(new QLabel(Q(GetLangStrColon(2012)), this), "PercentageLabel");
    PercentageEdit = named(new QLineEdit(this), "PercentageEdit");
    IncrementPercLabel = named(new QLabel(QStringLiteral("%"), this), "IncrementPercLabel");
    FactorLabel = named(new QLabel(Q(GetLangStrColon(2013)), this), "FactorLabel");
    FactorEdit = named(new QLineEdit(this), "FactorEdit");
    OkBtn = named(new QPushButton(Q(GetLangStr(118)), this), "OkBtn");
    CancelBtn = named(new QPushButton(Q(GetLangStr(119)), this), "CancelBtn");
    OkBtn->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(ValueLabel, 0, 0);
    grid->addWidget(ValueEdit, 0, 1);
    grid->addWidget(UnitLabel, 0, 2);
    grid->addWidget(PercentageLabel, 1, 0);
    grid->addWidget(PercentageEdit, 1, 1);
    grid->addWidget(IncrementPercLabel, 1, 2);
    grid->addWidget(FactorLabel, 2, 0);
    grid->addWidget(FactorEdit, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PercentageEdit, &QLineEdit::textChanged, this, [this] { PercentageEditChange(); });
    connect(FactorEdit, &QLineEdit::textChanged, this, [this] { FactorEditChange(); });
    connect(ValueEdit, &QLineEdit::textChanged, this, [this] { ValueEditChange(); });
}

// The unit reads "mm" until this is called; the texts then stay for later runs of the same dialog.
void TImageCalibrationDlg::SetTexts(const std::string& Caption, const std::string& ValueLabelText,
                                    const std::string& UnitText)
{
    setWindowTitle(Q(Caption));
    ValueLabel->setText(Q(ValueLabelText));
    UnitLabel->setText(Q(UnitText));
}

// Every comma becomes a point, so "0,25" reads as 0.25 and "1,234" as 1.234, not as a thousand.
bool TImageCalibrationDlg::ParseNumber(const std::string& Text, double& Number)
{
    std::string text = Trim(Text);
    if (text.empty()) return false;
    for (char& c : text)
        if (c == ',') c = '.';
    return TryStrToFloat(text, Number);
}

void TImageCalibrationDlg::Show(QLineEdit* Edit, const std::string& Text)
{
    // setText emits textChanged before it returns, so the handlers run while the flag is set and
    // leave at once. Without it, the rounded text would be parsed back over the exact result.
    writing_ = true;
    Edit->setText(Q(Text));
    writing_ = false;
}

bool TImageCalibrationDlg::Execute(double Value, double& NewValue, double& Percentage)
{
    // The handlers and the factor below divide by the base value.
    if (Value == 0) throw Exception("Not allowed when value is zero");
    baseValue_ = Value;
    percentage_ = 0;
    newValue_ = baseValue_ + percentage_ / 100 * baseValue_;
    Show(ValueEdit, Number(baseValue_));
    Show(PercentageEdit, (percentage_ >= 0 ? "+" : "") + Number(percentage_));
    Show(FactorEdit, Number(newValue_ / baseValue_));
    // An earlier run may have been cancelled with an invalid entry, which leaves the button
    // disabled.
    OkBtn->setEnabled(true);
    if (exec() == QDialog::Accepted) {
        NewValue = newValue_;
        Percentage = percentage_;
        return true;
    }
    // The handlers may already have changed newValue_, so Cancel hands back the base instead.
    NewValue = baseValue_;
    Percentage = 0;
    return false;
}

void TImageCalibrationDlg::PercentageEditChange()
{
    if (writing_) return;
    double percentage = 0;
    // At -100 the result would be 0, so the percentage must stay above it. With base 20, entering
    // 25 gives 20 + 25 / 100 * 20 = 25 and factor 1.25.
    const bool valid = ParseNumber(S(PercentageEdit->text()), percentage) && percentage > -100;
    OkBtn->setEnabled(valid);
    if (!valid) return;
    percentage_ = percentage;
    newValue_ = baseValue_ + percentage_ / 100 * baseValue_;
    Show(ValueEdit, Number(newValue_));
    Show(FactorEdit, Number(newValue_ / baseValue_));
}

void TImageCalibrationDlg::FactorEditChange()
{
    if (writing_) return;
    double factor = 0;
    const bool valid = ParseNumber(S(FactorEdit->text()), factor) && factor > 0;
    OkBtn->setEnabled(valid);
    // An invalid entry leaves the stored result and the other two fields at the last valid state;
    // OK stays disabled until a valid edit.
    if (!valid) return;
    newValue_ = factor * baseValue_;
    // With base 20, factor 1.5 gives 30 and (30 - 20) * 100 / 20 = 50, shown as "+50".
    percentage_ = (newValue_ - baseValue_) * 100 / baseValue_;
    Show(PercentageEdit, (percentage_ >= 0 ? "+" : "") + Number(percentage_));
    Show(ValueEdit, Number(newValue_));
}

void TImageCalibrationDlg::ValueEditChange()
{
    if (writing_) return;
    double value = 0;
    const bool valid = ParseNumber(S(ValueEdit->text()), value) && value > 0;
    OkBtn->setEnabled(valid);
    if (!valid) return;
    newValue_ = value;
    // With base 20, entering 15 gives -25 and factor 0.75; a negative number brings its own sign,
    // so only the others get a "+".
    percentage_ = (newValue_ - baseValue_) * 100 / baseValue_;
    Show(PercentageEdit, (percentage_ >= 0 ? "+" : "") + Number(percentage_));
    Show(FactorEdit, Number(newValue_ / baseValue_));
}

}  // namespace orbenta
