// 50 MB of attachments (five files of 10 MB) sent to the private Postfix of the mail tests, over
// STARTTLS with a SASL login: by the program's SMTP client (MIME built and encoded as it goes)
// beside curl's command-line client uploading the same mail composed beforehand by Python's email
// package. Both wait for the server's answer to the mail's end, not for its delivery. The servers
// start only as root (exchange/tests/mail/servers/mailservers.sh).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "exchange/mail/MailClients.h"

extern char** environ;

namespace {

using namespace orbenta;

constexpr int kFiles = 5;
constexpr size_t kFileBytes = size_t(10) << 20;

int RunProgram(const std::vector<std::string>& Arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : Arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TBenchServers {
    std::string Folder;
    std::map<std::string, std::string> Values;
    TOutgoingMail Mail;
    std::string Composed;

    bool Start()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ob-smtpbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return false;
        Folder = pattern;
        if (RunProgram({"bash", OB_MAIL_SERVERS_DIR "/mailservers.sh", "start", Folder}) != 0) return false;
        std::ifstream env(Folder + "/servers.env");
        for (std::string line; std::getline(env, line);)
            if (const size_t eq = line.find('='); eq != std::string::npos) Values[line.substr(0, eq)] = line.substr(eq + 1);
        std::mt19937 random(11);
        std::vector<std::string> compose{"python3", OB_MAIL_SERVERS_DIR "/mail_judge.py", "compose", Folder + "/mail.eml",
                                         "bench@orbenta.test", "anna@orbenta.test", "Bench"};
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = Folder + "/part" + std::to_string(i) + ".bin";
            std::string bytes(kFileBytes, '\0');
            for (char& b : bytes) b = static_cast<char>(random());
            std::ofstream(path, std::ios::binary) << bytes;
            Mail.Attachments.push_back({"part" + std::to_string(i) + ".bin", path});
            compose.push_back("part" + std::to_string(i) + ".bin=" + path);
        }
        Mail.From = "bench@orbenta.test";
        Mail.Recipients = "anna@orbenta.test";
        Mail.Subject = "Bench";
        Mail.Body = "A mail of the tests.\n";
        Composed = Folder + "/mail.eml";
        return RunProgram(compose) == 0;
    }
    void Stop()
    {
        if (Folder.empty()) return;
        RunProgram({"bash", OB_MAIL_SERVERS_DIR "/mailservers.sh", "stop", Folder});
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
    }
};

TBenchServers* benchServers = nullptr;

void BM_SmtpClientSend(benchmark::State& State)
{
    for (auto _ : State) {
        TSmtpClient client;
        client.CaFile = benchServers->Values["CA_FILE"];
        ConfigureSmtp(client, "localhost", std::stoi(benchServers->Values["SMTP_PORT"]), true,
                      benchServers->Values["USER"], benchServers->Values["PASSWORD"], true);
        client.Send(benchServers->Mail);
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kFiles * static_cast<int64_t>(kFileBytes));
}

void BM_CurlUploadFile(benchmark::State& State)
{
    const std::string url = "smtp://localhost:" + benchServers->Values["SMTP_PORT"];
    const std::string user = benchServers->Values["USER"] + ":" + benchServers->Values["PASSWORD"];
    for (auto _ : State) {
        if (RunProgram({"curl", "-sS", "--ssl-reqd", "--cacert", benchServers->Values["CA_FILE"], "--url", url,
                        "--mail-from", "bench@orbenta.test", "--mail-rcpt", "anna@orbenta.test", "--user", user,
                        "--upload-file", benchServers->Composed}) != 0)
            State.SkipWithError("curl failed");
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kFiles * static_cast<int64_t>(kFileBytes));
}

BENCHMARK(BM_SmtpClientSend)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurlUploadFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TBenchServers servers;
    if (!servers.Start()) {
        std::fprintf(stderr, "the mail servers did not start (they start only as root)\n");
        servers.Stop();
        return 1;
    }
    benchServers = &servers;
    benchmark::RunSpecifiedBenchmarks();
    servers.Stop();
    benchmark::Shutdown();
    return 0;
}
