// The storage controller over the test backend: which interfaces it hands out per backend, the
// empty answers of what is missing or closed, the checks before writes, the user-log records and
// sink, and the retry loop of patient and image updates.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/LogCategories.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbExceptions.h"
#include "model/storage_api/ObDbController.h"
#include "model/storage_api/SelectFilters.h"
#include "model/tests/storage_api/StorageTestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using P = TTestDbProfile;

// Builds a new controller for each test on a backend that records its calls. SetBackend installs a
// closed backend and OpenBackend an open one. Both return a reference for setting up failures and
// reading what arrived, although the controller owns the object.
class ObDbControllerTest : public testing_support::StorageTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the controller is built and torn down after the
        // controller is destroyed, so the controller lives entirely within it.
        StorageTest::SetUp();
        controller = MakeOwned<TObDbController>(Dependencies());
        // Replaces the real pause by a record of its length in milliseconds. Three silent retries
        // leave 500, 500, 500 in waits and cost no time.
        controller->Wait = [this](std::chrono::milliseconds Time) { waits.push_back(Time.count()); };
    }
    void TearDown() override
    {
        // Destroying the controller closes the backend and takes the user log off the database, so
        // this has to happen while the base fixture still stands.
        controller.reset();
        StorageTest::TearDown();
    }

    // Sets a backend of the profile whose files root is a folder that exists.
    TTestDbBackend& SetBackend(P Profile)
    {
        auto backend = NewBackend(Profile);
        // The reference must be taken before the pointer is moved away. It dangles as soon as the
        // controller frees the backend, which happens when CheckDbProperties gets another backend
        // or null, or when the controller is destroyed.
        TTestDbBackend& result = *backend;
        // The root must exist for a backend without a log table: its user log goes to files there,
        // and opening fails if the folder is missing.
        backend->SetFilesRoot(server.Path().string());
        controller->CheckDbProperties(std::move(backend));
        return result;
    }
    TTestDbBackend& OpenBackend(P Profile)
    {
        TTestDbBackend& backend = SetBackend(Profile);
        controller->SetConnected(true);
        // Drops whatever opening recorded, so that a test can compare Calls exactly with its own
        // operations.
        backend.Calls.clear();
        return backend;
    }

    testing_support::TTempFolder server{"server"};
    std::unique_ptr<TObDbController> controller;
    // Grows for the whole test. A test that opens several backends in a loop has to clear it for
    // each case.
    std::vector<int64_t> waits;
};

// One call of each interface through the controller; the backend records it when it arrives.
struct TProbe {
    // The interface the backend must offer for the call to reach it. It is compared with the set
    // that belongs to the profile.
    TGUID IID;
    // Must be spelled exactly as the backend records the call in Calls, because the tests compare
    // the two strings.
    const char* Name;
    std::function<void(TObDbController&)> Call;
};

// The lambdas supply throwaway out arguments, since what counts is whether the call arrives and
// not what it answers. An interface can appear more than once when several of its calls are worth
// probing, as with the two patient list selections.
std::vector<TProbe> Probes()
{
    // Static, because the lambdas capture nothing and run after this function has returned. The
    // records are therefore shared by all runs of the probes.
    static TDbClinic clinic;
    static TDbPatient patient;
    static TDbDeviceConnection device;
    // InsertClinic without a new ID refuses clinic ID 0 before it asks the backend. With 0 here
    // the probe would end in an exception and tell nothing about the interface.
    clinic.Data()->ClinicID = 1;
    return {
        {IO3DbReadConnection::IID, "ClinicExists", [](TObDbController& c) { c.ClinicExists(1); }},
        {IO3DbReadAdvancedConnection::IID, "ClinicPatientCount", [](TObDbController& c) { c.ClinicPatientCount(1); }},
        {IO3DbSelectPatientListConnection::IID, "SelectPatientListEx",
         [](TObDbController& c) { c.SelectPatientListEx(1, psLastName, true); }},
        {IO3DbSelectPatientListConnection::IID, "SelectPatientListFrom",
         [](TObDbController& c) { c.SelectPatientListFrom(1, psLastName, {"M"}, false); }},
        {IO3DbFindImages::IID, "FindImages2D",
         [](TObDbController& c) {
             IntfPtr<IObDbDataSet> images;
             c.FindImages2D(rmBaseRecord, 1, nullptr, images);
         }},
        {IO3DbInsertConnection::IID, "InsertClinic",
         [](TObDbController& c) {
             int32_t id = 0;
             c.InsertClinic(clinic, false, id);
         }},
        {IO3DbUpdateConnection::IID, "UpdatePatientChangedDate",
         [](TObDbController& c) { c.UpdatePatientChangedDate(1, "17"); }},
        {IO3DbAdvancedUpdateConnection::IID, "UpdateClinicID", [](TObDbController& c) { c.UpdateClinicID(1, 2); }},
        {IO3DbDeleteConnection::IID, "DeleteClinic", [](TObDbController& c) { c.DeleteClinic(1); }},
        {IO3DbMoveImageConnection::IID, "MoveImageToPatient",
         [](TObDbController& c) {
             std::string id;
             int32_t v = 0;
             c.MoveImageToPatient(1, "17", "5", 5, 1, "18", true, false, id, v);
         }},
        {IO3DbDeletedImages::IID, "RestoreDeletedImage",
         [](TObDbController& c) {
             std::string id;
             c.RestoreDeletedImage(1, "17", "5", false, 0, id);
         }},
        {IO3DbSavedDateConnection::IID, "GetCountOfImagesBySavedDateRange",
         [](TObDbController& c) { c.GetCountOfImagesBySavedDateRange(1, 0); }},
        {IO3DbImageDataCheck::IID, "FindImagesWithDamagedData",
         [](TObDbController& c) { c.FindImagesWithDamagedData(); }},
        {IO3DbUpdatePatientIdConnection::IID, "UpdatePatientID",
         [](TObDbController& c) { c.UpdatePatientID(1, "17", "18"); }},
        {IO3DbUpdateExternalPatientIDConnection::IID, "UpdateExternalPatientID",
         [](TObDbController& c) { c.UpdateExternalPatientID(1, "17", "L17"); }},
        {IO3DbPatientLinkConnection::IID, "GetPatientIDByLink",
         [](TObDbController& c) {
             std::string id;
             c.GetPatientIDByLink(1, "L17", id);
         }},
        {IO3DbSettingsConnection::IID, "GetGlobalSetting",
         [](TObDbController& c) {
             std::string value;
             c.GetGlobalSetting("ObDataVersion", value);
         }},
        {IO3DbMxSettingsConnection::IID, "LoadDeviceConnection",
         [](TObDbController& c) { c.LoadDeviceConnection(3, device, dpAll); }},
        {IO3DbPrinterProfilesConnection::IID, "DeletePrinterProfile",
         [](TObDbController& c) { c.DeletePrinterProfile(3); }},
        {IO3DbWorkstationsConnection::IID, "DeleteWorkstation", [](TObDbController& c) { c.DeleteWorkstation(3); }},
        {IO3DbLogConnection::IID, "DeleteLogMessages", [](TObDbController& c) { c.DeleteLogMessages(0, 0); }},
        {IO3DbStatisticsConnection::IID, "ClinicImageCount", [](TObDbController& c) { c.ClinicImageCount(1); }},
        {IO3DbReplicationConnection::IID, "Replication_DeleteImages",
         [](TObDbController& c) { c.Replication_DeleteImages(1, "17", TStringList()); }},
        {IO3DbReplicationV1Connection::IID, "Replication_UpdatePatient",
         [](TObDbController& c) { c.Replication_UpdatePatient(patient, false); }},
        {IO3DbReplicationV2Connection::IID, "Replication_GetPatients",
         [](TObDbController& c) {
             IntfPtr<IObDbDataSet> rows;
             c.Replication_GetPatients(1, rows);
         }},
        {IO3DbAddressBookConnection::IID, "AddressBookReserved1",
         [](TObDbController& c) { c.AddressBookReserved1(1, 2); }},
        {IO3DbDebugConnection::IID, "SwapPatientNames", [](TObDbController& c) { c.SwapPatientNames(1); }},
    };
}

