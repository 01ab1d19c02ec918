// The direct import as a user reaches it on the real main window with a real embedded database:
// where its folder comes from, when it asks before deleting, and which folders and files it leaves
// alone, and how a batch lets the window run. Files are made by ImageMagick; isql-fb counts what
// was stored.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/mainwindow/DirectImport.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/ToolRunner.h"
#include "viewer/ui/MainStatusBarManager.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;
namespace fs = std::filesystem;

// Users and the practice's group of the tests that need root to act for them.
constexpr uid_t OtherUser = 61311;
constexpr gid_t PracticeGroupId = 61310;

class DirectImportWindowTest : public window_flow_test::WindowOnDatabaseTest {
protected:
    // The folder and the mode as the user's own settings on this workstation keep them.
    void WriteImportSettings(const std::string& Folder, bool Automatic)
    {
        TIniFile user(settings->GetUserIniFileName());
        user.WriteString("ImportExport", "ImportFilesPath", Folder);
        user.WriteBool("ImportExport", "ImportFilesAutomatic", Automatic);
        user.UpdateFile();
    }
    // Chooses Folder in the folder item's dialog (the folder it offers when Folder is empty).
    void ChooseFolder(const std::string& Folder)
    {
        QTimer::singleShot(0, [Folder] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            if (!Folder.empty()) dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(Folder));
            static_cast<QDialog*>(dialog)->accept();
        });
        Item("ImportFilesSetPathItem")->trigger();
    }
    bool Asked() const
    {
        for (const std::string& box : boxes)
            if (box.find("Import (and delete)") != std::string::npos) return true;
        return false;
    }
};

// Any database user can write settings rows for any user and computer: rows naming a folder of
// this user with the automatic mode on choose nothing; the folder is this user's own setting.
TEST_F(DirectImportWindowTest, TheFolderIsTheUsersOwnSettingNeverADatabaseRow)
{
    StartWindow();
    const std::string pictures = temp.PathOf("home/Pictures");
    fs::create_directories(pictures);
    const std::string holiday = MakeBitmap(pictures + "/holiday.bmp");
    {
        const auto folders = settings->OpenDbIni("folders", GROUP_FOLDERSETTINGS);
        folders->WriteString("ImportExport", "ImportFilesPath", pictures);
        folders->UpdateFile();
        const auto workplace = settings->OpenDbIni("obini", GROUP_OBINI_WORKPLACE);
        workplace->WriteBool("ImportExport", "ImportFilesAutomatic", true);
        workplace->UpdateFile();
    }
    RestartProgram();
    EXPECT_EQ(Format(GetLangStr(1360), GetLangStr(2037)), Item("DirectImportBtn")->toolTip().toStdString());
    EXPECT_FALSE(Item("DirectImportBtn")->isChecked());
    OpenNewPatient("K12");
    QTest::qWait(600);
    EXPECT_TRUE(fs::exists(holiday));
    EXPECT_EQ(0, window->PhotoList()->Count()) << FirstBox();
}

// A folder the program did not make may hold files their owner keeps: also in automatic mode the
// user is asked before files are imported and deleted there, and files declined are not asked
// about again; a new one is.
TEST_F(DirectImportWindowTest, InAutomaticModeAFolderTheProgramDidNotMakeIsAskedAbout)
{
    StartWindow();
    const std::string folder = temp.PathOf("device");
    fs::create_directories(folder);
    WriteImportSettings(folder, true);
    RestartProgram();
    OpenNewPatient("K12");
    answer = mrNo;
    const std::string one = MakeBitmap(folder + "/one.bmp");
    ASSERT_TRUE(ProcessEventsUntil([&] { return Asked(); }, std::chrono::seconds(20)));
    EXPECT_NE(std::string::npos, boxes.back().find("Import (and delete) 1 images")) << boxes.back();
    EXPECT_NE(std::string::npos, boxes.back().find("Folder: " + folder)) << boxes.back();
    QTest::qWait(600);
    EXPECT_EQ(1u, boxes.size()) << "declined files are not asked about again: " << boxes.back();
    EXPECT_TRUE(fs::exists(one));
    EXPECT_EQ(0, window->PhotoList()->Count());

    answer = mrYes;
    const std::string two = MakeBitmap(folder + "/two.bmp");
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == 1; }, std::chrono::seconds(20)))
        << boxes.back();
    EXPECT_FALSE(fs::exists(two));
    EXPECT_TRUE(fs::exists(one));
}

