// The cloud-analysis queue over an in-memory store of image records and the scripted service:
// adding and claiming images, the back-off table under a clock of the test's own, another
// workstation's claim, results brought to storage or to the open patient, deleting a patient
// while its image is in the link, and deactivation.
#include <gtest/gtest.h>

#include <map>

#include "cloud/secondopinion/SoUploadManager.h"
#include "cloud/secondopinion/tests/SoLinkTestSupport.h"
#include "imaging/ui/DibDrawing.h"
#include "model/records/PhotoData.h"

namespace orbenta {
namespace {

using so_test::QueryPath;
using so_test::Reply;
using D = TSecondOpinionDataState;
using L = TSecondOpinionLinkState;

// A TDateTime counts days, so times are shifted by fractions of one: clock + 31 * Second is 31
// seconds later.
constexpr double Second = 1.0 / (24 * 60 * 60);

// The stored image records of one patient, with the image's encoded data.
class TImageStore final : public THvxInterfacedObject, public IO3DbReadConnection, public IO3DbUpdateConnection {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        // One object serves both connections. The read interface is tried first, and the result of
        // the second attempt is the answer for an interface neither knows.
        if (QueryInterfaceOf<IO3DbReadConnection>(this, iid, obj) == S_OK) return S_OK;
        return QueryInterfaceOf<IO3DbUpdateConnection>(this, iid, obj);
    }
    struct TStored {
        std::unique_ptr<TPhotoData> Record = TPhotoData::CreateEmpty(nullptr);
        std::vector<uint8_t> Data;
        int32_t Format = 1;
    };
    // Keyed by the image id alone, so two patients cannot have images with the same id here.
    // SelectImage2D compares the patient id separately.
    std::map<std::string, TStored> Images;
    std::map<std::string, std::string> Patients;  // id -> link id
    // Counts the calls of UpdateImage2D, which lets a test tell how often the manager wrote to
    // storage.
    int Updates = 0;

    void SelectImage2D(int32_t, const std::string& PatientID, const std::string& ImageID, TDbImage2D& Image,
                       uint8_t ReadMask) override
    {
        const auto found = Images.find(ImageID);
        // An image of another patient is treated like a missing one.
        if (found == Images.end() || found->second.Record->PatientId != PatientID) throw Exception("no such image");
        // The caller receives the values in its own image object, so what it changes there reaches
        // the store only through UpdateImage2D.
        Image.PhotoData().Assign(*found->second.Record);
        // Without rmImageData in the mask the caller gets the record but no pixel data, and no
        // block is allocated.
        if ((ReadMask & rmImageData) == 0) return;
        const std::vector<uint8_t>& data = found->second.Data;
        // Each read makes a new block and hands it over with the blob. The store keeps its own
        // bytes, so the same image can be loaded again for a later attempt.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, data.size());
        std::copy(data.begin(), data.end(), static_cast<uint8_t*>(GlobalLock(block)));
        GlobalUnlock(block);
        TDbImageBlob blob;
        blob.Kind = DbBlobImage;
        blob.Handle = block;
        blob.Size = static_cast<int32_t>(data.size());
        blob.Format = found->second.Format;
        Image.SetImageBitmap(blob);
    }
    void UpdateImage2D(TDbImage2D& Image, bool, bool, bool) override
    {
        // An id that was never stored makes at() throw, so an update cannot create an image by
        // accident.
        TStored& stored = Images.at(Image.GetImageId());
        stored.Record->Assign(Image.PhotoData());
        // The stamp uses the real clock, not the test's, and goes on the stored record alone.
        // CheckIfImageHasChanged compares this time with the one in the caller's copy.
        stored.Record->ChangedTime = Now();
        ++Updates;
    }
    bool SelectPatient(int32_t ClinicID, const std::string& PatientID, TDbPatient& Patient, bool) override
    {
        const auto found = Patients.find(PatientID);
        // Patient is left untouched when the id is unknown; the queue turns this answer into its
        // "not found" error.
        if (found == Patients.end()) return false;
        Patient.Data().DentistID = ClinicID;
        Patient.Data().PatientID = PatientID;
        Patient.Data().PatientSrcID = found->second;
        return true;
    }
    // Refers to the live stored record, not a copy, so a test can both check what the manager
    // wrote and change the record behind its back.
    TSecondOpinionData& Analysis(const std::string& ImageId) { return *Images.at(ImageId).Record->SecondOpinion; }

