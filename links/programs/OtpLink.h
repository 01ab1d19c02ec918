// The OTP link: OTP keeps one ".pat" file per patient in its patients folder; the link opens the
// current patient's file there. It creates no patients. The patient key is the source ID.
#pragma once

#include <string>
#include <vector>

namespace orbenta {

class TCustomIniFile;

struct TOtpConfig {
    // Selects the listed program that is started (TrustedPrograms.h), by its name or path.
    std::string ExeFilePath;
    // With a trailing delimiter.
    std::string PatientsPath;
};

// [OTPLink] ExeFilePath and PatientsPath of Settings; "\" in stored paths reads as "/".
TOtpConfig OtpReadConfig(const TCustomIniFile& Settings);
// The name (without folder) of the first entry of the patients folder whose name is Key followed
// by anything and ".pat" (letter case ignored, as the program's own file system does); empty when
// none or when the folder cannot be read.
std::string OtpFindPatientFile(const TOtpConfig& Config, const std::string& Key);
bool OtpPatientExists(const TOtpConfig& Config, const std::string& Key);
// Starts OTP with "-f<file name>" when the patient's file is there, else "Patient does not exist".
void OtpOpenPatient(const TOtpConfig& Config, const std::string& Key);
// Starts the program in its own folder with Arguments as its argument vector, not waited for; a
// program that cannot be started shows "Error executing OTP:" and the command.
bool OtpRun(const TOtpConfig& Config, const std::vector<std::string>& Arguments);
// The entry: opens the patient, or warns "Patient not found".
void RunOtpLink(const TCustomIniFile& Settings, const std::string& Key);

}  // namespace orbenta
