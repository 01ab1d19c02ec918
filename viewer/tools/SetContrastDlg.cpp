/*
 * Turns three slider positions into the Shadow, Highlight and Gamma of an image's display record
 * and back again, so that the image follows each movement. SetWindow copies the record's values
 * into saved_, and LoadTrackBars places the bars from that copy. A moved bar goes through
 * ShowPositions and, while ready_ is set, through ApplyTrackBars, which writes the record and has
 * the window and thumbnail redrawn. Nothing is stored until OKBtnClick; any other way out passes
 * done, which writes saved_ back.
 */
#include "viewer/tools/SetContrastDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <limits>
#include <tuple>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/RtlMath.h"
#include "viewer/tools/ImageToolHost.h"
#include "viewer/tools/ToolTexts.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

using tool_texts::LangText;

// A vertical bar whose minimum is at the top.
QSlider* MakeVerticalSlider(QWidget* Parent, const char* Name, int32_t Min, int32_t Max) {
    auto* Bar = new QSlider(Qt::Vertical, Parent);
    Bar->setObjectName(Name);
    Bar->setRange(Min, Max);
    Bar->setInvertedAppearance(true);
    Bar->setInvertedControls(true);
    Bar->setMinimumHeight(150);
    return Bar;
}

QLineEdit* MakeValueEdit(QWidget* Parent, const char* Name) {
    auto* Edit = new QLineEdit(Parent);
    Edit->setObjectName(Name);
    Edit->setMaximumWidth(50);
    return Edit;
}

// Returned as double so that the divisions in ApplyTrackBars keep their fraction; with int
// operands 25 / 50 would be 0.
double Span(const QSlider& Bar) { return Bar.maximum() - Bar.minimum(); }

}  // namespace