    std::string GetDbVersion() override { return "1.6"; }
    // Reads that the queue is not expected to make throw, so such a call shows up instead of
    // passing with empty data.
    IntfPtr<IObDbDataSet> ClinicsLoad() override { throw Exception("not here"); }
    void ClinicLoad(int32_t, TDbClinic&) override { throw Exception("not here"); }
    int32_t GetClinicCount() override { return 1; }
    IntfPtr<IObDbDataSet> SelectPatientList(int32_t) override { throw Exception("not here"); }
    bool PatientExists(int32_t, const std::string& PatientID) override { return Patients.count(PatientID) > 0; }
    bool ClinicExists(int32_t) override { return true; }
    bool ImageExists(int32_t, const std::string&, const std::string& ImageID) override { return Images.count(ImageID) > 0; }
    bool ImageVersionExists(int32_t, const std::string&, int32_t, std::string&) override { return false; }
    IntfPtr<IObDbDataSet> SelectPatientImages2D(int32_t, const std::string&, uint8_t) override { throw Exception("not here"); }
    void UpdateClinic(TDbClinic&) override {}
    void UpdatePatient(TDbPatient&, uint8_t, bool) override {}
    void UpdatePatientChangedDate(int32_t, const std::string&) override {}
};

// Connects the manager to the store and to a patient the test may open. While Open is null the
// manager finds clinic 0 and no patient, so results go to storage; once it is set they go to that
// patient's record. Open is not owned.
class TQueueHost final : public ISoUploadHost {
public:
    explicit TQueueHost(TImageStore& Store) : store_(Store) {}
    // The returned pointer takes part in the store's reference count, so the store itself has to
    // be held by an IntfPtr, as the fixture does.
    IntfPtr<IO3DbReadConnection> ReadConnection() override { return IntfPtr<IO3DbReadConnection>(&store_); }
    IntfPtr<IO3DbUpdateConnection> UpdateConnection() override { return IntfPtr<IO3DbUpdateConnection>(&store_); }
    int32_t OpenClinicId() override { return Open ? 3 : 0; }
    TPatientData* OpenPatient() override { return Open; }
    std::string WorkstationName() override { return "WS-A"; }
    bool CheckIfImageHasChanged(TDbImage2D& Current, TDbImage2D& Stored) override
    {
        // Stored is an output: it is filled with a fresh full read, whatever the comparison then
        // says.
        store_.SelectImage2D(3, Current.GetPatientId(), Current.GetImageId(), Stored, rmFullRecord);
        // Any difference counts, not just a later time, and a stored time of 0 means no known
        // change.
        return Stored.GetChangedTime() != 0 && Stored.GetChangedTime() != Current.GetChangedTime();
    }
    TPatientData* Open = nullptr;

private:
    TImageStore& store_;
};

// Runs the real manager and link against the in-memory store and the scripted service. A test
// moves the work on by hand: AddImage claims an image and starts it if the link is free, LinkRests
// lets the link finish, and ProcessQueue then takes over its result and starts the next due item.
// Moving clock decides what is due.
class SoUploadManagerTest : public so_test::SoLinkTest {
protected:
    SoUploadManagerTest()
    {
        store = MakeIntf<TImageStore>();
        store->Patients["P1"] = "K-7";
        host = std::make_unique<TQueueHost>(*store);
        manager = std::make_unique<TSecondOpinionUploadManager>(*host);
        // The function reads the member on each call, so a test moves the manager's time simply by
        // assigning clock.
        manager->Clock = [this] { return clock; };
        manager->OnError = [this](TSecondOpinionUploadManager&, const std::string& Text) { errors.push_back(Text); };
        manager->SetActive(true);
    }
    // The manager's error handler writes to errors, which is declared after the manager and would
    // be destroyed before it. Resetting the manager here ends it while errors, the host and the
    // store all exist.
    ~SoUploadManagerTest() override { manager.reset(); }