// For each pair of profile and interface three things must agree: the result of GetInterface, the
// pointer it gives out, and whether the matching call gets through to the backend.
TEST_F(ObDbControllerTest, EachBackendProfileGetsExactlyItsInterfaces)
{
    for (P profile : {P::Firebird, P::SqlServer, P::Paradox, P::Xdb}) {
        SCOPED_TRACE(static_cast<int>(profile));
        TTestDbBackend& backend = OpenBackend(profile);
        const std::set<TGUID> offered = ProfileInterfaces(profile);
        // Passing null as the out pointer asks about support without fetching the interface.
        EXPECT_TRUE(controller->GetInterface(IObDbProperties::IID, nullptr));
        // The controller's own forwarding object, never the backend's.
        EXPECT_EQ(static_cast<IO3DbReadConnection*>(controller.get()),
                  controller->GetInterface<IO3DbReadConnection>().get());
        for (const TProbe& probe : Probes()) {
            SCOPED_TRACE(probe.Name);
            // The expected answer comes from the profile's own interface set, so a change to that
            // set changes the expectation here too.
            const bool has = offered.count(probe.IID) > 0;
            // Starts as null, so a refused request passes whether it leaves the pointer alone or
            // clears it.
            void* intf = nullptr;
            EXPECT_EQ(has, controller->GetInterface(probe.IID, &intf));
            EXPECT_EQ(has, intf != nullptr);
            // Cleared for each probe, so that front() is the first call this probe caused and not
            // a leftover of the previous one.
            backend.Calls.clear();
            probe.Call(*controller);
            // Without the interface the controller call must still return normally: an exception
            // would fail the test, and the call must not show up in the backend.
            EXPECT_EQ(has, !backend.Calls.empty() && backend.Calls.front() == probe.Name);
        }
        // The next OpenBackend frees this backend, so the reference must not be used beyond this
        // point.
        controller->SetConnected(false);
    }
}

TEST_F(ObDbControllerTest, WithoutAConnection)
{
    EXPECT_EQ("None", controller->GetDescription());
    EXPECT_FALSE(controller->IsConnected());
    EXPECT_FALSE(controller->SupportsTransactions());
    EXPECT_FALSE(controller->GetInterface(IObDbProperties::IID, nullptr));
    EXPECT_EQ("No database selected", MessageOf([&] { controller->SetConnected(true); }));
    // Closing with no backend set is accepted silently, unlike opening, which raises the error
    // above.
    controller->SetConnected(false);
    EXPECT_EQ("", controller->GetFilesRoot());
}

