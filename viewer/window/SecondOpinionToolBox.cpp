/*
 * Builds the tool box's controls and keeps them in step with two sources: the bound window's
 * record and display, and the display properties shared by the whole program. Clicks run the other
 * way: a handler writes the shared properties, then ApplyIfChanged repaints and adjusts which
 * boxes are enabled. UpdateView is the full refresh, run at construction, on a change of window
 * and after a cache rebuild; it ends in RefreshChecks and UpdateCounters. Groups are bits 2 to 4
 * of one mask and kinds bits 3 to 11 of another, so a kind's label sits at its number less 3.
 */
#include "viewer/window/SecondOpinionToolBox.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/LogCategories.h"
#include "model/records/PhotoData.h"
#include "model/records/SecondOpinionData.h"
#include "viewer/window/AnalysisOverlays.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/SoColors.h"

namespace orbenta {

namespace {

// Set by the constructor and cleared by the destructor, so it does not own the form.
TSecondOpinionToolBoxForm* OpenToolBox = nullptr;

constexpr int LevelTexts[4] = {1422, 2118, 1419, 2119};

QString Lang(int Id) { return QString::fromStdString(GetLangStr(Id)); }

}  // namespace

TSecondOpinionToolBoxForm* SecondOpinionToolBox() { return OpenToolBox; }

// Each control has the form or one of its children as parent, so Qt deletes them with the form and
// the destructor need not.
TSecondOpinionToolBoxForm::TSecondOpinionToolBoxForm(QWidget* Parent) : QWidget(Parent, Qt::Tool) {
    setObjectName("SecondOpinionToolBoxForm");
    setWindowTitle(QStringLiteral("Zezora Vidiviv"));
    auto Check = [this](const char* Name, int Text) {
        auto* Box = new QCheckBox(Lang(Text), this);
        Box->setObjectName(Name);
        return Box;
    };
    auto Label = [this](const char* Name, const QString& Text = {}) {
        auto* L = new QLabel(Text, this);
        L->setObjectName(Name);
        // Status and workstation texts come from the record; as plain text, a "<" in them is shown
        // and not taken for markup.
        L->setTextFormat(Qt::PlainText);
        return L;
    };
    PathologyCk = Check("PathologyCk", 2120);
    NonPathologyCk = Check("NonPathologyCk", 2125);
    MeasurementsCk = Check("MeasurementsCk", 2130);
    ToothPartsCk = Check("ToothPartsCk", 2131);
    CalculusCk = Check("CalculusCk", 2121);
    CariesCk = Check("CariesCk", 2122);
    NotableMarginCk = Check("NotableMarginCk", 2123);
    PeripiacalRadiolucencyCk = Check("PeripiacalRadiolucencyCk", 2124);
    BridgeCk = Check("BridgeCk", 2126);
    CrownCk = Check("CrownCk", 2127);
    FillingCk = Check("FillingCk", 2128);
    ImplantCk = Check("ImplantCk", 1571);
    RootCanalCk = Check("RootCanalCk", 2129);
    PathologyTxt = Label("PathologyTxt");
    NonPathologyTxt = Label("NonPathologyTxt");
    static const char* KindNames[9] = {"CalculusTxt", "CariesTxt", "NotableMarginTxt", "PeripiacalRadiolucencyTxt",
                                       "BridgeTxt",   "CrownTxt",  "FillingTxt",       "ImplantTxt",
                                       "RootCanalTxt"};
    for (int I = 0; I < 9; ++I) {
        KindTxt[I] = Label(KindNames[I]);
        KindTxt[I]->setMinimumWidth(28);
        KindTxt[I]->setAlignment(Qt::AlignCenter);
    }
    DetectionLevelGroup = new QGroupBox(QStringLiteral("Detection level"), this);
    DetectionLevelGroup->setObjectName("DetectionLevelGroup");
    auto* LevelBox = new QVBoxLayout(DetectionLevelGroup);
    for (int I = 0; I < 4; ++I) {
        DetectionLevelItems[I] = new QRadioButton(DetectionLevelGroup);
        LevelBox->addWidget(DetectionLevelItems[I]);
        // clicked is emitted for the user's action but not for setChecked, so RefreshChecks can
        // set the buttons and boxes without running these handlers.
        connect(DetectionLevelItems[I], &QRadioButton::clicked, this, [this, I] { DetectionLevelGroupClick(I); });
    }
    ImageLabel = Label("ImageLabel", Lang(14) + ":");
    ImageValueLabel = Label("ImageValueLabel");
    SoDataStatusLabel = Label("SoDataStatusLabel", Lang(318) + ":");
    SoDataStatusValueLabel = Label("SoDataStatusValueLabel");
    SoWorkstationLabel = Label("SoWorkstationLabel", Lang(993));
    SoWorkstationValueLabel = Label("SoWorkstationValueLabel");
    AnalyzeBtn = new QPushButton(Lang(432), this);
    AnalyzeBtn->setObjectName("AnalyzeBtn");
    UpdateCacheBtn = new QPushButton(Lang(2132), this);
    UpdateCacheBtn->setObjectName("UpdateCacheBtn");

    auto* Grid = new QGridLayout(this);
    int Row = 0;
    Grid->addWidget(PathologyCk, Row, 0);
    // The value in column 1 advances Row, so the check and its count share a row.
    Grid->addWidget(PathologyTxt, Row++, 1);
    QCheckBox* PathologyKinds[4] = {CalculusCk, CariesCk, NotableMarginCk, PeripiacalRadiolucencyCk};
    for (int I = 0; I < 4; ++I) {
        Grid->addWidget(PathologyKinds[I], Row, 0);
        Grid->addWidget(KindTxt[I], Row++, 1);
    }
    Grid->addWidget(NonPathologyCk, Row, 0);
    Grid->addWidget(NonPathologyTxt, Row++, 1);
    QCheckBox* Restorations[5] = {BridgeCk, CrownCk, FillingCk, ImplantCk, RootCanalCk};
    for (int I = 0; I < 5; ++I) {
        Grid->addWidget(Restorations[I], Row, 0);
        // The five restorations follow the four pathology kinds in KindTxt: ImplantCk, I = 3, gets
        // KindTxt[7], which counts kind 10.
        Grid->addWidget(KindTxt[4 + I], Row++, 1);
    }
    Grid->addWidget(MeasurementsCk, Row++, 0);
    Grid->addWidget(ToothPartsCk, Row++, 0);
    Grid->addWidget(DetectionLevelGroup, Row++, 0, 1, 2);
    for (auto [L, V] : {std::pair{ImageLabel, ImageValueLabel},
                        {SoDataStatusLabel, SoDataStatusValueLabel},
                        {SoWorkstationLabel, SoWorkstationValueLabel}}) {
        Grid->addWidget(L, Row, 0);
        Grid->addWidget(V, Row++, 1);
    }
    Grid->addWidget(AnalyzeBtn, Row, 0);
    Grid->addWidget(UpdateCacheBtn, Row, 1);

    connect(PathologyCk, &QCheckBox::clicked, this, [this] {
        SetGroupShown(PathologyCk, 2);
        ApplyIfChanged();
    });
    connect(NonPathologyCk, &QCheckBox::clicked, this, [this] {
        SetGroupShown(NonPathologyCk, 3);
        ApplyIfChanged();
    });
    connect(MeasurementsCk, &QCheckBox::clicked, this, [this] {
        SetGroupShown(MeasurementsCk, 4);
        ApplyIfChanged();
    });
    connect(ToothPartsCk, &QCheckBox::clicked, this, [this] {
        // Tooth parts have a flag of their own in the properties, not a bit in the group mask.
        GetSoAnnotationDisplayProperties().SetShowToothParts(ToothPartsCk->isChecked());
        ApplyIfChanged();
    });
    // This order must match KindTxt and the list in RefreshChecks, because the position alone
    // gives the kind: CalculusCk is 3 and RootCanalCk 11.
    QCheckBox* Kinds[9] = {CalculusCk, CariesCk,  NotableMarginCk, PeripiacalRadiolucencyCk, BridgeCk, CrownCk,
                           FillingCk,  ImplantCk, RootCanalCk};
    for (int I = 0; I < 9; ++I) {
        QCheckBox* Box = Kinds[I];
        connect(Box, &QCheckBox::clicked, this, [this, Box, I] {
            SetKindShown(Box, 3 + I);
            ApplyIfChanged();
        });
    }
    connect(AnalyzeBtn, &QPushButton::clicked, this, [this] { AnalyzeBtnClick(); });
    connect(UpdateCacheBtn, &QPushButton::clicked, this, [this] { UpdateCacheBtnClick(); });

    OpenToolBox = this;
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
    // No window is bound yet, so this clears the value labels, disables both buttons and takes the
    // checks from the shared properties.
    UpdateView();
}

TSecondOpinionToolBoxForm::~TSecondOpinionToolBoxForm() {
    // Saved here while the form is still whole; its child widgets go later, in the QWidget
    // destructor.
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
    // A form created after this one has already replaced the pointer, and its entry must stay.
    if (OpenToolBox == this) OpenToolBox = nullptr;
}

void TSecondOpinionToolBoxForm::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    // Qt sends ActivationChange on losing activation as well as on gaining it; only the gain sets
    // the cursor mode.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TSecondOpinionToolBoxForm::FormActivate() {
    if (window_) window_->SetCursorMode(TCursorMode::InSecondOpinion, true);
}

