#include "settings_ui/application/ConfigAppForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <memory>

#include "exchange/import/SelectFolderDialog.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/settings/ProgramSettingsWriters.h"
#include "foundation/settings/SettingsTransaction.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/ui/SettingsDialogOk.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "settings_ui/application/AppSettingsScales.h"
#include "settings_ui/application/ConfigAppHost.h"
#include "settings_ui/application/StampImageCfgForm.h"

namespace orbenta {

namespace {

// The pages in order, with their help keywords.
const char* const AppPageKeywords[] = {"ApplicationSettingsGeneral",       "ApplicationSettingsView",
                                       "ApplicationSettingsImagesettings", "ApplicationSettingsSuperFilter",
                                       "ApplicationSettingsColor",         "ApplicationSettingsSound",
                                       "ApplicationSettingsRootFolders"};
const int32_t AppPageTexts[] = {83, 381, 1014, 1143, 217, 172, 2042};
constexpr int32_t AppPageCount = static_cast<int32_t>(std::size(AppPageTexts));

QString AppQ(const std::string& Text) { return QString::fromStdString(Text); }

std::unique_ptr<TCustomIniFile> OpenAppGroup(const char* Name, int32_t Group)
{
    if (ObSettingsMgr == nullptr) throw Exception("Program settings: no settings manager");
    return ObSettingsMgr->OpenDbIni(Name, Group);
}

std::unique_ptr<TCustomIniFile> OpenUserGroup() { return OpenAppGroup("obini", GROUP_OBINI_DEFUSER); }
std::unique_ptr<TCustomIniFile> OpenRootFolderGroup() { return OpenAppGroup("rootfolders", GROUP_ROOTFOLDERS); }

void ShowPanelColor(QPushButton& Panel, int32_t Stored)
{
    const QColor color = QColor::fromRgb(RgbOfStoredColor(Stored));
    Panel.setProperty("storedColor", Stored);
    Panel.setStyleSheet(QString("background-color: %1;").arg(color.name()));
}

int32_t PanelColor(const QPushButton& Panel) { return Panel.property("storedColor").toInt(); }

// The colour dialog's custom colours in [CustColors] as "ColorA" ... one key per colour, each in
// the stored colour form as six hex digits.
std::string CustomColorKey(int Index) { return std::string("Color") + static_cast<char>('A' + Index); }

void LoadCustomColors(const TCustomIniFile& User)
{
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        const std::string text = User.ReadString("CustColors", CustomColorKey(i), "");
        bool ok = false;
        const uint32_t stored = QString::fromStdString(text).toUInt(&ok, 16);
        if (ok && stored <= 0xFFFFFF) QColorDialog::setCustomColor(i, QColor::fromRgb(RgbOfStoredColor(int32_t(stored))));
    }
}

void SaveCustomColors(TCustomIniFile& User)
{
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        const int32_t stored = StoredColorOfRgb(QColorDialog::customColor(i).rgb() & 0xFFFFFF);
        User.WriteString("CustColors", CustomColorKey(i), Format("%.6x", stored));
    }
    User.UpdateFile();
}

}  // namespace

TLiveImageValues TLiveImageValues::Of(const TSharedImageSettings& Shared)
{
    TLiveImageValues values;
    values.SharpenFactor = Shared.DefSharpenFactor;
    values.SmoothFactor = Shared.DefSmoothFactor;
    values.SuperFilter = SuperFilterPresetsOf(Shared);
    values.BrightnessOffset = Shared.EnhanceImgBROffset;
    values.Gamma = Shared.EnhanceImgGamma;
    values.AutoHistVersion = Shared.AutoHistVersion;
    return values;
}

void TLiveImageValues::ApplyTo(TSharedImageSettings& Shared) const
{
    Shared.DefSharpenFactor = SharpenFactor;
    Shared.DefSmoothFactor = SmoothFactor;
    SetSuperFilterPresets(Shared, SuperFilter);
    Shared.EnhanceImgBROffset = BrightnessOffset;
    Shared.EnhanceImgGamma = Gamma;
    Shared.AutoHistVersion = AutoHistVersion;
}

