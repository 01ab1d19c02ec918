// Storing new images while the database fails around the write: a user log that refuses its
// record after the image was committed, and a database server restarted between two stores.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/images/NewImageStore.h"
#include "app/tests/images/ImageStoreTestSupport.h"
#include "foundation/util/RecordKeys.h"
#include "platform/win/MessageDialog.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/testing/FbCuttingProxy.h"
#include "storage/firebird/testing/FbTestServer.h"

namespace orbenta::imagetest {
namespace {

std::unique_ptr<TPhotoData> NewPhoto(TPatientData& Patient)
{
    std::unique_ptr<TPhotoData> photo = Patient.Photos.NewPhoto();
    photo->PocketIndex = 0;
    photo->Flags = ImageFlagNormalRows;
    photo->CreatedTime = EncodeDate(2026, 1, 2);
    return photo;
}

// Answers every question Yes (a user who wants the image kept) and counts them.
class TAnswerYes {
public:
    TAnswerYes()
        : previous_(SetMessageDialogProvider([this](const TMessageDlgRequest&) {
              ++Questions;
              return Questions <= 3 ? mrYes : mrNo;
          }))
    {
    }
    ~TAnswerYes() { SetMessageDialogProvider(std::move(previous_)); }
    int Questions = 0;

private:
    TMessageDialogProvider previous_;
};

TEST_F(ImageStoreTest, AnImageWhoseUserLogRecordIsRefusedIsStoredOnceAndReportedStored)
{
    Exec("create exception E_LOG_REFUSED 'the log refuses records'");
    Exec("create trigger T_LOG_REFUSED for LOGMESSAGE before insert as begin exception E_LOG_REFUSED; end");
    TAnswerYes answers;
    std::unique_ptr<TPhotoData> photo = NewPhoto(patient);
    HGLOBAL dib = GrayDib(64, 32);
    EXPECT_TRUE(InsertNewPhoto(*host, photo, dib, 0, StoredFormatDib2, {CompressionZip, 0}, false, false, false, 0));
    EXPECT_EQ(0, answers.Questions) << "nothing to retry";
    EXPECT_EQ(1, patient.Photos.Count());
    EXPECT_EQ(1, controller->GetInterface<IO3DbReadAdvancedConnection>()->PatientImageCount(1, "5"))
        << "one row, no second copy";
    bool logged = false;
    for (const auto& entry : core.Logs())
        logged |= entry.Text.find("Writing the user log failed: ") == 0 &&
                  entry.Text.find("the log refuses records") != std::string::npos;
    EXPECT_TRUE(logged) << "the refused record is reported in the database log";
}

// The storage controller on a private Firebird server, as a workstation has it.
class ImageStoreOnServerTest : public fbtest::FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        if (const std::string why = fbtest::TFbTestServer::Missing(); !why.empty()) GTEST_SKIP() << why;
        CreateToothUtilsGlb(*GlobalLangManager);
        InstallDbImageRecordHooks();
        LogStorage = std::make_unique<TObLogStorage>();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (5, 1, 'K12')");
        patient.DentistID = 1;
        patient.PatientID = "5";
        patient.PatientSrcID = "K12";
        // From here on only the server opens the database file.
        server = std::make_unique<fbtest::TFbTestServer>();
        server->Start();
        // Passing every reply on until a test arms a cut.
        proxy = std::make_unique<fbtest::TCuttingProxy>(server->Port());
        std::unique_ptr<TMemStorage> configuration = Configuration();
        configuration->WriteString("FirebirdDb", "Server", proxy->Server());
        configuration->WriteString("FirebirdDb", "PasswordEnc", EncryptStoredDbPassword(server->Password()));
        controller = MakeOwned<TObDbController>(&factories->Dependencies());
        controller->Wait = [](std::chrono::milliseconds) {};
        controller->CheckDbProperties(CreateDbConnection(*factories, "Ob3Firebird", *configuration));
        controller->SetFilesRoot(serverFolder.PathOf(""));
        controller->SetActive(true);
        host = std::make_unique<TRecordingHost>(*controller, patient);
    }
    void TearDown() override
    {
        host.reset();
        controller.reset();
        proxy.reset();
        server.reset();
        patient.Photos.Clear();
        LogStorage = std::make_unique<TObLogStorage>();
        FreeToothUtilsGlb();
        FbBackendTest::TearDown();
    }

