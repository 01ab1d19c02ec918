// Direct import from a watched folder: real files in a real folder, the folder watched through
// the file system's notification, and a host that stores the images and records what it was asked.
// A batch runs on the event loop: the tests let it run until it has ended.
#include "app/mainwindow/DirectImport.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/images/ImageFileImport.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/FileUtils.h"
#include "imaging/tests/DibTestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

class TImportHost : public IDirectImportHost {
public:
    bool IsPatientOpen() override { return PatientOpen; }
    bool IsFunctionAllowed(int32_t Function) override { return Function == DirectImportFunction && Allowed; }
    bool IsModalDialogOpen() override { return ModalOpen; }
    bool HasXrayInputForm() override { return InputForm; }
    bool IsMeasureToolBoxOpen() override { return false; }
    int32_t CurrentClinicID() override { return 3; }
    std::string CurrentPatientKey() override { return PatientKey; }
    std::string PatientCaption() override { return "Berg (P7)"; }
    bool Confirm(const std::string& Text) override
    {
        Questions.push_back(Text);
        return Answer;
    }
    bool AddImageToInputForm(HGLOBAL& Image, int32_t Kind, double PixelSize) override
    {
        Handed.push_back(Kind);
        HandedPixelSize = PixelSize;
        GlobalFree(Image);
        Image = nullptr;
        return true;
    }
    bool InsertPhoto(HGLOBAL& Image, int32_t, TDateTime Created) override
    {
        if (BeforeStore) BeforeStore();
        StoredCreated.push_back(Created);
        // What the store sees: the source must still be there while the image is being stored.
        const std::string source = Current;
        Stored.push_back(std::filesystem::path(source).filename().string() +
                         (FileExists(source) ? "" : " (source already gone)"));
        StoredPixels.push_back(testing::DibPixels(Image));
        GlobalFree(Image);
        Image = nullptr;
        return StoreSucceeds;
    }
    TDirectImportSettings ReadSettings() override { return Settings; }
    void WriteImportPath(const std::string& Path) override { Settings.Path = Path; }
    void WriteAutomatic(bool Automatic) override { Settings.Automatic = Automatic; }
    std::optional<std::string> ChooseFolder(const std::string& Start) override
    {
        ++FolderDialogs;
        DialogStart = Start;
        return Chosen;
    }
    void ShowButtonState(const std::string& Hint, bool) override { ButtonHint = Hint; }
    void PostImportMessage() override { ++Posted; }
    void ShowErrorBox(const std::string& Text) override { Errors.push_back(Text); }
    void ShowProgress(int32_t Done, int32_t Total) override { Progress.emplace_back(Done, Total); }

    bool PatientOpen = true, Allowed = true, ModalOpen = false, InputForm = false;
    bool Answer = true, StoreSucceeds = true;
    std::string PatientKey = "3:P7";
    TDirectImportSettings Settings;
    std::optional<std::string> Chosen;
    std::string DialogStart;
    std::string Current;  // the file being imported, as the test follows it
    std::vector<std::string> Questions, Stored, Errors;
    std::vector<std::pair<int32_t, int32_t>> Progress;
    std::vector<std::vector<uint32_t>> StoredPixels;
    std::vector<TDateTime> StoredCreated;
    std::vector<int32_t> Handed;
    double HandedPixelSize = 0;
    std::string ButtonHint;
    int FolderDialogs = 0, Posted = 0;
    std::function<void()> BeforeStore;
};

class DirectImportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (GlobalLangManager->IsActive()) return;
        GlobalLangManager->SetLangId(9);
        GlobalLangManager->AddResourceSection("glob", HInstance());
        GlobalLangManager->SetActive(true);
    }
    void SetUp() override
    {
        testing::TestApp();
        // The program's own import folder, in the user's data folder.
        host.Settings.Path = Folder();
        host.Settings.Automatic = true;
        std::filesystem::create_directories(Folder());
    }
    std::string Folder() const { return TImportFileFromDrive::OwnFolder(); }
    std::string File(const std::string& Name) const { return Folder() + "/" + Name; }
    // A small gray BMP image with a resolution of 25 micrometres; Seed varies its pixels.
    static void WriteImageFile(const std::string& Path, int Seed = 0)
    {
        const auto dib = testing::MakeDib(8, 4, 8, [Seed](int x, int y) { return uint32_t(x * 20 + y + Seed); });
        testing::SetResolution(dib.get(), 40000, 40000);
        testing::WriteBmpFile(Path, dib.get());
    }
    void WriteImage(const std::string& Name) { WriteImageFile(File(Name)); }

    testing_support::TTempFolder temp{"direct-import"};
    testing_support::TScopedEnv data{"XDG_DATA_HOME", temp.PathOf("data")};
    TCoreTestDouble core;
    TImportHost host;
};

