// The fake of the vendor's Romexis bridge as FakePmBridge.h tells.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "plugins/ct_drivers/CtPlugRomexis/tests/FakePmBridge.h"

// C linkage keeps the plain names by which a loader looks the entries up, and default visibility
// exports them even from a library built with hidden symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using orbenta::CtPlugin::FakePmBridgeRecordVariable;
using orbenta::CtPlugin::FakePmBridgeScriptVariable;

void Record(const std::string& Line)
{
    // The file is opened and closed for each line, so a call is readable as soon as it returns and
    // a test may delete the file between calls.
    if (const char* file = std::getenv(FakePmBridgeRecordVariable); file != nullptr && *file != '\0')
        std::ofstream(file, std::ios::app) << Line << "\n";
}

// The script is read again at each call, so a test can change a status while the library stays
// loaded. The first line that matches wins; a missing file answers 0.
int32_t Status(const std::string& Entry)
{
    const char* file = std::getenv(FakePmBridgeScriptVariable);
    if (file == nullptr) return 0;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name;
        int32_t status = 0;
        if (words >> name >> status && name == Entry) return status;
    }
    return 0;
}

// Building a std::string from a null pointer is undefined, so null gets a visible text of its own.
std::string Text(const char* Value) { return Value == nullptr ? "(null)" : Value; }

}  // namespace

FAKE_EXPORT int32_t DxStart()
{
    Record("DxStart");
    return Status("DxStart");
}

FAKE_EXPORT int16_t DxSelectPatient(const char* PatientId, char* Answer)
{
    Record("DxSelectPatient|" + Text(PatientId));
    // Writes a single character and no terminator.
    if (Answer != nullptr) Answer[0] = 'x';
    // The entry answers 16 bits, so a scripted status has to fit in them.
    return static_cast<int16_t>(Status("DxSelectPatient"));
}

FAKE_EXPORT int16_t DxInsertPatient(const char* PatientId, const char* LastName, const char* FirstName,
                                    const char* BirthDate, int32_t Flag)
{
    Record("DxInsertPatient|" + Text(PatientId) + "|" + Text(LastName) + "|" + Text(FirstName) + "|" + Text(BirthDate) +
           "|" + std::to_string(Flag));
    return static_cast<int16_t>(Status("DxInsertPatient"));
}

FAKE_EXPORT int16_t DxUpdatePatient(const char* PatientId, const char* LastName, const char* FirstName,
                                    const char* BirthDate, int32_t Flag)
{
    Record("DxUpdatePatient|" + Text(PatientId) + "|" + Text(LastName) + "|" + Text(FirstName) + "|" + Text(BirthDate) +
           "|" + std::to_string(Flag));
    return static_cast<int16_t>(Status("DxUpdatePatient"));
}

FAKE_EXPORT int32_t DxSetWindowPlacement(int32_t Placement)
{
    Record("DxSetWindowPlacement|" + std::to_string(Placement));
    // Always 0: a script line for this entry has no effect.
    return 0;
}

#ifndef FAKE_PMBRIDGE_WITHOUT_DBSTATUS
FAKE_EXPORT int32_t DxGetDBStatus()
{
    Record("DxGetDBStatus");
    return 0;
}
#endif

FAKE_EXPORT int32_t DxExit()
{
    // Leaves a line by which a test can see that the bridge was told to end before it was
    // unloaded.
    Record("DxExit");
    return 0;
}
