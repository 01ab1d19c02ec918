/*
 * Edits the soft-tissue filter of the host's active image, writing each change straight into the
 * image record and storing it. The constructor loads the common defaults, lets the image's own
 * values override them and connects the signals last. From then on the three bars and the test
 * button all lead to Apply, which compares them with the record and saves only real differences.
 * done undoes those stored changes from saved_ and savedFilterOn_ unless the dialog was accepted.
 */
#include "viewer/tools/StFilterCfgForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <array>
#include <memory>
#include <tuple>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "imaging/dib/PhotoDisplayData.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/tools/ImageToolHost.h"
#include "viewer/tools/ToolTexts.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

using tool_texts::LangText;

// Returns null without a settings manager or when the manager gives no file; both callers then do
// nothing. The caller owns the returned object.
std::unique_ptr<TCustomIniFile> OpenCommonSettings() {
    return ObSettingsMgr ? ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFGLOBAL) : nullptr;
}

QSlider* MakeTrackBar(QWidget* Parent, const char* Name) {
    auto* Bar = new QSlider(Qt::Horizontal, Parent);
    Bar->setObjectName(Name);
    Bar->setRange(0, 100);
    return Bar;
}

QLabel* MakeValueLabel(QWidget* Parent, const char* Name) {
    auto* Label = new QLabel(Parent);
    Label->setObjectName(Name);
    Label->setTextFormat(Qt::PlainText);
    return Label;
}

}  // namespace

// Changes state shared by the whole process. Without a settings file the values already held there
// stay as they are.
void LoadStFilterDefaults() {
    const std::unique_ptr<TCustomIniFile> Ini = OpenCommonSettings();
    if (!Ini) return;
    TPhotoDataSettings& Defaults = PhotoDataSettings();
    Defaults.StFilterThreshold = Ini->ReadInteger(StFilterSection, "Threshold", 35);
    Defaults.StFilterArea = Ini->ReadInteger(StFilterSection, "Area", 30);
    Defaults.StFilterEffect = Ini->ReadInteger(StFilterSection, "Effect", 60);
}

