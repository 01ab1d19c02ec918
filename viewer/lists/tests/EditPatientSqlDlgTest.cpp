// The patient properties dialog and its text prompt against an embedded Firebird database, driven
// offscreen: the checks of the OK button, new patients with and without an ID typed by the user,
// and a link ID change with its user-log record.
#include "viewer/lists/EditPatientSqlDlg.h"

#include <algorithm>

#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "foundation/log/LogFile.h"
#include "model/ui/PatientStatusMark.h"
#include "foundation/util/RecordKeys.h"
#include "platform/rtl/DateTime.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/testing/FbCuttingProxy.h"
#include "storage/firebird/testing/FbTestServer.h"
#include "storage/firebird/ui/tests/DialogTestSupport.h"
#include "viewer/lists/GetStrDg.h"

namespace orbenta::dialogtest {
namespace {

// The digits carry the weights 9 down to 2 and the last one counts as minus one; the sum must
// divide by 11. 123456789 gives 156 - 9 = 147, which is 13 x 11 + 4, so it fails. Nine zeros sum
// to 0, which divides by 11, so they pass, while an empty text has no nine digits and fails.
TEST(Is11Test, WeightedSumOfNineDigits)
{
    struct TCase {
        const char* Text;
        bool Valid;
    };
    const TCase cases[] = {
        {"123456782", true},          // 9+16+21+24+25+24+21+16-2 = 154 = 14 x 11
        {"123456789", false},         // 147
        {"1.2.3.4.5.6.7.8.2", true},  // separators are dropped
        {"NL 1234 567 82", true},
        {"12345678", false},          // eight digits
        {"1234567820", false},        // ten digits
        {"000000000", true},
        {"", false},
    };
    for (const TCase& c : cases) EXPECT_EQ(Is11TestValid(c.Text), c.Valid) << c.Text;
}

// Answers the text prompts as they come, in order (null: Cancel), and keeps their captions and
// prompts.
class TPromptAnswers {
public:
    // Takes one entry for each prompt that is expected. Only the pointers are kept, so the texts
    // must outlive this object, as string literals do. It must exist before the click that opens
    // the first prompt and stay alive until the dialog under test has returned.
    explicit TPromptAnswers(std::vector<const char*> Answers) : answers_(std::move(Answers))
    {
        // A modal prompt blocks the code that opened it but still runs an event loop, so a timer
        // can find and answer the prompt from inside that loop.
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }
    std::vector<std::string> Captions;
    std::vector<std::string> Prompts;
    // Answers no prompt has asked for yet; 0 at the end shows that the dialog asked at least as
    // often as the test expected. Surplus prompts show in the length of Captions instead.
    size_t Left() const { return answers_.size() - next_; }

private:
    // Runs on every tick and does nothing unless the active modal window is a visible prompt that
    // has had no answer yet.
    void Answer()
    {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box->objectName() != "InputStringDlg" || !box->isVisible() || box->property("answered").toBool())
            return;
        // Marked before the click, so a box that is still on screen at a later tick does not use
        // up a second answer.
        box->setProperty("answered", true);
        Captions.push_back(box->windowTitle().toStdString());
        Prompts.push_back(box->findChild<QLabel*>("PromptLabel")->text().toStdString());
        // Once the list is used up, each further prompt is cancelled, so a dialog that keeps
        // asking comes to an end and the test fails on its checks instead of hanging.
        const char* answer = next_ < answers_.size() ? answers_[next_++] : nullptr;
        if (!answer) {
            box->findChild<QPushButton*>("CancelBtn")->click();
            return;
        }
        box->findChild<QLineEdit*>("ValueEdit")->setText(QString::fromUtf8(answer));
        box->findChild<QPushButton*>("OkBtn")->click();
    }

