// A stand-in for the outside communication program: a copy of the shell named "Exquise.exe" that
// runs a script (opening files, say), says so and waits for its input to end.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/system/Processes.h"
#include "foundation/util/SystemFolders.h"

namespace orbenta::testing_support {

// The program is found by its name among all of the user's processes, so the tests that start it
// or look for it, in whatever test program, take turns: a lock in the user's private run-time
// folder, held for the test's whole body.
class TExquiseStandInTurn {
public:
    TExquiseStandInTurn() : fd_(::open((PrivateRuntimeFolder() + "/exquise-stand-in.lock").c_str(),
                                       O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(0, ::flock(fd_, LOCK_EX));
    }
    ~TExquiseStandInTurn() { ::close(fd_); }
    TExquiseStandInTurn(const TExquiseStandInTurn&) = delete;
    TExquiseStandInTurn& operator=(const TExquiseStandInTurn&) = delete;

private:
    int fd_;
};

// Started in Folder with Script; it runs until it is let go.
class TExquiseStandIn {
public:
    TExquiseStandIn(const std::string& Folder, const std::string& Script)
    {
        const std::string program = Folder + "/Exquise.exe";
        std::filesystem::copy_file("/bin/sh", program, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        int input[2] = {-1, -1};
        int output[2] = {-1, -1};
        EXPECT_EQ(0, ::pipe2(input, O_CLOEXEC));
        EXPECT_EQ(0, ::pipe2(output, O_CLOEXEC));
        TProcessCommand command;
        command.Program = program;
        command.Arguments = {"-c", Script + "; echo ready; read line"};
        TSpawnStreams streams;
        streams.Input = input[0];
        streams.Output = output[1];
        EXPECT_EQ(0, SpawnProcess(command, Folder, streams, pid_));
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
        // Ready once it said so; a stand-in that fails ends its output instead.
        pollfd ready{output_, POLLIN, 0};
        EXPECT_EQ(1, ::poll(&ready, 1, 30000)) << "the stand-in did not start";
        char said[6] = {};
        EXPECT_EQ(5, ::read(output_, said, 5));
        EXPECT_EQ(std::string("ready"), said);
    }
    ~TExquiseStandIn()
    {
        ::close(input_);
        ::close(output_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    uint32_t Pid() const { return uint32_t(pid_); }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

}  // namespace orbenta::testing_support
