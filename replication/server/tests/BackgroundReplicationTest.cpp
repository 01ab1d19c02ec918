// The background replication between two real databases: the workstation's embedded Firebird
// database, opened by this test as the program opens it, and the server's, opened by the test
// replication server program run as a user who is not root. Runs go through the manager and its
// thread over TLS on loopback; isql-fb reads back the rows of both sides.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/DbImage2D.h"
#include "model/records/ObPersistentValuesClass.h"
#include "model/records/PatientValues.h"
#include "model/storage_api/DbConnection.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"
#include "remoting/replication/ImageMaps.h"
#include "remoting/replication/LocalReplicationStore.h"
#include "remoting/replication/ReplicationMgr.h"
#include "remoting/transport/TcpSockets.h"
#include "replication/server/tests/ReplicationServerProcess.h"
#include "replication/server/tests/ReplicationServerSite.h"
#include "storage/firebird/Ob3FirebirdConnection.h"
#include "storage/firebird/tests/FbTestSupport.h"

namespace orbenta {
namespace {

using replication_test::TReplicationServerProcess;

// The lines of the program log: replication lines and messages for the user.
class TCapturingLog final : public THvxInterfacedObject, public IApplicationLog {
public:
    // IApplicationLog is the one interface named here besides what the helper itself answers, so
    // the core can hold this log through its interface pointer.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IApplicationLog>(this, iid, obj); }
    void LogMessage(const std::string& Text, int32_t Category, int32_t Level, bool) override
    {
        // Replication lines come with category 7. Errors takes category 0 at level 3, and whatever
        // matches neither pair is dropped, so an empty Errors means that no message of exactly
        // that kind came.
        if (Category == 7) Lines.push_back(Text);
        if (Category == 0 && Level == 3) Errors.push_back(Text);
    }
    void Notify(const std::string&, int32_t, int32_t, bool) override {}
    void NotifyConfigLink() override {}
    void NotifySettingsChanged() override {}
    std::vector<std::string> Lines, Errors;
};

// TDateTime counts days, so a millisecond is one part in 24 * 60 * 60 * 1000 = 86,400,000. Adding
// OneMs / 2 to a time moves it by half a millisecond.
constexpr double OneMs = 1.0 / 86400000.0;

using TSite = replication_test::TReplicationServerSite;

// Each test fills the two databases first, starts the server, then makes the manager and
// replicates. Rows are read at the end, once the manager has let go of the local connection. The
// helpers close and reopen that connection on the way, so their order matters.
class BackgroundReplication : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps a reference to argc and the pointer argv for as long as it lives,
        // so these are static and outlast this function.
        static int argc = 1;
        static char name[] = "replication-test";
        static char* argv[] = {name, nullptr};
        // The application object is made once and stays for the whole process. Without it the
        // calls to processEvents could not deliver the events that the manager waits for.
        if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        InstallFirebirdBackend();
    }
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        core.ApplicationLog = log;
        // The global core is replaced for the length of a test and put back in TearDown. The log
        // is already set in core at this moment, so no message can meet a core without it.
        previousCore = ApplicationBaseCore;
        ApplicationBaseCore = &core;
        factories = std::make_unique<TObDbConnectionFactoryList>("Orbenta DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories, dbbFirebird);
    }
    void TearDown() override
    {
        // The manager goes first because its thread works on the local connection through a plain
        // pointer. The connection and the server follow, and the global core is put back after
        // them, so it is still in place while they end.
        manager.reset();
        CloseLocal();
        if (server.Running()) server.Stop();
        ApplicationBaseCore = previousCore;
        GlobalLangManager->SetActive(false);
    }

