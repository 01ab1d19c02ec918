// The users with private settings, offscreen: the [Users] map as the dialog reads it, the entry
// rules (a user listed in any case, a file given with a folder, the program ini's own name in any
// case, no file name at all), deleting, and what OK and Cancel leave in the program ini and its
// folder. The settings manager reads back what OK wrote.
#include "settings_ui/inifiles/ConfigIniFilesForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "foundation/testing/EnglishTexts.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

// Alice is row 0 and bob row 1, which the tests rely on when they pick rows by index. The two
// private files are only named here; a test that needs one on disk writes it.
constexpr const char* MainIniText = "[Options]\nLanguage=us\n[Users]\nalice=Orbenta-alice.ini\nbob=bob-private.ini\n";

// Each test gets a new fixture object, and with it a fresh program ini and an empty list of
// message boxes. Messages are answered by a provider, so none waits for a user.
class ConfigIniFilesFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
        mainIni = folder.WriteFile("Orbenta.ini", MainIniText);
        previousDialogs = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            // Read at each message, so a test can change the answer between two clicks.
            return answer;
        });
    }
    // The provider holds a pointer to this fixture, so it must be replaced before the fixture is
    // destroyed.
    void TearDown() override { SetMessageDialogProvider(previousDialogs); }

    TIniFilesContext Context(const std::string& User) const
    {
        return {mainIni, folder.PathOf("Orbenta-" + User + ".ini"), User, "thin-07"};
    }
    // Presses Button of Form once the entry dialog it opens shows, with the user and file typed
    // (a disabled user box is left as it is); returns what the dialog showed before typing.
    static std::pair<std::string, std::string> Enter(QPushButton* Button, const std::string& User,
                                                     const std::string& File, bool Ok = true)
    {
        std::pair<std::string, std::string> shown;
        // The click below returns only after the entry dialog has closed, so the typing is queued
        // first and runs in that dialog's event loop; the variables it captures by reference are
        // still alive then.
        QTimer::singleShot(0, [&] {
            auto* entry = dynamic_cast<TEditIniFileForm*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, entry);
            shown = {entry->edUserName->text().toStdString(), entry->edIniFile->text().toStdString()};
            if (entry->edUserName->isEnabled()) entry->edUserName->setText(QString::fromStdString(User));
            entry->edIniFile->setText(QString::fromStdString(File));
            (Ok ? entry->OKBtn : entry->CancelBtn)->click();
        });
        Button->click();
        return shown;
    }
    static std::vector<std::pair<std::string, std::string>> Rows(const TConfigIniFilesForm& Form)
    {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0; i < Form.ListView->topLevelItemCount(); ++i)
            rows.emplace_back(Form.ListView->topLevelItem(i)->text(0).toStdString(),
                              Form.ListView->topLevelItem(i)->text(1).toStdString());
        return rows;
    }
    // Section [Users] of the program ini on disk, in file order.
    std::vector<std::pair<std::string, std::string>> StoredUsers() const
    {
        // Parsed anew from disk, so it shows what OK has saved and not the rows a form still
        // holds.
        const TMemIniFile ini(mainIni);
        TStringList keys;
        ini.ReadSection("Users", keys);
        std::vector<std::pair<std::string, std::string>> users;
        for (int i = 0; i < keys.Count(); ++i) users.emplace_back(keys[i], ini.ReadString("Users", keys[i], ""));
        return users;
    }

    testing_support::TTempFolder folder{"inifiles"};
    std::string mainIni;
    std::vector<std::string> boxes;
    TModalResult answer = mrYes;
    TMessageDialogProvider previousDialogs;
};

TEST_F(ConfigIniFilesFormTest, OpensOnTheMapWithTheSessionShownAndTheCurrentUserSelected)
{
    TConfigIniFilesForm form(nullptr, Context("Bob"));
    EXPECT_EQ("Users with private settings", form.windowTitle().toStdString());
    const std::vector<std::pair<std::string, std::string>> expected{{"alice", "Orbenta-alice.ini"},
                                                                    {"bob", "bob-private.ini"}};
    EXPECT_EQ(expected, Rows(form));
    ASSERT_NE(nullptr, form.ListView->currentItem());
    EXPECT_EQ("bob", form.ListView->currentItem()->text(0).toStdString()) << "names compared without case";
    EXPECT_EQ("Bob", form.lbUserName->text().toStdString());
    EXPECT_EQ("thin-07", form.lbClientName->text().toStdString());
    // The path is the one in the session's context, not bob's entry "bob-private.ini" in the map.
    EXPECT_EQ(folder.PathOf("Orbenta-Bob.ini"), form.lbIniFile->text().toStdString());
    EXPECT_EQ("Orbenta Configuration file", form.ListView->headerItem()->text(1).toStdString());
}

