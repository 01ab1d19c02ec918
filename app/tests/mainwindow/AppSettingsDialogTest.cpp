// The application settings dialog behind the main window's "Settings" command: every page's values
// stored and read again by a new run's start-up, the image values that the bars change live and
// that Cancel puts back, the scales of the bars, the stored forms of the search option and the
// start monitor, and the stamp template that the next export draws (ImageMagick judges the band).
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <cmath>
#include <fstream>

#include "app/mainwindow/ImageCommandRules.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/settings/ProgramSettingsLoader.h"
#include "foundation/util/ProgramSound.h"
#include "foundation/util/TextUtils.h"
#include "foundation/system/SessionData.h"
#include "imaging/dib/DisplayDefaults.h"
#include "settings_ui/application/ConfigAppForm.h"
#include "settings_ui/application/StampImageCfgForm.h"

namespace orbenta::window_flow_test {
namespace {

class AppSettingsDialogTest : public PatientFlowsTest {
protected:
    // Runs Body on the dialog the Settings command opens, then presses Close ("OKBtn" or
    // "CancelBtn").
    // A dialog that refuses to close (its OK failed) is cancelled after the failure is noted.
    bool RunDialog(const std::function<void(TConfigAppForm&)>& Body, const char* Close)
    {
        return WithModalForm<TConfigAppForm>(
            [&] { Item("CfgAppSettingsItem")->trigger(); },
            [&](TConfigAppForm& Form) {
                Body(Form);
                QTimer::singleShot(std::chrono::seconds(10), &Form, [this, &Form] {
                    if (!Form.isVisible()) return;
                    ADD_FAILURE() << "the dialog stayed open: " << FirstBox();
                    Form.reject();
                });
            },
            Close);
    }
    // The program ended and a new run started: new settings records, the start-up's basic
    // settings read as the program's entry reads them, then the window.
    void RestartAsNewRun()
    {
        window.reset();
        core->StageDown(StageNothing);
        ObSaveLastImage.reset();
        core.reset();
        ObSettingsMgr = nullptr;
        settings.reset();
        GdSettings = std::make_unique<TProgramSettings>();
        GdGlobal = std::make_unique<TGdGlobal>();
        StartCore();
        LoadBasicSettings(*GdSettings);
        StartWindow();
    }
    std::string Stored(int32_t Group, const char* Name, const char* Section, const char* Key)
    {
        return ObSettingsMgr->OpenDbIni(Name, Group)->ReadString(Section, Key, "<none>");
    }
    void Store(int32_t Group, const char* Section, const char* Key, const std::string& Value)
    {
        const auto ini = ObSettingsMgr->OpenDbIni("obini", Group);
        ini->WriteString(Section, Key, Value);
        ini->UpdateFile();
    }
    template <class T>
    static T& Child(QWidget& Form, const char* Name)
    {
        T* child = Form.findChild<T*>(Name);
        if (child == nullptr) throw std::runtime_error(std::string("no control ") + Name);
        return *child;
    }
    // An open patient with one gray image shown in the active window.
    void OpenPatientWithImage()
    {
        OpenNewPatient("S1");
        Import(MakeFile("gray.bmp", {"convert", "-size", "64x50", "gradient:black-white", "-depth", "8", "-type",
                                      "Grayscale", "BMP3:" + temp.PathOf("gray.bmp")}));
        window->OpenPhoto(0, true, false, false);
        ASSERT_NE(nullptr, window->ActiveImagePhoto()) << FirstBox();
    }
    // The pixels the active window shows (the filtered result, still the window's).
    std::string ShownPixels()
    {
        HGLOBAL dib = window->CompareArea()->CurrentWindow()->GetDisplayedDib();
        if (dib == nullptr) return {};
        const void* data = GlobalLock(dib);
        std::string pixels(static_cast<const char*>(DibGetBits(data)),
                           static_cast<size_t>(DibRowBytes(static_cast<const TBitmapInfoHeader*>(data))) *
                               static_cast<size_t>(DibHeight(data)));
        GlobalUnlock(dib);
        return pixels;
    }
};

TEST_F(AppSettingsDialogTest, EveryPageStoresItsValuesAndANewRunReadsThemBack)
{
    StartWindow();
    ASSERT_TRUE(RunDialog(
        [&](TConfigAppForm& Form) {
            Child<QComboBox>(Form, "DefToothNumberingCb").setCurrentIndex(1);  // USA
            Child<QComboBox>(Form, "DefDentitionCb").setCurrentIndex(0);       // primary
            for (const char* name : {"ReopenPhotosCk", "StartMaximizedCb", "DisplayPatientIdCk", "StampImagesCk",
                                     "largeimgphotoidck", "thumbtscreateddateck", "CloseImagesBeforeAcquireCk"})
                Child<QCheckBox>(Form, name).setChecked(false);
            for (const char* name : {"AllowMultiInstanceCk", "DisplayDentistNameCk", "DisplayPatSrcCk",
                                     "PatSelOpenDentSelCk", "thumbtoothposck", "DisplayAgeInImageDateCk",
                                     "soundenabledck", "EnableCtRootFolderCk"})
                Child<QCheckBox>(Form, name).setChecked(true);
            Child<QLineEdit>(Form, "CaptionLabelEdit").setText("Room A");
            Child<QLineEdit>(Form, "WorkplaceEdit").setText("desk*7");
            Child<QLineEdit>(Form, "RoomnumberEdit").setText("12");
            Child<QRadioButton>(Form, "StartupView4Rb").setChecked(true);  // CEPH
            Child<QComboBox>(Form, "StartupSplitCb").setCurrentIndex(10);   // 3 x 3 grid
            Child<QSlider>(Form, "HistoStretchCorrTb").setValue(20);
            Child<QSlider>(Form, "HistoStretchGammaTb").setValue(-10);
            Child<QSlider>(Form, "SharpnessStrengthTb").setValue(5);
            Child<QSlider>(Form, "SmoothingStrengthTb").setValue(3);
            Child<QRadioButton>(Form, "AutoHistVersion2Rb").setChecked(true);
            Child<QPushButton>(Form, "SFilter3Btn").click();
            Child<QSlider>(Form, "SFilterStDevTb").setValue(600);
            Child<QSlider>(Form, "SFilterAmTb").setValue(1000);
            Child<QSlider>(Form, "SFilterThrTb").setValue(100);
            Child<QLineEdit>(Form, "StartupSoundEdit").setText("/srv/sounds/Start.wav");
            Child<QLineEdit>(Form, "ReadyToExposeSoundEdit").setText("/srv/sounds/ready.wav");
            Child<QLineEdit>(Form, "ImageImportRootEdit").setText("/srv/in");
            Child<QLineEdit>(Form, "ExportCtRecordingRootEdit").setText("/srv/ct");
            Child<QTabWidget>(Form, "PageControl").setCurrentIndex(6);
        },
        "OKBtn"));
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    EXPECT_EQ("desk_7", GdSettings->WorkplaceName);

    RestartAsNewRun();
    // The role configuration was not touched, so none was stored: a new installation's first
    // stored configuration would turn role checking on and take the settings away.
    EXPECT_TRUE(Item("CfgAppSettingsItem")->isEnabled());
    const TProgramSettings& s = *GdSettings;
    EXPECT_EQ(1, s.DefToothNumberMode);
    EXPECT_EQ(0, s.DefDentition);
    EXPECT_FALSE(s.OpenPhotos);
    EXPECT_FALSE(s.StartMaximized);
    EXPECT_TRUE(s.MultiInstance);
    EXPECT_TRUE(s.DisplayDentistName);
    EXPECT_FALSE(s.DisplayPatientID);
    EXPECT_EQ("Room A", s.CaptionLabel);
    EXPECT_TRUE(s.DisplayPatSrcID);
    EXPECT_TRUE(s.PatSelOpenDentSel);
    EXPECT_EQ("desk*7", s.NameOfOrbenta);
    EXPECT_EQ("desk_7", s.WorkplaceName);
    EXPECT_EQ("12", s.NumberOfRoom);
    EXPECT_FALSE(s.StampImagesEnabled);
    EXPECT_TRUE(s.ThumbCaptionToothPos);
    EXPECT_FALSE(s.ImgCaptionPhotoID);
    EXPECT_FALSE(s.TStatCaptionCDate);
    EXPECT_TRUE(s.ThumbCaptionPhotoID) << "untouched boxes keep their value";
    EXPECT_EQ(4, s.StatusViewMode);
    EXPECT_EQ(11, s.StartupSplitMode);
    EXPECT_TRUE(s.DisplayAgeInImageDate);
    EXPECT_FALSE(s.CloseImagesBeforeAcquire);
    EXPECT_TRUE(s.OnOff);
    EXPECT_EQ("/srv/sounds/Start.wav", s.StartupSound);
    EXPECT_EQ("/srv/sounds/ready.wav", s.ReadyToExposeSound);
    const TGdGlobal& g = *GdGlobal;
    EXPECT_DOUBLE_EQ(0.05, g.EnhanceImgBROffset);
    EXPECT_DOUBLE_EQ(1.0, g.EnhanceImgGamma);
    EXPECT_EQ(10, g.DefSharpenFactor);
    EXPECT_EQ(7, g.DefSmoothFactor);
    EXPECT_EQ(2, g.AutoHistVersion);
    // Preset C from its bars on the cubic scale; the others as they were.
    EXPECT_NEAR(0.96, g.FilterSD3, 1e-9);
    EXPECT_NEAR(0.4, g.FilterAm3, 1e-9);
    EXPECT_EQ(15, g.FilterThr3);
    EXPECT_NEAR(1500 * std::pow(628 / 1500.0, 3) / 100, g.FilterSD1, 1e-9) << "A was shown: it took its bars";
    EXPECT_DOUBLE_EQ(5.0, g.FilterAm4) << "D was never shown";
    EXPECT_EQ("/srv/in", Stored(GROUP_ROOTFOLDERS, "rootfolders", "rootfolders", "imageimport"));
    EXPECT_EQ("/srv/ct", Stored(GROUP_ROOTFOLDERS, "rootfolders", "rootfolders", "exportct"));
    EXPECT_EQ("1", Stored(GROUP_ROOTFOLDERS, "rootfolders", "rootfolders", "ctfolderenabled"));
    EXPECT_EQ("0", Stored(GROUP_ROOTFOLDERS, "rootfolders", "rootfolders", "implantfolderenabled"));

    // The new run's dialog shows what was stored, on the page it was left on.
    ASSERT_TRUE(RunDialog(
        [&](TConfigAppForm& Form) {
            EXPECT_EQ(6, Child<QTabWidget>(Form, "PageControl").currentIndex()) << "the folders page was left last";
            EXPECT_EQ("USA", Child<QComboBox>(Form, "DefToothNumberingCb").currentText().toStdString());
            EXPECT_TRUE(Child<QRadioButton>(Form, "StartupView4Rb").isChecked());
            EXPECT_EQ(20, Child<QSlider>(Form, "HistoStretchCorrTb").value());
            EXPECT_EQ(-10, Child<QSlider>(Form, "HistoStretchGammaTb").value());
            EXPECT_EQ(5, Child<QSlider>(Form, "SharpnessStrengthTb").value());
            EXPECT_EQ(3, Child<QSlider>(Form, "SmoothingStrengthTb").value());
            EXPECT_TRUE(Child<QCheckBox>(Form, "EnableCtRootFolderCk").isChecked());
            EXPECT_EQ("/srv/ct", Child<QLineEdit>(Form, "ExportCtRecordingRootEdit").text().toStdString());
            Child<QPushButton>(Form, "SFilter3Btn").click();
            EXPECT_EQ(600, Child<QSlider>(Form, "SFilterStDevTb").value());
            EXPECT_EQ("(15)", Child<QLabel>(Form, "SFilterThrValueLabel").text().toStdString());
        },
        "CancelBtn"));
}

// A value the settings cannot hold is refused with the reason; the dialog stays open with what
// was typed, and Cancel then leaves the stored value as it was.
TEST_F(AppSettingsDialogTest, AValueTheSettingsCannotHoldKeepsTheDialogOpenWithTheTypedText)
{
    StartWindow();
    const std::string before = GdSettings->NameOfOrbenta;
    ASSERT_TRUE(WithModalForm<TConfigAppForm>(
        [&] { Item("CfgAppSettingsItem")->trigger(); },
        [&](TConfigAppForm& Form) {
            Child<QLineEdit>(Form, "WorkplaceEdit").setText("desk ");
            Child<QPushButton>(Form, "OKBtn").click();
            EXPECT_TRUE(Form.isVisible());
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ("Workplace name: a value cannot start or end with a blank", boxes[0]);
            EXPECT_EQ("desk ", Child<QLineEdit>(Form, "WorkplaceEdit").text().toStdString());
        },
        "CancelBtn"));
    EXPECT_EQ(before, GdSettings->NameOfOrbenta);
    RestartAsNewRun();
    EXPECT_EQ(before, GdSettings->NameOfOrbenta);
}

// A stored brightness offset of 0.031 puts the bar at 12, which makes the offset 0.03 at once;
// Cancel puts 0.031 back, OK stores 0.03. The sharpen factor 18 lies beyond its bar (which shows
// 0) and stays 18 until the bar moves.
// The workplace name is kept with its variables; the dialog shows the name they give on this
// computer below it.
TEST_F(AppSettingsDialogTest, TheWorkplaceNameShowsWhatItsVariablesGiveHere)
{
    StartWindow();
    ASSERT_TRUE(RunDialog(
        [&](TConfigAppForm& Form) {
            EXPECT_EQ("%USERNAME%@%COMPUTERNAME%", Child<QLineEdit>(Form, "WorkplaceEdit").text().toStdString());
            EXPECT_EQ("= " + MakeFileNameSafe(SystemUserName() + "@" + SystemComputerName()),
                      Child<QLabel>(Form, "WorkplaceNameLabel").text().toStdString());
            Child<QLineEdit>(Form, "WorkplaceEdit").setText("desk %COMPUTERNAME%");
            EXPECT_EQ("= " + MakeFileNameSafe("desk " + SystemComputerName()),
                      Child<QLabel>(Form, "WorkplaceNameLabel").text().toStdString());
        },
        "CancelBtn"));
}

TEST_F(AppSettingsDialogTest, TheBarsShowTheStoredImageValuesAndCancelPutsThemBack)
{
    StartWindow();
    Store(GROUP_OBINI_DEFGLOBAL, "Images", "EnhanceImgBROffset", "0.031");
    Store(GROUP_OBINI_DEFGLOBAL, "Images", "EnhanceImgGamma", "-0,55");
    RestartAsNewRun();
    ASSERT_DOUBLE_EQ(0.031, GdGlobal->EnhanceImgBROffset);
    ASSERT_DOUBLE_EQ(-0.55, GdGlobal->EnhanceImgGamma);

    struct TCase {
        const char* Close;
        double Offset, Gamma;  // in the image settings afterwards
    };
    for (const TCase& c : {TCase{"CancelBtn", 0.031, -0.55}, TCase{"OKBtn", 0.03, -0.6}}) {
        SCOPED_TRACE(c.Close);
        ASSERT_TRUE(RunDialog(
            [&](TConfigAppForm& Form) {
                EXPECT_EQ(12, Child<QSlider>(Form, "HistoStretchCorrTb").value());
                EXPECT_EQ(6, Child<QSlider>(Form, "HistoStretchGammaTb").value());
                EXPECT_DOUBLE_EQ(0.03, GdGlobal->EnhanceImgBROffset);
                EXPECT_DOUBLE_EQ(-0.6, GdGlobal->EnhanceImgGamma);
                EXPECT_EQ("Histogram stretch correction: (12)",
                          Child<QLabel>(Form, "HistoStretchBrightnessLabel").text().toStdString());
                EXPECT_EQ("Gamma correction: (0.6)", Child<QLabel>(Form, "HistoStretchGammaLabel").text().toStdString());
                EXPECT_EQ(0, Child<QSlider>(Form, "SharpnessStrengthTb").value());
                EXPECT_EQ("Sharpness filter strength: (0)",
                          Child<QGroupBox>(Form, "SharpnessFactorGrp").title().toStdString());
                EXPECT_EQ(18, GdGlobal->DefSharpenFactor);
                EXPECT_EQ(10, Child<QSlider>(Form, "SmoothingStrengthTb").value());
            },
            c.Close));
        EXPECT_DOUBLE_EQ(c.Offset, GdGlobal->EnhanceImgBROffset);
        EXPECT_DOUBLE_EQ(c.Gamma, GdGlobal->EnhanceImgGamma);
        EXPECT_EQ(18, GdGlobal->DefSharpenFactor);
    }
    RestartAsNewRun();
    EXPECT_DOUBLE_EQ(0.03, GdGlobal->EnhanceImgBROffset);
    EXPECT_DOUBLE_EQ(-0.6, GdGlobal->EnhanceImgGamma);
    EXPECT_EQ(18, GdGlobal->DefSharpenFactor);
}

// The test buttons act on the active image with the bars' values; Cancel takes the values back
// out of the image settings and the display, while the effect stays on the image.
TEST_F(AppSettingsDialogTest, CancelAfterASharpnessTestRestoresTheFactorButKeepsTheImagesFilter)
{
    StartWindow();
    OpenPatientWithImage();
    TPhotoData& photo = *window->ActiveImagePhoto();
    ASSERT_EQ(0u, photo.Flags & FilterBits::Sharpen);
    ASSERT_TRUE(RunDialog(
        [&](TConfigAppForm& Form) {
            Child<QSlider>(Form, "SharpnessStrengthTb").setValue(5);
            EXPECT_EQ(10, GdGlobal->DefSharpenFactor);
            Child<QPushButton>(Form, "SharpnessTestBtn").click();
            EXPECT_NE(0u, photo.Flags & FilterBits::Sharpen);
            ASSERT_NE(nullptr, GdDisplayDefaults);
            EXPECT_EQ(10, GdDisplayDefaults->DefSharpenFactor) << "the image is sharpened with the bar's factor";
            Child<QPushButton>(Form, "SmoothingTestBtn").click();
            EXPECT_EQ(FilterBits::Smoothen, photo.Flags & (FilterBits::Sharpen | FilterBits::Smoothen));
            Child<QPushButton>(Form, "SharpnessTestBtn").click();
            Child<QSlider>(Form, "HistoStretchCorrTb").setValue(-40);
            EXPECT_DOUBLE_EQ(-0.1, GdGlobal->EnhanceImgBROffset);
        },
        "CancelBtn"));
    EXPECT_EQ(18, GdGlobal->DefSharpenFactor);
    EXPECT_EQ(18, GdDisplayDefaults->DefSharpenFactor);
    EXPECT_DOUBLE_EQ(0.03, GdGlobal->EnhanceImgBROffset);
    EXPECT_EQ(FilterBits::Sharpen, window->ActiveImagePhoto()->Flags & (FilterBits::Sharpen | FilterBits::Smoothen));
    EXPECT_NE("10", Stored(GROUP_OBINI_DEFGLOBAL, "obini", "Images", "DefSharpenFactor")) << "Cancel stores nothing";
}

// The super-filter bars on their cubic scale: the built-in presets' positions, a moved bar kept
// per preset across the preset buttons, and the quantised values a shown preset takes on OK.
TEST_F(AppSettingsDialogTest, TheSuperFilterPresetsRoundTripThroughTheirCubicBars)
{
    StartWindow();
    struct TPositions {
        const char* Button;
        int Radius, Amount, Threshold;
        const char* RadiusLabel;
        const char* AmountLabel;
    };
    const TPositions builtIn[] = {{"SFilter1Btn", 628, 794, 0, "(1.10)", "(20 %)"},
                                  {"SFilter2Btn", 814, 1957, 0, "(2.40)", "(300 %)"},
                                  {"SFilter3Btn", 847, 1957, 0, "(2.70)", "(300 %)"},
                                  {"SFilter4Btn", 877, 2321, 0, "(3.00)", "(500 %)"}};
    ASSERT_TRUE(RunDialog(
        [&](TConfigAppForm& Form) {
            for (const TPositions& p : builtIn) {
                SCOPED_TRACE(p.Button);
                Child<QPushButton>(Form, p.Button).click();
                EXPECT_TRUE(Child<QPushButton>(Form, p.Button).isChecked());
                EXPECT_EQ(p.Radius, Child<QSlider>(Form, "SFilterStDevTb").value());
                EXPECT_EQ(p.Amount, Child<QSlider>(Form, "SFilterAmTb").value());
                EXPECT_EQ(p.Threshold, Child<QSlider>(Form, "SFilterThrTb").value());
                EXPECT_EQ(p.RadiusLabel, Child<QLabel>(Form, "SFilterStDevValueLabel").text().toStdString());
                EXPECT_EQ(p.AmountLabel, Child<QLabel>(Form, "SFilterAmValueLabel").text().toStdString());
            }
            // B's moved bar survives a visit to A.
            Child<QPushButton>(Form, "SFilter2Btn").click();
            Child<QSlider>(Form, "SFilterThrTb").setValue(255);
            EXPECT_EQ("(255)", Child<QLabel>(Form, "SFilterThrValueLabel").text().toStdString());
            Child<QPushButton>(Form, "SFilter1Btn").click();
            EXPECT_EQ(0, Child<QSlider>(Form, "SFilterThrTb").value());
            Child<QPushButton>(Form, "SFilter2Btn").click();
            EXPECT_EQ(255, Child<QSlider>(Form, "SFilterThrTb").value());
            // "Reset filter to default" gives the shown preset its built-in values back.
            Child<QPushButton>(Form, "SFilter4Btn").click();
            Child<QSlider>(Form, "SFilterAmTb").setValue(0);
            Child<QPushButton>(Form, "ResetSFilterBtn").click();
            EXPECT_EQ(2321, Child<QSlider>(Form, "SFilterAmTb").value());
            // The bar ends stand for 0 and the bar's maximum.
            Child<QSlider>(Form, "SFilterStDevTb").setValue(1500);
            EXPECT_EQ("(15.00)", Child<QLabel>(Form, "SFilterStDevValueLabel").text().toStdString());
            Child<QSlider>(Form, "SFilterStDevTb").setValue(877);
        },
        "OKBtn"));
    RestartAsNewRun();
    const TGdGlobal& g = *GdGlobal;
    // Every preset shown took its bars' values: x = M (p / M)^3, then / 100.
    EXPECT_NEAR(1500 * std::pow(628 / 1500.0, 3) / 100, g.FilterSD1, 1e-9);
    EXPECT_NEAR(5000 * std::pow(794 / 5000.0, 3) / 100, g.FilterAm1, 1e-9);
    EXPECT_NEAR(1500 * std::pow(814 / 1500.0, 3) / 100, g.FilterSD2, 1e-9);
    EXPECT_EQ(255, g.FilterThr2);
    EXPECT_NEAR(5000 * std::pow(2321 / 5000.0, 3) / 100, g.FilterAm4, 1e-9);
    EXPECT_NEAR(1500 * std::pow(877 / 1500.0, 3) / 100, g.FilterSD4, 1e-9);
}

// With automatic updating the active image is filtered with the preset being edited while the
// image settings keep their presets; Reset takes the super filter off the image.
TEST_F(AppSettingsDialogTest, AutomaticUpdatingRendersTheWorkingPresetAndKeepsTheStoredOnes)
{
    StartWindow();
    OpenPatientWithImage();
    const std::string plain = ShownPixels();
    ASSERT_FALSE(plain.empty());
    const auto stored = SuperFilterPresetsOf(*GdGlobal);
    ASSERT_TRUE(RunDialog(
        [&](TConfigAppForm& Form) {
            Child<QPushButton>(Form, "SFilter2Btn").click();
            Child<QCheckBox>(Form, "SfLiveUpdatingCk").click();
            const uint32_t flags = window->ActiveImagePhoto()->Flags;
            EXPECT_NE(0u, flags & FilterBits::SuperFilter);
            EXPECT_EQ(1u, (flags & FilterBits::SuperFilterLevel) >> 20) << "preset B";
            const std::string withB = ShownPixels();
            Child<QSlider>(Form, "SFilterAmTb").setValue(5000);
            Child<QSlider>(Form, "SFilterStDevTb").setValue(1500);
            EXPECT_NE(withB, ShownPixels()) << "each bar movement filters the image again";
            EXPECT_EQ(stored, SuperFilterPresetsOf(*GdGlobal));
            EXPECT_EQ(stored, GdDisplayDefaults->SuperFilter) << "the display is back on the stored presets";
            Child<QPushButton>(Form, "SFilterResetBtn").click();
            EXPECT_EQ(0u, window->ActiveImagePhoto()->Flags & (FilterBits::SuperFilter | FilterBits::SuperFilterLevel));
            EXPECT_EQ(plain, ShownPixels());
        },
        "CancelBtn"));
    EXPECT_EQ(stored, SuperFilterPresetsOf(*GdGlobal));
}

// The stored image status of the initial search option: its item, and what OK stores for it
// (any status without an item, the default 4 among them, shows and stores "Untreated").
TEST_F(AppSettingsDialogTest, TheInitialSearchOptionShowsItsStatusAndStoresTheItemsCode)
{
    StartWindow();
    struct TCase {
        const char* Stored;
        const char* Shown;
        int32_t Saved;
    };
    for (const TCase& c : {TCase{"4", "Untreated", 300}, TCase{"-1", "All", -1}, TCase{"0", "Undefined", 0},
                           TCase{"500", "Attention", 500}, TCase{"600", "Casus", 600}, TCase{"250", "Untreated", 300}}) {
        SCOPED_TRACE(c.Stored);
        Store(GROUP_OBINI_DEFUSER, "Settings", "PatSearchInitDiagnose", c.Stored);
        RestartAsNewRun();
        ASSERT_TRUE(RunDialog(
            [&](TConfigAppForm& Form) {
                EXPECT_EQ(c.Shown, Child<QComboBox>(Form, "InitalSearchOptionCb").currentText().toStdString());
            },
            "OKBtn"));
        EXPECT_EQ(std::to_string(c.Saved), Stored(GROUP_OBINI_DEFUSER, "obini", "Settings", "PatSearchInitDiagnose"));
    }
}

// A start monitor the machine does not have shows as "Default", which OK stores.
TEST_F(AppSettingsDialogTest, AStartMonitorOutOfRangeFallsBackToTheDefault)
{
    StartWindow();
    TIniFile(ObSettingsMgr->GetUserIniFileName()).WriteString("Settings", "StartupMonitor", "5");
    RestartAsNewRun();
    const int screens = static_cast<int>(QGuiApplication::screens().size());
    ASSERT_LT(screens, 5);
    ASSERT_TRUE(RunDialog(
        [&](TConfigAppForm& Form) {
            auto& monitors = Child<QComboBox>(Form, "MonitorCombo");
            EXPECT_EQ(screens + 1, monitors.count());
            EXPECT_EQ("Monitor 1", monitors.itemText(1).toStdString());
            EXPECT_EQ("Default", monitors.currentText().toStdString());
        },
        "OKBtn"));
    EXPECT_EQ("0", TMemIniFile(ObSettingsMgr->GetUserIniFileName()).ReadString("Settings", "StartupMonitor", ""));
}

// A language other than the current one is stored in the roaming ini with the note to restart; a
// current language none of the nine leaves the list without a choice, which stores "us".
TEST_F(AppSettingsDialogTest, TheLanguageIsStoredByItsCodeWithTheNoteToRestart)
{
    StartWindow();
    ASSERT_TRUE(RunDialog(
        [&](TConfigAppForm& Form) {
            auto& languages = Child<QComboBox>(Form, "CurLanguageCb");
            EXPECT_EQ("English", languages.currentText().toStdString());
            EXPECT_EQ("Dansk", languages.itemText(0).toStdString());
            languages.setCurrentText("Deutsch");
        },
        "OKBtn"));
    EXPECT_EQ(std::vector<std::string>{"You must restart Orbenta to see the new language."}, boxes);
    EXPECT_EQ("ge", TMemIniFile(ObSettingsMgr->GetRoamingIniFileName()).ReadString("Options", "Language", ""));

    TIniFile(ObSettingsMgr->GetRoamingIniFileName()).WriteString("Options", "Language", "xx");
    RestartAsNewRun();
    boxes.clear();
    ASSERT_TRUE(RunDialog(
        [&](TConfigAppForm& Form) { EXPECT_EQ(-1, Child<QComboBox>(Form, "CurLanguageCb").currentIndex()); },
        "OKBtn"));
    EXPECT_EQ(1u, boxes.size());
    EXPECT_EQ("us", TMemIniFile(ObSettingsMgr->GetRoamingIniFileName()).ReadString("Options", "Language", ""));
}

// A colour chosen in the colour dialog is stored in the toolkit's form (blue high, red low) with
// the dialog's custom colours; a sound chosen in the file dialog keeps its name as it is and its
// test button plays it; a browsed root folder fills its edit.
TEST_F(AppSettingsDialogTest, ColoursSoundsAndFoldersAreChosenInTheirDialogs)
{
    StartWindow();
    const std::string chime = temp.PathOf("Chime.wav");
    std::ofstream(chime) << "RIFF";
    const std::string folder = temp.PathOf("roots");
    fs::create_directories(folder);
    std::vector<std::string> played;
    const TProgramSoundOutput before =
        SetProgramSoundOutput([&](const std::string& File, bool) { played.push_back(File); });
    ASSERT_TRUE(RunDialog(
        [&](TConfigAppForm& Form) {
            auto& panel = Child<QPushButton>(Form, "defaultcolorpanel");
            EXPECT_TRUE(WithModalForm<QColorDialog>([&] { panel.click(); },
                                                    [&](QColorDialog& Dialog) {
                                                        EXPECT_EQ(QColor(0, 0x80, 0), Dialog.currentColor());
                                                        QColorDialog::setCustomColor(0, QColor(1, 2, 3));
                                                        Dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
                                                        Dialog.accept();
                                                    }));
            auto& sound = Child<QLineEdit>(Form, "NewPhotoSoundEdit");
            EXPECT_TRUE(WithModalForm<QFileDialog>([&] { Child<QPushButton>(Form, "NewPhotoSoundSelectBtn").click(); },
                                                   [&](QFileDialog& Dialog) {
                                                       EXPECT_EQ("Select sound file", Dialog.windowTitle().toStdString());
                                                       Dialog.findChild<QLineEdit*>("fileNameEdit")
                                                           ->setText(QString::fromStdString(chime));
                                                       static_cast<QDialog&>(Dialog).accept();
                                                   }));
            EXPECT_EQ(chime, sound.text().toStdString());
            Child<QPushButton>(Form, "NewPhotoSoundTestBtn").click();
            Child<QPushButton>(Form, "StartupSoundTestBtn").click();  // no file: nothing to play
            EXPECT_EQ(std::vector<std::string>{chime}, played);
            EXPECT_TRUE(WithModalForm<QFileDialog>([&] { Child<QPushButton>(Form, "XrayImportBtn").click(); },
                                                   [&](QFileDialog& Dialog) {
                                                       EXPECT_EQ("Select folder", Dialog.windowTitle().toStdString());
                                                       Dialog.findChild<QLineEdit*>("fileNameEdit")
                                                           ->setText(QString::fromStdString(folder));
                                                       static_cast<QDialog&>(Dialog).accept();
                                                   }));
            EXPECT_EQ(folder, Child<QLineEdit>(Form, "XrayImportEdit").text().toStdString());
        },
        "OKBtn"));
    SetProgramSoundOutput(before);
    EXPECT_EQ("030201", Stored(GROUP_OBINI_DEFUSER, "obini", "CustColors", "ColorA")) << "blue high, red low";
    RestartAsNewRun();
    EXPECT_EQ(0x563412, GdSettings->NonSelectedColor);
    EXPECT_EQ(chime, GdSettings->NewPhotoSound);
    EXPECT_EQ(folder, Stored(GROUP_ROOTFOLDERS, "rootfolders", "rootfolders", "xrayimport"));
    // The stored custom colours are the colour dialog's again.
    QColorDialog::setCustomColor(0, Qt::white);
    ASSERT_TRUE(RunDialog(
        [&](TConfigAppForm& Form) {
            EXPECT_TRUE(WithModalForm<QColorDialog>([&] { Child<QPushButton>(Form, "defaultcolorpanel").click(); },
                                                    [&](QColorDialog& Dialog) {
                                                        EXPECT_EQ(QColor(0x12, 0x34, 0x56), Dialog.currentColor());
                                                        EXPECT_EQ(QColor(1, 2, 3), QColorDialog::customColor(0));
                                                        Dialog.reject();
                                                    }));
        },
        "CancelBtn"));
}

// The stamp template dialog on the settings dialog's copy: placeholders go in front of the
// selection, Cancel keeps the template, "Default" gives the default; the next export draws the
// template confirmed with OK (an empty one leaves the band black).
TEST_F(AppSettingsDialogTest, TheStampTemplateIsEditedWithItsButtonsAndUsedByTheNextExport)
{
    StartWindow();
    auto editTemplate = [&](TConfigAppForm& Form, const char* Close, const std::function<void(TStampImageCfgForm&)>& Body) {
        EXPECT_TRUE(WithModalForm<TStampImageCfgForm>([&] { Child<QPushButton>(Form, "CfgStampImagesBtn").click(); },
                                                      Body, Close));
    };
    ASSERT_TRUE(RunDialog(
        [&](TConfigAppForm& Form) {
            editTemplate(Form, "CancelBtn", [&](TStampImageCfgForm& Stamp) {
                EXPECT_EQ("Embed patient info", Stamp.windowTitle().toStdString());
                auto& memo = Child<QPlainTextEdit>(Stamp, "FormatMemo");
                EXPECT_EQ("[%PATSSN%: ]%PATFNAME% %PATLNAME%\n%IMGTIME%", memo.toPlainText().toStdString());
                memo.setPlainText("Name: X");
                QTextCursor cursor = memo.textCursor();
                cursor.setPosition(6);
                cursor.setPosition(7, QTextCursor::KeepAnchor);  // "X"
                memo.setTextCursor(cursor);
                Child<QPushButton>(Stamp, "FullnameBtn").click();
                EXPECT_EQ("Name: %PATLNAME%[, %PATFNAME%]X", memo.toPlainText().toStdString());
                EXPECT_EQ("Last name, First name", Child<QPushButton>(Stamp, "FullnameBtn").text().toStdString());
            });
            editTemplate(Form, "OKBtn", [&](TStampImageCfgForm& Stamp) {
                EXPECT_EQ("[%PATSSN%: ]%PATFNAME% %PATLNAME%\n%IMGTIME%",
                          Child<QPlainTextEdit>(Stamp, "FormatMemo").toPlainText().toStdString())
                    << "Cancel kept the template";
                Child<QPlainTextEdit>(Stamp, "FormatMemo").setPlainText("");
            });
        },
        "OKBtn"));
    EXPECT_EQ("", GdGlobal->StampImages);

    OpenPatientWithImage();
    auto exportBandMaximum = [&](const std::string& Name) {
        const std::string out = temp.PathOf(Name);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            shown = true;
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(out));
            static_cast<QDialog*>(dialog)->accept();
        });
        Item("ExportOriginalItem")->trigger();
        EXPECT_TRUE(shown);
        // The band is the top fifth added above the 50 rows of the image.
        const auto size = testing_support::RunToolCapture({"identify", "-format", "%w %h", out});
        EXPECT_EQ("64 60", size.Output);
        const auto band = testing_support::RunToolCapture({"convert", out, "-crop", "64x10+0+0", "-format", "%[max]", "info:"});
        EXPECT_EQ(0, band.ExitCode) << band.Output;
        return std::stod(band.Output.empty() ? "-1" : band.Output);
    };
    EXPECT_EQ(0, exportBandMaximum("empty.bmp")) << "an empty template draws no text";

    ASSERT_TRUE(RunDialog(
        [&](TConfigAppForm& Form) {
            editTemplate(Form, "OKBtn", [&](TStampImageCfgForm& Stamp) { Child<QPushButton>(Stamp, "DefaultBtn").click(); });
        },
        "OKBtn"));
    EXPECT_EQ("[%PATSSN%: ]%PATFNAME% %PATLNAME%\r\n%IMGTIME%", GdGlobal->StampImages);
    EXPECT_GT(exportBandMaximum("named.bmp"), 30000) << "the default template writes the patient's name in white";
    RestartAsNewRun();
    EXPECT_EQ("[%PATSSN%: ]%PATFNAME% %PATLNAME%\r\n%IMGTIME%", GdGlobal->StampImages);
}

}  // namespace
}  // namespace orbenta::window_flow_test
