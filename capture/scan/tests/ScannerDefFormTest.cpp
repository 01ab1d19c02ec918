// The scanner profile dialog: a definition read from the ini shows in the controls and comes back
// unchanged through OK and saving; wrong names and numbers keep the dialog open and change nothing;
// the enabling rules; "As default" and the device settings' add and edit on the program's list; a
// test scan from SANE's test scanner shown in the preview with its description, and learning the
// settings from a scan without storing or showing it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <map>

#include "acquisition/imagedevices/tests/SaneTestConfig.h"
#include "capture/scan/Ob3TwainManager.h"
#include "capture/scan/ScanPreview.h"
#include "capture/scan/ScannerDefForm.h"
#include "capture/scan/tests/ScriptedTwainSource.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Format.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/Dib.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta::testing {
namespace {

using enum TTwainState;

// Every key of a profile, with values other than the defaults; Gamma written with a comma.
const char* const FullProfile =
    "[ScannerDefs]\nNumberOf=2\n"
    "Name1=Film\nScannerUsage1=5\nScannerName1=\"test:0\"\nTwainDriver1=6\nUseUi1=0\nSetParameters1=1\n"
    "KeepOpen1=0\nPixelType1=2\nBitDepth1=16\nResolution1=600\nContrast1=40\nBrightness1=60\n"
    "ExposureScale1=3\nGamma1=1,75\nAutoBright1=1\nLightPath1=0\nXferMech1=1\nRotation1=3\nMirror1=2\n"
    "Units1=2\nNoFrame1=0\nFrameLeft1=0.5\nFrameTop1=1.25\nFrameRight1=20\nFrameBottom1=25.5\n"
    "Name2=Paper\n";

// The ini's keys and values, section by section.
std::map<std::string, std::string> KeysOf(const TCustomIniFile& Ini, const std::string& Section)
{
    TStringList names;
    Ini.ReadSection(Section, names);
    std::map<std::string, std::string> keys;
    // Values are taken as text, not as numbers, so a change of spelling such as 1,75 to 1.75 stays
    // visible in a comparison.
    for (int i = 0; i < names.Count(); ++i) keys[names[i]] = Ini.ReadString(Section, names[i], "");
    return keys;
}

// Runs Step on the next modal dialog once it is shown.
void OnNextDialog(const std::function<void(TScannerDefDlg&)>& Step)
{
    // The caller blocks in the dialog's own event loop, and that loop is what fires this timer. So
    // this must be called before the function that opens the dialog. Step is copied into the
    // timer's function because this call has returned by then.
    QTimer::singleShot(0, [Step] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<TScannerDefDlg*>(widget); dialog != nullptr && dialog->isVisible()) {
                // Step has to close the dialog, or the blocked caller never returns.
                Step(*dialog);
                return;
            }
        // Reached when the timer fires while no profile dialog is visible, so a function that
        // opened none fails here and does not pass unnoticed.
        ADD_FAILURE() << "no profile dialog was shown";
    });
}