    std::vector<const char*> answers_;
    size_t next_ = 0;
    QTimer timer_;
};

// Adds one clinic to the database that DialogTest prepares; the patients of these tests are added
// to it.
class EditPatientTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        clinic = AddClinic("Main practice");
    }

    // Reads the patient afresh through the controller, so a check on the result sees what was
    // written and not what the dialog holds in memory. A failed read is reported with EXPECT,
    // since ASSERT cannot be used in a function that returns a value; the caller then gets a
    // record that was not filled.
    std::unique_ptr<TDbPatient> Stored(const std::string& PatientID)
    {
        auto patient = std::make_unique<TDbPatient>();
        EXPECT_TRUE(controller->SelectPatient(clinic, PatientID, *patient, false));
        return patient;
    }

    int32_t clinic = 0;
};

// Each case stores its own patient, opens the dialog on it, types the values of the row and clicks
// OK once. A row with an error text expects the dialog to stay open and the record to be
// unchanged; the others expect it to close and the typed values to be stored.
TEST_F(EditPatientTest, OkButtonChecks)
{
    // StoredBirthDate is the date expected after saving, with 0 for no date. It matters only in
    // rows without an error. "7-3-1961" is read day first and is stored as 7 March 1961.
    struct TCase {
        const char* Name;
        bool Perform11Test;
        const char* StoredSsn;  // the number the patient has
        const char* TypedSsn;   // typed over it; null leaves it as loaded
        const char* BirthDate;
        const char* First;
        const char* Last;
        const char* Error;  // empty: saved
        TDateTime StoredBirthDate;
    };
    const TCase cases[] = {
        {"typed number failing the test", true, "", "123456789", "", "Ada", "Berg",
         "The SSN number does not conform to the 11-test.", 0},
        {"typed number passing the test", true, "", "12.34.56.782", "", "Ada", "Berg", "", 0},
        {"loaded failing number is not tested", true, "123456789", nullptr, "", "Ada", "Berg", "", 0},
        {"test switched off", false, "", "123456789", "", "Ada", "Berg", "", 0},
        {"no date", false, "", nullptr, "31.02.2001", "Ada", "Berg", "Invalid value entered!: 31.02.2001", 0},
        {"lenient date", false, "", nullptr, "7-3-1961", "Ada", "Berg", "", EncodeDate(1961, 3, 7)},
        {"no name", false, "", nullptr, "", "", "", "Enter a valid name", 0},
        {"only a first name", false, "", nullptr, "", "Ada", "", "", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string id = AddPatient(clinic, "Old", "Name", "");
        {
            auto patient = Stored(id);
            patient->Data().Ssn = c.StoredSsn;
            // Every patient starts with a birth date, so the rows with an empty BirthDate and an
            // expected 0 show that clearing the field removes the stored date.
            patient->Data().BirthDate = EncodeDate(1950, 1, 1);
            controller->UpdatePatient(*patient, 1, false);
        }
        // Drops the messages of the earlier cases, because the checks below compare the whole list
        // of errors with the one text of this case.
        core.ClearRecords();
        TPatientFormSettings settings;
        settings.Perform11Test = c.Perform11Test;
        TEditPatientSqlForm form(nullptr, *controller, settings);
        bool stayedOpen = false;
        // Registered before EditPatient is called, because that call returns only after the dialog
        // has closed; the steps run while it is open.
        WhenModal("EditPatientSqlForm", [&](QWidget&) {
            EXPECT_EQ("1950-01-01", form.BirthDateEdit->text().toStdString());
            if (c.TypedSsn) {
                form.SsnEdit->clear();
                // Key events make a QLineEdit emit textEdited, which setText does not, so the
                // number arrives as a user's typing does. The table needs this difference:
                // 123456789 is refused when typed but accepted when it was loaded with the
                // patient.
                QTest::keyClicks(form.SsnEdit, c.TypedSsn);
            }
            form.BirthDateEdit->setText(c.BirthDate);
            form.FirstNameEdit->setText(c.First);
            form.LastNameEdit->setText(c.Last);
            form.OkBtn->click();
            stayedOpen = form.isVisible();
            // A refused OK leaves the modal loop running, so the dialog has to be rejected here or
            // EditPatient would not return.
            if (stayedOpen) form.reject();
        });
        std::string patientId = id;
        // Starts as true to show that EditPatient itself sets it to false when the link ID was not
        // changed, both after saving and after a cancel.
        bool idChanged = true;
        std::unique_ptr<TDbPatient> saved = form.EditPatient(clinic, patientId, idChanged);
        EXPECT_FALSE(idChanged);
        EXPECT_EQ(patientId, id);
        if (*c.Error) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(std::vector<std::string>{c.Error}, Errors());
            EXPECT_FALSE(saved);
            // Typed values such as "Ada" must not have reached the database, so the first name
            // still is the one the patient was added with.
            EXPECT_EQ("Old", Stored(id)->Data().FirstName) << "nothing written";
            continue;
        }
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        ASSERT_TRUE(saved);
        auto stored = Stored(id);
        EXPECT_EQ(c.First, stored->Data().FirstName);
        EXPECT_EQ(c.Last, stored->Data().LastName);
        EXPECT_EQ(c.StoredBirthDate, stored->Data().BirthDate);
        EXPECT_EQ(c.TypedSsn ? std::string(c.TypedSsn) : std::string(c.StoredSsn), stored->Data().Ssn);
    }
}

