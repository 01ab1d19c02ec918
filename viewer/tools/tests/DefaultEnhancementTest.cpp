/*
 * Checks how the nine default enhancement values are loaded from an ini section, saved to it and
 * edited in their dialog. A named section holds a set of its own, while an empty section name
 * stands for the program-wide set in the settings object. The fixture owns a temporary ini file,
 * the settings and the values the dialog ended with. What was written is read back by Python's ini
 * parser, so the program's own reader does not vouch for its writer.
 */
#include "viewer/tools/DefaultEnhancement.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <string>

#include "foundation/settings/ProgramSettings.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "viewer/tools/DefImgCfgDlg.h"
#include "viewer/tools/tests/EnhanceTestSupport.h"

namespace orbenta {
namespace {

using testing_support::RunToolCapture;
using testing_support::TTempFolder;
using testing_support::TToolResult;

// The order matches the fields of TDefaultEnhancement as the tests fill them in braces.
// CheckWithPython pairs Keys[i] with Texts[i], so a new key needs its text at the same place and a
// larger TStoredTexts.
const char* const Keys[] = {"DefImgBrightness",   "DefImgContrast",      "SharpenEnabled",
                            "SmootheEnabled",     "HistStretchEnabled",  "DefImgMedianFilter",
                            "DefImgEnhanceFilter", "DefImgEmbossFilter", "DefImgSFilter"};

// The nine stored texts in the order of Keys.
using TStoredTexts = std::array<std::string, 9>;

class DefaultEnhancement : public ::testing::Test {
protected:
    // This also starts the Qt test application, without which no widget can be created.
    static void SetUpTestSuite() { testing::UseEnglishTexts(); }

    // Python's own ini parser reads the file: empty when every key of the section holds its text.
    std::string CheckWithPython(const std::string& Section, const TStoredTexts& Texts) const {
        std::string Lines;
        // One tab-separated row per key: file, section, key, kind of comparison and expected text.
        for (size_t i = 0; i < Texts.size(); ++i)
            Lines += FileName + "\t" + Section + "\t" + Keys[i] + "\ttext\t" + Texts[i] + "\n";
        const std::string Expectations = Folder.WriteFile("expectations.tsv", Lines);
        const TToolResult Result = RunToolCapture({OB_PYTHON3, OB_CHECK_INI_SCRIPT, Expectations});
        // The script's output is returned instead of a bare false, so that a failed comparison
        // with "" prints the reason.
        return Result.ExitCode == 0 ? "" : Result.Output + " (exit " + std::to_string(Result.ExitCode) + ")";
    }
    // Runs the dialog on the section; Edit changes it while it is shown, then OK or Cancel.
    bool RunDialog(const std::string& Section, const std::function<void(TDefImgCfgDlg&)>& Edit, bool Ok = true) {
        TMemIniFile Ini(FileName);
        TDefImgCfgDlg Dlg(Settings);
        // Execute does not return until the dialog is closed, so the edit and the click are queued
        // beforehand and run in its event loop. With Dlg as the context object the timer cannot
        // fire once the dialog is gone.
        QTimer::singleShot(0, &Dlg, [&] {
            Edit(Dlg);
            QTest::mouseClick(Ok ? Dlg.OkBtn : Dlg.CancelBtn, Qt::LeftButton);
        });
        const bool Result = Dlg.Execute(Ini, Section);
        // Dlg ends with this method, so its values are copied for the test to look at afterwards.
        Values = Dlg.Values;
        return Result;
    }

