// Clinics and patients on a real embedded database through the backend's storage interfaces;
// isql-fb reads what was stored where the stored form itself matters.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/records/DentistData.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/PatientData.h"
#include "model/storage_api/ObDbController.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

using testing_support::MessageOf;

// Each test works on the backend through fb. The helpers below write through the same interface
// calls that are tested, so a failing insert shows up in every test that uses them.
class FirebirdClinicPatientTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        // The base has to be set up before Open() is called. fb stays null until then, so a helper
        // cannot be used earlier.
        FbBackendTest::SetUp();
        fb = &Open();
    }

    // An ID of 0 asks the backend to choose one, any other value is stored as given. AddClinic(0)
    // on an empty database answers 1, AddClinic(7) answers 7.
    int32_t AddClinic(int32_t ID, const std::string& Name = "Clinic")
    {
        TDbClinic clinic;
        clinic.Data()->ClinicID = ID;
        clinic.Data()->ClinicName = Name;
        int32_t stored = 0;
        fb->InsertClinic(clinic, ID == 0, stored);
        return stored;
    }
    // A new patient of Clinic; answers its ID.
    std::string AddPatient(int32_t Clinic, const std::string& Link, const std::string& LastName = "Berg")
    {
        TDbPatient patient;
        patient.Data().DentistID = Clinic;
        patient.Data().PatientSrcID = Link;
        patient.Data().LastName = LastName;
        std::string id;
        // Starts at a value other than the expected 0, so the check below shows that InsertPatient
        // really wrote it.
        int32_t photoDb = -1;
        fb->InsertPatient(patient, 0, id, photoDb);
        EXPECT_EQ(0, photoDb);
        return id;
    }
    // The column of every row of a patients dataset.
    std::vector<std::string> Links(IntfPtr<IObDbDataSet> Rows)
    {
        std::vector<std::string> links;
        // Reads from the dataset's current row to its end without rewinding, so a dataset can be
        // listed once. Rows is taken by value: a temporary passed in is released with the call,
        // and with it the transaction level it holds.
        for (TDbPatient patient; !Rows->Eof(); Rows->Next()) {
            Rows->ReadCurrent(patient);
            links.push_back(patient.Data().PatientSrcID);
        }
        return links;
    }

    // Points at what Open() returned and is not owned here. It must not be used once the
    // connection has been handed on, as the controller test does.
    TOb3FirebirdBaseConnection* fb = nullptr;
};

TEST_F(FirebirdClinicPatientTest, NewClinicIDsFollowTheHighest)
{
    EXPECT_EQ(1, AddClinic(0));
    EXPECT_EQ(7, AddClinic(7));
    // The next ID is the highest plus one, so after 1 and 7 comes 8; the gap from 2 to 6 is not
    // filled.
    EXPECT_EQ(8, AddClinic(0));
    EXPECT_EQ(3, fb->GetClinicCount());
    // A taken ID is an error, not an overwrite. Only the leading part of the message is looked
    // for, because the text after it is not fixed here.
    EXPECT_NE(std::string::npos, MessageOf([&] { AddClinic(7); }).find("Exception in THvxDbO3Connection.InsertClinic: \r\n\r\n"));
}