TEST_F(ObDbControllerTest, SettingTheConnection)
{
    TTestDbBackend& first = OpenBackend(P::Firebird);
    bool firstFreed = false;
    // The hook writes to a local variable, which works because the backend is destroyed within
    // this test, by the null passed to CheckDbProperties below.
    first.OnDestroy = [&] { firstFreed = true; };
    EXPECT_EQ("test database", controller->GetDescription());
    EXPECT_TRUE(controller->SupportsTransactions());

    // Null removes the current backend, and the reference first is invalid from here on. The flag
    // and the controller's own answers are all that may still be examined.
    controller->CheckDbProperties(nullptr);
    EXPECT_TRUE(firstFreed) << "the current connection is closed and freed";
    EXPECT_EQ(nullptr, controller->Connection());
    EXPECT_EQ("None", controller->GetDescription());

    auto withoutProperties = NewBackend(P::Firebird);
    // Takes one interface away from a profile that otherwise has it, to reach the check
    // CheckDbProperties makes on a new backend.
    withoutProperties->Withhold(IObDbProperties::IID);
    // Kept because the unique pointer is moved into the controller. It serves to compare addresses
    // after the exception.
    TTestDbBackend* raw = withoutProperties.get();
    EXPECT_EQ("Database '' does not support the DbProperties interface",
              MessageOf([&] { controller->CheckDbProperties(std::move(withoutProperties)); }));
    // The controller takes ownership before the check fails, so the exception does not give the
    // backend back to the caller.
    EXPECT_EQ(raw, controller->Connection()) << "the connection stays set";
}

TEST_F(ObDbControllerTest, PropertiesWorkWhileClosedAndEverythingElseAnswersEmpty)
{
    // SetBackend without opening: the properties below reach the backend directly, while the data
    // operations must stop at the controller.
    TTestDbBackend& backend = SetBackend(P::Firebird);
    controller->SetFilesRoot("/srv/orbenta");
    controller->SetDataVersion("2");
    EXPECT_EQ("/srv/orbenta", backend.GetFilesRoot());
    EXPECT_EQ("2", controller->GetDataVersion());
    EXPECT_TRUE(controller->HasExtPatID());
    EXPECT_FALSE(controller->CanChangePatientID());
    EXPECT_TRUE(controller->GetInterface(IO3DbReadConnection::IID, nullptr)) << "the backend has it";

    // Out arguments are cleared even though nothing is asked.
    std::string text = "old";
    // The out arguments start with values that are not empty, so that clearing is visible: "old"
    // must become empty text, 5 must become 0 and the data set must become null.
    int32_t number = 5;
    IntfPtr<IObDbDataSet> rows = MakeIntf<TTestDataSet>();
    TDbButtonSet set;
    EXPECT_FALSE(controller->ImageVersionExists(1, "17", 3, text));
    EXPECT_EQ("", text);
    EXPECT_EQ(nullptr, controller->ClinicsLoad());
    EXPECT_EQ(0, controller->GetClinicCount());
    EXPECT_EQ("", controller->GetDbVersion());
    controller->FindImages2D(rmFullRecord, 1, nullptr, rows);
    EXPECT_EQ(nullptr, rows);
    EXPECT_EQ(0, controller->AddressBookReserved2(1, number));
    EXPECT_EQ(0, number);
    text = "old";
    std::string second = "old";
    controller->Replication_Reserved2(1, 2, 0, 0, text, second);
    // The joined text can be empty only if both out arguments were cleared.
    EXPECT_EQ("", text + second);
    text = "old";
    EXPECT_FALSE(controller->GetSetting("Language", 1, text, 0));
    EXPECT_EQ("", text);
    EXPECT_FALSE(controller->LoadButtonSet(3, set));
    EXPECT_EQ(0, set.ButtonSetID);
    text = "old";
    controller->RestoreDeletedImage(1, "17", "5", true, 0, text);
    EXPECT_EQ("", text);
    EXPECT_EQ(0, controller->GetCountOfImagesBySavedDateRange(1, 0));
    // None of the operations above reached the closed backend. Reading and setting the properties
    // leaves no entry in this list either.
    EXPECT_TRUE(backend.Calls.empty());
}

TEST_F(ObDbControllerTest, OpenAnswersComeFromTheBackend)
{
    // The test backend answers texts with the name of the called method and numbers with 7. An
    // answer can so be traced to the backend call it came from, and told from the empty answer of
    // a closed controller.
    OpenBackend(P::Everything);
    std::string text;
    int32_t number = 0;
    EXPECT_TRUE(controller->ImageVersionExists(1, "17", 3, text));
    EXPECT_EQ("ImageVersionExists", text);
    EXPECT_EQ("GetDbVersion", controller->GetDbVersion());
    EXPECT_EQ(7, controller->AddressBookReserved2(1, number));
    EXPECT_EQ(7, number);
    TDbButtonSet set;
    EXPECT_TRUE(controller->LoadButtonSet(42, set));
    EXPECT_EQ(42, set.ButtonSetID) << "the controller gives the loaded set its ID";
    EXPECT_EQ("LoadButtonSet", set.Description);
}

TEST_F(ObDbControllerTest, ChecksBeforeWrites)
{
    // Paradox is chosen because an empty patient ID is refused here, while the Firebird profile in
    // the next test accepts one.
    TTestDbBackend& backend = OpenBackend(P::Paradox);
    TDbClinic clinic;
    clinic.Data()->ClinicID = 0;
    int32_t id = 5;
    EXPECT_EQ("Dentist ID cannot be 0", MessageOf([&] { controller->InsertClinic(clinic, false, id); }));
    // id was 5 before the call, so the out argument is cleared even when the check stops the
    // insert.
    EXPECT_EQ(0, id);
    EXPECT_EQ("Dentist ID cannot be 0", MessageOf([&] { controller->UpdateClinic(clinic); }));
    controller->InsertClinic(clinic, true, id);
    EXPECT_EQ(7, id) << "a new ID needs none of its own";

    TDbPatient patient;
    patient.Data().DentistID = 1;
    std::string patientID;
    int32_t photoDb = 0;
    // Flags of 0 leave the ID to the caller, and the record has none. With ipoBackendSuppliesID
    // the same record passes below, and the returned ID is the backend's.
    EXPECT_EQ("Patient ID cannot be empty",
              MessageOf([&] { controller->InsertPatient(patient, 0, patientID, photoDb); }));
    controller->InsertPatient(patient, ipoBackendSuppliesID, patientID, photoDb);
    EXPECT_EQ("InsertPatient", patientID);
    // Five writes were tried. The three refused ones are missing here, so the checks run before
    // the backend is touched.
    EXPECT_EQ((std::vector<std::string>{"InsertClinic", "InsertPatient"}), backend.Calls);
}

