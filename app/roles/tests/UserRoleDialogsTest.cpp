// The role dialogs driven as a user drives them: the role selection list, the password prompt, the
// user-roles configuration with its grid, and the image-deletion period opened from the grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "app/roles/UserRoleMgr.h"
#include "app/roles/ui/ConfigUserRolesDlg.h"
#include "app/roles/ui/RoleDialogs.h"
#include "app/roles/ui/UserRolesGridModel.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// Runs Action on the modal dialog of that object name as soon as it shows.
void OnDialog(const QString& Name, std::function<void(QWidget*)> Action)
{
    // The timer has to be armed before the dialog opens, because a modal dialog keeps its caller
    // waiting in a nested event loop. The timer fires inside that loop and so can act on the open
    // dialog.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, Name, Action] {
        QWidget* dialog = QApplication::activeModalWidget();
        // Polling goes on while no modal dialog, or one of another name, is in front. So a handler
        // may be armed early, even for a dialog opened on top of another.
        if (!dialog || dialog->objectName() != Name) return;
        // Stopped before Action runs, since Action handles events itself and may open a further
        // dialog; a running timer could then start the same Action twice.
        timer->stop();
        // deleteLater instead of delete: this lambda belongs to the timer's connection, and
        // destroying the timer here would take Name and Action away while they are still in use.
        timer->deleteLater();
        Action(dialog);
    });
    timer->start();
}

// Fixture with a real TRoleMgr whose settings go to a temporary folder through a test double. The
// global ObSettingsMgr points at that double for the length of one test, so every test starts with
// nothing stored.
class UserRoleDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        previous = ObSettingsMgr;
        ObSettingsMgr = &settings;
        roles.CreateLists();
    }
    // Runs before the members are destroyed, so the global pointer is put back while settings
    // still exists.
    void TearDown() override { ObSettingsMgr = previous; }

    // Opens the ini file anew on each call and so shows what has reached the disk, not what roles
    // holds in memory. A missing key or file reads as empty text, which the tests take as "nothing
    // stored".
    std::string StoredKey(const std::string& Key)
    {
        TMemIniFile ini(temp.PathOf("9_UserRolesConfig.ini"));
        return ini.ReadString("UserRolesConfig", Key, "");
    }
    // The cell of a role column in the row titled Title.
    static QModelIndex Cell(QTableView* Grid, const std::string& Title, TRoleID Role)
    {
        QAbstractItemModel* model = Grid->model();
        // Rows are found by the text of column 0, so the tests do not depend on row order. The
        // role's number is then the offset from the first role column.
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString().toStdString() == Title)
                return model->index(row, TUserRolesGridModel::FirstRoleColumn + Role);
        // A non-fatal failure, because the ASSERT macros cannot be used in a function that returns
        // a value. The caller carries on with an invalid index.
        ADD_FAILURE() << "no row " << Title;
        return {};
    }
    static void ToggleCheckBox(QTableView* Grid, const QModelIndex& Index)
    {
        // The key press acts on the current cell, so the cell must be made current first. The
        // model may still refuse the change, as it does for the checked default role.
        Grid->setCurrentIndex(Index);
        QTest::keyClick(Grid, Qt::Key_Space);
    }
    // A text cell as its editor leaves it: through the grid's model, as the item delegate commits.
    static void TypeInto(QTableView* Grid, const QModelIndex& Index, const QString& Text)
    {
        Grid->setCurrentIndex(Index);
        // Writing through the model passes by the view, which is what normally refuses to edit a
        // read-only cell. The flag is therefore checked here.
        EXPECT_TRUE(Grid->model()->flags(Index) & Qt::ItemIsEditable);
        EXPECT_TRUE(Grid->model()->setData(Index, Text, Qt::EditRole));
        EXPECT_EQ(Text.toStdString(), Index.data().toString().toStdString());
    }
    // A cell without a check state gives an empty variant, which converts to 0 and reads as
    // unchecked.
    static bool Checked(const QModelIndex& Index) { return Index.data(Qt::CheckStateRole).toInt() == Qt::Checked; }
    // The grid, its page brought up by a click on the page's tab.
    static QTableView* Grid(QWidget* Dialog)
    {
        QTabBar* tabs = Dialog->findChild<QTabWidget*>("PageControl")->tabBar();
        // Index 1 is the second tab. Widgets on a page that is not in front do not count as
        // visible, so without the click the check below would fail.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        auto* grid = Dialog->findChild<QTableView*>("FunctionsGrid");
        EXPECT_TRUE(grid->isVisible());
        return grid;
    }
    static void Press(QWidget* Dialog, const char* Button)
    {
        QTest::mouseClick(Dialog->findChild<QPushButton*>(Button), Qt::LeftButton);
    }

    // Members are built in this order: the application before any widget, and the folder before
    // the settings double that takes its path.
    QApplication& app = testing::TestApp();
    testing_support::TTempFolder temp{"role-dialogs"};
    TSettingsMgrTestDouble settings{temp.Path()};
    IObSettingsMgr* previous = nullptr;
    TCoreTestDouble core;
    TRoleMgr roles;
};

