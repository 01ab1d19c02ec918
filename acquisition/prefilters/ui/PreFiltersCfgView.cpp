/*
 * Builds the groups of pre-filter controls and moves values between them and a filter set. Show
 * copies a set into work_ and Fill writes work_ into the controls; the Default button resets work_
 * and fills again. Take goes the other way, reading the controls straight into the caller's set,
 * so work_ never holds the user's edits. Track bars carry whole numbers, so fractional fields are
 * scaled or rounded on the way in, and the scaled ones are divided again on the way out.
 */
#include <algorithm>

#include "acquisition/prefilters/ui/PreFiltersCfgView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <string>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

QString Text(int Id) { return QString::fromStdString(GetLangStr(Id)); }
QString TextColon(int Id) { return QString::fromStdString(GetLangStrColon(Id)); }
QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// An edited number, "," taken as the decimal separator; raises EConvertError when it is none.
double EditNumber(const QLineEdit* Edit)
{
    const std::string text = Edit->text().toStdString();
    std::string dotted = text;
    // Only the copy is changed: "1,5" is parsed as "1.5", while the error message quotes the text
    // as it was typed.
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    double value = 0;
    if (!TryStrToFloat(dotted, value)) throw EConvertError("Invalid number:\r\n" + text);
    return value;
}

// The controls of one group, laid out as rows of a grid.
class TGroup {
public:
    // The object is just a builder on the caller's stack. The box belongs to Parent and the other
    // widgets to the box, so they outlive it, and callers keep the pointers they need.
    TGroup(QWidget* Parent, int CaptionId, const char* Name) : box(new QGroupBox(Text(CaptionId), Parent))
    {
        box->setObjectName(Name);
        grid = new QGridLayout(box);
    }
    QCheckBox* Check(int CaptionId, const char* Name)
    {
        auto* check = new QCheckBox(Text(CaptionId), box);
        check->setObjectName(Name);
        // rowCount() is read before the add, so the check box lands on a fresh row, spanning the
        // label, control and note columns.
        grid->addWidget(check, grid->rowCount(), 0, 1, 3);
        return check;
    }
    QLineEdit* Edit(int LabelId, const char* Name, const QString& Note)
    {
        auto* edit = new QLineEdit(box);
        edit->setObjectName(Name);
        // An empty Note leaves the third column free, as for the noise strength edit.
        AddRow(TextColon(LabelId), edit, Note.isEmpty() ? nullptr : new QLabel(Note, box));
        return edit;
    }
    // A track bar from 0 to Max whose label, given by Caption, follows its position.
    QSlider* TrackBar(const QString& LabelText, const char* Name, int Max, QLabel*& Label,
                      std::function<std::string(int)> Caption)
    {
        auto* bar = new QSlider(Qt::Horizontal, box);
        bar->setObjectName(Name);
        // A new slider already stands at 0 and nothing is connected yet, so the label stays blank
        // until the first Fill.
        bar->setRange(0, Max);
        Label = new QLabel(box);
        // The label's object name follows from the bar's: "SuperFilterThrTb" gives
        // "SuperFilterThrLbl".
        Label->setObjectName(QString(Name).replace("Tb", "Lbl"));
        // The lambda outlives this call, so it captures a copy of the pointer and not the
        // reference parameter. With the label as context object, the connection ends when the
        // label is destroyed.
        QLabel* label = Label;
        QObject::connect(bar, &QSlider::valueChanged, label,
                         [label, Caption](int Position) { label->setText(Q(Caption(Position))); });
        AddRow(LabelText, bar, Label);
        return bar;
    }
    QGroupBox* box;

private:
    void AddRow(const QString& LabelText, QWidget* Control, QLabel* Note)
    {
        // The row is read once, because the first addWidget raises rowCount() and the control and
        // note would otherwise slip to later rows.
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(LabelText, box), row, 0);
        grid->addWidget(Control, row, 1);
        if (Note) grid->addWidget(Note, row, 2);
    }
    QGridLayout* grid;
};

std::string PositionCaption(int Position) { return Format("(%d)", Position); }

}  // namespace

