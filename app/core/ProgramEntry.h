// The main program's entry: the switches the entry itself reads, the single-instance rule with
// the hand-over of a second start's command line, and the start-up and shutdown order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orbenta {

class TObAppCore;
class TSingleInstance;

// The hidden switch's token: it shows the import command for Xdb record files.
inline constexpr const char* HiddenImportToken = "Hq4NmZ8wKe2PtX7bYd3R";

struct TEntrySwitches {
    int64_t InstanceNumber = 0;
    bool ImportCommand = false;
};

// Reads the hidden switch and "pid:" (after "-" or "/", any case); a "pid:" value that is no
// signed 64-bit decimal number shows "Invalid command line option: " with the argument and keeps
// the earlier number. Other arguments are left alone.
void ParseEntrySwitches(const std::vector<std::string>& Args, TEntrySwitches& Switches);

// A command line as the log shows it: every argument in double quotes, separated by single
// blanks; empty without arguments.
std::string HandOverCommandLine(const std::vector<std::string>& Args);

// The link-ready flag's name: "OBReadyForLink", followed by the instance number when not 0.
std::string LinkAtomName(int64_t InstanceNumber);

// What the program runs on: its core (made before anything else; owned by the entry, so it must
// not free itself by reference count) and the run between the start-up
// and the shutdown (the main window, which opens the database); the run's result is the exit code.
// Instance is the single instance this process holds (none when several may run); the run serves
// the second starts that reach it.
struct TProgramRun {
    std::function<std::unique_ptr<TObAppCore>()> MakeCore;
    std::function<int(TObAppCore& Core, TSingleInstance* Instance, int argc, char** argv)> Run;
};

// The program: start-up, single instance, the run and the shutdown; the process's exit code.
int RunProgram(int argc, char** argv, const TProgramRun& Run);

}  // namespace orbenta