TSetContrastDlg::TSetContrastDlg(IImageToolHost& Host, QWidget* Parent) : QDialog(Parent), host_(Host) {
    setObjectName("SetContrastDlg");
    setWindowTitle(LangText(195));
    contrasttb = MakeVerticalSlider(this, "contrasttb", 50, 100);
    brightnesstb = MakeVerticalSlider(this, "brightnesstb", 0, 100);
    gammatb = MakeVerticalSlider(this, "gammatb", -80, 80);
    contrastedit = MakeValueEdit(this, "contrastedit");
    brightnessedit = MakeValueEdit(this, "brightnessedit");
    gammaedit = MakeValueEdit(this, "gammaedit");
    resetbtn = new QPushButton(QIcon::fromTheme("edit-undo"), LangText(214), this);
    resetbtn->setObjectName("resetbtn");
    setmaxbtn = new QPushButton(LangText(197), this);
    setmaxbtn->setObjectName("setmaxbtn");
    OKBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), LangText(118), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QIcon::fromTheme("dialog-cancel"), LangText(119), this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton(QIcon::fromTheme("help-contents"), LangText(29), this);
    HelpBtn->setObjectName("HelpBtn");
    // The program's help pages are not bound yet.
    HelpBtn->setEnabled(false);

    for (QSlider* Bar : {contrasttb, brightnesstb, gammatb})
        connect(Bar, &QSlider::valueChanged, this, [this] {
            // The texts follow the bar even while values are being loaded, but the image is
            // touched only once ready_ is set. Without that test, placing the bars would write
            // half-loaded values into the record.
            ShowPositions();
            if (ready_) ApplyTrackBars();
        });
    // A typed value moves its bar as a drag does; a text that is no number shows the bar's again.
    for (QLineEdit* Edit : {contrastedit, brightnessedit, gammaedit})
        connect(Edit, &QLineEdit::editingFinished, this, [this, Edit] { TakeTypedValue(*Edit); });
    connect(resetbtn, &QPushButton::clicked, this, [this] { resetbtnClick(); });
    connect(setmaxbtn, &QPushButton::clicked, this, [this] { setmaxbtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* Bars = new QGridLayout;
    const std::array<std::tuple<QString, QSlider*, QLineEdit*>, 3> Columns = {{
        {LangText(193), contrasttb, contrastedit},
        {LangText(194), brightnesstb, brightnessedit},
        {QString::fromStdString(GetLangStrColon(1183)), gammatb, gammaedit},
    }};
    for (int32_t i = 0; i < static_cast<int32_t>(Columns.size()); ++i) {
        Bars->addWidget(new QLabel(std::get<0>(Columns[i]), this), 0, i, Qt::AlignHCenter);
        Bars->addWidget(std::get<1>(Columns[i]), 1, i, Qt::AlignHCenter);
        Bars->addWidget(std::get<2>(Columns[i]), 2, i, Qt::AlignHCenter);
    }
    auto* Buttons = new QVBoxLayout;
    for (QPushButton* Button : {OKBtn, CancelBtn, HelpBtn, resetbtn, setmaxbtn}) Buttons->addWidget(Button);
    Buttons->addStretch();
    auto* Layout = new QHBoxLayout(this);
    Layout->addLayout(Bars, 1);
    Layout->addLayout(Buttons);
    ShowPositions();
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

TPhotoData* TSetContrastDlg::Record() const { return window_ ? window_->PhotoData() : nullptr; }

void TSetContrastDlg::SetWindow(TO3BitmapWindow* Window) {
    window_ = Window;
    if (TPhotoData* Data = Record()) saved_ = Data->Display;
    LoadTrackBars();
}

// Inverts ApplyTrackBars. With Shadow 0.25 and Highlight 0.75 the contrast bar gets 100 - 0.5 * 50
// = 75 and the brightness bar 0.5 * 100 = 50. Values are rounded to whole bar steps and setValue
// clamps them to the range, so the bars can differ slightly from saved_.
void TSetContrastDlg::LoadTrackBars() {
    ready_ = false;
    const double S = saved_.Shadow;
    const double H = saved_.Highlight;
    contrasttb->setValue(static_cast<int32_t>(Round(contrasttb->maximum() - (1 - H + S) * Span(*contrasttb))));
    brightnesstb->setValue(static_cast<int32_t>(Round((H + S) / 2 * Span(*brightnesstb))));
    gammatb->setValue(static_cast<int32_t>(Round(saved_.Gamma * 10)));
    // Needed although valueChanged also writes the texts: a bar whose value stays the same sends
    // no signal.
    ShowPositions();
    ready_ = true;
}

// The texts count against the bars. Contrast shows 150 - value, so bar 100 reads 50; brightness
// shows 100 - value; a gamma bar at 15 reads -1.5 in the locale's notation.
void TSetContrastDlg::ShowPositions() {
    contrastedit->setText(QString::number(contrasttb->maximum() + contrasttb->minimum() - contrasttb->value()));
    brightnessedit->setText(QString::number(brightnesstb->maximum() - brightnesstb->value()));
    gammaedit->setText(QString::fromStdString(FormatFloat("0.#", -gammatb->value() / 10.0, LocaleNumberSeparators())));
}

void TSetContrastDlg::TakeTypedValue(QLineEdit& Edit) {
    // The inverse of ShowPositions; out of range, the bar stops at its end.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double typed = StrToFloatCommaDef(Edit.text().trimmed().toStdString(), nan);
    if (std::isnan(typed)) {
        ShowPositions();
        return;
    }
    if (&Edit == contrastedit)
        contrasttb->setValue(contrasttb->maximum() + contrasttb->minimum() - static_cast<int32_t>(Round(typed)));
    else if (&Edit == brightnessedit)
        brightnesstb->setValue(brightnesstb->maximum() - static_cast<int32_t>(Round(typed)));
    else
        gammatb->setValue(static_cast<int32_t>(Round(-typed * 10)));
    // Rewrites the text even if the bar did not move, for example when 75.4 is rounded to the
    // position the bar already had.
    ShowPositions();
}

void TSetContrastDlg::ApplyTrackBars() {
    TPhotoData* Data = Record();
    if (!Data) return;
    // A is the middle of the window and B half its width, both as fractions of the full range.
    // Brightness 50 and contrast 75 give A = 0.5 and B = (50 + 75 - 100) / 50 / 2 = 0.25, hence
    // Shadow 0.25 and Highlight 0.75. Contrast 50 makes B zero, so both ends meet.
    const double A = brightnesstb->value() / Span(*brightnesstb);
    const double B = ((contrasttb->minimum() + contrasttb->value() - contrasttb->maximum()) / Span(*contrasttb)) / 2;
    Data->Display.EnhanceType = 1;
    Data->Display.Shadow = A - B;
    Data->Display.Highlight = A + B;
    Data->Display.ParmC = 0;
    Data->Display.Gamma = gammatb->value() / 10.0;
    window_->UpdateEnhancement({}, true, false, appliedOnce_);
    appliedOnce_ = true;
    window_->update();
    host_.UpdateThumbImage(*window_);
}

// LoadTrackBars runs with ready_ off and so leaves the image alone; the explicit ApplyTrackBars
// brings it in line with the bars in a single pass.
void TSetContrastDlg::resetbtnClick() {
    LoadTrackBars();
    ApplyTrackBars();
}

void TSetContrastDlg::setmaxbtnClick() {
    // Held off so that three bar movements cause one update of the image, not up to three. The
    // result is Shadow 0, Highlight 1 and Gamma 0: contrast at 100, brightness at (100 + 1) / 2 =
    // 50 in whole numbers.
    ready_ = false;
    contrasttb->setValue(contrasttb->maximum());
    brightnesstb->setValue((brightnesstb->maximum() - brightnesstb->minimum() + 1) / 2);
    gammatb->setValue(0);
    ready_ = true;
    ApplyTrackBars();
}

void TSetContrastDlg::OKBtnClick() {
    if (Record()) {
        host_.UpdateThumbImage(*window_);
        host_.SaveImageChanges(*window_);
    }
    accept();
}

void TSetContrastDlg::done(int Result) {
    // Cancel and the close box alike: the image must not keep values that were never saved.
    if (Result != QDialog::Accepted) {
        if (TPhotoData* Data = Record()) {
            // Restores the whole display record, EnhanceType and ParmC included, exactly as
            // SetWindow found it and without the rounding of the bars.
            Data->Display = saved_;
            window_->UpdateEnhancement({}, true, false, true);
            host_.UpdateThumbImage(*window_);
        }
    }
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
    QDialog::done(Result);
}

}  // namespace orbenta
