// The clinic list and the clinic edit dialog against an embedded Firebird database, driven
// offscreen: the default clinic and a clinic with patients are not deleted, an ID change is
// written at once and survives Cancel, a new clinic gets the next ID, and the role gate refuses
// and logs.
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include "app/roles/UserRoleMgr.h"
#include "foundation/testing/CoreTestDouble.h"
#include "model/ui/DentistListSqlDlg.h"
#include "model/ui/EditClinicSqlDlg.h"
#include "platform/rtl/IniFiles.h"
#include "storage/firebird/ui/tests/DialogTestSupport.h"

namespace orbenta::dialogtest {
namespace {

// Fixture that gives each test its own ini file and role table on top of the database, controller
// and log recorders of the base class. A dialog blocks inside Execute, so a test first arms
// WhenModal with the steps to run and then makes the call that opens the dialog. The steps act on
// the widgets, and one of them has to close the dialog so that Execute returns. After that the
// test reads the controller, the ini file and the user log, to see what was stored and not only
// what was shown.
class ClinicDialogsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        settings = std::make_unique<TIniFile>((folder.Path() / "Orbenta.ini").string());
        // Clinic 1 is the default in every test. The delete test is refused on it, and the default
        // tests look for this value to stay or change.
        settings->WriteInteger("Dbase", "DentistID", 1);
        roles.CreateLists();
        roles.SetActive(true);
        // The admin role passes the gate. The refusal test replaces it with a lower one.
        roles.SetRole(riAdmin, true);
    }

    // Runs the clinic list with ClinicID selected, does Steps on it and closes it with Cancel.
    void RunList(int32_t ClinicID, const std::function<void(TDentistListSqlForm&)>& Steps)
    {
        // The form lives on the stack and Steps gets it by reference. That holds because the
        // handler runs inside Execute, before this method returns.
        TDentistListSqlForm form(nullptr, *controller, *settings, Gate());
        WhenModal("DentistListSqlForm", [&](QWidget&) {
            Steps(form);
            form.reject();
        });
        // Execute writes the chosen ID back through its argument. Here that is the by-value
        // parameter, so a caller can pass a literal and the result is dropped.
        form.Execute(ClinicID);
    }
    TFunctionGate Gate()
    {
        // The lambda looks the role up at each call, so a later SetRole also applies to a dialog
        // that already holds the gate. It captures the fixture and must not outlive it.
        return [this](int32_t FuncID) { return roles.IsFunctionAllowed(FuncID, false); };
    }
    // Column 1 of a row holds the ID and column 0 the name. The IDs come in display order, so the
    // result checks the order of the rows too.
    static std::vector<std::string> ListIDs(const TDentistListSqlForm& Form)
    {
        std::vector<std::string> ids;
        for (int i = 0; i < Form.ClinicListVt->topLevelItemCount(); ++i)
            ids.push_back(Form.ClinicListVt->topLevelItem(i)->text(1).toStdString());
        return ids;
    }

    // Declared before settings and so destroyed after it: the folder object outlives the ini file
    // object that works inside it.
    testing_support::TTempFolder folder{"clinics"};
    std::unique_ptr<TIniFile> settings;
    TRoleMgr roles;
};

