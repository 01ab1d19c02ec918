// The patient selection dialog, the clinic picker and the small clinic editor against an embedded
// Firebird database, driven offscreen: the stored sort key, choosing and cancelling, switching the
// clinic, adding and editing patients, deleting gated by the setting and the user's role with one
// or two questions, and the clinic editor's checks.
#include "viewer/lists/PatientListSqlDlg.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <set>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/dib/DibHelpers.h"
#include "model/fields/ToothUtils.h"
#include "model/records/DbImage2D.h"
#include "platform/rtl/IniFiles.h"
#include "storage/firebird/ui/tests/DialogTestSupport.h"
#include "viewer/lists/DentEditSmallSqlDlg.h"
#include "viewer/lists/PatientListModel.h"
#include "viewer/lists/PatientsListViewFrame.h"
#include "viewer/lists/SelDentSmallSql.h"

namespace orbenta::dialogtest {
namespace {

// Dates typed into the patient forms and the list's search: the forms the short date format
// allows, with or without separators.
TEST(StrToDateLenient, TypedDatesInEachDateOrder)
{
    TFormatSettings yearFirst;  // the program's own "yyyy-mm-dd"
    TFormatSettings dayFirst;
    dayFirst.ShortDateFormat = "dd.mm.yyyy";
    dayFirst.DateSeparator = '.';
    TFormatSettings monthFirst;
    monthFirst.ShortDateFormat = "M/d/yyyy";
    monthFirst.DateSeparator = '/';
    TFormatSettings blank;
    blank.ShortDateFormat = "dd mm yyyy";
    blank.DateSeparator = ' ';
    // Each case refers to one of the formats above instead of copying it, so the formats have to
    // be declared before the table and live as long as it does.
    const struct {
        const TFormatSettings& format;
        const char* text;
        int year, month, day;  // year 0: no date
    } cases[] = {
        {yearFirst, "311224", 2024, 12, 31},
        {yearFirst, "31122024", 2024, 12, 31},
        {yearFirst, "2024-12-31", 2024, 12, 31},
        {yearFirst, "31.12.2024", 2024, 12, 31},
        {yearFirst, " 31/12/24 ", 2024, 12, 31},
        {yearFirst, "7-3-1961", 1961, 3, 7},
        {dayFirst, "311224", 2024, 12, 31},
        {dayFirst, "010199", 1999, 1, 1},
        {dayFirst, "31.12.2024", 2024, 12, 31},
        {dayFirst, "2024-12-31", 2024, 12, 31},
        {monthFirst, "123124", 2024, 12, 31},
        {monthFirst, "12/31/2024", 2024, 12, 31},
        {monthFirst, "3/7/1961", 1961, 3, 7},
        {blank, "31 12 2024", 2024, 12, 31},
        {monthFirst, "311224", 0, 0, 0},
        {yearFirst, "31.02.2001", 0, 0, 0},
        {yearFirst, "3112245", 0, 0, 0},
        {yearFirst, "31122", 0, 0, 0},
        {yearFirst, "31.12.", 0, 0, 0},
        {yearFirst, "31.12.202", 0, 0, 0},
        {yearFirst, "", 0, 0, 0},
        {yearFirst, "today", 0, 0, 0},
    };
    // Digits without separators follow the order of the short date format, except that the
    // year-first format reads them day first: "311224" is 31 December 2024 there, while the
    // month-first format would need a month 31 and so finds no date. Two-digit years land in
    // either century: "24" gives 2024, "99" gives 1999.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.format.ShortDateFormat);
        // A marker that equals none of the expected dates. It shows below that a text which is no
        // date returns false and also leaves the caller's value untouched.
        TDateTime date = -1;
        const bool read = StrToDateLenient(c.text, date, c.format);
        EXPECT_EQ(c.year != 0, read);
        if (c.year != 0) {
            EXPECT_EQ(EncodeDate(uint16_t(c.year), uint16_t(c.month), uint16_t(c.day)), date);
        } else {
            EXPECT_EQ(-1, date) << "left as it was";
        }
    }
}

// Checks the two mappings between the number kept in the settings and the sort key of the list.
// They are inverses for 0 to 7; outside that range both fall back to the patient id.
TEST(PatientSortKey, StoredValuesAndKeys)
{
    const std::pair<int32_t, int32_t> pairs[] = {{0, pcFirstName}, {1, pcLastName}, {2, pcBirthDate}, {3, pcPatientID},
                                                 {4, pcChanged},   {5, pcSourceID}, {6, pcPhotoDb},   {7, pcStatus}};
    for (const auto& [stored, key] : pairs) {
        EXPECT_EQ(key, PatientSortKeyOfStored(stored)) << stored;
        EXPECT_EQ(stored, StoredOfPatientSortKey(key)) << key;
    }
    for (int32_t other : {8, 9, -1, 256 * 2}) EXPECT_EQ(pcPatientID, PatientSortKeyOfStored(other)) << other;
    // 0 and 1 are valid stored numbers but not sort keys, so a stored number passed where a key is
    // expected comes back as 3, the stored number of the patient id.
    for (int32_t other : {0, 1, 512}) EXPECT_EQ(3, StoredOfPatientSortKey(other)) << other;
}

// Gives each test two clinics, three patients in the first and one in the second, and swaps the
// global settings manager and role check for its own. Tests use the shared Run to open the dialog
// and act on it while it is modal.
class PatientSelectionTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        CreateToothUtilsGlb(*GlobalLangManager);
        previousSettings = ObSettingsMgr;
        ObSettingsMgr = &settingsMgr;
        // The role check the application core installs; here a role that allows all but the
        // functions a test denies.
        previousCheck = SetRoleFunctionCheck([this](int32_t FunctionId, int32_t) { return !denied.contains(FunctionId); });
        // The order matters: the cancel test expects the id 1 for this clinic and picks North as
        // the second row of the clinic list.
        main = AddClinic("Main practice");
        north = AddClinic("North");
        ada = AddPatient(main, "Ada", "Berg", "L-1");
        bob = AddPatient(main, "Bob", "Cole", "L-2");
        cyd = AddPatient(main, "Cyd", "Adams", "L-3");
        AddPatient(north, "Dan", "North", "L-4");
    }
    void TearDown() override
    {
        // The installed check captures this fixture and the global settings pointer refers to one
        // of its members, so both are put back before the fixture is destroyed.
        SetRoleFunctionCheck(std::move(previousCheck));
        ObSettingsMgr = previousSettings;
        FreeToothUtilsGlb();
        DialogTest::TearDown();
    }

    std::unique_ptr<TCustomIniFile> UserIni() { return settingsMgr.OpenDbIni("obini", GROUP_OBINI_DEFUSER); }
    void StoreSort(int32_t Value)
    {
        auto ini = UserIni();
        ini->WriteInteger("Settings", "LastPatientSort", Value);
        // Written out here because the ini object ends with this method, and StoredSort reads the
        // value through another one.
        ini->UpdateFile();
    }
    // The default of -100 is a value that no case stores or expects, so a missing entry cannot
    // pass for a stored sort key.
    int32_t StoredSort() { return UserIni()->ReadInteger("Settings", "LastPatientSort", -100); }

    // Runs the dialog on Clinic with Patient selected; Steps act once its list is loaded.
    bool Run(TPatientListSqlForm& Form, int32_t& Clinic, std::string& Patient,
             const std::function<void(TPatientListSqlForm&)>& Steps, bool ShowSourceId = false)
    {
        // Has to be registered before SelectPatient, which does not return until the dialog
        // closes. The handler is what drives the dialog in the meantime.
        WhenModal("PatientListSqlForm", [&Form, Steps](QWidget&) {
            // Waits for at least one row, so Run suits only clinics that have a patient.
            ASSERT_TRUE(testing::ProcessEventsUntil([&] { return Form.Frame->Model().LoadedRows() > 0; }));
            Steps(Form);
            // Steps that neither choose nor close leave the dialog open. It is then cancelled
            // here, so that SelectPatient returns false; after a click on the select button there
            // is nothing left to close.
            if (Form.isVisible()) Form.reject();
        });
        return Form.SelectPatient(ShowSourceId, Clinic, Patient);
    }
    std::string Focused(TPatientListSqlForm& Form)
    {
        const TPatientInfo* info = Form.Frame->GetFocusedInfo();
        return info ? info->PatientID : std::string();
    }
    // Moves the focus as a user would, through the tree's current index. The assertion ends only
    // this helper: if the patient is not listed, the calling steps go on with the old focus.
    void Focus(TPatientListSqlForm& Form, const std::string& PatientID)
    {
        const int row = Form.Frame->Model().RowOfPatient(PatientID);
        ASSERT_GE(row, 0);
        Form.Frame->Tree()->setCurrentIndex(Form.Frame->Tree()->model()->index(row, 1));
    }
    // Stores a small 64 x 48 grey image for a patient of the main clinic, which is what makes the
    // delete command ask its second question. The id, guid and number that the insert returns are
    // dropped.
    void AddImage(const std::string& PatientID)
    {
        InstallDbImageRecordHooks();
        TDbImage2D image(GlobalLangManager.get());
        image.SetClinicId(main);
        image.SetPatientId(PatientID);
        image.SetPixelSizeX(100);
        image.SetPixelSizeY(100);
        size_t size = 0;
        HGLOBAL dib = DibCreateGrayHandle(64, 48, 8, size);
        image.SetImageBitmap({0, DbBlobImage, dib, static_cast<int32_t>(size), 2});
        std::string id, guid;
        int32_t number = 0;
        controller->InsertImage2D(image, false, ifSetCreatedTime, id, guid, number);
    }

    // Declared before settingsMgr, which is built from this folder's path. Members are created in
    // order of declaration and destroyed in reverse, so the folder also outlives the manager.
    testing_support::TTempFolder folder{"patient-selection"};
    TSettingsMgrTestDouble settingsMgr{folder.Path().string()};
    IObSettingsMgr* previousSettings = nullptr;
    std::set<int32_t> denied;  // role functions the current role does not allow
    TRoleFunctionCheck previousCheck;
    int32_t main = 0, north = 0;
    std::string ada, bob, cyd;
};