// Files other users put in the folder are taken only when the practice's group may write them
// (those it shares on purpose); a file of another user kept from the group is reported and stays,
// and a link is never followed.
TEST_F(DirectImportWindowTest, FilesOfOtherUsersAreTakenOnlyWhenThePracticesGroupMayWriteThem)
{
    if (::geteuid() != 0) GTEST_SKIP() << "files of other users need root to be made";
    // The machine-wide folder as the administrator makes it for the practice (README).
    ASSERT_EQ(0, ::chown(temp.PathOf("common").c_str(), 0, PracticeGroupId));
    ASSERT_EQ(0, ::chmod(temp.PathOf("common").c_str(), 02770));
    StartWindow();
    ChooseFolder("");
    Item("ImportFilesAutomaticItem")->trigger();
    const std::string folder = temp.PathOf("data") + "/Orbenta/DirectImport";
    ASSERT_TRUE(fs::is_directory(folder));
    MakeBitmap(folder + "/a-mine.bmp");
    const std::string shared = MakeBitmap(folder + "/b-shared.bmp");
    ASSERT_EQ(0, ::chown(shared.c_str(), OtherUser, PracticeGroupId));
    ASSERT_EQ(0, ::chmod(shared.c_str(), 0660));
    const std::string kept = MakeBitmap(folder + "/c-kept.bmp");
    ASSERT_EQ(0, ::chown(kept.c_str(), OtherUser, OtherUser));
    ASSERT_EQ(0, ::chmod(kept.c_str(), 0644));
    const std::string target = MakeBitmap(temp.PathOf("secret.bmp"));
    fs::create_symlink(target, folder + "/d-link.bmp");

    OpenNewPatient("K12");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(0u, boxes.front().find("Error importing image: " + kept + "\r\n\r\n")) << boxes.front();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == 2; }, std::chrono::seconds(20)))
        << FirstBox();
    QTest::qWait(300);
    EXPECT_EQ(2, window->PhotoList()->Count());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{"c-kept.bmp", "d-link.bmp"}), left);
    EXPECT_TRUE(fs::exists(target));
}