// Fills a record, checks what the dialog shows, changes three fields and saves, then checks that
// these three changed and that the untouched ones kept their values. A second dialog on the same
// patient is cancelled afterwards.
TEST_F(EditPatientTest, EditShowsAndWritesEveryField)
{
    const std::string id = AddPatient(clinic, "Ada", "Berg, van der", "L-17");
    {
        auto patient = Stored(id);
        TPatientData& d = patient->Data();
        d.Street = "Main 1";
        d.Zip = "1234 AB";
        d.City = "Utrecht";
        d.StatusIndex = 500;
        // The line break is CR LF on purpose: a QPlainTextEdit gives its text back with a bare LF,
        // so the save has to restore the stored form for the later comparison to hold.
        d.Notes = "allergic\r\nto latex";
        d.Ssn = "123456782";
        // This flag is what makes the number field read-only in the dialog.
        d.SsnFlag = true;
        // The leading blanks are part of the stored key. The dialog shows "S9" without them, and a
        // save must not write the shortened text back.
        d.SrcPatientID = "    S9";
        controller->UpdatePatient(*patient, 1, false);
    }
    TEditPatientSqlForm form(nullptr, *controller, TPatientFormSettings());
    WhenModal("EditPatientSqlForm", [&](QWidget&) {
        EXPECT_EQ("Patient properties", form.windowTitle().toStdString());
        EXPECT_TRUE(form.IdentificationBox->isVisible());
        EXPECT_EQ("L-17", form.PatientIdEdit->text().toStdString()) << "the linked ID";
        EXPECT_EQ("S9", form.SourceIdEdit->text().toStdString());
        EXPECT_EQ(std::to_string(clinic), form.ClinicIdEdit->text().toStdString());
        EXPECT_TRUE(form.SsnEdit->isReadOnly()) << "a locked number";
        EXPECT_EQ(500, form.StatusCombo->currentData().toInt());
        EXPECT_EQ("Berg, van der", form.LastNameEdit->text().toStdString());
        EXPECT_EQ("", form.BirthDateEdit->text().toStdString());
        EXPECT_TRUE(form.ChangeIdBtn->isVisible());
        form.CityEdit->setText("Zeist");
        // Selects by the status value stored as item data, not by position, so the test does not
        // depend on the order of the list.
        form.StatusCombo->setCurrentIndex(form.StatusCombo->findData(700));
        form.DiagnoseMemo->setPlainText("caries 36");
        form.OkBtn->click();
    });
    std::string patientId = id;
    bool idChanged = false;
    ASSERT_TRUE(form.EditPatient(clinic, patientId, idChanged));
    auto stored = Stored(id);
    EXPECT_EQ("Zeist", stored->Data().City);
    EXPECT_EQ("Main 1", stored->Data().Street);
    EXPECT_EQ(700, stored->Data().StatusIndex);
    EXPECT_EQ("caries 36", stored->Data().Diagnose);
    EXPECT_EQ("allergic\r\nto latex", stored->Data().Notes);
    EXPECT_EQ("L-17", stored->Data().PatientSrcID);
    EXPECT_EQ("    S9", stored->Data().SrcPatientID) << "kept while the ID did not change";

    // Escape in the notes cancels, and cancelling writes nothing.
    TEditPatientSqlForm cancelled(nullptr, *controller, TPatientFormSettings());
    WhenModal("EditPatientSqlForm", [&](QWidget&) {
        cancelled.CityEdit->setText("Gouda");
        cancelled.NotesMemo->setFocus();
        QTest::keyClick(cancelled.NotesMemo, Qt::Key_Escape);
    });
    // Uses the same patient as the saved dialog above, so "Zeist" is the value that has to remain
    // after "Gouda" was typed and cancelled.
    EXPECT_FALSE(cancelled.EditPatient(clinic, patientId, idChanged));
    EXPECT_EQ("Zeist", Stored(id)->Data().City);
}

