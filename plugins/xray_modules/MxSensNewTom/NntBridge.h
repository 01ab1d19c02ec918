// The NewTom bridge program: it takes the open patient on its command line, talks to the unit
// itself and exports the images it takes as DICOM files for the program's import. Started from
// its path with an argument vector (each switch and its value two arguments), never by a shell.
#pragma once

#include <string>

#include "foundation/system/Processes.h"
#include "platform/rtl/DateTime.h"

namespace orbenta::MxSensNewTom {

// What the bridge is told of the patient; empty texts and a zero birth date are left out.
struct TNntPatient {
    std::string PatientId;
    std::string DocumentId;
    std::string Surname;
    std::string FirstName;
    std::string SocialSecurityNumber;
    std::string Sex;
    TDateTime BirthDate = 0;
};

// Path with /PATID <id>, then, when present, /NOTCREATE /DOCID <id>, /SURNAME, /NAME, /SSNM,
// /SEX F (a sex text starting with "F" or "f") or M, /DATEB dd,mm,yyyy. Double quotes inside
// the texts are dropped.
TProcessCommand NntBridgeCommand(const std::string& Path, const TNntPatient& Patient);

// Why Path may not be started, empty when it may: an empty path, a path that does not exist
// (the two texts of the bridge's settings), or one that is no executable file of root or of this
// user that nobody else may change (a device setting any user of the practice's database can
// change must not choose somebody else's program).
std::string NntBridgeProblem(const std::string& Path);

// Logs the command and starts it in the bridge's own folder without waiting; raises Exception
// with NntBridgeProblem's text, or with the system's text when the start fails.
void StartNntBridge(const std::string& Path, const TNntPatient& Patient);

}  // namespace orbenta::MxSensNewTom
