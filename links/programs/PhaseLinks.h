// The Compu-Ceph and OrthView links: two programs that keep their patients in the same file
// structure, an index folder with one ".pat" file per patient and a patients folder with one
// folder per patient holding numbered treatment phases (0 to 4), each a phase record and its
// X-ray image. The links open the current patient in the program (through an ini file the
// program reads), create the patient when it is missing and store an image as a phase. The two
// differ only where TPhaseLinkConfig says.
//
// Degraded here: another program's window cannot be raised from here, so the running program is
// found through the user's own processes and, when it runs, left as it is (logged).
#pragma once

#include <cstdint>
#include <string>

#include "links/programs/PatientHandOvers.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

class TCustomIniFile;

enum class TPhaseProgram { CompuCeph, OrthView };

struct TPhaseLinkConfig {
    TPhaseProgram Program = TPhaseProgram::CompuCeph;
    std::string ConfigIni;
    std::string ExeFilePath;
    std::string PatientsFolder;  // with a trailing delimiter
    std::string IndexFolder;     // with a trailing delimiter
    bool UsDates = false;
    int32_t ImageFileFormat = 1;  // 1: JPEG, else bitmap
    std::string ActivePatientIni;
    std::string ActivePatientSection;
};

// The folder where both programs keep the ini files that they name without a folder: the
// user's own configuration folder.
std::string PhaseLinkIniFolder();
// The configuration: the program's own ini (fyi.ini, or aortho.ini in the OrthView folder of
// the link settings) and the link settings.
TPhaseLinkConfig PhaseLinkReadConfig(TPhaseProgram Program, const TCustomIniFile& LinkSettings);

std::string PhaseIndexFile(const TPhaseLinkConfig& Config, const std::string& Key);
std::string PhasePatientFolder(const TPhaseLinkConfig& Config, const std::string& Key);
std::string PhaseRecordFile(const TPhaseLinkConfig& Config, const std::string& Key, int Phase);
// The index file exists and the patient folder is a folder.
bool PhasePatientExists(const TPhaseLinkConfig& Config, const std::string& Key);
bool PhaseExists(const TPhaseLinkConfig& Config, const std::string& Key, int Phase);

// One byte with the length, then the bytes; a longer text is cut at 255 bytes.
void WriteShortString(std::string& Out, const std::string& Text);
// The Compu-Ceph index file's bytes: the header "CEPH" and version 2.1, then the 19 fields.
std::string CompuCephIndexBytes(const THandOverPatient& Patient);
// The phase record's bytes: its third field names the image as %PATIENT%\<key>\xray<n><ext>.
std::string PhaseRecordBytes(const std::string& Key, int Phase, const std::string& Extension);
// OrthView's section ExternalDataLink of OrthView.ini, written anew.
void WriteOrthViewHandOver(const TPhaseLinkConfig& Config, const THandOverPatient& Patient);

// Compu-Ceph: the patient folder and index file ("already exists" shown and false when the
// patient is there). OrthView: the program is brought up and handed the patient, then given up
// to 2 s to create it; true only when it did.
bool PhaseCreatePatient(const TPhaseLinkConfig& Config, const THandOverPatient& Patient);
// Stores Image (JPEG bytes when Jpeg, else a BMP file's bytes) as phase Phase with its
// acquisition time as file date; shows why and gives false for a missing patient or a phase
// that exists.
bool PhaseWriteImage(const TPhaseLinkConfig& Config, const std::string& Key, int Phase, const std::string& Image,
                     TDateTime AcquisitionTime, bool Jpeg);
// The running program's process id of the user's own processes; 0 when it does not run.
uint32_t PhaseProgramProcess(const TPhaseLinkConfig& Config);
// Starts the program when it does not run yet (a start that fails is not reported).
void PhaseActivate(const TPhaseLinkConfig& Config);
// Writes the key to the active-patient ini and brings the program up; "Patient does not
// exist" when it is not there.
void PhaseOpenPatient(const TPhaseLinkConfig& Config, const std::string& Key);

// An entry of the link: asks to create a missing patient (stops unless it is created); the open
// entry opens the patient. Gives false for a phase entry whose phase is to be stored (the image
// is the caller's part), true when the entry is done.
bool RunPhaseLinkEntry(const TPhaseLinkConfig& Config, const THandOverPatient& Patient, bool PhaseEntry, int Phase);

}  // namespace orbenta