TEST_F(FirebirdClinicPatientTest, ClinicsRoundTripAndUnknownOnesReadEmpty)
{
    TDbClinic clinic;
    // A reference into clinic: the changes made to data further down are what UpdateClinic gets to
    // see.
    TDentistData& data = *clinic.Data();
    data.ClinicName = "Zahnarztpraxis Müller";
    // Every field gets a value of its own, so two columns swapped in the insert or the load would
    // fail the comparison.
    data.Description = "Nord";
    data.Street = "Hauptstraße 1";
    data.City = "Köln";
    data.Zip = "50667";
    data.Country = "DE";
    data.Telephone = "0221";
    data.Fax = "0222";
    data.Email = "a@b.de;c@d.de";
    data.TransportLog = "line 1\r\nline 2";
    data.ClinicLocID = 42;
    data.ClinicLocList = "1;2";
    data.LocalDbPath = "/data/a";
    data.LocalFDbPath = "/data/b";
    int32_t id = 0;
    fb->InsertClinic(clinic, true, id);

    TDbClinic read;
    fb->ClinicLoad(id, read);
    EXPECT_EQ(id, read.Data()->ClinicID);
    // Pointers to the string members let one loop compare them all; a new text field of the clinic
    // has to be added to this list to be covered. ClinicLocID is a number and is checked apart.
    for (auto field : {&TDentistData::ClinicName, &TDentistData::Description, &TDentistData::Street,
                       &TDentistData::City, &TDentistData::Zip, &TDentistData::Country, &TDentistData::Telephone,
                       &TDentistData::Fax, &TDentistData::Email, &TDentistData::TransportLog,
                       &TDentistData::ClinicLocList, &TDentistData::LocalDbPath, &TDentistData::LocalFDbPath})
        EXPECT_EQ(data.*field, read.Data()->*field);
    EXPECT_EQ(42, read.Data()->ClinicLocID);
    // isql reads the row without the backend's own text conversion. A conversion that was wrong in
    // both directions would pass the round trip above but not this.
    EXPECT_EQ(std::vector<std::string>{"Zahnarztpraxis Müller|Köln"},
              Sql("select CLINICNAME || '|' || CITY from CLINIC;"));

    // Name and description must both match: the same name with "Süd" finds nothing.
    EXPECT_TRUE(fb->LocateClinic("Zahnarztpraxis Müller", "Nord", read));
    EXPECT_FALSE(fb->LocateClinic("Zahnarztpraxis Müller", "Süd", read));
    EXPECT_TRUE(fb->LocateClinicByLocID(42, read));
    EXPECT_FALSE(fb->LocateClinicByLocID(43, read));

    data.City = "Bonn";
    // UpdateClinic gets nothing but the record, so the record itself must name the row to change.
    data.ClinicID = id;
    fb->UpdateClinic(clinic);
    IntfPtr<IObDbDataSet> rows = fb->ClinicsLoad();
    ASSERT_FALSE(rows->Eof());
    rows->ReadCurrent(read);
    EXPECT_EQ("Bonn", read.Data()->City);
    EXPECT_EQ(0, read.GetPatientCounter());
    // A clinics dataset fills clinic records only; a patient record is refused with an exception
    // instead of being filled in part.
    TDbPatient wrongClass;
    EXPECT_EQ("Invalid class typecast", MessageOf([&] { rows->ReadCurrent(wrongClass); }));
    // The dataset holds its transaction level for as long as it is referenced, so it has to go
    // before the depth is checked.
    rows = nullptr;
    EXPECT_EQ(0, fb->TransactionDepth()) << "the released dataset ended its level";

    // read still holds the Bonn clinic here. The empty fields show that loading an unknown ID
    // clears the record and raises no error.
    fb->ClinicLoad(99, read);
    EXPECT_EQ("", read.Data()->ClinicName);
    EXPECT_EQ(0, read.Data()->ClinicLocID);
    EXPECT_FALSE(fb->ClinicExists(99));
    EXPECT_TRUE(fb->ClinicExists(id));
}

TEST_F(FirebirdClinicPatientTest, ClinicsWithPatientsStay)
{
    AddClinic(1);
    AddClinic(2);
    AddPatient(1, "p1");
    AddPatient(1, "p2");
    EXPECT_EQ(2, fb->ClinicPatientCount(1));
    EXPECT_EQ("Exception in THvxDbO3Connection.DeleteClinic: \r\n\r\nClinic 1 has 2 patients, can't delete",
              MessageOf([&] { fb->DeleteClinic(1); }));
    // Only that an error comes is checked, since its wording is the engine's. Moving clinic 1 to
    // ID 5 would leave its two patients pointing at a clinic that is gone.
    EXPECT_NE("", MessageOf([&] { fb->UpdateClinicID(1, 5); })) << "the database's foreign key";
    fb->DeleteClinic(77);  // unknown: nothing, no error
    fb->DeleteClinic(2);
    EXPECT_FALSE(fb->ClinicExists(2));
    // Changing an ID to itself is allowed even with patients, because no reference is broken.
    fb->UpdateClinicID(1, 1);
    // The refused calls above must have closed the transaction levels they opened.
    EXPECT_EQ(0, fb->TransactionDepth());
}