    // A stored gray image of the patient, with a gray thumbnail.
    TPhotoData& StoreImage(const std::string& Id, int32_t VNumber, D State = D::sodastNone,
                           const std::string& Workstation = "")
    {
        // Creates the entry or reuses one with the same id, whose fields set below are then
        // overwritten.
        TImageStore::TStored& stored = store->Images[Id];
        stored.Record->ClinicId = 3;
        stored.Record->PatientId = "P1";
        stored.Record->ImageId = Id;
        stored.Record->VNumber = VNumber;
        stored.Record->CreatedTime = EncodeDate(2024, 3, 1);
        // Must not be 0, since a stored time of 0 would make CheckIfImageHasChanged report no
        // change.
        stored.Record->ChangedTime = EncodeDate(2024, 3, 2);
        stored.Record->SecondOpinion->State = State;
        stored.Record->SecondOpinion->WorkStation = Workstation;
        stored.Data = so_test::GrayJpeg();
        // The reference stays valid when more images are stored, because std::map does not move
        // its entries.
        return *stored.Record;
    }
    bool Add(const std::string& Id, bool Force = false, bool Retry = false)
    {
        // The number is looked up in the store, so the image has to be stored first; otherwise
        // at() throws before the manager is called.
        return manager->AddImage(3, "P1", Force, Retry, store->Images.at(Id).Record->VNumber, Id, "K-7");
    }
    bool LinkRests()
    {
        // Processes events while it waits. Afterwards the item is still in the queue, and
        // ProcessQueue has to be called to take the result over.
        return orbenta::testing::ProcessEventsUntil([&] { return !manager->Link().IsBusy(); });
    }
    // Counts all queries since the service started, so tests compare with a number taken
    // beforehand.
    size_t Queries() const { return service.Requests("GET", QueryPath).size(); }

    // Starts at the real time: the analysis link measures how long an image waits with the real
    // clock, from the times the manager stamps with this one (a fixed day became a day past).
    TDateTime clock = Now();
    IntfPtr<TImageStore> store;
    std::unique_ptr<TQueueHost> host;
    std::unique_ptr<TSecondOpinionUploadManager> manager;
    std::vector<std::string> errors;
};

// The rows show how the wait grows with the time since the first attempt: 30 seconds while it is
// up to 4.9 minutes, 300 seconds from 5.5 to 29 minutes, 900 seconds from 30.5 to 59 minutes and
// 3600 seconds at 70 minutes. Most rows sit a second to either side of a limit. The exact minute
// at which one wait gives way to the next is not tested.
TEST(SoQueueItem, TheBackOffTableDecidesWhenAnItemIsDue)
{
    struct Case {
        double MinutesSinceFirst, SecondsSinceLast;
        bool Due;
    };
    const Case cases[] = {
        {3, 20, false},     {3, 31, true},      {4.9, 29, false},   {5.5, 31, false},
        {5.5, 301, true},   {29, 299, false},   {30.5, 301, false}, {30.5, 901, true},
        {59, 899, false},   {59, 901, true},    {70, 1800, false},  {70, 3599, false},
        {70, 3601, true},
    };
    const TDateTime now = EncodeDate(2026, 12, 29) + 0.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.MinutesSinceFirst << " min, " << c.SecondsSinceLast << " s");
        TImageToAnalyze item;
        // An item that was never loaded is due at once whatever its times, which would hide the
        // table.
        item.Loaded = true;
        // The earlier time has to be marked first: the first call sets FirstAttempt, and the
        // second moves just the last attempt.
        item.MarkTried(now - c.MinutesSinceFirst * 60 * Second);
        item.MarkTried(now - c.SecondsSinceLast * Second);
        // The tolerance is a millisecond, since day fractions in a double do not subtract exactly.
        EXPECT_NEAR(c.MinutesSinceFirst * 60 * Second, now - item.FirstAttempt, Second / 1000) << "the first attempt is kept";
        EXPECT_EQ(c.Due, item.IsDue(now));
    }
    TImageToAnalyze fresh;
    EXPECT_TRUE(fresh.IsDue(now)) << "never loaded";
    fresh.ClinicId = 3;
    fresh.PatientLinkId = "K-7";
    fresh.VNumber = 12;
    // The label shows the patient's link id and not the patient id. Log lines and error texts use
    // it to name an item.
    EXPECT_EQ("3:K-7:v12", fresh.ItemLabel());
}