// Makes the insert that Paradox refuses, an empty patient ID with flags 0, on a backend that has
// external patient IDs. The ID then comes back from the backend, and the controller stamps the
// changed time into the caller's own record.
TEST_F(ObDbControllerTest, ABackendWithExternalPatientIDsMakesItsOwnPatientID)
{
    OpenBackend(P::Firebird);
    TDbPatient patient;
    patient.Data().DentistID = 1;
    std::string patientID;
    int32_t photoDb = 0;
    controller->InsertPatient(patient, 0, patientID, photoDb);
    EXPECT_EQ("InsertPatient", patientID);
    EXPECT_NE(0, patient.Data().ChangedDate) << "the changed time is set";
}

// An image write goes through a check of the IDs, the preparation of the record and then the
// backend call. A failure in the check or in the backend leaves as an EDbImageException that
// carries the clinic, patient and image IDs.
TEST_F(ObDbControllerTest, ImageWritesPrepareTheRecordAndNameItOnFailure)
{
    TTestDbBackend& backend = OpenBackend(P::Firebird);
    TDbImage2D image(nullptr);
    image.SetClinicId(0);
    std::string id, guid;
    int32_t vnumber = 0;
    try {
        // The clinic check runs inside the part whose errors are wrapped, so its message gets the
        // prefix of the insert as well.
        controller->InsertImage2D(image, false, 0, id, guid, vnumber);
        FAIL();
    } catch (const EDbImageException& e) {
        EXPECT_EQ("Error inserting image. \r\n\r\nDentist ID cannot be 0", e.Message);
    }
    image.SetClinicId(2);
    image.SetPatientId("17");
    // The ID is stored padded with blanks. The exception must give it back unchanged, although
    // messages to the user show a shorter form.
    image.SetImageId("v         5");
    controller->InsertImage2D(image, false, ifTouchPatient | ifSetCreatedTime, id, guid, vnumber);
    controller->InsertImage2D(image, true, ifRecomputeStatus, id, guid, vnumber);
    // Two entries for three inserts: the one with clinic ID 0 left none, so the check comes before
    // the preparation. The digits differ because the two calls passed different flags and a
    // different bool.
    EXPECT_EQ((std::vector<std::string>{"insert 1111", "insert 0011"}), Preparations(image));
    EXPECT_EQ("InsertImage2D", id);
    EXPECT_EQ("GUID", guid);
    EXPECT_EQ(7, vnumber);

    controller->UpdateImage2D(image, false, true, false);
    EXPECT_EQ("update 10", Preparations(image).back());

    // A queued failure is used up by the next backend call, so it hits this insert and nothing
    // later.
    backend.Failures.push_back([] { throw Exception("disk full"); });
    try {
        controller->InsertImage2D(image, false, 0, id, guid, vnumber);
        FAIL();
    } catch (const EDbImageException& e) {
        EXPECT_EQ("Error inserting image. \r\n\r\ndisk full", e.Message);
        EXPECT_EQ(2, e.ClinicID);
        EXPECT_EQ("17", e.PatientID);
        EXPECT_EQ("v         5", e.ImageID);
    }
    // id still held the answer of the earlier insert, so empty text here shows that the failed
    // call cleared it.
    EXPECT_EQ("", id) << "a failed call leaves its out arguments empty";

    // Created after the inserts, so that the log it collects holds the line of the delete alone
    // and the exact count below works.
    TCoreTestDouble core;
    backend.Failures.push_back([] { throw Exception("row locked by the server"); });
    try {
        controller->DeleteImage2D(2, "17", "5", 0);
        FAIL();
    } catch (const EDbImageException& e) {
        // A failed delete keeps the cause out of its message, while a failed insert appends it.
        // The log line checked next is where the cause can be found.
        EXPECT_EQ("Error deleting image", e.Message);
        EXPECT_EQ("5", e.ImageID);
    }
    ASSERT_EQ(1u, core.Logs().size()) << "the hidden message still goes to the database log";
    EXPECT_EQ("Delete image 2-17-5 failed: row locked by the server", core.Logs()[0].Text);
}

TEST_F(ObDbControllerTest, UserLogRecordsOfPatientsAndImages)
{
    TTestDbBackend& backend = OpenBackend(P::Everything);
    ASSERT_TRUE(LogStorage->IsDatabaseLog());
    TDbPatient patient;
    patient.Data().DentistID = 3;
    patient.Data().PatientID = "P1";
    patient.Data().PatientSrcID = "LINK1";
    std::string id;
    int32_t number = 0;
    // The record asks for "P1", but the backend answers "InsertPatient" as the ID. The log has to
    // use the answer, as the first expected row shows.
    controller->InsertPatient(patient, 0, id, number);
    controller->DeletePatient(3, "P9", "LINK9");
    TDbImage2D image(nullptr);
    image.SetClinicId(3);
    image.SetPatientId("P1");
    std::string guid;
    controller->InsertImage2D(image, false, 0, id, guid, number);
    // One ID change writes two records, one under the old ID and one under the new, so that the
    // change can be found from either side.
    controller->UpdatePatientID(3, "P1", "P2");

    struct TRow {
        int32_t Kind;
        std::string PatientKey, PatientId, ImageKey;
        int32_t ImageNo;
    };
    // Four writes give five rows. For inserting and deleting a patient, PatientId carries the
    // link, such as LINK1. The image row and the ID change were given no link, so PatientKey and
    // PatientId both hold the patient ID.
    const std::vector<TRow> expected = {
        {ulkAddPatient, "InsertPatient", "LINK1", "", 0},
        {ulkDeletePatient, "P9", "LINK9", "", 0},
        {ulkAddImage, "P1", "P1", "InsertImage2D", 7},
        {ulkPatientIdChangeFrom, "P1", "P1", "", 0},
        {ulkPatientIdChangeTo, "P2", "P2", "", 0},
    };
    // A fatal check, because the loop below indexes the recorded messages by the size of the
    // expected list.
    ASSERT_EQ(expected.size(), backend.LogMessages.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const TDbLogMessage& m = backend.LogMessages[i];
        EXPECT_EQ(expected[i].Kind, m.Kind);
        EXPECT_EQ(3, m.ClinicId);
        EXPECT_EQ(expected[i].PatientKey, m.PatientKey);
        EXPECT_EQ(expected[i].PatientId, m.PatientId);
        EXPECT_EQ(expected[i].ImageKey, m.ImageKey);
        EXPECT_EQ(expected[i].ImageNo, m.ImageNo);
    }
}