int TSecondOpinionToolBoxForm::DetectionLevelIndex() const {
    for (int I = 0; I < 4; ++I)
        if (DetectionLevelItems[I]->isChecked()) return I;
    // No button is checked.
    return -1;
}

// Both pointers are plain and not owned, and only this method changes them, so a bound window has
// to be unbound before it is destroyed.
void TSecondOpinionToolBoxForm::SetWindow(TO3BitmapWindow* Window) {
    if (Window == window_) return;
    window_ = Window;
    if (Window) {
        display_ = Window->SecondOpinionDisplay();
        Window->LoadSecondOpinionDisplay(false);
        // Asked after the load call, so the window is repainted only when there is a loaded
        // display to draw.
        if (display_ && display_->Loaded()) Window->InvalidateImage(false);
        Window->SetCursorMode(TCursorMode::InSecondOpinion, true);
    } else {
        display_ = nullptr;
    }
    UpdateView();
}

// Without a window, a record or analysis data on the record, the values are emptied and both
// buttons disabled; the checks and counters are refreshed in either case.
void TSecondOpinionToolBoxForm::UpdateView() {
    LogImage("Updating Zezora Vidiviv ToolBox", llTrace);
    TPhotoData* Record = window_ ? window_->PhotoData() : nullptr;
    const TSecondOpinionData* Data = Record ? Record->SecondOpinion.get() : nullptr;
    if (Data) {
        ImageValueLabel->setText(QString("v%1").arg(Record->VNumber));
        SoWorkstationValueLabel->setText(QString::fromStdString(Data->WorkStation));
        std::string Text;
        bool Struck = false;
        Data->GetFindingLabel(Text, Struck);
        SoDataStatusValueLabel->setText(QString::fromStdString(Text));
        // The font is set on every pass, with strike-out on or off, so a struck label does not
        // stay struck for the next image.
        QFont Font = SoDataStatusValueLabel->font();
        Font.setStrikeOut(Struck);
        SoDataStatusValueLabel->setFont(Font);
        // An error message is reachable only as the tool tip; the pointing hand shows that there
        // is one.
        const bool HasMessage = !Data->ErrorMessage.empty();
        SoDataStatusValueLabel->setToolTip(HasMessage ? QString::fromStdString(Data->ErrorMessage) : QString());
        SoDataStatusValueLabel->setCursor(HasMessage ? Qt::PointingHandCursor : Qt::ArrowCursor);
        const int State = int(Data->State);
        ISoUploadManager* Manager = GetSecondOpinionUploadManager();
        const bool Visible = Manager && Manager->IsLinkActive();
        AnalyzeBtn->setVisible(Visible);
        // Visible is false without a manager, so the && chain never reaches a null Manager. An
        // image already in the queue has an index of 0 or more and cannot be queued again from
        // here.
        AnalyzeBtn->setEnabled(Visible && State != 4 && Manager->CanAnalyze(*Record) &&
                               Manager->FindQueued(Record->ClinicId, Record->PatientId, Record->ImageId) < 0);
        UpdateCacheBtn->setEnabled(State == 4 || State == 6 || State == 7);
    } else {
        ImageValueLabel->clear();
        SoWorkstationValueLabel->clear();
        SoDataStatusValueLabel->clear();
        SoDataStatusValueLabel->setToolTip({});
        SoDataStatusValueLabel->setCursor(Qt::ArrowCursor);
        AnalyzeBtn->setEnabled(false);
        UpdateCacheBtn->setEnabled(false);
    }
    RefreshChecks();
    UpdateCounters();
}