TEST_F(SoUploadManagerTest, AnImageIsQueuedOnceAndClaimedForThisWorkstation)
{
    // The replies have to be in place before the first Add, which starts the link at once.
    ScriptWholeRun();
    StoreImage("I1", 1);
    StoreImage("I2", 2, D::sodastNone, "WS-B");
    ASSERT_TRUE(Add("I1"));
    // Checked before any event is processed, so AddImage itself must have written the claim to
    // storage.
    EXPECT_EQ(D::sodastProcessing, store->Analysis("I1").State) << "claimed and published before the run";
    EXPECT_EQ("WS-A", store->Analysis("I1").WorkStation);
    EXPECT_FALSE(Add("I1"));
    EXPECT_TRUE(log->Has("Image (3:K-7:v1) is already in Zezora Vidiviv queue"));
    // With Retry set, an image already in the queue is accepted, but no second entry is made for
    // it.
    EXPECT_TRUE(Add("I1", false, true));
    EXPECT_EQ(1u, manager->Queue().size());

    // Another workstation's image: not by automatic analysis, but by the Analyze button.
    EXPECT_FALSE(Add("I2"));
    EXPECT_EQ("WS-B", store->Analysis("I2").WorkStation);
    // Force takes the image over although WS-B holds it. The link is still busy with I1, so I2 is
    // stored as queued, not as processing.
    EXPECT_TRUE(Add("I2", true));
    EXPECT_EQ("WS-A", store->Analysis("I2").WorkStation);
    EXPECT_EQ(D::sodastQueued, store->Analysis("I2").State);
    EXPECT_EQ(1, manager->FindQueued(3, "P1", "I2"));

    // Both end cached in storage and leave the queue.
    ASSERT_TRUE(LinkRests());
    // Takes over the result of I1 and starts I2. A second wait and a second call are therefore
    // needed before the queue is empty.
    manager->ProcessQueue();
    ASSERT_TRUE(LinkRests());
    manager->ProcessQueue();
    EXPECT_TRUE(manager->Queue().empty());
    for (const char* id : {"I1", "I2"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(D::sodastImageAnalysisCached, store->Analysis(id).State) << store->Analysis(id).ErrorMessage;
        EXPECT_FALSE(store->Analysis(id).ImgResponseBson.empty());
        EXPECT_EQ("ing-7", store->Analysis(id).IngestionID);
    }
    EXPECT_TRUE(log->Has("Removing image (3:K-7:v1) from Zezora Vidiviv queue"));
    EXPECT_TRUE(log->Has("solstCreateResponseCacheThreadDone to solstResponseCacheCreated"));
    EXPECT_FALSE(manager->TimerActive()) << "no timer without items";

    manager->SetActive(false);
    EXPECT_THROW(Add("I1"), Exception);
    EXPECT_EQ("Zezora Vidiviv Manager is not active", testing_support::MessageOf([&] { Add("I1"); }));
}

TEST_F(SoUploadManagerTest, AnImageNotProcessedIsAskedAgainByTheBackOffTable)
{
    // A query status of 202 tells the link that the image is not processed yet, so each attempt
    // ends without a result and the item has to come back later.
    ScriptWholeRun(Reply(202));
    StoreImage("I1", 1);
    ASSERT_TRUE(Add("I1"));
    ASSERT_TRUE(LinkRests());
    EXPECT_EQ(L::solstNotProcessed, manager->Link().State());
    // The clock has not moved since Add, so this is also the time of the first attempt.
    const TDateTime first = clock;
    manager->ProcessQueue();
    ASSERT_EQ(1u, manager->Queue().size()) << "not processed: the image stays queued";
    EXPECT_EQ(D::sodastImageUploadedAndNotProcessed, store->Analysis("I1").State);
    EXPECT_TRUE(manager->TimerActive());

    // Asked again 2:40 after the first attempt: due (more than 30 s since it).
    const size_t before = Queries();
    clock = first + 160 * Second;
    manager->ProcessQueue();
    ASSERT_TRUE(LinkRests());
    EXPECT_EQ(before + 1, Queries());
    // Takes over the finished attempt. Without this call the item would still belong to the link,
    // and the next steps would not test when it is due.
    manager->ProcessQueue();
    // Three minutes after the first attempt and 20 s after the last one it is not due; 31 s after it is.
    clock = first + 180 * Second;
    manager->ProcessQueue();
    EXPECT_FALSE(manager->Link().IsBusy());
    EXPECT_EQ(before + 1, Queries());
    // The last attempt was at 160 seconds: at 180 just 20 have passed, at 191 it is 31, more than
    // the 30 required.
    clock = first + 191 * Second;
    manager->ProcessQueue();
    ASSERT_TRUE(LinkRests());
    EXPECT_EQ(before + 2, Queries());
    manager->ProcessQueue();
    // Seventy minutes after the first attempt: only more than an hour after the last one.
    clock = first + 70 * 60 * Second;
    manager->ProcessQueue();
    ASSERT_TRUE(LinkRests());
    // The previous attempt was at 191 seconds, so at 4200 seconds 4009 have passed, more than the
    // hour that now applies.
    EXPECT_EQ(before + 3, Queries());
    manager->ProcessQueue();
    for (const double later : {30.0 * 60, 3599.0}) {
        // Both times count from the attempt at 70 minutes: half an hour and one second short of an
        // hour are too early, and 3601 seconds further down is enough.
        clock = first + 70 * 60 * Second + later * Second;
        manager->ProcessQueue();
        EXPECT_FALSE(manager->Link().IsBusy());
    }
    EXPECT_EQ(before + 3, Queries());
    clock = first + 70 * 60 * Second + 3601 * Second;
    manager->ProcessQueue();
    ASSERT_TRUE(LinkRests());
    EXPECT_EQ(before + 4, Queries());
}

TEST_F(SoUploadManagerTest, AnotherWorkstationsClaimRemovesTheItem)
{
    ScriptWholeRun(Reply(202));
    StoreImage("I1", 1);
    ASSERT_TRUE(Add("I1"));
    ASSERT_TRUE(LinkRests());
    manager->ProcessQueue();
    ASSERT_EQ(1u, manager->Queue().size());
    // Another workstation writes its name into the stored record.
    store->Analysis("I1").WorkStation = "WS-B";
    // The stored time has to differ from the one the manager knows, or CheckIfImageHasChanged
    // would not report the other workstation's claim. The added second makes it differ even if the
    // clock has not ticked.
    store->Images.at("I1").Record->ChangedTime = Now() + Second;
    const size_t before = Queries();
    // Makes the item due, so that the manager would ask the service again if it missed the claim;
    // the unchanged query count below then means something.
    clock += 31 * Second;
    manager->ProcessQueue();
    EXPECT_TRUE(manager->Queue().empty());
    EXPECT_TRUE(log->Has("Removing image (3:K-7:v1) in Zezora Vidiviv queue, because it is processed by workstation 'WS-B'"));
    EXPECT_EQ(before, Queries());
    EXPECT_EQ("WS-B", store->Analysis("I1").WorkStation) << "the other workstation's record is left alone";
    EXPECT_TRUE(errors.empty());
}

TEST_F(SoUploadManagerTest, TheOpenPatientsRecordReceivesTheResult)
{
    ScriptWholeRun();
    TPatientData open;
    open.DentistID = 3;
    open.PatientID = "P1";
    open.PatientSrcID = "K-7";
    // A clone, so the open patient's record and the stored one are separate objects and the test
    // can tell which of them was written.
    std::unique_ptr<TPhotoData> listed = TPhotoData::Clone(StoreImage("I1", 1), false);
    // Taken before the record is handed to the patient's list, to check later that the manager
    // changes this very object.
    TPhotoData* shown = listed.get();
    open.Photos.AddPhoto(listed);
    host->Open = &open;
    std::vector<D> handed;
    manager->OnImageChanged = [&](TSecondOpinionUploadManager&, TImageToAnalyze& Item, TPhotoData& Record) {
        EXPECT_EQ("I1", Item.ImageId);
        EXPECT_EQ(shown, &Record);
        handed.push_back(Record.SecondOpinion->State);
    };
    const int updates = store->Updates;
    ASSERT_TRUE(Add("I1"));
    ASSERT_TRUE(LinkRests());
    manager->ProcessQueue();
    EXPECT_TRUE(manager->Queue().empty());
    // The handler runs twice, for the claim and for the final result; the link's steps in between
    // are not handed to the window.
    EXPECT_EQ((std::vector<D>{D::sodastProcessing, D::sodastImageAnalysisCached}), handed);
    EXPECT_EQ(D::sodastImageAnalysisCached, shown->SecondOpinion->State);
    EXPECT_FALSE(shown->SecondOpinion->ImgResponseBson.empty());
    EXPECT_EQ(updates + 1, store->Updates) << "only the claim is written here; the window stores the rest";

    // Opened again, the unfinished analyses of this workstation are queued.
    manager->OnImageChanged = nullptr;
    // Both copies get the same unfinished state, so the open patient and storage agree when the
    // queue is filled again.
    shown->SecondOpinion->State = D::sodastImageUploaded;
    store->Analysis("I1").State = D::sodastImageUploaded;
    manager->QueueCurrentPatient();
    // An image already uploaded is not sent a second time: the link begins with the query for its
    // result.
    EXPECT_EQ(L::solstGetImageThreadExecuting, manager->Link().State());
    ASSERT_TRUE(LinkRests());
}

TEST_F(SoUploadManagerTest, DeletingThePatientStopsTheLinkAndEmptiesTheQueue)
{
    ScriptWholeRun();
    cloud_test::TScriptedReply slow = Reply(204);
    // The delay holds the link in the upload, so that the patient is deleted while a request is
    // still running.
    slow.Delay = std::chrono::milliseconds(1000);
    // Scripted after ScriptWholeRun so that this reply takes the place of the quick one for the
    // same path.
    service.Script("POST", so_test::UploadPath, slow);
    StoreImage("I1", 1);
    StoreImage("I2", 2);
    ASSERT_TRUE(Add("I1"));
    // The second image waits behind the first, so the removal has to handle a running item and a
    // queued one.
    ASSERT_TRUE(Add("I2"));
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil(
        [&] { return manager->Link().State() == L::solstPostImageToAmazonThreadExecuting; }));
    manager->RemovePatient(3, "P1");
    EXPECT_EQ(L::solstNone, manager->Link().State());
    EXPECT_TRUE(manager->Queue().empty());
    EXPECT_EQ(nullptr, manager->CurrentItem());
    // The condition is never true, so this simply processes events for 100 milliseconds. A late
    // message from the stopped step must not bring the link back to life.
    orbenta::testing::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(L::solstNone, manager->Link().State());

    // A patient that cannot be found is reported and its item dropped.
    store->Images["I9"];
    // StoreImage fills in P1, and the returned reference then moves the image to P9, a patient the
    // store does not have.
    StoreImage("I9", 9).PatientId = "P9";
    store->Patients.erase("P1");
    // AddImage returns true although the item is dropped within the same call; the failure is
    // reported through OnError. The message names the item by its link id X and the patient by the
    // id P9.
    EXPECT_TRUE(manager->AddImage(3, "P9", false, false, 9, "I9", "X"));
    EXPECT_TRUE(manager->Queue().empty());
    EXPECT_EQ(std::vector<std::string>{"Error analyzing image 3:X:v9: Patient \"3:P9\" not found"}, errors);

    // After deactivation and activation nothing is queued or remembered.
    manager->SetActive(false);
    manager->SetActive(true);
    EXPECT_TRUE(manager->Queue().empty());
    EXPECT_EQ(nullptr, manager->CurrentItem());
}

}  // namespace
}  // namespace orbenta