TEST_F(PatientSelectionTest, ChoosesTheFocusedPatientOfTheClinic)
{
    TPatientListSqlForm form(nullptr, *controller, TPatientFormSettings());
    int32_t clinic = main;
    std::string patient = bob;
    // Filled while the dialog is open and checked once it has closed.
    std::string title;
    bool sourceColumnHidden = false;
    EXPECT_TRUE(Run(form, clinic, patient, [&](TPatientListSqlForm& f) {
        title = f.windowTitle().toStdString();
        sourceColumnHidden = f.Frame->Tree()->isColumnHidden(PatientColumnOfTag(pcSourceID));
        EXPECT_EQ(bob, Focused(f)) << "the given patient is selected";
        Focus(f, cyd);
        f.SelectBtn->click();
    }));
    EXPECT_EQ("Select patient from Main practice", title);
    EXPECT_TRUE(sourceColumnHidden);
    EXPECT_EQ(cyd, patient);
    EXPECT_EQ(main, clinic);
}

TEST_F(PatientSelectionTest, CancelEmptiesThePatientButKeepsASwitchedClinic)
{
    TPatientListSqlForm form(nullptr, *controller, TPatientFormSettings());
    int32_t clinic = main;
    std::string patient = ada;
    std::vector<std::string> shown;
    std::string title;
    EXPECT_FALSE(Run(form, clinic, patient, [&](TPatientListSqlForm& f) {
        // The picker opens inside the click on the clinic button below and blocks it, so its
        // handler is set up first.
        WhenModal("SelDentSmallSqlDlg", [](QWidget& picker) {
            auto* list = picker.findChild<QTreeWidget*>("ClinicList");
            EXPECT_EQ("1", list->currentItem()->text(1).toStdString()) << "the current clinic is focused";
            list->setCurrentItem(list->topLevelItem(1));
            picker.findChild<QPushButton*>("OkBtn")->click();
        });
        f.SelectClinicBtn->click();
        // Read straight after the click without processing events, so the switch must have loaded
        // the new clinic's rows by the time the click returns.
        for (int row = 0; row < f.Frame->Model().LoadedRows(); ++row) shown.push_back(f.Frame->Model().Info(row)->FirstName);
        title = f.windowTitle().toStdString();
    }, true));
    EXPECT_EQ(std::vector<std::string>{"Dan"}, shown);
    EXPECT_EQ("Select patient from North", title);
    // Both arguments are outputs too. After a cancel the clinic is the one last switched to, while
    // the patient is empty even though Ada was passed in.
    EXPECT_EQ(north, clinic);
    EXPECT_EQ("", patient);
}

