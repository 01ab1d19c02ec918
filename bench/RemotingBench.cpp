// The remote-object wire on loopback: a small call's round trip, and a 20 MB image value sent by
// the server as a large result value, beside socat serving the same 20 MB over a plain TCP (and a
// TLS) connection. Both servers are separate processes moving at most 30000 bytes per socket
// call; both readers keep the bytes (ours in the value's block, socat's in one buffer of the
// image's size). Each transfer is one call on a connection kept open (ours) or a new connection
// (socat's, whose set-up is a small part of 20 MB). BM_ImageValue20MB_InTurns times the pair in
// turns in the same run: its counter OursOverSocat is our time over socat's.
//
// Figures (2026-12-19, shared 8-processor machine under other builds, medians of 5 repetitions,
// 4 runs): a small call's round trip 0.18-0.19 ms plain, 0.21-0.26 ms with TLS (goal: under
// 1 ms). 20 MB image value, plain TCP: in turns OursOverSocat 0.86-0.91 (goal: at most 1.25,
// i.e. 0.8 of socat's throughput); apart, ours 1.69-2.12 GB/s against socat's 1.63-1.86 GB/s.
// The payload is received straight into the value's block (one copy, by the socket); before,
// three copies on the receiving side gave 1.3-1.9 GB/s. With TLS: in turns 0.47-0.67; ours
// 840-940 MB/s against socat's 340-395 MB/s (socat's side includes a handshake per transfer).
#include <benchmark/benchmark.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/InTurns.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "remoting/client/HvxObjectsClient.h"
#include "remoting/tests/SiteCertificates.h"
#include "remoting/transport/TcpSockets.h"

namespace orbenta {
namespace {

constexpr int32_t kImageBytes = 20 << 20;
// The most bytes one socket call moves, on our connections as in the programs, and on socat's.
constexpr int32_t kSocketChunk = 30000;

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
    auto client = std::make_unique<THvxTcpObjectsClient>("Bench", "ObReplicationServer", 100, kSocketChunk, 60000, 60000, 60000);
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

// Our side of one image transfer: a call whose result carries the image, kept as a value.
class TImageClient {
public:
    TImageClient(bool tls) : server_(OB_FAKE_REPLICATION_SERVER, ServerArguments(tls)), client_(ConnectedClient(server_.Port(), tls))
    {
        parameters_->SetInteger("Size", kImageBytes);
    }
    // False when the image came short.
    bool Transfer()
    {
        const TCommandHeader call = client_->SendMethodCall("RemoteDriverServer", "Image", 0, parameters_.get());
        TCommandHeader header;
        int32_t largeCount = 0;
        client_->WaitForResult(call, true, "RemoteDriverServer", "Image", header, largeCount);
        IntfPtr<IPersistentValue> image = client_->Protocol()->ReadLargeValue();
        return image->GetDataSize() >= kImageBytes;
    }

private:
    TServerProgram server_;
    std::unique_ptr<THvxTcpObjectsClient> client_;
    IntfPtr<IPersistentValues> parameters_ = PvFactory().CreateValues(std::string());
};

// socat's side: socat sends the file to every connection, moving kSocketChunk bytes per socket
// call as our server does; the reader keeps the bytes in one buffer of the image's size, as our
// client keeps them in the value (socat's reader is spared the allocation).
class TSocatPipe {
public:
    explicit TSocatPipe(bool tls) : tls_(tls), image_(kImageBytes)
    {
        const std::string file = Certificates().Path("image.bin");
        for (int32_t i = 0; i < kImageBytes; ++i) image_[i] = static_cast<char>(i % 251);
        std::ofstream(file, std::ios::binary).write(image_.data(), kImageBytes);
        {
            TTcpListener probe("127.0.0.1", 0);
            port_ = probe.Port();
        }
        // nodelay: our server and both readers set TCP_NODELAY on their sockets, so socat's does too.
        const std::string listen =
            tls ? "OPENSSL-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr,fork,nodelay,verify=0,cert=" +
                      Certificates().Path("server.pem") + ",key=" + Certificates().Path("server.key")
                : "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr,fork,nodelay";
        // Listening first: each accepted connection opens the file anew in its own process.
        socat_ = std::make_unique<TChildProcess>(
            "/usr/bin/socat",
            std::vector<std::string>{"-lf", "/dev/null", "-b", std::to_string(kSocketChunk), "-U", listen, "OPEN:" + file});
        // socat listens once it runs; the first connect waits for it.
        for (int attempt = 0; attempt < 100; ++attempt) {
            int code = 0;
            if (ConnectTcp("127.0.0.1", port_, code).Get() >= 0) break;
            usleep(20000);
        }
        SSL_CTX_load_verify_locations(ctx_.get(), Certificates().Path("ca.pem").c_str(), nullptr);
        SSL_CTX_set_verify(ctx_.get(), SSL_VERIFY_PEER, nullptr);
    }
    // An error text, empty when all bytes came.
    std::string Transfer()
    {
        int code = 0;
        TUniqueFd socket = ConnectTcp("127.0.0.1", port_, code);
        int64_t total = 0;
        const auto room = [&] { return static_cast<int>(std::min<int64_t>(kImageBytes - total, 1 << 30)); };
        if (tls_) {
            std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx_.get()), SSL_free);
            SSL_set_fd(ssl.get(), socket.Get());
            if (SSL_connect(ssl.get()) != 1) return "TLS connect failed";
            for (int n; total < kImageBytes && (n = SSL_read(ssl.get(), image_.data() + total, room())) > 0;) total += n;
        } else {
            for (ssize_t n; total < kImageBytes && (n = ::read(socket.Get(), image_.data() + total, room())) > 0;)
                total += n;
        }
        return total == kImageBytes ? std::string() : "short transfer";
    }

private:
    bool tls_;
    std::vector<char> image_;
    int port_ = 0;
    std::unique_ptr<TChildProcess> socat_;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx_{SSL_CTX_new(TLS_client_method()), SSL_CTX_free};
};

void BM_ImageValue20MB(benchmark::State& state)
{
    TImageClient ours(state.range(0) != 0);
    for (auto _ : state)
        if (!ours.Transfer()) state.SkipWithError("short image");
    state.SetBytesProcessed(int64_t(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_ImageValue20MB)->ArgName("tls")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SocatPipe20MB(benchmark::State& state)
{
    TSocatPipe socat(state.range(0) != 0);
    for (auto _ : state)
        if (const std::string error = socat.Transfer(); !error.empty()) state.SkipWithError(error.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_SocatPipe20MB)->ArgName("tls")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The pair in turns (InTurns.h): the counter OursOverSocat is the median ratio of the transfer
// times (the goal, 0.8 of socat's throughput, is a ratio of at most 1.25).
void BM_ImageValue20MB_InTurns(benchmark::State& state)
{
    const bool tls = state.range(0) != 0;
    TImageClient ours(tls);
    TSocatPipe socat(tls);
    std::string error;
    RunInTurns(
        state, "OursOverSocat",
        [&] {
            if (!ours.Transfer()) error = "short image";
        },
        [&] {
            if (std::string failed = socat.Transfer(); !failed.empty()) error = failed;
        });
    if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ImageValue20MB_InTurns)->ArgName("tls")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
