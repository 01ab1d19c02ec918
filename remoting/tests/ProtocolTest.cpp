// The engine over a socket pair: the bytes of its commands against the independent Python peer,
// calls, results, exceptions, nested calls, the handshake, and what it refuses from a peer.
#include <sys/resource.h>

#include <condition_variable>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/system/SessionData.h"
#include "foundation/values/HvxMemory.h"
#include "foundation/values/PersistentValue.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"
#include "remoting/protocol/WaitHook.h"
#include "platform/tests/TestSupport.h"
#include "remoting/tests/RemotingTestSupport.h"

namespace orbenta::remoting_test {
namespace {

using ::testing::HasSubstr;

using testing_support::MessageOf;

// --- Golden bytes with the independent peer ------------------------------------------------------

TEST(WireGolden, CallWithoutParametersIsWhatThePythonPeerEncodesAndDecodes)
{
    // One end goes to the engine, the other is read and written as plain bytes. The test sees the
    // wire itself, without a second engine in between.
    auto [ours, theirs] = SocketPair();
    TConnectionProtocolServer engine(MakeIntf<TCountingHost>(), "S", 100, NewConnection(std::move(ours)));
    TRawEnd raw(std::move(theirs));

    // Only sends the call and returns without waiting for an answer, so the bytes can be read on
    // the same thread.
    const TCommandHeader call = engine.CallFunction("", "Ping", 0, nullptr);
    const std::string bytes = raw.ReadAll();

    // The command id depends on the process, so it is handed to the peer; all other bytes must
    // then match by themselves.
    EXPECT_EQ(RunWirePeer({"encode-call", std::to_string(call.CommandId), "", "Ping"}), Hex(bytes));
    const std::string decoded = RunWirePeer({"decode", Hex(bytes)});
    // Null parameters still put both parts on the wire: an empty list of small values here and a
    // header with count 0 for the large ones.
    EXPECT_THAT(decoded, HasSubstr("\"small\": {\"members\": [], \"name\": \"SmallParameters\", \"type\": 11}"));
    EXPECT_THAT(decoded, HasSubstr("\"large\": {\"count\": 0, \"name\": \"LargeParameters\"}"));
    EXPECT_THAT(decoded, HasSubstr("\"version\": 100, \"version2\": 100"));
    // Ids follow the process id: the first call of an engine is process id + 1.
    EXPECT_EQ(static_cast<int32_t>(::getpid()) + 1, call.CommandId);
}

TEST(WireGolden, PythonCallWithoutParametersRunsHereAndItsEmptyResultDecodesThere)
{
    auto [ours, theirs] = SocketPair();
    TConnectionProtocolServer engine(MakeIntf<TCountingHost>(), "S", 100, NewConnection(std::move(ours)));
    // -1 cannot be a count, so the 0 expected later proves that the object ran and was given a
    // list.
    int32_t seenCount = -1;
    engine.AddServerObject(std::make_unique<TScriptedObject>(
        "Pinger", [&](TConnectionProtocol&, const std::string&, IPersistentValues* parameters) {
            seenCount = parameters->GetCount();
            return IntfPtr<IPersistentValues>();
        }));
    TRawEnd raw(std::move(theirs));

    raw.Write(Unhex(RunWirePeer({"encode-call", "31", "Pinger", "Ping"})));
    // ReadHeader takes the head of the command; ProcessData reads the rest, runs the object and
    // writes the answer. The whole call is already in the socket, so one thread is enough.
    engine.ProcessData(engine.ReadHeader());

    EXPECT_EQ(0, seenCount);
    // An unnamed empty result list, then an empty "LargeResultValues" header: what the peer
    // itself encodes as the result without values.
    const std::string answer = raw.ReadAll();
    // The answer has to carry the caller's id, 31, or the peer could not match it with its call.
    EXPECT_EQ(RunWirePeer({"encode-result", "31"}), Hex(answer));
    EXPECT_THAT(RunWirePeer({"decode", Hex(answer)}),
                HasSubstr("\"result\": {\"members\": [], \"name\": \"\", \"type\": 11}"));
}

// Names one text encoding for both sides: the number that the engine's limits take and the codec
// name for the Python peer.
struct TTextRuleCase {
    int CodePage;
    const char* Codec;
};

class WireTextRule : public ::testing::TestWithParam<TTextRuleCase> {};

TEST_P(WireTextRule, PythonCallRunsAndItsResultDecodesWithUmlauts)
{
    const std::string name = "Zahnärztin Müller-Öß";
    auto [ours, theirs] = SocketPair();
    TWireLimits limits;
    // Set before the engine is built, because the limits are handed to its constructor. The peer
    // gets the matching codec with --cp.
    limits.TextCodePage = GetParam().CodePage;
    TConnectionProtocolClient engine(MakeIntf<TCountingHost>(), true, 0, "", NewConnection(std::move(ours)), limits);
    std::string seenMethod, seenName;
    int32_t seenCount = 0;
    engine.AddServerObject(std::make_unique<TScriptedObject>(
        "Recorder", [&](TConnectionProtocol&, const std::string& method, IPersistentValues* parameters) {
            seenMethod = method;
            seenName = parameters->GetString("Name", "");
            seenCount = parameters->GetInteger("Count", 0);
            IntfPtr<IPersistentValues> result = NewValues();
            result->SetString("Greeting", "Grüße an " + seenName);
            return result;
        }));
    TRawEnd raw(std::move(theirs));

    // The letter after the colon gives the type, s for a string and i for an integer, which is why
    // the object can read Count with GetInteger.
    raw.Write(Unhex(RunWirePeer({"encode-call", "4711", "Recorder", "Store", "--cp", GetParam().Codec, "Name:s=" + name,
                                 "Count:i=3"})));
    engine.ProcessData(engine.ReadHeader());

    EXPECT_EQ("Store", seenMethod);
    EXPECT_EQ(name, seenName);
    EXPECT_EQ(3, seenCount);
    const std::string decoded = RunWirePeer({"decode", Hex(raw.ReadAll()), "--cp", GetParam().Codec});
    EXPECT_THAT(decoded, HasSubstr("\"code\": 3, \"count\": 2, \"id\": 4711"));
    // JSON escapes: the peer decoded the text with the connection's own code page.
    EXPECT_THAT(decoded, HasSubstr("\"value\": \"Gr\\u00fc\\u00dfe an Zahn\\u00e4rztin M\\u00fcller-\\u00d6\\u00df\""));
}

// Both cases carry the same text in different bytes: "ä" takes two bytes in UTF-8 and one in
// Windows-1252, so the string lengths on the wire differ as well.
INSTANTIATE_TEST_SUITE_P(PerConnection, WireTextRule,
                         ::testing::Values(TTextRuleCase{CodePageUtf8, "utf-8"},
                                           TTextRuleCase{CodePageWindows1252, "cp1252"}));

TEST(WireGolden, PythonExceptionAndResultReachTheWaitingCaller)
{
    auto [ours, theirs] = SocketPair();
    TConnectionProtocolClient engine(MakeIntf<TCountingHost>(), true, 0, "", NewConnection(std::move(ours)));
    TRawEnd raw(std::move(theirs));

    TCommandHeader call = engine.CallFunction("RemoteDriverServer", "GetDbInfo", 0, nullptr);
    // The answer is written before the wait starts. It lies in the socket until
    // WaitForFunctionResult looks for it, and no second thread is needed.
    raw.Write(Unhex(RunWirePeer({"encode-result", std::to_string(call.CommandId), "Version:i=7", "Name:s=Main"})));
    TCommandHeader header;
    int32_t large = 0;
    // The false says that this caller expects no large values. header and large are filled by the
    // call.
    IntfPtr<IPersistentValues> result = engine.WaitForFunctionResult(call, false, "", "", header, large);
    EXPECT_EQ(7, result->GetInteger("Version", 0));
    EXPECT_EQ("Main", result->GetString("Name", ""));

    call = engine.CallFunction("RemoteDriverServer", "GetDbInfo", 0, nullptr);
    // An exception names the call that it answers, just as a result does. The new id belongs to
    // the second call.
    raw.Write(Unhex(RunWirePeer({"encode-exception", std::to_string(call.CommandId), "Datenbank gesperrt"})));
    EXPECT_EQ("Exception received: Datenbank gesperrt", MessageOf<EHvxRemoteException>([&] {
                  engine.WaitForFunctionResult(call, false, "", "", header, large);
              }));
}

// --- Header and command checks -------------------------------------------------------------------

TEST(CommandHeader, VersionOtherThan100IsRefusedAndTheInputCleared)
{
    auto [ours, theirs] = SocketPair();
    TConnectionProtocolClient engine(MakeIntf<TCountingHost>(), true, 0, "", NewConnection(std::move(ours)));
    TRawEnd raw(std::move(theirs));
    const std::string wrong = Header(CommandMethodCall, 77, 3, 101) + MethodInfo("A", "B");
    raw.Write(wrong);
    // Waits until the whole command is here. The refusal clears what has arrived, and bytes that
    // came after it would be taken for the next header.
    ASSERT_TRUE(engine.Connection()->WaitForData(static_cast<int64_t>(wrong.size()), std::chrono::seconds(10)));

    EXPECT_EQ("Version 101 of command with ID 77 is wrong (should be 100)",
              MessageOf<Exception>([&] { engine.ReadHeader(); }));
    // The rest of the wrong command is gone; the connection stays and reads the next command.
    EXPECT_FALSE(engine.Connection()->DataAvailable(1));
    EXPECT_TRUE(engine.Connection()->IsConnected());
    // A complete command behind the refused one shows that the reader starts again at a header.
    raw.Write(Header(CommandException, 78, 1) + StringValue("Msg", "next"));
    EXPECT_EQ("Exception received: next",
              MessageOf<EHvxRemoteException>([&] { engine.ProcessData(engine.ReadHeader()); }));
}

TEST(CommandHeader, ResultWithThreeParametersAndUnknownCodesAreRefused)
{
    auto [ours, theirs] = SocketPair();
    TConnectionProtocolClient engine(MakeIntf<TCountingHost>(), true, 0, "", NewConnection(std::move(ours)));
    TRawEnd raw(std::move(theirs));
    // The last argument is the parameter count. A result has two parts, the small values and the
    // large ones, so 3 is refused by the number alone.
    raw.Write(Header(CommandFunctionResult, 5, 3));
    EXPECT_EQ("TConnectionProtocol.ProcessData: Remote function result should have 2 parameters",
              MessageOf<Exception>([&] { engine.ProcessData(engine.ReadHeader()); }));
    raw.Write(Header(9, 6, 0));
    EXPECT_EQ("command with ID 6 has an unknown commandcode 9",
              MessageOf<EHvxConnectionException>([&] { engine.ProcessData(engine.ReadHeader()); }));
    // An unknown code ends the connection, unlike a wrong version, after which it stays open.
    EXPECT_FALSE(engine.Connection()->IsConnected());
}

// --- Calls between two engines ------------------------------------------------------------------

class EnginePair : public ::testing::Test {
protected:
    // Connects the two engines but starts no thread, so that a test can still register objects
    // with server_.
    EnginePair()
    {
        auto [a, b] = SocketPair();
        client_ = std::make_unique<TConnectionProtocolClient>(clientHost_, true, 0, "", NewConnection(std::move(a)));
        server_ = std::make_unique<TConnectionProtocolServer>(serverHost_, "ObReplicationServer", 100,
                                                              NewConnection(std::move(b)));
    }
    // Call this after the objects are registered: from here until Stop the server engine is used
    // by its own thread.
    void Serve() { serving_ = std::make_unique<TServingThread>(*server_); }
    ~EnginePair() override
    {
        // The thread is stopped while both engines still exist. The pointer is null in a test that
        // never came as far as Serve.
        if (serving_) serving_->Stop();
    }

