// Four small links that hand the current patient to another dental program on its command line
// or in a file named there: CliniView, OrthoAnalyzer, Q-Ray and the NNT bridge. Each starts the
// program without waiting (a program that cannot be started is reported in an error box); the
// other failures raise before the program is started, among them a program that the settings or
// the registry name but that is not a listed program (TrustedPrograms.h). Patient values travel as single arguments
// of the program's argument vector, never through a shell. The files go to the user's own
// folders: the OrthoAnalyzer file to the roaming application data, the Q-Ray file to the private
// temporary folder.
#pragma once

#include <string>

#include "platform/rtl/DateTime.h"

namespace orbenta {

class TCustomIniFile;

// The current patient's fields that the links take (PatientId: the source ID).
struct THandOverPatient {
    std::string ClinicId;  // DentistID in decimal
    std::string PatientId;
    std::string FirstName;
    std::string LastName;
    TDateTime BirthDate = 0;
    std::string Gender;
    std::string Ssn;
    std::string Street;
    std::string City;
    std::string Country;
    std::string Zip;
    std::string Phone;
    std::string Email;
};

// ---- CliniView ----
// Value without blanks and ";".
std::string StripCliniViewValue(const std::string& Value);
// "-" id;first;last;ssn;birth date (MM/dd/yyyy with the program's date separator).
std::string CliniViewArgument(const THandOverPatient& Patient);
// ProgramDir of CliniView's registry key; empty when none.
std::string GetCliniViewFolder();
void LinkToCliniView(const THandOverPatient& Patient);

// ---- OrthoAnalyzer ----
// The patient file: Halvernix/Orbenta/OrthoAnalyzerLink.xml in the roaming application data.
std::string OrthoAnalyzerFileName();
// The file's XML text, UTF-8.
std::string OrthoAnalyzerXml(const THandOverPatient& Patient);
std::string GetOrthoAnalyzerFolder();
std::string GetOrthoAnalyzerExe();
// Writes the file (logged), then starts [OrthoAnalyzerLink] ExeFilePath of Settings (default
// GetOrthoAnalyzerExe) with -PatientInfoIntegrationFile=<file>.
void LinkToOrthoAnalyzer(const THandOverPatient& Patient, const TCustomIniFile& Settings);

// ---- Q-Ray ----
std::string QRayDataFileName();
// The data file's lines, each ended by CR LF; no birth-date line for birth date 0.
std::string QRayDataText(const THandOverPatient& Patient);
// Checks [Q-Ray] ExeFilePath, writes the data file and starts the program with
// specimendata=<file>.
void LinkToQRay(const THandOverPatient& Patient, const TCustomIniFile& Settings);

// ---- NNT bridge ----
// Raises for a missing program and for values the bridge cannot take (an ID or social security
// number with a blank or a double quote, a name with a double quote); the bridge is then not
// started. Starts it in its own folder.
void LinkToNntBridge(const std::string& Program, const THandOverPatient& Patient);

}  // namespace orbenta