// Each local TGroup builds one box, whose pointers are then copied into the public members. work_
// already holds a default-constructed set, so the closing Fill gives the controls and labels their
// content even before Show is called.
TPreFiltersCfgView::TPreFiltersCfgView(QWidget* Parent) : QWidget(Parent)
{
    setObjectName("PreFiltersCfgView");
    const QString percentile = Text(489);

    TGroup corners(this, 1789, "SuppressCornersGrp");
    SuppressCornersGrp = corners.box;
    SuppressCornersCk = corners.Check(1426, "SuppressCornersCk");
    PlateInsetText = corners.Edit(1790, "PlateInsetText", "(pixels)");
    PlateRadiusText = corners.Edit(1791, "PlateRadiusText", "(pixels)");

    TGroup equalize(this, 855, "PreEqualizeGrp");
    PreEqualizeGrp = equalize.box;
    PreEqualizeCheck = equalize.Check(1426, "PreEqualizeCheck");
    PreEqualizeTrackBar = new QSlider(Qt::Horizontal, PreEqualizeGrp);
    PreEqualizeTrackBar->setObjectName("PreEqualizeTrackBar");
    PreEqualizeTrackBar->setRange(0, 100);
    static_cast<QGridLayout*>(PreEqualizeGrp->layout())->addWidget(PreEqualizeTrackBar, 1, 0, 1, 3);

    TGroup illumination(this, 1795, "IlluminationGrp");
    IlluminationGrp = illumination.box;
    GammaEdit = illumination.Edit(920, "GammaEdit", "(0=neutral)");
    BlackClipEdit = illumination.Edit(1037, "BlackClipEdit", percentile);
    WhiteClipEdit = illumination.Edit(444, "WhiteClipEdit", percentile);

    TGroup noise(this, 1794, "NoiseFilterGrp");
    NoiseFilterGrp = noise.box;
    EnableNoiseFilterCk = noise.Check(1426, "EnableNoiseFilterCk");
    NoiseFilterStrengthEdit = noise.Edit(1502, "NoiseFilterStrengthEdit", {});

    TGroup super(this, 1143, "SuperFilterGrp");
    SuperFilterGrp = super.box;
    EnableSuperFilterCk = super.Check(1426, "EnableSuperFilterCk");
    // Positions count hundredths: 120 stands for 1.2 and reads "(1.2)"; the end of the bar, 1500,
    // stands for 15.
    SuperFilterSfSdTb = super.TrackBar(TextColon(1142), "SuperFilterSfSdTb", 1500, SuperFilterSfSdLbl,
                                       [](int Position) { return Format("(%0.1f)", Position / 100.0); });
    // Hundredths again, but captioned as a percentage: a factor of 1.5 sits at 150 and reads
    // "(150%)".
    SuperFilterSfAmTb = super.TrackBar(Text(1102), "SuperFilterSfAmTb", 5000, SuperFilterSfAmLbl,
                                       [](int Position) { return Format("(%0.0f%%)", static_cast<double>(Position)); });
    SuperFilterThrTb = super.TrackBar(TextColon(1537), "SuperFilterThrTb", 255, SuperFilterThrLbl, PositionCaption);

    TGroup negative(this, 24, "NegativeGrp");
    NegativeGrp = negative.box;
    NegativeCk = negative.Check(1426, "NegativeCk");

    TGroup unsharp(this, 1793, "UnsharpFilterGrp");
    UnsharpFilterGrp = unsharp.box;
    UnsharpFilterEnabledCk = unsharp.Check(1426, "UnsharpFilterEnabledCk");
    UnsharpRadiusTb = unsharp.TrackBar(TextColon(1701), "UnsharpRadiusTb", 20, UnsharpRadiusLbl, PositionCaption);
    UnsharpAmountTb = unsharp.TrackBar(TextColon(1702), "UnsharpAmountTb", 10, UnsharpAmountLbl, PositionCaption);
    UnsharpThresholdTb =
        unsharp.TrackBar(TextColon(1537), "UnsharpThresholdTb", 255, UnsharpThresholdLbl, PositionCaption);

    TGroup median(this, 1184, "MedianFilterGrp");
    MedianFilterGrp = median.box;
    EnableMedianFilterCk = median.Check(1426, "EnableMedianFilterCk");

    DefaultBtn = new QPushButton(Text(139), this);
    DefaultBtn->setObjectName("DefaultBtn");
    // Only work_ and the controls change here; a caller's set receives the defaults when Take is
    // next called on it. Disabled controls are overwritten too.
    connect(DefaultBtn, &QPushButton::clicked, this, [this] {
        work_.ResetToDefaults();
        Fill();
    });

    auto* left = new QVBoxLayout;
    for (QWidget* group : {static_cast<QWidget*>(IlluminationGrp), static_cast<QWidget*>(PreEqualizeGrp),
                           static_cast<QWidget*>(SuppressCornersGrp), static_cast<QWidget*>(NegativeGrp),
                           static_cast<QWidget*>(MedianFilterGrp)})
        left->addWidget(group);
    // The stretch takes the spare height, so the groups stay together at the top when the two
    // columns differ in height.
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    for (QWidget* group : {static_cast<QWidget*>(NoiseFilterGrp), static_cast<QWidget*>(SuperFilterGrp),
                           static_cast<QWidget*>(UnsharpFilterGrp)})
        right->addWidget(group);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(DefaultBtn);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    // Stretch 1 gives extra height to the columns and leaves the button row at the bottom.
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
    Fill();
}

void TPreFiltersCfgView::Show(const TPreFiltersCfg& Cfg)
{
    work_.Assign(Cfg);
    Fill();
}

