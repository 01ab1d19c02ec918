// The connection instance on a database folder made from the archive's table set: clinics and
// patients written through it and read back through the storage API's datasets, the patient
// numbers from the clinic's counter, the sorted and reversed patient lists, the patient filters,
// renaming a patient with its image rows, and the refusals.
#include "storage/paradox/ParadoxConnectionInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/records/DentistData.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Format.h"
#include "platform/win/GlobalMemory.h"
#include "platform/tests/TestSupport.h"
#include "storage/paradox/ParadoxDataSets.h"
#include "storage/paradox/ParadoxFolders.h"
#include "storage/paradox/ParadoxTemplate.h"
#include "storage/paradox/engine/ParadoxEngineError.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

// The connection the instance belongs to; the instance needs only its language.
class TTestParadoxConnection : public TDbConnection {
public:
    explicit TTestParadoxConnection(TSettingsObjectDependencies* Dependencies) : TDbConnection(Dependencies) {}
    // The connection answers without a database behind it. The fixture switches the instance on
    // directly, so SetActive here has nothing to do.
    bool IsConnected() override { return true; }
    void SetActive(bool) override {}
    bool SupportsTransactions() override { return false; }
    void CheckDbVersion(std::string&) override {}
};

// Gives each test its own folder with a new set of tables and an active instance on it. The
// helpers write either through the instance or straight into the tables with a TParadoxTable of
// their own, so that what goes in one way can be checked the other way.
class ParadoxInstanceTest : public ::testing::Test {
protected:
    // The order matters: the texts and the language come before the connection that is given them,
    // and the tables and the state are ready before the instance is switched on. The tests compare
    // whole messages, which is why the English texts are needed.
    ParadoxInstanceTest()
    {
        testing_support::ActivateEnglishGlobTexts();
        dependencies.Add("THvxLangIntf", GlobalLangManager.get(), false);
        connection = MakeOwned<TTestParadoxConnection>(&dependencies);
        WriteParadoxTemplate(temp.Path().string());
        state.DbPath = temp.Path().string();
        // With this set, a locked row raises an error straight away. The last test clears it to
        // get the question to the user.
        state.NonInteractive = true;
        instance = std::make_unique<TObParadoxConnectionInstance>(*connection, state);
        instance->SetActive(true);
    }
    // Undoes the global changes a test may leave behind, namely the role check and the active
    // language, so that the next test starts without them.
    ~ParadoxInstanceTest() override
    {
        // Reset by hand, because the members would otherwise be destroyed after this body, when
        // the language manager has already been switched off.
        instance.reset();
        SetRoleFunctionCheck({});
        GlobalLangManager->SetActive(false);
    }

    // Stores a clinic and returns the number the insert gave it, 1 for the first in a new folder.
    // The description is the name plus " practice", which LocateClinic is later asked for. A
    // Folder makes the clinic keep its patients there; an empty one leaves them in the main
    // folder.
    int32_t AddClinic(const std::string& Name, const std::string& Folder = {})
    {
        TDbClinic clinic;
        clinic.Data()->ClinicName = Name;
        clinic.Data()->Description = Name + " practice";
        clinic.Data()->LocalDbPath = Folder;
        int32_t id = 0;
        instance->InsertClinic(clinic, true, id);
        return id;
    }
    // Stores a patient and returns the key it was stored under. Without an ID the key comes from
    // the clinic's counter; a given ID is kept but padded, so "v17" comes back as
    // PadIdKey30("v17"). Callers must go on with the returned key, not with what they passed in.
    std::string AddPatient(int32_t Clinic, const std::string& First, const std::string& Last, const std::string& ID = {})
    {
        TDbPatient patient;
        patient.Data().DentistID = Clinic;
        patient.Data().PatientID = ID;
        patient.Data().FirstName = First;
        patient.Data().LastName = Last;
        patient.PrepareForInsert(false, false);
        std::string stored;
        int32_t photoDb = 0;
        instance->InsertPatient(patient, ipoBackendSuppliesID, stored, photoDb);
        return stored;
    }
    // The rows of a dataset, each by what Show makes of it.
    template <class Record, class F>
    static std::vector<std::string> Rows(IObDbDataSet& Set, F Show)
    {
        std::vector<std::string> rows;
        // Reads on from where the set stands and does not call First, so a newly opened set has to
        // stand on its first row already.
        for (; !Set.Eof(); Set.Next()) {
            // A new record per row, so that a field the dataset leaves out cannot show the value
            // of the row before.
            Record record;
            Set.ReadCurrent(record);
            rows.push_back(Show(record));
        }
        return rows;
    }
    static std::string LastNameOf(TDbPatient& Patient) { return Patient.Data().LastName; }
    // A row of an image table of the folder for the patient.
    void AddImageRow(const std::string& Table, int32_t Clinic, const std::string& Patient, int32_t Number, int Kind = -1)
    {
        // A table object of its own, so the position and state of the instance's tables stay
        // untouched.
        TParadoxTable table;
        table.DatabasePath = temp.Path().string();
        table.TableName = Table;
        table.Open();
        table.Append();
        table.SetValue("DentistID", int64_t{Clinic});
        table.SetValue("PatientID", Patient);
        table.SetValue("PhotoID", Int64ToIdKey20(Number));
        // The information table is written without a kind; the default of -1 leaves the field out.
        if (Kind >= 0) table.SetValue("PhotoIndex", int64_t{Kind});
        table.Post();
    }
    // An image of the patient: its information row and its pictures (kind code, bytes) in Table.
    void AddImage(const std::string& Table, int32_t Clinic, const std::string& Patient, int32_t Number, const std::string& Teeth,
                  const std::vector<std::pair<int, std::string>>& Pictures)
    {
        // Writes one information row and then one row per picture. They belong together through
        // the same clinic, patient and image number, and the picture rows differ by their kind
        // code.
        TParadoxTable info;
        info.DatabasePath = temp.Path().string();
        info.TableName = "obinfo";
        info.Open();
        info.Append();
        info.SetValue("DentistID", int64_t{Clinic});
        info.SetValue("PatientID", Patient);
        info.SetValue("PhotoID", Int64ToIdKey20(Number));
        info.SetValue("Position", Teeth);
        info.SetValue("Notes", "notes " + Teeth);
        info.SetValue("Flags", int64_t{0});
        // Spreads the creation dates by image number, so image 3 is dated 40003. The date filter
        // test relies on this.
        info.SetValue("Created Date", 40000.0 + Number);
        info.Post();
        TParadoxTable data;
        data.DatabasePath = temp.Path().string();
        data.TableName = Table;
        data.Open();
        for (const auto& [code, bytes] : Pictures) {
            data.Append();
            data.SetValue("DentistID", int64_t{Clinic});
            data.SetValue("PatientID", Patient);
            data.SetValue("PhotoID", Int64ToIdKey20(Number));
            // Code 0 is the small thumbnail, 1 the image itself and 3 the large thumbnail, as the
            // mask test reads them back.
            data.SetValue("PhotoIndex", int64_t{code});
            data.SetValue("BitmapType", int64_t{code == 0 ? 0 : 7});
            // The same text goes into all picture rows of an image; it is read back as the image's
            // GUID.
            data.SetValue("String1", Format("guid-%d", Number));
            data.SetValue("Bitmap", TParadoxBytes{bytes});
            data.Post();
        }
    }
    // Copies the picture out of its global memory block. A blob without a handle gives "none", so
    // a picture that was not read cannot be taken for one that is merely empty.
    static std::string Bytes(const TDbImageBlob& Blob)
    {
        if (!Blob.Handle) return "none";
        TLockedBlock block(Blob.Handle);
        // The length comes from the blob and not from the block, because a global block may be
        // larger than the size asked for.
        return std::string(reinterpret_cast<const char*>(block.Data()), BlobByteCount(Blob));
    }
    // Counts through a newly opened table in the main folder, so it sees the rows as they were
    // posted and not what the instance holds in its own tables.
    int CountRows(const std::string& Table, int32_t Clinic, const std::string& Patient)
    {
        TParadoxTable table;
        table.DatabasePath = temp.Path().string();
        table.TableName = Table;
        table.Open();
        // Both ends of the range are the same clinic and patient, the leading part of the key, so
        // all images and kinds of that patient fall inside it.
        table.SetRange({int64_t{Clinic}, Patient}, {int64_t{Clinic}, Patient});
        return table.RecordCount();
    }

