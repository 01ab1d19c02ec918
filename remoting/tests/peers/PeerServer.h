// The serving half of the test peers: listens on loopback (port 0), prints "PORT <n>", and runs
// one protocol engine per accepted connection on its own thread until the client goes away.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "remoting/protocol/ConnectionProtocol.h"
#include "remoting/transport/SocketChannel.h"

namespace orbenta::test_peers {

struct TPeerOptions {
    std::string ServerName = "ObReplicationServer";
    int32_t ServerVersion = 100;
    std::optional<TTlsSettings> Tls;
    uint32_t TimeOutMs = 10000;
};

// Reads "--name N", "--version V", "--tls CERT KEY SECRETFILE" from the command line.
TPeerOptions ParsePeerOptions(int argc, char** argv);

// Creates the objects a connection's client may call.
using TObjectFactory = std::function<std::unique_ptr<TServerObject>(const std::string& name)>;

// Serves until killed.
int RunPeerServer(const TPeerOptions& options, TObjectFactory factory);

// A call from inside a served method back to the client, waiting for its result.
IntfPtr<IPersistentValues> CallBack(TConnectionProtocol& protocol, const std::string& objectName,
                                    const std::string& methodName, IPersistentValues* parameters);

}  // namespace orbenta::test_peers