// The status list offers the values in their list order, each drawn as the patient list draws
// its status box (the colour and the two-letter text) before the status name; no status is a box
// in the button-face colour without text.
TEST_F(EditPatientTest, TheStatusListDrawsEachStatusBoxBeforeItsName)
{
    TEditPatientSqlForm form(nullptr, *controller, TPatientFormSettings());
    struct TCase {
        int32_t Status;
        const char* Name;
        bool Text;
    };
    // The order of the rows is the order expected in the combo box, since row i is compared with
    // item i.
    const TCase cases[] = {{-999, "Undefined", false}, {300, "Treated", true},   {350, "Untreated", true},
                           {400, "Diagnosed", true},   {500, "Undiagnosed", true}, {600, "Attention", true},
                           {700, "Casus", true}};
    // Stops the test on a different count, because the loop runs over the combo box and indexes
    // cases with the same number.
    ASSERT_EQ(int(std::size(cases)), form.StatusCombo->count());
    for (int i = 0; i < form.StatusCombo->count(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Status, form.StatusCombo->itemData(i).toInt());
        EXPECT_EQ(c.Name, form.StatusCombo->itemText(i).toStdString());
        // Starts at -1, which is no valid position, so a status that is not found cannot pass as
        // item 0.
        int32_t position = -1;
        StatusIndexToItemIndex(c.Status, position);
        EXPECT_EQ(i, position);
        const QImage box = form.StatusCombo->itemIcon(i).pixmap(QSize(19, 14)).toImage();
        // The pixel reads below rely on this size; (18, 13) is the bottom right pixel of a 19 x 14
        // image.
        ASSERT_EQ(QSize(19, 14), box.size());
        // The corner lies outside the text, so it shows the plain background colour of the box.
        EXPECT_EQ(GetStatusIndexColor(c.Status).rgb(), box.pixel(18, 13));
        int dark = 0;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x) {
                const QColor pixel = box.pixelColor(x, y);
                // A pixel counts as dark when its strongest channel is below 80. A saturated
                // background such as (200, 0, 0) has a maximum of 200 and does not count, while
                // black text does.
                dark += std::max({pixel.red(), pixel.green(), pixel.blue()}) < 80 ? 1 : 0;
            }
        EXPECT_EQ(c.Text, dark > 0) << dark << " dark pixels";
    }
}