    // Declared first and therefore destroyed last, so the folder outlives the instance whose
    // tables lie in it.
    testing_support::TTempFolder temp{"paradox-instance"};
    // The connection is given the address of this object, so it has to be declared before it.
    TSettingsObjectDependencies dependencies;
    std::unique_ptr<TTestParadoxConnection> connection;
    // The instance works on this very object: a test that changes a flag here changes what the
    // instance does from then on.
    TParadoxConnectionState state;
    std::unique_ptr<TObParadoxConnectionInstance> instance;
};

// Follows the counter through three inserts. It starts at 1 and is raised before use, so the first
// two patients get numbers 2 and 3, and the third, who brings an ID, takes none.
TEST_F(ParadoxInstanceTest, NewPatientsTakeTheNextNumberOfTheClinicCounterAndReadBackThroughTheDataSets)
{
    const int32_t clinic = AddClinic("North");
    EXPECT_EQ(clinic, 1);
    EXPECT_EQ(AddClinic("South"), 2);
    TDbClinic loaded;
    instance->ClinicLoad(clinic, loaded);
    EXPECT_EQ(loaded.Data()->ClinicName, "North");
    EXPECT_EQ(loaded.GetPatientCounter(), 1) << "a new clinic starts its counter at 1";

    // The counter 1 gives the first patient the key of number 2.
    EXPECT_EQ(AddPatient(clinic, "Ada", "Zeller"), IntToIdKey30(2));
    EXPECT_EQ(AddPatient(clinic, "Bert", "Adams"), IntToIdKey30(3));
    EXPECT_EQ(AddPatient(clinic, "Cleo", "M\xC3\xBCller", "v17"), PadIdKey30("v17"));
    // The record is a copy from before the inserts, so it has to be loaded again to show the
    // counter. It stands at 3 and not 4, because "v17" used no number.
    instance->ClinicLoad(clinic, loaded);
    EXPECT_EQ(loaded.GetPatientCounter(), 3);

    // A used ID is refused, and nothing is stored.
    const std::string refused = MessageOf([&] { AddPatient(clinic, "Dora", "Again", "v17"); });
    // The outer text names the method with the clinic and the ID as it was passed in, "1-v17",
    // while the inner text quotes the padded key.
    EXPECT_EQ(refused, "Exception in THvxDbO3Connection.InsertPatient (1-v17): \r\n\r\nPatient ID \"" + PadIdKey30("v17") +
                           "\" is already used for patient \"\"");
    EXPECT_EQ(instance->ClinicPatientCount(clinic), 3);

    // Every patient landed in one of the thirty image tables.
    IntfPtr<IObDbDataSet> list = instance->SelectPatientList(clinic);
    EXPECT_EQ(list->GetRecordCount(), 3);
    for (; !list->Eof(); list->Next()) {
        TDbPatient patient;
        list->ReadCurrent(patient);
        EXPECT_EQ(patient.Data().DentistID, clinic);
        EXPECT_GE(patient.Data().PhotoDb, 0);
        EXPECT_LT(patient.Data().PhotoDb, 30);
        // PatientSrcID is the key without its padding, for the third patient "v17".
        EXPECT_EQ(patient.Data().PatientSrcID, UnpadIdKey(patient.Data().PatientID));
    }
    IntfPtr<IObDbDataSet> clinics = instance->ClinicsLoad();
    EXPECT_EQ((Rows<TDbClinic>(*clinics, [](TDbClinic& C) { return C.Data()->ClinicName; })), (std::vector<std::string>{"North", "South"}));
    TDbClinic found;
    // Name and description must both match: the same name with another description finds nothing.
    EXPECT_TRUE(instance->LocateClinic("South", "South practice", found));
    EXPECT_EQ(found.Data()->ClinicID, 2);
    EXPECT_FALSE(instance->LocateClinic("South", "other", found));
    EXPECT_EQ(MessageOf([&] { instance->ClinicLoad(9, loaded); }), "Clinic 9 not found");
    TDbPatient wrongClass;
    IntfPtr<IObDbDataSet> again = instance->ClinicsLoad();
    // A record of the wrong class is refused with an exception and not filled with whatever fields
    // happen to fit.
    EXPECT_THROW(again->ReadCurrent(wrongClass), EInvalidCast);
}

