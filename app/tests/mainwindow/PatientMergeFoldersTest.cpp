// A practice program's mergepat through the real main window on the real database: the patients'
// files, put into their folders by the program's own import, move into the destination's folder
// (checked on disk), and the sources' folders go.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <set>
#include <string>

#include "app/mainwindow/StatusPages.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "exchange/import/ImportForm.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/PatientFolders.h"

namespace orbenta::window_flow_test {
namespace {

using orbenta::testing::ProcessEventsUntil;

class PatientMergeFoldersTest : public PatientFlowsTest {
protected:
    // A text file imported into the open patient's file database through the import dialog.
    void ImportDocument(const std::string& Name, const std::string& Text)
    {
        const std::string folder = temp.PathOf("docs-" + Name);
        fs::create_directories(folder);
        testing_support::WriteWholeFile(folder + "/" + Name, Text);
        answer = mrYes;  // the question whether the file goes into the file database
        ASSERT_TRUE(WithModalForm<TImportForm>([&] { Item("ImportItem")->trigger(); }, [&](TImportForm& Form) {
            TypeImportFolder(Form, folder);
            Form.findChild<QAction*>("DisplayAllFileTypesItem")->setChecked(true);
            auto* list = Form.findChild<QListWidget*>("ImgFilesLb");
            ASSERT_TRUE(ProcessEventsUntil([&] { return list->count() == 1; }));
            list->selectAll();
            Form.findChild<QPushButton*>("ImportBtn")->click();
        }));
        answer = mrOk;
    }
    std::string FolderOf(const std::string& Key) const
    {
        return PatientFolderOf(window->CurrentFilesFolder(), 1, UnpadIdKey(Key));
    }
    static std::set<std::string> FilesIn(const std::string& Folder)
    {
        std::set<std::string> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Folder, error))
            if (entry.is_regular_file()) files.insert(entry.path().filename().string() + "=" + testing_support::ReadWholeFile(entry.path().string()));
        return files;
    }
};

// The second source's practice number is the key of a third patient: that patient's folder
// stays as it is.
TEST_F(PatientMergeFoldersTest, AMergeMovesThePatientsRealFoldersIntoTheDestinations)
{
    StartWindow();
    const std::string other = OpenNewPatient("A1");
    ImportDocument("c.txt", "someone else");
    const std::string k12 = OpenNewPatient("K12");
    ImportDocument("a.txt", "from K12");
    const std::string numbered = OpenNewPatient(UnpadIdKey(other));
    ImportDocument("b.txt", "from the numbered one");
    ASSERT_EQ((std::set<std::string>{"a.txt=from K12"}), FilesIn(FolderOf(k12))) << FirstBox();
    ASSERT_EQ((std::set<std::string>{"b.txt=from the numbered one"}), FilesIn(FolderOf(numbered))) << FirstBox();
    window->ClosePatient(false);

    GdSettings->LinkMergePat = true;
    int32_t result = -99;
    std::string reply;
    ASSERT_TRUE(window->ExecuteLinkCommand("%OBCMD%=mergepat|100~K99|301~K12," + UnpadIdKey(other), true, result, reply));
    ASSERT_EQ(0, result) << reply << " " << FirstBox();
    // isql-fb: the destination's key; on disk: its folder holds both sources' files.
    const std::vector<std::string> key = Rows("select PATIENTID from PATIENT where PATIENTLINK = 'K99';");
    ASSERT_EQ(1u, key.size());
    StartWindow();
    EXPECT_EQ((std::set<std::string>{"a.txt=from K12", "b.txt=from the numbered one"}), FilesIn(FolderOf(key[0])));
    EXPECT_FALSE(fs::exists(FolderOf(k12)));
    EXPECT_FALSE(fs::exists(FolderOf(numbered)));
    EXPECT_EQ((std::set<std::string>{"c.txt=someone else"}), FilesIn(FolderOf(other)));
}

}  // namespace
}  // namespace orbenta::window_flow_test
