// The second process of the foundation tests that need one. Commands:
//   hold-lock <path> <owner>    takes the lock with OpenLockFile, prints "locked" or
//                               "busy:<owner text>", keeps it until standard input closes, then
//                               releases it and prints "released"
//   record-args <file> <code> [args...]
//                               writes the working folder and each argument to <file>, each
//                               followed by a zero byte, and exits with <code>
//   sleep                       waits until standard input closes
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/system/LockFiles.h"

namespace {

using namespace orbenta;

void WaitForInputEnd()
{
    char c;
    while (::read(0, &c, 1) > 0) {
    }
}

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int HoldLock(const std::string& path, const std::string& owner)
{
    TFileLockHandle rec;
    std::string holder;
    if (!OpenLockFile(path, owner, rec, false, true, holder)) {
        Say("busy:" + holder);
        return 1;
    }
    Say("locked");
    WaitForInputEnd();
    Say(ReleaseLockFile(rec) ? "released" : "release failed");
    return 0;
}

int RecordArgs(int argc, char** argv)
{
    std::ofstream out(argv[2], std::ios::binary);
    char folder[4096] = {};
    if (::getcwd(folder, sizeof(folder)) == nullptr) return 100;
    out << folder << '\0';
    for (int i = 4; i < argc; ++i) out << argv[i] << '\0';
    return std::atoi(argv[3]);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "hold-lock" && argc == 4) return HoldLock(argv[2], argv[3]);
    if (command == "record-args" && argc >= 4) return RecordArgs(argc, argv);
    if (command == "sleep") {
        WaitForInputEnd();
        return 0;
    }
    std::fprintf(stderr, "unknown command\n");
    return 99;
}
