/*
 * Edits the default image enhancement kept in one section of an ini file. Execute loads the set,
 * shows it in the controls, runs the dialog and, after OK, reads the controls back and saves them.
 * Sharpen, smoothe and the four lettered filters exclude one another through their toggle
 * handlers, while the other three toggles combine freely. A shared flag silences these handlers
 * while the code itself sets buttons.
 */
#include "viewer/tools/DefImgCfgDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "viewer/tools/ToolTexts.h"

namespace orbenta {

namespace {

using tool_texts::LangText;
using tool_texts::ShortHint;

// A hint's short part without its key in brackets: the button's own text.
QString ButtonText(int32_t Id) { return ShortHint(Id).section(" (", 0, 0); }

QToolButton* MakeToggle(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint) {
    auto* Button = new QToolButton(Parent);
    Button->setObjectName(Name);
    Button->setCheckable(true);
    Button->setText(Text);
    Button->setToolTip(Hint);
    return Button;
}

QSpinBox* MakePercent(QWidget* Parent, const char* Name) {
    auto* Box = new QSpinBox(Parent);
    Box->setObjectName(Name);
    // A spin box clamps what it is given, so a stored value outside 0 to 100 is shown, and after
    // OK saved, as the nearest limit.
    Box->setRange(0, 100);
    return Box;
}

}  // namespace

TDefImgCfgDlg::TDefImgCfgDlg(TProgramSettings& Settings, QWidget* Parent) : QDialog(Parent), settings_(Settings) {
    setObjectName("DefImgCfgDlg");
    setWindowTitle(LangText(834));
    DefBEdit = MakePercent(this, "DefBEdit");
    DefCEdit = MakePercent(this, "DefCEdit");
    SharpenBtn = MakeToggle(this, "SharpenBtn", ButtonText(339), ShortHint(339));
    SmootheBtn = MakeToggle(this, "SmootheBtn", ButtonText(63), ShortHint(63));
    const std::array<const char*, 4> Letters = {"A", "B", "C", "D"};
    for (int32_t i = 0; i < 4; ++i) {
        // The four filter names are consecutive texts, 1159 to 1162, and must stay in the order of
        // the letters.
        const QString Hint = LangText(1158) + " " + LangText(1159 + i);
        // Object names count from 1 but the array from 0: Sf1Btn is SfBtns[0], letter A. The
        // temporary string lives until the call has returned, so c_str() stays valid for it.
        SfBtns[i] = MakeToggle(this, ("Sf" + std::to_string(i + 1) + "Btn").c_str(), Letters[i], Hint);
    }
    HsContrastBtn = MakeToggle(this, "HsContrastBtn", LangText(1163), LangText(1163));
    // This button and the next two get no toggle handler, so they can be on together with any
    // other filter.
    MfBtn = MakeToggle(this, "MfBtn", "M", LangText(1184) + " " + LangText(1185));
    EmbBtn = MakeToggle(this, "EmbBtn", "E", LangText(1292) + " " + LangText(1293));
    OkBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), LangText(118), this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QIcon::fromTheme("dialog-cancel"), LangText(119), this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton(QIcon::fromTheme("help-contents"), LangText(29), this);
    HelpBtn->setObjectName("HelpBtn");
    // The program's help pages are not bound yet.
    HelpBtn->setEnabled(false);

    // The toggled signal also fires when code changes a button, not just on a click, which is why
    // the handlers test updating_.
    for (QToolButton* Button : {SharpenBtn, SmootheBtn})
        connect(Button, &QToolButton::toggled, this, [this, Button] { SharpenBtnClick(Button); });
    for (QToolButton* Button : SfBtns)
        connect(Button, &QToolButton::toggled, this, [this, Button] { Sf1BtnClick(Button); });
    // OK needs no check of its own, because the spin boxes can hold nothing but numbers in range.
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* Fields = new QGridLayout;
    Fields->addWidget(new QLabel(LangText(193), this), 0, 0);
    Fields->addWidget(DefCEdit, 0, 1);
    Fields->addWidget(new QLabel(LangText(194), this), 1, 0);
    Fields->addWidget(DefBEdit, 1, 1);
    Fields->addWidget(new QLabel(LangText(836), this), 2, 0);
    Fields->addWidget(SharpenBtn, 2, 1);
    Fields->addWidget(new QLabel(LangText(837), this), 3, 0);
    Fields->addWidget(SmootheBtn, 3, 1);
    auto* Filters = new QHBoxLayout;
    for (QToolButton* Button : SfBtns) Filters->addWidget(Button);
    Filters->addSpacing(12);
    Filters->addWidget(MfBtn);
    Filters->addWidget(EmbBtn);
    Filters->addWidget(HsContrastBtn);
    Filters->addStretch();
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(OkBtn);
    Buttons->addWidget(CancelBtn);
    Buttons->addWidget(HelpBtn);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Fields);
    Layout->addLayout(Filters);
    Layout->addLayout(Buttons);
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