TEST_F(ClinicDialogsTest, TheDefaultClinicAndAClinicWithPatientsAreNotDeleted)
{
    // The IDs are asserted because the steps below pick rows by index and clinics by ID: row 0 is
    // clinic 1, row 1 is clinic 2 and row 2 is clinic 3.
    ASSERT_EQ(1, AddClinic("Main practice"));
    ASSERT_EQ(2, AddClinic("North"));
    ASSERT_EQ(3, AddClinic("South"));
    // Each clinic stands for one case: 1 is the default, 2 has a patient, and 3 is neither and can
    // be deleted.
    AddPatient(2, "Ada", "Berg", "L-17");
    roles.SetRole(riAdmin, true);
    TMessageBoxRecorder boxes;  // answers the confirmation with OK

    RunList(1, [&](TDentistListSqlForm& form) {
        EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), ListIDs(form));
        EXPECT_EQ("Clinics", form.windowTitle().toStdString());
        EXPECT_EQ("0 patients", form.StatusBar->currentMessage().toStdString());
        form.DeleteBtnClick();
        EXPECT_EQ(std::vector<std::string>{"Unable to delete the default clinic"}, Errors());

        form.ClinicListVt->setCurrentItem(form.ClinicListVt->topLevelItem(1));
        EXPECT_EQ("1 patients", form.StatusBar->currentMessage().toStdString());
        // Empties the list behind Errors(), so that the next check does not count the refusal for
        // clinic 1 again.
        core.ClearRecords();
        form.DeleteBtnClick();
        ASSERT_EQ(1u, Errors().size());
        EXPECT_TRUE(Errors()[0].starts_with("Unable to delete this dentist because the patient '")) << Errors()[0];
        EXPECT_EQ(0u, boxes.Count()) << "no question before a refusal";

        form.ClinicListVt->setCurrentItem(form.ClinicListVt->topLevelItem(2));
        core.ClearRecords();
        form.DeleteBtnClick();
        EXPECT_TRUE(Errors().empty());
        ASSERT_EQ(1u, boxes.Count());
        EXPECT_EQ("Are you sure you want to delete dentist 'South'?", boxes.Boxes()[0].Text);
        EXPECT_EQ((std::vector<std::string>{"1", "2"}), ListIDs(form));
        EXPECT_EQ("2", form.ClinicListVt->currentItem()->text(1).toStdString()) << "the previous row when none follows";
    });
    EXPECT_TRUE(controller->ClinicExists(1));
    EXPECT_TRUE(controller->ClinicExists(2));
    EXPECT_FALSE(controller->ClinicExists(3));
    const std::vector<TDbLogMessage> log = UserLog();
    ASSERT_FALSE(log.empty());
    // A permitted action is logged under this kind as well. The kind alone does not tell a
    // refusal; the Extra text does, as the role gate test shows.
    EXPECT_EQ(ulkRoleOverride, log.back().Kind);
    EXPECT_EQ("Delete clinic 3", log.back().Text);
    EXPECT_EQ(3, log.back().ClinicId);
}

TEST_F(ClinicDialogsTest, SetAsDefaultNeedsPatientsAndIsStored)
{
    AddClinic("Main practice");
    AddClinic("North");
    AddClinic("South");
    AddPatient(2, "Ada", "Berg", "L-17");
    // Starts on clinic 3, which has no patients, so the first click must leave the default at 1.
    // Clinic 2 has one and is accepted.
    RunList(3, [&](TDentistListSqlForm& form) {
        form.SetDefaultBtnClick();
        EXPECT_EQ(1, settings->ReadInteger("Dbase", "DentistID", 0)) << "a clinic without patients is not set";
        form.ClinicListVt->setCurrentItem(form.ClinicListVt->topLevelItem(1));
        form.SetDefaultBtnClick();
    });
    // A second TIniFile on the same file name reads the stored value back, independent of the
    // settings object the dialog wrote to.
    EXPECT_EQ(2, TIniFile(settings->FileName()).ReadInteger("Dbase", "DentistID", 0));
    EXPECT_EQ(std::vector<std::string>{"The default start-up dentist is now 2."}, Shown(1));
}

TEST_F(ClinicDialogsTest, OpenChoosesTheSelectedClinic)
{
    AddClinic("Main practice");
    AddClinic("North");
    TDentistListSqlForm form(nullptr, *controller, *settings, Gate());
    // RunList does not fit here: it ends with reject and drops the returned ID, while this test
    // needs the Open button to end the dialog.
    WhenModal("DentistListSqlForm", [&](QWidget&) {
        form.ClinicListVt->setCurrentItem(form.ClinicListVt->topLevelItem(1));
        form.OpenBtn->click();
    });
    int32_t id = 1;
    EXPECT_TRUE(form.Execute(id));
    EXPECT_EQ(2, id);
}

