// Direct import from a watched folder: real files in a real folder, the folder watched through
// the file system's notification, and a host that stores the images and records what it was asked.
#include "app/mainwindow/DirectImport.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "foundation/lang/HvxLang.h"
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
    bool InsertPhoto(HGLOBAL& Image, int32_t) override
    {
        // What the store sees: the source must still be there while the image is being stored.
        const std::string source = Current;
        Stored.push_back(std::filesystem::path(source).filename().string() +
                         (FileExists(source) ? "" : " (source already gone)"));
        GlobalFree(Image);
        Image = nullptr;
        return StoreSucceeds;
    }
    bool KeepCopy(const std::string& FileName) override
    {
        Kept.push_back(std::filesystem::path(FileName).filename().string());
        return KeepSucceeds;
    }
    TDirectImportSettings ReadSettings() override { return Settings; }
    void WriteImportPath(const std::string& Path) override { Settings.Path = Path; }
    void WriteAutomatic(bool Automatic) override { Settings.Automatic = Automatic; }
    std::optional<std::string> ChooseFolder(const std::string&) override
    {
        ++FolderDialogs;
        return Chosen;
    }
    void ShowButtonState(const std::string& Hint, bool) override { ButtonHint = Hint; }
    void PostImportMessage() override { ++Posted; }
    void ShowErrorBox(const std::string& Text) override { Errors.push_back(Text); }
    void Pause(int32_t) override
    {
        ++Pauses;
        if (WhilePausing) WhilePausing();
    }

    bool PatientOpen = true, Allowed = true, ModalOpen = false, InputForm = false;
    bool Answer = true, StoreSucceeds = true, KeepSucceeds = true;
    TDirectImportSettings Settings;
    std::optional<std::string> Chosen;
    std::string Current;  // the file being imported, as the test follows it
    std::vector<std::string> Questions, Stored, Kept, Errors;
    std::vector<int32_t> Handed;
    double HandedPixelSize = 0;
    std::string ButtonHint;
    int FolderDialogs = 0, Posted = 0, Pauses = 0;
    std::function<void()> WhilePausing;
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
        host.Settings.Path = Folder();
        host.Settings.Automatic = true;
        std::filesystem::create_directories(Folder());
    }
    std::string Folder() const { return temp.PathOf("in"); }
    std::string File(const std::string& Name) const { return Folder() + "/" + Name; }
    // A small gray BMP image with a resolution of 25 micrometres.
    void WriteImage(const std::string& Name)
    {
        const auto dib = testing::MakeDib(8, 4, 8, [](int x, int y) { return uint32_t(x * 20 + y); });
        testing::SetResolution(dib.get(), 40000, 40000);
        testing::WriteBmpFile(File(Name), dib.get());
    }

    testing_support::TTempFolder temp{"direct-import"};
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
    host.WhilePausing = [&] {
        for (int32_t i = import.Watcher().GetCount() - 1; i >= 0; --i)
            if (FileExists(import.Watcher().GetItem(i).FileName)) {
                host.Current = import.Watcher().GetItem(i).FileName;
                return;
            }
    };
    import.ImportFromFolder();
    EXPECT_EQ((std::vector<std::string>{"c.bmp", "b.bmp", "a.bmp"}), host.Stored);
    EXPECT_TRUE(NamesIn(Folder()).empty());
    EXPECT_TRUE(host.Questions.empty()) << "automatic mode asks nothing";
    EXPECT_EQ("Direct import (" + Folder() + ")", host.ButtonHint);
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
    import.ImportFromFolder();
    EXPECT_EQ((std::vector<std::string>{"broken.bmp", "good.bmp"}), NamesIn(Folder()));
    EXPECT_EQ(1u, host.Stored.size());
    ASSERT_EQ(1u, host.Errors.size());
    EXPECT_EQ(0u, host.Errors[0].rfind("Error importing image: " + File("broken.bmp") + "\r\n\r\n", 0)) << host.Errors[0];
    EXPECT_NE(std::string::npos, host.Errors[0].find("\r\n\r\nContact your support"));
    EXPECT_TRUE(Logged(core, "Error importing file (" + File("broken.bmp") + "): "));

    // The broken file is marked: a later import skips it without a second report.
    host.StoreSucceeds = true;
    import.ImportFromFolder();
    EXPECT_EQ((std::vector<std::string>{"broken.bmp"}), NamesIn(Folder()));
    EXPECT_EQ(1u, host.Errors.size());
}

TEST_F(DirectImportTest, AFileStillBeingWrittenIsSkippedUntilItStaysStill)
{
    WriteImage("done.bmp");
    WriteImage("writing.bmp");
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    // The device keeps appending to "writing.bmp" for as long as the import looks at it.
    host.WhilePausing = [&] {
        if (FileExists(File("writing.bmp"))) std::ofstream(File("writing.bmp"), std::ios::app) << "x";
    };
    import.ImportFromFolder();
    EXPECT_EQ((std::vector<std::string>{"writing.bmp"}), NamesIn(Folder()));
    EXPECT_TRUE(Logged(core, "Cannot import locked file (" + File("writing.bmp") + "): "));
    EXPECT_EQ(1u, host.Stored.size());

    // Once the writer is done, the next import takes it.
    host.WhilePausing = nullptr;
    import.Watcher().SetActive(true);
    import.ImportFromFolder();
    EXPECT_TRUE(NamesIn(Folder()).empty());
}

TEST_F(DirectImportTest, AnOpenInputFormGetsTheImageAndTheFileGoesOnlyWithAKeptCopy)
{
    WriteImage("one.bmp");
    host.InputForm = true;
    host.KeepSucceeds = false;
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    import.ImportFromFolder();
    EXPECT_EQ((std::vector<int32_t>{2}), host.Handed);
    EXPECT_DOUBLE_EQ(25.0, host.HandedPixelSize);
    EXPECT_EQ((std::vector<std::string>{"one.bmp"}), NamesIn(Folder())) << "no copy kept: the source stays";
    import.ImportFromFolder();
    EXPECT_EQ(1u, host.Handed.size()) << "the form has it already";

    WriteImage("two.bmp");
    host.KeepSucceeds = true;
    import.Watcher().Rescan();
    import.ImportFromFolder();
    EXPECT_EQ((std::vector<std::string>{"one.bmp", "two.bmp"}), host.Kept);
    EXPECT_EQ((std::vector<std::string>{"one.bmp"}), NamesIn(Folder()));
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
    EXPECT_TRUE(NamesIn(Folder()).empty());
}

TEST_F(DirectImportTest, WithoutAFolderTheUserIsAskedAndCancellingEndsSilently)
{
    host.Settings.Path.clear();
    TDirectImport import(host);
    import.ApplyDirectImportSettings();
    EXPECT_EQ("Direct import (Path not set)", host.ButtonHint);
    import.ImportFromFolder();
    EXPECT_EQ(1, host.FolderDialogs);
    EXPECT_TRUE(host.Errors.empty());
    EXPECT_TRUE(host.Questions.empty());

    WriteImage("a.bmp");
    host.Chosen = Folder();
    import.ImportFromFolder();
    EXPECT_EQ(Folder(), host.Settings.Path) << "the chosen folder is written";
    EXPECT_TRUE(NamesIn(Folder()).empty());
}

TEST_F(DirectImportTest, InAutomaticModeANewFileInTheFolderIsImportedByItself)
{
    testing::TestApp();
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
