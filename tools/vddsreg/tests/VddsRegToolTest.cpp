// VddsRegTool as an installer runs it, judged by Python's configparser (the way other programs read
// an ini file), and its message boxes driven on the offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/tests/TestSupport.h"
#include "links/vdds/VddsController.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/MessageBoxProvider.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "tools/testsupport/ToolProgramRun.h"
#include "tools/vddsreg/VddsRegTool.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::GiveToToolUser;
using testing_support::ReadWholeFile;
using testing_support::RunAsToolUser;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;
using testing_support::TToolRun;

const std::vector<std::string> HelperPrograms = {"MmiPatientImport.exe", "MmiMediaInfoExport.exe",
                                                 "MmiMediaExport.exe", "MmiMediaView.exe"};

// The file as configparser reads it, strictly (a key or section twice is an error): "[section]"
// lines in the order of their names (where a section stands has no meaning) and below each its
// "key=value" lines in the file's order, letter case kept.
std::string ConfigParserView(const std::string& File)
{
    static const char* const script =
        "import configparser, sys\n"
        "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1], encoding='utf-8')\n"
        "for s in sorted(p.sections()):\n"
        "    print('[' + s + ']')\n"
        "    for k, v in p.items(s): print(k + '=' + v)\n";
    testing_support::TChildProcess python(OB_PYTHON3, {"-c", script, File}, true);
    python.CloseInput();
    const TToolRun run = testing_support::FinishToolRun(python);
    EXPECT_EQ(0, run.ExitCode) << run.Output;
    return run.Output;
}

std::string BvsSectionView(const std::string& Folder)
{
    return "[Orbenta_BVS]\nNAME=Orbenta\n"
           "PATDATIMPORT=" + Folder + "/MmiPatientImport.exe\nPATDATIMPORT_OS=1\nPATDATIMPORT_EVENT=\n"
           "MMOINFEXPORT=" + Folder + "/MmiMediaInfoExport.exe\nMMOINFEXPORT_OS=1\nMMOINFEXPORT_EVENT=\n"
           "MMOEXPORT=" + Folder + "/MmiMediaExport.exe\nMMOEXPORT_OS=1\nMMOEXPORT_EVENT=\n"
           "MMOVIEW=" + Folder + "/MmiMediaView.exe\nMMOVIEW_OS=1\n"
           "VERSION=1.4\nSTAGES=12345\nSUPPORTSTHUMBNAILS=1\nSUPPORTSELECT=0\nSUPPORTNEW=0\nSUPPORTINFO=1\nSUPPORTDEPTH=0";
}

const char* const PvsSectionView =
    "[Orbenta_PVS]\nNAME=Orbenta\nMMOINFIMPORT=\nMMOINFIMPORT_OS=0\nMMOINFIMPORT_EVENT=\nIDEXPORT=\nIDEXPORT_OS=0\n"
    "IDEXPORT_EVENT=\nVERSION=1.4\nSTAGES=12345\nDIRECTIMAGEIMPORT=0\nWANTTHUMBNAILS=0\nTHUMBNAILSX=\nTHUMBNAILSY=\n"
    "COLORDEPTH=\nGRAYSCALE=";

class VddsRegToolTest : public ::testing::Test {
protected:
    VddsRegToolTest()
    {
        ::chmod(temp.Path().c_str(), 0755);
        for (const char* folder : {"tool", "common", "cache", "home", "registry"}) fs::create_directory(temp.PathOf(folder));
        fs::copy_file(OB_VDDS_REG_TOOL, tool);
        for (const std::string& helper : HelperPrograms) temp.WriteFile("tool/" + helper, "#!/bin/sh\n");
        GiveToToolUser(temp.Path());
    }

    TToolRun RunTool(const std::vector<std::string>& Arguments)
    {
        GiveToToolUser(temp.Path());
        return RunAsToolUser(tool, Arguments);
    }

    TTempFolder temp{"vddsreg"};
    const std::string tool = temp.PathOf("tool/VddsRegTool");
    const std::string mmiIni = temp.PathOf("common/VDDS_MMI.INI");
    // Without a display the messages go to standard error, as in a package script.
    const TScopedEnv noDisplay{"DISPLAY", std::nullopt};
    const TScopedEnv noWayland{"WAYLAND_DISPLAY", std::nullopt};
    const TScopedEnv noPlatform{"QT_QPA_PLATFORM", std::nullopt};
    const TScopedEnv common{"ORBENTA_COMMON_DATA", temp.PathOf("common")};
    const TScopedEnv cache{"XDG_CACHE_HOME", temp.PathOf("cache")};
    const TScopedEnv home{"HOME", temp.PathOf("home")};
    const TScopedEnv registry{"ORBENTA_REGISTRY_DIR", temp.PathOf("registry")};
};