// Follows where the user log goes as connections open and close: to the database if the backend
// has a log table, otherwise to files under the files root. It ends with an opening that has to be
// undone because the log cannot be set up.
TEST_F(ObDbControllerTest, TheUserLogGoesToTheDatabaseOrToFilesInTheServerFolder)
{
    OpenBackend(P::Firebird);
    EXPECT_TRUE(LogStorage->IsDatabaseLog());
    controller->SetConnected(false);
    EXPECT_FALSE(LogStorage->IsDatabaseLog());

    // Paradox keeps no log table: monthly files in the "Logs" folder of the server folder.
    TTestDbBackend& paradox = OpenBackend(P::Paradox);
    EXPECT_TRUE(controller->IsConnected());
    EXPECT_FALSE(LogStorage->IsDatabaseLog());
    LogPatientOpened(1, {"17", "17"});
    // is_empty raises an error for a missing folder, so this line checks both that "Logs" was
    // created and that the logged opening left something in it.
    EXPECT_FALSE(std::filesystem::is_empty(server.Path() / "Logs"));
    controller->SetConnected(false);

    const std::string missing = server.PathOf("gone");
    // The path lies inside the temporary folder but is not created. The backend itself could open,
    // yet there is no place for the log files.
    paradox.SetFilesRoot(missing);
    EXPECT_EQ("server folder does not exist: " + missing, MessageOf([&] { controller->SetConnected(true); }));
    EXPECT_FALSE(controller->IsConnected()) << "the controller closes again";
    // The backend's own state is checked beside the controller's, so that a failed opening does
    // not leave a connection open underneath.
    EXPECT_FALSE(paradox.IsConnected());
    EXPECT_FALSE(controller->GetInterface<IO3DbReadConnection>() == nullptr);
    EXPECT_FALSE(controller->ClinicExists(1)) << "nothing is cached while closed";
}

// ---- the retry loop ----

std::function<void()> LockError() { return [] { throw EObDbLockError("record locked"); }; }
// Returns an action that throws when it is run, so one copy in the queue makes one backend call
// fail. The exception type decides the path through the retry loop: this one leads to a reconnect,
// EObDbLockError to a wait and another try.
std::function<void()> LostConnection() { return [] { throw EDbConnectionError("connection lost"); }; }