// Prepares the process-wide state the dialog works on: the interface texts, the test scanners, the
// settings manager, the definition list and the TWAIN manager. What would leak into the next test
// is undone in TearDown.
class ScannerDefFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        testing_support::ActivateEnglishGlobTexts();
        sane_ = UseTestScanners("Gray", "Grid");
        // The global only borrows the fixture's member, so TearDown must clear it before the
        // member is destroyed.
        ObSettingsMgr = &settings_;
    }
    void TearDown() override
    {
        ObSettingsMgr = nullptr;
        ScannerDefList().Clear();
        // Ends the program-wide manager, and with it the log handler a test may have installed, so
        // the next test starts with a new one.
        TOb3TwainManager::ReleaseInstance();
    }

    // The list of the ini text, and the ini itself.
    std::unique_ptr<TMemIniFile> LoadList(const std::string& Text)
    {
        // The ini is returned for tests that save back into it. The others may drop it at once, as
        // the loaded list does not need it any longer.
        auto ini = std::make_unique<TMemIniFile>(folder_.WriteFile("profiles.ini", Text));
        LoadScannerDefsFrom(*ini);
        return ini;
    }
    // The list stores plain object pointers, hence the cast. The index follows the sorted names,
    // so it can change when a definition is added, renamed or deleted.
    static TScannerDef& Def(int Index) { return *static_cast<TScannerDef*>(ScannerDefList().Objects(Index)); }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < ScannerDefList().Count(); ++i) names.push_back(ScannerDefList()[i]);
        return names;
    }

    // The program's manager waits for the test scanner's reader thread before it ends a transfer
    // (SaneTestConfig.h).
    static void WaitForReaderThreads()
    {
        // The baseline is the thread count before the scan starts, so call this while no transfer
        // is running and again before the next scan.
        const size_t threads = ThreadCount();
        // The count is captured by value since the handler outlives this function. Assigning it
        // replaces the handler of an earlier call.
        TOb3TwainManager::Instance().OnLog = [threads](THvxTwainManager&, const std::string& Text) {
            // Matched literally against the manager's log text, spelling included. If the two
            // differ, the wait silently no longer happens.
            if (Text.starts_with("Image aquired with memory transfer")) WaitForThreadCount(threads);
        };
    }

    std::filesystem::path sane_;
    testing_support::TTempFolder folder_{"scannerdefform"};
    // Built from folder_, so it has to stay declared after it.
    TSettingsMgrTestDouble settings_{folder_.Path().string()};
};