std::vector<std::string> NamesIn(const std::string& Folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Lets the batch an import started run to its end.
void Finish(TDirectImport& Import)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Import.Importing(); }, 20000));
}

void ImportAll(TDirectImport& Import)
{
    Import.ImportFromFolder();
    Finish(Import);
}

// The watcher lists a file that came while watching once two looks in a row find it still.
void ListNewFiles(TDirectImport& Import)
{
    Import.Watcher().Rescan();
    Import.Watcher().Rescan();
}

bool Logged(const TCoreTestDouble& Core, const std::string& Start)
{
    for (const auto& call : Core.Logs())
        if (call.Text.rfind(Start, 0) == 0) return true;
    return false;
}

TEST_F(DirectImportTest, FilesAreStoredLastFirstAndDeletedOnlyAfterTheirStore)
{
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) WriteImage(name);
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    ASSERT_TRUE(import.Watcher().Active());
    // The host records the file the store works on through the watcher's item list.
    host.BeforeStore = [&] {
        for (int32_t i = import.Watcher().GetCount() - 1; i >= 0; --i)
            if (FileExists(import.Watcher().GetItem(i).Path)) {
                host.Current = import.Watcher().GetItem(i).Path;
                return;
            }
    };
    import.ImportFromFolder();
    EXPECT_TRUE(import.Importing());
    EXPECT_TRUE(host.Stored.empty()) << "a batch runs on the event loop, one file a turn";
    Finish(import);
    EXPECT_EQ((std::vector<std::string>{"c.bmp", "b.bmp", "a.bmp"}), host.Stored);
    EXPECT_TRUE(NamesIn(Folder()).empty());
    EXPECT_TRUE(host.Questions.empty()) << "automatic mode asks nothing";
    EXPECT_EQ("Direct import (" + Folder() + ")", host.ButtonHint);
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 0}}), host.Progress);
}

TEST_F(DirectImportTest, AFileTheStoreRefusedOrThatIsNoImageStays)
{
    WriteImage("good.bmp");
    {
        std::ofstream(File("broken.bmp")) << "BM not really an image";
    }
    host.StoreSucceeds = false;
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    ImportAll(import);
    EXPECT_EQ((std::vector<std::string>{"broken.bmp", "good.bmp"}), NamesIn(Folder()));
    EXPECT_EQ(1u, host.Stored.size());
    ASSERT_EQ(1u, host.Errors.size());
    EXPECT_EQ(0u, host.Errors[0].rfind("Error importing image: " + File("broken.bmp") + "\r\n\r\n", 0)) << host.Errors[0];
    EXPECT_NE(std::string::npos, host.Errors[0].find("\r\n\r\nContact your support"));
    EXPECT_TRUE(Logged(core, "Error importing file (" + File("broken.bmp") + "): "));

    // The broken file is marked: a later import skips it without a second report.
    host.StoreSucceeds = true;
    ImportAll(import);
    EXPECT_EQ((std::vector<std::string>{"broken.bmp"}), NamesIn(Folder()));
    EXPECT_EQ(1u, host.Errors.size());
}

TEST_F(DirectImportTest, AFileStillBeingWrittenIsSkippedUntilItStaysStill)
{
    WriteImage("done.bmp");
    WriteImage("writing.bmp");
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    // The device appends to "writing.bmp" after the batch's first look at it.
    import.ImportFromFolder();
    std::ofstream(File("writing.bmp"), std::ios::app) << "x";
    Finish(import);
    EXPECT_EQ((std::vector<std::string>{"writing.bmp"}), NamesIn(Folder()));
    EXPECT_TRUE(Logged(core, "Cannot import locked file (" + File("writing.bmp") + "): "));
    EXPECT_EQ(1u, host.Stored.size());

    // Once the writer is done, the watcher lists it again and it is imported by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.Stored.size() == 2 && !import.Importing(); }, 20000));
    EXPECT_TRUE(NamesIn(Folder()).empty());
}