TEST_F(FirebirdClinicPatientTest, PatientsRoundTripInUtf8)
{
    AddClinic(1);
    TDbPatient patient;
    TPatientData& data = patient.Data();
    data.DentistID = 1;
    data.FirstName = "Ελένη";
    data.LastName = "Иванова";
    // Text blobs, longer than a text parameter can be.
    data.Notes = "歯科 notes" + std::string(40000, 'n');
    // 33006 bytes, just past the 32765 that a Firebird VARCHAR can hold.
    data.Diagnose = "caries" + std::string(33000, 'c');
    data.Ssn = "123";
    // The flag has no column of its own in the check below: it is stored as a "!" before the
    // number, so "123" becomes "!123". Reading takes the mark off again and sets the flag.
    data.SsnFlag = true;
    data.Street = "Straße";
    data.BirthDate = EncodeDate(1980, 2, 29);
    data.CreatedDate = EncodeDate(2020, 1, 1);
    data.StatusIndex = 3;
    data.OrderNumber = "A-1";
    std::string id;
    int32_t photoDb = 0;
    fb->InsertPatient(patient, 0, id, photoDb);
    // No link was given, so the insert makes one from the new ID and writes it back into the
    // caller's record: ID 12 would give "v12".
    EXPECT_EQ("v" + id, data.PatientSrcID) << "the link the database chose";

    TDbPatient read;
    ASSERT_TRUE(fb->SelectPatient(1, id, read, true));
    EXPECT_EQ(id, read.Data().PatientID);
    EXPECT_EQ(1, read.Data().DentistID);
    for (auto field : {&TPatientData::FirstName, &TPatientData::LastName, &TPatientData::Notes,
                       &TPatientData::Diagnose, &TPatientData::Ssn, &TPatientData::Street,
                       &TPatientData::OrderNumber, &TPatientData::PatientSrcID})
        EXPECT_EQ(data.*field, read.Data().*field);
    EXPECT_TRUE(read.Data().SsnFlag);
    EXPECT_EQ(data.BirthDate, read.Data().BirthDate);
    EXPECT_EQ(3, read.Data().StatusIndex);
    // The test never sets LastViewIx; it reads back as -1, not as 0.
    EXPECT_EQ(-1, read.Data().LastViewIx);
    EXPECT_EQ(std::vector<std::string>{"Ελένη|Иванова|!123"},
              Sql("select FIRST_NAME || '|' || LAST_NAME || '|' || SSNNUMBER from PATIENT;"));

    // A birth date of 0 is stored as null and reads back as 0.
    data.BirthDate = 0;
    // The update finds its row by the ID in the record, so it is set before the call.
    data.PatientID = id;
    fb->UpdatePatient(patient, 0, false);
    EXPECT_EQ(std::vector<std::string>{"<null>"}, Sql("select DATEOFBIRTH from PATIENT;"));
    ASSERT_TRUE(fb->SelectPatient(1, PadIdKey30(id), read, false)) << "a padded ID is the same patient";
    EXPECT_EQ(0, read.Data().BirthDate);

    // The list columns only: a reused record keeps nothing of the previous patient.
    IntfPtr<IObDbDataSet> rows = fb->SelectPatientList(1);
    rows->ReadCurrent(read);
    EXPECT_EQ("Иванова", read.Data().LastName);
    EXPECT_EQ("", read.Data().Street);
    EXPECT_EQ("", read.Data().Notes);
}