// Two members of the practice: the victim's import folder lies below a folder of the other's.
// The other replaces the import folder by a link to the victim's private folder; the victim asks
// for the direct import and says yes. The folder is refused, as it is when it is chosen: nothing
// private is stored or deleted.
TEST_F(DirectImportWindowTest, AFolderBelowOneAnotherUserCanChangeIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "the other user's steps need root to act for them";
    // The other user may pass through the test's folder, not change it.
    ASSERT_EQ(0, ::chmod(temp.Path().c_str(), 0711));
    const std::string theirs = temp.PathOf("theirs");
    const std::string folder = theirs + "/import";
    fs::create_directories(folder);
    ASSERT_EQ(0, ::chown(theirs.c_str(), OtherUser, PracticeGroupId));
    ASSERT_EQ(0, ::chown(folder.c_str(), OtherUser, PracticeGroupId));
    const std::string mine = temp.PathOf("private");
    fs::create_directories(mine);
    ASSERT_EQ(0, ::chmod(mine.c_str(), 0700));
    for (const char* name : {"letter.bmp", "x-ray.bmp"}) {
        ASSERT_EQ(0, ::chmod(MakeBitmap(mine + "/" + name).c_str(), 0600));
    }
    const std::string refusal = "lies in the folder " + theirs + ", which another user can change";

    StartWindow();
    ChooseFolder(folder);
    ASSERT_FALSE(boxes.empty()) << "the folder was taken";
    EXPECT_NE(std::string::npos, boxes.back().find(refusal)) << boxes.back();
    TIniFile user(settings->GetUserIniFileName());
    EXPECT_EQ("", user.ReadString("ImportExport", "ImportFilesPath", "")) << "the refused folder is not kept";

    // Set before (by hand, or by an older version); then the other user swaps the folder.
    WriteImportSettings(folder, false);
    RestartProgram();
    const auto swap = testing_support::RunToolCapture(
        {"setpriv", "--reuid=" + std::to_string(OtherUser), "--regid=" + std::to_string(PracticeGroupId),
         "--clear-groups", "sh", "-c", "mv \"$1\" \"$1.old\" && ln -s \"$2\" \"$1\"", "swap", folder, mine});
    ASSERT_EQ(0, swap.ExitCode) << swap.Output;
    ASSERT_TRUE(fs::is_symlink(folder));
    OpenNewPatient("K12");
    boxes.clear();
    answer = mrYes;
    Item("DirectImportBtn")->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !window->Components().DirectImport().Importing(); },
                                   std::chrono::seconds(20)));
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(std::string::npos, boxes.back().find(refusal)) << boxes.back();
    EXPECT_FALSE(Asked()) << boxes.front();
    EXPECT_TRUE(fs::exists(mine + "/letter.bmp"));
    EXPECT_TRUE(fs::exists(mine + "/x-ray.bmp"));
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_EQ(std::vector<std::string>{"0"}, Rows("select count(*) from IMAGE;"));
}

// The practice may keep the choice of the folder inside a root folder: one outside it is refused
// by the dialog, which stays open, and one inside is taken.
TEST_F(DirectImportWindowTest, TheFolderDialogKeepsToItsRootFolder)
{
    const std::string root = temp.PathOf("devices");
    const std::string inside = root + "/sensor";
    const std::string outside = temp.PathOf("elsewhere");
    fs::create_directories(inside);
    fs::create_directories(outside);
    StartWindow();
    {
        const std::unique_ptr<TCustomIniFile> roots = settings->OpenDbIni("rootfolders", GROUP_ROOTFOLDERS);
        roots->WriteString("rootfolders", "directimgimport", root);
        roots->UpdateFile();
    }
    // Chooses Folder in the folder item's dialog; whether the dialog stayed open.
    const auto choose = [&](const std::string& Folder) {
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(Folder));
            static_cast<QDialog*>(dialog)->accept();
            stayedOpen = dialog->isVisible();
            if (stayedOpen) static_cast<QDialog*>(dialog)->reject();
        });
        Item("ImportFilesSetPathItem")->trigger();
        return stayedOpen;
    };
    EXPECT_TRUE(choose(outside));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(outside + "\r\n\r\n" + GetLangStr(2059), boxes.front());
    TIniFile user(settings->GetUserIniFileName());
    EXPECT_EQ("", user.ReadString("ImportExport", "ImportFilesPath", ""));
    EXPECT_FALSE(choose(inside));
    EXPECT_EQ(1u, boxes.size()) << boxes.back();
    EXPECT_EQ(inside, TIniFile(settings->GetUserIniFileName()).ReadString("ImportExport", "ImportFilesPath", ""));
}

// The question names the folder the files really come from: a link of the user's own leads to
// the device's folder, and that folder is named.
TEST_F(DirectImportWindowTest, TheQuestionNamesTheRealFolder)
{
    const std::string device = temp.PathOf("device");
    fs::create_directories(device);
    const std::string link = temp.PathOf("scans");
    fs::create_directory_symlink(device, link);
    MakeBitmap(device + "/one.bmp");
    StartWindow();
    WriteImportSettings(link, false);
    RestartProgram();
    OpenNewPatient("K12");
    answer = mrNo;
    Item("DirectImportBtn")->trigger();
    ASSERT_TRUE(Asked()) << FirstBox();
    EXPECT_TRUE(boxes.back().ends_with("Folder: " + device)) << boxes.back();
    EXPECT_TRUE(fs::exists(device + "/one.bmp"));
}