// Writes a patient with almost all fields set, each to a value of its own, so that two fields
// swapped in the mapping would show up. The later parts read the same row as a list row and as an
// animal, and at last without a birth date.
TEST_F(ParadoxInstanceTest, APatientRowReadsBackFieldForField)
{
    const int32_t clinic = AddClinic("North");
    TDbPatient patient;
    TPatientData& data = patient.Data();
    data.DentistID = clinic;
    data.PatientID = "v55";
    data.SrcPatientID = "src-9";
    data.Ssn = "123-45";
    data.SsnFlag = true;
    // The É here and the ü in the city are UTF-8, so they must survive the conversion to the
    // table's character set and back.
    data.FirstName = "\xC3\x89lodie";
    data.LastName = "Berg, van der";
    data.Street = "Main Street 1";
    data.Zip = "1234";
    data.City = "Z\xC3\xBCrich";
    data.Country = "Switzerland";
    data.Telephone = "555";
    data.Fax = "556";
    data.Email = "e@example.org";
    data.BirthDate = 30000;
    data.Gender = "F";
    // 513 characters in all. The different ending shows whether a long text is cut off on its way
    // through the table.
    data.Notes = std::string(500, 'n') + " end of notes";
    data.Diagnose = "caries";
    data.OrderNumber = "ON-1";
    data.StatusIndex = 4;
    // Fifty characters with just the last one set, so a mask that loses its end would be noticed.
    data.ImgStatusMask = std::string(49, '0') + "1";
    patient.SetDeletedImagesText("v1\r\nv2\r\n");
    patient.PrepareForInsert(false, false);
    std::string id;
    int32_t photoDb = 0;
    instance->InsertPatient(patient, ipoBackendSuppliesID, id, photoDb);

    TDbPatient back;
    // The last argument chooses between the whole row (false) and the short list row (true).
    ASSERT_TRUE(instance->SelectPatient(clinic, id, back, false));
    const TPatientData& got = back.Data();
    EXPECT_EQ(got.PatientID, PadIdKey30("v55"));
    EXPECT_EQ(got.PhotoDb, photoDb);
    // The wanted values come from the record after the insert, so fields filled in along the way,
    // such as NameSortField, are compared as well. The name is printed when a comparison fails,
    // since one loop covers all text fields.
    for (const auto& [name, wanted, actual] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"SrcPatientID", data.SrcPatientID, got.SrcPatientID}, {"Ssn", data.Ssn, got.Ssn},
             {"FirstName", data.FirstName, got.FirstName},           {"LastName", data.LastName, got.LastName},
             {"NameSortField", data.NameSortField, got.NameSortField}, {"Street", data.Street, got.Street},
             {"Zip", data.Zip, got.Zip},                              {"City", data.City, got.City},
             {"Country", data.Country, got.Country},                  {"Telephone", data.Telephone, got.Telephone},
             {"Fax", data.Fax, got.Fax},                              {"Email", data.Email, got.Email},
             {"Gender", data.Gender, got.Gender},                     {"Notes", data.Notes, got.Notes},
             {"Diagnose", data.Diagnose, got.Diagnose},               {"OrderNumber", data.OrderNumber, got.OrderNumber},
             {"ImgStatusMask", data.ImgStatusMask, got.ImgStatusMask}, {"DeletedImages", patient.GetDeletedImagesText(), back.GetDeletedImagesText()}}) {
        EXPECT_EQ(actual, wanted) << name;
    }
    EXPECT_TRUE(got.SsnFlag);
    EXPECT_EQ(got.BirthDate, 30000);
    EXPECT_EQ(got.StatusIndex, 4);
    // A day has 86,400,000 milliseconds, so the tolerance is one of them.
    EXPECT_NEAR(got.CreatedDate, data.CreatedDate, 1.0 / 86400000) << "kept to the millisecond";

    // A list row leaves the other fields out; a veterinary archive reads the country as species.
    TDbPatient listed;
    ASSERT_TRUE(instance->SelectPatient(clinic, id, listed, true));
    EXPECT_EQ(listed.Data().LastName, data.LastName);
    EXPECT_EQ(listed.Data().City, "");
    // The stored row stays as it is. Just the reading changes, and the text saved as Country now
    // arrives in Species.
    state.VetDB = true;
    TDbPatient animal;
    ASSERT_TRUE(instance->SelectPatient(clinic, id, animal, false));
    EXPECT_EQ(animal.Data().Species, "Switzerland");
    EXPECT_EQ(animal.Data().Country, "");

    // An empty birth date is stored as null.
    data.BirthDate = 0;
    instance->UpdatePatient(patient, 1, false);
    // Checked in the table itself, because the record holds the birth date as a plain number.
    TParadoxTable table;
    table.DatabasePath = temp.Path().string();
    table.TableName = "obpat";
    table.Open();
    // The patient is the folder's single one, so the newly opened table already stands on the
    // right row.
    EXPECT_TRUE(table.IsNull(table.FieldByName("Birth Date")));
}

// Two workstations are played by one instance: a copy of the patient is read first, then the row
// is changed behind its back, then the old copy is saved.
TEST_F(ParadoxInstanceTest, AnUpdateKeepsTheDeletedImagesAnotherWorkstationRecordedMeanwhile)
{
    const int32_t clinic = AddClinic("North");
    const std::string id = AddPatient(clinic, "Ada", "Zeller");
    TDbPatient stale;
    ASSERT_TRUE(instance->SelectPatient(clinic, id, stale, false));
    // Meanwhile an image of the patient was deleted and recorded in the row.
    ASSERT_TRUE(instance->LocatePatient(clinic, id, true));
    instance->UpdatePatientSummary(clinic, id, false, false, "v12");
    stale.Data().City = "Bern";
    instance->UpdatePatient(stale, 1, true);
    TDbPatient back;
    ASSERT_TRUE(instance->SelectPatient(clinic, id, back, false));
    EXPECT_EQ(back.Data().City, "Bern");
    // The stale copy knows of no deleted image, so "v12" can come only from the row as it stood at
    // the time of the update. Writing the copy's list as it was would have lost it, and the
    // deletion with it.
    EXPECT_EQ(back.GetDeletedImagesText(), "v12\r\n");
    EXPECT_GT(back.Data().ChangedDate, 0);
}

