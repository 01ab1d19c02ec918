// 50 MB of attachments (five files of 10 MB) sent to the private Postfix of the mail tests, over
// STARTTLS with a SASL login, in turns (InTurns.h): by the program's SMTP client beside curl's
// command-line client given the same mail as parts (-F), so that both compose the same MIME as
// they send: the same headers, the text quoted-printable, each file read and base64-encoded on
// the way. Both wait for the server's answer to the mail's end, not for its delivery. The servers
// start only as root (exchange/tests/mail/servers/mailservers.sh). Counter: OursOverCurl.
//
// 2026-12-30, shared 13-processor machine (load average 4-6, other builds running),
// `taskset -c 4-7` (the servers inherit it), Release bench tree on main c1b15a06 with this pair,
// three runs of 5 turns: OursOverCurl median 0.49 (0.47-0.74). Ours hands libcurl 2 MB upload
// reads; curl's command line keeps its 64 KB default.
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

#include "bench/InTurns.h"
#include "exchange/mail/MailClients.h"

extern char** environ;

using namespace orbenta;

namespace {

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
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = Folder + "/part" + std::to_string(i) + ".bin";
            std::string bytes(kFileBytes, '\0');
            for (char& b : bytes) b = static_cast<char>(random());
            std::ofstream(path, std::ios::binary) << bytes;
            Mail.Attachments.push_back({"part" + std::to_string(i) + ".bin", path});
        }
        Mail.From = "bench@orbenta.test";
        Mail.Recipients = "anna@orbenta.test";
        Mail.Subject = "Bench";
        Mail.Body = "A mail of the tests.\n";
        return true;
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

void SendOurs()
{
    TSmtpClient client;
    client.CaFile = benchServers->Values["CA_FILE"];
    ConfigureSmtp(client, "localhost", std::stoi(benchServers->Values["SMTP_PORT"]), true,
                  benchServers->Values["USER"], benchServers->Values["PASSWORD"], true);
    client.Send(benchServers->Mail);
}

// The same mail as curl's parts: the headers ours writes, the text part, the files by path.
std::vector<std::string> CurlComposingArguments()
{
    const TOutgoingMail& mail = benchServers->Mail;
    std::vector<std::string> arguments{"curl", "-sS", "--ssl-reqd", "--cacert", benchServers->Values["CA_FILE"],
                                       "--url", "smtp://localhost:" + benchServers->Values["SMTP_PORT"],
                                       "--mail-from", mail.From, "--mail-rcpt", mail.Recipients,
                                       "--user", benchServers->Values["USER"] + ":" + benchServers->Values["PASSWORD"],
                                       "-H", "From: " + mail.From, "-H", "To: " + mail.Recipients,
                                       "-H", "Subject: " + mail.Subject,
                                       "-F", "=" + mail.Body + ";type=\"text/plain; charset=utf-8\";encoder=quoted-printable"};
    for (const TMailAttachmentFile& attachment : mail.Attachments) {
        arguments.push_back("-F");
        arguments.push_back("=@" + attachment.Path + ";filename=" + attachment.DisplayName +
                            ";type=application/octet-stream;encoder=base64");
    }
    return arguments;
}

void BM_SmtpSendBesideCurlComposing(benchmark::State& State)
{
    const std::vector<std::string> curl = CurlComposingArguments();
    RunInTurns(State, "OursOverCurl", [] { SendOurs(); },
               [&] {
                   if (RunProgram(curl) != 0) State.SkipWithError("curl failed");
               });
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * 2 * kFiles * static_cast<int64_t>(kFileBytes));
}

BENCHMARK(BM_SmtpSendBesideCurlComposing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