// Two runs over another program's entries: the index keeps one line per entry (a new one in the
// free NAME2, the practice program's line written in other letter case kept as it is), both
// sections are written whole in the interface's order (a key another program added goes), the
// other program's entries stay, and the main program's controller reads the entry back.
TEST_F(VddsRegToolTest, TwoRunsRegisterEachEntryOnceAndRewriteItsSection)
{
    testing_support::WriteWholeFile(mmiIni, "[BVS]\r\nNAME1=Other_BVS\r\nNAME3=Third_BVS\r\n[PVS]\r\nNAME1=orbenta_pvs\r\n"
                                            "[Orbenta_BVS]\r\nNAME=Old\r\nEXTRA=added elsewhere\r\n"
                                            "[Other_BVS]\r\nNAME=Other\r\n");
    // The practice's shared folder, as the administrator makes it: its group's files are 0660 there.
    ASSERT_EQ(0, ::chmod(temp.PathOf("common").c_str(), 03770));
    const std::string expected = "[BVS]\nNAME1=Other_BVS\nNAME3=Third_BVS\nNAME2=Orbenta_BVS\n" +
                                 BvsSectionView(temp.PathOf("tool")) + "\n" + PvsSectionView +
                                 "\n[Other_BVS]\nNAME=Other\n[PVS]\nNAME1=orbenta_pvs";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const TToolRun result = RunTool({"-q"});
        EXPECT_EQ(0, result.ExitCode) << result.Output;
        EXPECT_EQ("", result.Output);
        EXPECT_EQ(expected, ConfigParserView(mmiIni));
    }

    // Readable by every user, writable by none but its writer, whatever the folder.
    struct stat written {};
    ASSERT_EQ(0, ::stat(mmiIni.c_str(), &written));
    EXPECT_EQ(0644u, written.st_mode & 07777);
    // The tool ran as a user of its own here; root, whom the registry belongs to in an
    // installation, reads it.
    ASSERT_EQ(0, ::chown(temp.PathOf("common").c_str(), ::geteuid(), ::getegid()));
    ASSERT_EQ(0, ::chown(mmiIni.c_str(), ::geteuid(), ::getegid()));
    TVddsController controller;
    controller.SetWorkFolder(temp.PathOf("work"));
    controller.SetActive(true);
    TBvsRegisterInfo bvs;
    ASSERT_TRUE(controller.ReadBvsRegisterInfo("Orbenta_BVS", bvs));
    EXPECT_EQ(temp.PathOf("tool/MmiMediaView.exe"), bvs.MmoView.Path);
    EXPECT_TRUE(bvs.SupportInfo);
    EXPECT_TRUE(controller.IsPvsRegistered("Orbenta_PVS"));
}

// A missing helper program is named after the ones checked before it passed, and nothing is
// written; the message box text goes to standard error under the program's name.
TEST_F(VddsRegToolTest, AMissingHelperProgramFailsAndWritesNothing)
{
    const struct {
        std::vector<std::string> Missing;
        std::string Message;
    } cases[] = {
        {{"MmiPatientImport.exe"}, "Orbenta VDDS PatDataImport file does not exist."},
        {{"MmiMediaInfoExport.exe"}, "Orbenta VDDS MmoInfExport file does not exist."},
        {{"MmiMediaExport.exe"}, "Orbenta VDDS MmoExport file does not exist."},
        {{"MmiMediaView.exe"}, "Orbenta VDDS MmoView file does not exist."},
        {{"MmiMediaView.exe", "MmiMediaInfoExport.exe"}, "Orbenta VDDS MmoInfExport file does not exist."},
    };
    const std::string before = "[BVS]\r\nNAME1=Other_BVS\r\n";
    testing_support::WriteWholeFile(mmiIni, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        for (const std::string& missing : c.Missing) fs::rename(temp.PathOf("tool/" + missing), temp.PathOf(missing));
        const TToolRun result = RunTool({"-q"});
        for (const std::string& missing : c.Missing) fs::rename(temp.PathOf(missing), temp.PathOf("tool/" + missing));
        EXPECT_EQ(1, result.ExitCode);
        // The first of the missing programs in the order of checking.
        std::string path;
        for (const std::string& helper : HelperPrograms)
            if (path.empty() && std::find(c.Missing.begin(), c.Missing.end(), helper) != c.Missing.end())
                path = temp.PathOf("tool/" + helper);
        EXPECT_EQ("VddsRegTool: " + c.Message + "\r\n\r\n" + path, result.Output);
        EXPECT_EQ(before, ReadWholeFile(mmiIni));
    }
}

