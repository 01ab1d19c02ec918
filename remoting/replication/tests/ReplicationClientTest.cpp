// The replication client against the fake replication server on loopback: what its stubs put on
// the wire, how a call survives (or gives up on) a server that drops the connection, and a
// patient and an image that travel there and back.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/util/RecordKeys.h"
#include "foundation/values/PersistentValuesClass.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/PatientData.h"
#include "remoting/RemotingErrors.h"
#include "remoting/replication/ImageMaps.h"
#include "remoting/replication/PatientMaps.h"
#include "remoting/replication/ReplicationClientApi.h"
#include "remoting/tests/RemotingTestSupport.h"
#include "remoting/tests/SiteCertificates.h"

namespace orbenta {
namespace {

using remoting_test::TPeerProgram;

// The byte count of RegistrationAndAnswerBytes rests on the same server name, so a name of another
// length must be changed in both places.
const std::vector<std::string> ServerOptions{"--name", "Orbenta Server"};

// Millisecond timings, so that a test of five reconnects takes no time.
std::unique_ptr<TReplicationTcpClient> NewClient(int port, int32_t reconnects = 5)
{
    // The reconnect count excludes the first attempt: the default of 5 allows six tries in all,
    // which the tests with dropped connections count. The last argument keeps the wait between two
    // tries at a few milliseconds.
    auto client = std::make_unique<TReplicationTcpClient>("Replication test", 3000, 3000, 3000, reconnects, 5);
    client->SetHost("127.0.0.1");
    client->SetPort(port);
    client->TcpClient().UseMessageLoop = false;
    return client;
}

// Asks the fake server, through the client under test, for the parameters it last received for
// that method. A method the server has not received yields a set with no entries. The question is
// itself a remote call, so it needs a connection on which it can be answered.
IntfPtr<IPersistentValues> LastCall(TReplicationClientApi& client, const std::string& method)
{
    IntfPtr<IPersistentValues> parameters = PvFactory().CreateValues(std::string());
    parameters->SetString("Method", method);
    return client.CallRemote("LastCall", parameters.get());
}

// Bytes of the server's registration and of its answer to GetReplicatePatientInfo for an unknown
// patient: what one connection carries before the proxy closes it.
int64_t RegistrationAndAnswerBytes()
{
    using namespace remoting_test;
    // The protocol engine writes into one end of a socket pair and the raw end reads back what
    // would have crossed the network, so the length is measured instead of being written down as a
    // number.
    auto [ours, theirs] = SocketPair();
    TConnectionProtocolServer engine(MakeIntf<TCountingHost>(), "Orbenta Server", 100, NewConnection(std::move(ours)));
    IntfPtr<IPersistentValues> registration = NewValues();
    // Each value below adds to the measured length. Name, version and function name therefore have
    // to match what the fake server sends, or the proxy would cut the connection inside the answer
    // or after it at the wrong byte.
    registration->SetString("ServerName", "Orbenta Server");
    registration->SetInteger("ServerVersion", 100);
    engine.CallFunction("", "RegisterClient", 0, registration.get());
    IntfPtr<IPersistentValues> result = NewValues();
    result->SetBoolean("PatientExists", false);
    engine.SendFunctionResult(1, result.get(), "GetReplicatePatientInfo", "RemoteDriverServer", 0);
    return static_cast<int64_t>(TRawEnd(std::move(theirs)).ReadAll().size());
}

class ReplicationClient : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The GetDbInfo checks further down expect the
    // same numbers as "1.101".
    static void SetUpTestSuite() { SetProgramDataVersion(1, 101); }
};

TEST_F(ReplicationClient, PatientIdsGoOutWidenedAndTheLinkUnchanged)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, ServerOptions);
    ASSERT_GT(server.Port(), 0);
    auto client = NewClient(server.Port());
    // Building the client opens no connection; the first remote call does. Host, port and TLS
    // settings can therefore still be set after construction.
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ("127.0.0.1-" + std::to_string(server.Port()), client->GetName());

    // Widening to 30 characters keeps a leading "v" in front and pushes the digits to the right:
    // "v12" becomes "v", 27 blanks and "12", which is 1 + 27 + 2. "ABC" has no such split and gets
    // its 27 blanks in front. The link travels beside the widened ID exactly as the caller gave
    // it.
    const struct {
        std::string Link, PatientId;
    } cases[] = {{"v12", "v" + std::string(27, ' ') + "12"}, {"ABC", std::string(27, ' ') + "ABC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Link);
        std::unique_ptr<TReplicatePatientInfoExt> info = client->GetReplicatePatientInfo("7", c.Link);
        EXPECT_FALSE(info->GetPatientExists());
        IntfPtr<IPersistentValues> sent = LastCall(*client, "GetReplicatePatientInfo");
        EXPECT_EQ(c.PatientId, sent->GetString("PatientID", ""));
        EXPECT_EQ(30u, sent->GetString("PatientID", "").size());
        EXPECT_EQ(c.Link, sent->GetString("PatientLink", ""));
        EXPECT_EQ("7", sent->GetString("DentistID", ""));
    }
    EXPECT_TRUE(client->IsConnected());

    // An empty GUID list still goes out as a set.
    client->DeleteImages("7", "v12", {});
    IntfPtr<IPersistentValues> deleted = LastCall(*client, "DeleteImages");
    IntfPtr<IPersistentValue> list;
    // Presence and type are checked before the count, so a list that was left out or sent as
    // another type cannot pass for an empty one.
    ASSERT_TRUE(deleted->FindValue("ImageGuidList", list));
    EXPECT_EQ(VALTYPE_VALUES, list->GetValueType());
    EXPECT_EQ(0, deleted->GetValues("ImageGuidList", false)->GetCount());
}

