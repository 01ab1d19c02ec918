/*
 * Edits one scanner profile in a dialog and keeps the list of profiles in step with it.
 * DefToControls fills the form and ControlsToDef reads it back, either into a scratch copy
 * (default, learn, test scan) or, on OK, into the profile itself. Learn and test scan both run
 * through the shared TWAIN manager, whose images come back to ImageArrived; learning_ decides
 * there whether an image fills the form or goes to the preview. The three functions at the end
 * add, edit and delete list entries and report the resulting row, or -1 when nothing was changed.
 */
#include "capture/scan/ScannerDefForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "capture/scan/Ob3TwainManager.h"
#include "capture/scan/ScanPreview.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/ui/DropDownCombo.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr int32_t ProfileCaptionText = 890;
constexpr int32_t NoScannerNameText = 891;
constexpr int32_t DuplicateNameText = 812;
constexpr int32_t EmptyNameText = 813;
constexpr int32_t UntitledText = 543;

// The driver models as the list shows them, each with its number.
struct TDriverModelEntry {
    const char* Name;
    uint8_t Number;
};
// The order here is only the display order. The number travels as item data, so a profile with
// model 6 selects the fourth entry, and a new model can be inserted anywhere without disturbing
// stored profiles.
constexpr TDriverModelEntry DriverModels[] = {
    {"Generic", 0}, {"ScanWizard", 1},       {"Genius", 2},  {"AGFA Fotolook", 6},
    {"AGFA ScanWise", 3}, {"HP Presisionscan", 4}, {"ScanRom", 5}, {"Epson Pro", 7},
};

// The exposure scale a model reads brightness and contrast in.
int32_t ExposureScaleOfModel(uint8_t Model)
{
    // The result is an index into ExposureScaleCb: Genius gets "0 .. 1000", ScanRom "-100 ..
    // +100", AgfaFotolook "1..254" and the others "-1000 .. +1000". Reordering that list means
    // changing these numbers too.
    switch (static_cast<TTwainDriverModel>(Model)) {
    case TTwainDriverModel::Genius: return 2;
    case TTwainDriverModel::ScanRom: return 1;
    case TTwainDriverModel::AgfaFotolook: return 3;
    default: return 0;
    }
}

QComboBox* ListOf(QWidget* Parent, const char* Name, std::initializer_list<const char*> Entries)
{
    auto* list = new QComboBox(Parent);
    list->setObjectName(Name);
    for (const char* entry : Entries) list->addItem(entry);
    return list;
}

QLineEdit* EditOf(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    return edit;
}

QCheckBox* CheckOf(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* check = new QCheckBox(Caption, Parent);
    check->setObjectName(Name);
    return check;
}

// At most two decimals are shown, and OK reads the shown text back, so a stored 0.125 does not
// survive an edit with all its digits.
QString DecimalText(double Value) { return QString::fromStdString(FormatFloatDot("0.##", Value)); }

std::string TextOf(const QLineEdit* Edit) { return Edit->text().toStdString(); }

// A decimal of an edit, written with "," or "."; EConvertError otherwise.
double DecimalOf(const QLineEdit* Edit)
{
    std::string text = TextOf(Edit);
    // "2,54" and "2.54" both reach StrToFloat as "2.54".
    std::replace(text.begin(), text.end(), ',', '.');
    return StrToFloat(text);
}

// The entry at Index when the list has it; the list stays as it is otherwise.
void SelectIndex(QComboBox* List, int32_t Index)
{
    // An out-of-range value in a stored profile therefore shows as the entry already selected, in
    // a new dialog the first, and OK stores that one.
    if (Index >= 0 && Index < List->count()) List->setCurrentIndex(Index);
}

}  // namespace

