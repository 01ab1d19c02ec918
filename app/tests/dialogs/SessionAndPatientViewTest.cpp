// The session data dialog and the patient properties view against an embedded Firebird
// database, driven offscreen.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/roles/UserRoleMgr.h"
#include "foundation/system/SessionData.h"
#include "foundation/testing/CoreTestDouble.h"
#include "model/ui/OverrideSessionDataDlg.h"
#include "model/ui/PatientPropertiesViewSqlDlg.h"
#include "platform/rtl/DateTime.h"
#include "storage/firebird/ui/tests/DialogTestSupport.h"

namespace orbenta::dialogtest {
namespace {

// Drives two modal dialogs through their own widgets and checks what they leave in the session,
// the logs and the labels. The session tests go through Override, which fills in the form, presses
// OK and hands back the result of Execute; the form works on the fixture's session and asks the
// fixture's roles through Gate. The patient test writes records to the database, reads them back
// and shows the copies. In both, the handler that closes the dialog is registered before the
// dialog runs.
class SessionDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        session.SetComputerName("ws-7");
        session.SetUserName("anna");
        session.SetClientName("");
        session.SetLocationId("3");
        roles.CreateLists();
        roles.SetActive(true);
        roles.SetRole(riAdmin, true);
    }
    TFunctionGate Gate()
    {
        // The roles are looked up when the gate is called, so a SetRole made after SetUp still
        // counts. The lambda holds the fixture's pointer and must not outlive the test.
        return [this](int32_t FuncID) { return roles.IsFunctionAllowed(FuncID, false); };
    }
    // Runs the dialog, types the new user and location and presses OK.
    bool Override(const std::string& User, const std::string& Location)
    {
        TScopeParametersForm form(nullptr, *controller, session, Gate());
        WhenModal("ScopeParametersForm", [&](QWidget&) {
            EXPECT_EQ("Current session data", form.windowTitle().toStdString());
            EXPECT_EQ("Computer:", form.ComputerNameLabel->text().toStdString());
            EXPECT_EQ("ws-7", form.OldComputerNameEdit->text().toStdString());
            form.OldUserNameEdit->setText(QString::fromStdString(User));
            form.OldLocationIDEdit->setText(QString::fromStdString(Location));
            form.OKBtn->click();
        });
        // True covers both an accepted change and an OK with nothing changed; a refused change
        // gives false.
        return form.Execute();
    }

    TSessionData session;
    TRoleMgr roles;
};

TEST_F(SessionDialogTest, AClosedStorageIsRefused)
{
    controller->SetConnected(false);
    // The message comes from the constructor: Execute is never reached.
    EXPECT_EQ("Cannot load/store settings: database is not opened",
              testing_support::MessageOf([&] { TScopeParametersForm form(nullptr, *controller, session, Gate()); }));
    // A controller that was never connected must give the same message as one that was
    // disconnected.
    TObDbController none(&factories->Dependencies());
    EXPECT_EQ("Cannot load/store settings: database is not opened",
              testing_support::MessageOf([&] { TScopeParametersForm form(nullptr, none, session, Gate()); }));
}

TEST_F(SessionDialogTest, AnOverrideIsTakenAndLogged)
{
    EXPECT_TRUE(Override("ben", "5"));
    EXPECT_EQ("ben", session.GetUserName());
    EXPECT_EQ("5", session.GetLocationId());
    EXPECT_EQ("ws-7", session.GetComputerName());
    const TDbLogMessage last = UserLog().back();
    EXPECT_EQ(ulkRoleOverride, last.Kind);
    // The entry lists all four values, including the unchanged computer and the empty client.
    EXPECT_EQ("Override session data: computer 'ws-7', user 'ben', client '', location '5'", last.Text);
    EXPECT_EQ("FN=4009\r\nRES=done", last.Extra);
}