TEST_F(ReplicationClient, ConnectionClosedWhileConnectingIsTriedSixTimesThenFails)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, ServerOptions);
    // The proxy closes every connection before a byte of the server reaches the client.
    TPeerProgram proxy(OB_CHAOS_PROXY, {std::to_string(server.Port()), "close-after-bytes", "0"});
    // The client knows just the proxy's port, so its traffic to the server has to pass through the
    // proxy.
    auto client = NewClient(proxy.Port());
    int connections = 0;
    // Counts connections as they open, not finished registrations: here the registration answer
    // does not get through, yet each of the six attempts is counted.
    client->Client().OnConnected = [&](THvxObjectsClient&) { ++connections; };
    EXPECT_THROW(client->GetReplicatePatientInfo("1", "v12"), EConnectionClosed);
    EXPECT_EQ(6, connections);  // the first attempt and five reconnects
    EXPECT_FALSE(client->IsConnected());
}

// A client that, once registered, waits until it saw the server drop the connection: its next
// send then finds the connection closed, whatever the machine's timing.
class TClientSeeingEachDrop final : public TReplicationTcpClient {
public:
    // Repeats the settings of NewClient, which builds the base class and so cannot supply this
    // one.
    TClientSeeingEachDrop(int port)
        : TReplicationTcpClient("Replication test", 3000, 3000, 3000, 5, 5)
    {
        SetHost("127.0.0.1");
        SetPort(port);
        TcpClient().UseMessageLoop = false;
    }
    void Connect() override
    {
        // The base method connects and registers first, and an error there leaves before anything
        // is counted. Registered thus stands for connections that were really ready for a call.
        TReplicationTcpClient::Connect();
        ++Registered;
        try {
            // Blocks until the proxy's close arrives. If the wait ends in another way, DropsSeen
            // falls behind Registered and the test's final counts no longer agree.
            TcpClient().Protocol()->Connection()->WaitForData(1, std::chrono::seconds(20));
        } catch (const EConnectionClosed&) {
            // The exception ends here on purpose: Connect must look successful, so that the caller
            // goes on to send and meets the closed connection there instead of during connecting.
            ++DropsSeen;
        }
    }
    int Registered = 0, DropsSeen = 0;
};

// The counterpart of the test above: there the connection closes before registration is through,
// here after it. Both paths share the same limit of one try and five reconnects.
TEST_F(ReplicationClient, EverySendFindingTheConnectionClosedIsTriedSixTimesThenFails)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, ServerOptions);
    // The proxy closes every connection once the client's registration answer went through.
    TPeerProgram proxy(OB_CHAOS_PROXY, {std::to_string(server.Port()), "close-after-forwarding", "1"});
    TClientSeeingEachDrop client(proxy.Port());
    EXPECT_THROW(client.GetReplicatePatientInfo("1", "v12"), EConnectionClosed);
    // Six sends (the first and five after a reconnect), each on a registered connection.
    EXPECT_EQ(6, client.Registered);
    EXPECT_EQ(6, client.DropsSeen);
    // None of them reached the server.
    auto direct = NewClient(server.Port());
    EXPECT_EQ(0, LastCall(*direct, "GetReplicatePatientInfo")->GetCount());
}