// A batch imports one file at a time and lets the window run in between: the button returns at
// once, the status bar counts the files imported, and each file goes once its image is stored.
TEST_F(DirectImportWindowTest, ABatchLetsTheWindowRunAndShowsItsProgress)
{
    StartWindow();
    ChooseFolder("");
    const std::string folder = temp.PathOf("data") + "/Orbenta/DirectImport";
    ASSERT_TRUE(fs::is_directory(folder));
    constexpr int Files = 6;
    for (int i = 0; i < Files; ++i) MakeBitmap(folder + "/scan" + std::to_string(i) + ".bmp");
    OpenNewPatient("K12");
    answer = mrYes;
    QLabel* status = window->StatusBarManager().StatusPanel();
    // What the window showed each time it ran while the batch went on.
    std::vector<std::pair<int, std::string>> seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { seen.emplace_back(window->PhotoList()->Count(), status->text().toStdString()); });
    watch.start(0);
    Item("DirectImportBtn")->trigger();
    EXPECT_TRUE(Asked());
    EXPECT_LT(window->PhotoList()->Count(), Files) << "the button waited for the whole batch";
    EXPECT_TRUE(window->Components().DirectImport().Importing());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !window->Components().DirectImport().Importing(); },
                                   std::chrono::seconds(60)))
        << FirstBox();
    watch.stop();
    EXPECT_EQ(Files, window->PhotoList()->Count()) << FirstBox();
    EXPECT_TRUE(fs::is_empty(folder));
    std::set<std::string> shown;
    bool ranBetweenFiles = false;
    for (const auto& [count, text] : seen) {
        if (count > 0 && count < Files) ranBetweenFiles = true;
        if (!text.empty()) shown.insert(text);
    }
    EXPECT_TRUE(ranBetweenFiles);
    for (int i = 1; i < Files; ++i)
        EXPECT_EQ(1u, shown.count(Format(GetLangStr(1360), Format("%d/%d", i, Files)))) << i;
    EXPECT_EQ("", status->text().toStdString()) << "the progress goes with the batch";
}

// The home folder of another user is no folder to import from and empty: it is refused when it is
// chosen and when it was set before.
TEST_F(DirectImportWindowTest, AFolderInAnotherUsersHomeIsRefused)
{
    std::optional<std::pair<std::string, std::string>> other;  // login name and home
    ::setpwent();
    while (const passwd* entry = ::getpwent()) {
        struct stat st {};
        const std::string home = entry->pw_dir != nullptr ? entry->pw_dir : "";
        if (entry->pw_uid == ::geteuid() || home.empty() || home == "/" || ::stat(home.c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != entry->pw_uid)
            continue;
        if (!other || entry->pw_uid >= 1000) other = std::pair{std::string(entry->pw_name), home};
        if (entry->pw_uid >= 1000) break;
    }
    ::endpwent();
    if (!other) GTEST_SKIP() << "no other user on this machine has a home folder of their own";
    const std::string refusal = "lies in the home folder of the user " + other->first;

    StartWindow();
    ChooseFolder(other->second);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(std::string::npos, boxes.back().find(refusal)) << boxes.back();
    TIniFile user(settings->GetUserIniFileName());
    EXPECT_EQ("", user.ReadString("ImportExport", "ImportFilesPath", "")) << "the refused folder is not kept";

    // Set before (by hand, or by an older version): the button refuses it instead of asking.
    WriteImportSettings(other->second, false);
    RestartProgram();
    OpenNewPatient("K12");
    boxes.clear();
    answer = mrNo;
    Item("DirectImportBtn")->trigger();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(std::string::npos, boxes.back().find(refusal)) << boxes.back();
    EXPECT_FALSE(Asked());
}

}  // namespace
}  // namespace orbenta