TEST_F(FirebirdClinicPatientTest, AnotherClinicsPatientIsNeitherReadNorChanged)
{
    AddClinic(1);
    AddClinic(2);
    const std::string id = AddPatient(1, "own");
    TDbPatient patient;
    EXPECT_FALSE(fb->SelectPatient(2, id, patient, false));
    // -1 does not stand for "any clinic"; it finds nothing, like any other wrong clinic.
    EXPECT_FALSE(fb->SelectPatient(-1, id, patient, false));
    EXPECT_FALSE(fb->PatientExists(2, id));
    EXPECT_TRUE(fb->PatientExists(1, id));

    ASSERT_TRUE(fb->SelectPatient(1, id, patient, false));
    // The update looks for the patient in the clinic the record names. Changing DentistID
    // therefore does not move a patient, it makes the update fail.
    patient.Data().DentistID = 2;
    patient.Data().LastName = "Changed";
    EXPECT_EQ("Patient " + id + " not found in clinic 2", MessageOf([&] { fb->UpdatePatient(patient, 0, false); }));
    EXPECT_EQ("Patient " + id + " not found in clinic 2", MessageOf([&] { fb->UpdateExternalPatientID(2, id, "x"); }));
    EXPECT_EQ("Patient " + id + " not found in clinic 2", MessageOf([&] { fb->UpdatePatientChangedDate(2, id); }));
    EXPECT_EQ("Exception in THvxDbO3Connection.DeletePatient: \r\n\r\nPatient " + id + " not found in clinic 2",
              MessageOf([&] { fb->DeletePatient(2, id, "own"); }));
    // After four refused calls the row is as inserted: the link is not "x" and the name is not
    // "Changed".
    EXPECT_EQ(std::vector<std::string>{"own|Berg"}, Sql("select PATIENTLINK || '|' || LAST_NAME from PATIENT;"));
    EXPECT_EQ(0, fb->TransactionDepth());

    // The same calls under the patient's own clinic go through, so the refusals above came from
    // the clinic and not from the ID.
    fb->UpdateExternalPatientID(1, id, "renamed");
    fb->UpdatePatientChangedDate(1, id);
    std::string found;
    EXPECT_TRUE(fb->GetPatientIDByLink(1, "renamed", found));
    EXPECT_EQ(id, found);
    // found still holds the ID from the call before; a failed search must empty it, or a caller
    // that ignores the result would use a stale patient.
    EXPECT_FALSE(fb->GetPatientIDByLink(2, "renamed", found));
    EXPECT_EQ("", found);
    fb->DeletePatient(1, id, "renamed");
    EXPECT_FALSE(fb->PatientExists(1, id));
}

TEST_F(FirebirdClinicPatientTest, PatientLinksFindTheirPatients)
{
    AddClinic(1);
    AddClinic(2);
    const std::string id = AddPatient(1, "L1", "Smith");
    // The same link in another clinic is allowed, and gives the searches below a second row they
    // must not confuse with the first.
    AddPatient(2, "L1", "Jones");
    EXPECT_NE("", MessageOf([&] { AddPatient(1, "L1"); })) << "a link is unique in its clinic";

    TDbPatient patient;
    ASSERT_TRUE(fb->SelectPatientByLink(1, "L1", patient, true));
    EXPECT_EQ("Smith", patient.Data().LastName);
    EXPECT_EQ(id, patient.Data().PatientID);
    EXPECT_FALSE(fb->SelectPatientByLink(-1, "L1", patient, false));
    IntfPtr<IObDbDataSet> rows;
    fb->SelectPatientsByLink(2, "L1", true, rows);
    EXPECT_EQ(std::vector<std::string>{"L1"}, Links(rows));
    // Filled beforehand, so that the empty patientId afterwards shows that a failed search clears
    // it.
    std::string patientId = "x", imageId = "y";
    EXPECT_FALSE(fb->LocateImageByLink(1, "L1", 1, patientId, imageId));
    EXPECT_EQ("", patientId);
}