TEST_F(UserRoleDialogsTest, TheSelectionListSetsTheMarkedRoleOnlyOnOk)
{
    // The angle brackets check that the list shows a role name as plain text and does not read it
    // as markup.
    roles.Configuration().Roles[riPower].RoleName = "Dentist <b>";
    roles.SetRole(riBasic, false);
    OnDialog("SelectNewRoleForm", [](QWidget* dialog) {
        auto* grid = dialog->findChild<QTableWidget*>("RoleGrid");
        EXPECT_EQ(dialog->windowTitle(), "Select role");
        EXPECT_EQ(riBasic, grid->currentRow());  // the current role is marked
        EXPECT_EQ("- Dentist <b> -", grid->item(riPower, 0)->text().toStdString());
        // Moves the mark from Basic to Power before cancelling. A dialog that set the role on
        // marking, not on OK, would leave Power behind and fail the check after it closes.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(SelectRoleDialog(roles, nullptr));
    EXPECT_EQ(riBasic, roles.GetRole());

    OnDialog("SelectNewRoleForm", [](QWidget* dialog) {
        auto* grid = dialog->findChild<QTableWidget*>("RoleGrid");
        // The cancelled run left Basic as the current role, so one step down marks Power again.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
    });
    EXPECT_TRUE(SelectRoleDialog(roles, nullptr));
    EXPECT_EQ(riPower, roles.GetRole());
}

TEST_F(UserRoleDialogsTest, ThePasswordPromptUnlocksOnlyWithTheRightPassword)
{
    roles.SetActive(true);
    roles.SetUnlockPassword("secret");
    // Arms one handler for one prompt, so each call must be followed by exactly one
    // RunUnlockRolesDialog. Text is kept as a bare pointer, which holds because the callers pass
    // string literals.
    auto enter = [](const char* Text, Qt::Key Key) {
        OnDialog("EnableSelectRoleForm", [Text, Key](QWidget* dialog) {
            EXPECT_EQ("Enable editing roles", dialog->windowTitle().toStdString());
            auto* edit = dialog->findChild<QLineEdit*>("PasswordEdit");
            EXPECT_EQ(QLineEdit::Password, edit->echoMode());
            QTest::keyClicks(edit, Text);
            QTest::keyClick(edit, Key);
        });
    };
    // The right password is typed but the prompt is cancelled: nothing is unlocked, and the empty
    // log shows that it did not count as a failed attempt either.
    enter("secret", Qt::Key_Escape);
    EXPECT_FALSE(RunUnlockRolesDialog(roles, nullptr));
    EXPECT_TRUE(core.LogsAt(3).empty());
    // One wrong entry ends the prompt with false and exactly one message; it does not ask again.
    enter("wrong", Qt::Key_Return);
    EXPECT_FALSE(RunUnlockRolesDialog(roles, nullptr));
    EXPECT_EQ(std::vector<std::string>{"Error code #6000: Invalid password"}, core.LogsAt(3));
    EXPECT_EQ(riNone, roles.GetRole());
    enter("secret", Qt::Key_Return);
    EXPECT_TRUE(RunUnlockRolesDialog(roles, nullptr));
    EXPECT_EQ(riAdmin, roles.GetRole());
}

TEST(RoleSettingsCheckTest, NamesDefaultsAndExternalIDs)
{
    TRoleFunctionList functions;
    // Change is applied to fresh defaults. Error is the whole expected message, and empty text
    // means that the settings are accepted.
    struct TCase {
        const char* Name;
        std::function<void(TRoleConfiguration&)> Change;
        std::string Error;
    };
    // IDs are compared across roles without regard to case. The message quotes the spelling found
    // in the later role: Basic has ExtBasic, Power has extbasic, and [extbasic] is reported.
    const std::vector<TCase> cases = {
        {"the defaults", [](TRoleConfiguration&) {}, ""},
        {"an empty name", [](TRoleConfiguration& c) { c.Roles[riBasic].RoleName.clear(); }, "Error code #7000: Role name"},
        {"no default", [](TRoleConfiguration& c) { c.Roles[riNone].IsDefault = false; },
         "Error code #7006: Only one role shall be default"},
        {"two defaults", [](TRoleConfiguration& c) { c.Roles[riPower].IsDefault = true; },
         "Error code #7006: Only one role shall be default"},
        {"the same ID twice", [](TRoleConfiguration& c) { c.Roles[riPower].ExtRoleIDList = "Dentist;ExtBasic"; },
         "Error code #7004: An ExtRoleID must be unique ([ExtBasic] is duplicate)"},
        {"letters of another case", [](TRoleConfiguration& c) { c.Roles[riPower].ExtRoleIDList = "extbasic"; },
         "Error code #7004: An ExtRoleID must be unique ([extbasic] is duplicate)"},
        {"empty entries in two roles",
         [](TRoleConfiguration& c) {
             // "ExtBasic;;B" and "P;;Q" each contain a blank entry between the semicolons, and the
             // two blanks count as the same ID. A wholly empty list has no entries, so the next
             // case passes.
             c.Roles[riBasic].ExtRoleIDList = "ExtBasic;;B";
             c.Roles[riPower].ExtRoleIDList = "P;;Q";
         },
         "Error code #7004: An ExtRoleID must be unique ([] is duplicate)"},
        {"empty lists in two roles", [](TRoleConfiguration& c) { c.Roles[riBasic].ExtRoleIDList.clear(); }, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        testing_support::ActivateEnglishGlobTexts();
        TRoleConfiguration configuration;
        // Each case starts from new defaults, so one case's change cannot cause the next one's
        // error.
        configuration.ResetDefaults(functions);
        c.Change(configuration);
        EXPECT_EQ(c.Error, CheckRoleSettings(configuration));
    }
}

TEST_F(UserRoleDialogsTest, TheGridReachesTheStoredConfigurationOnOk)
{
    // The dialog refuses OK while no unlock password is set, so one has to exist before it is
    // opened.
    roles.SetUnlockPassword("kept");
    roles.SaveConfig();
    // Digests are salted afresh each time a password is set. An unchanged digest after OK
    // therefore proves that the password was not set again at all.
    const std::string digest = StoredKey("PasswordMD5");
    roles.SetRole(riBasic, false);

    OnDialog("ConfigUserRolesForm", [&](QWidget* dialog) {
        EXPECT_EQ("User security settings", dialog->windowTitle().toStdString());
        EXPECT_EQ(PasswordPlaceholder, dialog->findChild<QLineEdit*>("PasswordEdit")->text().toStdString());
        QTableView* grid = Grid(dialog);
        EXPECT_EQ("Function", grid->model()->headerData(0, Qt::Horizontal).toString().toStdString());
        EXPECT_EQ("Role 4", grid->model()->headerData(5, Qt::Horizontal).toString().toStdString());
        EXPECT_EQ(64, grid->columnWidth(TUserRolesGridModel::FirstRoleColumn));
        EXPECT_EQ(36, grid->columnWidth(TUserRolesGridModel::ButtonColumn));

        // The default row: a checked box cannot be cleared; checking another clears it.
        const QModelIndex none = Cell(grid, "Default role", riNone);
        // Exactly one role must be the default, so the row works like a group of radio buttons:
        // the box can only be cleared by checking another.
        ToggleCheckBox(grid, none);
        EXPECT_TRUE(Checked(none));
        ToggleCheckBox(grid, Cell(grid, "Default role", riPower));
        EXPECT_FALSE(Checked(none));
        EXPECT_TRUE(Checked(Cell(grid, "Default role", riPower)));

        // Function rows are free.
        const QModelIndex open = Cell(grid, "Clinic-Open", riBasic);
        EXPECT_FALSE(Checked(open));
        ToggleCheckBox(grid, open);
        EXPECT_TRUE(Checked(open));
        TypeInto(grid, Cell(grid, "Role name", riPower), "Dentist");

        // The image-deletion days through its own dialog.
        OnDialog("ConfigImageDeleteForm", [](QWidget* days) {
            EXPECT_EQ("Edit image delete settings", days->windowTitle().toStdString());
            auto* edit = days->findChild<QSpinBox*>("DaysAllowedEdit");
            EXPECT_EQ(1, edit->value());
            EXPECT_EQ(120, edit->maximum());
            edit->setValue(14);
            QTest::keyClick(days, Qt::Key_Return);
        });
        // This click returns only after the inner dialog has closed. Its handler must be armed
        // beforehand, and the 14 days are in place by the time OK is pressed below.
        QTest::mouseClick(grid->findChild<QPushButton*>("SettingsBtn3000"), Qt::LeftButton);
        Press(dialog, "OKBtn");
    });
    EXPECT_TRUE(RunUserRolesDialog(roles, nullptr));
    // The message after << is evaluated only if the check fails, so element 0 is read only when
    // the list has one.
    EXPECT_TRUE(core.LogsAt(3).empty()) << core.LogsAt(3)[0];
    EXPECT_EQ(riBasic, roles.GetRole());  // the role from before, set again
    EXPECT_EQ(digest, StoredKey("PasswordMD5"));  // the placeholder keeps the password

    // Another workstation reads what was stored.
    TRoleMgr other;
    other.CreateLists();
    other.LoadConfig();
    const TRoleConfiguration& stored = other.Configuration();
    EXPECT_EQ("Dentist", stored.Roles[riPower].RoleName);
    EXPECT_TRUE(stored.Roles[riPower].IsDefault);
    EXPECT_FALSE(stored.Roles[riNone].IsDefault);
    // Clinic-Open starts as 0x18, Power and Admin. The box checked for Basic adds 0x04, which
    // gives 0x1C.
    EXPECT_EQ(0x1C, stored.FunctionsEnabled.at(1000).FuncEnabled);
    EXPECT_EQ(14, static_cast<TFuncSettingsImageDelete&>(*stored.FunctionSettings.at(3000)).DaysAllowed);
    EXPECT_TRUE(other.UnlockWithPassword("kept"));
}

TEST_F(UserRoleDialogsTest, AFailedCheckKeepsTheDialogOpenAndStoresNothing)
{
    OnDialog("ConfigUserRolesForm", [&](QWidget* dialog) {
        QTableView* grid = Grid(dialog);
        // No unlock password yet: storing the roles now would lock the administrator out.
        Press(dialog, "OKBtn");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(std::vector<std::string>{"Error code #6000: Invalid password"}, core.LogsAt(3));
        // Differs only in case from the ExtBasic that role Basic has by default, so the next OK
        // must fail on the IDs.
        TypeInto(grid, Cell(grid, "ExtRole-ID list", riPower), "EXTBASIC");
        auto* password = dialog->findChild<QLineEdit*>("PasswordEdit");
        // The typed text has to replace what the field holds, not be added to it.
        password->selectAll();
        QTest::keyClicks(password, "new one");
        Press(dialog, "OKBtn");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ("Error code #7004: An ExtRoleID must be unique ([EXTBASIC] is duplicate)", core.LogsAt(3).back());
        EXPECT_TRUE(StoredKey("RoleSettings").empty());
        // The entry is valid again before Cancel, so if nothing is stored afterwards that is due
        // to cancelling and not to a failed check.
        TypeInto(grid, Cell(grid, "ExtRole-ID list", riPower), "Dentist");
        Press(dialog, "CancelBtn");
    });
    EXPECT_FALSE(RunUserRolesDialog(roles, nullptr));
    EXPECT_TRUE(StoredKey("RoleSettings").empty());
    // The edit went into the dialog's own copy, so the configuration in force still has Power's
    // empty default list.
    EXPECT_EQ("", roles.Configuration().Roles[riPower].ExtRoleIDList);
    // The functions are bound to the configuration in force again, not to the dialog's copy.
    EXPECT_EQ(&roles.Configuration().FunctionsEnabled.at(1000), roles.Functions().Get(1000).Enabled);
    // The typed password was handed over before the checks.
    EXPECT_TRUE(roles.UnlockWithPassword("new one"));
}

}  // namespace
}  // namespace orbenta
