// The replication object as replication clients meet it: the test replication server program,
// run as a user who is not root, serves a Firebird database (opened by its own embedded engine,
// or through the private test server) to two real replication clients over TLS; isql-fb reads
// back every row.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientValues.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/GlobalMemory.h"
#include "remoting/RemotingErrors.h"
#include "remoting/replication/ImageMaps.h"
#include "remoting/replication/ReplicationClientApi.h"
#include "replication/server/tests/ReplicationServerProcess.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/testing/FbTestServer.h"
#include "storage/firebird/tests/FbTestSupport.h"

namespace orbenta {
namespace {

using replication_test::TReplicationServerProcess;
using testing_support::TTempFolder;

enum class TDatabaseKind { Embedded, PrivateServer };

IntfPtr<IPersistentValues> NewValues() { return PvFactory().CreateValues(std::string()); }

// The message of a remote error, "no error" without one.
template <class F>
std::string RemoteError(F&& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

class ReplicationObjectOnFirebird : public ::testing::TestWithParam<TDatabaseKind> {
protected:
    static void SetUpTestSuite() { SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor); }
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        if (Server() && !fbtest::TFbTestServer::Missing().empty()) GTEST_SKIP() << fbtest::TFbTestServer::Missing();
        // Rows that exist before the server opens the database.
        fbtest::IsqlExecute(db.Path(), "insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main');\n"
                                       "insert into SETTING (SETTINGSNAME, SETTINGSVALUE) values ('ObDataVersion', '1');");
        if (Server()) (fbServer = std::make_unique<fbtest::TFbTestServer>())->Start();
        WriteStorageSettings();
    }
    void TearDown() override
    {
        clients.clear();
        if (server.Running()) StopServer();
        fbServer.reset();
        GlobalLangManager->SetActive(false);
    }

    bool Server() const { return GetParam() == TDatabaseKind::PrivateServer; }

    // The storage settings file of the practice's shared folder, as the main program writes it.
    void WriteStorageSettings()
    {
        std::filesystem::create_directories(shared.PathOf("Config"));
        std::ofstream ini(shared.PathOf("Config/StorageEngine.ini"));
        ini << "[Dbase]\nDentistDbType=Ob3Firebird\n[FirebirdDb]\nDbFilename=" << db.Path() << "\nUser=SYSDBA\n";
        if (Server())
            ini << "Server=" << fbServer->Server() << "\nPasswordEnc=" << EncryptStoredDbPassword(fbServer->Password())
                << "\n";
    }

    // Starts the server program on the storage settings file; answers its port.
    int StartServer()
    {
        port = server.Start(shared.PathOf("Config/StorageEngine.ini"),
                            {shared.Path().string(), std::filesystem::path(db.Path()).parent_path().string()});
        return port;
    }
    std::optional<std::string> Next(const std::string& prefix) { return server.Next(prefix); }
    bool Printed(const std::string& text) const { return server.Printed(text); }
    void StopServer() { server.Stop(); }
    static TTlsSettings Tls() { return TReplicationServerProcess::Tls(); }
    TReplicationTcpClient& NewClient(uint32_t TimeOut = 30000)
    {
        auto client = std::make_unique<TReplicationTcpClient>("test", TimeOut, TimeOut, TimeOut, 0, 0);
        client->SetHost("127.0.0.1");
        client->SetPort(port);
        client->TcpClient().UseMessageLoop = false;
        client->TcpClient().Tls = Tls();
        clients.push_back(std::move(client));
        return *clients.back();
    }
    void AdvanceClock(TReplicationTcpClient& client, int32_t ms)
    {
        IntfPtr<IPersistentValues> values = NewValues();
        values->SetInteger("Ms", ms);
        client.TcpClient().CallMethod("TestControl", "AdvanceClock", values.get());
    }