    std::unique_ptr<TDbConnection> Open(const TSite& site)
    {
        // The caller owns the connection, which is already open on return. A connection opened on
        // the server's database has to be closed again before the server program starts on the
        // same file.
        std::unique_ptr<TIniFileStorage> storage = MakeOwned<TIniFileStorage>(site.StorageIni(), false, false);
        std::unique_ptr<TDbConnection> connection = CreateDbConnection(*factories, "Ob3Firebird", *storage);
        connection->SetConnected(true);
        return connection;
    }
    TDbConnection& Local()
    {
        // The connection is opened on first use and again after CloseLocal. A reference taken
        // before CloseLocal is dangling afterwards, so callers ask anew instead of keeping one.
        if (!local) local = Open(workstation);
        return *local;
    }
    // The embedded engine gives a file to one process at a time: isql-fb reads after this.
    void CloseLocal()
    {
        if (local) local->SetConnected(false);
        local.reset();
    }
    std::vector<std::string> LocalRows(const std::string& select)
    {
        // A manager still alive would be left with a pointer to the destroyed connection, so the
        // tests reset it before they read rows here.
        CloseLocal();
        return workstation.Rows(select);
    }
    std::vector<std::string> ServerRows(const std::string& select)
    {
        // The server is stopped before its database is read, so this belongs at the end of a test.
        // A second call finds it stopped and just reads.
        if (server.Running()) server.Stop();
        return remote.Rows(select);
    }
    // A started program would inherit the engine's open files of the workstation's database
    // (and with them its locks): the database is closed while the program starts.
    void StartServer()
    {
        // The manager holds the address of the local connection, and the next step destroys that
        // connection. A failed ASSERT leaves this function but not the calling test.
        ASSERT_FALSE(manager) << "the manager works on the database";
        CloseLocal();
        ASSERT_GT(server.Start(remote.StorageIni(), remote.Folders()), 0) << testing::PrintToString(server.Output);
    }

    // A patient record as the program keeps it; answers its ID in db.
    static std::string AddPatient(TDbConnection& db, const std::string& link, const std::string& firstName,
                                  TDateTime changed)
    {
        std::unique_ptr<pv::TPatient> patient = pv::TPatient::Create();
        patient->SetDentistLink("1");
        // The link goes in twice, padded as the patient ID and plain as the link. The key of the
        // stored row is the one that InsertPatient answers, and the images need that one.
        patient->SetPatientID(PadIdKey30(link));
        patient->SetPatientLink(link);
        patient->SetFirstName(firstName);
        patient->SetLastName("Replicated");
        patient->SetChangedDate(changed);
        return TLocalReplicationStore(db).InsertPatient(*patient->Values());
    }
    // An image with an 8-bit grey DIB whose pixels follow seed (equal seeds: equal checksums).
    static void AddImage(TDbConnection& db, const std::string& patientId, const std::string& guid, int seed,
                         TDateTime changed, const std::string& notes = "")
    {
        TDbImage2D image(GlobalLangManager.get());
        image.SetClinicId(1);
        image.SetImageGuid(guid);
        image.SetChangedTime(changed);
        image.SetPixelSizeX(0.02);
        image.SetPixelSizeY(0.025);
        size_t size = 0;
        // The bitmap is 37 by 23 pixels. With 8 bits a pixel a row has 37 bytes of picture, padded
        // to 40 because DIB rows end on a multiple of four bytes.
        HGLOBAL dib = DibCreateGrayHandle(37, 23, 8, size);
        void* header = GlobalLock(dib);
        auto* bits = static_cast<uint8_t*>(DibGetBits(header));
        // The loop runs over whole rows with their padding, so no byte of the pixel area is left
        // to chance and equal seeds give equal data. Seed 1 gives 1, 8, 15 and so on, seed 2 gives
        // 2, 9, 16; the values wrap at 256.
        for (int64_t i = 0; i < DibRowBytes(header) * 23; ++i) bits[i] = static_cast<uint8_t>(i * 7 + seed);
        GlobalUnlock(dib);
        image.SetBitmap(DbBlobImage, {0, DbBlobImage, dib, static_cast<int32_t>(size), BlobFormatDib});
        std::unique_ptr<TObImageData> data = TDbImage2DMapPv::ImageDataFromDbImage(image);
        // The notes are set on the converted data just before the insert. They are no part of the
        // pixels, so two images can differ in notes and still agree in checksum.
        data->GetImageMeta().SetNotes(notes);
        TLocalReplicationStore(db).InsertImage(*data, patientId);
    }