TEST_F(FirebirdClinicPatientTest, PatientListsSortByTheChosenColumn)
{
    AddClinic(1);
    for (const char* link : {"v9", "a", "v10"}) AddPatient(1, link);
    // Text order compares character by character: "1" comes before "9", so v10 stands before v9.
    EXPECT_EQ((std::vector<std::string>{"a", "v10", "v9"}), Links(fb->SelectPatientListEx(1, psPatientLink, true)))
        << "the padded link's text order";
    EXPECT_EQ((std::vector<std::string>{"v9", "v10", "a"}), Links(fb->SelectPatientListEx(1, psPatientLink, false)));
    // This sort value has no order clause, so the rows may come in any order and are sorted here
    // before comparing.
    std::vector<std::string> unordered = Links(fb->SelectPatientListEx(1, psPhotoDb, true));
    std::sort(unordered.begin(), unordered.end());
    EXPECT_EQ((std::vector<std::string>{"a", "v10", "v9"}), unordered) << "no order clause, every row";
    // Clinic 2 was never added. The call still answers a dataset, one without rows, and not null.
    EXPECT_TRUE(Links(fb->SelectPatientListEx(2, psPatientLink, true)).empty());
}

// The list split at a key: the rows from the key on in the list's order, and the rows before it
// nearest first, for a text, a date, a time, a number and the padded link.
TEST_F(FirebirdClinicPatientTest, PatientListsSplitAtAKeyOfTheSortColumn)
{
    AddClinic(1);
    AddClinic(2);
    // The values are chosen so that the five sort columns give five different orders; sorting or
    // splitting by the wrong column cannot pass unnoticed.
    struct Row {
        const char* Link;
        const char* LastName;
        TDateTime Birth;
        TDateTime Changed;
        int32_t Status;
    };
    // Dates: 40000 is 2009-07-06; Changed carries times of day.
    const std::vector<Row> rows{{"v9", "Berg", 40002, 40000.75, 500},  {"a", "", 0, 0, 300},
                                {"v10", "Ähre", 40000, 40001.25, 400}, {"c", "berg", 40001, 40000.25, 600},
                                {"b", "Bergmann", 39999, 40002.5, 300}};
    for (const Row& row : rows) {
        TDbPatient patient;
        patient.Data().DentistID = 1;
        patient.Data().PatientSrcID = row.Link;
        patient.Data().LastName = row.LastName;
        patient.Data().BirthDate = row.Birth;
        patient.Data().ChangedDate = row.Changed;
        patient.Data().StatusIndex = row.Status;
        std::string id;
        int32_t photoDb = 0;
        fb->InsertPatient(patient, 0, id, photoDb);
    }
    // This name equals the first key, but the patient belongs to clinic 2 and must turn up in
    // neither half.
    AddPatient(2, "z", "Berg");
    // From is ascending and includes rows equal to the key; Below is descending, starting next to
    // the key. Together they hold every row of the clinic once.
    struct Case {
        int32_t SortBy;
        TPatientListKey Key;
        std::vector<std::string> From, Below;
    };
    // The key's text, date and number are filled in that order, and the sort column decides which
    // one counts. Status key 400 gives v10 (400), v9 (500), c (600) from the key on, and the two
    // rows of 300 below. For times, key 40001 is midnight: v9 at 40000.75 lies below it, v10 at
    // 40001.25 after it. Row a, without a birth date, must still appear below any date, although
    // an SQL comparison with null is never true.
    const std::vector<Case> cases{
        {psLastName, {"Berg"}, {"v9", "b", "c", "v10"}, {"a"}},  // no name lies below every key
        {psLastName, {"Bergm"}, {"b", "c", "v10"}, {"v9", "a"}},
        {psLastName, {"b"}, {"c", "v10"}, {"b", "v9", "a"}},     // case: upper before lower
        {psLastName, {"Ä"}, {"v10"}, {"c", "b", "v9", "a"}},     // UTF-8 order: umlauts last
        {psLastName, {"ö"}, {}, {"v10", "c", "b", "v9", "a"}},   // beyond the end
        {psLastName, {std::string(300, 'B')}, {"v9", "b", "c", "v10"}, {"a"}},  // longer than the column
        {psBirthDate, {{}, 40001}, {"c", "v9"}, {"v10", "b", "a"}},
        {psChangedTime, {{}, 40001}, {"v10", "b"}, {"v9", "c", "a"}},  // the day's start
        {psStatusIndex, {{}, 0, 400}, {"v10", "v9", "c"}, {"b", "a"}},
        {psPatientLink, {"v1"}, {"v10", "v9"}, {"c", "b", "a"}},
    };
    for (const Case& c : cases) {
        // Names the failing case; the text is cut because one key has 300 letters.
        SCOPED_TRACE(std::to_string(c.SortBy) + " " + c.Key.Text.substr(0, 10));
        std::vector<std::string> from = Links(fb->SelectPatientListFrom(1, c.SortBy, c.Key, false));
        std::vector<std::string> below = Links(fb->SelectPatientListFrom(1, c.SortBy, c.Key, true));
        // The two rows of status 300 come in either order.
        if (c.SortBy == psStatusIndex && below == std::vector<std::string>{"a", "b"}) std::swap(below[0], below[1]);
        EXPECT_EQ(c.From, from);
        EXPECT_EQ(c.Below, below);
    }
    // Without a sort column the answer is null and not an empty dataset, so a caller has to test
    // for it before reading.
    EXPECT_EQ(nullptr, fb->SelectPatientListFrom(1, psPhotoDb, {"x"}, false)) << "no order, no split";
    EXPECT_EQ(0, fb->TransactionDepth());
}