    // isql-fb's rows: through the private server while it runs, else once the program has closed
    // the database (the embedded engine gives a file to one process at a time).
    std::vector<std::string> Rows(const std::string& select)
    {
        if (Server()) return fbtest::IsqlRows(fbServer->Server() + ":" + db.Path(), select, fbServer->Password());
        if (server.Running()) StopServer();
        return fbtest::IsqlRows(db.Path(), select);
    }
    void Execute(const std::string& statements)
    {
        ASSERT_TRUE(Server());
        fbtest::IsqlExecute(fbServer->Server() + ":" + db.Path(), statements, fbServer->Password());
    }

    static std::unique_ptr<pv::TPatient> Patient(const std::string& clinic, const std::string& link,
                                                 const std::string& firstName)
    {
        std::unique_ptr<pv::TPatient> patient = pv::TPatient::Create();
        patient->SetDentistLink(clinic);
        patient->SetPatientID(PadIdKey30(link));
        patient->SetPatientLink(link);
        patient->SetFirstName(firstName);
        patient->SetLastName("Replicated");
        return patient;
    }
    // An image of the patient as a replication client sends it: an 8-bit grey DIB with a pattern
    // of its own as the image data (stored as it is), and a thumbnail.
    static std::unique_ptr<TObImageData> Image(const std::string& link, const std::string& guid, int seed,
                                               int width = 37)
    {
        TDbImage2D image(GlobalLangManager.get());
        image.SetClinicId(1);
        image.SetPatientId(PadIdKey30(link));
        image.SetImageGuid(guid);
        image.SetPixelSizeX(0.02);
        image.SetPixelSizeY(0.025);
        size_t size = 0;
        HGLOBAL thumb = DibCreateGrayHandle(8, 8, 8, size);
        image.SetBitmap(DbBlobThumbnail, {0, DbBlobThumbnail, thumb, static_cast<int32_t>(size), 0});
        HGLOBAL dib = DibCreateGrayHandle(width, 23, 8, size);
        void* header = GlobalLock(dib);
        auto* bits = static_cast<uint8_t*>(DibGetBits(header));
        for (int64_t i = 0; i < DibRowBytes(header) * 23; ++i) bits[i] = static_cast<uint8_t>(i * 7 + seed);
        GlobalUnlock(dib);
        image.SetBitmap(DbBlobImage, {0, DbBlobImage, dib, static_cast<int32_t>(size), BlobFormatDib});
        return TDbImage2DMapPv::ImageDataFromDbImage(image);
    }
    // The bytes of the image data of an image record.
    static std::string ImageBytes(TObImageData& data)
    {
        std::unique_ptr<TDbImage2D> image = TDbImage2DMapPv::DbImageFromImageData(data, GlobalLangManager.get());
        const TDbImageBlob blob = image->GetImageBitmap();
        if (blob.Handle == nullptr) return {};
        const auto* bytes = static_cast<const char*>(GlobalLock(blob.Handle));
        std::string result(bytes, bytes + blob.Size);
        GlobalUnlock(blob.Handle);
        return result;
    }