// A lock error is retried after 500 ms up to three times before the user is asked, and a lost
// connection is reconnected once before the user is asked. Other storage errors ask at once, and
// exceptions of other types leave the loop without a question.
TEST_F(ObDbControllerTest, RetryLoopOfPatientUpdates)
{
    struct TCase {
        const char* Name;
        std::vector<std::function<void()>> Failures;
        // The answer given to every message box of the case, so Yes keeps retrying until the queue
        // of failures is empty.
        TModalResult Answer;
        std::string Raised;            // the message that leaves the loop; empty on success
        std::vector<int64_t> Waits;
        size_t Boxes;
        size_t Updates;                // calls that reached the backend
    };
    const std::vector<int64_t> threeWaits{500, 500, 500};
    // In the case of eight lock errors, tries 1 to 4 fail with three waits and a first box. Yes
    // starts the count again, tries 5 to 8 fail with three more waits and a second box, and try 9
    // succeeds. That makes six waits, two boxes and nine updates. The try after a Yes follows
    // without a wait.
    const TCase cases[] = {
        {"three lock errors are retried silently", {LockError(), LockError(), LockError()}, mrNo, "", threeWaits, 0, 4},
        {"the fourth asks; Yes retries", {LockError(), LockError(), LockError(), LockError()}, mrYes, "", threeWaits, 1, 5},
        {"the fourth asks; No gives up", {LockError(), LockError(), LockError(), LockError()}, mrNo, "record locked",
         threeWaits, 1, 4},
        {"after a Yes the count starts again",
         {LockError(), LockError(), LockError(), LockError(), LockError(), LockError(), LockError(), LockError()},
         mrYes, "", {500, 500, 500, 500, 500, 500}, 2, 9},
        {"a lost connection is reconnected and repeated without asking", {LostConnection()}, mrNo, "", {}, 0, 2},
        {"lost again after the reconnect asks; Yes reconnects", {LostConnection(), LostConnection()}, mrYes, "", {},
         1, 3},
        {"lost again and No", {LostConnection(), LostConnection()}, mrNo, "connection lost", {}, 1, 2},
        {"another storage error asks",
         {[] { throw EDbRecordDoesNotExistError("patient gone"); }}, mrNo, "patient gone", {}, 1, 1},
        {"other errors pass unchanged", {[] { throw Exception("bad value"); }}, mrYes, "bad value", {}, 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestDbBackend& backend = OpenBackend(P::Firebird);
        // The recorder and the core double live for one case, so boxes and log lines are counted
        // from zero each time.
        TMessageBoxRecorder boxes(c.Answer);
        TCoreTestDouble core;
        // waits belongs to the fixture and would otherwise still hold the pauses of the previous
        // case.
        waits.clear();
        backend.Failures.assign(c.Failures.begin(), c.Failures.end());
        TDbPatient patient;
        patient.Data().DentistID = 1;
        patient.Data().PatientID = "v        17";
        const std::string raised = MessageOf([&] { controller->UpdatePatient(patient, 0, false); });
        // MessageOf reports "<no exception>" when nothing is thrown, so the empty text of a
        // successful case is translated to that.
        EXPECT_EQ(c.Raised.empty() ? "<no exception>" : c.Raised, raised);
        EXPECT_EQ(c.Waits, waits);
        EXPECT_EQ(c.Boxes, boxes.Count());
        size_t updates = 0;
        // Counted by name, so that other calls the backend may record, such as those for the user
        // log, do not disturb the number.
        for (const std::string& call : backend.Calls) updates += call == "UpdatePatient";
        EXPECT_EQ(c.Updates, updates);
        if (boxes.Count() > 0) {
            const TMessageDlgRequest box = boxes.Boxes()[0];
            EXPECT_EQ(TMsgDlgType::mtError, box.DlgType);
            EXPECT_EQ(mbYesNo, box.Buttons);
            // The padded ID "v        17" appears as "v17" behind the clinic number, without its
            // blanks.
            EXPECT_NE(std::string::npos, box.Text.find("Failed to Update patient 1-v17\r\n\r\n")) << box.Text;
            // The ending is ten characters long, four for the two line breaks and six for
            // "Retry?".
            EXPECT_EQ("\r\n\r\nRetry?", box.Text.substr(box.Text.size() - 10));
        }
        // The cases with waits are those with lock errors, and there the first log line must name
        // the cause of the retry.
        if (!c.Waits.empty()) {
            const auto logs = core.Logs();
            ASSERT_FALSE(logs.empty());
            EXPECT_EQ("Lock error==>retry (record locked)", logs[0].Text);
            EXPECT_EQ(lcDatabase, logs[0].Category);
        }
        controller->SetConnected(false);
    }
}

TEST_F(ObDbControllerTest, AReconnectOpensTheBackendAgain)
{
    TTestDbBackend& backend = OpenBackend(P::Firebird);
    // Set to No, so that an unexpected question would end the update with an error instead of
    // being retried unnoticed.
    TMessageBoxRecorder boxes(mrNo);
    // Opening the backend has already recorded its own operations. They are dropped so that only
    // the reconnect is compared.
    backend.DatabaseOps.clear();
    backend.Failures.push_back(LostConnection());
    TDbPatient patient;
    patient.Data().DentistID = 1;
    patient.Data().PatientID = "17";
    controller->UpdatePatient(patient, 0, true);
    EXPECT_EQ(0u, boxes.Count());
    EXPECT_TRUE(controller->IsConnected());
    EXPECT_TRUE(LogStorage->IsDatabaseLog()) << "the user log is installed again";
    std::vector<std::string> ops;
    // Other database operations are skipped. What matters is that the old connection is closed
    // before the new one is opened, once each.
    for (const std::string& op : backend.DatabaseOps)
        if (op == "open" || op == "close") ops.push_back(op);
    EXPECT_EQ((std::vector<std::string>{"close", "open"}), ops);
}

TEST_F(ObDbControllerTest, AnImageUpdateThatGivesUpNamesTheImage)
{
    TTestDbBackend& backend = OpenBackend(P::Firebird);
    TMessageBoxRecorder boxes(mrNo);
    // Three lock errors are retried silently and the fourth brings the box, which is answered No.
    for (int i = 0; i < 4; ++i) backend.Failures.push_back(LockError());
    TDbImage2D image(nullptr);
    image.SetClinicId(1);
    image.SetPatientId("17");
    image.SetImageId("v         5");
    try {
        controller->UpdateImage2D(image, true, false, false);
        FAIL();
    } catch (const EDbImageException& e) {
        EXPECT_EQ("Error updating image\r\n\r\nrecord locked", e.Message);
        // The exception keeps the ID as stored, while the box checked below shows it as "v5"
        // behind clinic and patient.
        EXPECT_EQ("v         5", e.ImageID);
    }
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_NE(std::string::npos, boxes.Boxes()[0].Text.find("Failed to Update image 1-17-v5")) << boxes.Boxes()[0].Text;
}

// Calls with more than forwarding, beside the probes of the plain forwarders.
std::vector<TProbe> WriteProbes()
{
    // Static for the same reason as in Probes(): the lambdas have no captures and run later.
    static TDbPatient patient;
    static TDbImage2D image(nullptr);
    static TDbWorkstation workstation;
    static TDbAssignment assignment;
    // Clinic and patient IDs are filled in so that the checks before writes let the calls through
    // to the backend.
    patient.Data().DentistID = 1;
    patient.Data().PatientID = "17";
    image.SetClinicId(1);
    image.SetPatientId("17");
    return {
        {IO3DbInsertConnection::IID, "InsertPatient",
         [](TObDbController& c) {
             std::string id;
             int32_t photoDb = 0;
             c.InsertPatient(patient, 0, id, photoDb);
         }},
        {IO3DbInsertConnection::IID, "InsertImage2D",
         [](TObDbController& c) {
             std::string id, guid;
             int32_t vnumber = 0;
             c.InsertImage2D(image, false, 0, id, guid, vnumber);
         }},
        {IO3DbUpdateConnection::IID, "UpdatePatient", [](TObDbController& c) { c.UpdatePatient(patient, 0, false); }},
        {IO3DbDeleteConnection::IID, "DeletePatient", [](TObDbController& c) { c.DeletePatient(1, "17", "L17"); }},
        {IO3DbDeleteConnection::IID, "DeleteImage2D", [](TObDbController& c) { c.DeleteImage2D(1, "17", "5", 0); }},
        {IO3DbFindImages::IID, "FindPatients",
         [](TObDbController& c) {
             IntfPtr<IObDbDataSet> rows;
             // The call takes ownership of the filter, so each run of the probe builds its own.
             auto filter = std::make_unique<TPatientsSelectFilter>();
             filter->AddPatientID("17");
             c.FindPatients(1, std::move(filter), rows);
         }},
        {IO3DbWorkstationsConnection::IID, "InsertWorkstation",
         [](TObDbController& c) {
             int32_t id = 0;
             c.InsertWorkstation(workstation, id);
         }},
        {IO3DbMxSettingsConnection::IID, "UpdateAssignment",
         [](TObDbController& c) { c.UpdateAssignment(assignment); }},
    };
}

// Lets the first backend call of each operation lose its connection and expects the controller to
// close, open and repeat it without a question. A new controller operation with its own path to
// the backend belongs in one of the two probe lists, or this rule goes unchecked for it.
TEST_F(ObDbControllerTest, EveryOperationReconnectsALostConnectionAndRunsAgain)
{
    std::vector<TProbe> probes = Probes();
    for (TProbe& probe : WriteProbes()) probes.push_back(std::move(probe));
    TMessageBoxRecorder boxes(mrNo);
    for (const TProbe& probe : probes) {
        SCOPED_TRACE(probe.Name);
        // The profile with all interfaces is needed, since a call whose interface is not offered
        // would not reach the backend and could not lose the connection.
        TTestDbBackend& backend = OpenBackend(P::Everything);
        backend.DatabaseOps.clear();
        backend.Failures.push_back(LostConnection());
        EXPECT_EQ("<no exception>", MessageOf([&] { probe.Call(*controller); }));
        // Counted by name, because writes such as InsertPatient are followed by a user-log record
        // that may be listed too.
        const auto calls = std::count(backend.Calls.begin(), backend.Calls.end(), std::string(probe.Name));
        EXPECT_EQ(2, calls) << "the lost call and the same call again";
        std::vector<std::string> ops;
        for (const std::string& op : backend.DatabaseOps)
            if (op == "open" || op == "close") ops.push_back(op);
        EXPECT_EQ((std::vector<std::string>{"close", "open"}), ops);
        EXPECT_TRUE(controller->IsConnected());
        EXPECT_TRUE(LogStorage->IsDatabaseLog()) << "the user log is installed again";
        controller->SetConnected(false);
    }
    // One recorder covers all probes, so a single question anywhere in the loop shows up here.
    EXPECT_EQ(0u, boxes.Count());
}

// A delete repeated after a lost connection that finds its record gone was done by the broken run
// (only the reply to its commit was lost); a missing record without a lost connection stays an error.
TEST_F(ObDbControllerTest, ADeleteRepeatedAfterALostConnectionThatFindsItsRecordGoneIsDone)
{
    const std::function<void()> gone = [] { throw EDbRecordDoesNotExistError("not found"); };
    struct TCase {
        const char* Name;
        std::vector<std::function<void()>> Failures;
        std::string Image;    // what deleting the image raises
        std::string Patient;  // what deleting the patient raises
    };
    // In the first case the first delete loses the connection, and the repeat after the reconnect
    // reports a missing record, which counts as success. In the second case nothing was lost, so
    // the same report is an error. The image delete wraps it in its general message and the
    // patient delete passes it on unchanged.
    const TCase cases[] = {
        {"lost, then gone", {LostConnection(), gone}, "<no exception>", "<no exception>"},
        {"gone at once", {gone}, "Error deleting image", "not found"},
    };
    TMessageBoxRecorder boxes(mrNo);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestDbBackend& backend = OpenBackend(P::Firebird);
        backend.Failures.assign(c.Failures.begin(), c.Failures.end());
        EXPECT_EQ(c.Image, MessageOf([&] { controller->DeleteImage2D(1, "17", "5", 4); }));
        // The image delete has used up the queue, so it is filled again for the patient delete.
        backend.Failures.assign(c.Failures.begin(), c.Failures.end());
        EXPECT_EQ(c.Patient, MessageOf([&] { controller->DeletePatient(1, "17", "L17"); }));
        controller->SetConnected(false);
    }
    EXPECT_EQ(0u, boxes.Count());
}

