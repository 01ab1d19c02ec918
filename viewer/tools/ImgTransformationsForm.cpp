/*
 * Lets the user adjust the grey-level transformation of the bound image with live preview.
 * InitData binds a window and its record, remembers the record's display settings and loads them
 * into the controls; each user change then runs through UpdateHistAndImage, which writes the
 * settings into the record and refreshes graph and image. The record is thus already changed
 * before OK, which stores it, while any other way of closing puts the remembered settings back.
 * Access to the record goes through Record(), which fails once the window shows another one.
 */
#include "viewer/tools/ImgTransformationsForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/RtlMath.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/tools/AutoContrast.h"
#include "viewer/tools/ConfigOptContrastCfgForm.h"
#include "viewer/tools/DibPaletteEntries.h"
#include "viewer/tools/ImageToolHost.h"
#include "viewer/tools/O3ImgHistG.h"
#include "viewer/tools/ToolTexts.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

// The dialog constructed last, or null. It is set at the end of the constructor and cleared by the
// destructor.
TImgTransformationsForm* ImgTransformationsForm = nullptr;

namespace {

using tool_texts::LangText;

// The position in this list is the button id and also the EnhanceType stored in the record, so
// reordering the names would change the meaning of saved images.
const std::array<const char*, 8> TransformationNames = {
    "None", "Linear", "Uniform", "S-curve", "Exponential", "Rayleigh", "Hyp. Cube Root", "Hyp. Logarithmic"};

constexpr int32_t HistogramBins = 256;

QScrollBar* MakeScrollBar(QWidget* Parent, const char* Name, int32_t Min, int32_t Max) {
    auto* Bar = new QScrollBar(Qt::Horizontal, Parent);
    Bar->setObjectName(Name);
    Bar->setRange(Min, Max);
    // A page step is a twentieth of the range, 500 for 0 to 10000, and at least 1 for very short
    // ranges.
    Bar->setPageStep(std::max(1, (Max - Min) / 20));
    return Bar;
}

QLineEdit* MakeShowEdit(QWidget* Parent, const char* Name) {
    auto* Edit = new QLineEdit(Parent);
    Edit->setObjectName(Name);
    Edit->setReadOnly(true);
    Edit->setMaximumWidth(60);
    return Edit;
}

void Show(QLineEdit& Edit, const char* Pattern, double Value) {
    Edit.setText(QString::fromStdString(FormatFloat(Pattern, Value, LocaleNumberSeparators())));
    // Repaints at once instead of waiting for the event loop, so the number is visible before the
    // image update that may follow in the same call.
    Edit.repaint();
}

}  // namespace