TEST_F(SessionDialogTest, TheRoleGateRefusesAndLogs)
{
    // SetUp's riAdmin is not cleared here, so the refusal shows that riPower does not keep the
    // admin's right.
    roles.SetRole(riPower, true);
    EXPECT_FALSE(Override("ben", "5"));
    EXPECT_EQ("anna", session.GetUserName()) << "nothing changes";
    EXPECT_EQ("3", session.GetLocationId());
    ASSERT_EQ(1u, Errors().size());
    EXPECT_NE(std::string::npos, Errors()[0].find("Tools-UsersOwnSettings")) << Errors()[0];
    EXPECT_EQ("FN=4009\r\nRES=refused", UserLog().back().Extra);

    // The refused attempt left "anna" and "3" in the session, so these inputs equal the stored
    // values and the gate does not matter, though riPower is still set.
    EXPECT_TRUE(Override("anna", "3")) << "OK without a change needs no right";
}

class PatientViewTest : public DialogTest {};

TEST_F(PatientViewTest, ShowsTheStoredPatient)
{
    const int32_t clinic = AddClinic("Main practice");
    // The comma appears only when both names are filled. Status 100 gives an empty text, which
    // differs from -999, shown as "Undefined".
    const struct {
        const char* First;
        const char* Last;
        int32_t Status;
        const char* Name;
        const char* StatusText;
    } cases[] = {
        {"Ada", "Berg", 350, "Ada,Berg", "Untreated"},
        {"", "Berg", 100, "Berg", ""},
        {"Ada", "", 700, "Ada", "Casus"},
        {"Ada", "Berg", -999, "Ada,Berg", "Undefined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDbPatient patient;
        patient.Data().DentistID = clinic;
        patient.Data().FirstName = c.First;
        patient.Data().LastName = c.Last;
        patient.Data().StatusIndex = c.Status;
        patient.Data().Zip = "22100";
        patient.Data().BirthDate = EncodeDate(1980, 2, 29);
        patient.Data().Notes = "<b>not markup</b>";
        std::string id;
        int32_t photoDb = 0;
        controller->InsertPatient(patient, ipoBackendSuppliesID, id, photoDb);
        TDbPatient stored;
        // The view gets the record read back under the id that InsertPatient filled in, so the
        // labels reflect what was stored. Without a record the later checks would mean nothing,
        // hence the assert.
        ASSERT_TRUE(controller->SelectPatient(clinic, id, stored, false));

        TPatientPropertiesSqlForm view(nullptr);
        // The click ends the modal run inside ShowPatient; the labels are read afterwards, while
        // the view object still exists.
        WhenModal("PatientPropertiesSqlForm", [&](QWidget&) { view.CloseBtn->click(); });
        view.ShowPatient(stored);
        EXPECT_EQ("Patient properties", view.windowTitle().toStdString());
        EXPECT_EQ(c.Name, view.FirstLastValueLabel->text().toStdString());
        EXPECT_EQ(c.StatusText, view.StatusIndexValueLabel->text().toStdString());
        EXPECT_EQ(id, view.PatientIDValueLabel->text().toStdString());
        EXPECT_EQ(std::to_string(clinic), view.DentistIDValueLabel->text().toStdString());
        EXPECT_EQ("22100", view.ZipCityValueLabel->text().toStdString()) << "no blank without a city";
        EXPECT_EQ("1980-02-29", view.BirthdateValueLabel->text().toStdString());
        // Had the notes been taken as HTML, the tags would be missing from the plain text.
        EXPECT_EQ("<b>not markup</b>", view.NotesMemo->toPlainText().toStdString());
        // A QLabel left on automatic format would render a name containing tags as rich text.
        EXPECT_EQ(Qt::PlainText, view.FirstLastValueLabel->textFormat());
        EXPECT_FALSE(view.NotesPageControl->isTabVisible(0)) << "the registration page is hidden";
        EXPECT_EQ(view.patnotespage, view.NotesPageControl->currentWidget());
    }
}

}  // namespace
}  // namespace orbenta::dialogtest