    fbtest::TFbTestDatabase db;
    std::unique_ptr<fbtest::TFbTestServer> fbServer;
    TTempFolder shared{"shared"};
    TReplicationServerProcess server;
    int port = 0;
    std::vector<std::unique_ptr<TReplicationTcpClient>> clients;
};

TEST_P(ReplicationObjectOnFirebird, APatientIsLockedByTheLastConnectionThatTouchedItHoweverTheClinicIsWritten)
{
    ASSERT_GT(StartServer(), 0) << testing::PrintToString(server.Output);
    TReplicationTcpClient& first = NewClient();
    TReplicationTcpClient& second = NewClient();
    first.InsertPatientForReplication(*Patient("1", "P100", "Anna"));

    const std::string refused = "This patient (P100) is already being replicated by another user";
    // "01" is clinic 1: the lock must not be two locks.
    EXPECT_NE(std::string::npos, RemoteError([&] { second.GetReplicatePatientInfo("01", "P100"); }).find(refused));
    EXPECT_NE(std::string::npos, RemoteError([&] { second.GetImageInfo("01", "P100", "{G}"); }).find(refused));
    EXPECT_NE(std::string::npos, RemoteError([&] { second.DeleteImages("1", "P100", {}); }).find(refused));
    // The holder itself is never refused.
    EXPECT_NO_THROW(first.DeleteImages("01", "P100", {}));

    // The lock moves with the holder's next patient.
    first.InsertPatientForReplication(*Patient("1", "P200", "Bert"));
    std::unique_ptr<TReplicatePatientInfoExt> info = second.GetReplicatePatientInfo("01", "P100");
    EXPECT_TRUE(info->GetPatientExists());
    EXPECT_EQ("Anna", info->GetPatient()->GetString("PAT_FIRSTNAME", ""));
    EXPECT_NE(std::string::npos, RemoteError([&] { first.DeleteImages("1", "P100", {}); }).find(refused));

    // ... and goes with the holder's connection.
    second.Disconnect();
    ASSERT_TRUE(Next("REMOVED"));
    EXPECT_NO_THROW(first.DeleteImages("1", "P100", {}));

    EXPECT_EQ((std::vector<std::string>{"1|P100|Anna|Replicated", "1|P200|Bert|Replicated"}),
              Rows("select CLINICID, PATIENTLINK, FIRST_NAME, LAST_NAME from PATIENT order by PATIENTLINK;"));
}

// A client's connection breaks half-open in the middle of an image insert: the server still holds
// the patient for the old connection and waits for the rest of the request. The client comes back
// on a new connection, and its retry is served, not refused as another user's.
TEST_P(ReplicationObjectOnFirebird, AClientBackAfterAHalfOpenCutHasItsRetryServed)
{
    ASSERT_GT(StartServer(), 0) << testing::PrintToString(server.Output);
    testing_support::TChildProcess proxy(OB_CHAOS_PROXY, {std::to_string(port), "stall-requests-over", "8000"});
    const std::string listening = proxy.ReadLine(std::chrono::seconds(30)).value_or("");
    ASSERT_EQ(0u, listening.rfind("PORT ", 0)) << listening;
    TReplicationTcpClient& client = NewClient(1500);
    client.SetPort(std::stoi(listening.substr(5)));
    client.InsertPatientForReplication(*Patient("1", "P100", "Anna"));
    std::unique_ptr<TObImageData> image = Image("P100", "{G-HALF}", 1, 1000);
    uint32_t number = 0;
    EXPECT_NE("no error", RemoteError([&] { client.InsertImageForReplication(*image, number); }));
    EXPECT_EQ("STALLED", proxy.ReadLine(std::chrono::seconds(10)).value_or(""));

    client.Disconnect();
    client.SetPort(port);
    EXPECT_EQ("no error", RemoteError([&] { client.InsertImageForReplication(*image, number); }));
    EXPECT_GT(number, 0u);
    // Another client is still refused the patient.
    const std::string other = RemoteError([&] { NewClient().GetReplicatePatientInfo("1", "P100"); });
    EXPECT_NE(std::string::npos, other.find("This patient (P100) is already being replicated by another user"))
        << other << testing::PrintToString(server.Output);
    EXPECT_EQ((std::vector<std::string>{"{G-HALF}|" + std::to_string(number) + "|P100"}),
              Rows("select i.IMAGEGUID, i.VNUMBER, p.PATIENTLINK from IMAGE i join PATIENT p on p.PATIENTID = "
                   "i.PATIENTID;"));
}

TEST_P(ReplicationObjectOnFirebird, ImagesComeBackWithTheStoredPixelsAndAreDeletedByTheirPatientLink)
{
    ASSERT_GT(StartServer(), 0) << testing::PrintToString(server.Output);
    TReplicationTcpClient& client = NewClient();
    client.InsertPatientForReplication(*Patient("1", "P100", "Anna"));
    std::unique_ptr<TObImageData> one = Image("P100", "{G-ONE}", 1), two = Image("P100", "{G-TWO}", 2);
    uint32_t numberOne = 0, numberTwo = 0;
    client.InsertImageForReplication(*one, numberOne);
    client.InsertImageForReplication(*two, numberTwo);
    EXPECT_GT(numberOne, 0u);
    EXPECT_NE(numberOne, numberTwo);

    std::unique_ptr<TObImageData> back = client.GetImage("1", "P100", "{G-TWO}");
    const std::string sent = ImageBytes(*two);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent, ImageBytes(*back));
    EXPECT_EQ(PadIdKey30("P100"), back->GetSysMeta().GetPatientLink());
    EXPECT_EQ("{G-TWO}", back->GetSysMeta().GetImageGUID());
    // The image's properties come without its pixels.
    EXPECT_EQ("", ImageBytes(*client.GetImageInfo("1", "P100", "{G-TWO}")));
    EXPECT_NE(std::string::npos,
              RemoteError([&] { client.GetImage("1", "P100", "{G-NONE}"); }).find("Image 1:P100:{G-NONE} not found"));