TEST_F(ReplicationClient, IdleConnectionDroppedByTheServerIsReplacedBeforeTheCallLeaves)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, ServerOptions);
    // A patient-info answer ends every connection, so the next call finds it closed.
    const int64_t perConnection = RegistrationAndAnswerBytes();
    // The limit is exactly one registration plus one answer, so the first call still gets its
    // complete result and the connection closes right behind it. The second connection has room
    // for the same exchange again.
    TPeerProgram proxy(OB_CHAOS_PROXY, {std::to_string(server.Port()), "close-after-bytes", std::to_string(perConnection)});
    auto client = NewClient(proxy.Port());
    int connections = 0;
    client->Client().OnConnected = [&](THvxObjectsClient&) { ++connections; };
    EXPECT_FALSE(client->GetReplicatePatientInfo("1", "v1")->GetPatientExists());
    // Waits (without polling) until the client saw the server go.
    EXPECT_THROW(client->Client().Protocol()->Connection()->WaitForData(1, std::chrono::seconds(5)), EConnectionClosed);
    EXPECT_FALSE(client->GetReplicatePatientInfo("1", "v1")->GetPatientExists());
    // One connection per call: the second was opened because the first was found closed, and the
    // caller of the second call saw no error.
    EXPECT_EQ(2, connections);
}

TEST_F(ReplicationClient, PatientTravelsToTheServerAndBack)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, ServerOptions);
    auto client = NewClient(server.Port());
    TDbPatient patient;
    TPatientData& data = patient.Data();
    data.DentistID = 3;
    // The ID is stored in its widened form, because the patient that comes back is compared with
    // this very text.
    data.PatientID = PadIdKey30("v12");
    data.FirstName = "Zoë";
    data.LastName = "Berg, van der";
    data.LastView.SplitType = 4;
    data.LastView.SelectedIndex = 2;
    // First and last of the 16 panes are filled and those between stay empty, so a shifted or
    // shortened list would show up in the comparison of the views.
    data.LastView.ImageIds[0] = "v7";
    data.LastView.ImageIds[15] = "v9";
    data.LastViewIx = 1;
    ISavedImgView* saved = patient.AddSavedView();
    saved->SetName("Bitewings");
    TImgViewRecord view;
    view.SplitType = 2;
    // The panes get "v100" to "v115". On the wire each becomes 20 characters: "v100" turns into
    // "v", 16 blanks and "100".
    for (int i = 0; i < ImgViewPaneCount; ++i) view.ImageIds[size_t(i)] = "v" + std::to_string(100 + i);
    saved->SetViewData(view);
    data.DeletedPhotos.SetIdsText("{A};{B}");

    // The mapper turns the database patient into the value set that the stub sends;
    // PatientToDbPatient below takes the opposite way, so both directions are covered by one trip.
    std::unique_ptr<pv::TPatient> values = TDbPatientMapPv::DbPatientToPatient(patient);
    client->InsertPatientForReplication(*values);
    std::unique_ptr<TReplicatePatientInfoExt> info = client->GetReplicatePatientInfo("3", "v12");
    ASSERT_TRUE(info->GetPatientExists());

    // On the wire: the "Default" view first, each with 16 ids widened to 20 characters.
    IntfPtr<IPersistentValues> views = info->GetPatient()->GetValues("PAT_SAVEDIMAGEVIEWS", false);
    // One saved view was added, yet two arrive: the patient's last view travels in the same list,
    // in front, under the name "Default".
    ASSERT_EQ(2, views->GetCount());
    EXPECT_EQ("Default", views->GetValuesAt(0, false)->GetString("IMGV_NAME", ""));
    IntfPtr<IPersistentValues> ids = views->GetValuesAt(1, false)->GetValues("IMGV_IMAGEIDS", false);
    ASSERT_EQ(16, ids->GetCount());
    EXPECT_EQ("v" + std::string(16, ' ') + "100", ids->GetStringAt(0, ""));
    // An empty pane goes out as 20 blanks, not as an empty string, so it keeps its place and width
    // in the list.
    EXPECT_EQ(std::string(20, ' '), views->GetValuesAt(0, false)->GetValues("IMGV_IMAGEIDS", false)->GetStringAt(1, ""));

    std::unique_ptr<TDbPatient> back = TDbPatientMapPv::PatientToDbPatient(*info->GetPatient());
    TPatientData& got = back->Data();
    EXPECT_EQ(3, got.DentistID);
    EXPECT_EQ(data.PatientID, got.PatientID);
    EXPECT_EQ("Zoë", got.FirstName);
    EXPECT_EQ(data.LastView, got.LastView);
    EXPECT_EQ(1, got.LastViewIx);
    // The "Default" entry has gone back into LastView and is not counted as a saved view;
    // otherwise there would be two here.
    ASSERT_EQ(1, back->GetSavedViewCount());
    EXPECT_STREQ("Bitewings", back->GetSavedView(0)->GetName());
    EXPECT_EQ(view, *back->GetSavedView(0)->GetViewData());
    EXPECT_EQ("{A};{B}", got.DeletedPhotos.GetText());
}