// The form has the image for its patient and asks before it is given up: a file left in the
// folder would be imported again, for whichever patient is open then.
TEST_F(DirectImportTest, AnOpenInputFormGetsTheImageAndTheFileGoes)
{
    WriteImage("one.bmp");
    host.InputForm = true;
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    ImportAll(import);
    EXPECT_EQ((std::vector<int32_t>{2}), host.Handed);
    EXPECT_DOUBLE_EQ(25.0, host.HandedPixelSize);
    EXPECT_TRUE(NamesIn(Folder()).empty());
    ImportAll(import);
    EXPECT_EQ(1u, host.Handed.size()) << "handed over once";
    EXPECT_TRUE(host.Stored.empty());
}

// A batch imports for the patient it was started for: once another patient is open (or the form
// opened or closed), the files left are neither imported nor offered again by themselves.
TEST_F(DirectImportTest, ABatchEndsWhenThePatientChangesAndLeavesTheRestAside)
{
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) WriteImage(name);
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    host.BeforeStore = [&] { host.PatientKey = "3:P8"; };
    ImportAll(import);
    EXPECT_EQ(1u, host.Stored.size());
    EXPECT_EQ((std::vector<std::string>{"a.bmp", "b.bmp"}), NamesIn(Folder())) << "the last one first";
    host.BeforeStore = nullptr;
    // The next patient opened: the watch starts anew and takes nothing by itself.
    host.PatientOpen = false;
    import.ApplyDirectImportSettings();
    host.PatientOpen = true;
    import.ApplyDirectImportSettings();
    import.OnImportMessage();
    Finish(import);
    EXPECT_EQ(1u, host.Stored.size());
    // The user asks for them with the button.
    import.DirectImportBtnClick();
    Finish(import);
    EXPECT_EQ(3u, host.Stored.size());
    EXPECT_TRUE(NamesIn(Folder()).empty());
}

// A batch waits while another dialog is open, and goes on with the window's message after it.
TEST_F(DirectImportTest, ABatchWaitsWhileADialogIsOpen)
{
    for (const char* name : {"a.bmp", "b.bmp"}) WriteImage(name);
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    host.BeforeStore = [&] { host.ModalOpen = true; };
    import.ImportFromFolder();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.Stored.size() == 1; }, 20000));
    QTest::qWait(300);
    EXPECT_EQ(1u, host.Stored.size());
    EXPECT_TRUE(import.Importing());
    host.ModalOpen = false;
    host.BeforeStore = nullptr;
    import.OnImportMessage();
    Finish(import);
    EXPECT_EQ(2u, host.Stored.size());
}

TEST_F(DirectImportTest, ManualModeAsksFirstAndNoLeavesEveryFile)
{
    WriteImage("a.bmp");
    WriteImage("b.bmp");
    host.Settings.Automatic = false;
    host.Answer = false;
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    EXPECT_FALSE(import.Watcher().Active());
    import.DirectImportBtnClick();
    ASSERT_EQ(1u, host.Questions.size());
    EXPECT_EQ("Import (and delete) 2 images to patient 3:Berg (P7)? Folder: " + Folder(), host.Questions[0]);
    EXPECT_EQ((std::vector<std::string>{"a.bmp", "b.bmp"}), NamesIn(Folder()));
    EXPECT_FALSE(import.Watcher().Active());

    host.Answer = true;
    import.DirectImportBtnClick();
    Finish(import);
    EXPECT_TRUE(NamesIn(Folder()).empty());
    EXPECT_FALSE(import.Watcher().Active());
}

TEST_F(DirectImportTest, WithoutAFolderTheUserIsAskedAndCancellingEndsSilently)
{
    host.Settings.Path.clear();
    std::filesystem::remove_all(Folder());
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    EXPECT_EQ("Direct import (Path not set)", host.ButtonHint);
    import.ImportFromFolder();
    EXPECT_EQ(1, host.FolderDialogs);
    EXPECT_EQ(Folder(), host.DialogStart) << "the dialog offers the program's own folder, made for it";
    EXPECT_TRUE(std::filesystem::is_directory(Folder()));
    EXPECT_TRUE(host.Errors.empty());
    EXPECT_TRUE(host.Questions.empty());

    WriteImage("a.bmp");
    host.Chosen = Folder();
    ImportAll(import);
    EXPECT_EQ(Folder(), host.Settings.Path) << "the chosen folder is written";
    EXPECT_TRUE(NamesIn(Folder()).empty());
}

