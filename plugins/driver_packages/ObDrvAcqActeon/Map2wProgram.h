// Acteon's MAP2W program: where an installation holds it (only lib/orbenta/vendor/map2w/, one
// folder per installed release below it), starting it with an argument vector, finding it among
// the user's own running processes and closing it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orbenta::ObDrvAcqActeon {

inline constexpr const char* Map2wSdkName = "map2w";
inline constexpr const char* Map2wProgramName = "MAP2W";

// The program's path for the setting SdkPath: empty gives the program in the SDK folder itself;
// otherwise SdkPath names one of the installed folders in it (a bare name, or the folder's full
// path), never any other folder. Empty with Error set (the texts the user sees) when there is none.
std::string LocateMap2w(const std::string& SdkPath, std::string& Error);

// The id of a running MAP2W started from ProgramPath by this user, 0 when none.
pid_t FindRunningMap2w(const std::string& ProgramPath);

// Starts ProgramPath with Arguments (no shell); 0 with its id in Pid, else the error text.
std::string LaunchMap2w(const std::string& ProgramPath, const std::vector<std::string>& Arguments, pid_t& Pid);

// How long CloseMap2w waits for the first and for the second request to end.
struct TMap2wCloseTimes {
    int32_t FirstMs = 2000;
    int32_t SecondMs = 5000;
};

// Asks the MAP2W started from ProgramPath to end (SIGTERM), again after Times.FirstMs, and ends it
// (SIGKILL) when it still runs Times.SecondMs later. Each step goes to Log.
void CloseMap2w(const std::string& ProgramPath, const std::function<void(const std::string&)>& Log,
                TMap2wCloseTimes Times = {});

}  // namespace orbenta::ObDrvAcqActeon