// Copies the shared properties into the controls, which is needed because they can differ from
// what this form last showed.
void TSecondOpinionToolBoxForm::RefreshChecks() {
    const TSoAnnotionsDisplayProperties& P = GetSoAnnotationDisplayProperties();
    const QCheckBox* All[13] = {PathologyCk, NonPathologyCk, MeasurementsCk,  ToothPartsCk,
                                CalculusCk,  CariesCk,       NotableMarginCk, PeripiacalRadiolucencyCk,
                                BridgeCk,    CrownCk,        FillingCk,       ImplantCk,
                                RootCanalCk};
    for (const QCheckBox* Box : All) const_cast<QCheckBox*>(Box)->setEnabled(true);
    DetectionLevelGroup->setEnabled(true);
    PathologyCk->setChecked(P.VisibleGroups() & (1 << 2));
    NonPathologyCk->setChecked(P.VisibleGroups() & (1 << 3));
    MeasurementsCk->setChecked(P.VisibleGroups() & (1 << 4));
    ToothPartsCk->setChecked(P.ShowToothParts());
    QCheckBox* Kinds[9] = {CalculusCk, CariesCk,  NotableMarginCk, PeripiacalRadiolucencyCk, BridgeCk, CrownCk,
                           FillingCk,  ImplantCk, RootCanalCk};
    for (int I = 0; I < 9; ++I) Kinds[I]->setChecked(P.VisibleCategories() & (1 << (3 + I)));
    const int Level = P.DetectionLevel();
    // Levels 1, 2 and 4 select items 0, 1 and 3; level 3 and any unexpected value select item 2,
    // so one button is always checked.
    DetectionLevelItems[Level == 1 ? 0 : Level == 2 ? 1 : Level == 4 ? 3 : 2]->setChecked(true);
}