// Files a device drops elsewhere may be files their owner keeps: in automatic mode too the user
// is asked before they are imported and deleted; files declined stay and are not asked about again
// while the folder is watched, a new one is.
TEST_F(DirectImportTest, InAFolderTheProgramDidNotMakeTheUserIsAskedFirstAlsoInAutomaticMode)
{
    const std::string other = temp.PathOf("device");
    std::filesystem::create_directories(other);
    host.Settings.Path = other;
    WriteImageFile(other + "/a.bmp");
    WriteImageFile(other + "/b.bmp");
    host.Answer = false;
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    import.OnImportMessage();
    ASSERT_EQ(1u, host.Questions.size());
    EXPECT_EQ("Import (and delete) 2 images to patient 3:Berg (P7)? Folder: " + other, host.Questions[0]);
    EXPECT_EQ((std::vector<std::string>{"a.bmp", "b.bmp"}), NamesIn(other));
    EXPECT_TRUE(import.Watcher().Active()) << "automatic mode keeps watching";
    import.OnImportMessage();
    EXPECT_EQ(1u, host.Questions.size()) << "declined files are not offered again";

    WriteImageFile(other + "/c.bmp");
    host.Answer = true;
    // Listing the new file starts its import while watching.
    ListNewFiles(import);
    import.OnImportMessage();
    Finish(import);
    ASSERT_EQ(2u, host.Questions.size());
    EXPECT_EQ(0u, host.Questions[1].find("Import (and delete) 1 images")) << host.Questions[1];
    EXPECT_EQ((std::vector<std::string>{"a.bmp", "b.bmp"}), NamesIn(other));
    EXPECT_EQ(1u, host.Stored.size());
}

// The watched folder is moved away and a link to another folder of the user takes its name: the
// files still come from the folder that was opened, and the other folder is neither read nor
// emptied.
TEST_F(DirectImportTest, FilesComeFromTheOpenedFolderEvenWhenAnotherTakesItsName)
{
    const std::string watched = temp.PathOf("shared/in");
    const std::string moved = temp.PathOf("shared/moved");
    const std::string other = temp.PathOf("private");
    std::filesystem::create_directories(watched);
    std::filesystem::create_directories(other);
    WriteImageFile(watched + "/scan.bmp");
    WriteImageFile(other + "/scan.bmp", 100);
    TDateTime created = 0;
    int32_t kind = 0;
    HGLOBAL expected = LoadImageFile(watched + "/scan.bmp", "", ErrorModeSilent, false, true, created, kind);
    ASSERT_NE(nullptr, expected);
    const std::vector<uint32_t> watchedPixels = testing::DibPixels(expected);
    GlobalFree(expected);
    host.Settings.Path = watched;
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    ASSERT_TRUE(import.Watcher().Active());

    std::filesystem::rename(watched, moved);
    std::filesystem::create_directory_symlink(other, watched);
    ImportAll(import);
    ASSERT_EQ(1u, host.StoredPixels.size()) << (host.Errors.empty() ? "" : host.Errors[0]);
    EXPECT_EQ(watchedPixels, host.StoredPixels[0]);
    EXPECT_TRUE(NamesIn(moved).empty()) << "the imported file is deleted where it was";
    EXPECT_EQ((std::vector<std::string>{"scan.bmp"}), NamesIn(other));
}

TEST_F(DirectImportTest, InAutomaticModeANewFileInTheFolderIsImportedByItself)
{
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    WriteImage("new.bmp");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.Stored.empty(); }, 10000));
    EXPECT_TRUE(NamesIn(Folder()).empty());

    // Without an open patient nothing is watched.
    host.PatientOpen = false;
    import.ApplyDirectImportSettings();
    EXPECT_FALSE(import.Watcher().Active());
}

}  // namespace
}  // namespace orbenta