// With the default way of making IDs, OK stores the patient without a prompt, and the returned
// record already holds the keys the database gave it. Only a first name is typed, which is enough
// for a valid name.
TEST_F(EditPatientTest, NewPatientGetsItsIdFromTheDatabase)
{
    TPatientFormSettings settings;
    settings.StartupSplitMode = 0;  // counts as 1
    // Expected back as ShowChildStatus being true in the new record.
    settings.DefDentition = 0;
    TEditPatientSqlForm form(nullptr, *controller, settings);
    WhenModal("EditPatientSqlForm", [&](QWidget&) {
        EXPECT_FALSE(form.IdentificationBox->isVisible());
        form.FirstNameEdit->setText("Ada");
        form.BirthDateEdit->setText("1961-03-07");
        form.OkBtn->click();
    });
    std::unique_ptr<TDbPatient> patient = form.NewPatient(clinic);
    ASSERT_TRUE(patient);
    const TPatientData& d = patient->Data();
    EXPECT_FALSE(d.PatientID.empty());
    EXPECT_EQ(clinic, d.DentistID);
    EXPECT_EQ(1, d.LastView.SplitType);
    EXPECT_TRUE(d.ShowChildStatus);
    auto stored = Stored(d.PatientID);
    EXPECT_EQ("Ada", stored->Data().FirstName);
    EXPECT_EQ(EncodeDate(1961, 3, 7), stored->Data().BirthDate);
    // Compares the link ID in the returned record with the stored one, so the dialog must have
    // picked up the value and not left its own copy empty.
    EXPECT_EQ(d.PatientSrcID, stored->Data().PatientSrcID);
    EXPECT_FALSE(d.PatientSrcID.empty()) << "the database makes the link ID";
}

// The first OK meets the cancelled prompt: the dialog stays open without an error. The second OK
// runs through the remaining three prompts within one click, and only the taken ID produces a
// message; the empty answer is simply asked again.
TEST_F(EditPatientTest, TypedIdIsAskedUntilFree)
{
    AddPatient(clinic, "Ada", "Berg", "L-17");
    TPatientFormSettings settings;
    settings.AutoCreatePatientID = false;
    TEditPatientSqlForm form(nullptr, *controller, settings);
    std::vector<std::string> errorsAfterCancel;
    bool openAfterCancel = false;
    // Cancel; then empty (asked again), a taken ID (refused, asked again) and a free one.
    TPromptAnswers prompts({nullptr, "", "L-17", "L-18"});
    WhenModal("EditPatientSqlForm", [&](QWidget&) {
        form.LastNameEdit->setText("Cole");
        form.OkBtn->click();
        openAfterCancel = form.isVisible();
        // Copied between the two clicks, because the second one adds the message about L-17.
        errorsAfterCancel = Errors();
        form.OkBtn->click();
    });
    std::unique_ptr<TDbPatient> patient = form.NewPatient(clinic);
    EXPECT_TRUE(openAfterCancel);
    EXPECT_TRUE(errorsAfterCancel.empty());
    ASSERT_TRUE(patient);
    EXPECT_EQ(std::vector<std::string>{"Patient-ID 'L-17' already exists."}, Errors());
    EXPECT_EQ("L-18", patient->Data().PatientSrcID);
    EXPECT_EQ("Cole", Stored(patient->Data().PatientID)->Data().LastName);
    EXPECT_EQ(0u, prompts.Left());
    // Four prompts for four answers: one from the first OK and three from the second.
    EXPECT_EQ(std::vector<std::string>(4, "Enter patient-ID"), prompts.Captions);
    EXPECT_EQ("Patient-ID:", prompts.Prompts[0]);
}