// The patients are added as Zeller, adams, Miller, so the order of entry differs from the order by
// last name, and a list that ignored its index would fail.
TEST_F(ParadoxInstanceTest, SortedListsFollowTheirIndexAndAReversedOneStartsAtItsEnd)
{
    const int32_t clinic = AddClinic("North");
    const int32_t other = AddClinic("South");
    AddPatient(clinic, "Ada", "Zeller");
    // In lower case on purpose: compared byte by byte, "adams" would come after "Zeller".
    AddPatient(clinic, "Bert", "adams");
    // Added between the others, so that a list reaching beyond its own clinic would show this
    // patient.
    AddPatient(other, "Olga", "Other");
    AddPatient(clinic, "Cleo", "Miller");
    struct Case {
        int32_t SortBy;
        bool Ascending;
        std::vector<std::string> LastNames;
    };
    // The first names are Ada, Bert and Cleo, so the reversed order by first name is Miller,
    // adams, Zeller. Sorting by 0 gives the order of the patient IDs, here read backwards.
    for (const Case& c : std::vector<Case>{{psLastName, true, {"adams", "Miller", "Zeller"}},
                                           {psLastName, false, {"Zeller", "Miller", "adams"}},
                                           {psFirstName, false, {"Miller", "adams", "Zeller"}},
                                           {psPatientID, true, {"Zeller", "adams", "Miller"}},
                                           {0, false, {"Miller", "adams", "Zeller"}}}) {
        SCOPED_TRACE(Format("sort %d ascending %d", c.SortBy, static_cast<int>(c.Ascending)));
        IntfPtr<IObDbDataSet> list = instance->SelectPatientListEx(clinic, c.SortBy, c.Ascending);
        EXPECT_EQ(Rows<TDbPatient>(*list, LastNameOf), c.LastNames);
    }
    // Moving both ways on the reversed list by name: First is the last row of the index.
    IntfPtr<IObDbDataSet> list = instance->SelectPatientListEx(clinic, psLastName, false);
    // Moving backwards and jumping to either end need this wider interface, which the list must
    // support.
    IntfPtr<IObDbDataSetDynamic> dynamic = Supports<IObDbDataSetDynamic>(list);
    ASSERT_TRUE(dynamic);
    // On the reversed list Last goes to the first row of the index, adams.
    dynamic->Last();
    TDbPatient patient;
    dynamic->ReadCurrent(patient);
    EXPECT_EQ(patient.Data().LastName, "adams");
    // Prior goes against the list's direction and so forwards in the index, from adams to Miller.
    dynamic->Prior();
    dynamic->ReadCurrent(patient);
    EXPECT_EQ(patient.Data().LastName, "Miller");
    dynamic->First();
    EXPECT_FALSE(dynamic->Eof());
    dynamic->ReadCurrent(patient);
    EXPECT_EQ(patient.Data().LastName, "Zeller");
    // The number counts along the index, where adams is 1, Miller 2 and Zeller 3, and not along
    // the reversed list. It is 3 and not 4, since the other clinic's patient is not counted.
    EXPECT_EQ(dynamic->GetRecNo(), 3) << "the last row of the index";
    // A step before the first row of the list is one past the end of the index, and it must still
    // be reported as Bof.
    dynamic->Prior();
    EXPECT_TRUE(dynamic->Bof());
}

// The filter is combined with the clinic, so an ID on its own is not enough to bring a patient in.
TEST_F(ParadoxInstanceTest, APatientFilterGivesItsPatientsOfTheClinicEachOnce)
{
    const int32_t clinic = AddClinic("North");
    const int32_t other = AddClinic("South");
    const std::string a = AddPatient(clinic, "Ada", "Zeller");
    const std::string b = AddPatient(clinic, "Bert", "Adams");
    const std::string c = AddPatient(clinic, "Cleo", "Miller");
    const std::string elsewhere = AddPatient(other, "Olga", "Other", "v77");
    struct Case {
        std::vector<std::string> IDs;
        std::vector<std::string> LastNames;
    };
    // The patient v77 is stored, but in the other clinic, and is therefore left out. A filter
    // without IDs sets no limit and gives the whole clinic, while an unknown ID gives an empty set
    // and no error.
    for (const Case& t : std::vector<Case>{{{a, c}, {"Zeller", "Miller"}},
                                           {{c, elsewhere}, {"Miller"}},
                                           {{b}, {"Adams"}},
                                           {{}, {"Zeller", "Adams", "Miller"}},
                                           {{PadIdKey30("v99")}, {}}}) {
        SCOPED_TRACE(t.IDs.size());
        auto filter = std::make_unique<TPatientsSelectFilter>();
        for (const std::string& id : t.IDs) filter->AddPatientID(id);
        IntfPtr<IObDbDataSet> found;
        // The filter is handed over with the call, so each case has to build a new one.
        instance->FindPatients(clinic, std::move(filter), found);
        EXPECT_EQ(Rows<TDbPatient>(*found, LastNameOf), t.LastNames);
    }
}

// A patient's key is repeated in its rows in the information table and in one image table, so a
// rename or a deletion has to reach both.
TEST_F(ParadoxInstanceTest, RenamingAPatientMovesItsImageRowsAndDeletingItRemovesThem)
{
    const int32_t clinic = AddClinic("North");
    const std::string old = AddPatient(clinic, "Ada", "Zeller");
    const std::string taken = AddPatient(clinic, "Bert", "Adams");
    TDbPatient patient;
    ASSERT_TRUE(instance->SelectPatient(clinic, old, patient, true));
    // The patient's table number turned into a name for a folder of 30 tables: number 7 would give
    // ob0700.
    const std::string images = MakeParadoxTableName(patient.Data().PhotoDb, 30);
    // Three images with three kinds each: 3 information rows and 9 picture rows.
    for (int number = 1; number <= 3; ++number) {
        AddImageRow("obinfo", clinic, old, number);
        for (int kind : {0, 1, 3}) AddImageRow(images, clinic, old, number, kind);
    }
    // Has the same image number as one of Ada's rows, so just the patient key keeps the two apart.
    AddImageRow("obinfo", clinic, taken, 1);

    const std::string renamed = PadIdKey30("v500");
    instance->UpdatePatientID(clinic, old, renamed);
    EXPECT_EQ(CountRows("obinfo", clinic, old), 0);
    EXPECT_EQ(CountRows(images, clinic, old), 0);
    EXPECT_EQ(CountRows("obinfo", clinic, renamed), 3);
    // Counted in the same table as before: the rename changes the key in the rows and does not
    // move them to another image table.
    EXPECT_EQ(CountRows(images, clinic, renamed), 9);
    EXPECT_EQ(CountRows("obinfo", clinic, taken), 1) << "another patient's rows stay";
    EXPECT_FALSE(instance->PatientExists(clinic, old));
    TDbPatient back;
    ASSERT_TRUE(instance->SelectPatient(clinic, renamed, back, false));
    // The source ID follows the rename as well, and while the other data stays.
    EXPECT_EQ(back.Data().SrcPatientID, renamed);
    EXPECT_EQ(back.Data().FirstName, "Ada");

    // The new key must be free, and the old one must exist. After the rename above the old key is
    // gone, so the second call fails on it.
    EXPECT_EQ(MessageOf([&] { instance->UpdatePatientID(clinic, renamed, taken); }), "Patient-ID '" + UnpadIdKey(taken) + "' already exists.");
    EXPECT_EQ(MessageOf([&] { instance->UpdatePatientID(clinic, old, PadIdKey30("v900")); }), "Patient 1:" + UnpadIdKey(old) + " not found");

    // Deleting the patient takes its image rows along and leaves the other patient's.
    instance->DeletePatient(clinic, renamed);
    EXPECT_FALSE(instance->PatientExists(clinic, renamed));
    EXPECT_EQ(CountRows("obinfo", clinic, renamed), 0);
    EXPECT_EQ(CountRows(images, clinic, renamed), 0);
    EXPECT_EQ(CountRows("obinfo", clinic, taken), 1);
}