TEST_F(PatientSelectionTest, StoredSortKeyIsUsedAndRewrittenOnlyWhenChanged)
{
    struct TCase {
        int32_t Stored;
        int32_t LoadedKey;
        int32_t ChangeTo;  // 0: no change
        int32_t StoredAfter;
    };
    // The unknown number 9 loads the patient id order but stays 9 in the settings; it is not
    // normalised to 3. A change from last to first name turns the stored 1 into 0.
    const TCase cases[] = {{9, pcPatientID, 0, 9}, {1, pcLastName, 0, 1}, {1, pcLastName, pcFirstName, 0},
                           {0, pcFirstName, pcBirthDate, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        StoreSort(c.Stored);
        TPatientListSqlForm form(nullptr, *controller, TPatientFormSettings());
        int32_t clinic = main;
        std::string patient;
        int32_t loaded = 0;
        // No case chooses a patient, so Run cancels the dialog each time: a changed sort key is
        // stored on cancel as well.
        Run(form, clinic, patient, [&](TPatientListSqlForm& f) {
            loaded = f.Frame->SortKey();
            if (c.ChangeTo) f.Frame->SetSortKey(c.ChangeTo);
        });
        EXPECT_EQ(c.LoadedKey, loaded);
        EXPECT_EQ(c.StoredAfter, StoredSort());
    }
}

TEST_F(PatientSelectionTest, AddAndEditShowInTheList)
{
    TPatientListSqlForm form(nullptr, *controller, TPatientFormSettings());
    int32_t clinic = main;
    std::string patient = ada;
    std::string added, edited;
    Run(form, clinic, patient, [&](TPatientListSqlForm& f) {
        WhenModal("EditPatientSqlForm", [](QWidget& editor) {
            editor.findChild<QLineEdit*>("FirstNameEdit")->setText("Eve");
            editor.findChild<QPushButton*>("OkBtn")->click();
        });
        f.AddBtn->click();
        added = f.Frame->GetFocusedInfo()->FirstName;
        // Adding moved the focus to the new patient, so Bob has to be focused again before the
        // edit button acts on him.
        Focus(f, bob);
        WhenModal("EditPatientSqlForm", [](QWidget& editor) {
            editor.findChild<QLineEdit*>("LastNameEdit")->setText("Coleman");
            editor.findChild<QPushButton*>("OkBtn")->click();
        });
        f.EditBtn->click();
        edited = f.Frame->GetFocusedInfo()->LastName;
    });
    EXPECT_EQ("Eve", added);
    EXPECT_EQ("Coleman", edited);
    TDbPatient stored;
    // The list alone could show an edit that was not saved, so the record is also read back from
    // the database.
    ASSERT_TRUE(controller->SelectPatient(main, bob, stored, false));
    EXPECT_EQ("Coleman", stored.Data().LastName);
}

TEST_F(PatientSelectionTest, DeleteAsksOnceWithoutImagesAndTwiceWithImages)
{
    AddImage(bob);
    AddImage(bob);
    struct TCase {
        const char* Name;
        std::string* Patient;
        TModalResult First, Second;
        size_t Questions;
        bool Deleted;
    };
    // The cases run in this order on one database. Ada survives the first and is deleted by the
    // second; Bob, with two images, survives the third and is deleted by the fourth. Another order
    // would look for a patient who is already gone.
    const TCase cases[] = {
        {"cancel the first question", &ada, mrCancel, mrNone, 1, false},
        {"no images: one question", &ada, mrYes, mrNone, 1, true},
        {"images: no at the second question", &bob, mrYes, mrNo, 2, false},
        {"images: yes twice", &bob, mrYes, mrYes, 2, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string id = *c.Patient;
        TPatientListSqlForm form(nullptr, *controller, TPatientFormSettings());
        std::vector<int> beforeDelete;
        form.OnBeforeDeletePatient = [&](TPatientListSqlForm&, int32_t Clinic, int Row) {
            EXPECT_EQ(main, Clinic);
            beforeDelete.push_back(Row);
        };
        int32_t clinic = main;
        std::string patient = id;
        std::vector<TMessageDlgRequest> boxes;
        std::vector<std::string> listed;
        Run(form, clinic, patient, [&](TPatientListSqlForm& f) {
            std::vector<TModalResult> answers{c.First, c.Second};
            size_t next = 0;
            // Answers the boxes in turn and records their texts. The provider refers to locals of
            // these steps, so it is replaced by the previous one before they end. A box beyond the
            // second would get mrNone and still be counted.
            TMessageDialogProvider previous = SetMessageDialogProvider([&](const TMessageDlgRequest& Request) {
                boxes.push_back(Request);
                return next < answers.size() ? answers[next++] : mrNone;
            });
            f.DeleteBtn->click();
            SetMessageDialogProvider(std::move(previous));
            for (int row = 0; row < f.Frame->Model().LoadedRows(); ++row) listed.push_back(f.Frame->Model().Info(row)->PatientID);
        });
        // Stops the test on a wrong count, because the checks below index boxes[0] and boxes[1].
        ASSERT_EQ(c.Questions, boxes.size());
        EXPECT_EQ("Delete patient L-" + std::string(id == ada ? "1" : "2") + ": " + (id == ada ? "Ada Berg" : "Bob Cole") + "?",
                  boxes[0].Text);
        if (c.Questions == 2) {
            EXPECT_EQ("Patient 'L-2: Bob Cole' has 2 images.\n\nAre you sure you want to delete the patient and all the images?",
                      boxes[1].Text);
        }
        EXPECT_EQ(!c.Deleted, controller->PatientExists(main, id));
        EXPECT_EQ(!c.Deleted, std::find(listed.begin(), listed.end(), id) != listed.end());
        // The owner is told only when the deletion goes ahead: a refusal at either question leaves
        // the callback uncalled.
        EXPECT_EQ(c.Deleted ? 1u : 0u, beforeDelete.size());
    }
}

TEST_F(PatientSelectionTest, DeleteIsGatedBySettingAndRole)
{
    struct TCase {
        const char* Name;
        bool Setting;
        bool RoleAllowsDeleting;
    };
    // Each case withholds just one of the two conditions, which shows that either alone is enough
    // to block deleting.
    const TCase cases[] = {{"setting off", false, true}, {"role without the function", true, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        denied.clear();
        if (!c.RoleAllowsDeleting) denied.insert(2003);  // deleting patients
        TPatientFormSettings settings;
        settings.EnableDeletePhotos = c.Setting;
        TPatientListSqlForm form(nullptr, *controller, settings);
        int32_t clinic = main;
        std::string patient = ada;
        // Answers yes to everything, so a gate that let a question through would really delete Ada
        // and fail the checks below.
        TMessageBoxRecorder boxes(mrYes);
        bool enabled = true;
        Run(form, clinic, patient, [&](TPatientListSqlForm& f) {
            enabled = f.DeleteBtn->isEnabled();
            f.Frame->Tree()->setFocus();
            // The key and the direct call of the handler both go around the disabled button, so
            // each has to check the permission itself.
            QTest::keyClick(f.Frame->Tree(), Qt::Key_Delete);
            f.DeleteBtnClick();
        });
        EXPECT_FALSE(enabled);
        EXPECT_EQ(0u, boxes.Count());
        EXPECT_TRUE(controller->PatientExists(main, ada));
    }
    // Allowed, the Delete key deletes as the button does. The key comes with the text a keyboard
    // gives it (the control character 127), which must not count as typed for finding.
    denied.clear();
    TPatientListSqlForm form(nullptr, *controller, TPatientFormSettings());
    int32_t clinic = main;
    std::string patient = ada;
    TMessageBoxRecorder boxes(mrYes);
    Run(form, clinic, patient, [&](TPatientListSqlForm& f) {
        f.Frame->Tree()->setFocus();
        QTest::sendKeyEvent(QTest::Click, f.Frame->Tree(), Qt::Key_Delete, QString(QChar(0x7F)), Qt::NoModifier);
        EXPECT_EQ("", f.Frame->SearchText());
    });
    // Ada has no images in this test, so one question is enough.
    EXPECT_EQ(1u, boxes.Count());
    EXPECT_FALSE(controller->PatientExists(main, ada));
}

TEST_F(PatientSelectionTest, KeysOnARowGoToTheOwner)
{
    TPatientListSqlForm form(nullptr, *controller, TPatientFormSettings());
    std::vector<std::pair<int, int>> keys;
    form.OnPatientKey = [&](TPatientListSqlForm&, int32_t Clinic, Qt::KeyboardModifiers, int& Key, int Row) {
        EXPECT_EQ(main, Clinic);
        keys.emplace_back(Key, Row);
    };
    int32_t clinic = main;
    std::string patient = bob;
    int row = -1;
    Run(form, clinic, patient, [&](TPatientListSqlForm& f) {
        // Taken before the key is sent, as the row the owner should be given.
        row = f.Frame->Tree()->currentIndex().row();
        QTest::keyClick(f.Frame->Tree(), Qt::Key_Space);
    });
    EXPECT_EQ((std::vector<std::pair<int, int>>{{Qt::Key_Space, row}}), keys);
}

// Starts without any clinic; each test adds its own, and the ids they expect count from 1.
class ClinicDialogTest : public DialogTest {};

// The texts of one column from top to bottom, that is, in the order the list shows at the moment.
std::vector<std::string> Column(QTreeWidget& List, int ColumnIndex)
{
    std::vector<std::string> texts;
    for (int i = 0; i < List.topLevelItemCount(); ++i) texts.push_back(List.topLevelItem(i)->text(ColumnIndex).toStdString());
    return texts;
}

TEST_F(ClinicDialogTest, PickerSortsByTheClickedColumnAndCreatesClinics)
{
    // Mixed case shows that names sort without regard to it: by character code "Delta" would come
    // before "b-clinic". Ten clinics show that ids sort as numbers: as text "10" would come before
    // "2".
    for (const char* name : {"b-clinic", "Alpha", "c-clinic", "Delta", "epsilon", "Zeta", "eta", "Theta", "iota", "Kappa"})
        AddClinic(name);
    TSelDentSmallSqlDlg picker(nullptr, *controller);
    std::vector<std::vector<std::string>> orders;
    std::string newName;
    WhenModal("SelDentSmallSqlDlg", [&](QWidget&) {
        QTreeWidget& list = *picker.ClinicList;
        orders.push_back(Column(list, 0));
        picker.HeaderClick(0);  // the sort column again: descending
        orders.push_back(Column(list, 0));
        picker.HeaderClick(1);  // another column: ascending, numerically
        orders.push_back(Column(list, 1));
        // The tint marks the sort column, which is the id after the last header click, and not the
        // name.
        EXPECT_EQ(QColor(0xE6, 0xF0, 0xF0), list.topLevelItem(0)->background(1).color());
        EXPECT_NE(QColor(0xE6, 0xF0, 0xF0), list.topLevelItem(0)->background(0).color());
        WhenModal("DentEditSmallSqlForm", [](QWidget& editor) {
            EXPECT_FALSE(editor.findChild<QLineEdit*>("IdEdit")->isVisible()) << "the database chooses the ID";
            editor.findChild<QLineEdit*>("NameEdit")->setText("Lambda");
            editor.findChild<QPushButton*>("OkBtn")->click();
        });
        picker.NewBtn->click();
        // The new clinic becomes the current row, so OK returns it without a further selection: id
        // 11, the next after the ten above.
        newName = list.currentItem()->text(0).toStdString();
        picker.OkBtn->click();
    });
    int32_t clinic = 3;
    ASSERT_TRUE(picker.SelectClinic(clinic));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "b-clinic", "c-clinic", "Delta", "epsilon", "eta", "iota", "Kappa", "Theta",
                                        "Zeta"}),
              orders[0]);
    EXPECT_EQ((std::vector<std::string>{"Zeta", "Theta", "Kappa", "iota", "eta", "epsilon", "Delta", "c-clinic", "b-clinic",
                                        "Alpha"}),
              orders[1]);
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}), orders[2]);
    EXPECT_EQ("Lambda", newName);
    EXPECT_EQ(11, clinic);
    EXPECT_TRUE(controller->ClinicExists(11));

    // Cancel leaves the clinic as it was.
    TSelDentSmallSqlDlg again(nullptr, *controller);
    WhenModal("SelDentSmallSqlDlg", [&](QWidget&) { again.CancelBtn->click(); });
    clinic = 3;
    EXPECT_FALSE(again.SelectClinic(clinic));
    EXPECT_EQ(3, clinic);
}

