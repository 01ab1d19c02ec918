// A server of the test tree: listens on loopback with TLS (port 0 unless --port), prints
// "PORT <n>", and reports its connection notices and client messages on standard output, one line
// each, from the service thread. Its object "TestObject" has delegated methods that show on which
// thread and in which order the work ran, a call that holds the service thread until the server
// stops, and a call that stops the server. Ends with "STOPPED" after a stop.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "platform/rtl/Exceptions.h"
#include "replication/server/ObjectsServer.h"

using namespace orbenta;

namespace {

std::mutex stopMutex;
std::condition_variable stopAsked;
bool stopRequested = false;

void Print(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class TTestObject final : public THvxServerObject {
public:
    TTestObject() : THvxServerObject("TestObject") {}

    void ExecMethod(const TCommandHeader& header, const std::string& method, int32_t,
                    IPersistentValues* parameters) override
    {
        IntfPtr<IPersistentValues> result = PvFactory().CreateValues(std::string());
        if (method == "Delegated" || method == "Hold") {
            TDelegateMethodData data;
            data.Protocol = Protocol();
            data.Name = method;
            data.Header = header;
            data.Request = parameters;
            data.Result = result;
            if (method == "Delegated")
                data.Sync = [this](TDelegateMethodData& d) { Delegated(d); };
            else
                data.Sync = [this](TDelegateMethodData& d) { Hold(d); };
            DelegateCall(data);
        } else if (method == "Pending") {
            result->SetInteger("Count", static_cast<int32_t>(Server().PendingCallCount()));
        } else if (method == "Stop") {
            // Answered before the stop is asked for: the shutdown closes this connection.
            SendResult(header.CommandId, result.get(), method);
            std::lock_guard lock(stopMutex);
            stopRequested = true;
            stopAsked.notify_all();
            return;
        } else if (method == "Fail") {
            TDelegateMethodData data;
            data.Protocol = Protocol();
            data.Sync = [](TDelegateMethodData&) { throw Exception(""); };
            DelegateCall(data);
        } else {
            throw Exception("Function '" + method + "' not implemented");
        }
        SendResult(header.CommandId, result.get(), method);
    }

private:
    // Marks where in the order of all delegated work this call started and ended, and how many
    // ran at once.
    void Delegated(TDelegateMethodData& data)
    {
        static int32_t sequence = 0;
        static int32_t running = 0;
        static int32_t mostRunning = 0;
        // Deliberately unguarded: the service thread is the only one that may run this.
        const int32_t start = ++sequence;
        mostRunning = std::max(mostRunning, ++running);
        std::this_thread::sleep_for(std::chrono::milliseconds(data.Request->GetInteger("Ms", 0)));
        --running;
        data.Result->SetBoolean("OnServiceThread", Server().IsServiceThread());
        data.Result->SetInteger("Start", start);
        data.Result->SetInteger("End", ++sequence);
        data.Result->SetInteger("MostRunning", mostRunning);
    }

    // Holds the service thread until the server refuses calls, so that calls queue behind it.
    void Hold(TDelegateMethodData& data)
    {
        while (!Server().RefusesCalls()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        data.Result->SetBoolean("Held", true);
    }
};

class TTestServer final : public THvxTcpObjectsServer {
public:
    TTestServer(uint32_t waitForData) : THvxTcpObjectsServer("Orbenta Server", 10000, 10000, waitForData, 30000, 100, "Test Server") {}
    ~TTestServer() override { Shutdown(); }

    void ConnectionAdded(const std::string&, const TConnectionProtocol*, int count) override
    {
        Print("ADDED " + std::to_string(count));
    }
    void ConnectionRemoved(const std::string&, const TConnectionProtocol*, int count) override
    {
        Print("REMOVED " + std::to_string(count));
    }
    std::unique_ptr<TServerObject> CreateObject(TConnectionProtocol&, const std::string& name) override
    {
        if (name == "TestObject") return std::make_unique<TTestObject>();
        return nullptr;
    }
    void ClientError(const std::string&, const std::string& text) override { Print("CLIENTERROR " + text); }
    void ClientMessage(const std::string&, const std::string& text) override { Print("MESSAGE " + text); }
};

}  // namespace

int main(int argc, char** argv)
{
    uint32_t waitForData = 10000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--wait-for-data") waitForData = static_cast<uint32_t>(std::stoul(argv[i + 1]));
    TTestServer server(waitForData);
    server.Address = "127.0.0.1";
    server.Port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--port") server.Port = std::stoi(value);
        if (option == "--cert") server.Tls.CertificateFile = value;
        if (option == "--key") server.Tls.KeyFile = value;
        if (option == "--max") server.MaxConnections = std::stoi(value);
        if (option == "--handshake") server.HandshakeTimeOut = static_cast<uint32_t>(std::stoul(value));
        if (option == "--max-handshakes") server.MaxHandshakes = std::stoi(value);
        if (option == "--max-handshakes-per-address") server.MaxHandshakesPerAddress = std::stoi(value);
        if (option == "--client-hello") server.ClientHelloTimeOut = static_cast<uint32_t>(std::stoul(value));
        if (option == "--dead-peer") server.DeadPeerTime = std::chrono::milliseconds(std::stoi(value));
        if (option == "--frame") server.FrameTimeOut = std::chrono::milliseconds(std::stoi(value));
        if (option == "--retry-pause") server.RetryPause = std::chrono::milliseconds(std::stoi(value));
        if (option == "--secret-file") {
            std::ifstream secret(value, std::ios::binary);
            server.Tls.SiteSecret.assign(std::istreambuf_iterator<char>(secret), std::istreambuf_iterator<char>());
        }
    }
    try {
        server.SetActive(true);
    } catch (const std::exception& e) {
        Print(std::string("ERROR ") + e.what());
        return 1;
    }
    Print("PORT " + std::to_string(server.BoundPort()));
    {
        std::unique_lock lock(stopMutex);
        stopAsked.wait(lock, [] { return stopRequested; });
    }
    server.Shutdown();
    Print("STOPPED");
    return 0;
}