// Def is held by reference and has to outlive the dialog. OldName is the name the list knows it
// by, empty for a profile that is not in the list yet.
TScannerDefDlg::TScannerDefDlg(QWidget* Owner, TScannerDef& Def, const std::string& OldName)
    : QDialog(Owner), def_(Def), oldName_(OldName), manager_(TOb3TwainManager::Instance())
{
    setObjectName("ScannerDefDlg");
    setWindowTitle(LangText(ProfileCaptionText));
    if (ObSettingsMgr != nullptr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);

    NameEdit = EditOf(this, "NameEdit");
    auto* scanners = new TDropDownCombo(this);
    scanners->setObjectName("ScannerNameCb");
    scanners->setEditable(true);
    // The sources are asked for only when the list is opened; until then a name can be typed or
    // kept as stored.
    scanners->OnDropDown = [this] { ScannerNameDropDown(); };
    ScannerNameCb = scanners;
    MainMenuCk = CheckOf(this, "MainMenuCk", "Main menu");
    DocumentViewCk = CheckOf(this, "DocumentViewCk", "Document view");
    InputWindowCk = CheckOf(this, "InputWindowCk", "Input window");
    UseUiCk = CheckOf(this, "UseUiCk", "Use scanner window");
    KeepOpenCk = CheckOf(this, "KeepOpenCk", "Keep scanner window open");
    SetParametersCk = CheckOf(this, "SetParametersCk", "Set parameters");
    DriverModelCb = new QComboBox(this);
    DriverModelCb->setObjectName("DriverModelCb");
    for (const TDriverModelEntry& model : DriverModels) DriverModelCb->addItem(model.Name, model.Number);
    PixelTypeCb = ListOf(this, "PixelTypeCb", {"Monochrome", "Grayscale", "Color"});
    ResolutionEdit = EditOf(this, "ResolutionEdit");
    ContrastEdit = EditOf(this, "ContrastEdit");
    BrightnessEdit = EditOf(this, "BrightnessEdit");
    ExposureScaleLabel = new QLabel("Exposure scale", this);
    ExposureScaleLabel->setObjectName("ExposureScaleLabel");
    ExposureScaleCb = ListOf(this, "ExposureScaleCb", {"-1000 .. +1000", "-100 .. +100", "0 .. 1000", "1..254"});
    GammaEdit = EditOf(this, "GammaEdit");
    // "Default" stands for -1 in the profile, here and in the light path list, so index and stored
    // value differ by one.
    AutoBrightCb = ListOf(this, "AutoBrightCb", {"Default", "Off", "On"});
    LightPathCb = ListOf(this, "LightPathCb", {"Default", "Reflective", "Transparent"});
    RotationCb = ListOf(this, "RotationCb", {"None", "90", "180", "270"});
    MirrorCb = ListOf(this, "MirrorCb", {"None", "In X", "In Y", "In X and Y"});
    XferMechCb = ListOf(this, "XferMechCb", {"Native", "Memory"});
    AreaGrp = new QGroupBox("Active area", this);
    AreaGrp->setObjectName("AreaGrp");
    NoFrameCk = CheckOf(AreaGrp, "NoFrameCk", "Disable");
    UnitsCb = ListOf(AreaGrp, "UnitsCb", {"Inch", "Pixels", "Centimeters"});
    FrameLeftEdit = EditOf(AreaGrp, "FrameLeftEdit");
    FrameTopEdit = EditOf(AreaGrp, "FrameTopEdit");
    FrameRightEdit = EditOf(AreaGrp, "FrameRightEdit");
    FrameBottomEdit = EditOf(AreaGrp, "FrameBottomEdit");
    LearnBtn = DialogButton("document-scan", "Learn...", "LearnBtn", this);
    LearnAreaBtn = DialogButton("document-scan", "Learn area...", "LearnAreaBtn", AreaGrp);
    TestScanBtn = DialogButton("document-preview", "Test scan...", "TestScanBtn", this);
    AsDefaultBtn = DialogButton("document-save", "As default", "AsDefaultBtn", this);

    auto* form = new QFormLayout;
    form->addRow(new QLabel("Name:", this), NameEdit);
    form->addRow(new QLabel("Scanner:", this), ScannerNameCb);
    // The boxes exclude: a checked one sets its bit in ScannerUsage, and a profile with no bit set
    // is barred from none of the three places.
    auto* usage = new QGroupBox("Don't use in:", this);
    usage->setObjectName("UsageGrp");
    auto* usageLayout = new QHBoxLayout(usage);
    for (QCheckBox* check : {MainMenuCk, DocumentViewCk, InputWindowCk}) {
        check->setParent(usage);
        usageLayout->addWidget(check);
    }
    auto* settings = new QFormLayout;
    settings->addRow(new QLabel("Driver model", this), DriverModelCb);
    settings->addRow(new QLabel("Image format", this), PixelTypeCb);
    settings->addRow(new QLabel("Resolution", this), ResolutionEdit);
    settings->addRow(new QLabel("Contrast", this), ContrastEdit);
    settings->addRow(new QLabel("Brightness", this), BrightnessEdit);
    settings->addRow(ExposureScaleLabel, ExposureScaleCb);
    settings->addRow(new QLabel("Gamma", this), GammaEdit);
    settings->addRow(new QLabel("Auto brightness", this), AutoBrightCb);
    settings->addRow(new QLabel("Light path", this), LightPathCb);
    settings->addRow(new QLabel("Rotation", this), RotationCb);
    settings->addRow(new QLabel("Mirror", this), MirrorCb);
    settings->addRow(new QLabel("Transfer", this), XferMechCb);
    auto* area = new QGridLayout(AreaGrp);
    area->addWidget(NoFrameCk, 0, 0);
    area->addWidget(UnitsCb, 0, 1);
    const std::pair<const char*, QLineEdit*> edges[] = {
        {"Left", FrameLeftEdit}, {"Top", FrameTopEdit}, {"Right", FrameRightEdit}, {"Bottom", FrameBottomEdit}};
    for (int i = 0; i < 4; ++i) {
        // Two edges per row, each a label and its edit: Left (i = 0) takes columns 0 and 1 of row
        // 1, Top columns 2 and 3, and Right (i = 2) starts row 2.
        area->addWidget(new QLabel(edges[i].first, AreaGrp), 1 + i / 2, 2 * (i % 2));
        area->addWidget(edges[i].second, 1 + i / 2, 2 * (i % 2) + 1);
    }
    area->addWidget(LearnAreaBtn, 3, 3);
    auto* actions = new QHBoxLayout;
    for (QPushButton* button : {LearnBtn, TestScanBtn, AsDefaultBtn}) actions->addWidget(button);
    actions->addStretch();
    QDialogButtonBox* buttons = OkCancelButtons(*this);
    OKBtn = buttons->findChild<QPushButton*>("OKBtn");
    CancelBtn = buttons->findChild<QPushButton*>("CancelBtn");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(usage);
    for (QCheckBox* check : {UseUiCk, KeepOpenCk, SetParametersCk}) layout->addWidget(check);
    layout->addLayout(settings);
    layout->addWidget(AreaGrp);
    layout->addLayout(actions);
    layout->addWidget(buttons);

    // toggled also fires when the code changes a box, so filling the form runs UpdateEnabling
    // several times. It only sets enabled states and changes no value, so that does not matter.
    connect(SetParametersCk, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(NoFrameCk, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(ScannerNameCb, &QComboBox::editTextChanged, this, [this] { UpdateEnabling(); });
    // activated fires on a user's choice only. With currentIndexChanged, DefToControls would
    // trigger the handler and could replace the profile's stored exposure scale by the model's.
    connect(DriverModelCb, &QComboBox::activated, this, [this] { DriverModelCbSelect(); });
    connect(AsDefaultBtn, &QPushButton::clicked, this, [this] { AsDefaultBtnClick(); });
    connect(LearnBtn, &QPushButton::clicked, this, [this] { LearnBtnClick(); });
    connect(LearnAreaBtn, &QPushButton::clicked, this, [this] { LearnBtnClick(); });
    connect(TestScanBtn, &QPushButton::clicked, this, [this] { TestScanBtnClick(); });

    // Comes last because it writes to every control and the connected handlers read several of
    // them.
    DefToControls(def_);
}

// The manager is shared and lives on after the dialog. Its callbacks hold this, so they are
// cleared here; otherwise a later image or state change would call into a destroyed dialog.
TScannerDefDlg::~TScannerDefDlg()
{
    delete preview_.data();
    manager_.OnImage = nullptr;
    manager_.OnStateChange = nullptr;
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
}

void TScannerDefDlg::DefToControls(const TScannerDef& Def)
{
    NameEdit->setText(QString::fromStdString(Def.Name));
    ScannerNameCb->setEditText(QString::fromStdString(Def.ScannerName));
    MainMenuCk->setChecked((Def.ScannerUsage & (1u << ScanUsageMainWindow)) != 0);
    DocumentViewCk->setChecked((Def.ScannerUsage & (1u << ScanUsageDocumentView)) != 0);
    InputWindowCk->setChecked((Def.ScannerUsage & (1u << ScanUsageInputForm)) != 0);
    UseUiCk->setChecked(Def.UseUi);
    KeepOpenCk->setChecked(Def.KeepOpen);
    SetParametersCk->setChecked(Def.SetParameters);
    const int model = DriverModelCb->findData(Def.TwainDriver);
    // A model number missing from the table shows as "Generic", and OK then stores 0 for it.
    DriverModelCb->setCurrentIndex(model >= 0 ? model : 0);
    SelectIndex(PixelTypeCb, Def.PixelType);
    ResolutionEdit->setText(QString::number(Def.Resolution));
    ContrastEdit->setText(QString::number(Def.Contrast));
    BrightnessEdit->setText(QString::number(Def.Brightness));
    SelectIndex(ExposureScaleCb, Def.ExposureScale);
    GammaEdit->setText(DecimalText(Def.Gamma));
    // -1 selects "Default", 0 "Off" and 1 "On"; ControlsToDef subtracts the one again.
    SelectIndex(AutoBrightCb, Def.AutoBright + 1);
    SelectIndex(LightPathCb, Def.LightPath + 1);
    SelectIndex(RotationCb, Def.Rotation);
    SelectIndex(MirrorCb, Def.Mirror);
    // Any value but 0 shows as "Memory" and is read back as 1.
    SelectIndex(XferMechCb, Def.XferMech != 0 ? 1 : 0);
    NoFrameCk->setChecked(Def.NoFrame);
    SelectIndex(UnitsCb, Def.Units);
    FrameLeftEdit->setText(DecimalText(Def.FrameLeft));
    FrameTopEdit->setText(DecimalText(Def.FrameTop));
    FrameRightEdit->setText(DecimalText(Def.FrameRight));
    FrameBottomEdit->setText(DecimalText(Def.FrameBottom));
    // Needed although the boxes signal their changes: a box that already had the right state sends
    // no signal.
    UpdateEnabling();
}

// Works on a copy that is assigned only at the end, so a bad number leaves Into exactly as it was.
// Starting from Into also keeps whatever the form has no control for.
bool TScannerDefDlg::ControlsToDef(TScannerDef& Into)
{
    TScannerDef def = Into;
    def.Name = TextOf(NameEdit);
    def.ScannerName = ScannerNameCb->currentText().toStdString();
    // Only a warning: the profile is still accepted without a scanner name, unlike one without a
    // name of its own, which OKBtnClick refuses.
    if (def.ScannerName.empty()) ShowWarningMsg(GetLangStr(NoScannerNameText));
    def.ScannerUsage = static_cast<uint8_t>((MainMenuCk->isChecked() ? 1u << ScanUsageMainWindow : 0u) |
                                            (DocumentViewCk->isChecked() ? 1u << ScanUsageDocumentView : 0u) |
                                            (InputWindowCk->isChecked() ? 1u << ScanUsageInputForm : 0u));
    def.UseUi = UseUiCk->isChecked();
    def.KeepOpen = KeepOpenCk->isChecked();
    def.SetParameters = SetParametersCk->isChecked();
    def.TwainDriver = static_cast<uint8_t>(DriverModelCb->currentData().toInt());
    def.PixelType = PixelTypeCb->currentIndex();
    def.ExposureScale = ExposureScaleCb->currentIndex();
    def.AutoBright = AutoBrightCb->currentIndex() - 1;
    def.LightPath = LightPathCb->currentIndex() - 1;
    def.Rotation = RotationCb->currentIndex();
    def.Mirror = MirrorCb->currentIndex();
    def.XferMech = XferMechCb->currentIndex();
    def.NoFrame = NoFrameCk->isChecked();
    def.Units = UnitsCb->currentIndex();
    // The typed numbers come last, as only they can fail. The first one that cannot be converted
    // shows its message and ends the reading; the false result keeps the dialog open on OK and
    // stops a learn, test scan or save as default.
    try {
        def.Resolution = StrToInt(TextOf(ResolutionEdit));
        def.Contrast = StrToInt(TextOf(ContrastEdit));
        def.Brightness = StrToInt(TextOf(BrightnessEdit));
        def.Gamma = DecimalOf(GammaEdit);
        def.FrameLeft = DecimalOf(FrameLeftEdit);
        def.FrameTop = DecimalOf(FrameTopEdit);
        def.FrameRight = DecimalOf(FrameRightEdit);
        def.FrameBottom = DecimalOf(FrameBottomEdit);
    } catch (const EConvertError& e) {
        ShowErrorMsg(e.what());
        return false;
    }
    Into = def;
    return true;
}

// Derives every enabled state from the current controls, so it can be called at any time and in
// any order. Disabled controls keep their values, and ControlsToDef reads them all the same.
void TScannerDefDlg::UpdateEnabling()
{
    LearnBtn->setEnabled(!ScannerNameCb->currentText().isEmpty());
    const bool set = SetParametersCk->isChecked();
    // Image format and transfer are left out on purpose of this list: they stay editable whether
    // or not parameters are set.
    for (QWidget* control : std::initializer_list<QWidget*>{ResolutionEdit, ContrastEdit, BrightnessEdit, GammaEdit,
                                                            AutoBrightCb, LightPathCb, RotationCb, MirrorCb, AreaGrp,
                                                            DriverModelCb})
        control->setEnabled(set);
    // Only the generic model leaves the scale to the user; for the others DriverModelCbSelect has
    // picked it.
    const bool generic = DriverModelCb->currentData().toInt() == static_cast<int>(TTwainDriverModel::Generic);
    ExposureScaleCb->setEnabled(set && generic);
    ExposureScaleLabel->setEnabled(set && generic);
    // These controls sit inside AreaGrp, and Qt keeps a child disabled while its parent is.
    // Without "Set parameters" they stay gray even when frame is true here.
    const bool frame = !NoFrameCk->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{FrameLeftEdit, FrameTopEdit, FrameRightEdit, FrameBottomEdit, UnitsCb})
        control->setEnabled(frame);
}

void TScannerDefDlg::DriverModelCbSelect()
{
    // Replaces any scale chosen before, also on a return to "Generic", which starts again at
    // "-1000 .. +1000".
    ExposureScaleCb->setCurrentIndex(ExposureScaleOfModel(static_cast<uint8_t>(DriverModelCb->currentData().toInt())));
    UpdateEnabling();
}

void TScannerDefDlg::ScannerNameDropDown()
{
    // Not used again, but it has to be a named variable: a temporary would be released at once
    // instead of at the end of the method.
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    std::vector<std::string> names;
    manager_.GetSourceNames(ScannerNameCb, names);
    // clear() empties the edit line too, and the first added item would then take its place. The
    // text is saved here and put back after the list is filled, so opening the list never changes
    // the chosen scanner.
    const QString typed = ScannerNameCb->currentText();
    ScannerNameCb->clear();
    for (const std::string& name : names) ScannerNameCb->addItem(QString::fromStdString(name));
    ScannerNameCb->setEditText(typed);
}

// Checks the name, then stores the form. Every refusal returns without closing, so the user can
// correct the entry.
void TScannerDefDlg::OKBtnClick()
{
    const std::string name = TextOf(NameEdit);
    const TObjStringList& list = ScannerDefList();
    const int taken = list.IndexOf(name);
    // An unchanged name passes without a look at the list. A changed one is refused only if the
    // entry found belongs to another profile: renaming "Flatbed" to an existing "Feeder" fails.
    // For a new profile oldName_ is empty, so any name already in the list is refused.
    if (name != oldName_ && taken >= 0 && list.Objects(taken) != &def_) {
        ShowErrorMsg(GetLangStr(DuplicateNameText) + ": " + name);
        return;
    }
    if (name.empty()) {
        ShowErrorMsg(GetLangStr(EmptyNameText));
        return;
    }
    // Calls the base class's done directly; the override would lead back here without end.
    if (ControlsToDef(def_)) QDialog::done(Accepted);
}

// QDialog's accept() ends up here, so OK cannot close the dialog past the checks in OKBtnClick.
// Other results, such as Cancel, close it at once and leave the profile untouched.
void TScannerDefDlg::done(int Result)
{
    if (Result == Accepted) {
        OKBtnClick();
        return;
    }
    QDialog::done(Result);
}

void TScannerDefDlg::AsDefaultBtnClick()
{
    // A copy, so that saving the default does not already change the edited profile. The name
    // saved with it has no effect on new profiles, as AddScannerDefByDialog sets its own.
    TScannerDef def = def_;
    if (!ControlsToDef(def)) return;
    SaveScannerDefDefault(def);
}

// Opens the scanner's own window and takes over the settings the user scans with. From the form
// only the scanner name is passed on, yet all its numbers must be readable, because ControlsToDef
// reads the whole form.
void TScannerDefDlg::LearnBtnClick()
{
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    TScannerDef def = def_;
    if (!ControlsToDef(def)) return;
    manager_.ShowUI = true;
    manager_.AfterImagesTransferredAction = TAfterImagesTransferredAction::aitNone;
    manager_.SourceName = def.ScannerName;
    manager_.UseScanSettings = false;
    manager_.OnImage = [this](THvxTwainManager&, HGLOBAL Dib) { ImageArrived(Dib); };
    // The scanner window was closed or the source disabled: learning is over.
    manager_.OnStateChange = [this](THvxTwainManager&, TTwainState Old, TTwainState New) {
        // Acts only on the step down across tsSourceEnabled; changes among the higher states, as
        // between two images, leave learning on.
        if (Old >= TTwainState::tsSourceEnabled && New < TTwainState::tsSourceEnabled) learning_ = false;
    };
    // Set before Acquire, so that even the first image finds it.
    learning_ = true;
    manager_.Acquire(this);
}

void TScannerDefDlg::TestScanBtnClick()
{
    // Scans with the form as it stands, including changes not yet confirmed by OK; the profile
    // itself is not written.
    TScannerDef def = def_;
    if (!ControlsToDef(def)) return;
    // A learn may still be on; without this the test image would be freed and its settings written
    // into the form instead of being shown.
    learning_ = false;
    manager_.OnImage = [this](THvxTwainManager&, HGLOBAL Dib) { ImageArrived(Dib); };
    QWidget* mainWindow = parentWidget() != nullptr ? parentWidget()->window() : this;
    StartScanWithDef(manager_, def, mainWindow);
}

// Owns Dib on both paths: learning frees it, otherwise the preview takes it over. learning_ stays
// set, so each further image of the same session fills the form again and the last one wins.
void TScannerDefDlg::ImageArrived(HGLOBAL Dib)
{
    if (learning_) {
        // Only the settings the scan was made with are wanted.
        GlobalFree(Dib);
        THvxScannerProfile learned;
        manager_.ReadScanSettings(learned);
        ShowLearnedSettings(learned);
        return;
    }
    if (preview_ == nullptr) {
        preview_ = new Tscanpreviewdlg(this);
        // Closing the preview deletes it, and preview_ is then null again, so the next image opens
        // a new one. While it stays open, later images replace the one it shows.
        preview_->setAttribute(Qt::WA_DeleteOnClose);
    }
    preview_->ShowScan(Dib);
}

// Fills only the controls that have a learned counterpart; contrast, brightness, exposure scale,
// rotation and mirror keep what they had. Nothing reaches the profile before OK.
void TScannerDefDlg::ShowLearnedSettings(const THvxScannerProfile& Learned)
{
    // Black and white is entry 0 and RGB entry 2; every other pixel type, not just gray, becomes
    // "Grayscale".
    SelectIndex(PixelTypeCb, Learned.PixelType == TWPT_BW ? 0 : Learned.PixelType == TWPT_RGB ? 2 : 1);
    ResolutionEdit->setText(QString::number(Learned.Resolution));
    GammaEdit->setText(DecimalText(Learned.Gamma));
    SelectIndex(AutoBrightCb, Learned.AutoBright + 1);
    // The list knows only 0 and 1 as real light paths. For any other value the present choice
    // stays, and the same goes for units other than the three below.
    if (Learned.LightPath == 0 || Learned.LightPath == 1) LightPathCb->setCurrentIndex(Learned.LightPath + 1);
    if (Learned.Units == TWUN_INCHES) UnitsCb->setCurrentIndex(0);
    if (Learned.Units == TWUN_PIXELS) UnitsCb->setCurrentIndex(1);
    if (Learned.Units == TWUN_CENTIMETERS) UnitsCb->setCurrentIndex(2);
    XferMechCb->setCurrentIndex(Learned.TransferMechanism == TWSX_MEMORY ? 1 : 0);
    NoFrameCk->setChecked(Learned.NoFrame);
    // Without a frame the old edges remain in the disabled edits and are there again when the user
    // clears "Disable".
    if (!Learned.NoFrame) {
        FrameLeftEdit->setText(DecimalText(Learned.Frame.Left));
        FrameTopEdit->setText(DecimalText(Learned.Frame.Top));
        FrameRightEdit->setText(DecimalText(Learned.Frame.Right));
        FrameBottomEdit->setText(DecimalText(Learned.Frame.Bottom));
    }
    // Turns the form from scanning through the scanner's window to scanning with the values just
    // filled in.
    UseUiCk->setChecked(false);
    SetParametersCk->setChecked(true);
    UpdateEnabling();
}

int32_t AddScannerDefByDialog(QWidget* Owner)
{
    // The pointer owns the new profile until the list has it, so a cancelled dialog frees it on
    // return.
    auto def = std::make_unique<TScannerDef>();
    LoadScannerDefDefault(*def);
    def->Name = GetLangStr(UntitledText);
    TScannerDefDlg dialog(Owner, *def, "");
    if (dialog.exec() != QDialog::Accepted || def->Name.empty()) return -1;
    TObjStringList& list = ScannerDefList();
    list.AddObject(def->Name, def.get());
    // Ownership is given up only after AddObject has succeeded. The row is looked up by object, so
    // it is right wherever the list has put the entry.
    return list.IndexOfObject(def.release());
}

// The dialog writes straight into the list's own object; after Cancel it is unchanged and -1 comes
// back, as for a row outside the list.
int32_t EditScannerDefByDialog(QWidget* Owner, int32_t Row)
{
    TObjStringList& list = ScannerDefList();
    if (Row < 0 || Row >= list.Count()) return -1;
    auto* def = static_cast<TScannerDef*>(list.Objects(Row));
    TScannerDefDlg dialog(Owner, *def, list.Strings(Row));
    if (dialog.exec() != QDialog::Accepted) return -1;
    // The entry is listed under its name, which may have changed, so it is taken out and added
    // anew. Extract leaves the object alive for that, and the profile can end up in a different
    // row, which is the one returned.
    list.Extract(Row);
    list.AddObject(def->Name, def);
    return list.IndexOfObject(def);
}

void DeleteScannerDef(int32_t Row)
{
    TObjStringList& list = ScannerDefList();
    // A row outside the list, such as -1 for no selection, is ignored.
    if (Row >= 0 && Row < list.Count()) list.Delete(Row);
}

}  // namespace orbenta