std::array<TSuperFilterPreset, 4> SuperFilterPresetsOf(const TSharedImageSettings& Shared)
{
    return {TSuperFilterPreset{Shared.FilterSD1, Shared.FilterAm1, Shared.FilterThr1},
            TSuperFilterPreset{Shared.FilterSD2, Shared.FilterAm2, Shared.FilterThr2},
            TSuperFilterPreset{Shared.FilterSD3, Shared.FilterAm3, Shared.FilterThr3},
            TSuperFilterPreset{Shared.FilterSD4, Shared.FilterAm4, Shared.FilterThr4}};
}

void SetSuperFilterPresets(TSharedImageSettings& Shared, const std::array<TSuperFilterPreset, 4>& Presets)
{
    auto set = [](const TSuperFilterPreset& Preset, double& Sigma, double& Amount, int32_t& Threshold) {
        Sigma = Preset.Sigma;
        Amount = Preset.Amount;
        Threshold = Preset.Threshold;
    };
    set(Presets[0], Shared.FilterSD1, Shared.FilterAm1, Shared.FilterThr1);
    set(Presets[1], Shared.FilterSD2, Shared.FilterAm2, Shared.FilterThr2);
    set(Presets[2], Shared.FilterSD3, Shared.FilterAm3, Shared.FilterThr3);
    set(Presets[3], Shared.FilterSD4, Shared.FilterAm4, Shared.FilterThr4);
}