// Rounding drops fractions and a slider holds its value within its range, so a set can change by
// being shown and taken back. An UnsharpRadius of 2.4 sits at 2 and returns as 2; a SuperFilterSd
// of 20 asks for position 2000, is held at 1500 and returns as 15.
void TPreFiltersCfgView::Fill()
{
    const auto position = [](double Value) { return static_cast<int>(Round(Value)); };
    PreEqualizeCheck->setChecked(work_.EqualizeEnabled);
    PreEqualizeTrackBar->setValue(position(work_.EqualizeStrength));
    GammaEdit->setText(Q(FloatToStrDot(work_.Gamma)));
    BlackClipEdit->setText(Q(FloatToStrDot(work_.BlackClip)));
    WhiteClipEdit->setText(Q(FloatToStrDot(work_.WhiteClip)));
    EnableNoiseFilterCk->setChecked(work_.NoiseFilterEnabled);
    NoiseFilterStrengthEdit->setText(Q(FloatToStrDot(work_.NoiseRadius)));
    EnableSuperFilterCk->setChecked(work_.SuperFilterEnabled);
    SuperFilterSfSdTb->setValue(position(work_.SuperFilterSd * 100));
    SuperFilterSfAmTb->setValue(position(work_.SuperFilterAm * 100));
    SuperFilterThrTb->setValue(work_.SuperFilterThreshold);
    UnsharpFilterEnabledCk->setChecked(work_.UnsharpEnabled);
    UnsharpRadiusTb->setValue(position(work_.UnsharpRadius));
    UnsharpAmountTb->setValue(position(work_.UnsharpAmount));
    UnsharpThresholdTb->setValue(work_.UnsharpThreshold);
    NegativeCk->setChecked(work_.Negative);
    SuppressCornersCk->setChecked(work_.MaskEnabled);
    PlateInsetText->setText(Q(IntToStr(work_.MaskInset)));
    PlateRadiusText->setText(Q(IntToStr(work_.MaskRadius)));
    EnableMedianFilterCk->setChecked(work_.MedianEnabled);
    // A track bar already at its position sent no change: its label is set here.
    for (QSlider* bar : {SuperFilterSfSdTb, SuperFilterSfAmTb, SuperFilterThrTb, UnsharpRadiusTb, UnsharpAmountTb,
                         UnsharpThresholdTb})
        emit bar->valueChanged(bar->value());
}

// Reads the disabled controls as well. The first faulty value raises and the edits after it are
// not looked at. Fields without a control here, such as the set's Name, keep the value they had in
// Cfg.
void TPreFiltersCfgView::Take(TPreFiltersCfg& Cfg) const
{
    // Taken into a copy: a faulty value leaves every earlier one of Cfg as it was.
    TPreFiltersCfg taken = Cfg;
    taken.EqualizeEnabled = PreEqualizeCheck->isChecked();
    taken.EqualizeStrength = PreEqualizeTrackBar->value();
    taken.Gamma = EditNumber(GammaEdit);
    taken.BlackClip = EditNumber(BlackClipEdit);
    taken.WhiteClip = EditNumber(WhiteClipEdit);
    taken.NoiseFilterEnabled = EnableNoiseFilterCk->isChecked();
    taken.NoiseRadius = EditNumber(NoiseFilterStrengthEdit);
    taken.SuperFilterEnabled = EnableSuperFilterCk->isChecked();
    // Undoes the scaling of Fill: 120 becomes 1.2. The divisor has to be 100.0, since an integer
    // division would cut 120 to 1.
    taken.SuperFilterSd = SuperFilterSfSdTb->value() / 100.0;
    taken.SuperFilterAm = SuperFilterSfAmTb->value() / 100.0;
    taken.SuperFilterThreshold = SuperFilterThrTb->value();
    taken.UnsharpEnabled = UnsharpFilterEnabledCk->isChecked();
    taken.UnsharpRadius = UnsharpRadiusTb->value();
    taken.UnsharpAmount = UnsharpAmountTb->value();
    taken.UnsharpThreshold = UnsharpThresholdTb->value();
    taken.Negative = NegativeCk->isChecked();
    taken.MaskEnabled = SuppressCornersCk->isChecked();
    taken.MedianEnabled = EnableMedianFilterCk->isChecked();
    // Whole pixels: these two go straight to StrToInt without the comma handling of EditNumber, so
    // "2,5" is refused.
    taken.MaskInset = StrToInt(PlateInsetText->text().toStdString());
    taken.MaskRadius = StrToInt(PlateRadiusText->text().toStdString());
    // Reached only after every conversion has succeeded.
    Cfg = taken;
}

// False enables the controls again. Their contents are not touched, so Take still returns what
// Fill put there.
void TPreFiltersCfgView::SetWithoutIllumination(bool Value)
{
    // Disabling this box disables the check box and bar inside it; the illumination box itself
    // stays enabled and just its edits are switched.
    PreEqualizeGrp->setEnabled(!Value);
    for (QLineEdit* edit : {GammaEdit, BlackClipEdit, WhiteClipEdit}) edit->setEnabled(!Value);
}

}  // namespace orbenta