// The dialog on a private database server whose connection a proxy cuts: the reply to the commit
// of the new patient is lost, and the controller cannot reconnect to run the insert again.
class EditPatientOnServerTest : public EditPatientTest {
protected:
    void SetUp() override
    {
        EditPatientTest::SetUp();
        // Skipping returns from SetUp but TearDown still runs; server and proxy are null then, and
        // resetting them does nothing.
        if (const std::string why = fbtest::TFbTestServer::Missing(); !why.empty()) GTEST_SKIP() << why;
        // From here on only the server opens the database file.
        controller.reset();
        server = std::make_unique<fbtest::TFbTestServer>();
        server->Start();
        proxy = std::make_unique<fbtest::TCuttingProxy>(server->Port());
        std::unique_ptr<TMemStorage> configuration = Configuration();
        // The controller gets the address of the proxy, while the isql and count queries below go
        // straight to the server, so a cut connection does not disturb the checks.
        configuration->WriteString("FirebirdDb", "Server", proxy->Server());
        configuration->WriteString("FirebirdDb", "PasswordEnc", EncryptStoredDbPassword(server->Password()));
        controller = MakeOwned<TObDbController>(&factories->Dependencies());
        // Replaces the waiting of the controller by nothing, so its pauses cost the test no time.
        controller->Wait = [](std::chrono::milliseconds) {};
        controller->CheckDbProperties(CreateDbConnection(*factories, "Ob3Firebird", *configuration));
        controller->SetActive(true);
    }
    void TearDown() override
    {
        // Taken down from the client to the server: the controller goes before the proxy it is
        // connected through, and the proxy before the server behind it.
        controller.reset();
        proxy.reset();
        server.reset();
        EditPatientTest::TearDown();
    }
    // The first column of each row of Select, as isql-fb reads them through the server.
    std::vector<std::string> IsqlRows(const std::string& Select)
    {
        return fbtest::IsqlRows(server->Server() + ":" + db.Path(), Select, server->Password());
    }
    // Cuts the reply to the commit of the patient named Last, then the reconnect after it.
    void LoseTheCommitAnswerOf(const std::string& Last)
    {
        // The count runs on a connection of its own and sees only committed rows, so it reaches 1
        // only after the commit has taken effect. The reply that is cut at that moment is the one
        // to the commit. Last must be a name no stored patient has yet, and it is put into the SQL
        // text as it stands, so it may not contain a quote.
        proxy->CutReplyWhen(fbtest::CountReaches(server->Params(db.Path()),
                                                 "select count(*) from PATIENT where LAST_NAME='" + Last + "'", 1));
        // This condition holds at once, so the next reply after the first cut is lost too and the
        // reconnect fails.
        proxy->ThenCutReplyWhen([] { return true; });
    }

    std::unique_ptr<fbtest::TFbTestServer> server;
    std::unique_ptr<fbtest::TCuttingProxy> proxy;
};

// The patient is stored, but the dialog hears only that the insert failed; the user's Retry (OK
// again, with the same ID typed) finds the stored patient instead of refusing its ID as taken.
TEST_F(EditPatientOnServerTest, TheRetryOfANewPatientWhoseStoreWentUnansweredFindsTheStoredPatient)
{
    struct TCase {
        const char* Name;
        bool TypedId;
    };
    for (const TCase& c : {TCase{"an ID typed by the user", true}, TCase{"the database's ID", false}}) {
        SCOPED_TRACE(c.Name);
        // Each case has its own last name, because both run on the same database and the count has
        // to start at zero.
        const std::string last = c.TypedId ? "Typed" : "Made";
        TPatientFormSettings settings;
        settings.AutoCreatePatientID = !c.TypedId;
        TEditPatientSqlForm form(nullptr, *controller, settings);
        // The user types the same ID for both clicks. With an ID made by the database no prompt is
        // expected, so the list is empty.
        TPromptAnswers prompts(c.TypedId ? std::vector<const char*>{"L-40", "L-40"} : std::vector<const char*>{});
        // The messages are not cleared between the cases, so the checks count from here.
        const size_t errorsBefore = Errors().size();
        std::vector<std::string> errorsAfterFirst;
        // Armed before the dialog runs, since the first OK already sends the insert.
        LoseTheCommitAnswerOf(last);
        WhenModal("EditPatientSqlForm", [&](QWidget&) {
            form.LastNameEdit->setText(QString::fromStdString(last));
            form.OkBtn->click();
            errorsAfterFirst = Errors();
            // The user completes the record before trying again.
            form.FirstNameEdit->setText("Ada");
            // Both clicks depend on the dialog still being open. The Cancel ends the modal loop
            // when the Retry was refused, so the test then fails on its checks instead of hanging.
            if (form.isVisible()) form.OkBtn->click();
            if (form.isVisible()) form.CancelBtn->click();
        });
        std::unique_ptr<TDbPatient> patient = form.NewPatient(clinic);
        EXPECT_EQ(errorsBefore + 1, errorsAfterFirst.size()) << "the first OK reports the failure";
        EXPECT_FALSE(proxy->Armed()) << "both cuts happened";
        ASSERT_TRUE(patient) << "the Retry is taken";
        EXPECT_EQ(std::vector<std::string>{"1"}, IsqlRows("select count(*) from PATIENT where LAST_NAME='" + last + "';"))
            << "stored once";
        // The first name was typed only after the failed first try, so finding "Ada" in the row
        // shows that the Retry wrote the completed record to the patient already stored. The key
        // is compared without its padding.
        EXPECT_EQ(std::vector<std::string>{UnpadIdKey(patient->Data().PatientID) + "|" + patient->Data().PatientSrcID +
                                           "|Ada"},
                  IsqlRows("select PATIENTID, PATIENTLINK, FIRST_NAME from PATIENT where LAST_NAME='" + last + "';"))
            << "the dialog holds the stored patient, as the Retry asked for it";
        if (c.TypedId) {
            EXPECT_EQ("L-40", patient->Data().PatientSrcID);
        }
        EXPECT_EQ(errorsBefore + 1, Errors().size()) << "the Retry is not refused";
    }
}

