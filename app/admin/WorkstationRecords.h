// The main window's side of the workstation records: which workstations the database knows, the
// patients last opened at each, recording the patient opened here, and reading an entry back so
// that its patient can be opened. The records themselves are the storage's
// (IO3DbWorkstationsConnection); without that interface nothing is listed or recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/storage_api/ConfigRecords.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

class TDbConnection;

// Patient entries kept per workstation.
inline constexpr int32_t WorkstationPatientsKept = 5;

struct TWorkstationButton {
    int32_t ID = -1;  // -1: the button that stands for no workstation
    std::string Caption;
};

// The key of one entry of a workstation's patients.
struct TWsRecordDef {
    int32_t WorkstationID = 0;
    TDateTime TimeStamp = 0;
};

struct TWorkstationPatientEntry {
    std::string Caption;
    TWsRecordDef Record;
};

// The first button "(" + NoneText + ")", then, when Enabled and the storage keeps workstations,
// one per workstation in the storage's order. Storage may be null (no database).
std::vector<TWorkstationButton> LoadWorkstations(TDbConnection* Storage, bool Enabled, const std::string& NoneText);

// The patients last opened at the workstation, in the storage's order; none unless Enabled, the
// storage keeps workstations and the ID is not -1.
std::vector<TWorkstationPatientEntry> WorkstationPatients(TDbConnection* Storage, bool Enabled, int32_t WorkstationID);

// Records the patient opened at this workstation, only when Enabled and the name is not empty.
void SetWorkstationPatient(TDbConnection* Storage, bool Enabled, const std::string& WorkstationName,
                           int32_t ClinicID, const std::string& PatientID, const std::string& Description);

// What opening an entry does.
enum class TWsOpenAction { Nothing, ClosePatient, OpenPatient };
struct TWsOpenDecision {
    TWsOpenAction Action = TWsOpenAction::Nothing;
    int32_t ClinicID = 0;
    std::string PatientID;
};
// No record closes the open patient; a record that is not found does nothing; one with clinic 0
// closes the patient; any other opens its patient with its clinic. Nothing unless Enabled.
TWsOpenDecision DecideWorkstationPatient(TDbConnection* Storage, bool Enabled, const std::optional<TWsRecordDef>& Record);

}  // namespace orbenta
