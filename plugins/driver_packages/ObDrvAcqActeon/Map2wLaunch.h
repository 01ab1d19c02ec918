// What MAP2W is told when it is started: the states the launcher passes through, the language
// table of its "/lang" switch and the argument vector built from the acquisition's inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbenta::ObDrvAcqActeon {

enum class TMap2wState : uint8_t {
    msNone,
    msInitialized,
    msStarting,
    msStarted,
    msMonitoringFolder,
    msTransferringImage,
    msStoppingAcquisition,
    msStoppingMonitoring,
};

// "msNone" ... "msStoppingMonitoring"; any other value as its decimal number.
std::string Map2wStateName(TMap2wState State);
// "MAP2W state changed from '<old>' to '<new>'".
std::string Map2wStateChangeText(TMap2wState Old, TMap2wState New);

// The English name of a Windows language id MAP2W knows, empty for any other id.
std::string Map2wLanguageName(int32_t LanguageId);
// The host's language number (its low byte) as MAP2W's language id: +1024 when that id is known,
// else +2048 when that one is, else 0 (no "/lang" switch).
int32_t Map2wLanguageId(int32_t HostLanguage);

// Image depth MAP2W is asked for.
enum : uint8_t { Map2wOutputDefault = 0, Map2wOutput8 = 1, Map2wOutput16 = 2 };

struct TMap2wLaunchInputs {
    std::string ImageFolder;  // with its trailing "/"
    int32_t Language = 0;     // Windows language id, 0 for none
    std::string Doctor;
    std::string Patient;
    uint8_t OutputMode = Map2wOutput16;
};

// The arguments after the program path, each switch and its value a separate argument; double
// quotes are dropped from the names, empty names and language 0 give no switch.
std::vector<std::string> Map2wArguments(const TMap2wLaunchInputs& Inputs);

}  // namespace orbenta::ObDrvAcqActeon