    // Must stay above FileName, whose initializer asks the folder for the path.
    TTempFolder Folder{"defimg"};
    std::string FileName = Folder.PathOf("Devices.ini");
    TProgramSettings Settings;
    TDefaultEnhancement Values;
};

TEST_F(DefaultEnhancement, ANewSectionIsCreatedFromTheProgramWideDefaults) {
    Settings.DefImgBrightness = 42;
    Settings.SharpenEnabled = true;
    Settings.DefImgSFilter = 2;
    TMemIniFile Ini(FileName);
    const TDefaultEnhancement Loaded = LoadDefaultEnhancement(Ini, "Sensor 1", Settings);
    EXPECT_EQ(ProgramDefaultEnhancement(Settings), Loaded);
    // Ini is still open at this point, so the file on disk shows that loading itself wrote the new
    // section, and wrote all nine keys, not just the three changed ones.
    EXPECT_EQ("", CheckWithPython("Sensor 1", {"42", "50", "1", "0", "1", "0", "0", "0", "2"}));
}

TEST_F(DefaultEnhancement, AStoredSectionIsReadAndNotRewritten) {
    Folder.WriteFile("Devices.ini", "[Cam]\nDefImgBrightness=70\nDefImgEmbossFilter=1\n");
    TMemIniFile Ini(FileName);
    const TDefaultEnhancement Loaded = LoadDefaultEnhancement(Ini, "Cam", Settings);
    EXPECT_EQ(70, Loaded.Brightness);
    EXPECT_TRUE(Loaded.EmbossFilter);
    EXPECT_EQ(50, Loaded.Contrast) << "missing keys take the program-wide defaults";
    // Seven of the nine keys are missing, yet the text is unchanged to the byte: loading fills the
    // gaps in memory and writes only when the whole section is absent.
    EXPECT_EQ("[Cam]\nDefImgBrightness=70\nDefImgEmbossFilter=1\n", testing_support::ReadWholeFile(FileName));
    EXPECT_EQ(ProgramDefaultEnhancement(Settings), LoadDefaultEnhancement(Ini, "", Settings));
}

TEST_F(DefaultEnhancement, SavingWithoutASectionSetsAllNineProgramWideValues) {
    TDefaultEnhancement V{10, 90, true, false, false, true, true, true, 3};
    TMemIniFile Ini(FileName);
    SaveDefaultEnhancement(Ini, "", V, Settings);
    EXPECT_EQ(V, ProgramDefaultEnhancement(Settings));
    EXPECT_TRUE(Settings.DefImgEmbossFilter);
    // The program-wide set goes to the section Images of the ini file passed in. The enhance
    // filter is kept as 1 here; it is the dialog that turns it off.
    EXPECT_EQ("", CheckWithPython("Images", {"10", "90", "1", "0", "0", "1", "1", "1", "3"}));
}

TEST_F(DefaultEnhancement, DialogShowsAndSavesTheSet) {
    Folder.WriteFile("Devices.ini",
                     "[Cam]\nDefImgBrightness=30\nDefImgContrast=60\nSharpenEnabled=0\nSmootheEnabled=0\n"
                     "HistStretchEnabled=0\nDefImgMedianFilter=1\nDefImgEnhanceFilter=1\nDefImgEmbossFilter=0\n"
                     "DefImgSFilter=1\n");
    ASSERT_TRUE(RunDialog("Cam", [](TDefImgCfgDlg& Dlg) {
        EXPECT_EQ(30, Dlg.DefBEdit->value());
        EXPECT_EQ(60, Dlg.DefCEdit->value());
        EXPECT_TRUE(Dlg.SfBtns[1]->isChecked());
        EXPECT_TRUE(Dlg.MfBtn->isChecked());
        EXPECT_FALSE(Dlg.HsContrastBtn->isChecked());
        Dlg.DefBEdit->setValue(35);
        QTest::mouseClick(Dlg.EmbBtn, Qt::LeftButton);
    }));
    // Brightness and emboss come from the edit. The enhance filter is false although the file says
    // 1, and the other values pass through the dialog unchanged.
    EXPECT_EQ((TDefaultEnhancement{35, 60, false, false, false, true, false, true, 1}), Values);
    EXPECT_EQ("", CheckWithPython("Cam", {"35", "60", "0", "0", "0", "1", "0", "1", "1"}))
        << "the enhance filter is always stored off";
    EXPECT_EQ(TProgramSettings{}.DefImgBrightness, Settings.DefImgBrightness) << "a section leaves the program-wide set";
}

TEST_F(DefaultEnhancement, AnUnknownSuperFilterShowsNoneAndSavesNone) {
    Folder.WriteFile("Devices.ini", "[Cam]\nDefImgBrightness=50\nDefImgSFilter=7\n");
    ASSERT_TRUE(RunDialog("Cam", [](TDefImgCfgDlg& Dlg) {
        for (QToolButton* Sf : Dlg.SfBtns) EXPECT_FALSE(Sf->isChecked());
    }));
    EXPECT_EQ(-1, Values.SuperFilter);
    TMemIniFile Ini(FileName);
    // The fallback of 99 tells a stored -1 from a missing key.
    EXPECT_EQ(-1, Ini.ReadInteger("Cam", "DefImgSFilter", 99));
}

TEST_F(DefaultEnhancement, SharpeningAndTheSuperFilterExcludeEachOther) {
    ASSERT_TRUE(RunDialog("Cam", [](TDefImgCfgDlg& Dlg) {
        QTest::mouseClick(Dlg.SfBtns[2], Qt::LeftButton);
        QTest::mouseClick(Dlg.SharpenBtn, Qt::LeftButton);
        EXPECT_FALSE(Dlg.SfBtns[2]->isChecked());
        QTest::mouseClick(Dlg.SmootheBtn, Qt::LeftButton);
        EXPECT_FALSE(Dlg.SharpenBtn->isChecked());
        // Selecting a super filter has to release smoothing, and the next click has to release
        // this super filter in turn; both are checked after the second click.
        QTest::mouseClick(Dlg.SfBtns[0], Qt::LeftButton);
        QTest::mouseClick(Dlg.SfBtns[3], Qt::LeftButton);
        EXPECT_FALSE(Dlg.SmootheBtn->isChecked());
        EXPECT_FALSE(Dlg.SfBtns[0]->isChecked());
    }));
    EXPECT_EQ(3, Values.SuperFilter);
    EXPECT_FALSE(Values.Sharpen);
    EXPECT_FALSE(Values.Smoothe);
}

TEST_F(DefaultEnhancement, CancelStoresNothing) {
    // The empty section is chosen on purpose: with a new named section, loading alone would create
    // the file and hide whether Cancel wrote anything.
    EXPECT_FALSE(RunDialog("", [](TDefImgCfgDlg& Dlg) { Dlg.DefBEdit->setValue(5); }, false));
    EXPECT_EQ(ProgramDefaultEnhancement(TProgramSettings{}), ProgramDefaultEnhancement(Settings));
    EXPECT_FALSE(std::filesystem::exists(FileName));
}

}  // namespace
}  // namespace orbenta
