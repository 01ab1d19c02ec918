// The storage controller over the Firebird backend on a private server whose connections break:
// lists opened before and after a reconnect, and writes whose connection is cut right after the
// server committed them (the client never hears that it did).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/dib/DibHelpers.h"
#include "model/records/DbImage2D.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbImageRecordHooks.h"
#include "model/storage_api/ObDbController.h"
#include "platform/win/GlobalMemory.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/testing/FbCuttingProxy.h"
#include "storage/firebird/testing/FbTestServer.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

class FbControllerOnServerTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        if (const std::string why = TFbTestServer::Missing(); !why.empty()) GTEST_SKIP() << why;
        InstallDbImageRecordHooks();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
    }
    void TearDown() override
    {
        controller.reset();
        proxy.reset();
        server.reset();
        SetDbImageRecordHooks({});
        FbBackendTest::TearDown();
    }

    // From here on only the server opens the database file; the controller reaches it at Server
    // (the server's own address unless a test puts something between them).
    void StartServer() { (server = std::make_unique<TFbTestServer>())->Start(); }
    void OpenController(const std::string& Server)
    {
        std::unique_ptr<TMemStorage> configuration = Configuration();
        configuration->WriteString("FirebirdDb", "Server", Server);
        configuration->WriteString("FirebirdDb", "PasswordEnc", EncryptStoredDbPassword(server->Password()));
        controller = MakeOwned<TObDbController>(&factories->Dependencies());
        controller->Wait = [](std::chrono::milliseconds) {};
        controller->CheckDbProperties(CreateDbConnection(*factories, "Ob3Firebird", *configuration));
        controller->SetActive(true);
    }
    // The first column of each row of Select, read on an attachment of the test's own.
    std::vector<std::string> ServerRows(const std::string& Select)
    {
        fb::TFbDatabase other;
        other.Params = server->Params(db.Path());
        other.Connect();
        other.StartTransaction();
        fb::TFbQuery query(other);
        query.SetSQL(Select);
        std::vector<std::string> rows;
        for (query.Open(); !query.Eof(); query.Next()) rows.push_back(query.AsString(0));
        other.Commit();
        return rows;
    }

    // The number Select counts, read on Other (an attachment of the test's own to the server).
    int64_t Count(fb::TFbDatabase& Other, const std::string& Select)
    {
        if (!Other.Connected()) {
            Other.Params = server->Params(db.Path());
            Other.Connect();
        }
        Other.StartTransaction();
        fb::TFbQuery query(Other);
        query.SetSQL(Select);
        query.Open();
        const int64_t count = query.AsInteger(0);
        query.Close();
        Other.Commit();
        return count;
    }
    int64_t Count(const std::string& Select)
    {
        fb::TFbDatabase other;
        return Count(other, Select);
    }
    // The controller reaches the server through a proxy that cuts the connection under the next
    // write as soon as Select counts Committed: the reply to the commit never reaches the program.
    void CutAfterCommit(const std::string& Select, int64_t Committed)
    {
        proxy->CutReplyWhen(Committed_(Select, Committed));
    }
    // A cut condition that holds once Select counts Committed.
    std::function<bool()> Committed_(const std::string& Select, int64_t Committed)
    {
        return CountReaches(server->Params(db.Path()), Select, Committed);
    }
    // A cut condition that holds at the Nth piece of a reply it is asked about.
    static std::function<bool()> AtPiece(int N)
    {
        auto left = std::make_shared<int>(N);
        return [left] { return --*left == 0; };
    }
    // The number Select counts, as isql-fb reads it through the server.
    int64_t IsqlCount(const std::string& Select)
    {
        const std::vector<std::string> rows =
            IsqlRows(server->Server() + ":" + db.Path(), Select + ";", server->Password());
        return rows.size() == 1 ? std::stoll(rows[0]) : -1;
    }
    // A new image of patient 5: an 8-bit thumbnail and a few bytes of data with the given GUID.
    std::unique_ptr<TDbImage2D> NewImage(const std::string& Guid)
    {
        auto image = std::make_unique<TDbImage2D>(GlobalLangManager.get());
        image->SetClinicId(1);
        image->SetPatientId("5");
        image->SetImageGuid(Guid);
        image->SetPocketIndex(0);
        size_t size = 0;
        HGLOBAL thumb = DibCreateGrayHandle(8, 8, 8, size);
        image->SetBitmap(DbBlobThumbnail, {0, DbBlobThumbnail, thumb, static_cast<int32_t>(size), 0});
        const std::string data = "image data of " + Guid;
        HGLOBAL block = GlobalAlloc(GHND, data.size());
        std::memcpy(GlobalLock(block), data.data(), data.size());
        GlobalUnlock(block);
        image->SetBitmap(DbBlobImage, {0, DbBlobImage, block, static_cast<int32_t>(data.size()), 1});
        return image;
    }

    // The cuts of the unanswered-insert cases below, armed by Arm before the first try.
    struct TCuts {
        const char* Name;
        std::function<void(FbControllerOnServerTest&, const std::string& Committed)> Arm;
        bool Unreachable = false;  // the database cannot be reached again while the insert asks
    };
    static std::vector<TCuts> CommitAnswerLostTwice()
    {
        return {
            {"the rerun's commit answer is lost as well",
             [](FbControllerOnServerTest& t, const std::string& Committed) {
                 t.proxy->CutReplyWhen(AtPiece(1));
                 t.proxy->ThenCutReplyWhen(t.Committed_(Committed, 1));
             }},
            {"the reconnect after the lost commit answer fails",
             [](FbControllerOnServerTest& t, const std::string& Committed) {
                 t.CutAfterCommit(Committed, 1);
                 t.proxy->ThenCutReplyWhen(AtPiece(1));
             }},
            {"the server is killed after the commit",
             [](FbControllerOnServerTest& t, const std::string& Committed) {
                 auto committed = t.Committed_(Committed, 1);
                 t.proxy->CutReplyWhen([&t, committed] {
                     if (!committed()) return false;
                     t.server->Stop();
                     return true;
                 });
             },
             true},
        };
    }

    std::unique_ptr<TFbTestServer> server;
    std::unique_ptr<TCuttingProxy> proxy;
    std::unique_ptr<TObDbController> controller;
};