TImgTransformationsForm::TImgTransformationsForm(IImageToolHost& Host, TProgramSettings& Settings,
                                                 const TSharedImageSettings& Shared, QWidget* Parent)
    : QDialog(Parent), host_(Host), settings_(Settings), shared_(Shared) {
    setObjectName("ImgTransformationsForm");
    // Closing deletes the dialog, so it must be created with new, and callers must not keep using
    // their pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(LangText(1581));

    TransformationGrp = new QGroupBox(this);
    TransformationGrp->setObjectName("TransformationGrp");
    TransformationButtons = new QButtonGroup(this);
    auto* Kinds = new QVBoxLayout(TransformationGrp);
    for (int32_t i = 0; i < static_cast<int32_t>(TransformationNames.size()); ++i) {
        auto* Item = new QRadioButton(TransformationNames[i], TransformationGrp);
        Item->setObjectName(QString("TransformationItem%1").arg(i));
        TransformationButtons->addButton(Item, i);
        Kinds->addWidget(Item);
    }
    // Linear is preselected, matching what InitData offers for an image without a transformation.
    TransformationButtons->button(1)->setChecked(true);

    BlackSb = MakeScrollBar(this, "BlackSb", 0, LevelScale);
    WhiteSb = MakeScrollBar(this, "WhiteSb", 0, LevelScale);
    ParmCSb = MakeScrollBar(this, "ParmCSb", 0, 10000);
    GammaSb = MakeScrollBar(this, "GammaSb", -4000, 4000);
    BlackEdit = MakeShowEdit(this, "BlackEdit");
    WhiteEdit = MakeShowEdit(this, "WhiteEdit");
    ParmCEdit = MakeShowEdit(this, "ParmCEdit");
    GammaEdit = MakeShowEdit(this, "GammaEdit");
    IgnoreBlackWhiteCk = new QCheckBox("Ignore 0 and 255", this);
    IgnoreBlackWhiteCk->setObjectName("IgnoreBlackWhiteCk");
    IgnoreBlackWhiteCk->setChecked(true);
    IgnoreMaxCk = new QCheckBox("Ignore maximum", this);
    IgnoreMaxCk->setObjectName("IgnoreMaxCk");
    IgnoreMaxCk->setChecked(true);
    IgnoreBlackQCk = new QCheckBox("Ignore black 1/4", this);
    IgnoreBlackQCk->setObjectName("IgnoreBlackQCk");
    AutoFindLinearBtn = new QPushButton("Auto-find linear", this);
    AutoFindLinearBtn->setObjectName("AutoFindLinearBtn");
    ConfigureBtn = new QPushButton(QIcon::fromTheme("preferences-system"), QString::fromStdString(GetLangStrDots(296)), this);
    ConfigureBtn->setObjectName("ConfigureBtn");
    OkBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), LangText(118), this);
    OkBtn->setObjectName("OkBtn");
    // Stays disabled until InitData has bound an image.
    OkBtn->setEnabled(false);
    CancelBtn = new QPushButton(QIcon::fromTheme("dialog-cancel"), LangText(119), this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton(QIcon::fromTheme("help-contents"), LangText(29), this);
    HelpBtn->setObjectName("HelpBtn");
    // The program's help pages are not bound yet.
    HelpBtn->setEnabled(false);
    ImgHist = new TO3ImgHist(this);
    ImgHist->setObjectName("ImgHist");
    ImgHist->setMinimumSize(260, 160);

    // Connected after the ranges and initial checks are set, so building the dialog triggers no
    // update. valueChanged also fires when code moves a bar, which is why ControlChanged looks at
    // updating_.
    for (QScrollBar* Bar : {BlackSb, WhiteSb, ParmCSb, GammaSb})
        connect(Bar, &QScrollBar::valueChanged, this, [this] { ControlChanged(); });
    // idClicked reports clicks and not setChecked, so selecting a button in InitData causes no
    // update.
    connect(TransformationButtons, &QButtonGroup::idClicked, this, [this] { ControlChanged(); });
    for (QCheckBox* Box : {IgnoreBlackWhiteCk, IgnoreMaxCk, IgnoreBlackQCk})
        connect(Box, &QCheckBox::clicked, this, [this] { IgnoreBlackWhiteCkClick(); });
    connect(AutoFindLinearBtn, &QPushButton::clicked, this, [this] { AutoFindLinearBtnClick(); });
    connect(ConfigureBtn, &QPushButton::clicked, this, [this] { ConfigureBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* Levels = new QGridLayout;
    const std::array<std::pair<QString, std::pair<QScrollBar*, QLineEdit*>>, 4> Rows = {{
        {QString::fromStdString(GetLangStrColon(1037)), {BlackSb, BlackEdit}},
        {QString::fromStdString(GetLangStrColon(444)), {WhiteSb, WhiteEdit}},
        {"C:", {ParmCSb, ParmCEdit}},
        {QString::fromStdString(GetLangStrColon(920)), {GammaSb, GammaEdit}},
    }};
    for (int32_t i = 0; i < static_cast<int32_t>(Rows.size()); ++i) {
        Levels->addWidget(new QLabel(Rows[i].first, this), i, 0);
        Levels->addWidget(Rows[i].second.first, i, 1);
        Levels->addWidget(Rows[i].second.second, i, 2);
    }
    Levels->setColumnStretch(1, 1);
    auto* Options = new QVBoxLayout;
    Options->addWidget(IgnoreBlackWhiteCk);
    Options->addWidget(IgnoreMaxCk);
    Options->addWidget(IgnoreBlackQCk);
    Options->addWidget(AutoFindLinearBtn);
    Options->addWidget(ConfigureBtn);
    Options->addStretch();
    auto* Top = new QHBoxLayout;
    Top->addWidget(TransformationGrp);
    Top->addWidget(ImgHist, 1);
    Top->addLayout(Options);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(OkBtn);
    Buttons->addWidget(CancelBtn);
    Buttons->addWidget(HelpBtn);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Top, 1);
    Layout->addLayout(Levels);
    Layout->addLayout(Buttons);

    ImgTransformationsForm = this;
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

TImgTransformationsForm::~TImgTransformationsForm() {
    // A newer dialog may have registered itself in the meantime; its pointer must survive the
    // deletion of this one.
    if (ImgTransformationsForm == this) ImgTransformationsForm = nullptr;
}

// Yields the bound record while the window still shows it, otherwise null. If the window has moved
// on to another photo, the comparison fails, and the remembered settings are not written into the
// wrong record.
TPhotoData* TImgTransformationsForm::Record() const
{
    return window_ && photo_ != nullptr && window_->PhotoData() == photo_ ? window_->PhotoData() : nullptr;
}

void TImgTransformationsForm::InitData(TO3BitmapWindow* Window, bool RestoreFirst) {
    // This must come before the rebinding below, since the restore works on the old window, record
    // and saved_.
    if (RestoreFirst) RestoreSaved();
    LogImage("Histogram: InitData: Setting UI elements.", llInfo);
    TPhotoData* Shown = Window ? Window->PhotoData() : nullptr;
    // The markers of the last automatic search stay when the same image is bound again; for
    // another image they would be meaningless.
    if (Window != window_ || Shown != photo_) ClearMarkers();
    window_ = Shown ? Window : nullptr;
    photo_ = Shown;
    // Each setValue below can fire ControlChanged, which would write half-loaded control values
    // into the record.
    updating_ = true;
    if (TPhotoData* Data = Record()) {
        // This is the state that closing without OK returns to.
        saved_ = Data->Display;
        // An image without a transformation is offered the linear one.
        const int32_t Kind = saved_.EnhanceType == 0 ? 1 : saved_.EnhanceType;
        if (QAbstractButton* Item = TransformationButtons->button(Kind)) Item->setChecked(true);
        BlackSb->setValue(static_cast<int32_t>(Round(saved_.Shadow * LevelScale)));
        WhiteSb->setValue(static_cast<int32_t>(Round(saved_.Highlight * LevelScale)));
        ParmCSb->setValue(static_cast<int32_t>(Round(saved_.ParmC * ParmCScale)));
        // The bar runs opposite to Gamma: a Gamma of 0.5 puts it at minus half of GammaScale.
        // UpdateHistAndImage negates again when reading it back, so both places must keep the
        // sign.
        GammaSb->setValue(static_cast<int32_t>(Round(-saved_.Gamma * GammaScale)));
    }
    ComputeHistogram();
    updating_ = false;
    // Binding only shows the image's settings; they are written when the user moves a control.
    UpdateHistAndImage(false);
    OkBtn->setEnabled(window_ != nullptr);
}

// Releases the image while the dialog stays open, undoing changes that were not applied. The
// restore and the graph update need the binding, so it is dropped last; once unbound,
// UpdateHistAndImage would not hand the emptied histogram to the graph.
void TImgTransformationsForm::Detach() {
    RestoreSaved();
    histogram_.clear();
    distribution_.clear();
    maximum_ = 0;
    ClearMarkers();
    UpdateHistAndImage(false);
    window_ = nullptr;
    photo_ = nullptr;
    OkBtn->setEnabled(false);
}

void TImgTransformationsForm::ApplyToImage() {
    TPhotoData* Data = Record();
    if (!Data) return;
    // Moves the restore point to the current settings, so a later cancel goes back to here and not
    // to the state at binding.
    saved_ = Data->Display;
    host_.UpdateThumbImage(*window_);
    host_.RepaintMainWindow();
    host_.SaveImageChanges(*window_);
}

void TImgTransformationsForm::RestoreSaved() {
    TPhotoData* Data = Record();
    if (!Data) return;
    Data->Display = saved_;
    // The record alone does not change the picture; the window has to recompute its enhancement
    // from the restored settings.
    window_->UpdateEnhancement({}, true, false, false);
}

void TImgTransformationsForm::ClearMarkers() {
    smoothed_.clear();
    // -1 stands for no marker, because 0 is a valid bin.
    bandCentre_ = -1;
    bandWidth_ = 0;
    whiteMarker_ = -1;
    peakBin_ = -1;
    peakValue_ = 0;
}

void TImgTransformationsForm::ComputeHistogram() {
    // Cleared first, so each early return below leaves an empty histogram; AutoFindLinearBtnClick
    // relies on that to detect a missing image.
    histogram_.clear();
    distribution_.clear();
    maximum_ = 0;
    if (!Record()) return;
    HGLOBAL Handle = window_->GetOrgDibHandle();
    if (!Handle) return;
    const void* Dib = GlobalLock(Handle);
    if (!Dib) return;
    TDibHistogramOptions Options;
    Options.IgnoreMaximum = IgnoreMaxCk->isChecked();
    Options.IgnoreBlackQuarter = IgnoreBlackQCk->isChecked();
    Options.Ignore0And255 = IgnoreBlackWhiteCk->isChecked();
    TDibHistogram Result = GetDibPaletteEntries(Dib, Options);
    // The result owns its counts, so the DIB can be unlocked before they are moved into the
    // members.
    GlobalUnlock(Handle);
    histogram_ = std::move(Result.Counts);
    distribution_ = std::move(Result.Distribution);
    maximum_ = Result.Maximum;
}

// Reads the controls, shows their values and refreshes the graph. With Write set, it also stores
// the values in the record and updates the image; without it, the graph shows the settings the
// record already has.
void TImgTransformationsForm::UpdateHistAndImage(bool Write) {
    TPhotoData* Data = Record();
    if (!Data) {
        ImgHist->update();
        return;
    }
    LogImage("Histogram: UpdateHistAndImage: Using UI elements.", llInfo);
    const double Black = static_cast<double>(BlackSb->value()) / LevelScale;
    const double White = static_cast<double>(WhiteSb->value()) / LevelScale;
    const double Gamma = -static_cast<double>(GammaSb->value()) / GammaScale;
    const double ParmC = static_cast<double>(ParmCSb->value()) / ParmCScale;
    Show(*BlackEdit, "#0.##", Black);
    Show(*WhiteEdit, "#0.##", White);
    Show(*ParmCEdit, "#0.##", ParmC);
    // Shows the value in the direction of the bar, so moving it right raises the number while the
    // stored Gamma falls.
    Show(*GammaEdit, "#0.#", -Gamma);
    if (Write) {
        LogImage("Histogram: UpdateHistAndImage: Setting Parms from UI elements.", llInfo);
        // checkedId is -1 when no button is checked; that is stored as 0, "None".
        Data->Display.EnhanceType = std::max(0, TransformationButtons->checkedId());
        Data->Display.Shadow = Black;
        Data->Display.Highlight = White;
        Data->Display.ParmC = ParmC;
        Data->Display.Gamma = Gamma;
    }
    TImgHistData Shown;
    // Copied after the write above, so the graph draws the new settings and not the previous ones.
    Shown.Display = Data->Display;
    Shown.Histogram = histogram_;
    Shown.WhiteMarker = whiteMarker_;
    Shown.BandWidth = bandWidth_;
    Shown.BandCentre = bandCentre_;
    Shown.PeakValue = peakValue_;
    Shown.PeakBin = peakBin_;
    Shown.Smoothed = smoothed_;
    Shown.Distribution = distribution_;
    Shown.Maximum = maximum_;
    ImgHist->SetData(Shown);
    if (Write) {
        // The last argument is false for the first write of this dialog and true for later ones,
        // since the flag is set afterwards and not reset on rebinding.
        window_->UpdateEnhancement(distribution_, true, false, appliedOnce_);
        window_->update();
        appliedOnce_ = true;
    }
}

void TImgTransformationsForm::ControlChanged() {
    if (!updating_) UpdateHistAndImage(true);
}

// The options change the counts and with them the distribution the image is mapped through, so the
// histogram is recomputed before the image is updated.
void TImgTransformationsForm::IgnoreBlackWhiteCkClick() {
    ComputeHistogram();
    UpdateHistAndImage(true);
}

void TImgTransformationsForm::AutoFindLinearBtnClick() {
    if (histogram_.empty()) return;
    ComputeHistogram();
    // The recomputation can come back empty, and the scaling below is valid for 256 bins alone.
    if (histogram_.size() != HistogramBins) return;
    TAutoContrastResult Found = AutoFindLinearContrast(histogram_, maximum_, AutoContrastOptionsOf(settings_, shared_));
    smoothed_ = std::move(Found.Smoothed);
    bandCentre_ = Found.BandCentre;
    bandWidth_ = Found.BandWidth;
    whiteMarker_ = Found.WhiteMarker;
    peakBin_ = Found.PeakBin;
    peakValue_ = Found.PeakValue;
    // Without the flag, each bar moved would update the image with a mix of old and new values;
    // one update follows when all four are set.
    updating_ = true;
    // Converts a bin number to the bar's scale: bin 64 of 256 lands at a quarter of LevelScale,
    // which is read back as a level of 0.25.
    BlackSb->setValue(Found.Black * LevelScale / HistogramBins);
    WhiteSb->setValue(Found.White * LevelScale / HistogramBins);
    ParmCSb->setValue(0);
    GammaSb->setValue(static_cast<int32_t>(Round(-Found.Gamma * GammaScale)));
    updating_ = false;
    UpdateHistAndImage(true);
}

// The record already holds the settings from the last control change, so what remains is
// refreshing the thumbnail and main window and saving. Accepting keeps done() from restoring.
void TImgTransformationsForm::OkBtnClick() {
    if (Record()) {
        host_.UpdateThumbImage(*window_);
        host_.RepaintMainWindow();
        host_.SaveImageChanges(*window_);
    }
    accept();
}

void TImgTransformationsForm::ConfigureBtnClick() {
    TConfigOptContrastCfgForm Config(settings_, this);
    // Runs modally and triggers no new search; the options are read again at the next automatic
    // search.
    Config.exec();
}

void TImgTransformationsForm::done(int Result) {
    // Cancel, Escape and the window's close button arrive here as a rejection. The restore needs
    // the binding and so must precede the resets below.
    if (Result != QDialog::Accepted) RestoreSaved();
    // Closed, the dialog holds on to no image.
    window_ = nullptr;
    photo_ = nullptr;
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
    QDialog::done(Result);
}

}  // namespace orbenta
