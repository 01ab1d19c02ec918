// Two links that hand the current patient to an outside program on its command line: Digital
// Order (a new order or the order history, with the patient and the clinic as options) and
// DigiModel (a patient file in its own data folder, then the program for that patient). The
// values travel as single arguments of the program's argument vector, never through a shell.
#pragma once

#include <string>

#include "foundation/system/Processes.h"
#include "links/programs/PatientHandOvers.h"

namespace orbenta {

class TCustomIniFile;
class TExtension;
struct TExtensionMacroSource;

// ---- Digital Order ----
// The entry's program and expanded parameters, then -C=3 (history, ImageParameter not 0) or -C=1
// (new order), -A=<clinic name>, -P=<key>; a new order adds -V=<first name>, -N=<last name>,
// -D=<birth date dd-MM-yyyy> and -S=<gender text>, each only when set.
TProcessCommand DigitalOrderCommand(const TExtension& Entry, const TExtensionMacroSource& Source,
                                    const std::string& ClinicName, const THandOverPatient& Patient);
// Starts it with the entry's start folder; a program that cannot be started is shown.
void RunDigitalOrder(const TExtension& Entry, const TExtensionMacroSource& Source, const std::string& ClinicName,
                     const THandOverPatient& Patient);

// ---- DigiModel ----
struct TDigiModelConfig {
    std::string ExeFilePath;
    std::string CrmRootPath;
};
TDigiModelConfig DigiModelReadConfig(const TCustomIniFile& Settings);
// <root>/<key>/<key>.crm
std::string DigiModelPatientFile(const TDigiModelConfig& Config, const std::string& Key);
// Starts the program with -pid <key>; a program that cannot be started is shown.
void LaunchDigiModel(const TDigiModelConfig& Config, const std::string& Key);
// Writes the patient file (section digimodel: PatientID, FirstName, LastName, DateOfBirth in the
// short date format, Gender), then launches the program. A missing root folder, a key that is not
// a plain folder name, and a folder or file that cannot be made are shown as errors; the program
// is then not started.
void RunDigiModel(const TCustomIniFile& Settings, const THandOverPatient& Patient);

}  // namespace orbenta