// Tells a connection that was lost from one that was closed on purpose. After a failed reconnect
// each further operation tries to open again and raises the error if it cannot, whereas after
// SetConnected(false) operations answer empty.
TEST_F(ObDbControllerTest, AConnectionThatCannotBeMadeAgainIsTriedAtTheNextOperation)
{
    TTestDbBackend& backend = OpenBackend(P::Firebird);
    backend.DatabaseOps.clear();
    backend.Failures.push_back(LostConnection());
    // Unlike the queued failures this one stays in force until it is reset, so both calls below
    // fail to open.
    backend.OpenFailure = [] { throw EDbConnectionError("server unreachable"); };
    // The error of the failed reopening reaches the caller, not the "connection lost" that started
    // it.
    EXPECT_EQ("server unreachable", MessageOf([&] { controller->ClinicExists(1); }));
    EXPECT_FALSE(controller->IsConnected());
    EXPECT_FALSE(LogStorage->IsDatabaseLog());
    EXPECT_EQ("server unreachable", MessageOf([&] { controller->ClinicExists(1); }))
        << "a lost connection is never answered with an empty result";

    backend.OpenFailure = nullptr;
    backend.Calls.clear();
    EXPECT_TRUE(controller->ClinicExists(1));
    // One call is enough: the controller opens the connection first and then runs the operation,
    // so nothing has to be repeated.
    EXPECT_EQ((std::vector<std::string>{"ClinicExists"}), backend.Calls);
    EXPECT_TRUE(controller->IsConnected());

    // Closed by the program, the controller answers empty and does not reconnect.
    controller->SetConnected(false);
    backend.Calls.clear();
    EXPECT_FALSE(controller->ClinicExists(1));
    EXPECT_TRUE(backend.Calls.empty());
    EXPECT_FALSE(controller->IsConnected());
}