void TSecondOpinionToolBoxForm::UpdateCounters() {
    // Counters stays null unless a window, its record and its display are all there; each count
    // below then reads as 0.
    const TSoAnnotationsDisplayCounters* Counters = window_ && window_->PhotoData() && display_ ? &display_->Counters() : nullptr;
    for (int I = 0; I < 4; ++I) {
        // Levels count from 1, items from 0: with LevelCount[1] = 5 the first button's text ends
        // in "(5)", and with 0 it has no number.
        const int Count = Counters ? Counters->LevelCount[I + 1] : 0;
        DetectionLevelItems[I]->setText(Count > 0 ? QString("%1 (%2)").arg(Lang(LevelTexts[I])).arg(Count)
                                                  : Lang(LevelTexts[I]));
    }
    auto GroupText = [&](QLabel* Label, int Group) {
        const int Count = Counters ? Counters->GroupCount[Group] : 0;
        // A group without findings shows nothing, while the kinds below show a 0.
        Label->setText(Count > 0 ? QString::number(Count) : QString());
    };
    GroupText(PathologyTxt, 2);
    GroupText(NonPathologyTxt, 3);
    for (int I = 0; I < 9; ++I) {
        const int Kind = 3 + I;
        const int Count = Counters ? Counters->CategoryCount[Kind] : 0;
        QLabel* Label = KindTxt[I];
        Label->setText(QString::number(Count));
        // Starting from the form's palette drops the colour a previous image left on the label.
        QPalette P = palette();
        if (Count > 0) {
            // Shown opaque: the label's background has no picture under it.
            const TSoColor Back = Counters->CategoryColor[Kind] | 0xFF;
            P.setColor(QPalette::Window, SoColorToQColor(Back));
            P.setColor(QPalette::WindowText, SoColorToQColor(SoContrastColor(Back)));
            // A label does not paint its own background by default, so without this the finding's
            // colour would not appear.
            Label->setAutoFillBackground(true);
        } else {
            P.setColor(QPalette::Window, palette().color(QPalette::Button));
            P.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
            Label->setAutoFillBackground(false);
        }
        Label->setPalette(P);
    }
}