    // PatientLink decides over PatientID; empty GUIDs are passed over without a word, unknown
    // ones in silence.
    IntfPtr<IPersistentValues> request = NewValues();
    request->SetString("DentistID", "1");
    request->SetString("PatientID", PadIdKey30("P200"));
    request->SetString("PatientLink", "P100");
    IntfPtr<IPersistentValues> guids = request->GetValues("ImageGuidList", true);
    for (const char* guid : {"", "{G-UNKNOWN}", "{G-ONE}"}) guids->AddStringItem(guid);
    EXPECT_EQ(0, client.CallRemote("DeleteImages", request.get())->GetCount());
    // Without a list nothing is deleted, and the reply still comes.
    request->Remove("ImageGuidList");
    EXPECT_EQ(0, client.CallRemote("DeleteImages", request.get())->GetCount());

    // The lines come in this order; the empty first GUID would come before the second.
    EXPECT_TRUE(Next("LOG 7 1 DeleteImages: DentistID=1, PatID=P100"));
    EXPECT_TRUE(Next("LOG 7 1 DeleteImage 2/3: ImageGuid={G-UNKNOWN}"));
    EXPECT_TRUE(Next("LOG 7 1 DeleteImage 3/3: ImageGuid={G-ONE}"));
    EXPECT_FALSE(Printed("DeleteImage 1/3"));

    const std::vector<std::string> rows = Rows(
        "select i.IMAGEGUID, i.VNUMBER, p.PATIENTLINK, i.IMAGEFMT, octet_length(i.IMAGEDATA) from IMAGE i "
        "join PATIENT p on p.PATIENTID = i.PATIENTID order by i.IMAGEGUID;");
    EXPECT_EQ((std::vector<std::string>{"{G-TWO}|" + std::to_string(numberTwo) + "|P100|2|" +
                                        std::to_string(sent.size())}),
              rows);
}

