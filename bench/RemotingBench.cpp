// The remote-object wire on loopback: a small call's round trip, and a 20 MB image value sent by
// the server as a large result value, beside socat serving the same 20 MB over a plain TCP (and a
// TLS) connection to a reader that only takes the bytes. Both servers are separate processes; each
// iteration is one transfer on a connection kept open (ours) or a new connection (socat's, whose
// set-up is a small part of 20 MB).
//
// Figures (2026-12-19, shared 8-processor machine under other builds, medians of 3 repetitions,
// several runs): a small call's round trip 0.17 ms plain, 0.20-0.25 ms with TLS (goal: under
// 1 ms). 20 MB image value, plain TCP: ours 1.3-1.9 GB/s against socat's 1.9-3.0 GB/s, 0.61-0.80
// of socat (goal 0.8: reached only at best). The receiving side copies each byte three times
// (socket chunk to the receive buffer, to the value's bytes, to the memory value) where socat's
// reader copies it once; a larger socket chunk (262144 instead of 30000 bytes) changes nothing.
// With TLS: ours 750-765 MB/s against socat's 345-360 MB/s (socat's side includes a handshake
// per transfer).
#include <benchmark/benchmark.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/ChildProcess.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "remoting/client/HvxObjectsClient.h"
#include "remoting/tests/SiteCertificates.h"
#include "remoting/transport/TcpSockets.h"

namespace orbenta {
namespace {

constexpr int32_t kImageBytes = 20 << 20;

using remoting_test::TSiteCertificates;
using testing_support::TChildProcess;

TSiteCertificates& Certificates()
{
    static TSiteCertificates certificates;
    return certificates;
}

// A program that prints "PORT <n>", kept for the whole run.
class TServerProgram {
public:
    TServerProgram(const std::string& program, const std::vector<std::string>& arguments) : process_(program, arguments)
    {
        const std::optional<std::string> line = process_.ReadLine();
        if (line && line->rfind("PORT ", 0) == 0) port_ = std::stoi(line->substr(5));
    }
    int Port() const { return port_; }

private:
    TChildProcess process_;
    int port_ = 0;
};

std::unique_ptr<THvxTcpObjectsClient> ConnectedClient(int port, bool tls)
{
    auto client = std::make_unique<THvxTcpObjectsClient>("Bench", "ObReplicationServer", 100, 30000, 60000, 60000, 60000);
    client->Host = "127.0.0.1";
    client->Port = port;
    client->UseMessageLoop = false;
    if (tls) {
        TTlsSettings settings;
        settings.CaFile = Certificates().Path("ca.pem");
        settings.SiteSecret = TSiteCertificates::Secret;
        client->Tls = settings;
    }
    client->Connect();
    return client;
}

std::vector<std::string> ServerArguments(bool tls)
{
    if (!tls) return {};
    return {"--tls", Certificates().Path("server.pem"), Certificates().Path("server.key"), Certificates().Path("secret")};
}

void BM_SmallCallRoundTrip(benchmark::State& state)
{
    const bool tls = state.range(0) != 0;
    TServerProgram server(OB_FAKE_REPLICATION_SERVER, ServerArguments(tls));
    std::unique_ptr<THvxTcpObjectsClient> client = ConnectedClient(server.Port(), tls);
    IntfPtr<IPersistentValues> parameters = PvFactory().CreateValues(std::string());
    parameters->SetString("PatientID", "000000000000000000000000012345");
    parameters->SetInteger("DentistID", 1);
    for (auto _ : state) {
        IntfPtr<IPersistentValues> result = client->CallMethod("RemoteDriverServer", "Echo", parameters.get());
        benchmark::DoNotOptimize(result.get());
    }
}
BENCHMARK(BM_SmallCallRoundTrip)->ArgName("tls")->Arg(0)->Arg(1)->UseRealTime();

void BM_ImageValue20MB(benchmark::State& state)
{
    const bool tls = state.range(0) != 0;
    TServerProgram server(OB_FAKE_REPLICATION_SERVER, ServerArguments(tls));
    std::unique_ptr<THvxTcpObjectsClient> client = ConnectedClient(server.Port(), tls);
    IntfPtr<IPersistentValues> parameters = PvFactory().CreateValues(std::string());
    parameters->SetInteger("Size", kImageBytes);
    for (auto _ : state) {
        const TCommandHeader call = client->SendMethodCall("RemoteDriverServer", "Image", 0, parameters.get());
        TCommandHeader header;
        int32_t largeCount = 0;
        client->WaitForResult(call, true, "RemoteDriverServer", "Image", header, largeCount);
        IntfPtr<IPersistentValue> image = client->Protocol()->ReadLargeValue();
        if (image->GetDataSize() < kImageBytes) state.SkipWithError("short image");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_ImageValue20MB)->ArgName("tls")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// socat sends the file to every connection; the reader takes the bytes and drops them.
void BM_SocatPipe20MB(benchmark::State& state)
{
    const bool tls = state.range(0) != 0;
    const std::string file = Certificates().Path("image.bin");
    {
        std::vector<char> bytes(kImageBytes);
        for (int32_t i = 0; i < kImageBytes; ++i) bytes[i] = static_cast<char>(i % 251);
        std::ofstream(file, std::ios::binary).write(bytes.data(), kImageBytes);
    }
    int port = 0;
    {
        TTcpListener probe("127.0.0.1", 0);
        port = probe.Port();
    }
    const std::string listen =
        tls ? "OPENSSL-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" +
                  Certificates().Path("server.pem") + ",key=" + Certificates().Path("server.key")
            : "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork";
    // Listening first: each accepted connection opens the file anew in its own process. A large
    // buffer, so that socat's own 8 KiB default does not hold it back.
    TChildProcess socat("/usr/bin/socat", {"-lf", "/dev/null", "-b", "262144", "-U", listen, "OPEN:" + file});
    // socat listens once it runs; the first connect waits for it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int code = 0;
        if (ConnectTcp("127.0.0.1", port, code).Get() >= 0) break;
        usleep(20000);
    }
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_load_verify_locations(ctx.get(), Certificates().Path("ca.pem").c_str(), nullptr);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    std::vector<char> chunk(1 << 16);
    for (auto _ : state) {
        int code = 0;
        TUniqueFd socket = ConnectTcp("127.0.0.1", port, code);
        int64_t total = 0;
        if (tls) {
            std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
            SSL_set_fd(ssl.get(), socket.Get());
            if (SSL_connect(ssl.get()) != 1) state.SkipWithError("TLS connect failed");
            for (int n; (n = SSL_read(ssl.get(), chunk.data(), static_cast<int>(chunk.size()))) > 0;) total += n;
        } else {
            for (ssize_t n; (n = ::read(socket.Get(), chunk.data(), chunk.size())) > 0;) total += n;
        }
        if (total != kImageBytes) state.SkipWithError("short transfer");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_SocatPipe20MB)->ArgName("tls")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