// The next number is kept in the clinic's row, so a lock on that row stops new patients from
// getting one.
TEST_F(ParadoxInstanceTest, ACounterThatCannotBeStoredRaisesAndHandsOutNoNumber)
{
    const int32_t clinic = AddClinic("North");
    // Another workstation holds the clinic row.
    TParadoxTable holder;
    holder.DatabasePath = temp.Path().string();
    holder.TableName = "obdent";
    // A second table object with a holder name of its own plays the other workstation.
    holder.LockHolder = "front desk";
    holder.Open();
    // Edit locks the row, and the lock lasts until Cancel or Post.
    holder.Edit();
    const std::string message = MessageOf([&] { AddPatient(clinic, "Ada", "Zeller"); });
    // Compares the beginning of the message and leaves open what follows it. Nothing stands after
    // "1-", because the patient had no ID yet.
    EXPECT_EQ(message.rfind("Exception in THvxDbO3Connection.InsertPatient (1-): \r\n\r\nRecord locked by another user.", 0), 0u) << message;
    EXPECT_EQ(instance->ClinicPatientCount(clinic), 0);
    holder.Cancel();
    // Number 2 is still the next one, so the failed attempt neither stored a patient nor left a
    // gap in the numbers.
    EXPECT_EQ(AddPatient(clinic, "Ada", "Zeller"), IntToIdKey30(2)) << "the number was not used up";
}

// One clinic keeps its patients in the main folder and the other in a folder of its own. Calls
// that name a clinic switch the instance to its folder, so the order of the calls below decides
// which tables are open.
TEST_F(ParadoxInstanceTest, AClinicWithPatientsIsNotDeletedAndAClinicFolderOfItsOwnHoldsItsPatients)
{
    // Answers yes to whatever role is asked for. The setting is global, and the fixture's
    // destructor takes it back.
    SetRoleFunctionCheck([](int32_t, int32_t) { return true; });
    testing_support::TTempFolder own{"paradox-clinic"};
    // The clinic's own folder needs the set of tables too before a patient can be stored in it.
    WriteParadoxTemplate(own.Path().string());
    const int32_t main = AddClinic("North");
    const int32_t separate = AddClinic("South", own.Path().string());
    const std::string id = AddPatient(separate, "Olga", "Other");
    AddPatient(main, "Ada", "Zeller");
    // The last patient was added to the main clinic, so the instance has gone back to the main
    // folder.
    EXPECT_EQ(instance->ClinicFolder(), temp.Path().string());
    EXPECT_EQ(CountRows("obpat", separate, id), 0) << "not in the main folder";
    EXPECT_TRUE(instance->PatientExists(separate, id));
    // Asking for a patient of the separate clinic was enough to switch the folder.
    EXPECT_EQ(instance->ClinicFolder(), own.Path().string());
    // Selecting the same clinic again keeps its open tables where they are.
    ASSERT_TRUE(instance->PatientsTable().Active());
    // The row number is remembered to show that selecting the clinic again neither reopens nor
    // moves the table.
    const int row = instance->PatientsTable().RecNo();
    instance->SelectClinic(separate);
    EXPECT_TRUE(instance->PatientsTable().Active());
    EXPECT_EQ(instance->PatientsTable().RecNo(), row);
    // Another clinic's folder closes them.
    instance->SelectClinic(main);
    // The open table belongs to the folder that was left, so keeping it open would mix the
    // patients of two clinics.
    EXPECT_FALSE(instance->PatientsTable().Active());
    EXPECT_EQ(instance->ClinicFolder(), temp.Path().string());

    // The main clinic is selected at this point, so the deletion has to look for patients in the
    // other clinic's folder. The message names the patient that stands in the way, by its ID
    // without padding.
    EXPECT_EQ(MessageOf([&] { instance->DeleteClinic(separate); }),
              "Unable to delete this dentist because the patient '" + std::string("v2: Olga Other") + "' is connected to it");
    instance->DeletePatient(separate, id);
    EXPECT_FALSE(instance->PatientExists(separate, id));
    instance->DeleteClinic(separate);
    EXPECT_FALSE(instance->ClinicExists(separate));
    EXPECT_EQ(instance->GetClinicCount(), 1);
}

