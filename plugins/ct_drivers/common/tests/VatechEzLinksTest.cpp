/*
 * Drives the links to three Vatech viewers, EZ3D, EZIMPLA and EZ3D-I, from settings text to the
 * files a run leaves behind. The shared fixture copies a fake viewer under the vendor's file name,
 * and that program records its arguments and writes the files listed in an environment variable. A
 * test therefore prepares the registry, the viewer, the recording and the output list first, then
 * calls Open, and only afterwards reads the recorded runs, the folders and the images the host
 * received. Two further tests look at the save file reader by itself and at the settings frames,
 * without starting a viewer.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/loader/DummyConfigLink.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/system/Processes.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/ui/ObjectSettingsFrame.h"
#include "foundation/util/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/ct_drivers/common/VatechEzLinks.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"
#include "plugins/ct_drivers/common/tests/ViewerLinkTestSupport.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::CtPlugin {
namespace {

namespace fs = std::filesystem;
using ct_files::Content;
using ct_files::Names;
using testing_support::MessageOf;
using testing_support::TScopedEnv;
using orbenta::testing::ProcessEventsUntil;

using viewer_tests::XmlQuery;

// Splits at line feeds and drops one carriage return before each, so the expectations hold for
// both kinds of line end. Empty lines inside the text are kept, and a final line end adds no extra
// entry: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> lines;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class VatechEzLinksTest : public viewer_tests::TBoundViewerLinkTest {
protected:
    // Counting starts at 1001 so that every slice name has four digits and name order equals slice
    // order: 300 slices give s1001.Dcm to s1300.Dcm. The files in Others hold their own name as
    // content. The returned folder ends in a slash, so tests append file names directly.
    std::string Recording(const std::string& Name, int Slices, const std::vector<std::string>& Others = {})
    {
        const std::string folder = Folder(Name);
        for (int i = 1; i <= Slices; ++i) std::ofstream(folder + "s" + std::to_string(1000 + i) + ".Dcm") << "slice";
        for (const std::string& other : Others) std::ofstream(folder + other) << other;
        return folder;
    }
    // The registry text and the copied program must name the same folder, because TargetDir is the
    // only hint the link gets about where the viewer lies. Call it before Open; the result is the
    // path expected as the first entry of a recorded run.
    std::string Ez3D()
    {
        Registry("HKEY_LOCAL_MACHINE", "[Software\\E-WOO Technology Co.,LTD\\Ez3D2009\\Path]\nTargetDir=" + temp.PathOf("ez3d") + "\n");
        return Viewer(temp.PathOf("ez3d"), "Ez3D2009.exe");
    }
};

TEST_F(VatechEzLinksTest, Ez3DReadsItsScriptsAndItsSnapshotBecomesAnImageOfThePatient)
{
    const std::string viewer = Ez3D();
    const std::string recording = Recording("rec", 300, {"b.npj", "a.npj", "notes.txt"});
    const std::string snapshot = Snapshot("snap.jpg");
    // Entries are separated by semicolons, and each gives a source file, then ">", then the name
    // it is written under. The two names differ in the case of their extension, which decides
    // their fate further down.
    TScopedEnv outputs{"OB_FAKE_CT_VIEWER_OUTPUTS", snapshot + ">shot 1.jpg;" + snapshot + ">UPPER.JPG"};
    Link("EZ3D")->Open(recording, "P-1", "");
    ASSERT_EQ(1u, Runs().size());
    const std::vector<std::string> run = Runs()[0];
    ASSERT_EQ(3u, run.size());
    EXPECT_EQ(viewer, run[0]);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The rest of the file name is left open.
    ASSERT_EQ(0u, run[1].rfind("/read:" + temp.PathOf("cache") + "/Orbenta/tmp/ezin", 0)) << run[1];
    ASSERT_EQ(0u, run[2].rfind("/out:" + temp.PathOf("cache") + "/Orbenta/tmp/ezout", 0)) << run[2];
    // The copy the viewer worked on (the option is on by default), each project's picture first.
    const std::string copy = temp.PathOf("data") + "/Halvernix/Orbenta/CtTemp/";
    // Six characters are cut off because "/read:" is that long; the "/out:" argument below loses
    // five for the same reason.
    const std::vector<std::string> script = Lines(Content(run[1].substr(6)));
    // Eight header lines come before the file names. The 304 names are 300 slices plus two
    // projects with a picture line each, so notes.txt is not listed. The check is an ASSERT
    // because the fixed indexes below need these lines to exist.
    ASSERT_EQ(8u + 304u, script.size());
    EXPECT_EQ("#Start of script file", script[0]);
    EXPECT_EQ("CMV_ScriptReading_Type001", script[2]);
    EXPECT_EQ(std::string(73, '#'), script[3]);
    EXPECT_EQ("304", script[5]);
    EXPECT_EQ("# filenames; Full-path should be specified for DICOM images", script[7]);
    // The projects were created as b, then a, so this also pins the sorting. The .bmp lines are
    // expected although the recording was given no such files.
    EXPECT_EQ((std::vector<std::string>{copy + "a.bmp", copy + "a.npj", copy + "b.bmp", copy + "b.npj", copy + "s1001.Dcm"}),
              std::vector<std::string>(script.begin() + 8, script.begin() + 13));
    EXPECT_EQ(copy + "s1300.Dcm", script.back());
    // The FOLDER line names the copy without its final slash, hence the shortened substring.
    EXPECT_EQ((std::vector<std::string>{std::string(73, '#'), "# Start of sample script file", "", "CMV_ScriptOutput_Type002", "",
                                        "JPEG", "", "FOLDER 'Orbenta' " + copy.substr(0, copy.size() - 1), "",
                                        "# End of sample script file", std::string(73, '#')}),
              Lines(Content(run[2].substr(5))));
    // The lower-case snapshot went to the host with its pixel size and time and was removed; the
    // upper-case one is no snapshot and stays as the viewer's file.
    ASSERT_EQ(1u, host.images.size());
    EXPECT_EQ(Content(snapshot), host.images[0]);
    // The snapshot is saved with 10000 dots per metre, and 1,000,000 micrometres divided by 10000
    // gives 100 per pixel. The tolerance leaves room for rounding of the density stored in the
    // JPEG.
    EXPECT_NEAR(100.0, host.pixelSizes[0], 0.5);
    // TDateTime counts in days, so 1.0 / 24 / 60 allows a difference of one minute.
    EXPECT_NEAR(Now(), host.times[0], 1.0 / 24 / 60);
    EXPECT_TRUE(IsUprightSnapshot(host.images[0]));
    EXPECT_FALSE(fs::exists(copy + "shot 1.jpg"));
    EXPECT_FALSE(fs::exists(recording + "shot 1.jpg"));
    // The viewer worked on the copy, yet the file is expected in the recording, so this also shows
    // that new files are brought back from the temporary folder.
    EXPECT_TRUE(fs::exists(recording + "UPPER.JPG"));
}

TEST_F(VatechEzLinksTest, Ez3DWithoutASavePathMovesOnlyTheDefaultProjectNamedAfterItsTime)
{
    Ez3D();
    const std::string recording = Recording("rec", 2);
    const std::string file = temp.PathOf("file");
    std::ofstream(file) << "x";
    TScopedEnv outputs{"OB_FAKE_CT_VIEWER_OUTPUTS", file + ">Default.npj;" + file + ">Default.bmp;" + file + ">Other.npj;" + file + ">Other.bmp"};
    // With UseTempDir=0 there is no copy: the viewer's files land in the recording itself, next to
    // the slices.
    Link("EZ3D", "[Ez3D]\nUseTempDir=0\n")->Open(recording, "", "");
    std::vector<std::string> names = Names(recording);
    // Two slices and four written files make six. The renamed pair starts with a digit and so
    // sorts before "Other" and "s1001", which is why it is found at indexes 0 and 1.
    ASSERT_EQ(6u, names.size()) << ::testing::PrintToString(names);
    const std::string moved = names[0];
    EXPECT_EQ(".bmp", fs::path(moved).extension().string());
    EXPECT_EQ(FormatDateTime("ddmmyyyy_", Now()), moved.substr(0, 9));
    // Nine characters of date and underscore, six more for the rest of the stem and four for
    // ".bmp" make 19.
    EXPECT_EQ(19u, moved.size()) << moved;
    EXPECT_EQ(fs::path(moved).stem().string() + ".npj", names[1]);
    EXPECT_EQ((std::vector<std::string>{"Other.bmp", "Other.npj", "s1001.Dcm", "s1002.Dcm"}), std::vector<std::string>(names.begin() + 2, names.end()));
}

TEST_F(VatechEzLinksTest, Ez3DWithASavePathDropsOldProjectsThereAndCopiesTheNewOnes)
{
    Ez3D();
    const std::string recording = Recording("rec", 2);
    const std::string saves = temp.PathOf("saves");
    fs::create_directories(saves);
    std::ofstream(saves + "/old.npj") << "old";
    std::ofstream(saves + "/old.bmp") << "old";
    // A project without a picture of the same name does not count as an old project: this file
    // must survive the clearing that removes the old.npj and old.bmp pair.
    std::ofstream(saves + "/lonely.npj") << "no picture";
    std::ofstream(temp.PathOf("plan")) << "the new plan";
    // The targets are absolute here, so the viewer saves into the configured folder and not beside
    // the slices.
    TScopedEnv outputs{"OB_FAKE_CT_VIEWER_OUTPUTS", temp.PathOf("plan") + ">" + saves + "/plan.npj;" + temp.PathOf("plan") + ">" + saves + "/plan.bmp"};
    Link("EZ3D", "[Ez3D]\nOutputDir=" + saves + "\n")->Open(recording, "", "");
    EXPECT_EQ((std::vector<std::string>{"lonely.npj", "plan.bmp", "plan.npj"}), Names(saves));
    const std::vector<std::string> names = Names(recording);
    // The two slices plus the copied pair. The originals stay in the save folder, as the listing
    // above shows, so this is a copy and not a move as for the default project.
    ASSERT_EQ(4u, names.size());
    EXPECT_EQ("the new plan", Content(recording + names[0]));
    EXPECT_EQ(fs::path(names[0]).stem(), fs::path(names[1]).stem());
    EXPECT_EQ(".npj", fs::path(names[1]).extension().string());
}

TEST_F(VatechEzLinksTest, EzImplantNeedsAListedFolderAndGetsItsModule)
{
    const std::string recording = Recording("rec", 2);
    // Without ExeDir the link has no folder to search, and giving an executable name alone does
    // not help.
    EXPECT_EQ("Could not find Vatech 3D viewer EzImplant",
              MessageOf([&] { Link("EZIMPLA", "[EzImpla]\nEzImplaExeName=viewer\n")->Open(recording, "", ""); }));
    const std::string viewer = Viewer(temp.PathOf("ez implant"), "EzImplant.sys");
    const std::string ini = "[EzImpla]\nExeDir=" + temp.PathOf("ez implant") + "\nUseTempDir=0\n";
    // The program now exists in the configured folder, but it is not yet on the allow-list, and
    // the message is the same as for a missing one. The identical settings succeed after the Allow
    // call below.
    EXPECT_EQ("Could not find Vatech 3D viewer EzImplant", MessageOf([&] { Link("EZIMPLA", ini)->Open(recording, "", ""); }));
    // A name set explicitly yields a different message, which shows the full path that was tried.
    EXPECT_EQ("Path to Vatech 3D viewer ExImplant is not valid: " + temp.PathOf("ez implant") + "/other",
              MessageOf([&] { Link("EZIMPLA", ini + "EzImplaExeName=other\n")->Open(recording, "", ""); }));
    // Each of the three refusals must come before any process is started.
    EXPECT_TRUE(Runs().empty());
    programs.Allow(viewer);
    Link("EZIMPLA", ini)->Open(recording, "", "");
    ASSERT_EQ(1u, Runs().size());
    EXPECT_EQ(viewer, Runs()[0][0]);
    EXPECT_EQ("/module:{9269BCC3-0C18-4ccd-A7EB-4A4292CF1B3E}", Runs()[0].back());
}

TEST_F(VatechEzLinksTest, Ez3DiSavesBecomeNumberedProjectsAndSnapshotsFromTheirOwnFolderOnly)
{
    // The first uninstall entry has another display name and no install location, so the link has
    // to go on to the entry whose DisplayName matches. The program is then expected in Ez3D-i/Bin
    // below that location.
    Registry("HKEY_LOCAL_MACHINE", "[Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Other]\nDisplayName=Other\n"
             "[Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Ez]\nDisplayName=EZ3D-I\nInstallLocation=" +
             temp.PathOf("vatech") + "\n");
    const std::string viewer = Viewer(temp.PathOf("vatech/Ez3D-i/Bin"), "Ez3D-i32.exe");
    const std::string recording = Recording("rec", 2);
    const std::string out = temp.PathOf("data") + "/Halvernix/Orbenta/VatechEz3DIOutput";
    const std::string snapshot = Snapshot("snap.jpg");
    std::ofstream(temp.PathOf("secret.jpg")) << "not the viewer's";
    // A save left from an earlier session. If it were still there after the run, it could be taken
    // for a new one, so the link has to empty the folder before starting the viewer.
    fs::create_directories(out + "/stale");
    std::ofstream(out + "/stale/save.xml") << "<Save/>";
    std::string outputs;
    // Each pass prepares one complete save in its own numbered folder: the save.xml, two project
    // files and a snapshot.
    for (const std::string save : {"1", "2"}) {
        const std::string folder = out + "/" + save;
        const std::string xml = temp.PathOf("save" + save + ".xml");
        // The element name "Capture Files" contains a space, which well-formed XML does not allow,
        // so the reader has to cope with it. Of the four paths, only c.jpg lies in the save's own
        // folder; the others are an absolute path elsewhere, one that climbs out through ".." and
        // an empty one.
        std::ofstream(xml) << "<?xml version=\"1.0\"?>\n<Save>\n<Projects><PGROUP path=\"" << folder << "/p.pgx\"/><TGROUP path=\"" << folder
                           << "/t.tgx\"/></Projects>\n<Capture Files>\n<File path=\"" << folder << "/c.jpg\"/>\n<File path=\""
                           << temp.PathOf("secret.jpg") << "\"/>\n<File path=\"" << folder << "/../../../../secret.jpg\"/>\n<File path=\"\"/>\n</Capture Files>\n</Save>\n";
        std::ofstream(temp.PathOf("p" + save)) << "project " << save;
        outputs += xml + ">" + folder + "/save.xml;" + temp.PathOf("p" + save) + ">" + folder + "/p.pgx;" + temp.PathOf("p" + save) + ">" +
                   folder + "/t.tgx;" + snapshot + ">" + folder + "/c.jpg;";
    }
    TScopedEnv writes{"OB_FAKE_CT_VIEWER_OUTPUTS", outputs};
    Link("EZ3D-I", "[Ez3DI]\nUseTempDir=0\n")->Open(recording, "P-7", "");
    const std::string parameters = temp.PathOf("data") + "/Halvernix/Orbenta/VatechEz3DI/Ez3DILink.xml";
    EXPECT_EQ((std::vector<std::vector<std::string>>{{viewer, "/param:" + parameters}}), Runs());
    // One XPath expression joins all the values to be checked. The first file is the slice in the
    // recording itself because UseTempDir is 0, and the output path must end in a slash.
    EXPECT_EQ("Chart No|P-7|EEEP_0000|2|" + recording + "s1001.Dcm|" + out + "/",
              XmlQuery(parameters, "concat(/E3Param/@id, '|', /E3Param/@value, '|', /E3Param/Caller/@id, '|', count(/E3Param/Files/File), '|', "
                                   "/E3Param/Files/File[1]/@path, '|', /E3Param/Output/@path)"));
    // The number in the new name tells the saves apart: p.pgx and t.tgx of the second save become
    // Project_2.pgx and Project_2.tgx.
    EXPECT_EQ((std::vector<std::string>{"Project_1.pgx", "Project_1.tgx", "Project_2.pgx", "Project_2.tgx", "s1001.Dcm", "s1002.Dcm"}),
              Names(recording));
    EXPECT_EQ("project 2", Content(recording + "Project_2.tgx"));
    EXPECT_EQ(2u, host.images.size()) << "one snapshot per save, none from outside it";
    EXPECT_TRUE(fs::exists(out + "/1/c.jpg")) << "Ez3D-i keeps its own files";
    EXPECT_FALSE(fs::exists(out + "/stale")) << "the folder was emptied before the run";

    // The newer protocol's file; a version the link does not know starts nothing.
    fs::remove(record);
    TScopedEnv none{"OB_FAKE_CT_VIEWER_OUTPUTS", ""};
    Link("EZ3D-I", "[Ez3DI]\nUseTempDir=0\nLinkVersion=1\n")->Open(recording, "P-7", "");
    EXPECT_EQ("2.0|en_US|Chart No|P-7|2", XmlQuery(parameters, "concat(/E3Protocol/@version, '|', /E3Protocol/@locale, '|', /E3Protocol/Param/@id, "
                                                               "'|', /E3Protocol/Param/@value, '|', count(/E3Protocol/Files/File))"));
    // Clearing the record again makes the empty list of runs below prove that the unknown version
    // started nothing.
    fs::remove(record);
    EXPECT_EQ("TVatechEz3DIViewer.WriteInputFile not implemented for link protocol version 2",
              MessageOf([&] { Link("EZ3D-I", "[Ez3DI]\nUseTempDir=0\nLinkVersion=2\n")->Open(recording, "", ""); }));
    EXPECT_TRUE(Runs().empty());
}

TEST_F(VatechEzLinksTest, AViewerLeftOpenByAbortIsCollectedWhenItEnds)
{
    const std::string viewer = Ez3D();
    const std::string recording = Recording("rec", 2);
    // The viewer has to outlast the click on the abort button, otherwise the wait form would close
    // because the viewer had ended.
    TScopedEnv sleep{"OB_FAKE_CT_VIEWER_SLEEP_MS", "1500"};
    WithWaitForm("EzImplantWaitForm", [](QDialog& form) { form.findChild<QPushButton*>("AbortBtn")->click(); },
                 [&] { Link("EZ3D")->Open(recording, "P-1", ""); });
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
    // The viewer still runs for the user; once it has ended, nothing of it is left while the
    // program goes on (an ended child nobody collects stays in the process table).
    const std::vector<pid_t> children = ct_files::RunningChildrenOf(viewer);
    // Exactly one child is needed before its process id is used for the /proc path.
    ASSERT_EQ(1u, children.size());
    const std::string entry = "/proc/" + std::to_string(children[0]);
    // An ended child keeps its /proc entry until its parent has waited for it, so the entry's
    // disappearance proves both that it ended and that it was collected. Events must be processed
    // meanwhile, as the program would do; the wait gives up after 20 seconds.
    ProcessEventsUntil([&] { return !fs::exists(entry); }, std::chrono::seconds(20));
    // Read before the check so that a failure can show the state of the process that was left. If
    // the entry is gone, the open fails and the text stays empty.
    std::ifstream stat(entry + "/stat");
    std::string left;
    std::getline(stat, left);
    EXPECT_FALSE(fs::exists(entry)) << left;
    EXPECT_EQ(1u, Runs().size()) << "the viewer ran to its end";
}

TEST(Ez3DiSaveTest, TheSaveFileNamesItsProjectsAndCaptures)
{
    TEz3DiSave save;
    EXPECT_FALSE(ReadEz3DiSave("", save));
    EXPECT_FALSE(ReadEz3DiSave("not xml", save));
    // The space in "Capture Files" must be accepted here too.
    ASSERT_TRUE(ReadEz3DiSave("<S><Projects><PGROUP path=\"/a.p\"/></Projects><Capture Files><File path=\"/c.jpg\"/><File/></Capture Files></S>", save));
    EXPECT_EQ("/a.p", save.ProjectGroup);
    EXPECT_EQ("", save.TemplateGroup);
    // A File element without a path is kept as an empty entry, so whoever uses Captures has to
    // expect empty strings.
    EXPECT_EQ((std::vector<std::string>{"/c.jpg", ""}), save.Captures);
    // The same object is read into again: a save without captures must clear those of the previous
    // read.
    ASSERT_TRUE(ReadEz3DiSave("<S/>", save));
    EXPECT_TRUE(save.Captures.empty());
}

TEST_F(VatechEzLinksTest, TheFramesEditTheirSettings)
{
    const struct {
        const char* Id;
        const char* Section;
        const char* Edit;
        const char* Key;
    } frames[] = {{"EZ3D", "Ez3D", "Ez3DDirEdit", "ExeDir"}, {"EZIMPLA", "EzImpla", "EzImplaEdit", "ExeDir"}, {"EZ3D-I", "Ez3DI", "Ez3DIFnEdit", "ExeFn"}};
    for (const auto& f : frames) {
        std::unique_ptr<TObjectSettingsFrame> frame(GetCtViewersFactoryList().FindByName(f.Id)->CreateFrame(nullptr));
        auto* edit = frame->findChild<QLineEdit*>(f.Edit);
        auto* option = frame->findChild<QCheckBox*>("UseTempDirCk");
        ASSERT_TRUE(edit && option) << f.Id;
        TMemIniFile ini("", std::string("[") + f.Section + "]\n" + f.Key + "=/opt/one\nLinkVersion=1\n");
        // The storage writes through to the local ini, which is read directly after saving, so the
        // ini must outlive the storage.
        const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ini, false);
        frame->LoadFromStorage(*storage);
        EXPECT_EQ("/opt/one", edit->text().toStdString()) << f.Id;
        // UseTempDir is absent from the text above, so a ticked box shows that the option is on by
        // default.
        EXPECT_TRUE(option->isChecked()) << f.Id;
        // The blanks around the path are deliberate: the frame has to trim them before saving.
        edit->setText(" /opt/two ");
        option->setChecked(false);
        frame->SaveToStorage(*storage);
        EXPECT_EQ("/opt/two", ini.ReadString(f.Section, f.Key, "")) << f.Id;
        // The fallback is the opposite of the expected value, so a key that was never written
        // fails the check.
        EXPECT_FALSE(ini.ReadBool(f.Section, "UseTempDir", true)) << f.Id;
    }
    std::unique_ptr<TObjectSettingsFrame> ez3di(GetCtViewersFactoryList().FindByName("EZ3D-I")->CreateFrame(nullptr));
    auto* versions = ez3di->findChild<QComboBox*>("Ez3DiLinkVersionComboBox");
    ASSERT_NE(nullptr, versions);
    // The position in the list is the stored number: LinkVersion=1 selects entry 1, and choosing
    // entry 0 stores 0.
    EXPECT_EQ("V1.4 (Ez3D-i version 4.3 or higher)", versions->itemText(1).toStdString());
    EXPECT_EQ("Link type:", ez3di->findChild<QLabel*>("Ez3DiLinkVersionLabel")->text().toStdString());
    TMemIniFile ini("", "[Ez3DI]\nLinkVersion=1\n");
    const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ini, false);
    ez3di->LoadFromStorage(*storage);
    EXPECT_EQ(1, versions->currentIndex());
    versions->setCurrentIndex(0);
    ez3di->SaveToStorage(*storage);
    // A fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(0, ini.ReadInteger("Ez3DI", "LinkVersion", -1));
    std::unique_ptr<TObjectSettingsFrame> ez3d(GetCtViewersFactoryList().FindByName("EZ3D")->CreateFrame(nullptr));
    EXPECT_EQ("Save path:", ez3d->findChild<QLabel*>("Ez3DOutputDirLabel")->text().toStdString());
    // Settings made without any storage show the built-in program name. The cast to a reference
    // throws if the factory returns another type.
    const std::unique_ptr<TObjectSettings> impla = GetCtViewersFactoryList().FindByName("EZIMPLA")->CreateSettings();
    EXPECT_EQ("EzImplant.sys", dynamic_cast<TEzImplaSettings&>(*impla).ExeName);
}

}  // namespace
}  // namespace orbenta::CtPlugin