    IntfPtr<TCountingHost> clientHost_ = MakeIntf<TCountingHost>();
    IntfPtr<TCountingHost> serverHost_ = MakeIntf<TCountingHost>();
    std::unique_ptr<TConnectionProtocolClient> client_;
    std::unique_ptr<TConnectionProtocolServer> server_;
    // Declared last and so destroyed first, ahead of the engine it works on; the hosts, declared
    // first, outlive both engines.
    std::unique_ptr<TServingThread> serving_;
};

TEST_F(EnginePair, ExceptionRoundTripsKeepTheirTextAndTheConnection)
{
    server_->AddServerObject(std::make_unique<TScriptedObject>(
        "RemoteDriverServer", [](TConnectionProtocol&, const std::string& method, IPersistentValues* parameters) {
            // The exception leaves the object on the serving thread; the engine sends its text to
            // the caller, where it is raised again with a prefix.
            if (method == "Fail") throw Exception(parameters->GetString("Msg", ""));
            return IntfPtr<IPersistentValues>();
        }));
    Serve();
    const struct {
        std::string Sent, Raised;
    } cases[] = {
        {"Patient is locked by another workstation", "Exception received: Patient is locked by another workstation"},
        {"", "Exception received without error message"},
        {"Bild für Zahn 11 fehlt", "Exception received: Bild für Zahn 11 fehlt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sent);
        IntfPtr<IPersistentValues> parameters = NewValues();
        parameters->SetString("Msg", c.Sent);
        // Each round uses the same connection, so an exception that left bytes behind would spoil
        // the next one.
        EXPECT_EQ(c.Raised, MessageOf<EHvxRemoteException>([&] { Call(*client_, "RemoteDriverServer", "Fail", parameters.get()); }));
    }
    // The connection goes on: an unnamed empty result.
    EXPECT_EQ(0, Call(*client_, "RemoteDriverServer", "Other")->GetCount());
}

TEST_F(EnginePair, UnknownObjectsAndGlobalMethodsAreAnsweredWithExceptions)
{
    Serve();
    EXPECT_EQ("Exception received: Object with name 'Nope' does not exist",
              MessageOf<EHvxRemoteException>([&] { Call(*client_, "Nope", "Do"); }));
    EXPECT_EQ("Exception received: Global method 'Shutdown' not found",
              MessageOf<EHvxRemoteException>([&] { Call(*client_, "", "Shutdown"); }));
    // The serving engine asked its host for the unknown object; a client's host is never asked.
    EXPECT_EQ(1, serverHost_->CreateRequests.load());
    // A lower-case RegisterClient is the global method all the same.
    EXPECT_NO_THROW(Call(*client_, "", "registerclient"));
    serving_->Stop();  // the engine belongs to its thread until then
    EXPECT_TRUE(server_->Registered());
}

TEST_F(EnginePair, PeerCallsOnlyRegisteredObjectsWhileTheCallerWaits)
{
    // Filled by the client's object, which runs inside the waiting Call and so on the test's own
    // thread; no lock is needed.
    std::vector<std::string> events;
    client_->AddServerObject(std::make_unique<TScriptedObject>(
        "AcquisitionEvents", [&](TConnectionProtocol&, const std::string& method, IPersistentValues* parameters) {
            events.push_back(method + " " + parameters->GetString("Tooth", ""));
            IntfPtr<IPersistentValues> answer = NewValues();
            answer->SetString("Ack", "stored");
            return answer;
        }));
    // Written on the serving thread and read at the very end, after a later call has been
    // answered, so the two never meet.
    std::string refusal;
    server_->AddServerObject(std::make_unique<TScriptedObject>(
        "XrayServer", [&](TConnectionProtocol& protocol, const std::string& method, IPersistentValues*) {
            IntfPtr<IPersistentValues> result = NewValues();
            if (method == "CallUnregistered") {
                try {
                    // A call back to the client, which has no object of this name. The exception
                    // is caught here, so this method still returns a result, though its caller has
                    // given up by then.
                    Call(protocol, "Main", "Run");
                } catch (const EHvxRemoteException& e) {
                    refusal = e.Message;
                }
                return result;
            }
            IntfPtr<IPersistentValues> event = NewValues();
            event->SetString("Tooth", "11");
            // The nested call returns only when the client has answered. That is why the same
            // event object can be changed and sent again below.
            IntfPtr<IPersistentValues> first = Call(protocol, "AcquisitionEvents", "ImageAcquired", event.get());
            event->SetString("Tooth", "12");
            Call(protocol, "AcquisitionEvents", "ImageAcquired", event.get());
            // The text goes from the client's object to the server and back in the outer result,
            // so "stored" at the caller proves that the nested answer arrived.
            result->SetString("Ack", first->GetString("Ack", ""));
            return result;
        }));
    Serve();

    IntfPtr<IPersistentValues> result = Call(*client_, "XrayServer", "Acquire");
    EXPECT_EQ("stored", result->GetString("Ack", ""));
    // Two events in this order: the client ran both nested calls while its own call was still
    // open.
    EXPECT_EQ((std::vector<std::string>{"ImageAcquired 11", "ImageAcquired 12"}), events);

    // A call to an object this side never registered is refused to the peer, and the client's
    // own waiting call fails with the same text.
    EXPECT_EQ("Object with name 'Main' does not exist",
              MessageOf<Exception>([&] { Call(*client_, "XrayServer", "CallUnregistered"); }));
    EXPECT_EQ(0, clientHost_->CreateRequests.load());
    // The answer to the abandoned call arrives later and is dropped; the next call gets its own.
    EXPECT_EQ("stored", Call(*client_, "XrayServer", "Acquire")->GetString("Ack", ""));
    EXPECT_EQ("Exception received: Object with name 'Main' does not exist", refusal);
}

TEST_F(EnginePair, LargeResultValuesAreReadByTheCallerOrRefusedInStep)
{
    constexpr int32_t size = 3 << 20;
    // Answers with a result that announces one large value and writes this value itself right
    // behind it. The announced number and the values written must agree, or the reader loses its
    // place in the stream.
    class TImageObject final : public TServerObject {
    public:
        TImageObject() : TServerObject("Images") {}
        void ExecMethod(const TCommandHeader& header, const std::string& method, int32_t, IPersistentValues*) override
        {
            IntfPtr<IHvxMemoryRtl> block = THvxMemoryRtl::Create();
            block->SetSize(size);
            auto* bytes = static_cast<uint8_t*>(block->GetData());
            // The pattern repeats after 251 bytes, which does not line up with chunks of a power
            // of two; a chunk in the wrong place gives wrong bytes.
            for (int32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
            IntfPtr<IPersistentMemory> image = TPersistentMemory::Create("Image");
            image->SetMemory(block.get());
            // The result goes first, because the caller learns from it that one large value
            // follows.
            Protocol()->SendFunctionResult(header.CommandId, nullptr, method, Name(), 1);
            Protocol()->WriteLargeValue(image.get());
        }
    };
    server_->AddServerObject(std::make_unique<TImageObject>());
    server_->AddServerObject(std::make_unique<TScriptedObject>(
        "Echo", [](TConnectionProtocol&, const std::string&, IPersistentValues* parameters) {
            IntfPtr<IPersistentValues> copy = NewValues();
            parameters->ExportTo(copy.get());
            return copy;
        }));
    Serve();

    TCommandHeader call = client_->CallFunction("Images", "Get", 0, nullptr), header;
    int32_t large = 0;
    // The true allows large values. The value itself stays unread in the stream until
    // ReadLargeValue fetches it.
    client_->WaitForFunctionResult(call, true, "Images", "Get", header, large);
    ASSERT_EQ(1, large);
    // Gives null if the value that came is not a memory value, which the next line catches.
    IntfPtr<IPersistentMemory> image = Supports<IPersistentMemory>(static_cast<IInterface*>(client_->ReadLargeValue().get()));
    ASSERT_TRUE(image);
    ASSERT_EQ(size, image->GetMemory()->GetSize());
    const auto* bytes = static_cast<const uint8_t*>(image->GetMemory()->GetData());
    EXPECT_EQ(250, bytes[250]);
    EXPECT_EQ(0, bytes[251]);
    // Byte 3145727 holds 195, the remainder by 251, so the very end of the block is checked as
    // well.
    EXPECT_EQ(static_cast<uint8_t>((size - 1) % 251), bytes[size - 1]);

    call = client_->CallFunction("Images", "Get", 0, nullptr);
    // Here the same answer is refused because the caller allowed no large values. Its 3 MiB must
    // still be taken off the stream.
    EXPECT_EQ("TConnectionProtocol.WaitForFunctionResult: function result should not contain large values",
              MessageOf<Exception>([&] { client_->WaitForFunctionResult(call, false, "Images", "Get", header, large); }));
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetString("After", "in step");
    // This call gets its proper answer only if no byte of the refused image is left; otherwise
    // image data would be read as a header.
    EXPECT_EQ("in step", Call(*client_, "Echo", "Copy", parameters.get())->GetString("After", ""));
}

TEST_F(EnginePair, WaitOnTheMainThreadKeepsPaintingAndWorkersNeverDo)
{
    server_->AddServerObject(std::make_unique<TScriptedObject>(
        "Slow", [](TConnectionProtocol&, const std::string&, IPersistentValues*) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return IntfPtr<IPersistentValues>();
        }));
    Serve();
    std::atomic<int> paints{0};
    // The hook is bound to this thread's id and runs about every 20 ms while this thread waits.
    SetMainThreadWaitHook(std::this_thread::get_id(), [&] { ++paints; }, std::chrono::milliseconds(20));
    Call(*client_, "Slow", "Run");
    // Taken before the second call, so that a paint caused by the worker would show as a
    // difference.
    const int onMainThread = paints.load();
    // The same engine on another thread: no painting from there.
    std::thread([&] { Call(*client_, "Slow", "Run"); }).join();
    // The hook holds a reference to paints, so it is removed before that variable ends. A default
    // thread id matches no running thread.
    SetMainThreadWaitHook(std::thread::id(), nullptr);

    // 300 ms at 20 ms would give about 15 paints; 5 leaves room for a slow machine.
    EXPECT_GE(onMainThread, 5);
    EXPECT_EQ(onMainThread, paints.load());
}

TEST_F(EnginePair, ALargeValueIsOneTransferForTheProgressReport)
{
    constexpr int32_t size = 5 << 20;
    // Announces and sends one large value like the image object above, but leaves the block
    // unfilled, since only the amounts count here.
    class TSender final : public TServerObject {
    public:
        TSender() : TServerObject("Images") {}
        void ExecMethod(const TCommandHeader& header, const std::string& method, int32_t, IPersistentValues*) override
        {
            IntfPtr<IHvxMemoryRtl> block = THvxMemoryRtl::Create();
            block->SetSize(size);
            IntfPtr<IPersistentMemory> image = TPersistentMemory::Create("Image");
            image->SetMemory(block.get());
            Protocol()->SendFunctionResult(header.CommandId, nullptr, method, Name(), 1);
            Protocol()->WriteLargeValue(image.get());
        }
    };
    server_->AddServerObject(std::make_unique<TSender>());
    Serve();
    TCommandHeader call = client_->CallFunction("Images", "Get", 0, nullptr), header;
    int32_t large = 0;
    // The result is read before the handlers are set, so its own small transfers are not reported.
    client_->WaitForFunctionResult(call, true, "Images", "Get", header, large);
    std::vector<std::string> reports;
    int64_t lastDone = 0;
    bool ascending = true;
    THvxConnection& connection = *client_->Connection();
    connection.OnBeginTransfer = [&](TTransferDirection, int64_t total) {
        // Only a begin of at least the payload size is noted, while every end is. The report can
        // therefore hold more ends than begins.
        if (total >= size) reports.push_back("begin " + std::to_string(total));
    };
    connection.OnTransferProgress = [&](TTransferDirection, int64_t done, bool&, int64_t) {
        // done must grow from report to report. lastDone is never reset, so a payload cut into
        // several transfers, each counting from the start, would break the order.
        ascending = ascending && done > lastDone;
        lastDone = done;
    };
    connection.OnEndTransfer = [&](TTransferDirection) { reports.push_back("end"); };
    client_->ReadLargeValue();

    // Only the small reads around the payload end on their own; the payload is one transfer.
    ASSERT_FALSE(reports.empty());
    // Exactly one begin with the exact size of 5242880: the payload is announced whole, not chunk
    // by chunk.
    EXPECT_EQ(1, std::count(reports.begin(), reports.end(), "begin " + std::to_string(size)));
    EXPECT_TRUE(ascending);
    EXPECT_GT(lastDone, size / 2);
    // The last progress lies past the half but below the total; that the transfer is complete is
    // told by the end report.
    EXPECT_LT(lastDone, size);
}

// --- Registration handshake ----------------------------------------------------------------------

struct THandshakeCase {
    std::string ServerName;
    int32_t ServerVersion;
    // Compared without regard to case; an empty name accepts any server.
    std::string ExpectedName;
    // The server's version must equal this one; 0 switches the check off.
    int32_t ExpectedVersion;
    std::string Refusal;  // empty: accepted
};

class Handshake : public ::testing::TestWithParam<THandshakeCase> {};

TEST_P(Handshake, PassiveClientChecksNameAndVersion)
{
    const THandshakeCase& c = GetParam();
    auto [a, b] = SocketPair();
    TConnectionProtocolClient client(MakeIntf<TCountingHost>(), true, c.ExpectedVersion, c.ExpectedName,
                                     NewConnection(std::move(a)));
    TConnectionProtocolServer server(MakeIntf<TCountingHost>(), c.ServerName, c.ServerVersion,
                                     NewConnection(std::move(b)));
    std::string serverError;
    // RegisterClient needs the client's answers before it can return, so it runs on a thread of
    // its own while this one plays the client.
    std::thread registering([&] {
        try {
            server.RegisterClient();
        } catch (const std::exception& e) {
            // An exception that leaves a thread function ends the whole process, so its text is
            // kept and compared after the join.
            serverError = e.what();
        }
    });
    std::string clientError;
    try {
        // The client is passive: it handles what the server sends until it counts as registered or
        // a refusal is raised.
        while (!client.Registered()) {
            ASSERT_TRUE(client.WaitForCommand(std::chrono::seconds(3)));
            client.ProcessData(client.ReadHeader());
        }
    } catch (const std::exception& e) {
        clientError = e.what();
    }
    // serverError is written by the other thread and may be read only after this.
    registering.join();

    if (c.Refusal.empty()) {
        EXPECT_EQ("", clientError);
        EXPECT_EQ("", serverError);
        EXPECT_TRUE(server.Registered());
        EXPECT_EQ(SystemUserName(), server.ClientUserName());
        EXPECT_EQ(c.ServerName, client.ServerName());
    } else {
        EXPECT_EQ(c.Refusal, clientError);
        // The client raises the refusal and also sends it back, so the server sees the same text
        // behind the usual prefix.
        EXPECT_EQ("Exception received: " + c.Refusal, serverError);
        EXPECT_FALSE(client.Registered());
        EXPECT_FALSE(server.Registered());
    }
}

// The first row differs only in letter case and passes. The last one passes with any name and
// version because both checks are off. Each refusal text gives the value received first and the
// one wanted second.
INSTANTIATE_TEST_SUITE_P(
    NamesAndVersions, Handshake,
    ::testing::Values(THandshakeCase{"ObReplicationServer", 100, "obreplicationserver", 100, ""},
                      THandshakeCase{"Other", 100, "ObReplicationServer", 100,
                                     "Server name does not match (Other instead of ObReplicationServer)"},
                      THandshakeCase{"ObReplicationServer", 99, "", 100, "Server version does not match (99 instead of 100)"},
                      THandshakeCase{"Anything", 99, "", 0, ""}));

// --- Hostile peers -------------------------------------------------------------------------------

std::string ListOfBooleans(int count)
{
    // The header's count and the members agree, so only the sum can be refused: 600 values are
    // below the limit of 1000 in the test, two such lists in one command are above it.
    std::string bytes = ListHeader("flags", count);
    for (int i = 0; i < count; ++i) bytes += Word(VALTYPE_BOOLEAN) + Text("") + std::string(1, '\1');
    return bytes;
}

// Every header announces one member, and the next header is that member. A depth of 40 exceeds the
// 32 levels allowed, while each single list is well formed.
std::string NestedLists(int depth)
{
    std::string bytes;
    for (int i = 0; i < depth; ++i) bytes += ListHeader("n", 1);
    return bytes + StringValue("leaf", "x");
}

// Bytes is all that the peer ever sends; Message need only be part of the refusal.
struct THostileCase {
    const char* Name;
    std::string Bytes;
    const char* Message;
};

class HostileLengths : public ::testing::TestWithParam<THostileCase> {};

// Each case announces more than the limits allow and then sends nothing more: a reader that
// reserved or read first would wait for the bytes (a time-out) instead of refusing at once.
TEST_P(HostileLengths, AreRefusedBeforeAnythingIsReadOrAllocated)
{
    auto [ours, theirs] = SocketPair();
    TWireLimits limits;
    // 64 << 20 is 67108864, the number that the text for the oversized command names.
    limits.MaxCommandBytes = 64 << 20;
    limits.MaxValuesPerCommand = 1000;
    TConnectionProtocolServer engine(MakeIntf<TCountingHost>(), "S", 100,
                                     NewConnection(std::move(ours), TTimeOuts{2000, 2000, 2000}), limits);
    TRawEnd raw(std::move(theirs));
    raw.Write(GetParam().Bytes);
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);

    // The type counts as much as the text: a reader that waited for the missing bytes would raise
    // a time-out, which is another exception.
    const std::string message =
        MessageOf<EHvxWireLimitExceeded>([&] { engine.ProcessData(engine.ReadHeader()); });
    EXPECT_THAT(message, HasSubstr(GetParam().Message));
    // Behind a refused length nobody knows where the next command starts, so the connection is
    // closed.
    EXPECT_FALSE(engine.Connection()->IsConnected());
    // A buffer of the announced size, filled before the check, would have raised the peak.
    ::getrusage(RUSAGE_SELF, &after);
    // Linux gives ru_maxrss in kB, so the bound is 64 MiB, below the 100 MiB and 2 GiB that some
    // cases announce.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kB more at the peak";
}

// The 3 announces method info, small parameters and large parameters. The cases append these in
// order and stop at the value under test.
const std::string kCall = Header(CommandMethodCall, 1, 3);
// Announces one member, so the value appended next is read as this member.
const std::string kSmall = ListHeader("SmallParameters", 1);

// Some cases need the sum worked out. The image has 65536 rows of 65536 bytes, 4294967296 in all,
// which would wrap to 0 in 32 bits, so the product must be formed in 64. Two lists of 600 make
// 1200 values. The command beyond its limit announces a single value of 100 MiB against 64 MiB for
// the whole command.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileLengths,
    ::testing::Values(
        THostileCase{"NegativeStringLength", kCall + ListHeader("MethodInfo", 2) + Word(2) + Text("ObjectName") + Int32(-5),
                     "Refused a string of -5 bytes"},
        THostileCase{"TwoGiBString", kCall + ListHeader("MethodInfo", 2) + Word(2) + Text("ObjectName") + Int32(0x7fffffff),
                     "Refused a string of 2147483647 bytes"},
        THostileCase{"TwoGiBName", kCall + Word(VALTYPE_VALUES) + Int32(0x7fffffff), "Refused a value name of 2147483647"},
        THostileCase{"TwoGiBMemory", kCall + MethodInfo("A", "B") + kSmall + Word(VALTYPE_MEMORY) + Text("Image") +
                                         Int32(1) + Int32(0x7fffffff),
                     "Refused a memory value of 2147483647 bytes"},
        THostileCase{"NegativeHandle", kCall + MethodInfo("A", "B") + kSmall + Word(VALTYPE_HANDLE) + Text("H") + Int32(-1),
                     "Refused a memory value of -1 bytes"},
        THostileCase{"ImageRowsBeyondLimit", kCall + MethodInfo("A", "B") + kSmall + Word(VALTYPE_MEMORY) + Text("I") +
                                                 Int32(2) + Int32(1) + Int32(65536) + Int32(65536) + Int32(65536),
                     "Refused a memory value of 4294967296 bytes"},
        THostileCase{"NegativeMemberCount", kCall + MethodInfo("A", "B") + ListHeader("SmallParameters", -1),
                     "Refused a value list of -1 members"},
        THostileCase{"HugeMemberCount", kCall + MethodInfo("A", "B") + ListHeader("SmallParameters", 0x7fffffff),
                     "Refused a value list of 2147483647 members"},
        THostileCase{"DeepNesting", kCall + MethodInfo("A", "B") + ListHeader("SmallParameters", 1) + NestedLists(40),
                     "nested deeper than 32 levels"},
        THostileCase{"TooManyValuesInOneCommand",
                     kCall + MethodInfo("A", "B") + ListHeader("SmallParameters", 2) + ListOfBooleans(600) + ListOfBooleans(600),
                     "holds more than 1000 values"},
        THostileCase{"NegativeLargeCount", kCall + MethodInfo("A", "B") + ListHeader("SmallParameters", 0) +
                                               ListHeader("LargeParameters", -3),
                     "Refused a value list of -3 members"},
        THostileCase{"CommandBeyondItsLimit", kCall + MethodInfo("A", "B") + kSmall + Word(VALTYPE_MEMORY) + Text("I") +
                                                  Int32(1) + Int32(100 << 20),
                     "exceeds the limit of 67108864 bytes"},
        THostileCase{"UnknownValueType", kCall + MethodInfo("A", "B") + kSmall + Word(77) + Text("x"),
                     "Could not create persistent value of type 77"},
        // The name of a value of unknown type is not waited for.
        THostileCase{"UnknownValueTypeInAListWithNothingBehind",
                     kCall + MethodInfo("A", "B") + ListHeader("SmallParameters", 2) + StringValue("Known", "x") + Word(77),
                     "Could not create persistent value of type 77"},
        THostileCase{"ExceptionWithTooManyTexts", Header(CommandException, 1, 0x7fffffff),
                     "Refused an exception with 2147483647 texts"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A length within the limits that the peer does not honour costs no more memory than the bytes
// that really came: the value's buffer grows as they arrive, in a list as for a large value
// (whose bytes are read straight into its block).
struct TLyingLengthCase {
    const char* Name;
    std::string Bytes;
    // Picks the reader: false sends a whole command through ReadHeader and ProcessData, true sends
    // a bare value, without a command header, to ReadLargeValue.
    bool LargeValue;
};

class HostileLengthsWithinLimits : public ::testing::TestWithParam<TLyingLengthCase> {};

TEST_P(HostileLengthsWithinLimits, GrowOnlyWithTheBytesThatArrive)
{
    auto [ours, theirs] = SocketPair();
    // Built without limits of its own, so the defaults apply, and they let the announced 400 MiB
    // pass.
    TConnectionProtocolServer engine(MakeIntf<TCountingHost>(), "S", 100, NewConnection(std::move(ours)));
    TRawEnd raw(std::move(theirs));
    raw.Write(GetParam().Bytes);
    // Closing ends the read with "Connection closed" as soon as the sent bytes are used up, so the
    // test does not have to sit out a time-out.
    raw.Close();
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);

    EXPECT_EQ("Connection closed", MessageOf<EConnectionClosed>([&] {
                  if (GetParam().LargeValue) engine.ReadLargeValue();
                  else engine.ProcessData(engine.ReadHeader());
              }));
    ::getrusage(RUSAGE_SELF, &after);
    // 400 MiB are announced, but 1000 bytes or 3 MiB arrive. A buffer reserved and filled at full
    // size would go far over these 64 MiB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kB more at the peak";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileLengthsWithinLimits,
    ::testing::Values(TLyingLengthCase{"MemoryInAList",
                                       kCall + MethodInfo("A", "B") + kSmall + Word(VALTYPE_MEMORY) + Text("Image") +
                                           Int32(1) + Int32(400 << 20) + std::string(1000, 'x'),
                                       false},
                      TLyingLengthCase{"LargeValue",
                                       Word(VALTYPE_MEMORY) + Text("Image") + Int32(1) + Int32(400 << 20) +
                                           std::string(3 << 20, 'x'),
                                       true}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- Time-outs and a closed peer ------------------------------------------------------------------

TEST(TransportTimeOuts, ReadsAndWaitsEndWithTheirMessages)
{
    auto [ours, theirs] = SocketPair();
    TConnectionProtocolClient engine(MakeIntf<TCountingHost>(), true, 0, "",
                                     NewConnection(std::move(ours), TTimeOuts{200, 200, 200}));
    TRawEnd raw(std::move(theirs));

    // Without a single byte the message speaks of waiting; once part of a header is there, it
    // gives the count instead.
    EXPECT_EQ("Timeout waiting for data from socket", MessageOf<EHvxReadWriteTimeOut>([&] { engine.ReadHeader(); }));
    // Twelve bytes of the 20 that make a header.
    raw.Write(Header(CommandFunctionResult, 1, 2).substr(0, 12));
    EXPECT_EQ("Timeout reading data from socket 12/20", MessageOf<EHvxReadWriteTimeOut>([&] { engine.ReadHeader(); }));
    // The 12 bytes are still in the input after the time-out. Left there, they would be taken for
    // the start of the answer to the next call.
    engine.Connection()->ClearInput();
    const TCommandHeader call = engine.CallFunction("A", "B", 0, nullptr);
    TCommandHeader header;
    int32_t large = 0;
    EXPECT_EQ("Time-out waiting for remote function", MessageOf<EHvxReadWriteTimeOut>([&] {
                  engine.WaitForFunctionResult(call, false, "A", "B", header, large);
              }));
}

// A read that times out part-way consumes nothing: once the rest has come, the same read gets
// every byte in order (the rest arriving while it waits, straight into its buffer).
struct TPartReadCase {
    const char* Name;
    // These bytes are sent before the first read and the rest only after its time-out, so the
    // number must be smaller than Size.
    int64_t SentFirst;
    int64_t Size;
};

class TransportPartReads : public ::testing::TestWithParam<TPartReadCase> {};

TEST_P(TransportPartReads, ATimedOutReadLeavesItsBytesUnread)
{
    const TPartReadCase& c = GetParam();
    auto [ours, theirs] = SocketPair();
    auto connection = NewConnection(std::move(ours), TTimeOuts{2000, 200, 2000});
    TRawEnd raw(std::move(theirs));
    std::string bytes(static_cast<size_t>(c.Size), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    std::string read(bytes.size(), '\0');
    raw.Write(bytes.substr(0, static_cast<size_t>(c.SentFirst)));

    // The message counts what has come against what was asked for, such as 12/20.
    EXPECT_EQ(Format("Timeout reading data from socket %d/%d", c.SentFirst, c.Size),
              MessageOf<EHvxReadWriteTimeOut>([&] { connection->ReadData(read.data(), c.Size); }));
    // Sent from another thread, so that the second read can already be waiting when the bytes
    // arrive.
    std::thread rest([&] { raw.Write(bytes.substr(static_cast<size_t>(c.SentFirst))); });
    // Asks for the full size again, into the start of the same buffer: the read begins anew at
    // byte 0, not where the first one stopped.
    EXPECT_NO_THROW(connection->ReadData(read.data(), c.Size));
    rest.join();
    // EXPECT_TRUE on purpose: EXPECT_EQ would print up to 5 MiB of text on a failure.
    EXPECT_TRUE(read == bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, TransportPartReads,
                         ::testing::Values(TPartReadCase{"HeaderPart", 12, 20},
                                           TPartReadCase{"LargePart", 3 << 20, 5 << 20}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TransportClose, PeerCloseRaisesConnectionClosedAfterWhatItSent)
{
    auto [ours, theirs] = SocketPair();
    TConnectionProtocolClient engine(MakeIntf<TCountingHost>(), true, 0, "", NewConnection(std::move(ours)));
    TRawEnd raw(std::move(theirs));
    raw.Write(Header(CommandException, 9, 1) + StringValue("Msg", "Server stops"));
    // Closed before the engine has read anything, so the exception and the end of the stream are
    // both waiting for it.
    raw.Close();
    ASSERT_TRUE(engine.WaitForCommand(std::chrono::seconds(3)));

    // What the peer sent before it closed is still read.
    EXPECT_EQ("Exception received: Server stops",
              MessageOf<EHvxRemoteException>([&] { engine.ProcessData(engine.ReadHeader()); }));
    // The close shows only when the input is used up. From then on waiting, asking for a command
    // and calling all report it in the same words.
    EXPECT_EQ("Connection closed",
              MessageOf<EConnectionClosed>([&] { engine.WaitForCommand(std::chrono::seconds(3)); }));
    EXPECT_EQ("Connection closed", MessageOf<EConnectionClosed>([&] { engine.CommandAvailable(); }));
    EXPECT_EQ("Connection closed", MessageOf<EConnectionClosed>([&] { engine.CallFunction("A", "B", 0, nullptr); }));
    // Nothing was queued that could be sent later.
    EXPECT_TRUE(engine.Connection()->IsConnected());
}

TEST(TransportWrites, ZeroBytesReturnAtOnceAndAStalledPeerTimesOut)
{
    auto [ours, theirs] = SocketPair();
    // A small socket buffer on both ends, so that a peer that reads nothing stalls the writer.
    const int small = 4096;
    ::setsockopt(ours.Get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(theirs.Get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    auto connection = NewConnection(std::move(ours), TTimeOuts{200, 200, 200});
    // With a count of 0 a null pointer is accepted, and nothing is waited for.
    connection->WriteData(nullptr, 0);
    // 8 MiB are far more than the two small buffers can take, so the write cannot finish while
    // nobody reads.
    const std::string big(8 << 20, 'x');
    EXPECT_EQ("Timeout waiting for data to be written to socket",
              MessageOf<EHvxReadWriteTimeOut>([&] { connection->WriteData(big.data(), static_cast<int64_t>(big.size())); }));
    // The peer may hold part of the data, and nothing written later could follow it in step, so
    // the connection is closed.
    EXPECT_FALSE(connection->IsConnected());
}

// A channel the test drives: the peer closes when the test says so, and each send is held in the
// socket until the test lets it go.
class THeldChannel final : public TSocketChannel {
public:
    // 0 means that the stream has ended, -1 that nothing is there yet. This channel never delivers
    // data.
    int64_t ReceiveReady(void*, int64_t) override
    {
        std::lock_guard lock(mutex_);
        return peerClosed_ || shutdown_ ? 0 : -1;
    }
    // Blocks the reader until one side closes. Set and Shutdown change the flags under the lock
    // and notify, so no change is missed.
    void WaitReadable() override
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return peerClosed_ || shutdown_; });
    }
    void SendAll(const void*, int64_t count) override
    {
        std::unique_lock lock(mutex_);
        // Set before the wait, so that WaitUntilSending can tell that the bytes have reached the
        // channel and are held there.
        sending_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_ || shutdown_; });
        sending_ = false;
        // released_ is what decides: a send that was let go counts as done even if the connection
        // was shut down meanwhile. Only a shutdown without release fails, and then sent_ is not
        // raised.
        if (!released_) throw Exception("Error writing data to socket: 32 - Broken pipe");
        sent_ += count;
    }
    void Shutdown() override
    {
        std::lock_guard lock(mutex_);
        shutdown_ = true;
        changed_.notify_all();
    }
    // Takes a pointer to member so that one method serves both public flags. It notifies all,
    // because reader, sender and test wait on the same condition variable.
    void Set(bool THeldChannel::*flag)
    {
        std::lock_guard lock(mutex_);
        this->*flag = true;
        changed_.notify_all();
    }
    // Gives up after 20 seconds and returns false, so that a send that never starts fails the test
    // instead of hanging it.
    bool WaitUntilSending()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return sending_; });
    }
    int64_t Sent()
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }

