/*
 * Accepts connections in an endless loop and hands each socket to a detached thread, which wraps
 * it in a plain or TLS channel, a THvxTcpConnection and a protocol engine. The engine then handles
 * one command after another, and gets the objects it serves from the program's factory through a
 * host that all connections share. A served method runs on its connection's thread and may call
 * the client back from there before it answers. A failed command is printed and the loop goes on,
 * while a connection failure ends that thread alone.
 */
#include "remoting/tests/peers/PeerServer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/rtl/Format.h"
#include "remoting/RemotingErrors.h"
#include "remoting/transport/HvxTcpConnection.h"
#include "remoting/transport/TcpSockets.h"

namespace orbenta::test_peers {

namespace {

// One host serves all connection threads, so the factory can be called by several at once and must
// not change shared state without a lock.
class TPeerHost final : public THvxInterfacedObject, public virtual IHvxConnectionHost {
public:
    explicit TPeerHost(TObjectFactory factory) : factory_(std::move(factory)) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IHvxConnectionHost>(this, iid, obj);
    }
    std::unique_ptr<TServerObject> CreateObject(TConnectionProtocol&, const std::string& name) override
    {
        return factory_(name);
    }
    // Errors go to stderr, as stdout carries the port line that the starting program reads.
    void ShowError(TConnectionProtocol&, const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void LogMessage(TConnectionProtocol&, const std::string&) override {}

private:
    TObjectFactory factory_;
};

// Owns the socket from here on. The outer catch must stay: an exception that leaves a detached
// thread would end the whole process and with it every other connection.
void Serve(TUniqueFd socket, const TPeerOptions& options, IntfPtr<IHvxConnectionHost> host)
{
    try {
        std::unique_ptr<TSocketChannel> channel =
            options.Tls ? NewTlsServerChannel(std::move(socket), *options.Tls, std::chrono::milliseconds(options.TimeOutMs))
                        : NewPlainChannel(std::move(socket));
        auto connection = std::make_unique<THvxTcpConnection>(std::move(channel), "client", 30000, options.TimeOutMs,
                                                              options.TimeOutMs, options.TimeOutMs);
        TConnectionProtocolServer protocol(host, options.ServerName, options.ServerVersion, std::move(connection));
        protocol.RegisterClient();
        for (;;) {
            // An hour without a command is no error; the wait just starts again.
            if (!protocol.WaitForCommand(std::chrono::hours(1))) continue;
            try {
                protocol.ProcessData(protocol.ReadHeader());
            } catch (const EHvxConnectionException&) {
                throw;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "peer: %s\n", e.what());
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "peer connection ended: %s\n", e.what());
    }
}

}  // namespace

// Arguments it does not know are passed over, so a program can read options of its own from the
// same command line. An option without all its values is passed over too.
TPeerOptions ParsePeerOptions(int argc, char** argv)
{
    TPeerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--name" && i + 1 < argc) {
            options.ServerName = argv[++i];
        } else if (arg == "--version" && i + 1 < argc) {
            // Text that is not a number gives version 0.
            options.ServerVersion = std::atoi(argv[++i]);
        } else if (arg == "--tls" && i + 3 < argc) {
            TTlsSettings tls;
            tls.CertificateFile = argv[++i];
            tls.KeyFile = argv[++i];
            std::ifstream secret(argv[++i], std::ios::binary);
            // Takes the file byte for byte, so a line break at its end becomes part of the secret.
            tls.SiteSecret.assign(std::istreambuf_iterator<char>(secret), std::istreambuf_iterator<char>());
            options.Tls = tls;
        }
    }
    return options;
}

int RunPeerServer(const TPeerOptions& options, TObjectFactory factory)
{
    TTcpListener listener("127.0.0.1", 0);
    std::printf("PORT %d\n", listener.Port());
    // With stdout going to a pipe the line would stay in the buffer, and the starting program
    // would wait for the port in vain.
    std::fflush(stdout);
    IntfPtr<IHvxConnectionHost> host = MakeIntf<TPeerHost>(std::move(factory));
    for (;;) {
        TUniqueFd socket = listener.Accept();
        if (socket.Get() < 0) return 1;
        // The thread gets its own copies of the options and the host reference. The lambda is
        // mutable because the socket can only be moved on into Serve.
        std::thread([socket = std::move(socket), options, host]() mutable { Serve(std::move(socket), options, host); })
            .detach();
    }
}

IntfPtr<IPersistentValues> CallBack(TConnectionProtocol& protocol, const std::string& objectName,
                                    const std::string& methodName, IPersistentValues* parameters)
{
    // The header returned by the call goes into the wait below, which ties the awaited result to
    // this very call.
    const TCommandHeader call = protocol.CallFunction(objectName, methodName, 0, parameters);
    TCommandHeader resultHeader;
    int32_t largeCount = 0;
    return protocol.WaitForFunctionResult(call, false, objectName, methodName, resultHeader, largeCount);
}

}  // namespace orbenta::test_peers
