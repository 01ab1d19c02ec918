// A private Firebird server for tests that need a real server (lost connections, restarts): the
// Debian server binary run on a free loopback port with a configuration folder of its own (its
// firebird.conf, security database with a SYSDBA of a random password, lock and temporary
// folders), started and stopped by its process id. Never the system's service or its port.
//
// A test skips itself while the binary is missing:
//     if (const std::string why = fbtest::TFbTestServer::Missing(); !why.empty()) GTEST_SKIP() << why;
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "storage/firebird/client/FbDatabase.h"

extern char** environ;

namespace orbenta::fbtest {

class TFbTestServer {
public:
    // The Debian layout (packages firebird3.0-server and firebird3.0-server-core).
    static constexpr const char* kBinary = "/usr/sbin/firebird";
    static constexpr const char* kInstallFolder = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

    // Empty when a server can run here; otherwise why not.
    static std::string Missing()
    {
        if (::access(kBinary, X_OK) != 0)
            return std::string("no Firebird server binary ") + kBinary + " (package firebird3.0-server)";
        return {};
    }

    // Prepares the configuration folder and the security database; Start runs the server.
    TFbTestServer() : port_(FreePort()), password_(RandomPassword())
    {
        namespace fs = std::filesystem;
        const fs::path root = root_.Path();
        for (const char* folder : {"lock", "tmp", "data"}) fs::create_directories(root / folder);
        for (const char* shared : {"firebird.msg", "plugins.conf"})
            fs::create_symlink(fs::path(kInstallFolder) / shared, root / shared);
        WriteCharacterSets(root / "intl");
        WriteConfiguration();
        std::ofstream(root / "databases.conf");
        // The security database names itself as its own, so the new user goes into it.
        const testing_support::TToolResult made = testing_support::RunToolCapture(
            WithEnvironment({OB_ISQL_FB, "-q", "-bail"}),
            "create database '" + (root / "security3.fdb").string() + "' user 'SYSDBA';\n"
            "create user SYSDBA password '" + password_ + "' using plugin Srp;\ncommit;\n");
        if (made.ExitCode != 0) throw Exception("cannot make the security database of the test server: " + made.Output);
    }
    ~TFbTestServer() { Stop(); }
    TFbTestServer(const TFbTestServer&) = delete;
    TFbTestServer& operator=(const TFbTestServer&) = delete;

    // Runs the server and waits until it listens; raises when it does not within 10 s. Another
    // program can take the chosen port before the server binds it (the server then ends at
    // start): a first start moves to another port, a restart keeps the port its clients know.
    void Start()
    {
        if (pid_ > 0) return;
        for (int attempt = 1;; ++attempt) {
            if (StartOnce()) return;
            if (started_ || attempt == 5)
                throw Exception("the test server ended at start; see " + root_.PathOf("server.log"));
            port_ = FreePort();
            WriteConfiguration();
        }
    }

    // Kills the server by its process id (as a crash would) and waits for its end; its clients'
    // connections break.
    void Stop()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }

    void Restart()
    {
        Stop();
        Start();
    }

    bool Running() const { return pid_ > 0; }
    int Port() const { return port_; }
    // The server as a connection's Server setting: "127.0.0.1/<port>".
    std::string Server() const { return "127.0.0.1/" + std::to_string(port_); }
    std::string User() const { return "SYSDBA"; }
    const std::string& Password() const { return password_; }
    // A folder for the test's database files.
    std::string DataFolder() const { return root_.PathOf("data"); }
    // Parameters of a remote attachment to Database (a path as the server sees it).
    fb::TFbConnectParams Params(const std::string& Database) const
    {
        fb::TFbConnectParams params;
        params.Server = Server();
        params.Database = Database;
        params.User = User();
        params.Password = password_;
        params.LockTimeoutSeconds = 2;
        return params;
    }

private:
    void WriteConfiguration() const
    {
        const std::filesystem::path root = root_.Path();
        std::ofstream(root / "firebird.conf") << "RemoteServicePort = " << port_ << "\n"
                                              << "RemoteBindAddress = 127.0.0.1\n"
                                              << "ServerMode = Super\n"
                                              << "WireCrypt = Required\n"
                                              << "AuthServer = Srp\n"
                                              << "UserManager = Srp\n"
                                              << "SecurityDatabase = " << (root / "security3.fdb").string() << "\n";
    }