// A client that repeats an insert (its answer was lost) gets the image stored the first time; a
// record without pixels, such as one whose members have other names, is refused with its reason.
TEST_P(ReplicationObjectOnFirebird, AnImageIsStoredOnceHoweverOftenItIsSentAndNeverWithoutPixels)
{
    ASSERT_GT(StartServer(), 0) << testing::PrintToString(server.Output);
    TReplicationTcpClient& client = NewClient();
    client.InsertPatientForReplication(*Patient("1", "P100", "Anna"));
    std::unique_ptr<TObImageData> image = Image("P100", "{G-ONCE}", 1);
    uint32_t first = 0, again = 0;
    client.InsertImageForReplication(*image, first);
    client.InsertImageForReplication(*image, again);
    EXPECT_GT(first, 0u);
    EXPECT_EQ(first, again);
    EXPECT_TRUE(Next("LOG 7 1 InsertImageForReplication: image with Guid {G-ONCE} exists already, not inserted again"));

    // The properties of a record without its pixels, as from a peer whose members have other names.
    std::unique_ptr<TObImageData> peer = TObImageData::Create();
    peer->Assign(*Image("P100", "{G-EMPTY}", 2), false);
    uint32_t none = 0;
    EXPECT_NE(std::string::npos, RemoteError([&] { client.InsertImageForReplication(*peer, none); })
                                     .find("Image {G-EMPTY} has no image data"));
    EXPECT_NE(std::string::npos,
              RemoteError([&] {
                  peer->GetSysMeta().SetImageGUID("{G-ONCE}");
                  client.UpdateImageForReplication(*peer);
              }).find("Image {G-ONCE} has no image data"));
    EXPECT_EQ((std::vector<std::string>{"{G-ONCE}|" + std::to_string(first) + "|" + std::to_string(ImageBytes(*image).size())}),
              Rows("select IMAGEGUID, VNUMBER, octet_length(IMAGEDATA) from IMAGE;"));
}

// An empty server list looks like a practice without servers: the log says why it is empty.
TEST_P(ReplicationObjectOnFirebird, AMissingServerListIsLogged)
{
    ASSERT_GT(StartServer(), 0) << testing::PrintToString(server.Output);
    EXPECT_EQ(0, NewClient().GetObServerList()->GetCount());
    EXPECT_TRUE(Next("LOG 7 2 GetObServerList: no stored server list in '" + server.CommonDataFolder()));
}

TEST_P(ReplicationObjectOnFirebird, TheDataVersionIsStampedOnFirstConnectAndRequestsOutsideTheContractAreRefused)
{
    ASSERT_GT(StartServer(), 0) << testing::PrintToString(server.Output);
    TReplicationTcpClient& client = NewClient();
    auto info = TDatabaseInfo::Create();
    client.GetDbInfo(*info);
    EXPECT_EQ("2", info->GetDataVersion());
    EXPECT_EQ("2", info->GetServerDataVersion());
    EXPECT_TRUE(info->Values()->GetBoolean("HasExtPatID", false));

    EXPECT_NE(std::string::npos,
              RemoteError([&] { client.CallRemote("GetPatient", NewValues().get()); }).find("Function 'GetPatient' not implemented"));
    EXPECT_NE(std::string::npos,
              RemoteError([&] { client.CallRemote("GetLog", NewValues().get()); }).find("Function 'GetLog' not implemented"));

    // A clinic that is not a number is refused, never taken as clinic 1.
    client.InsertPatientForReplication(*Patient("1", "P100", "Anna"));
    std::unique_ptr<TObImageData> image = Image("P100", "{G-ONE}", 1);
    uint32_t number = 0;
    client.InsertImageForReplication(*image, number);
    const std::string notANumber = "'x' is not a valid integer value";
    EXPECT_NE(std::string::npos, RemoteError([&] { client.GetImage("x", "P100", "{G-ONE}"); }).find(notANumber));
    EXPECT_NE(std::string::npos, RemoteError([&] { client.DeleteImages("x", "P100", {"{G-ONE}"}); }).find(notANumber));
    EXPECT_NE(std::string::npos,
              RemoteError([&] { client.InsertPatientForReplication(*Patient("x", "P300", "Cleo")); }).find(notANumber));
    image->GetSysMeta().SetDentistLink("x");
    EXPECT_NE(std::string::npos, RemoteError([&] { client.UpdateImagePropsForReplication(*image); }).find(notANumber));
    IntfPtr<IPersistentValues> dentist = NewValues();
    dentist->SetString("DENTISTID", "x");
    EXPECT_NE(std::string::npos, RemoteError([&] { client.CallRemote("InsertDentistForReplication", dentist.get()); })
                                     .find(notANumber));
    // The connection stays usable after refusals; clinics go both ways.
    dentist->SetString("DENTISTID", "5");
    dentist->SetString("DENT_NAME", "Branch");
    client.CallRemote("InsertDentistForReplication", dentist.get());
    IntfPtr<IPersistentValues> clinics = client.CallRemote("GetDentists", NewValues().get());
    ASSERT_EQ(2, clinics->GetCount());
    EXPECT_EQ("Branch", clinics->GetValuesAt(1, false)->GetString("DENT_NAME", ""));
    IntfPtr<IPersistentValues> which = NewValues();
    which->SetString("DentistID", "x");
    EXPECT_NE(std::string::npos, RemoteError([&] { client.CallRemote("GetDentist", which.get()); }).find(notANumber));

    EXPECT_EQ((std::vector<std::string>{"2"}),
              Rows("select SETTINGSVALUE from SETTING where SETTINGSNAME = 'ObDataVersion';"));
    EXPECT_EQ((std::vector<std::string>{"1|Main", "5|Branch"}),
              Rows("select CLINICID, CLINICNAME from CLINIC order by CLINICID;"));
    EXPECT_EQ((std::vector<std::string>{"1|P100"}), Rows("select CLINICID, PATIENTLINK from PATIENT;"));
    EXPECT_EQ((std::vector<std::string>{"{G-ONE}|<false>"}),
              Rows("select IMAGEGUID, coalesce(IMAGEDELETED, false) from IMAGE;"));
}