// The NAME<n> line an entry takes: its own in any letter case, else the first missing or empty one.
TEST_F(VddsRegToolTest, AnEntryTakesItsOwnIndexLineElseTheFirstFreeOne)
{
    const struct {
        std::string Index;
        std::string Expected;
    } cases[] = {
        {"", "NAME1=Orbenta_BVS"},
        {"NAME1=A\r\nNAME3=C\r\n", "NAME1=A\nNAME3=C\nNAME2=Orbenta_BVS"},
        {"NAME1=\r\nNAME2=B\r\n", "NAME1=Orbenta_BVS\nNAME2=B"},
        {"NAME1=A\r\nNAME2=ORBENTA_bvs\r\n", "NAME1=A\nNAME2=ORBENTA_bvs"},
        {"Name7=orbenta_BVS\r\n", "Name7=orbenta_BVS"},
    };
    TVddsController controller;
    controller.SetWorkFolder(temp.PathOf("work"));
    controller.SetActive(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Index);
        testing_support::WriteWholeFile(mmiIni, "[BVS]\r\n" + c.Index);
        std::string id;
        controller.RegisterBVS(OrbentaBvsRegisterInfo(temp.PathOf("tool")), id);
        EXPECT_EQ("Orbenta_BVS", id);
        EXPECT_EQ("[BVS]\n" + c.Expected + "\n" + BvsSectionView(temp.PathOf("tool")), ConfigParserView(mmiIni));
    }
    TBvsRegisterInfo unnamed;
    std::string id;
    EXPECT_EQ("Bvs ID not specified", testing_support::MessageOf([&] { controller.RegisterBVS(unnamed, id); }));
    EXPECT_EQ("RegisterPVS: Pvs ID not specified",
              testing_support::MessageOf([&] { controller.RegisterPVS(TPvsRegisterInfo(), id); }));
    TVddsController inactive;
    EXPECT_EQ("Vdds controller not active", testing_support::MessageOf([&] { inactive.RegisterBVS(unnamed, id); }));
}

// The practice programs' Windows folder named in the registry (a Wine prefix) is where the file
// goes, and where the main program looks for it.
TEST_F(VddsRegToolTest, TheWindowsFolderOfTheRegistryHoldsTheFile)
{
    const std::string windows = temp.PathOf("wine/drive_c/windows");
    fs::create_directories(windows);
    testing_support::WriteWholeFile(temp.PathOf("registry/HKEY_LOCAL_MACHINE.ini"),
                                    "[SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\nSystemRoot=" + windows + "\r\n");
    const TToolRun result = RunTool({"/Q"});
    EXPECT_EQ(0, result.ExitCode) << result.Output;
    EXPECT_FALSE(fs::exists(mmiIni));
    EXPECT_EQ(windows + "/VDDS_MMI.INI", VddsMmiIniFileName());
    EXPECT_EQ("[BVS]\nNAME1=Orbenta_BVS\n" + BvsSectionView(temp.PathOf("tool")) + "\n" + PvsSectionView +
                  "\n[PVS]\nNAME1=Orbenta_PVS",
              ConfigParserView(windows + "/VDDS_MMI.INI"));

    // A drive path copied from Windows means nothing here.
    testing_support::WriteWholeFile(temp.PathOf("registry/HKEY_LOCAL_MACHINE.ini"),
                                    "[SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\nSystemRoot=C:\\Windows\r\n");
    EXPECT_EQ(mmiIni, VddsMmiIniFileName());
}

class VddsRegToolBoxTest : public VddsRegToolTest {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        previous = SetMessageDialogProvider({});
        InstallQtMessageDialogProvider();
    }
    void TearDown() override { SetMessageDialogProvider(previous); }

    // Records every box that shows and closes it with OK.
    struct TShownBox {
        std::string Caption, Text;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
    };
    std::vector<TShownBox> RunWithBoxes(const std::vector<std::string>& Arguments, int& ExitCode)
    {
        std::vector<TShownBox> shown;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            shown.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon()});
            box->button(QMessageBox::Ok)->click();
        });
        timer.start();
        ExitCode = RunVddsRegTool(Arguments, tool);
        return shown;
    }

    TMessageDialogProvider previous;
};

// Without the switch success shows its box; with it (any case, either introducer) none; an error
// shows its box with the switch as well.
TEST_F(VddsRegToolBoxTest, SuccessShowsItsBoxUnlessQuietAndErrorsAlwaysShowTheirs)
{
    int code = -1;
    std::vector<TShownBox> shown = RunWithBoxes({}, code);
    EXPECT_EQ(0, code);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("VddsRegTool", shown[0].Caption);
    EXPECT_EQ("Orbenta registered successfully", shown[0].Text);
    EXPECT_EQ(QMessageBox::Information, shown[0].Icon);

    for (const char* quiet : {"-q", "/Q", "-Q", "/q"}) {
        SCOPED_TRACE(quiet);
        EXPECT_TRUE(RunWithBoxes({quiet}, code).empty());
        EXPECT_EQ(0, code);
    }

    fs::remove(temp.PathOf("tool/MmiMediaView.exe"));
    shown = RunWithBoxes({"/q"}, code);
    EXPECT_EQ(1, code);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Orbenta VDDS MmoView file does not exist.\r\n\r\n" + temp.PathOf("tool/MmiMediaView.exe"), shown[0].Text);
    EXPECT_EQ(QMessageBox::Critical, shown[0].Icon);
}

}  // namespace
}  // namespace orbenta