    TReplicationApiFactory Api(int32_t attempts = 1, uint32_t pauseMs = 100)
    {
        // The manager calls this function after Api has returned, so both numbers are captured by
        // value. Every call makes a new client with the test site's TLS settings and time-outs of
        // 30 seconds.
        return [attempts, pauseMs] {
            auto api = std::make_unique<TReplicationTcpClient>("Quick Replication", 30000, 30000, 30000, attempts, pauseMs);
            api->TcpClient().Tls = TReplicationServerProcess::Tls();
            return api;
        };
    }
    TReplicationMgr& Manager(int32_t attempts = 1, uint32_t pauseMs = 100)
    {
        // Call this after StartServer, which closes the connection that Local() opens here. If a
        // manager exists, the new one is built before the old one is destroyed, so reset the old
        // one first.
        manager = std::make_unique<TReplicationMgr>(&Local(), Api(attempts, pauseMs));
        manager->OnImageChanged = [this](const std::string& id, int32_t kind) {
            // A change is kept as kind, space and ID, such as "2 17". The ID is stripped of its
            // padding so that it can be compared with what isql-fb prints.
            changes.push_back(std::to_string(kind) + " " + UnpadIdKey(id));
        };
        return *manager;
    }
    void Replicate(TReplicationMgr& mgr, const std::string& patientId, const std::string& link)
    {
        // An empty patientId stands for a patient that the caller does not name by a local ID; the
        // link then has to identify it.
        mgr.Start(1, patientId, link, "", "Workstation", "127.0.0.1", server.Port());
    }
    // Runs the main thread's events until the run has ended (two minutes at most).
    void WaitForRun(TReplicationMgr& mgr)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (mgr.IsRunning() && std::chrono::steady_clock::now() < end) {
            // The end of a run reaches the manager as an event on this thread. Sleeping alone
            // would leave IsRunning true until the two minutes are over.
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(mgr.IsRunning());
    }
    bool Logged(const std::string& text) const
    {
        // Lines gathers over all runs of a test. To ask about a later run alone, clear it before
        // that run starts.
        for (const std::string& line : log->Lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    TApplicationBaseCore core;
    TApplicationBaseCore* previousCore = nullptr;
    IntfPtr<TCapturingLog> log = MakeIntf<TCapturingLog>();
    std::unique_ptr<TObDbConnectionFactoryList> factories;
    TSite workstation, remote;
    // Members are destroyed from the bottom up: the manager before the connection it points to,
    // and the connection before the factories that made it.
    std::unique_ptr<TDbConnection> local;
    TReplicationServerProcess server;
    std::unique_ptr<TReplicationMgr> manager;
    std::vector<std::string> changes;
};

TEST_F(BackgroundReplication, APatientOnlyOnTheServerArrivesWithANewIdAndItsImagesOnce)
{
    {
        std::unique_ptr<TDbConnection> db = Open(remote);
        const std::string id = AddPatient(*db, "P100", "Anna", Now());
        AddImage(*db, id, "{G-ONE}", 1, Now() - 1);
        AddImage(*db, id, "{G-TWO}", 2, Now() - 1);
        // The server program opens this file next, so the connection used to fill it is closed
        // here.
        db->SetConnected(false);
    }
    // An earlier patient takes the first ID here: the arriving one must get an ID of its own.
    const std::string earlier = AddPatient(Local(), "P001", "Bert", Now());
    StartServer();
    TReplicationMgr& mgr = Manager();
    // The workstation has no P100 yet, so no local ID is passed. The second run below passes an
    // empty ID again although the patient has arrived by then, so it must be found by its link.
    Replicate(mgr, "", "P100");
    WaitForRun(mgr);
    EXPECT_TRUE(log->Errors.empty()) << testing::PrintToString(log->Errors);
    EXPECT_EQ(2u, changes.size()) << testing::PrintToString(changes);

    // A second run finds both sides equal.
    log->Lines.clear();
    Replicate(mgr, "", "P100");
    WaitForRun(mgr);
    EXPECT_FALSE(Logged("Inserting")) << testing::PrintToString(log->Lines);
    EXPECT_TRUE(log->Errors.empty()) << testing::PrintToString(log->Errors);
    manager.reset();

    const std::vector<std::string> patients = LocalRows("select PATIENTID, PATIENTLINK, FIRST_NAME from PATIENT order by PATIENTLINK;");
    ASSERT_EQ(2u, patients.size()) << testing::PrintToString(patients);
    EXPECT_EQ(UnpadIdKey(earlier) + "|P001|Bert", patients[0]);
    // The ID is the text before the first bar: "1|P001|Bert" gives "1". The two patients must not
    // share it.
    EXPECT_NE(patients[0].substr(0, patients[0].find('|')), patients[1].substr(0, patients[1].find('|')));
    EXPECT_NE(std::string::npos, patients[1].find("|P100|Anna"));
    // The images are joined to the patient's link and not to the ID, because the same patient can
    // have different IDs in the two databases. The rows of both sides can then be compared as they
    // are.
    const std::string sameImages =
        "select i.IMAGEGUID, octet_length(i.IMAGEDATA), p.PATIENTLINK from IMAGE i join PATIENT p on p.PATIENTID = "
        "i.PATIENTID order by i.IMAGEGUID;";
    const std::vector<std::string> localImages = LocalRows(sameImages);
    EXPECT_EQ(2u, localImages.size()) << testing::PrintToString(localImages);
    EXPECT_EQ(ServerRows(sameImages), localImages);
}

TEST_F(BackgroundReplication, ImagesAreComparedByTimeAndChecksumAndDuplicateGuidsAreLeftAlone)
{
    // A fixed time, noon on 1 March 2024, makes the differences between the two sides exact, which
    // two calls of Now() would not.
    const TDateTime base = EncodeDate(2024, 3, 1) + 0.5;
    {
        std::unique_ptr<TDbConnection> db = Open(remote);
        const std::string id = AddPatient(*db, "P200", "Cleo", base);
        AddImage(*db, id, "{G-SAME}", 1, base, "server");
        // The server's copy is one hour newer, 1.0 / 24 of a day, but has the same seed and so the
        // same pixels as the local one. Only the data around the image has to travel.
        AddImage(*db, id, "{G-LATER}", 2, base + 1.0 / 24, "server notes");
        db->SetConnected(false);
    }
    const std::string id = AddPatient(Local(), "P200", "Cleo", base);
    // Half a millisecond apart is the same time.
    AddImage(Local(), id, "{G-SAME}", 1, base + OneMs / 2, "local");
    AddImage(Local(), id, "{G-LATER}", 2, base, "local notes");
    // Two local images share a GUID but differ in their pixels, so neither can be taken as the
    // right one.
    AddImage(Local(), id, "{G-TWICE}", 3, base);
    AddImage(Local(), id, "{G-TWICE}", 4, base);
    StartServer();
    TReplicationMgr& mgr = Manager();
    Replicate(mgr, id, "P200");
    WaitForRun(mgr);
    EXPECT_TRUE(log->Errors.empty()) << testing::PrintToString(log->Errors);

    EXPECT_FALSE(Logged("{G-SAME}")) << testing::PrintToString(log->Lines);
    // The newer copy is fetched with GetImageInfo alone. A GetImage line would mean that the
    // pixels were sent although the checksums agree.
    EXPECT_TRUE(Logged("GetImageInfo (P200-{G-LATER})")) << testing::PrintToString(log->Lines);
    EXPECT_FALSE(Logged("GetImage (P200-{G-LATER})"));
    EXPECT_TRUE(Logged("Replication: Duplicate image guid {G-TWICE} in patient P200 on local DB"));
    EXPECT_TRUE(Logged("Replication: Skipping images in patient P200 with guid {G-TWICE}, because there are duplicates"));
    manager.reset();

    const std::string select = "select IMAGEGUID, cast(substring(NOTES from 1 for 40) as varchar(40)), octet_length(IMAGEDATA) from IMAGE "
        "order by IMAGEGUID, IMAGEID;";
    const std::vector<std::string> localImages = LocalRows(select);
    ASSERT_EQ(4u, localImages.size()) << testing::PrintToString(localImages);
    // Cutting at the last bar removes the image size and leaves GUID and notes. The notes of the
    // newer server copy have replaced the local ones.
    EXPECT_EQ("{G-LATER}|server notes", localImages[0].substr(0, localImages[0].rfind('|')));
    EXPECT_EQ("{G-SAME}|local", localImages[1].substr(0, localImages[1].rfind('|')));
    const std::vector<std::string> serverImages = ServerRows(select);
    ASSERT_EQ(2u, serverImages.size()) << testing::PrintToString(serverImages);
    // The server still has its own notes for this image, and the workstation has kept "local".
    // Different notes do not start a transfer while time and checksum agree.
    EXPECT_EQ("{G-SAME}|server", serverImages[1].substr(0, serverImages[1].rfind('|')));
}

TEST_F(BackgroundReplication, AServerOfDataVersion3IsRefusedAndTheRunGoesOn)
{
    // The version is changed while no server has the database open, so the server meets it from
    // its start.
    fbtest::IsqlExecute(remote.db.Path(), "update SETTING set SETTINGSVALUE = '3' where SETTINGSNAME = 'ObDataVersion';");
    const std::string id = AddPatient(Local(), "P300", "Dora", Now());
    AddImage(Local(), id, "{G-ONE}", 1, Now());
    StartServer();
    TReplicationMgr& mgr = Manager();
    Replicate(mgr, id, "P300");
    WaitForRun(mgr);
    // The whole list is compared, so the refusal must be reported exactly once and with no other
    // error beside it.
    EXPECT_EQ((std::vector<std::string>{
                  "Data version '3' is newer then  Orbenta supports. Please upgrade the replication client"}),
              log->Errors);
    manager.reset();
    EXPECT_TRUE(ServerRows("select PATIENTLINK from PATIENT;").empty());
}

TEST_F(BackgroundReplication, AnImageDeletedOnTheServerIsDeletedHere)
{
    const TDateTime base = EncodeDate(2024, 3, 1);
    std::string serverId;
    {
        std::unique_ptr<TDbConnection> db = Open(remote);
        serverId = AddPatient(*db, "P400", "Emil", base);
        AddImage(*db, serverId, "{G-GONE}", 1, base);
        AddImage(*db, serverId, "{G-KEPT}", 2, base);
        db->SetConnected(false);
    }
    // The statement sets just the flag. Times and pixels stay equal on both sides, so the run has
    // to notice the deletion itself and cannot rely on a newer time.
    fbtest::IsqlExecute(remote.db.Path(), "update IMAGE set IMAGEDELETED = true where IMAGEGUID = '{G-GONE}';");
    const std::string id = AddPatient(Local(), "P400", "Emil", base);
    AddImage(Local(), id, "{G-GONE}", 1, base);
    AddImage(Local(), id, "{G-KEPT}", 2, base);
    StartServer();
    TReplicationMgr& mgr = Manager();
    Replicate(mgr, id, "P400");
    WaitForRun(mgr);
    EXPECT_TRUE(log->Errors.empty()) << testing::PrintToString(log->Errors);
    // One change is reported, for the deleted image. The kept one is equal on both sides and
    // causes none.
    ASSERT_EQ(1u, changes.size()) << testing::PrintToString(changes);
    EXPECT_EQ("2 ", changes[0].substr(0, 2));
    EXPECT_TRUE(Logged("Update patient P400"));
    manager.reset();

    // A row whose flag was never set may hold null, and coalesce counts that as not deleted.
    const std::string select = "select IMAGEGUID, coalesce(IMAGEDELETED, false) from IMAGE order by IMAGEGUID;";
    // Deleting sets the flag and keeps the row, so both images are still listed on both sides.
    EXPECT_EQ((std::vector<std::string>{"{G-GONE}|<true>", "{G-KEPT}|<false>"}), LocalRows(select));
    EXPECT_EQ((std::vector<std::string>{"{G-GONE}|<true>", "{G-KEPT}|<false>"}), ServerRows(select));
    // The screen is told the image's ID as the program knows it, so that it leaves the screen.
    EXPECT_EQ((std::vector<std::string>{changes[0].substr(2)}),
              LocalRows("select IMAGEID from IMAGE where IMAGEGUID = '{G-GONE}';"));
}

TEST_F(BackgroundReplication, APatientQueuedWhileTheRunEndsIsReplicatedByANewRun)
{
    const std::string first = AddPatient(Local(), "P500", "Fred", Now());
    const std::string second = AddPatient(Local(), "P501", "Gina", Now());
    StartServer();
    TReplicationMgr& mgr = Manager();
    Replicate(mgr, first, "P500");
    // The thread takes its last command and closes the queue; its end is not yet known here,
    // because this thread handles no events meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // Waiting stops as soon as the queue is seen closed. Calling WaitForRun here would also handle
    // the end of the run, and the moment under test would be gone.
    while (!mgr.Commands().Closed() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(mgr.Commands().Closed());
    // The two conditions together are the case under test: the queue takes no more commands, yet
    // the manager still counts the run as going on. P501 therefore needs a run of its own.
    ASSERT_TRUE(mgr.IsRunning());
    Replicate(mgr, second, "P501");
    WaitForRun(mgr);
    EXPECT_TRUE(log->Errors.empty()) << testing::PrintToString(log->Errors);
    manager.reset();
    EXPECT_EQ((std::vector<std::string>{"P500|Fred", "P501|Gina"}),
              ServerRows("select PATIENTLINK, FIRST_NAME from PATIENT order by PATIENTLINK;"));
}

TEST_F(BackgroundReplication, AServerKilledInTheMiddleLeavesTheRunIncompleteAndTheNextStoresNothingTwice)
{
    const std::string id = AddPatient(Local(), "P600", "Hugo", Now());
    constexpr int ImageCount = 12;
    // The GUIDs run from {G-100} to {G-111}, and the seeds 0 to 11 give every image different
    // pixels.
    for (int i = 0; i < ImageCount; ++i) AddImage(Local(), id, "{G-" + std::to_string(100 + i) + "}", i, Now());
    StartServer();
    // Two attempts with a pause of 200 ms let the run give up soon after the server is gone.
    TReplicationMgr& mgr = Manager(2, 200);
    Replicate(mgr, id, "P600");
    // Killed once some images have arrived.
    for (int i = 0; i < 3; ++i) {
        // Each of the three arrivals has its own limit of 60 seconds. The wait for a server line
        // is cut into steps of 20 ms so that this thread's events are handled in between.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool arrived = false;
        while (!arrived && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            arrived = server.Next("LOG 7 1 InsertImageForReplication", std::chrono::milliseconds(20)).has_value();
        }
        ASSERT_TRUE(arrived) << testing::PrintToString(server.Output);
    }
    // Kill ends the program without the orderly end that Stop gives it, so the run loses its
    // server in the middle of its work.
    server.Kill();
    WaitForRun(mgr);
    ASSERT_FALSE(log->Errors.empty());
    EXPECT_NE(std::string::npos, log->Errors.back().find("incomplete")) << testing::PrintToString(log->Errors);
    // The kill came in the middle: some images had arrived, not all.
    const int partial = std::stoi(remote.Rows("select count(*) from IMAGE;").at(0));
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, ImageCount);

    // StartServer refuses to work while a manager exists, so the old one ends first. The errors of
    // the broken run are cleared after that, before the next run begins.
    manager.reset();
    StartServer();
    log->Errors.clear();
    TReplicationMgr& next = Manager(2, 200);
    Replicate(next, id, "P600");
    WaitForRun(next);
    EXPECT_TRUE(log->Errors.empty()) << testing::PrintToString(log->Errors);
    manager.reset();
    // The expected row is "12|12". Equal numbers of rows and of distinct GUIDs show that the
    // images stored before the kill were not stored again.
    EXPECT_EQ((std::vector<std::string>{std::to_string(ImageCount) + "|" + std::to_string(ImageCount)}),
              ServerRows("select count(*), count(distinct IMAGEGUID) from IMAGE;"));
    EXPECT_EQ((std::vector<std::string>{"1"}), ServerRows("select count(*) from PATIENT;"));
}

// Ends the manager as closing the program does; how long that took.
std::chrono::milliseconds TimeToEnd(std::unique_ptr<TReplicationMgr>& manager)
{
    const auto start = std::chrono::steady_clock::now();
    // The destructor has to end the running thread, and that is the time measured. The caller's
    // pointer is empty afterwards, and references to the manager are dangling.
    manager.reset();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// A server that takes the connection and never says a word: closing the program does not wait
// for the time-out of the handshake (nor for a reconnect pause after it).
TEST_F(BackgroundReplication, ClosingTheProgramEndsARunWaitingForASilentServerAtOnce)
{
    const std::string id = AddPatient(Local(), "P700", "Ida", Now());
    // Port 0 lets the system choose a free port, which silent.Port() then tells.
    TTcpListener silent("127.0.0.1", 0);
    // Five attempts with pauses of 30 seconds make a missed wake-up plain: sitting out a single
    // time-out or pause already exceeds the limit of 10 seconds below.
    TReplicationMgr& mgr = Manager(5, 30000);
    mgr.Start(1, id, "P700", "", "Workstation", "127.0.0.1", silent.Port());
    // The run has its connection and waits for the server's part of the handshake.
    TUniqueFd taken = silent.Accept();
    ASSERT_GE(taken.Get(), 0);
    EXPECT_LT(TimeToEnd(manager).count(), 10000) << "the handshake waits 30 s";
}

// A run whose transfer stalls (the server's side no longer takes what it is sent): closing the
// program ends it at once.
TEST_F(BackgroundReplication, ClosingTheProgramEndsAStalledRunAtOnce)
{
    const std::string id = AddPatient(Local(), "P800", "Jan", Now());
    for (int i = 0; i < 3; ++i) AddImage(Local(), id, "{G-" + std::to_string(800 + i) + "}", i, Now());
    StartServer();
    // The proxy gets the server's port and prints a port of its own. The manager connects to that
    // one, so the whole transfer passes through the proxy.
    testing_support::TChildProcess proxy(OB_CHAOS_PROXY, {std::to_string(server.Port()), "stall-requests-over", "1500"});
    const std::string port = proxy.ReadLine(std::chrono::seconds(30)).value_or("");
    // A line such as "PORT 40123" has the prefix at position 0, and the number starts at position
    // 5. If no line came in 30 seconds, the text is empty and the test stops here.
    ASSERT_EQ(0u, port.rfind("PORT ", 0)) << port;
    TReplicationMgr& mgr = Manager(5, 30000);
    mgr.Start(1, id, "P800", "", "Workstation", "127.0.0.1", std::stoi(port.substr(5)));
    std::optional<std::string> stalled;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stalled && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        // The first line of any content ends the loop, and the check below then demands that it is
        // STALLED. Measuring earlier could catch a run that is still moving.
        stalled = proxy.ReadLine(std::chrono::milliseconds(20));
    }
    ASSERT_EQ("STALLED", stalled.value_or("")) << testing::PrintToString(log->Lines);
    EXPECT_LT(TimeToEnd(manager).count(), 10000) << "the transfer waits 30 s";
    // The proxy is killed after the measurement. Ending it before would break the connection and
    // free the waiting run by itself.
    proxy.Kill();
}

}  // namespace
}  // namespace orbenta