TEST_F(ReplicationClient, ImageDisplaySettingsTravelToTheServerAndBack)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, ServerOptions);
    auto client = NewClient(server.Port());
    // The second case gives contrast 0.5 - 0.25 = 0.25, brightness 1 - 0.75 = 0.25 and a sent
    // gamma of -1.5. Going back, highlight plus shadow is 1 - 0.25 = 0.75 and their difference
    // 0.25, which yields 0.5 and 0.25 again. The first case has no gamma, the third a negative one
    // that is sent as 2.
    const struct {
        double Shadow, Highlight, Gamma;
    } cases[] = {{0.1, 0.9, 0.0}, {0.25, 0.5, 1.5}, {0.0, 1.0, -2.0}};
    int guid = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Gamma);
        TDbImage2D image(nullptr);
        image.SetClinicId(1);
        image.SetPatientId("v12");
        // Each round uses a new GUID, "{G1}" to "{G3}", so the image read back is the one this
        // round inserted.
        image.SetImageGuid("{G" + std::to_string(++guid) + "}");
        image.SetShadowHighlight(c.Shadow, c.Highlight);
        image.SetGamma(c.Gamma);
        image.SetToothCodes("11 12");
        std::unique_ptr<TObImageData> sent = TDbImage2DMapPv::ImageDataFromDbImage(image);
        // What goes on the wire: contrast h - s, brightness 1 - (h + s), minus the gamma unless
        // it is none.
        TImageOperations& ops = sent->GetOperations();
        EXPECT_NEAR(c.Highlight - c.Shadow, ops.GetContrast(), 1e-12);
        EXPECT_NEAR(1 - (c.Highlight + c.Shadow), ops.GetBrightness(), 1e-12);
        if (c.Gamma == 0)
            EXPECT_FALSE(ops.Values()->HasValue("IMGOPS_GAMMA"));
        else
            EXPECT_EQ(-c.Gamma, ops.GetGamma());
        uint32_t version = 0;
        client->InsertImageForReplication(*sent, version);
        // The server is started for this test and numbers its inserts from 1, so the version
        // returned equals the running GUID number.
        EXPECT_EQ(uint32_t(guid), version);
        std::unique_ptr<TObImageData> received = client->GetImage("1", "v12", image.GetImageGuid());
        std::unique_ptr<TDbImage2D> back = TDbImage2DMapPv::DbImageFromImageData(*received, nullptr);
        // Shadow and highlight are rebuilt by adding and subtracting, which can round, hence the
        // tolerance. Gamma merely changes its sign twice and is compared more strictly.
        EXPECT_NEAR(c.Shadow, back->GetShadow(), 1e-12);
        EXPECT_NEAR(c.Highlight, back->GetHighlight(), 1e-12);
        EXPECT_DOUBLE_EQ(c.Gamma, back->GetGamma());
        EXPECT_EQ("11 12", back->GetToothCodes());
    }
    // The server's own error reaches the caller, and the connection stays usable.
    try {
        client->GetImage("1", "v12", "{unknown}");
        ADD_FAILURE() << "nothing raised";
    } catch (const EHvxRemoteException& e) {
        EXPECT_NE(std::string::npos, e.Message.find("Image not found")) << e.Message;
    }
    TDatabaseInfo info;
    // Runs on the same client directly after the remote error and so shows that this error did not
    // cost the connection.
    client->GetDbInfo(info);
    EXPECT_EQ("1.101", info.GetServerDataVersion());
    // A name set by the user of the client takes the place of the default made from host and port.
    client->Name = "Zentrale";
    EXPECT_EQ("Zentrale", client->GetName());
}