TEST_F(ConfigIniFilesFormTest, TheEntryRulesRefuseWhatCannotBeAUsersOwnFile)
{
    struct Case {
        const char* Name;
        const char* User;
        const char* File;
        const char* Error;  // none: added with Stored
        const char* Stored;
    };
    const Case cases[] = {
        {"listed user in another case", "ALICE", "other.ini", "User ALICE is already added to the list", nullptr},
        {"file with a folder", "carol", "/srv/shared/carol.ini", nullptr, "carol.ini"},
        {"file with a Windows folder", "dave", "C:\\Orbenta\\dave.ini", nullptr, "dave.ini"},
        {"the program ini's name", "erin", "orbenta.INI", "The filename 'Orbenta.ini' is already used by the main inifile",
         nullptr},
        {"the program ini behind a folder", "frank", "/elsewhere/ORBENTA.ini",
         "The filename 'Orbenta.ini' is already used by the main inifile", nullptr},
        {"no file name", "gina", "/srv/shared/", "'/srv/shared/' is not a file name", nullptr},
        {"a parent folder", "hank", "..", "'..' is not a file name", nullptr},
        {"no user name", "  ", "ivy.ini", "Enter a user name", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        boxes.clear();
        // A new form for each case, never confirmed with OK: a row added by one case does not
        // reach the ini, so every case starts from alice and bob.
        TConfigIniFilesForm form(nullptr, Context("alice"));
        const auto before = Rows(form);
        Enter(form.AddBtn, c.User, c.File);
        if (c.Error != nullptr) {
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ(c.Error, boxes[0]);
            EXPECT_EQ(before, Rows(form));
        } else {
            // The streamed text is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            auto expected = before;
            // A new row goes last and keeps only the file name: "C:\Orbenta\dave.ini" becomes
            // "dave.ini", so backslashes count as separators too.
            expected.emplace_back(c.User, c.Stored);
            EXPECT_EQ(expected, Rows(form));
        }
    }
}

TEST_F(ConfigIniFilesFormTest, AddStartsOnTheCurrentUserOnlyWhileItHasNoRow)
{
    TConfigIniFilesForm form(nullptr, Context("zoe"));
    // Zoe has no entry in [Users], so no row is selected, and Add offers her name with the file
    // name from the context.
    EXPECT_EQ(nullptr, form.ListView->currentItem());
    const auto offered = Enter(form.AddBtn, "zoe", "Orbenta-zoe.ini");
    EXPECT_EQ(std::make_pair(std::string("zoe"), std::string("Orbenta-zoe.ini")), offered);
    // She has a row now, so the fields start empty. This entry is cancelled, which leaves the two
    // rows of the ini and hers.
    const auto second = Enter(form.AddBtn, "", "", false);
    EXPECT_EQ(std::make_pair(std::string(), std::string()), second);
    EXPECT_EQ(3, form.ListView->topLevelItemCount());
}

TEST_F(ConfigIniFilesFormTest, EditKeepsTheUserAndChecksTheFile)
{
    TConfigIniFilesForm form(nullptr, Context("bob"));
    // The user box is disabled while editing, so Enter does not type "someone-else"; the folder of
    // the file is dropped as in Add.
    const auto shown = Enter(form.EditBtn, "someone-else", "/srv/x/bob-new.ini");
    EXPECT_EQ(std::make_pair(std::string("bob"), std::string("bob-private.ini")), shown);
    EXPECT_EQ("bob", form.ListView->currentItem()->text(0).toStdString());
    EXPECT_EQ("bob-new.ini", form.ListView->currentItem()->text(1).toStdString());
    Enter(form.EditBtn, "", "Orbenta.ini");
    // The one box belongs to the second edit: the first raised none, and the refused name leaves
    // "bob-new.ini" in the row.
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("bob-new.ini", form.ListView->currentItem()->text(1).toStdString());
}

TEST_F(ConfigIniFilesFormTest, OkWritesTheRowsAndCopiesTheProgramIniForNewFilesOnly)
{
    // Content unlike the program ini shows whether OK left an existing file alone or copied over
    // it.
    folder.WriteFile("bob-private.ini", "[Options]\nLanguage=de\n");
    {
        TConfigIniFilesForm form(nullptr, Context("bob"));
        Enter(form.AddBtn, "carol", "carol.ini");
        // Delete acts on the current row, so alice is selected explicitly after the add.
        form.ListView->setCurrentItem(form.ListView->topLevelItem(0));
        answer = mrYes;
        QTest::keyClick(form.ListView, Qt::Key_Delete);  // alice
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("Are you sure you want to remove user 'alice' from the list", boxes[0]);
        // The form is never shown or run with exec(); the click alone must save and set the
        // result.
        form.OKBtn->click();
        EXPECT_EQ(QDialog::Accepted, form.result());
    }
    const std::vector<std::pair<std::string, std::string>> expected{{"bob", "bob-private.ini"}, {"carol", "carol.ini"}};
    // The files are read after OK. Carol's copy has to equal the program ini as saved, so it
    // includes the new [Users] map, without alice and with carol.
    EXPECT_EQ(expected, StoredUsers());
    // Carol's file starts as the program ini; Bob's stays his.
    EXPECT_EQ(testing_support::ReadWholeFile(mainIni), testing_support::ReadWholeFile(folder.PathOf("carol.ini")));
    EXPECT_EQ("[Options]\nLanguage=de\n", testing_support::ReadWholeFile(folder.PathOf("bob-private.ini")));
    EXPECT_FALSE(std::filesystem::exists(folder.PathOf("Orbenta-alice.ini")));
    // The rest of the program ini is kept.
    EXPECT_EQ("us", TMemIniFile(mainIni).ReadString("Options", "Language", ""));
}

TEST_F(ConfigIniFilesFormTest, CancelAndAnsweringNoWriteNothing)
{
    {
        TConfigIniFilesForm form(nullptr, Context("alice"));
        answer = mrNo;
        // Alice's row is current because the context names her. No keeps both rows; the same click
        // with Yes removes hers.
        form.DelBtn->click();
        EXPECT_EQ(2, form.ListView->topLevelItemCount());
        answer = mrYes;
        form.DelBtn->click();
        Enter(form.AddBtn, "carol", "carol.ini");
        form.CancelBtn->click();
    }
    // The whole text is compared, so neither the deletion nor the addition may reach the disk
    // before OK. The absence of carol.ini shows that adding a row does not yet make the copy.
    EXPECT_EQ(MainIniText, testing_support::ReadWholeFile(mainIni));
    EXPECT_FALSE(std::filesystem::exists(folder.PathOf("carol.ini")));
}

}  // namespace
}  // namespace orbenta