// The patient list keeps the old list until the new one is open: the old list's release must not
// end the transaction that the new one reads in after the connection was made again.
TEST_F(FbControllerOnServerTest, AListOpenedAfterAReconnectReadsToItsEndWhenTheOlderOneIsReleased)
{
    constexpr int kPatients = 600;
    EXPECT_EQ("", IsqlExecute(db.Path(), "set term ^;\nexecute block as declare i integer = 0; begin while (i < " +
                                             std::to_string(kPatients) +
                                             ") do begin insert into PATIENT (CLINICID, PATIENTLINK, LAST_NAME) "
                                             "values (1, 'P' || :i, 'Name ' || :i); i = i + 1; end end^\nset term ;^\n"));
    StartServer();
    OpenController(server->Server());

    IntfPtr<IObDbDataSet> older = controller->SelectPatientList(1);
    ASSERT_TRUE(older);
    ASSERT_FALSE(older->Eof());
    server->Restart();
    IntfPtr<IObDbDataSet> newer = controller->SelectPatientList(1);
    ASSERT_TRUE(newer) << "the controller made the connection again";
    older.reset();

    int read = 0;
    std::string error;
    try {
        TDbPatient patient;
        for (; !newer->Eof(); newer->Next()) {
            newer->ReadCurrent(patient);
            ++read;
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ("", error);
    EXPECT_EQ(kPatients, read);
    newer.reset();
    auto connection = dynamic_cast<TFirebirdDbConnection*>(controller->Connection());
    ASSERT_NE(nullptr, connection);
    EXPECT_EQ(0, connection->TransactionDepth()) << "the newer list ended its own level";
    EXPECT_TRUE(controller->ClinicExists(1)) << "the connection works on";
}

// A write whose connection is lost after the server committed it is stored once and reported as it
// was stored: the controller looks for what the broken run stored before it runs a write again, and
// a delete run again that finds its row gone is done.
TEST_F(FbControllerOnServerTest, AWriteWhoseCommitReplyIsLostIsStoredOnceAndReportedDone)
{
    Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (5, 1, 'L5')");
    Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (6, 1, 'L6')");
    StartServer();
    proxy = std::make_unique<TCuttingProxy>(server->Port());
    OpenController(proxy->Server());
    auto guidRows = [](const std::string& Guid) {
        return "select count(*) from IMAGE where IMAGEGUID='" + Guid + "' and not IMAGEDELETED";
    };

    {
        SCOPED_TRACE("an image");
        std::unique_ptr<TDbImage2D> image = NewImage("{IMAGE-AFTER-COMMIT}");
        std::string id, guid;
        int32_t number = 0;
        CutAfterCommit(guidRows("{IMAGE-AFTER-COMMIT}"), 1);
        EXPECT_EQ("<no exception>", testing_support::MessageOf([&] {
                      controller->InsertImage2D(*image, false, 0, id, guid, number);
                  }));
        EXPECT_EQ(1, proxy->Cuts());
        EXPECT_TRUE(controller->InsertRecovered()) << "the caller learns the answer was lost";
        EXPECT_EQ(1, Count(guidRows("{IMAGE-AFTER-COMMIT}"))) << "stored once";
        EXPECT_EQ(1, Count("select count(*) from IMAGE where IMAGEID=" + (id.empty() ? "0" : id) +
                           " and VNUMBER=" + std::to_string(number)))
            << "the ID and number of the stored row are reported";
        EXPECT_EQ("{IMAGE-AFTER-COMMIT}", guid);
    }
    {
        SCOPED_TRACE("an image whose connection is lost before the commit is stored by the second run");
        std::unique_ptr<TDbImage2D> image = NewImage("{IMAGE-BEFORE-COMMIT}");
        std::string id, guid;
        int32_t number = 0;
        proxy->CutReplyWhen([] { return true; });
        controller->InsertImage2D(*image, false, 0, id, guid, number);
        EXPECT_FALSE(controller->InsertRecovered()) << "stored by the second run";
        EXPECT_EQ(2, proxy->Cuts());
        EXPECT_EQ(1, Count(guidRows("{IMAGE-BEFORE-COMMIT}")));
        EXPECT_EQ(1, Count("select count(*) from IMAGE where IMAGEGUID='{IMAGE-BEFORE-COMMIT}' and IMAGEID=" +
                           (id.empty() ? "0" : id)));
    }
    for (const char* link : {"K77", ""}) {
        SCOPED_TRACE(std::string("a patient with the link '") + link + "'");
        const int64_t before = Count("select count(*) from PATIENT");
        TDbPatient patient;
        patient.Data().DentistID = 1;
        patient.Data().PatientSrcID = link;
        patient.Data().LastName = "Doe";
        std::string id;
        int32_t photoDb = 0;
        CutAfterCommit("select count(*) from PATIENT", before + 1);
        EXPECT_EQ("<no exception>", testing_support::MessageOf([&] {
                      controller->InsertPatient(patient, ipoBackendSuppliesID, id, photoDb);
                  }));
        EXPECT_EQ(before + 1, Count("select count(*) from PATIENT")) << "stored once";
        EXPECT_EQ(1, Count("select count(*) from PATIENT where PATIENTID=" + (id.empty() ? "0" : id) + " and PATIENTLINK='" +
                           patient.Data().PatientSrcID + "'"));
    }
    {
        SCOPED_TRACE("a clinic numbered by the database");
        TDbClinic clinic;
        clinic.Data()->ClinicName = "Branch";
        int32_t id = 0;
        CutAfterCommit("select count(*) from CLINIC where CLINICNAME='Branch'", 1);
        EXPECT_EQ("<no exception>", testing_support::MessageOf([&] { controller->InsertClinic(clinic, true, id); }));
        EXPECT_EQ(1, Count("select count(*) from CLINIC where CLINICNAME='Branch'"));
        EXPECT_EQ(1, Count("select count(*) from CLINIC where CLINICNAME='Branch' and CLINICID=" + std::to_string(id)));
    }
    {
        SCOPED_TRACE("an image deleted for good");
        const std::string id = std::to_string(Count("select IMAGEID from IMAGE where IMAGEGUID='{IMAGE-AFTER-COMMIT}'"));
        CutAfterCommit("select count(*) from IMAGE where IMAGEID=" + id, 0);
        EXPECT_EQ("<no exception>", testing_support::MessageOf([&] { controller->DeleteImage2D(1, "5", id, 4); }));
        EXPECT_EQ(0, Count("select count(*) from IMAGE where IMAGEID=" + id));
    }
    {
        SCOPED_TRACE("a patient");
        CutAfterCommit("select count(*) from PATIENT where PATIENTID=6", 0);
        EXPECT_EQ("<no exception>", testing_support::MessageOf([&] { controller->DeletePatient(1, "6", "L6"); }));
        EXPECT_EQ(0, Count("select count(*) from PATIENT where PATIENTID=6"));
    }
    EXPECT_EQ(7, proxy->Cuts()) << "every write above lost its connection";

    // A delete of a row that was never there is still refused.
    EXPECT_EQ("Error deleting image", testing_support::MessageOf([&] { controller->DeleteImage2D(1, "5", "999", 4); }));
}

// An insert whose commit answer is lost, and whose rerun by the controller fails too (or cannot
// reconnect at once): an image is looked up by its GUID once the database is reached again (a few
// tries), and reported stored; while it cannot be reached the outcome is reported unknown, the
// user's Retry hands the same record in again, and the image is looked up at the next connection.
// A patient reaches the caller as a failure. Either is then stored exactly once, and the Retry
// reports the stored row.
TEST_F(FbControllerOnServerTest, TheUsersRetryOfAnInsertWhoseAnswersWereLostFindsTheStoredRow)
{
    Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (5, 1, 'L5')");
    StartServer();
    proxy = std::make_unique<TCuttingProxy>(server->Port());
    OpenController(proxy->Server());
    // The user answers Retry until the insert is done; the server killed is started again first.
    auto retryAfter = [&](const std::string& FirstError, const std::function<void()>& Insert) {
        std::string error = FirstError;
        for (int tries = 0; tries < 3 && error != "<no exception>"; ++tries) {
            if (!server->Running()) server->Start();
            error = testing_support::MessageOf(Insert);
        }
        EXPECT_EQ("<no exception>", error);
        EXPECT_FALSE(proxy->Armed()) << "every cut happened";
    };
    auto retry = [&](const std::function<void()>& Insert) {
        const std::string error = testing_support::MessageOf(Insert);
        EXPECT_NE("<no exception>", error) << "the first try is reported as failed";
        retryAfter(error, Insert);
    };
    auto logged = [&](const std::string& Text) {
        for (const auto& entry : core.Logs())
            if (entry.Text == Text) return true;
        return false;
    };

    int n = 0;
    for (const TCuts& cuts : CommitAnswerLostTwice()) {
        SCOPED_TRACE(cuts.Name);
        const std::string guid = "{RETRY-" + std::to_string(++n) + "}";
        const std::string rows = "select count(*) from IMAGE where IMAGEGUID='" + guid + "'";
        std::unique_ptr<TDbImage2D> image = NewImage(guid);
        std::string id, storedGuid;
        int32_t number = 0;
        cuts.Arm(*this, rows);
        auto insert = [&] { controller->InsertImage2D(*image, false, 0, id, storedGuid, number); };
        const std::string first = testing_support::MessageOf(insert);
        if (cuts.Unreachable) {
            EXPECT_NE(std::string::npos, first.find("did not answer whether the image was stored")) << first;
            EXPECT_FALSE(controller->InsertRecovered());
            retryAfter(first, insert);
            EXPECT_TRUE(logged("The image " + id + " (GUID " + guid + ") whose insert had no answer is stored"))
                << "looked up at the next connection";
        } else {
            EXPECT_EQ("<no exception>", first) << "found stored once the database answered again";
            EXPECT_TRUE(controller->InsertRecovered());
            EXPECT_FALSE(proxy->Armed()) << "every cut happened";
        }
        EXPECT_EQ(1, IsqlCount(rows)) << "stored once";
        EXPECT_EQ(1, IsqlCount(rows + " and IMAGEID=" + (id.empty() ? "0" : id) + " and VNUMBER=" +
                               std::to_string(number)))
            << "the reported row";
        EXPECT_EQ(guid, storedGuid);
    }
    for (const char* link : {"K88", ""}) {
        for (const TCuts& cuts : CommitAnswerLostTwice()) {
            SCOPED_TRACE(std::string("a patient with the link '") + link + "': " + cuts.Name);
            const int64_t before = IsqlCount("select count(*) from PATIENT");
            TDbPatient patient;
            patient.Data().DentistID = 1;
            patient.Data().PatientSrcID = *link ? link + std::to_string(++n) : std::string();
            patient.Data().LastName = "Retry " + std::to_string(++n);
            const std::string rows = "select count(*) from PATIENT where LAST_NAME='" + patient.Data().LastName + "'";
            std::string id;
            int32_t photoDb = 0;
            cuts.Arm(*this, rows);
            retry([&] { controller->InsertPatient(patient, ipoBackendSuppliesID, id, photoDb); });
            EXPECT_EQ(1, IsqlCount(rows)) << "stored once";
            EXPECT_EQ(1, IsqlCount(rows + " and PATIENTID=" + (id.empty() ? "0" : id) + " and PATIENTLINK='" +
                                   patient.Data().PatientSrcID + "'"))
                << "the Retry reports the stored patient and its link";
            EXPECT_LE(IsqlCount("select count(*) from PATIENT"), before + 1);
        }
    }
}

// Many inserts whose connections are cut at chance places (the same places on every run), each
// retried by the user until it is done: every image is stored exactly once under the ID reported.
TEST_F(FbControllerOnServerTest, InsertsCutAtRandomPlacesStoreEachImageExactlyOnce)
{
    constexpr int kImages = 150;
    Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (5, 1, 'L5')");
    StartServer();
    proxy = std::make_unique<TCuttingProxy>(server->Port());
    OpenController(proxy->Server());
    std::mt19937 random(110);
    // A cut: none, right after the commit of the image, or at one of the next pieces of a reply.
    auto cut = [&](const std::string& Committed) -> std::function<bool()> {
        const int kind = std::uniform_int_distribution<int>(0, 5)(random);
        if (kind == 0) return nullptr;
        if (kind == 1) return Committed_(Committed, 1);
        return AtPiece(std::uniform_int_distribution<int>(1, 12)(random));
    };
    std::map<std::string, std::string> reported;  // GUID -> image ID
    for (int i = 0; i < kImages; ++i) {
        const std::string guid = "{RANDOM-" + std::to_string(i) + "}";
        const std::string committed = "select count(*) from IMAGE where IMAGEGUID='" + guid + "'";
        proxy->CutReplyWhen(cut(committed));
        if (auto second = cut(committed)) proxy->ThenCutReplyWhen(second);
        std::unique_ptr<TDbImage2D> image = NewImage(guid);
        std::string id, storedGuid;
        int32_t number = 0;
        std::string error = "<not tried>";
        for (int tries = 0; tries < 4 && error != "<no exception>"; ++tries)
            error = testing_support::MessageOf([&] { controller->InsertImage2D(*image, false, 0, id, storedGuid, number); });
        ASSERT_EQ("<no exception>", error) << guid;
        reported[guid] = id;
        proxy->Disarm();
    }
    EXPECT_GT(proxy->Cuts(), kImages / 2);
    EXPECT_EQ(kImages, IsqlCount("select count(*) from IMAGE"));
    EXPECT_EQ(kImages, IsqlCount("select count(distinct IMAGEGUID) from IMAGE"));
    std::map<std::string, std::string> stored;
    for (const std::string& row :
         IsqlRows(server->Server() + ":" + db.Path(), "select IMAGEGUID, IMAGEID from IMAGE;", server->Password()))
        stored[row.substr(0, row.find('|'))] = row.substr(row.find('|') + 1);
    EXPECT_EQ(reported, stored) << "each image under the ID its insert reported";
}

}  // namespace
}  // namespace orbenta::fbtest