// The mask decides which pictures and which texts are read; what it does not ask for stays empty
// in the record.
TEST_F(ParadoxInstanceTest, AnImageReadsThePicturesItsMaskAsksForFromItsPatientsImageTable)
{
    const int32_t clinic = AddClinic("North");
    TDbPatient patient;
    patient.Data().DentistID = clinic;
    // A fixed table number, so that the test knows the pictures belong in ob0300.
    patient.Data().PhotoDb = 3;
    patient.PrepareForInsert(false, false);
    std::string id;
    int32_t photoDb = 0;
    // Without ipoKeepPhotoDb the insert would choose a table number itself.
    instance->InsertPatient(patient, ipoBackendSuppliesID | ipoKeepPhotoDb, id, photoDb);
    ASSERT_EQ(photoDb, 3);
    const std::string small = "small", large = std::string(3000, 'L'), main = std::string(9000, 'M');
    // The pictures are added in another order than their codes, so they must be found by code and
    // not by position.
    AddImage("ob0300", clinic, id, 1, "11", {{0, small}, {3, large}, {1, main}});
    struct Case {
        uint8_t Mask;
        std::string Small, Large, Image, Notes, Guid;
    };
    // The full record brings the notes and the GUID but no picture at all; each picture has a bit
    // of its own in the mask. The base record brings the notes without the GUID.
    for (const Case& c : std::vector<Case>{{rmLargeThumbnail, "none", large, "none", "", ""},
                                           {rmSmallThumbnail | rmBaseRecord, small, "none", "none", "notes 11", ""},
                                           {rmImageData, "none", "none", main, "", ""},
                                           {rmFullRecord, "none", "none", "none", "notes 11", "guid-1"}}) {
        SCOPED_TRACE(static_cast<int>(c.Mask));
        TDbSelectFilters filters;
        filters.Add(std::make_unique<TPatientSelectFilter>(clinic, id));
        IntfPtr<IObDbDataSet> images = MakeIntf<TObParadoxImagesTable>(*instance, &filters, c.Mask, false);
        ASSERT_FALSE(images->Eof());
        TDbImage2D image(&connection->Lang());
        images->ReadCurrent(image);
        EXPECT_EQ(image.GetImageId(), Int64ToIdKey20(1));
        EXPECT_EQ(image.GetVNumber(), 1);
        EXPECT_EQ(image.GetImageIndex(), c.Mask == rmBaseRecord ? 0 : 3);
        EXPECT_EQ(Bytes(image.GetThumbnail()), c.Small);
        EXPECT_EQ(Bytes(image.GetLargeThumbnail()), c.Large);
        EXPECT_EQ(Bytes(image.GetImageBitmap()), c.Image);
        EXPECT_EQ(image.GetNotes(), c.Notes);
        EXPECT_EQ(image.GetImageGuid(), c.Guid);
        // Three picture rows still make one image, so the set ends after a single step.
        images->Next();
        EXPECT_TRUE(images->Eof());
    }
}

TEST_F(ParadoxInstanceTest, AnImagesFilterEndsAtTheFirstMissingSelection)
{
    const int32_t clinic = AddClinic("North");
    const std::string id = AddPatient(clinic, "Ada", "Zeller");
    TDbPatient patient;
    ASSERT_TRUE(instance->SelectPatient(clinic, id, patient, true));
    const std::string table = MakeParadoxTableName(patient.Data().PhotoDb, 30);
    // Number 4 is left out to serve as the missing image.
    for (int number : {1, 2, 3, 5}) AddImage(table, clinic, id, number, Format("%d", 10 + number), {{0, "t"}});
    struct Case {
        std::vector<int> Selected;
        std::vector<int> Read;
    };
    // The selected images come in the order of the selection, not of their keys. With 2, 4, 5 the
    // set gives 2, does not find 4 and ends there, so 5 is not reached although it exists. An
    // empty selection gives no image, whereas an empty patient filter gives all patients.
    for (const Case& c : std::vector<Case>{{{3, 1, 5}, {3, 1, 5}}, {{2, 4, 5}, {2}}, {{4, 1}, {}}, {{}, {}}}) {
        SCOPED_TRACE(c.Selected.size());
        TDbSelectFilters filters;
        auto selections = std::make_unique<TImagesSelectFilter>();
        for (int number : c.Selected) selections->Add(id, Int64ToIdKey20(number));
        filters.Add(std::move(selections));
        IntfPtr<IObDbDataSet> images = MakeIntf<TObParadoxImagesTable>(*instance, &filters, rmBaseRecord, false);
        std::vector<int> read;
        for (; !images->Eof(); images->Next()) {
            TDbImage2D image(&connection->Lang());
            images->ReadCurrent(image);
            read.push_back(image.GetVNumber());
        }
        EXPECT_EQ(read, c.Read);
    }
    // Created from a moment on ("to" 0): the later images, newest first when reversed.
    TDbSelectFilters since;
    // The images are dated 40001, 40002, 40003 and 40005. The start itself belongs to the range,
    // so image 2 is in and image 1 is out.
    since.Add(std::make_unique<TCreatedDateTimeFilter>(40002.0, 0));
    IntfPtr<IObDbDataSet> images = MakeIntf<TObParadoxImagesTable>(*instance, &since, rmBaseRecord, true);
    std::vector<int> read;
    for (; !images->Eof(); images->Next()) {
        TDbImage2D image(&connection->Lang());
        images->ReadCurrent(image);
        read.push_back(image.GetVNumber());
    }
    EXPECT_EQ(read, (std::vector<int>{5, 3, 2}));
}

// A movable block holding Bytes.
HGLOBAL BlockOf(const std::string& Bytes)
{
    // The block is movable, so it has to be locked to get an address for the copy. It belongs to
    // the caller, who must free it.
    HGLOBAL block = GlobalAlloc(GHND, Bytes.size());
    std::memcpy(GlobalLock(block), Bytes.data(), Bytes.size());
    GlobalUnlock(block);
    return block;
}