    // Runs the server once; false when it ended before it listened.
    bool StartOnce()
    {
        const std::string log = root_.PathOf("server.log");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        std::vector<std::string> env = Environment();
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(kBinary), nullptr};
        const int rc = ::posix_spawn(&pid_, kBinary, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = 0;
            throw Exception(std::string("cannot start ") + kBinary);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ServerListens()) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return false;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                Stop();
                throw Exception("the test server does not listen on port " + std::to_string(port_));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        started_ = true;
        return true;
    }

    static int FreePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (s >= 0) ::close(s);
        if (port == 0) throw Exception("no free loopback port for the test server");
        return port;
    }

    // The character sets as installed, but naming the ICU version of this computer: searching
    // all versions ("default") costs isql-fb a second when it makes the security database.
    // The module is a copy: the engine loads a symbolic link to it but then finds none of its
    // character sets ("CHARACTER SET ISO8859_1 is not installed").
    static void WriteCharacterSets(const std::filesystem::path& Folder)
    {
        namespace fs = std::filesystem;
        const fs::path installed = fs::path(kInstallFolder) / "intl";
        fs::create_directories(Folder);
        fs::copy_file(installed / "libfbintl.so", Folder / "libfbintl.so");
        std::string icu = "default";
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator("/usr/lib/x86_64-linux-gnu", ec)) {
            const std::string name = e.path().filename().string();
            const std::string prefix = "libicuuc.so.";
            if (name.rfind(prefix, 0) == 0 && name.find('.', prefix.size()) == std::string::npos)
                icu = name.substr(prefix.size());
        }
        std::ifstream in(installed / "fbintl.conf");
        std::ofstream out(Folder / "fbintl.conf");
        for (std::string line; std::getline(in, line);) {
            if (const size_t at = line.find("icu_versions = default"); at != std::string::npos)
                line = line.substr(0, at) + "icu_versions = " + icu;
            out << line << "\n";
        }
    }

    static std::string RandomPassword()
    {
        std::random_device random;
        std::string password;
        for (int i = 0; i < 16; ++i) password += "0123456789abcdefghijklmnopqrstuvwxyz"[random() % 36];
        return password;
    }

    // Whether the server itself listens on the port: a server of another test that took the port
    // would answer in its place and refuse this one's password.
    bool ServerListens() const
    {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line);  // the column names
        std::vector<std::string> sockets;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            const size_t colon = local.find(':');
            if (state != "0A" || colon == std::string::npos) continue;  // 0A: listening
            if (std::stoi(local.substr(colon + 1), nullptr, 16) == port_) sockets.push_back("socket:[" + inode + "]");
        }
        if (sockets.empty()) return false;
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
            if (std::find(sockets.begin(), sockets.end(), target) != sockets.end()) return true;
        }
        return false;
    }

    // The server's and its tools' variables: this configuration folder, its lock and temporary
    // folders, so nothing is shared with another engine on this computer.
    std::vector<std::string> Variables() const
    {
        return {"FIREBIRD=" + root_.Path().string(), "FIREBIRD_LOCK=" + root_.PathOf("lock"),
                "FIREBIRD_TMP=" + root_.PathOf("tmp")};
    }
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("FIREBIRD", 0) != 0 && entry.rfind("ISC_", 0) != 0) env.push_back(entry);
        }
        for (const std::string& v : Variables()) env.push_back(v);
        return env;
    }
    std::vector<std::string> WithEnvironment(const std::vector<std::string>& Command) const
    {
        std::vector<std::string> args = {"/usr/bin/env"};
        for (const std::string& v : Variables()) args.push_back(v);
        args.insert(args.end(), Command.begin(), Command.end());
        return args;
    }

    testing_support::TTempFolder root_{"fbserver"};
    int port_;
    std::string password_;
    pid_t pid_ = 0;
    bool started_ = false;  // once: a restart keeps its port
};

}  // namespace orbenta::fbtest