TEST_F(ClinicDialogTest, EditorChecksNameAndId)
{
    AddClinic("Main practice");
    TDentEditSmallSqlForm editor(nullptr, *controller);
    std::vector<std::vector<std::string>> errors;
    // Three attempts fail, each for its own reason, and leave the editor open; the fourth
    // succeeds. The error records are cleared after each failure, so every entry of errors holds
    // the messages of one attempt.
    WhenModal("DentEditSmallSqlForm", [&](QWidget&) {
        EXPECT_TRUE(editor.IdEdit->isVisible());
        editor.IdEdit->setText("12");
        editor.OkBtn->click();
        errors.push_back(Errors());
        core.ClearRecords();
        // The name stays filled from here on, so the next errors can come only from the id.
        editor.NameEdit->setText("South");
        editor.IdEdit->setText("twelve");
        editor.OkBtn->click();
        errors.push_back(Errors());
        core.ClearRecords();
        editor.IdEdit->setText("1");  // taken
        editor.OkBtn->click();
        errors.push_back(Errors());
        core.ClearRecords();
        EXPECT_TRUE(editor.isVisible());
        // Spaces around the number are accepted: this creates clinic 12.
        editor.IdEdit->setText(" 12 ");
        editor.OkBtn->click();
    });
    std::unique_ptr<TDbClinic> created = editor.NewClinic(false);
    ASSERT_EQ(3u, errors.size());
    EXPECT_EQ(std::vector<std::string>{"Clinic name must be filled in."}, errors[0]);
    EXPECT_EQ(std::vector<std::string>{"Invalid number in Dentist-ID."}, errors[1]);
    ASSERT_EQ(1u, errors[2].size());
    // Only the beginning is compared; the text after the last colon is left open.
    EXPECT_TRUE(errors[2][0].starts_with("Unable to create clinic. Dentist-ID 1 is already in use.: ")) << errors[2][0];
    ASSERT_TRUE(created);
    EXPECT_EQ(12, created->Data()->ClinicID);
    TDbClinic stored;
    controller->ClinicLoad(12, stored);
    EXPECT_EQ("South", stored.Data()->ClinicName);

    // A clinic without a name gets one.
    TDbClinic unnamed;
    unnamed.Data()->ClinicID = 12;
    TDentEditSmallSqlForm namer(nullptr, *controller);
    WhenModal("DentEditSmallSqlForm", [&](QWidget&) {
        // The id of an existing clinic is shown but cannot be changed; only the name can be
        // entered.
        EXPECT_EQ("12", namer.IdEdit->text().toStdString());
        EXPECT_FALSE(namer.IdEdit->isEnabled());
        namer.NameEdit->setText("South wing");
        namer.OkBtn->click();
    });
    EXPECT_TRUE(namer.EditClinic(unnamed));
    // Loads into the same record again, replacing the "South" read earlier, so the check sees what
    // EditClinic saved.
    controller->ClinicLoad(12, stored);
    EXPECT_EQ("South wing", stored.Data()->ClinicName);
}

}  // namespace
}  // namespace orbenta::dialogtest