// The user-log record is written after the data. If that fails, the write must still count as
// done: its out arguments are kept, it is not repeated, nobody is asked, and the failure goes to
// the program log.
TEST_F(ObDbControllerTest, AFailingUserLogNeverFailsACommittedWrite)
{
    const std::function<void()> logFailure = [] { throw EObDbException("log table locked"); };
    struct TCase {
        const char* Name;
        std::function<void(TObDbController&)> Write;
    };
    const TCase cases[] = {
        {"InsertImage2D",
         [](TObDbController& c) {
             TDbImage2D image(nullptr);
             image.SetClinicId(1);
             image.SetPatientId("17");
             std::string id, guid;
             int32_t vnumber = 0;
             c.InsertImage2D(image, false, 0, id, guid, vnumber);
             // The out arguments must hold the backend's answers although the log failed. A caller
             // left without the new ID could not refer to the stored image.
             EXPECT_EQ("InsertImage2D", id);
             EXPECT_EQ(7, vnumber);
         }},
        {"InsertPatient",
         [](TObDbController& c) {
             TDbPatient patient;
             patient.Data().DentistID = 1;
             std::string id;
             int32_t photoDb = 0;
             c.InsertPatient(patient, ipoBackendSuppliesID, id, photoDb);
             EXPECT_EQ("InsertPatient", id);
         }},
        {"DeletePatient", [](TObDbController& c) { c.DeletePatient(1, "17", "L17"); }},
        {"UpdatePatientID", [](TObDbController& c) { c.UpdatePatientID(1, "17", "18"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestDbBackend& backend = OpenBackend(P::Everything);
        // Yes is the revealing answer: if the log failure got into a retry question, the write
        // would run again and be counted twice.
        TMessageBoxRecorder boxes(mrYes);
        TCoreTestDouble core;
        // The queue is used up one entry per backend call. The empty action lets the write itself
        // pass and the second entry fails the log record that follows it.
        backend.Failures = {[] {}, logFailure};
        EXPECT_EQ("<no exception>", MessageOf([&] { c.Write(*controller); }));
        EXPECT_EQ(1, std::count(backend.Calls.begin(), backend.Calls.end(), std::string(c.Name)))
            << "written once";
        EXPECT_EQ(0u, boxes.Count());
        bool logged = false;
        // Searches all lines, because the position of the message among other log output is not
        // fixed.
        for (const auto& entry : core.Logs())
            logged |= entry.Text == "Writing the user log failed: log table locked";
        EXPECT_TRUE(logged);
        controller->SetConnected(false);
    }
}

// An insert shares the three silent retries with the updates but has no question of its own: the
// fourth lock error goes to the caller as an EDbImageException.
TEST_F(ObDbControllerTest, LockErrorsOfAnImageInsertAreRetriedWithoutAsking)
{
    TTestDbBackend& backend = OpenBackend(P::Firebird);
    TMessageBoxRecorder boxes(mrYes);
    TDbImage2D image(nullptr);
    image.SetClinicId(1);
    image.SetPatientId("17");
    std::string id, guid;
    int32_t vnumber = 0;
    backend.Failures = {LockError(), LockError(), LockError()};
    controller->InsertImage2D(image, false, 0, id, guid, vnumber);
    EXPECT_EQ("InsertImage2D", id);
    // One pause for each of the three failures, and the fourth try succeeds.
    EXPECT_EQ((std::vector<int64_t>{500, 500, 500}), waits);

    // The fourth passes on; the caller asks its own question.
    backend.Calls.clear();
    backend.Failures = {LockError(), LockError(), LockError(), LockError()};
    try {
        controller->InsertImage2D(image, false, 0, id, guid, vnumber);
        FAIL();
    } catch (const EDbImageException& e) {
        EXPECT_EQ("Error inserting image. \r\n\r\nrecord locked", e.Message);
    }
    // The first try and three retries make four calls, and the last error ends the insert.
    EXPECT_EQ(4, std::count(backend.Calls.begin(), backend.Calls.end(), std::string("InsertImage2D")));
    EXPECT_EQ(0u, boxes.Count());
}

// Destroying the controller must do what SetConnected(false) does, closing the backend and taking
// the user log off the database, and then free the backend.
TEST_F(ObDbControllerTest, DestructionClosesAndFreesTheBackend)
{
    TTestDbBackend& backend = OpenBackend(P::Firebird);
    std::vector<std::string> ops;
    // Copies the operations while the backend is being destroyed. After reset() the reference is
    // invalid, so they could not be read from it any more.
    backend.OnDestroy = [&] { ops = backend.DatabaseOps; };
    controller.reset();
    // The last operation recorded before the backend went away is the close, so it was not freed
    // with its connection still open.
    EXPECT_EQ("close", ops.back());
    EXPECT_FALSE(LogStorage->IsDatabaseLog());
}

}  // namespace
}  // namespace orbenta