TEST_F(ScannerDefFormTest, ADefinitionShowsInTheControlsAndComesBackThroughOkUnchanged)
{
    const std::unique_ptr<TMemIniFile> ini = LoadList(FullProfile);
    TScannerDef& film = Def(0);
    // Taken before the dialog or saving touches anything, as the reference for the round trip.
    const std::map<std::string, std::string> before = KeysOf(*ini, ScannerDefsSection);
    {
        TScannerDefDlg dialog(nullptr, film, "Film");
        dialog.show();
        EXPECT_EQ(dialog.NameEdit->text(), "Film");
        EXPECT_EQ(dialog.ScannerNameCb->currentText(), "test:0");
        // ScannerUsage 5 is 1 + 4, so the first and third boxes are checked and the second is not.
        // A set bit takes the profile out of that place, as the usage filter in ScannerDefsTest
        // shows.
        EXPECT_TRUE(dialog.MainMenuCk->isChecked());
        EXPECT_FALSE(dialog.DocumentViewCk->isChecked());
        EXPECT_TRUE(dialog.InputWindowCk->isChecked());
        EXPECT_EQ(dialog.DriverModelCb->currentText(), "AGFA Fotolook");
        EXPECT_EQ(dialog.PixelTypeCb->currentText(), "Color");
        // The ini has "1,75"; the comma is accepted on reading, but the dialog shows a point.
        EXPECT_EQ(dialog.GammaEdit->text(), "1.75");
        EXPECT_EQ(dialog.AutoBrightCb->currentText(), "On");
        EXPECT_EQ(dialog.LightPathCb->currentText(), "Reflective");
        EXPECT_EQ(dialog.RotationCb->currentText(), "270");
        EXPECT_EQ(dialog.MirrorCb->currentText(), "In Y");
        EXPECT_EQ(dialog.UnitsCb->currentText(), "Centimeters");
        EXPECT_EQ(dialog.XferMechCb->currentText(), "Memory");
        EXPECT_EQ(dialog.FrameBottomEdit->text(), "25.5");
        EXPECT_FALSE(dialog.KeepOpenCk->isChecked());
        // The dialog is shown without its own event loop, so click() runs the OK handler before it
        // returns and the result can be checked right away.
        dialog.OKBtn->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    SaveScannerDefsTo(*ini);
    std::map<std::string, std::string> expected = before;
    // The one value of the first profile whose spelling may change: saving writes the decimal
    // point whatever separator was read.
    expected["Gamma1"] = "1.75";
    expected["Name2"] = "Paper";
    std::map<std::string, std::string> after = KeysOf(*ini, ScannerDefsSection);
    // "Paper" had only a name in the ini, but saving writes its other keys too. Those end in 2 and
    // are removed from the comparison. Erasing returns the next position, so the loop moves on by
    // one entry either way.
    for (auto it = after.begin(); it != after.end();)
        it = it->first.ends_with('2') && it->first != "Name2" ? after.erase(it) : std::next(it);
    EXPECT_EQ(after, expected);

    // Changed controls become the definition.
    TScannerDefDlg dialog(nullptr, film, "Film");
    dialog.show();
    dialog.NameEdit->setText("Film gray");
    dialog.PixelTypeCb->setCurrentIndex(1);
    dialog.RotationCb->setCurrentIndex(1);
    dialog.DocumentViewCk->setChecked(true);
    // A comma is accepted in the edit field as well and gives 2.2.
    dialog.GammaEdit->setText("2,2");
    dialog.OKBtn->click();
    EXPECT_EQ(film.Name, "Film gray");
    EXPECT_EQ(film.PixelType, 1);
    EXPECT_EQ(film.Rotation, 1);
    // The 5 from the ini plus the document view's bit 2.
    EXPECT_EQ(film.ScannerUsage, 7);
    EXPECT_DOUBLE_EQ(film.Gamma, 2.2);
}

TEST_F(ScannerDefFormTest, AWrongNameOrNumberKeepsTheDialogOpenAndChangesNothing)
{
    LoadList(FullProfile);
    struct TCase {
        const char* Name;
        std::function<void(TScannerDefDlg&)> Edit;
        // The messages expected from the click on OK, in order. An entry can be accepted and still
        // give one: a missing scanner name only warns.
        std::vector<std::string> Boxes;
        bool Accepted;
    };
    const std::vector<TCase> cases = {
        {"another profile's name", [](TScannerDefDlg& D) { D.NameEdit->setText("Paper"); },
         {"Duplicate extension name: Paper"}, false},
        {"no name", [](TScannerDefDlg& D) { D.NameEdit->setText(""); }, {"The extension name cannot be empty"}, false},
        {"a resolution that is no number", [](TScannerDefDlg& D) { D.ResolutionEdit->setText("3x0"); },
         {"'3x0' is not a valid integer value"}, false},
        {"a gamma that is no number", [](TScannerDefDlg& D) { D.GammaEdit->setText("1.2.3"); },
         {"'1.2.3' is not a valid floating point value"}, false},
        {"only the letter case changed", [](TScannerDefDlg& D) { D.NameEdit->setText("FILM"); }, {}, true},
        {"no scanner: a warning, then kept", [](TScannerDefDlg& D) { D.ScannerNameCb->setEditText(""); },
         {"Warning: scanner name not defined."}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Looked up by name in each round, and the dialog gets the same name. By that it knows
        // which entry is its own: "FILM" over "Film" is no duplicate, while "Paper" belongs to
        // another entry.
        TScannerDef& film = Def(ScannerDefList().IndexOf("Film"));
        const TScannerDef kept = film;
        TScannerDefDlg dialog(nullptr, film, "Film");
        dialog.show();
        c.Edit(dialog);
        // Created after the edit, so only what the click on OK reports is compared.
        TCapturedBoxes boxes;
        dialog.OKBtn->click();
        EXPECT_EQ(boxes.Texts, c.Boxes);
        EXPECT_EQ(dialog.isVisible(), !c.Accepted);
        // The name, resolution and gamma must be untouched although only one field was wrong: the
        // dialog checks its input before it changes the definition.
        if (!c.Accepted) {
            EXPECT_EQ(film.Name, kept.Name);
            EXPECT_EQ(film.Resolution, kept.Resolution);
            EXPECT_DOUBLE_EQ(film.Gamma, kept.Gamma);
        }
        // The accepted rows have changed the definition in the list. Restoring it lets the next
        // row start from the same values.
        film = kept;
        // After a rejected entry the dialog is still open.
        dialog.close();
    }
}

TEST_F(ScannerDefFormTest, TheControlsAreEnabledByTheirSwitches)
{
    TScannerDef def;
    def.ScannerName = "test:0";
    TScannerDefDlg dialog(nullptr, def, "");
    dialog.show();
    // Learning needs a scanner to ask, so the button follows the scanner name, also while it is
    // being edited.
    EXPECT_TRUE(dialog.LearnBtn->isEnabled());
    dialog.ScannerNameCb->setEditText("");
    EXPECT_FALSE(dialog.LearnBtn->isEnabled());

    // A set area: the area's edits and unit are enabled.
    EXPECT_FALSE(dialog.FrameLeftEdit->isEnabled());
    dialog.NoFrameCk->setChecked(false);
    EXPECT_TRUE(dialog.FrameLeftEdit->isEnabled());
    EXPECT_TRUE(dialog.UnitsCb->isEnabled());

    // Without set parameters the capabilities are left to the scanner.
    dialog.SetParametersCk->setChecked(false);
    // The list type is spelled out because edits and combo boxes are different pointer types and
    // need a common base.
    for (QWidget* control : std::initializer_list<QWidget*>{dialog.ResolutionEdit, dialog.GammaEdit, dialog.RotationCb,
                                                            dialog.DriverModelCb, dialog.ExposureScaleCb})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    dialog.SetParametersCk->setChecked(true);
    // The exposure scale has two conditions: parameters are set, and the model is the generic one.
    // Here both hold again.
    EXPECT_TRUE(dialog.ExposureScaleCb->isEnabled());

    // Another model than the generic one takes its own exposure scale.
    const std::pair<const char*, int> models[] = {{"Genius", 2}, {"ScanRom", 1}, {"AGFA Fotolook", 3}, {"Epson Pro", 0}};
    for (const auto& [model, scale] : models) {
        SCOPED_TRACE(model);
        dialog.DriverModelCb->setCurrentText(model);
        // Called directly because a text set from code does not send QComboBox's activated signal,
        // as a choice made by the user would.
        dialog.DriverModelCbSelect();
        // The index is the model's own range, such as 2 for Genius and 1 for ScanRom. The scale
        // and its label are locked, so the user cannot set a value the model ignores.
        EXPECT_EQ(dialog.ExposureScaleCb->currentIndex(), scale);
        EXPECT_FALSE(dialog.ExposureScaleCb->isEnabled());
        EXPECT_FALSE(dialog.ExposureScaleLabel->isEnabled());
    }
}

TEST_F(ScannerDefFormTest, NewProfilesComeFromTheTemplateThatAsDefaultStores)
{
    LoadList("[ScannerDefs]\nNumberOf=1\nName1=Paper\n");
    {
        TScannerDef def;
        TScannerDefDlg dialog(nullptr, def, "");
        dialog.NameEdit->setText("Template");
        dialog.ResolutionEdit->setText("600");
        dialog.RotationCb->setCurrentIndex(2);
        // Stores the current control values as the template without closing the dialog or touching
        // def.
        dialog.AsDefaultBtn->click();
        // The definition itself is not changed by storing the template.
        EXPECT_EQ(def.Resolution, 300);
    }
    // Opened only after the click. The ini is read from the file when it is constructed, so
    // finding the values shows that the button had already written them to disk.
    const TMemIniFile stored((folder_.Path() / "4_ScannerDef.ini").string());
    EXPECT_EQ(stored.ReadString(ScannerDefDefaultSection, "Resolution", ""), "600");
    EXPECT_EQ(stored.ReadString(ScannerDefDefaultSection, "Rotation", ""), "2");

    // Cancelled: nothing is added.
    OnNextDialog([](TScannerDefDlg& D) { D.CancelBtn->click(); });
    // -1 stands for "nothing added". The step for the dialog is set up before the call, as the
    // call blocks until the dialog closes.
    EXPECT_EQ(AddScannerDefByDialog(nullptr), -1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Paper"}));

    // Kept under the name given in the dialog, with the template's values.
    OnNextDialog([](TScannerDefDlg& D) {
        // The template gives its values but not its name, otherwise each new profile would start
        // as "Template".
        EXPECT_EQ(D.NameEdit->text(), "untitled");
        EXPECT_EQ(D.ResolutionEdit->text(), "600");
        D.NameEdit->setText("Film");
        D.OKBtn->click();
    });
    // The result is the place in the sorted list: "Film" comes before "Paper", so it is 0 and not
    // the end.
    EXPECT_EQ(AddScannerDefByDialog(nullptr), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Film", "Paper"}));
    EXPECT_EQ(Def(0).Resolution, 600);
    EXPECT_EQ(Def(0).Rotation, 2);

    // Renamed: filed again under the new name.
    OnNextDialog([](TScannerDefDlg& D) {
        D.NameEdit->setText("X-ray film");
        D.OKBtn->click();
    });
    // Renaming moves the entry: "X-ray film" sorts after "Paper", so the index passed in as 0
    // comes back as 1. Callers have to go on with the returned index.
    EXPECT_EQ(EditScannerDefByDialog(nullptr, 0), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Paper", "X-ray film"}));
    EXPECT_EQ(Def(1).Resolution, 600);

    // Removes "Paper", after which the remaining entry moves down to index 0.
    DeleteScannerDef(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"X-ray film"}));
}

TEST_F(ScannerDefFormTest, ThePreviewDescribesTheImage)
{
    struct TCase {
        const char* Name;
        int32_t Width, Height, Bits, PerMetre;
        // Sizes follow from pixels per metre: 3937 is 100 dpi, and 100 pixels / 3937 are 25.4 mm.
        // With 0 per metre the size is given as 0.0 mm, so the description must not divide by it.
        const char* Description;
    };
    const TCase cases[] = {
        {"gray at 100 dpi", 100, 50, 8, 3937, "100, 100 dpi  w,h=100, 50 (25.4 mm, 12.7 mm)  8 bpp  gray"},
        {"colour without a resolution", 30, 20, 24, 0, "0, 0 dpi  w,h=30, 20 (0.0 mm, 0.0 mm)  24 bpp  Color"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        size_t size = 0;
        HGLOBAL dib = DibCreateHandle(c.Width, c.Height, c.Bits, 0, size);
        {
            // The lock ends with this block, before the description is made and the memory is
            // freed.
            TLockedBlock locked(dib);
            auto* header = reinterpret_cast<TBitmapInfoHeader*>(locked.Data());
            header->biXPelsPerMeter = header->biYPelsPerMeter = c.PerMetre;
        }
        EXPECT_EQ(ScanPreviewDescription(dib), c.Description);
        GlobalFree(dib);
    }
    // Ten bytes are less than a bitmap header's 40, so the size has to be checked before any
    // header field is read.
    HGLOBAL cut = GlobalAlloc(GMEM_MOVEABLE, 10);
    EXPECT_EQ(ScanPreviewDescription(cut), "Error in image");
    GlobalFree(cut);
}

TEST_F(ScannerDefFormTest, ATestScanIsShownInThePreviewAndReplacedByTheNext)
{
    TScannerDef def;
    def.ScannerName = "test:0";
    // Without the scanner's window the scan starts by itself, and with KeepOpen off the source
    // goes back below tsSourceEnabled after the image. The wait below depends on that.
    def.UseUi = false;
    def.KeepOpen = false;
    def.XferMech = 1;
    def.Resolution = 50;
    def.Rotation = 1;
    // Zero leaves contrast and brightness unset on the scanner.
    def.Contrast = def.Brightness = 0;
    const TScannerDef kept = def;
    TScannerDefDlg dialog(nullptr, def, "Film");
    dialog.show();
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        WaitForReaderThreads();
        TCapturedBoxes boxes;
        // Null in the first round, as the preview does not exist before the first image. In the
        // second it is the old image, and the wait looks for a different handle.
        HGLOBAL before = dialog.Preview() != nullptr ? dialog.Preview()->bitmapwindow->GetOrgDibHandle() : nullptr;
        dialog.TestScanBtn->click();
        ASSERT_TRUE(ProcessEventsUntil(
            [&] {
                // The click only starts the scan; the image arrives through events. A message box
                // ends the wait as well, so a failure shows its text at once and not after two
                // minutes. The state is part of the condition because the image appears before the
                // source is disabled.
                return !boxes.Texts.empty() || (dialog.Preview() != nullptr &&
                                                dialog.Preview()->bitmapwindow->GetOrgDibHandle() != before &&
                                                TOb3TwainManager::Instance().State() < tsSourceEnabled);
            },
            std::chrono::seconds(120)));
        ASSERT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
        Tscanpreviewdlg& preview = *dialog.Preview();
        EXPECT_TRUE(preview.isVisible());
        EXPECT_EQ(preview.windowTitle(), "Display preview");
        HGLOBAL shown = preview.bitmapwindow->GetOrgDibHandle();
        // Held to the end of the round, because header points into the locked block.
        TLockedBlock locked(shown);
        const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(locked.Data());
        // 20 x 15 mm at 50 dpi, turned a quarter: 15 mm wide, 20 mm high.
        EXPECT_NEAR(header->biWidth, 15 / 25.4 * 50, 1.0);
        EXPECT_NEAR(header->biHeight, 20 / 25.4 * 50, 1.0);
        // Size and millimetres are computed from the image's own header, so the note must describe
        // the turned image and not the area that was requested.
        EXPECT_EQ(preview.PhotoData().Notes,
                  Format("50, 50 dpi  w,h=%d, %d (%0.1f mm, %0.1f mm)  8 bpp  gray", header->biWidth, header->biHeight,
                         header->biWidth * 1000.0 / header->biXPelsPerMeter,
                         header->biHeight * 1000.0 / header->biYPelsPerMeter));
        EXPECT_GT(preview.PhotoData().CreatedTime, 0);
    }
    // A test scan leaves the definition as it was.
    EXPECT_EQ(def.Resolution, kept.Resolution);
}

TEST_F(ScannerDefFormTest, LearningTakesTheScannersSettingsAndShowsNoImage)
{
    TScannerDef def;
    def.ScannerName = "test:0";
    def.UseUi = true;
    // The profile must not set anything on the scanner, or learning would read back the dialog's
    // own values.
    def.SetParameters = false;
    // Only a starting value that differs from the scanner's 25, so that the change of the text
    // shows when learning has worked.
    def.Resolution = 300;
    WaitForReaderThreads();
    TScannerDefDlg dialog(nullptr, def, "Film");
    dialog.show();
    TCapturedBoxes boxes;
    dialog.LearnBtn->click();
    // Learning is a lasting state that begins with the click and is not ended by the first image,
    // as the check after the wait shows.
    EXPECT_TRUE(dialog.Learning());
    TOb3TwainManager& manager = TOb3TwainManager::Instance();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.Texts.empty() || dialog.ResolutionEdit->text() != "300"; },
                                   std::chrono::seconds(120)));
    ASSERT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
    // The test scanner's own resolution; the scanner window stays open for more.
    EXPECT_EQ(dialog.ResolutionEdit->text(), "25");
    EXPECT_EQ(dialog.PixelTypeCb->currentText(), "Grayscale");
    // Learning also turns the two switches round: the values are now known, so the profile sets
    // them itself and no longer needs the scanner's window.
    EXPECT_FALSE(dialog.UseUiCk->isChecked());
    EXPECT_TRUE(dialog.SetParametersCk->isChecked());
    EXPECT_EQ(dialog.Preview(), nullptr);
    // The profile is not applied during learning; the user's choices in the scanner window have to
    // stand.
    EXPECT_FALSE(manager.UseScanSettings);
    EXPECT_EQ(manager.State(), tsSourceEnabled);
    EXPECT_TRUE(dialog.Learning());
    // Closing the scanner window ends learning.
    manager.CloseToState(tsSourceOpen);
    EXPECT_FALSE(dialog.Learning());
    // Ends the session while the dialog and the box catcher still exist, as messages may still
    // come on the way down.
    manager.CloseToState(tsPreSession);
}

}  // namespace
}  // namespace orbenta::testing