TEST_F(ClinicDialogsTest, AnIdChangeIsWrittenAtOnceAndSurvivesCancel)
{
    AddClinic("Main practice");
    AddClinic("North");
    AddPatient(1, "Ada", "Berg", "L-17");

    TEditClinicSqlForm busy(nullptr, *controller, Gate());
    WhenModal("EditClinicSqlForm", [&](QWidget&) {
        EXPECT_TRUE(busy.ModifyDentIdBtn->isVisibleTo(&busy));
        // No InputQuery handler is armed, because the refusal has to come before the new ID is
        // asked for.
        busy.mdchangedentiditem->trigger();
        busy.reject();
    });
    int32_t id = 1;
    // Starts as true, so the false checked below shows that ExecuteEdit sets it even when nothing
    // changed.
    bool changed = true;
    EXPECT_EQ(nullptr, busy.ExecuteEdit(id, changed));
    EXPECT_EQ(std::vector<std::string>{"Unable to modify the Dentist-ID because the clinic has 1 patients."}, Errors());
    EXPECT_EQ(1, id);
    EXPECT_FALSE(changed);

    // Three dialogs are nested here: list, editor and input box. Each handler is armed just before
    // the action that opens its dialog. The list creates the editor itself, so the test reaches it
    // by casting the widget it is handed.
    RunList(2, [&](TDentistListSqlForm& form) {
        WhenModal("EditClinicSqlForm", [&](QWidget& editor) {
            auto& edit = static_cast<TEditClinicSqlForm&>(editor);
            EXPECT_EQ("North", edit.ClinicNameEdit->text().toStdString());
            WhenModal("InputQuery", [](QWidget& input) {
                EXPECT_EQ("Change Dentist-ID", input.windowTitle().toStdString());
                input.findChild<QLineEdit*>()->setText("42");
                static_cast<QDialog&>(input).accept();
            });
            edit.mdchangedentiditem->trigger();
            EXPECT_EQ("42", edit.ClinicIDEdit->text().toStdString());
            // This unsaved name separates the two writes: after Cancel the ID must be 42 while the
            // name is still North.
            edit.ClinicNameEdit->setText("Changed but not saved");
            edit.CancelBtn->click();
        });
        form.EditBtnClick();
        EXPECT_EQ((std::vector<std::string>{"1", "42"}), ListIDs(form)) << "the row shows the new ID";
        EXPECT_EQ("North", form.ClinicListVt->topLevelItem(1)->text(0).toStdString());
    });
    // The ID has moved and was not copied: nothing is left under 2.
    EXPECT_FALSE(controller->ClinicExists(2));
    ASSERT_TRUE(controller->ClinicExists(42));
    TDbClinic stored;
    controller->ClinicLoad(42, stored);
    EXPECT_EQ("North", stored.Data()->ClinicName) << "Cancel did not save the edits";
    EXPECT_EQ("Change clinic ID 2 to 42", UserLog().back().Text);
}

TEST_F(ClinicDialogsTest, ANewClinicNeedsANameAndGetsTheNextId)
{
    AddClinic("Main practice");
    AddClinic("North");
    TEditClinicSqlForm form(nullptr, *controller, Gate());
    WhenModal("EditClinicSqlForm", [&](QWidget&) {
        // A clinic that is not stored yet has no ID to change, so the button is hidden here, while
        // the edit test above finds it visible.
        EXPECT_FALSE(form.ModifyDentIdBtn->isVisibleTo(&form));
        form.ClinicNameEdit->setText("   ");
        form.SaveBtn->click();
        EXPECT_TRUE(form.isVisible()) << "a blank name keeps the dialog open";
        EXPECT_EQ(std::vector<std::string>{"Clinic name must be filled in."}, Errors());  // language text 885
        form.ClinicNameEdit->setText("East");
        form.ClinicLocIDEdit->setText("x7");
        form.SaveBtn->click();
        EXPECT_TRUE(form.isVisible()) << "a location ID that is no number";
        // Spaces around the number are accepted, and the stored value is 7.
        form.ClinicLocIDEdit->setText(" 7 ");
        form.ClinicCityEdit->setText("Lund");
        form.SaveBtn->click();
    });
    std::unique_ptr<TDbClinic> clinic = form.ExecuteNew();
    ASSERT_NE(nullptr, clinic);
    EXPECT_EQ(3, clinic->Data()->ClinicID);
    // Loads the clinic into a second object, so the checks see the database and not the object the
    // dialog returned.
    TDbClinic stored;
    controller->ClinicLoad(3, stored);
    EXPECT_EQ("East", stored.Data()->ClinicName);
    EXPECT_EQ("Lund", stored.Data()->City);
    EXPECT_EQ(7, stored.Data()->ClinicLocID);
}