// A filter that tells when it is freed.
class TWatchedFilter : public TPatientsSelectFilter {
public:
    // Keeps a reference to the caller's flag, so the flag must outlive the filter.
    explicit TWatchedFilter(bool& Freed) : freed_(Freed) {}
    // FindPatients holds the filter by its base type; the virtual destructor makes sure that this
    // one runs.
    ~TWatchedFilter() override { freed_ = true; }

private:
    bool& freed_;
};

TEST_F(FirebirdClinicPatientTest, FindPatientsTakesTheFilterOver)
{
    AddClinic(1);
    std::vector<std::string> ids;
    for (const char* link : {"a", "b", "c", "d"}) ids.push_back(AddPatient(1, link));
    TDbPatient patient;
    ASSERT_TRUE(fb->SelectPatient(1, ids[0], patient, false));
    // Only patient a gets a street. It tells a whole record from one with the list columns alone.
    patient.Data().Street = "Main Street";
    fb->UpdatePatient(patient, 0, false);

    // A single ID reads the whole record, several IDs only the list columns. An empty filter means
    // every patient of the clinic, not none.
    struct Case {
        std::vector<std::string> filter;
        std::vector<std::string> links;
        bool street;  // the whole record
    } cases[] = {
        {{ids[0]}, {"a"}, true},
        {{ids[0], ids[2], ids[3]}, {"a", "c", "d"}, false},
        {{}, {"a", "b", "c", "d"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.size());
        bool freed = false;
        auto filter = std::make_unique<TWatchedFilter>(freed);
        for (const std::string& id : c.filter) filter->AddPatientID(id);
        IntfPtr<IObDbDataSet> rows;
        fb->FindPatients(1, std::move(filter), rows);
        // The filter is already gone while the dataset is still unread, so the rows must not
        // depend on it.
        EXPECT_TRUE(freed);
        std::vector<std::string> links;
        for (; !rows->Eof(); rows->Next()) {
            rows->ReadCurrent(patient);
            links.push_back(patient.Data().PatientSrcID);
            // patient is reused between the cases and may still hold the street read in the first
            // one; the later cases expect it cleared.
            if (patient.Data().PatientSrcID == "a") {
                EXPECT_EQ(c.street ? "Main Street" : "", patient.Data().Street);
            }
        }
        std::sort(links.begin(), links.end());
        EXPECT_EQ(c.links, links);
    }

    bool freed = false;
    auto filter = std::make_unique<TWatchedFilter>(freed);
    filter->AddPatientID(ids[0]);
    // A valid ID comes first, so the failure is due to this one entry: one bad ID fails the whole
    // call, it is not skipped.
    filter->AddPatientID("not a number");
    IntfPtr<IObDbDataSet> rows;
    EXPECT_NE("", MessageOf([&] { fb->FindPatients(1, std::move(filter), rows); }));
    EXPECT_TRUE(freed) << "freed on failure too";
    EXPECT_FALSE(rows);
    EXPECT_EQ(0, fb->TransactionDepth());
}

TEST_F(FirebirdClinicPatientTest, FindPatientsTakesFiltersBeyondTheEnginesListLimit)
{
    AddClinic(1);
    AddClinic(2);
    // Makes the links p0 to p3100. RDB$TYPES joined with itself only supplies enough rows to
    // number; its contents do not matter.
    Exec("insert into PATIENT (CLINICID, PATIENTLINK) select 1, 'p' || N from (select first 3101 "
         "row_number() over () - 1 as N from RDB$TYPES A cross join RDB$TYPES B)");
    AddPatient(2, "elsewhere");
    // Every patient of clinic 1 but the first and the last, and the patient of clinic 2.
    auto filter = std::make_unique<TPatientsSelectFilter>();
    // The IDs are read over a second connection with its own transaction, which leaves the
    // transaction depth of fb untouched.
    std::unique_ptr<fb::TFbDatabase> other = db.Connect();
    other->StartTransaction();
    fb::TFbQuery ids(*other);
    // No clinic is named here on purpose of the check below: the filter also gets the ID of the
    // patient in clinic 2.
    ids.SetSQL("select PATIENTID, PATIENTLINK from PATIENT");
    for (ids.Open(); !ids.Eof(); ids.Next())
        if (ids.AsString(1) != "p0" && ids.AsString(1) != "p3100") filter->AddPatientID(ids.AsString(0));
    ids.Close();
    other->Commit();
    // 3101 patients less the two left out, plus the one of clinic 2.
    ASSERT_EQ(3100, filter->GetCount());
    IntfPtr<IObDbDataSet> rows;
    fb->FindPatients(1, std::move(filter), rows);
    // Moving gives up the only reference held here, so the dataset is released by the end of this
    // statement and the depth below can be 0.
    std::vector<std::string> links = Links(std::move(rows));
    // One less than the filter holds: the clinic still limits the result, so "elsewhere" drops
    // out.
    EXPECT_EQ(3099u, links.size());
    EXPECT_EQ(links.end(), std::find_if(links.begin(), links.end(), [](const std::string& link) {
                  return link == "p0" || link == "p3100" || link == "elsewhere";
              }));
    EXPECT_EQ(0, fb->TransactionDepth());
}

TEST_F(FirebirdClinicPatientTest, TheStorageControllerWorksThroughTheBackend)
{
    // Declared before the controller and so destroyed after it: the folder exists for as long as
    // the controller may use it.
    testing_support::TTempFolder files("fb-files");
    TObDbController controller(&factories->Dependencies());
    // The controller takes the connection over. fb is cleared next, so that nothing in this test
    // can go round the controller.
    controller.CheckDbProperties(std::move(connection));
    fb = nullptr;
    controller.SetFilesRoot(files.Path());
    controller.SetConnected(true);
    TDbClinic clinic;
    clinic.Data()->ClinicName = "Via controller";
    int32_t id = 0;
    // true asks for a new ID, which is 1 in the empty database, as with a direct insert.
    controller.InsertClinic(clinic, true, id);
    EXPECT_EQ(1, id);
    EXPECT_TRUE(controller.ClinicExists(1));
    TDbPatient patient;
    patient.Data().DentistID = 1;
    patient.Data().LastName = "Kim";
    std::string patientId;
    int32_t photoDb = 0;
    controller.InsertPatient(patient, 0, patientId, photoDb);
    EXPECT_TRUE(controller.PatientExists(1, patientId));
    controller.SetConnected(false);
}

}  // namespace
}  // namespace orbenta::fbtest