// The pixel rows of a DIB block, as its header says they lie.
std::string DibRows(const TDbImageBlob& blob)
{
    // The pointer into a movable block holds while the block is locked, so the rows are copied
    // into a string before the unlock. The handle must not be null; the test asserts that for the
    // blobs that came back.
    const void* dib = GlobalLock(blob.Handle);
    const std::string rows(static_cast<const char*>(DibGetBits(dib)), static_cast<size_t>(DibImageSize(dib)));
    GlobalUnlock(blob.Handle);
    return rows;
}

TEST_F(ReplicationClient, ImageBlobsTravelToTheServerAndBackWithTheirPixels)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, ServerOptions);
    auto client = NewClient(server.Port());
    TDbImage2D image(nullptr);
    image.SetClinicId(1);
    image.SetPatientId("v12");
    image.SetImageGuid("{PIXELS}");
    const auto grayDib = [](int32_t width, int32_t height, uint8_t seed) {
        size_t size = 0;
        TDbImageBlob blob;
        blob.Handle = DibCreateGrayHandle(width, height, 8, size);
        blob.Size = static_cast<int32_t>(size);
        auto* bits = static_cast<uint8_t*>(DibGetBits(GlobalLock(blob.Handle)));
        // DIB rows are filled up to a multiple of four bytes: 6 pixels of 8 bits make 48 bits and
        // a step of 8 bytes, not 6. Indexing by width alone would slant the picture.
        const int64_t step = DibWidthBytes(width * 8);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) bits[y * step + x] = uint8_t(seed + 7 * (y * width + x));
        GlobalUnlock(blob.Handle);
        return blob;
    };
    TDbImageBlob main = grayDib(6, 4, 1);
    main.Format = BlobFormatDib;
    image.SetImageBitmap(main);
    image.SetBitmap(DbBlobThumbnail, grayDib(3, 2, 100));
    TDbImageBlob jpeg;
    // Start and end markers of a JPEG with plain text between them: no decoder could make an image
    // of it, so the bytes can arrive unchanged just by being passed through. The blank after \xD8
    // also ends the hex escape.
    const std::string jpegBytes = "\xFF\xD8 not decoded on the way \xFF\xD9";
    jpeg.Handle = GlobalAlloc(GMEM_MOVEABLE, jpegBytes.size());
    std::memcpy(GlobalLock(jpeg.Handle), jpegBytes.data(), jpegBytes.size());
    GlobalUnlock(jpeg.Handle);
    jpeg.Size = static_cast<int32_t>(jpegBytes.size());
    jpeg.Format = BlobFormatJpeg;
    image.SetBitmap(DbBlobLargeThumbnail, jpeg);

    std::unique_ptr<TObImageData> sent = TDbImage2DMapPv::ImageDataFromDbImage(image);
    uint32_t version = 0;
    client->InsertImageForReplication(*sent, version);
    std::unique_ptr<TObImageData> received = client->GetImage("1", "v12", "{PIXELS}");
    std::unique_ptr<TDbImage2D> back = TDbImage2DMapPv::DbImageFromImageData(*received, nullptr);

    ASSERT_NE(nullptr, back->GetImageBitmap().Handle);
    EXPECT_EQ(BlobFormatDib, back->GetImageBitmap().Format);
    EXPECT_EQ(DibRows(image.GetImageBitmap()), DibRows(back->GetImageBitmap()));
    ASSERT_NE(nullptr, back->GetThumbnail().Handle);
    EXPECT_EQ(DibRows(image.GetThumbnail()), DibRows(back->GetThumbnail()));
    const TDbImageBlob large = back->GetLargeThumbnail();
    ASSERT_NE(nullptr, large.Handle);
    EXPECT_EQ(BlobFormatJpeg, large.Format);
    // The size has to be asserted before the bytes are compared, because the next line reads
    // jpegBytes.size() bytes from the received block.
    ASSERT_EQ(static_cast<int32_t>(jpegBytes.size()), large.Size);
    EXPECT_EQ(jpegBytes, std::string(static_cast<const char*>(GlobalLock(large.Handle)), jpegBytes.size()));
    GlobalUnlock(large.Handle);
}