    // Public so that the test can name them for Set; they are guarded by mutex_ and should not be
    // written directly.
    bool peerClosed_ = false, released_ = false;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool sending_ = false, shutdown_ = false;
    int64_t sent_ = 0;
};

// A call whose bytes are on their way into the socket when the peer closes may have reached the
// peer: the write completes, so the caller never takes it for unsent and sends it again.
TEST(TransportWrites, BytesInTheSocketWhenThePeerClosesCountAsSent)
{
    auto owned = std::make_unique<THeldChannel>();
    // Taken before the move. The connection owns the channel from then on, so the reference holds
    // as long as the connection lives.
    THeldChannel& channel = *owned;
    THvxTcpConnection connection(std::move(owned), "peer:1", 30000, 10000, 10000, 10000);
    // Differs from "<no exception>", the text MessageOf gives when nothing was thrown, so a write
    // that never finished cannot pass for a good one.
    std::string error = "<none>";
    std::thread writing([&] {
        error = MessageOf<Exception>([&] { connection.WriteData("call", 4); });
    });
    // The order of the next steps is the test: the bytes are in the channel first, then the peer
    // closes, and only then is the send released.
    ASSERT_TRUE(channel.WaitUntilSending());
    channel.Set(&THeldChannel::peerClosed_);
    // Returns once the connection has noticed the close, so the release below surely comes after
    // it.
    EXPECT_EQ("Connection closed",
              MessageOf<EConnectionClosed>([&] { connection.WaitForData(1, std::chrono::seconds(20)); }));
    channel.Set(&THeldChannel::released_);
    writing.join();

    EXPECT_EQ("<no exception>", error);
    EXPECT_EQ(4, channel.Sent());
    // Nothing more leaves once the peer is gone.
    EXPECT_EQ("Connection closed", MessageOf<EConnectionClosed>([&] { connection.WriteData("next", 4); }));
    EXPECT_EQ(4, channel.Sent());
}

}  // namespace
}  // namespace orbenta::remoting_test