TEST_F(ClinicDialogsTest, TheRoleGateRefusesAndLogs)
{
    AddClinic("Main practice");
    AddClinic("North");
    AddClinic("South");
    AddPatient(2, "Ada", "Berg", "L-17");
    roles.SetRole(riBasic, true);
    TMessageBoxRecorder boxes;
    // Apart from the role, each action would be allowed: clinic 3 is not the default and has no
    // patients, so it could be deleted or renumbered, and clinic 2 has a patient, so it could
    // become the default. Only the gate can stop them.
    RunList(3, [&](TDentistListSqlForm& form) {
        form.DeleteBtnClick();
        form.ClinicListVt->setCurrentItem(form.ClinicListVt->topLevelItem(1));
        form.SetDefaultBtnClick();
    });
    TEditClinicSqlForm editor(nullptr, *controller, Gate());
    WhenModal("EditClinicSqlForm", [&](QWidget&) {
        editor.mdchangedentiditem->trigger();
        editor.reject();
    });
    int32_t id = 3;
    bool changed = false;
    editor.ExecuteEdit(id, changed);

    EXPECT_EQ(0u, boxes.Count()) << "nothing was asked";
    EXPECT_TRUE(controller->ClinicExists(3));
    EXPECT_EQ(1, settings->ReadInteger("Dbase", "DentistID", 0));
    EXPECT_FALSE(changed);
    ASSERT_EQ(3u, Errors().size()) << "each refusal is shown";
    for (const std::string& error : Errors()) EXPECT_NE(std::string::npos, error.find("Clinic-Database")) << error;
    std::vector<std::string> refused;
    for (const TDbLogMessage& row : UserLog())
        if (row.Kind == ulkRoleOverride) {
            // All three actions ask for the same function number. The texts collected below tell
            // them apart, in the order they were tried.
            EXPECT_EQ("FN=1002\r\nRES=refused", row.Extra);
            refused.push_back(row.Text);
        }
    EXPECT_EQ((std::vector<std::string>{"Delete clinic 3", "Set default clinic 2", "Change clinic ID 3"}), refused);
}

TEST_F(ClinicDialogsTest, MissingInterfacesDisableTheirButtons)
{
    // The test opens no database on this controller, unlike the fixture's own, so the dialogs have
    // to cope without the clinic storage.
    TObDbController empty(&factories->Dependencies());
    TDentistListSqlForm form(nullptr, empty, *settings, Gate());
    EXPECT_FALSE(form.AddBtn->isEnabled());
    EXPECT_FALSE(form.DeleteBtn->isEnabled());
    EXPECT_FALSE(form.SetDefaultBtn->isEnabled());
    TEditClinicSqlForm editor(nullptr, empty, Gate());
    int32_t id = 1;
    bool changed = true;
    // No handler is armed, so both calls must return null by themselves without waiting for input.
    EXPECT_EQ(nullptr, editor.ExecuteNew());
    EXPECT_EQ(nullptr, editor.ExecuteEdit(id, changed));
    EXPECT_FALSE(changed);
}

}  // namespace
}  // namespace orbenta::dialogtest