bool TDefImgCfgDlg::Execute(TCustomIniFile& Ini, const std::string& Section) {
    // The controls are filled anew at each call, so edits from an earlier cancelled run do not
    // show up again.
    FormShow(LoadDefaultEnhancement(Ini, Section, settings_));
    if (exec() != QDialog::Accepted) return false;
    // Values changes after OK alone; a cancelled dialog leaves it and the ini section as they
    // were.
    Values = Edited();
    SaveDefaultEnhancement(Ini, Section, Values, settings_);
    return true;
}

void TDefImgCfgDlg::FormShow(const TDefaultEnhancement& Set) {
    // With the handlers silenced the set appears exactly as loaded. Otherwise a set holding both
    // sharpen and a lettered filter would lose one of them while being shown.
    updating_ = true;
    DefBEdit->setValue(Set.Brightness);
    DefCEdit->setValue(Set.Contrast);
    SharpenBtn->setChecked(Set.Sharpen);
    SmootheBtn->setChecked(Set.Smoothe);
    // A SuperFilter of -1 matches no index and leaves all four buttons up; 2 presses C.
    for (int32_t i = 0; i < 4; ++i) SfBtns[i]->setChecked(Set.SuperFilter == i);
    HsContrastBtn->setChecked(Set.OptimalContrast);
    MfBtn->setChecked(Set.MedianFilter);
    EmbBtn->setChecked(Set.EmbossFilter);
    updating_ = false;
}

void TDefImgCfgDlg::SharpenBtnClick(QToolButton* Button) {
    // Releasing a button returns here and changes nothing else, so it is possible to have none of
    // the group pressed.
    if (updating_ || !Button->isChecked()) return;
    // The releases below emit toggled themselves; the flag makes those nested calls return at
    // once.
    updating_ = true;
    (Button == SharpenBtn ? SmootheBtn : SharpenBtn)->setChecked(false);
    for (QToolButton* Sf : SfBtns) Sf->setChecked(false);
    updating_ = false;
}

// Pressing B while sharpen is on releases sharpen as well as A, C and D; the pressed button itself
// is skipped.
void TDefImgCfgDlg::Sf1BtnClick(QToolButton* Button) {
    if (updating_ || !Button->isChecked()) return;
    updating_ = true;
    for (QToolButton* Sf : SfBtns)
        if (Sf != Button) Sf->setChecked(false);
    SharpenBtn->setChecked(false);
    SmootheBtn->setChecked(false);
    updating_ = false;
}

TDefaultEnhancement TDefImgCfgDlg::Edited() const {
    TDefaultEnhancement V;
    V.Brightness = DefBEdit->value();
    V.Contrast = DefCEdit->value();
    V.SuperFilter = -1;
    // The loop ends at the first pressed button, so C alone gives 2, and -1 remains when none is
    // pressed.
    for (int32_t i = 0; i < 4 && V.SuperFilter < 0; ++i)
        if (SfBtns[i]->isChecked()) V.SuperFilter = i;
    V.Sharpen = SharpenBtn->isChecked();
    V.Smoothe = SmootheBtn->isChecked();
    V.OptimalContrast = HsContrastBtn->isChecked();
    V.MedianFilter = MfBtn->isChecked();
    V.EmbossFilter = EmbBtn->isChecked();
    // No control shows this value, so OK saves it as false whatever the loaded set held.
    V.EnhanceFilter = false;
    return V;
}

void TDefImgCfgDlg::done(int Result) {
    // Runs for OK and Cancel alike, since QDialog ends both through done. The placement is saved
    // before the base class hides the window.
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
    QDialog::done(Result);
}

}  // namespace orbenta