// The menu item asks for a new link ID and writes it without waiting for OK. The first answer
// belongs to the other patient and is refused, the second is free, and the dialog is cancelled
// afterwards to show that the change stays.
TEST_F(EditPatientTest, LinkIdChangeIsWrittenAtOnceAndLogged)
{
    const std::string other = AddPatient(clinic, "Bob", "Cole", "L-20");
    const std::string id = AddPatient(clinic, "Ada", "Berg", "L-17");
    TEditPatientSqlForm form(nullptr, *controller, TPatientFormSettings());
    TPromptAnswers prompts({"L-20", "L-99"});
    WhenModal("EditPatientSqlForm", [&](QWidget&) {
        // A link ID another patient has is refused.
        form.ChangePatientIdItem->trigger();
        // The message names the patient who has the ID, with the key shown without padding. Since
        // the whole list is compared, the refusal must report exactly one error.
        EXPECT_EQ(std::vector<std::string>{"Patient with link ID 'L-20' already exists (PatientLinkID=L-20, PatientID=" +
                                           UnpadIdKey(other) + ")"},
                  Errors());
        EXPECT_EQ("L-17", form.PatientIdEdit->text().toStdString());
        form.ChangePatientIdItem->trigger();
        EXPECT_EQ("L-99", form.PatientIdEdit->text().toStdString());
        form.CancelBtn->click();
    });
    std::string patientId = id;
    bool idChanged = false;
    EXPECT_FALSE(form.EditPatient(clinic, patientId, idChanged));
    EXPECT_TRUE(idChanged) << "written at once, so reported after Cancel too";
    EXPECT_EQ(std::vector<std::string>(2, "Change the Patient-ID"), prompts.Captions);
    EXPECT_EQ("Old Patient-ID='L-17'\nEnter new:", prompts.Prompts[0]);
    // Only the link ID changes; the key of the patient stays as it was.
    EXPECT_EQ(id, patientId);
    EXPECT_EQ("L-99", Stored(id)->Data().PatientSrcID);
    EXPECT_EQ("L-20", Stored(other)->Data().PatientSrcID);
    std::vector<TDbLogMessage> links;
    for (const TDbLogMessage& row : UserLog())
        if (row.Kind == ulkLinkId) links.push_back(row);
    // One record for two attempts: the refused L-20 leaves nothing in the user log. The exact
    // count also guards the access to links[0].
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ(clinic, links[0].ClinicId);
    EXPECT_EQ(id, links[0].PatientKey);
    EXPECT_NE(std::string::npos, links[0].Extra.find("LI=L-99")) << links[0].Extra;
}

}  // namespace
}  // namespace orbenta::dialogtest