    bool Store()
    {
        std::unique_ptr<TPhotoData> photo = NewPhoto(patient);
        HGLOBAL dib = GrayDib(64, 32);
        const bool stored =
            InsertNewPhoto(*host, photo, dib, 0, StoredFormatDib2, {CompressionZip, 0}, false, false, false, 0);
        if (!stored) GlobalFree(dib);
        return stored;
    }
    int32_t StoredImages()
    {
        return controller->GetInterface<IO3DbReadAdvancedConnection>()->PatientImageCount(1, "5");
    }
    // The rows of Select as isql-fb reads them through the server.
    std::vector<std::string> IsqlRows(const std::string& Select)
    {
        return fbtest::IsqlRows(server->Server() + ":" + db.Path(), Select, server->Password());
    }
    testing_support::TTempFolder serverFolder{"server"};
    TPatientData patient;
    std::unique_ptr<fbtest::TFbTestServer> server;
    std::unique_ptr<fbtest::TCuttingProxy> proxy;
    std::unique_ptr<TObDbController> controller;
    std::unique_ptr<TRecordingHost> host;
};

TEST_F(ImageStoreOnServerTest, AServerRestartedBetweenTwoImagesLosesNeitherAndStoresNoneTwice)
{
    TMessageBoxRecorder boxes(mrNo);
    ASSERT_TRUE(Store());
    server->Restart();
    EXPECT_TRUE(Store()) << "the lost connection is made again without the program restarting";
    EXPECT_EQ(0u, boxes.Count()) << "nobody had to answer a question";
    EXPECT_EQ(2, patient.Photos.Count());
    EXPECT_EQ(2, StoredImages());
    EXPECT_NE(patient.Photos.GetPhotoData(0)->ImageId, patient.Photos.GetPhotoData(1)->ImageId);

    // Deleting (the backend's own heading on its failure) reconnects as well.
    server->Restart();
    EXPECT_EQ("<no exception>", testing_support::MessageOf([&] {
        controller->DeleteImage2D(1, "5", patient.Photos.GetPhotoData(0)->ImageId, 0);
    }));
    EXPECT_EQ(1, StoredImages());
    EXPECT_EQ(0u, boxes.Count());
}

TEST_F(ImageStoreOnServerTest, WhileTheServerIsDownTheQuestionWaitsAndYesStoresOnceItIsBack)
{
    server->Stop();
    int questions = 0;
    TMessageDialogProvider previous = SetMessageDialogProvider([&](const TMessageDlgRequest&) {
        // The user starts the server again before answering Yes.
        if (++questions == 1) server->Start();
        return questions <= 2 ? mrYes : mrNo;
    });
    const bool stored = Store();
    SetMessageDialogProvider(std::move(previous));
    EXPECT_TRUE(stored);
    EXPECT_EQ(1, questions);
    EXPECT_EQ(1, patient.Photos.Count());
    EXPECT_EQ(1, StoredImages());
}

// The server stores the image but its answer is lost. When the first reconnect is cut too, the
// store's later reconnect finds the image stored and nobody is asked; when the server was killed,
// the store asks, and the user's Retry finds the image stored instead of storing it a second time.
TEST_F(ImageStoreOnServerTest, TheUsersRetryAfterALostCommitAnswerFindsTheImageStored)
{
    struct TCase {
        const char* Name;
        bool KillServer;
        int Questions;
    };
    for (const TCase& c : {TCase{"the first reconnect fails", false, 0}, TCase{"the server is killed", true, 1}}) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::string> before = IsqlRows("select count(*) from IMAGE;");
        std::function<bool()> committed = fbtest::CountReaches(
            server->Params(db.Path()), "select count(*) from IMAGE", std::stoll(before.at(0)) + 1);
        if (c.KillServer) {
            proxy->CutReplyWhen([this, committed] {
                if (!committed()) return false;
                server->Stop();
                return true;
            });
        } else {
            proxy->CutReplyWhen(committed);
            proxy->ThenCutReplyWhen([] { return true; });
        }
        int questions = 0;
        TMessageDialogProvider previous = SetMessageDialogProvider([&](const TMessageDlgRequest&) {
            // The user starts a killed server again before answering Yes.
            if (!server->Running()) server->Start();
            return ++questions <= 2 ? mrYes : mrNo;
        });
        const bool stored = Store();
        SetMessageDialogProvider(std::move(previous));
        EXPECT_TRUE(stored);
        EXPECT_EQ(c.Questions, questions) << "failures that reached the user";
        const std::string id = IdKeyToStr(patient.Photos.GetPhotoData(patient.Photos.Count() - 1)->ImageId);
        EXPECT_EQ(std::vector<std::string>{std::to_string(std::stoi(before.at(0)) + 1)},
                  IsqlRows("select count(*) from IMAGE;"))
            << "stored once";
        EXPECT_EQ(std::vector<std::string>{"1"}, IsqlRows("select count(*) from IMAGE where IMAGEID=" + id + ";"))
            << "the program holds the stored image";
        EXPECT_FALSE(proxy->Armed());
    }
    EXPECT_EQ(2, patient.Photos.Count());
}

}  // namespace
}  // namespace orbenta::imagetest