// Writes two images with the field maps, as rows of pictures and rows of information, and reads
// them back through the dataset. The second is a document, which is stored under another picture
// code.
TEST_F(ParadoxInstanceTest, ImagesWrittenThroughTheMapsReadBackThroughTheImagesDataSet)
{
    const int32_t clinic = AddClinic("North");
    const std::string id = AddPatient(clinic, "Ada", "Zeller");
    // The order is needed: the clinic decides the folder, and the located patient decides which
    // image table SelectPatientImageTable opens, since that call takes no argument.
    instance->SelectClinic(clinic);
    ASSERT_TRUE(instance->LocatePatient(clinic, id, true));
    instance->OpenInfoTable();
    instance->SelectPatientImageTable();
    // Each map is bound to a table of the instance and writes to that table's current row, so
    // Append has to come before a write and Post after it.
    TObInfoParadoxFields info(*connection, state);
    info.Bind(instance->InfoTable(), std::make_unique<TParadoxBlobStreamCreator>(temp.Path().string()));
    TObDataParadoxFields data(*connection, state);
    data.Bind(instance->ImageDataTable(), std::make_unique<TParadoxBlobStreamCreator>(temp.Path().string()));
    struct Case {
        int Number;
        bool Document;
        std::string Teeth;
        int Status;
    };
    const std::vector<Case> cases{{1, false, "11,12", 3}, {2, true, "", 0}};
    for (const Case& c : cases) {
        TDbImage2D image(&connection->Lang());
        image.SetClinicId(clinic);
        image.SetPatientId(id);
        image.SetImageId(Int64ToIdKey20(c.Number));
        image.SetVNumber(c.Number);
        // The quarter of a day shows that the time is kept along with the date.
        image.SetCreatedTime(45000.25 + c.Number);
        image.SetNotes(Format("notes %d", c.Number));
        image.SetDiagnose("diagnosis");
        image.SetDoctor("Dr. Who");
        image.SetToothCodes(c.Teeth);
        image.SetPocketIndex(100 + c.Number);
        image.SetStatusIndex(c.Status);
        image.SetZoomFactor(2.5);
        // The bit 0x10 in the flags marks a document.
        const int32_t flags = c.Document ? 0x10 : 0;
        TParadoxTable& rows = instance->ImageDataTable();
        // The last character of the large picture is the image's number, so a picture read from
        // the other image's row would be noticed.
        for (const auto& [kind, bytes] : std::vector<std::pair<uint8_t, std::string>>{
                 {DbBlobImage, std::string(7000, 'M') + std::to_string(c.Number)}, {DbBlobThumbnail, "thumb"}, {DbBlobLargeThumbnail, "large"}}) {
            rows.Append();
            // The test sets the clinic, patient and image parts of the key itself. The map adds
            // the picture code, which depends on the kind and on whether the image is a document.
            rows.SetValue("DentistID", int64_t{clinic});
            rows.SetValue("PatientID", id);
            rows.SetValue("PhotoID", image.GetImageId());
            HGLOBAL block = BlockOf(bytes);
            data.WriteImageData(kind, image, "guid", block, static_cast<int32_t>(bytes.size()), kind == DbBlobThumbnail ? 0 : 5, c.Document, false);
            // The block is freed before the row is posted, so the map must have taken over the
            // bytes by then.
            GlobalFree(block);
            rows.Post();
        }
        TParadoxTable& infoRows = instance->InfoTable();
        infoRows.Append();
        infoRows.SetValue("DentistID", int64_t{clinic});
        infoRows.SetValue("PatientID", id);
        infoRows.SetValue("PhotoID", image.GetImageId());
        info.WriteImage(flags, image, true);
        infoRows.Post();
    }
    // Counts images and not pictures: there are six picture rows by now.
    EXPECT_EQ(instance->ClinicImageCount(clinic), 2);

    TDbSelectFilters filters;
    filters.Add(std::make_unique<TPatientSelectFilter>(clinic, id));
    // This mask asks for all that is checked below: the texts, the GUID and the three pictures.
    IntfPtr<IObDbDataSet> images = MakeIntf<TObParadoxImagesTable>(*instance, &filters, 0x1F, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Number);
        ASSERT_FALSE(images->Eof());
        TDbImage2D image(&connection->Lang());
        images->ReadCurrent(image);
        EXPECT_EQ(image.GetVNumber(), c.Number);
        EXPECT_EQ(image.GetNotes(), Format("notes %d", c.Number));
        EXPECT_EQ(image.GetDiagnose(), "diagnosis");
        EXPECT_EQ(image.GetDoctor(), "Dr. Who");
        EXPECT_EQ(image.GetToothCodes(), c.Teeth);
        EXPECT_EQ(image.GetPocketIndex(), 100 + c.Number);
        EXPECT_EQ(image.GetStatusIndex(), c.Status);
        // The other flag bits are masked out, since the test makes no claim about them.
        EXPECT_EQ(image.GetFlags() & 0x10, c.Document ? 0x10 : 0);
        EXPECT_NEAR(image.GetCreatedTime(), 45000.25 + c.Number, 1e-6);
        EXPECT_GT(image.GetChangedTime(), 45000) << "stamped";
        EXPECT_DOUBLE_EQ(image.GetZoomFactor(), 2.5) << "the display record";
        EXPECT_EQ(image.GetImageGuid(), "guid");
        EXPECT_EQ(Bytes(image.GetImageBitmap()), std::string(7000, 'M') + std::to_string(c.Number));
        // Format 5 was written for the large picture and 0 for the thumbnail.
        EXPECT_EQ(image.GetImageBitmap().Format, 5);
        EXPECT_EQ(Bytes(image.GetThumbnail()), "thumb");
        EXPECT_EQ(Bytes(image.GetLargeThumbnail()), "large");
        images->Next();
    }
    EXPECT_TRUE(images->Eof());

    // A document's image row has code 2, another image's code 1.
    TParadoxTable rows;
    rows.DatabasePath = temp.Path().string();
    rows.TableName = instance->ImageDataTable().TableName;
    rows.Open();
    // The key is made up of clinic, patient, image and picture code, so looking up a code shows
    // under which one the picture was stored.
    EXPECT_TRUE(rows.FindKey({int64_t{clinic}, id, Int64ToIdKey20(1), int64_t{1}}));
    EXPECT_TRUE(rows.FindKey({int64_t{clinic}, id, Int64ToIdKey20(2), int64_t{2}}));
    EXPECT_FALSE(rows.FindKey({int64_t{clinic}, id, Int64ToIdKey20(2), int64_t{1}}));

    // Pocket indexes 101 and 102 of one patient: one patient, two images.
    int32_t patients = 0, count = 0;
    // The upper bound belongs to the range: 100 to 101 finds the image with pocket index 101 and
    // leaves out 102.
    instance->ClinicPocketIndexRangeCounts(clinic, 100, 101, patients, count);
    EXPECT_EQ(std::make_pair(patients, count), std::make_pair(1, 1));
    instance->ClinicPocketIndexRangeCounts(clinic, 0, 1000, patients, count);
    EXPECT_EQ(std::make_pair(patients, count), std::make_pair(1, 2));
}