TEST_F(ReplicationClient, UpdatesImageInfoAndServerListCarryTheirValues)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, ServerOptions);
    auto client = NewClient(server.Port());
    std::unique_ptr<pv::TPatient> patient = pv::TPatient::Create();
    patient->Values()->SetString("PAT_PATIENTID", PadIdKey30("v12"));
    patient->Values()->SetString("PAT_LASTNAME", "Weiß");
    client->UpdatePatientForReplication(*patient);
    // The patient was not inserted before; what is checked is the text that reached the server,
    // with its non-ASCII letter intact.
    EXPECT_EQ("Weiß", LastCall(*client, "UpdatePatientForReplication")->GetString("PAT_LASTNAME", ""));

    TDbImage2D image(nullptr);
    image.SetClinicId(1);
    image.SetPatientId("v12");
    image.SetImageGuid("{PROPS}");
    image.SetToothCodes("pan");
    std::unique_ptr<TObImageData> values = TDbImage2DMapPv::ImageDataFromDbImage(image);
    client->UpdateImageForReplication(*values);
    client->UpdateImagePropsForReplication(*values);
    // The full update went out just before with the same values. LastCall is asked by method name,
    // so this answer belongs to the properties call alone.
    IntfPtr<IPersistentValues> props = LastCall(*client, "UpdateImagePropsForReplication");
    EXPECT_EQ("{PROPS}", props->GetValues("OBIMG_SYSMETA", false)->GetString("IMGSYSMETA_IMAGEGUID", ""));

    std::unique_ptr<TObImageData> info = client->GetImageInfo("1", "v12", "{PROPS}");
    EXPECT_EQ("{PROPS}", info->GetSysMeta().GetImageGUID());
    // The modality was not set directly: it comes from the tooth code "pan" given to the image
    // above.
    EXPECT_EQ("Pan", info->GetImageMeta().GetModality());
    IntfPtr<IPersistentValues> asked = LastCall(*client, "GetImageInfo");
    EXPECT_EQ("{PROPS}", asked->GetString("ImageGuid", ""));
    // Image calls widen the patient ID and pass on the link in the same way as
    // GetReplicatePatientInfo.
    EXPECT_EQ(PadIdKey30("v12"), asked->GetString("PatientID", ""));
    EXPECT_EQ("v12", asked->GetString("PatientLink", ""));

    IntfPtr<IPersistentValues> servers = client->GetObServerList();
    ASSERT_EQ(2, servers->GetCount());
    IntfPtr<IPersistentValues> first = servers->GetValuesAt(0, false);
    EXPECT_EQ("zentrale.praxis", first->GetString("Host", ""));
    EXPECT_EQ(31000, first->GetInteger("Port", 0));
    EXPECT_EQ("Zentrale Überlingen", first->GetString("Description", ""));
    EXPECT_TRUE(first->GetBoolean("Enabled", true));
    // The fallback is true, so a false result proves that the entry really carries a value that
    // switches this server off.
    EXPECT_FALSE(servers->GetValuesAt(1, false)->GetBoolean("Enabled", true));
}

// Between our own programs the stubs run over TLS with the site's secret; a refused proof is no
// closed connection to try again.
TEST_F(ReplicationClient, StubsRunOverTheSiteTlsAndARefusedProofIsNotRetried)
{
    // Created before the server, whose options name its files, and by the order of declaration
    // destroyed after it.
    remoting_test::TSiteCertificates certificates;
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, {"--name", "Orbenta Server", "--tls", certificates.Path("server.pem"),
                                                     certificates.Path("server.key"), certificates.Path("secret")});
    const auto tlsClient = [&](const std::string& secret) {
        auto client = NewClient(server.Port());
        TTlsSettings tls;
        tls.CaFile = certificates.Path("ca.pem");
        tls.SiteSecret = secret;
        // Takes effect because NewClient has not connected yet; the connection is opened by the
        // first GetDbInfo.
        client->TcpClient().Tls = tls;
        return client;
    };
    auto client = tlsClient(remoting_test::TSiteCertificates::Secret);
    TDatabaseInfo info;
    client->GetDbInfo(info);
    EXPECT_EQ("1.101", info.GetDataVersion());

    auto refused = tlsClient("guessed");
    try {
        refused->GetDbInfo(info);
        ADD_FAILURE() << "nothing raised";
    } catch (const EHvxConnectionException& e) {
        EXPECT_NE(std::string::npos, e.Message.find("refused this computer's site proof")) << e.Message;
        // EConnectionClosed is what the tests above see after repeated tries. The refusal must
        // arrive as another kind of connection error, since trying again with the same secret
        // would bring the same answer.
        EXPECT_EQ(nullptr, dynamic_cast<const EConnectionClosed*>(&e));
    }
}

}  // namespace
}  // namespace orbenta