TStFilterCfgForm::TStFilterCfgForm(IImageToolHost& Host, QWidget* Parent) : QDialog(Parent), host_(Host) {
    setObjectName("StFilterCfgForm");
    setWindowTitle(LangText(1534));
    ThresholdTrackBar = MakeTrackBar(this, "ThresholdTrackBar");
    AreaTrackBar = MakeTrackBar(this, "AreaTrackBar");
    EffectTrackBar = MakeTrackBar(this, "EffectTrackBar");
    ThresholdValueLabel = MakeValueLabel(this, "ThresholdValueLabel");
    AreaValueLabel = MakeValueLabel(this, "AreaValueLabel");
    EffectValueLabel = MakeValueLabel(this, "EffectValueLabel");
    TestStFilterBtn = new QPushButton(LangText(1536), this);
    TestStFilterBtn->setObjectName("TestStFilterBtn");
    TestStFilterBtn->setCheckable(true);
    SetDefaultBtn = new QPushButton(QIcon::fromTheme("document-save"), LangText(505), this);
    SetDefaultBtn->setObjectName("SetDefaultBtn");
    OkBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), LangText(118), this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QIcon::fromTheme("dialog-cancel"), LangText(119), this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton(QIcon::fromTheme("help-contents"), LangText(29), this);
    HelpBtn->setObjectName("HelpBtn");
    // The program's help pages are not bound yet.
    HelpBtn->setEnabled(false);

    auto* Bars = new QGridLayout;
    const std::array<std::tuple<QString, QSlider*, QLabel*>, 3> Rows = {{
        {QString::fromStdString(GetLangStrColon(1537)), ThresholdTrackBar, ThresholdValueLabel},
        {QString::fromStdString(GetLangStrColon(1538)), AreaTrackBar, AreaValueLabel},
        {LangText(1102), EffectTrackBar, EffectValueLabel},
    }};
    for (int32_t i = 0; i < static_cast<int32_t>(Rows.size()); ++i) {
        Bars->addWidget(new QLabel(std::get<0>(Rows[i]), this), i, 0);
        Bars->addWidget(std::get<1>(Rows[i]), i, 1);
        Bars->addWidget(std::get<2>(Rows[i]), i, 2);
    }
    Bars->setColumnStretch(1, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(TestStFilterBtn);
    Buttons->addWidget(SetDefaultBtn);
    Buttons->addStretch();
    Buttons->addWidget(OkBtn);
    Buttons->addWidget(CancelBtn);
    Buttons->addWidget(HelpBtn);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Bars);
    Layout->addLayout(Buttons);
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);

    LoadStFilterDefaults();
    // While this is set, Apply writes the labels and returns before it reaches the record, so
    // opening the dialog stores nothing.
    updating_ = true;
    const TPhotoDataSettings& Defaults = PhotoDataSettings();
    // The defaults go in first, so the bars hold usable values when there is no active image and
    // SetDefaultBtn can still store them.
    ThresholdTrackBar->setValue(Defaults.StFilterThreshold);
    AreaTrackBar->setValue(Defaults.StFilterArea);
    EffectTrackBar->setValue(Defaults.StFilterEffect);
    window_ = host_.GetActiveImageWindow();
    if (TPhotoData* Data = Record()) {
        // Taken before any change can be made, since done relies on this copy. The filter switch
        // is a flag outside Display and therefore needs its own field.
        savedFilterOn_ = Data->GetFlag(PhotoFlagStFilter);
        saved_ = Data->Display;
        TestStFilterBtn->setChecked(savedFilterOn_);
        ThresholdTrackBar->setValue(saved_.StFilterThreshold);
        AreaTrackBar->setValue(saved_.StFilterArea);
        EffectTrackBar->setValue(saved_.StFilterEffect);
    }
    // Called directly because the signals are not connected yet; it fills the value labels.
    Apply();
    updating_ = false;

    for (QSlider* Bar : {ThresholdTrackBar, AreaTrackBar, EffectTrackBar})
        connect(Bar, &QSlider::valueChanged, this, [this] { Apply(); });
    connect(TestStFilterBtn, &QPushButton::toggled, this, [this] { Apply(); });
    connect(SetDefaultBtn, &QPushButton::clicked, this, [this] { SetDefaultBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TPhotoData* TStFilterCfgForm::Record() const { return window_ ? window_->PhotoData() : nullptr; }

// Refreshes the labels in every case, then brings the record in line with the controls. Switching
// on stores the flag and the three bar values; moving a bar while on stores the values; switching
// off clears the flag and still takes the bar values along.
void TStFilterCfgForm::Apply() {
    ThresholdValueLabel->setText(QString("(%1)").arg(ThresholdTrackBar->value()));
    AreaValueLabel->setText(QString("(%1)").arg(AreaTrackBar->value()));
    EffectValueLabel->setText(QString("(%1)").arg(EffectTrackBar->value()));
    TPhotoData* Data = Record();
    if (updating_ || !Data) return;
    const bool On = TestStFilterBtn->isChecked();
    const bool FilterOn = Data->GetFlag(PhotoFlagStFilter);
    // Values of a switched-off filter are not taken over until it is switched on.
    if (!On && !FilterOn) return;
    // Skips the costly part when the controls already match the record, so an unchanged state is
    // neither redrawn nor saved again.
    const bool Changed = On != FilterOn || ThresholdTrackBar->value() != Data->Display.StFilterThreshold ||
                         AreaTrackBar->value() != Data->Display.StFilterArea ||
                         EffectTrackBar->value() != Data->Display.StFilterEffect;
    if (!Changed) return;
    // The record is complete before UpdateEnhancement is called, because none of the new values
    // are passed to that call.
    Data->Display.StFilterThreshold = ThresholdTrackBar->value();
    Data->Display.StFilterArea = AreaTrackBar->value();
    Data->Display.StFilterEffect = EffectTrackBar->value();
    Data->SetFlag(PhotoFlagStFilter, On);
    window_->UpdateEnhancement({}, true, false, false);
    host_.UpdateThumbImage(*window_);
    host_.UpdateFilterChecks();
    host_.SaveImageChanges(*window_);
    // Tells done that the stored record differs from the one at opening, so Cancel has to save
    // once more after restoring it.
    storedChanges_ = true;
    host_.RepaintMainWindow();
}

// Stores what the bars show, whether or not the filter is switched on. This is independent of OK
// and Cancel: done does not take it back. PhotoDataSettings() receives the values when
// LoadStFilterDefaults next runs, as it does each time this dialog is created.
void TStFilterCfgForm::SetDefaultBtnClick() {
    const std::unique_ptr<TCustomIniFile> Ini = OpenCommonSettings();
    if (!Ini) return;
    Ini->WriteInteger(StFilterSection, "Threshold", ThresholdTrackBar->value());
    Ini->WriteInteger(StFilterSection, "Area", AreaTrackBar->value());
    Ini->WriteInteger(StFilterSection, "Effect", EffectTrackBar->value());
    Ini->UpdateFile();
}

void TStFilterCfgForm::done(int Result) {
    TPhotoData* Data = Record();
    if (Result != QDialog::Accepted && Data) {
        // Display and the flag go back together before the update, so image, thumbnail and filter
        // marks all show the state at opening.
        Data->Display = saved_;
        Data->SetFlag(PhotoFlagStFilter, savedFilterOn_);
        window_->UpdateEnhancement({}, true, false, false);
        host_.UpdateThumbImage(*window_);
        host_.UpdateFilterChecks();
        // What was stored while the bars moved is put back too.
        if (storedChanges_) host_.SaveImageChanges(*window_);
    }
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
    QDialog::done(Result);
}

}  // namespace orbenta