// Sets or clears one bit and leaves the others: with groups 0x1C, unchecking group 3 (0x08) stores
// 0x14. Callers follow with ApplyIfChanged.
void TSecondOpinionToolBoxForm::SetGroupShown(QCheckBox* Check, int Group) {
    TSoAnnotionsDisplayProperties& P = GetSoAnnotationDisplayProperties();
    const uint8_t Bit = uint8_t(1u << Group);
    P.SetVisibleGroups(Check->isChecked() ? P.VisibleGroups() | Bit : P.VisibleGroups() & ~Bit);
}

void TSecondOpinionToolBoxForm::SetKindShown(QCheckBox* Check, int Kind) {
    TSoAnnotionsDisplayProperties& P = GetSoAnnotationDisplayProperties();
    // Kinds reach 11, whose bit is 2048, so 8 bits as used for the groups would lose it.
    // Unchecking kind 4 turns 0x0FF8 into 0x0FE8.
    const uint16_t Bit = uint16_t(1u << Kind);
    P.SetVisibleCategories(Check->isChecked() ? P.VisibleCategories() | Bit : P.VisibleCategories() & ~Bit);
}

void TSecondOpinionToolBoxForm::DetectionLevelGroupClick(int Index) {
    // The inverse of the choice in RefreshChecks: items 0 to 3 give levels 1 to 4.
    GetSoAnnotationDisplayProperties().SetDetectionLevel(Index == 0 ? 1 : Index == 1 ? 2 : Index == 3 ? 4 : 3);
    ApplyIfChanged();
}

void TSecondOpinionToolBoxForm::ApplyIfChanged() {
    TSoAnnotionsDisplayProperties& P = GetSoAnnotationDisplayProperties();
    if (!P.Changed) return;
    // Cleared before the repaint, so a callback that leads back here finds nothing to do instead
    // of repainting again.
    P.Changed = false;
    RefreshDisplay();
    EnableRestorations();
    EnablePathologyKinds();
}

void TSecondOpinionToolBoxForm::RefreshDisplay() {
    // A handler takes over the repainting entirely; without one only the bound window is redrawn,
    // although the properties apply to all windows.
    if (OnPropertiesChanged) {
        OnPropertiesChanged(*this);
    } else if (window_) {
        window_->InvalidateImage(true);
    }
}

// The restoration boxes can be used only while their group, bit 3, is shown; their checks are
// kept, so showing the group again brings back the same choice.
void TSecondOpinionToolBoxForm::EnableRestorations() {
    const bool Shown = GetSoAnnotationDisplayProperties().VisibleGroups() & (1 << 3);
    for (QCheckBox* Box : {BridgeCk, CrownCk, FillingCk, ImplantCk, RootCanalCk}) Box->setEnabled(Shown);
}

// The same for the four pathology kinds, which depend on bit 2.
void TSecondOpinionToolBoxForm::EnablePathologyKinds() {
    const bool Shown = GetSoAnnotationDisplayProperties().VisibleGroups() & (1 << 2);
    for (QCheckBox* Box : {CalculusCk, CariesCk, NotableMarginCk, PeripiacalRadiolucencyCk}) Box->setEnabled(Shown);
}

void TSecondOpinionToolBoxForm::AnalyzeBtnClick() {
    TPhotoData* Record = window_ ? window_->PhotoData() : nullptr;
    ISoUploadManager* Manager = GetSecondOpinionUploadManager();
    // Checked again at the click, since the link or the record may have changed after UpdateView
    // last set the button.
    if (!Record || !Manager || !Manager->IsLinkActive()) return;
    const std::string PatientSrcID = ImageWindowHost ? ImageWindowHost->CurrentPatientSrcID() : std::string();
    Manager->AddImage(Record->ClinicId, Record->PatientId, PatientSrcID, Record->ImageId, Record->VNumber, true, true);
}

void TSecondOpinionToolBoxForm::UpdateCacheBtnClick() {
    TPhotoData* Record = window_ ? window_->PhotoData() : nullptr;
    if (!Record) return;
    // Relies on the record having analysis data, which is the condition under which UpdateView
    // enables this button.
    Record->SecondOpinion->RebuildResponseCache();
    // The order matters: the display is loaded from the rebuilt cache before the repaint and the
    // recount, and OnCacheUpdated comes last, when the form already shows the new result. display_
    // is not fetched again, so the window must keep the same display object.
    window_->LoadSecondOpinionDisplay(true);
    window_->InvalidateImage(false);
    UpdateView();
    if (OnCacheUpdated) OnCacheUpdated(*this);
}

}  // namespace orbenta
