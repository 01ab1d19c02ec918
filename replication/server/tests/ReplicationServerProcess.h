// The test replication server program as a started process: run as a user who is not root on
// folders of its own, serving the database that a storage settings file names over TLS on
// loopback; its output lines are read and kept.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/tests/ChildProcess.h"
#include "platform/tests/TestSupport.h"
#include "remoting/client/HvxObjectsClient.h"
#include "remoting/tests/SiteCertificates.h"

namespace orbenta::replication_test {

class TReplicationServerProcess {
public:
    // The user the server program runs as: not root.
    static constexpr uid_t ServerUid = 65534;

    static const remoting_test::TSiteCertificates& Site()
    {
        static const remoting_test::TSiteCertificates site;
        return site;
    }
    static TTlsSettings Tls()
    {
        TTlsSettings tls;
        tls.CaFile = Site().Path("ca.pem");
        tls.SiteSecret = remoting_test::TSiteCertificates::Secret;
        return tls;
    }

    ~TReplicationServerProcess()
    {
        if (program_) program_->Kill();
    }

    // Starts the program on the storage settings file; folders names what the program must be
    // able to write besides its own (chowned to its user when the test runs as root). Answers
    // its port, 0 when it did not start.
    int Start(const std::string& storageIni, const std::vector<std::string>& folders)
    {
        namespace fs = std::filesystem;
        for (const char* folder : {"lock", "tmp", "common", "data"}) fs::create_directories(state_.PathOf(folder));
        for (const char* file : {"server.pem", "server.key", "secret"})
            fs::copy_file(Site().Path(file), state_.PathOf(file), fs::copy_options::overwrite_existing);
        std::vector<std::string> command{"/usr/bin/env", "FIREBIRD_LOCK=" + state_.PathOf("lock"),
                                         "FIREBIRD_TMP=" + state_.PathOf("tmp"),
                                         "ORBENTA_COMMON_DATA=" + state_.PathOf("common"),
                                         "XDG_DATA_HOME=" + state_.PathOf("data")};
        if (::geteuid() == 0) {
            ChownTree(state_.Path().string());
            for (const std::string& folder : folders) ChownTree(folder);
            const std::string id = std::to_string(ServerUid);
            command.insert(command.end(), {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
        }
        command.insert(command.end(), {OB_TEST_REPLICATION_SERVER, "--storage", storageIni, "--cert",
                                       state_.PathOf("server.pem"), "--key", state_.PathOf("server.key"),
                                       "--secret-file", state_.PathOf("secret")});
        program_ = std::make_unique<testing_support::TChildProcess>(
            command.front(), std::vector<std::string>(command.begin() + 1, command.end()), true);
        const std::string first = Next("").value_or("");
        port_ = first.rfind("PORT ", 0) == 0 ? std::stoi(first.substr(5)) : 0;
        return port_;
    }
    bool Running() const { return program_ != nullptr; }
    int Port() const { return port_; }

    // The next output line starting with prefix; every line read is kept in Output.
    std::optional<std::string> Next(const std::string& prefix,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        while (auto line = program_->ReadLine(timeout)) {
            Output.push_back(*line);
            if (line->rfind(prefix, 0) == 0) return line;
        }
        return std::nullopt;
    }
    bool Printed(const std::string& text) const
    {
        for (const std::string& line : Output)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // Stops the program through its control object; it closes the database before it ends.
    void Stop()
    {
        auto control = std::make_unique<THvxTcpObjectsClient>("test", "Orbenta Server", 100, 30000, 30000, 30000, 30000);
        control->Host = "127.0.0.1";
        control->Port = port_;
        control->UseMessageLoop = false;
        control->Tls = Tls();
        try {
            control->CallMethod("TestControl", "Stop", PvFactory().CreateValues(std::string()).get());
        } catch (const std::exception&) {
        }
        control.reset();
        EXPECT_TRUE(Next("STOPPED"));
        // Also the sanitizers' verdict on the program.
        EXPECT_EQ(0, program_->Wait()) << testing::PrintToString(Output);
        program_.reset();
    }
    // Ends the program at once, as a crash would.
    void Kill()
    {
        program_->Kill();
        program_.reset();
    }

    std::vector<std::string> Output;

private:
    static void ChownTree(const std::string& path)
    {
        ASSERT_EQ(0, ::chown(path.c_str(), ServerUid, ServerUid)) << path;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            ASSERT_EQ(0, ::chown(entry.path().c_str(), ServerUid, ServerUid)) << entry.path();
    }

    testing_support::TTempFolder state_{"replserver"};
    std::unique_ptr<testing_support::TChildProcess> program_;
    int port_ = 0;
};

}  // namespace orbenta::replication_test