// Fills the four tables through their field maps or directly, then reads them with the datasets.
// The numbers of profiles, items and workstations are not set here but given by the tables,
// counting from 1 in the order of entry.
TEST_F(ParadoxInstanceTest, PrinterProfilesAndWorkstationsReadBackThroughTheirDataSets)
{
    TParadoxTable profiles, items, workstations, entries;
    // The list holds pointers, so the loop opens the four tables themselves and not copies of
    // them.
    for (auto [table, name] : std::vector<std::pair<TParadoxTable*, const char*>>{
             {&profiles, "ObPrintProfList.DB"}, {&items, "ObPrintProfData.DB"}, {&workstations, "ObWorkStList.DB"}, {&entries, "obworkstdata.DB"}}) {
        table->DatabasePath = temp.Path().string();
        table->TableName = name;
        table->Open();
    }
    TObPrintProfileParadoxFields profileFields(*connection, state);
    // No stream creator is passed, as the fields written here are numbers and short texts.
    profileFields.Bind(profiles, nullptr);
    TObPrintProfileItemParadoxFields itemFields(*connection, state);
    itemFields.Bind(items, nullptr);
    TObWorkstationsParadoxFields workstationFields(*connection, state);
    workstationFields.Bind(workstations, nullptr);
    for (const char* name : {"Bitewings", "Panorama"}) {
        TDbPrinterProfile profile;
        profile.ProfileName = name;
        profile.PrinterDescription = std::string(name) + " printer";
        profile.Orientation = 1;
        profiles.Append();
        profileFields.WriteProfile(profile);
        profiles.Post();
    }
    for (int slot = 0; slot < 3; ++slot) {
        TDbPrinterProfileItem item;
        // The first two items go to profile 2 and the third to profile 1, so the items have to be
        // collected by profile and not by their place in the table.
        item.ProfileID = slot == 2 ? 1 : 2;
        item.SlotType = 4;
        item.SlotIndex = slot;
        item.Caption = Format("slot %d", slot);
        // Multiples of an eighth are exact in binary, so the text compared below shows them
        // without rounding.
        item.RectLeft = 0.125 * slot;
        item.RectBottom = 297.5;
        items.Append();
        itemFields.WriteItem(item);
        items.Post();
    }
    for (const char* name : {"front", "surgery"}) {
        TDbWorkstation workstation;
        workstation.WorkstationName = name;
        workstation.Description = std::string(name) + " desk";
        workstations.Append();
        workstationFields.WriteWorkstation(workstation);
        workstations.Post();
    }
    for (int i = 0; i < 3; ++i) {
        entries.Append();
        entries.SetValue("WorkstationID", int64_t{2});
        entries.SetValue("TimeStamp", 45000.0 + i);
        entries.SetValue("CurDentistID", int64_t{1});
        entries.SetValue("CurPatientID", Format("v%d", i));
        entries.Post();
    }

    IntfPtr<IObDbDataSet> withItems = MakeIntf<TObParadoxPrintProfilesTable>(*instance, true);
    std::vector<std::string> seen;
    for (; !withItems->Eof(); withItems->Next()) {
        TDbPrinterProfile profile;
        withItems->ReadCurrent(profile);
        std::string line = Format("%d %s (%s) %d:", profile.ProfileID, profile.ProfileName, profile.PrinterDescription, profile.Orientation);
        for (int32_t i = 0; i < profile.GetItemCount(); ++i) {
            const TDbPrinterProfileItem& item = profile.GetItem(i);
            line += Format(" %d/%s/%g/%g", item.ItemID, item.Caption, item.RectLeft, item.RectBottom);
        }
        seen.push_back(line);
    }
    // Bitewings, the first profile, has item 3, while Panorama has items 1 and 2.
    EXPECT_EQ(seen, (std::vector<std::string>{"1 Bitewings (Bitewings printer) 1: 3/slot 2/0.25/297.5",
                                              "2 Panorama (Panorama printer) 1: 1/slot 0/0/297.5 2/slot 1/0.125/297.5"}));
    IntfPtr<IObDbDataSet> withoutItems = MakeIntf<TObParadoxPrintProfilesTable>(*instance, false);
    TDbPrinterProfile bare;
    withoutItems->ReadCurrent(bare);
    EXPECT_EQ(bare.GetItemCount(), 0);

    IntfPtr<IObDbDataSet> one = MakeIntf<TObParadoxWorkstationsTable>(*instance, 2);
    ASSERT_FALSE(one->Eof());
    TDbWorkstation workstation;
    one->ReadCurrent(workstation);
    EXPECT_EQ(workstation.WorkstationName, "surgery");
    EXPECT_EQ(workstation.Description, "surgery desk");
    one->Next();
    EXPECT_TRUE(one->Eof());
    // An unknown number gives an empty set here, whereas LocateWorkstation raises an error for it.
    EXPECT_TRUE(MakeIntf<TObParadoxWorkstationsTable>(*instance, 9)->Eof());

    IntfPtr<IObDbDataSet> recent = MakeIntf<TObParadoxWorkstationPatientsQuery>(*instance, 2);
    std::vector<std::string> patients;
    for (; !recent->Eof(); recent->Next()) {
        TDbWorkstationPatient entry;
        recent->ReadCurrent(entry);
        patients.push_back(entry.CurPatientID);
    }
    EXPECT_EQ(patients, (std::vector<std::string>{"v2", "v1", "v0"})) << "newest first";
    // With a time stamp the set starts at the entry of that moment, v1, and not at the newest one,
    // v2.
    IntfPtr<IObDbDataSet> stamped = MakeIntf<TObParadoxWorkstationPatientsQuery>(*instance, 2, 45001.0);
    ASSERT_FALSE(stamped->Eof());
    TDbWorkstationPatient entry;
    stamped->ReadCurrent(entry);
    EXPECT_EQ(entry.CurPatientID, "v1");
    // The entries all belong to workstation 2, so workstation 1 has none.
    EXPECT_TRUE(MakeIntf<TObParadoxWorkstationPatientsQuery>(*instance, 1)->Eof());

    // Lookups by ID, and the question when another workstation holds the row.
    EXPECT_TRUE(instance->LocatePrinterProfile(2, true));
    EXPECT_EQ(MessageOf([&] { instance->LocatePrinterProfile(7, true); }), "Unable to find printer profile '7'");
    EXPECT_EQ(MessageOf([&] { instance->LocateWorkstation(9, true); }), "Unable to find workstation '9'");
    // The edit below takes no number and works on the current row, so the workstation has to be
    // located first.
    ASSERT_TRUE(instance->LocateWorkstation(1, true));
    workstations.LockHolder = "front desk";
    // Moves the second table to workstation 1, the row the instance has just located, so that both
    // want the same lock.
    workstations.First();
    workstations.Edit();
    state.NonInteractive = false;
    // Answers the question with Cancel in place of a user and keeps its text. Another attempt
    // would meet the same lock, as nobody releases it in the meantime.
    TMessageBoxRecorder boxes(mrCancel);
    EXPECT_THROW(instance->EditWorkstationWithLockRetry(), EDBEngineError);
    // Exactly one box: after Cancel the instance does not ask again but passes the lock error on.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Workstation is set to not editable by: \r\nUser: front desk");
    workstations.Cancel();
    // The lock is gone, so the same call now succeeds without a question.
    instance->EditWorkstationWithLockRetry();
    // Ends the edit without saving, so the row is not left locked when the fixture is torn down.
    instance->WorkstationsTable().Cancel();
}

}  // namespace
}  // namespace orbenta