TConfigAppForm::TConfigAppForm(IConfigAppHost& Host, TProgramSettings& Settings, TSharedImageSettings& Shared,
                               std::string CurrentLanguage, QWidget* Owner)
    : QDialog(Owner),
      host_(Host),
      settings_(Settings),
      shared_(Shared),
      currentLanguage_(std::move(CurrentLanguage)),
      savedImageValues_(TLiveImageValues::Of(Shared))
{
    setObjectName("ConfigAppForm");
    setWindowTitle(AppQ(GetLangStr(1038)));
    loading_ = true;
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl");
    QWidget* const built[] = {BuildGeneralPage(), BuildViewPage(),   BuildImagesPage(), BuildSuperFilterPage(),
                              BuildColorsPage(),  BuildSoundsPage(), BuildFoldersPage()};
    for (int32_t i = 0; i < AppPageCount; ++i) {
        built[i]->setObjectName(QString::fromLatin1(AppPageKeywords[i]).mid(int(std::strlen("ApplicationSettings"))) +
                                "Page");
        pages_->addTab(built[i], AppQ(GetLangStr(AppPageTexts[i])));
    }
    ShowWholeTabNames(*pages_);
    layout->addWidget(pages_);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(AppQ(GetLangStr(118)), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OKBtn");
    ok->setIcon(QIcon::fromTheme("dialog-ok"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(AppQ(GetLangStr(119)), QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelBtn");
    cancel->setIcon(QIcon::fromTheme("dialog-cancel"));
    auto* help = buttons->addButton(AppQ(GetLangStr(29)), QDialogButtonBox::HelpRole);
    help->setObjectName("HelpBtn");
    help->setIcon(QIcon::fromTheme("help-contents"));
    connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    layout->addWidget(buttons);

    if (ObSettingsMgr != nullptr) {
        ObSettingsMgr->LoadFormPlacement(this, 2, 2);
        const int32_t lastPage = OpenUserGroup()->ReadInteger("Settings", "LastAppCfgTab", 0);
        pages_->setCurrentIndex(lastPage >= 0 && lastPage < AppPageCount ? lastPage : 0);
    }
    LoadValues();
    loading_ = false;
}

TConfigAppForm::~TConfigAppForm()
{
    try {
        if (ObSettingsMgr != nullptr) {
            ObSettingsMgr->SaveFormPlacement(this);
            const std::unique_ptr<TCustomIniFile> user = OpenUserGroup();
            user->WriteInteger("Settings", "LastAppCfgTab", std::max(0, pages_->currentIndex()));
            user->UpdateFile();
        }
    } catch (const std::exception& e) {
        LogGeneral(std::string("The application settings' page could not be kept: ") + e.what(), llWarning);
    }
    if (result() != QDialog::Accepted) savedImageValues_.ApplyTo(shared_);
}

void TConfigAppForm::LoadValues()
{
    languageCb_->setCurrentIndex(LanguageIndexOfCode(currentLanguage_));
    toothNumberingCb_->setCurrentIndex(settings_.DefToothNumberMode >= 0 && settings_.DefToothNumberMode < 4
                                           ? settings_.DefToothNumberMode
                                           : -1);
    dentitionCb_->setCurrentIndex(settings_.DefDentition == 0 || settings_.DefDentition == 1 ? settings_.DefDentition
                                                                                              : -1);

    monitorCb_->addItem(AppQ(GetLangStr(139)));
    const int32_t monitors = static_cast<int32_t>(QGuiApplication::screens().size());
    for (int32_t n = 1; n <= monitors; ++n) monitorCb_->addItem(AppQ(Format("%s %d", GetLangStr(2083), n)));
    monitorCb_->setCurrentIndex(settings_.StartupMonitor >= 0 && settings_.StartupMonitor <= monitors
                                    ? settings_.StartupMonitor
                                    : 0);
    for (const auto& [box, field] : checks_) box->setChecked(settings_.*field);
    for (const auto& [edit, field] : edits_) edit->setText(AppQ(settings_.*field));
    if (QAbstractButton* view = startupView_->button(settings_.StatusViewMode)) view->setChecked(true);
    splitCb_->setCurrentIndex(settings_.StartupSplitMode >= 1 && settings_.StartupSplitMode <= splitCb_->count()
                                  ? settings_.StartupSplitMode - 1
                                  : -1);
    defPeriodEdit_->setValue(settings_.FindNewestDefPeriod);
    searchOptionCb_->setCurrentIndex(SearchOptionOfStatus(settings_.PatSearchInitDiagnose));
    userRolesCk_->setChecked(host_.UserRolesEnabled());

    LoadImageValues();

    for (const auto& [panel, field] : colors_) ShowPanelColor(*panel, settings_.*field);
    if (ObSettingsMgr != nullptr) {
        const std::unique_ptr<TCustomIniFile> roots = OpenRootFolderGroup();
        for (const auto& [edit, key] : rootEdits_) edit->setText(AppQ(roots->ReadString("rootfolders", key, "")));
        for (const auto& [box, key] : rootChecks_) box->setChecked(roots->ReadBool("rootfolders", key, false));
    }
}

void TConfigAppForm::LoadImageValues()
{
    brightnessTb_->setValue(BarOfBrightnessOffset(shared_.EnhanceImgBROffset));
    gammaTb_->setValue(BarOfGamma(shared_.EnhanceImgGamma));
    sharpnessTb_->setValue(BarOfSharpenFactor(shared_.DefSharpenFactor));
    smoothingTb_->setValue(BarOfSmoothFactor(shared_.DefSmoothFactor));
    // The brightness and gamma bars hand their value to the image settings also while loading: the
    // offset and gamma in force are those the bars can show.
    BrightnessBarChanged();
    GammaBarChanged();
    SharpnessBarChanged();
    SmoothingBarChanged();
    if (QAbstractButton* version = autoHistVersion_->button(shared_.AutoHistVersion - 1)) version->setChecked(true);
    stampTemplate_ = shared_.StampImages;
    workingPresets_ = SuperFilterPresetsOf(shared_);
    shownPreset_ = -1;
    presetButtons_->button(0)->setChecked(true);
    ShowPreset(0);
}

void TConfigAppForm::BrightnessBarChanged()
{
    const int32_t position = brightnessTb_->value();
    shared_.EnhanceImgBROffset = BrightnessOffsetOfBar(position);
    brightnessLabel_->setText(AppQ(GetLangStr(1009) + Format(" (%d)", position)));
}

void TConfigAppForm::GammaBarChanged()
{
    const int32_t position = gammaTb_->value();
    shared_.EnhanceImgGamma = GammaOfBar(position);
    gammaLabel_->setText(AppQ(GetLangStr(1183) + ":" + Format(" (%0.1f)", position / 10.0)));
}

void TConfigAppForm::SharpnessBarChanged()
{
    const int32_t position = sharpnessTb_->value();
    if (!loading_) shared_.DefSharpenFactor = SharpenFactorOfBar(position);
    sharpnessGrp_->setTitle(AppQ(GetLangStr(1058) + Format(" (%d)", position)));
}

void TConfigAppForm::SmoothingBarChanged()
{
    const int32_t position = smoothingTb_->value();
    if (!loading_) shared_.DefSmoothFactor = SmoothFactorOfBar(position);
    smoothingGrp_->setTitle(AppQ(GetLangStr(1062) + Format(" (%d)", position)));
}

void TConfigAppForm::SharpnessTestBtnClick()
{
    shared_.DefSharpenFactor = SharpenFactorOfBar(sharpnessTb_->value());
    host_.SetActiveImageFilters(true, false, false);
}

TSuperFilterPreset TConfigAppForm::PresetOfBars() const
{
    return {RadiusOfBar(radiusTb_->value()), AmountOfBar(amountTb_->value()), ThresholdOfBar(thresholdTb_->value())};
}

void TConfigAppForm::ShowPreset(int32_t Preset)
{
    const bool wasLoading = loading_;
    loading_ = true;
    const TSuperFilterPreset& shown = workingPresets_[static_cast<size_t>(Preset)];
    radiusTb_->setValue(BarOfRadius(shown.Sigma));
    amountTb_->setValue(BarOfAmount(shown.Amount));
    thresholdTb_->setValue(BarOfThreshold(shown.Threshold));
    shownPreset_ = Preset;
    loading_ = wasLoading;
    RefreshSFilterLabels();
}

void TConfigAppForm::SFilterBtnClick(int32_t Preset)
{
    if (shownPreset_ >= 0) workingPresets_[static_cast<size_t>(shownPreset_)] = PresetOfBars();
    ShowPreset(Preset);
}

void TConfigAppForm::SFilterBarChanged()
{
    RefreshSFilterLabels();
    if (loading_ || shownPreset_ < 0) return;
    workingPresets_[static_cast<size_t>(shownPreset_)] = PresetOfBars();
    if (liveUpdatingCk_->isChecked()) SFilterTestBtnClick();
}

void TConfigAppForm::RefreshSFilterLabels()
{
    const TSuperFilterPreset bars = PresetOfBars();
    radiusLabel_->setText(AppQ(Format("(%f)", bars.Sigma)));
    amountLabel_->setText(AppQ(Format("(%0.0f %%)", bars.Amount * 100)));
    thresholdLabel_->setText(AppQ(Format("(%d)", bars.Threshold)));
}

void TConfigAppForm::SFilterTestBtnClick()
{
    if (shownPreset_ < 0) return;
    // The image is rendered with the presets being edited; the image settings keep their own.
    const std::array<TSuperFilterPreset, 4> kept = SuperFilterPresetsOf(shared_);
    SetSuperFilterPresets(shared_, workingPresets_);
    try {
        host_.SetActiveImageSuperFilter(shownPreset_);
    } catch (...) {
        SetSuperFilterPresets(shared_, kept);
        throw;
    }
    SetSuperFilterPresets(shared_, kept);
    host_.RepaintMainWindow();
}

void TConfigAppForm::ResetSFilterBtnClick()
{
    if (shownPreset_ < 0) return;
    workingPresets_[static_cast<size_t>(shownPreset_)] = BuiltInSuperFilterPresets[static_cast<size_t>(shownPreset_)];
    ShowPreset(shownPreset_);
}

void TConfigAppForm::ColorPanelClick(QPushButton* Panel)
{
    QColorDialog dialog(QColor::fromRgb(RgbOfStoredColor(PanelColor(*Panel))), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    LoadCustomColors(*OpenUserGroup());
    if (dialog.exec() != QDialog::Accepted) return;
    SaveCustomColors(*OpenUserGroup());
    ShowPanelColor(*Panel, StoredColorOfRgb(dialog.selectedColor().rgb() & 0xFFFFFF));
}

void TConfigAppForm::SelectSoundClick(QLineEdit* Edit)
{
    QFileDialog dialog(this, AppQ(GetLangStr(739)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(AppQ(GetLangStr(738)) + " (*.wav)");
    dialog.setDefaultSuffix("wav");
    const QFileInfo current(Edit->text());
    dialog.setDirectory(!Edit->text().isEmpty() && current.dir().exists() ? current.absolutePath()
                                                                          : QStringLiteral("/usr/share/sounds"));
    if (!Edit->text().isEmpty()) dialog.selectFile(current.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // Kept as chosen: file names differ by case here.
    Edit->setText(dialog.selectedFiles().front());
}

void TConfigAppForm::RootBtnClick(QLineEdit* Edit)
{
    TObSelectFolderDialog dialog;
    dialog.Title = "Select folder";
    dialog.Folder = Edit->text().toStdString();
    if (dialog.Execute(this)) Edit->setText(AppQ(dialog.Folder));
}

void TConfigAppForm::CfgStampImagesBtnClick()
{
    TStampImageCfgForm dialog(this);
    dialog.Execute(stampTemplate_);
}

void TConfigAppForm::HelpBtnClick()
{
    const int32_t page = pages_->currentIndex();
    host_.ShowHelp(page >= 0 && page < AppPageCount ? AppPageKeywords[page] : "ApplicationSettings");
}

void TConfigAppForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        HelpBtnClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

std::string TConfigAppForm::ChosenLanguage() const
{
    const int32_t language = languageCb_->currentIndex();
    return language >= 0 ? ProgramLanguages()[static_cast<size_t>(language)].Code : "us";
}

void TConfigAppForm::ValidateValues() const
{
    for (const auto& edit : edits_) CheckStoredText(edit.first);
    for (const auto& edit : rootEdits_) CheckStoredText(edit.first);
}

void TConfigAppForm::SaveDentalDefaults(TProgramSettings& Settings, TSettingsTransaction& Transaction)
{
    if (toothNumberingCb_->currentIndex() >= 0) Settings.DefToothNumberMode = toothNumberingCb_->currentIndex();
    if (dentitionCb_->currentIndex() >= 0) Settings.DefDentition = dentitionCb_->currentIndex();
    TCustomIniFile& user = Transaction.Group("obini", GROUP_OBINI_DEFUSER);
    for (const auto& [key, value] : {std::pair{"DefToothNumberMode", Settings.DefToothNumberMode},
                                     std::pair{"DefDentition", Settings.DefDentition}}) {
        user.WriteInteger("Options", key, value);
        LogGeneral(Format("Saving %s to [%s]", key, user.FileName()), llInfo);
    }
}

void TConfigAppForm::SaveValues(TProgramSettings& Settings, TSharedImageSettings& Shared,
                                TSettingsTransaction& Transaction)
{
    SaveDentalDefaults(Settings, Transaction);

    if (const std::string code = ChosenLanguage(); code != currentLanguage_) Settings.Language = code;
    Settings.StartupMonitor = std::max(0, monitorCb_->currentIndex());
    for (const auto& [box, field] : checks_) Settings.*field = box->isChecked();
    for (const auto& [edit, field] : edits_) Settings.*field = edit->text().toStdString();
    if (startupView_->checkedId() >= 0) Settings.StatusViewMode = startupView_->checkedId();
    if (splitCb_->currentIndex() >= 0) Settings.StartupSplitMode = splitCb_->currentIndex() + 1;
    Settings.FindNewestDefPeriod = defPeriodEdit_->value();
    Settings.PatSearchInitDiagnose = StatusOfSearchOption(searchOptionCb_->currentIndex());

    Settings.WorkplaceName = MakeFileNameSafe(ExpandEnvVars(Settings.NameOfOrbenta));

    if (autoHistVersion_->checkedId() >= 0) Shared.AutoHistVersion = autoHistVersion_->checkedId() + 1;
    Shared.StampImages = stampTemplate_;
    SetSuperFilterPresets(Shared, workingPresets_);
    for (const auto& [panel, field] : colors_) Settings.*field = PanelColor(*panel);

    SaveProgramSettings(Settings, Shared, Transaction);

    TCustomIniFile& roots = Transaction.Group("rootfolders", GROUP_ROOTFOLDERS);
    for (const auto& [edit, key] : rootEdits_) roots.WriteString("rootfolders", key, edit->text().toStdString());
    for (const auto& [box, key] : rootChecks_) roots.WriteBool("rootfolders", key, box->isChecked());
}

void TConfigAppForm::OKBtnClick()
{
    // The records take the values once they are stored: a refused value changes nothing.
    TProgramSettings settings = settings_;
    TSharedImageSettings shared = shared_;
    const bool stored = StoreSettingsDialog(
        "ApplicationSettings",
        {[this] { ValidateValues(); }, [&](TSettingsTransaction& Transaction) { SaveValues(settings, shared, Transaction); },
         [&] {
             settings_ = settings;
             shared_ = shared;
         }});
    if (!stored) return;
    LogGeneral("Workplace name: " + settings_.WorkplaceName, llInfo);
    if (ChosenLanguage() != currentLanguage_)
        AppMessageDlg(Format(GetLangStr(991), "Orbenta"), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    setResult(QDialog::Accepted);
    try {
        host_.SetUserRolesEnabled(userRolesCk_->isChecked());
        host_.SaveRoleConfiguration();
    } catch (const std::exception& e) {
        AppMessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        setResult(QDialog::Rejected);
        return;
    }
    host_.RefreshPhotoList();
    accept();
}

}  // namespace orbenta