// The rows are changed under the running server: only a server lets two programs at the file.
using ReplicationObjectOnFirebirdServer = ReplicationObjectOnFirebird;

TEST_P(ReplicationObjectOnFirebirdServer, AResolvedLinkIsReusedByItsConnectionForAMinuteAndAMissingOneIsLookedUpEachTime)
{
    ASSERT_GT(StartServer(), 0) << testing::PrintToString(server.Output);
    TReplicationTcpClient& client = NewClient();
    client.InsertPatientForReplication(*Patient("1", "P100", "Anna"));
    const auto error = [&] { return RemoteError([&] { client.GetImageInfo("1", "P100", "{G-NONE}"); }); };
    const std::string imageMissing = "Image 1:P100:{G-NONE} not found";
    const std::string patientMissing = "Patient 1:P100 not found";

    Execute("update PATIENT set PATIENTLINK = 'P100-MOVED' where PATIENTLINK = 'P100';");
    // Remembered from the insert: the patient is still found by the link it was stored under.
    EXPECT_NE(std::string::npos, error().find(imageMissing)) << error();
    AdvanceClock(client, 59000);
    EXPECT_NE(std::string::npos, error().find(imageMissing)) << error();
    AdvanceClock(client, 1001);
    EXPECT_NE(std::string::npos, error().find(patientMissing)) << error();

    // A link without a patient is not remembered: the next call finds the patient again.
    Execute("update PATIENT set PATIENTLINK = 'P100' where PATIENTLINK = 'P100-MOVED';");
    EXPECT_NE(std::string::npos, error().find(imageMissing)) << error();
    EXPECT_EQ((std::vector<std::string>{"P100"}), Rows("select PATIENTLINK from PATIENT;"));
}

INSTANTIATE_TEST_SUITE_P(Databases, ReplicationObjectOnFirebird,
                         ::testing::Values(TDatabaseKind::Embedded, TDatabaseKind::PrivateServer),
                         [](const auto& info) {
                             return info.param == TDatabaseKind::Embedded ? "Embedded" : "PrivateServer";
                         });
INSTANTIATE_TEST_SUITE_P(Databases, ReplicationObjectOnFirebirdServer, ::testing::Values(TDatabaseKind::PrivateServer),
                         [](const auto&) { return "PrivateServer"; });

}  // namespace
}  // namespace orbenta
