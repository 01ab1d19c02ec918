/*
 * Carries the main window's workstation requests to the storage's interface and turns the answers
 * into plain lists and decisions. Workstations is the one place that asks for the interface, so
 * its callers need only test the pointer. WorkstationPatients puts a TWsRecordDef into each entry,
 * and DecideWorkstationPatient later takes it as the key to look that entry up again.
 */
#include "app/admin/WorkstationRecords.h"

#include "foundation/util/LogCategories.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbServiceConnections.h"

namespace orbenta {

namespace {

IntfPtr<IO3DbWorkstationsConnection> Workstations(TDbConnection* Storage)
{
    if (Storage == nullptr) return {};
    return Storage->GetInterface<IO3DbWorkstationsConnection>();
}

}  // namespace

std::vector<TWorkstationButton> LoadWorkstations(TDbConnection* Storage, bool Enabled, const std::string& NoneText)
{
    LogGeneral("Loading workstations", llInfo);
    // The button for no workstation comes first and is there even without a database, so the list
    // is never empty.
    std::vector<TWorkstationButton> buttons{{-1, "(" + NoneText + ")"}};
    const IntfPtr<IO3DbWorkstationsConnection> stations = Enabled ? Workstations(Storage) : nullptr;
    if (!stations) return buttons;
    IntfPtr<IObDbDataSet> cursor;
    stations->SelectWorkstations(cursor);
    for (; cursor && !cursor->Eof(); cursor->Next()) {
        TDbWorkstation station;
        cursor->ReadCurrent(station);
        buttons.push_back({station.WorkstationID, station.WorkstationName});
    }
    return buttons;
}

std::vector<TWorkstationPatientEntry> WorkstationPatients(TDbConnection* Storage, bool Enabled, int32_t WorkstationID)
{
    std::vector<TWorkstationPatientEntry> entries;
    const IntfPtr<IO3DbWorkstationsConnection> stations = Enabled ? Workstations(Storage) : nullptr;
    // -1 is the ID of the button for no workstation, which has no patients to ask for.
    if (!stations || WorkstationID == -1) return entries;
    IntfPtr<IObDbDataSet> cursor;
    stations->SelectWorkstationPatients(WorkstationID, cursor);
    // The cursor is tested as well as Eof, so a query that hands back no data set gives an empty
    // list.
    for (; cursor && !cursor->Eof(); cursor->Next()) {
        TDbWorkstationPatient entry;
        cursor->ReadCurrent(entry);
        // A stamp that is no date-time still names an entry; now stands in for it.
        const TDateTime stamp = entry.TimeStamp > 0 ? entry.TimeStamp : Now();
        entries.push_back({entry.CurPatientDesc, {entry.WorkstationID, stamp}});
    }
    return entries;
}

void SetWorkstationPatient(TDbConnection* Storage, bool Enabled, const std::string& WorkstationName,
                           int32_t ClinicID, const std::string& PatientID, const std::string& Description)
{
    if (!Enabled || WorkstationName.empty()) return;
    if (const IntfPtr<IO3DbWorkstationsConnection> stations = Workstations(Storage))
        stations->SetWorkstationPatient(WorkstationName, ClinicID, PatientID, Description, WorkstationPatientsKept);
}

TWsOpenDecision DecideWorkstationPatient(TDbConnection* Storage, bool Enabled, const std::optional<TWsRecordDef>& Record)
{
    if (!Enabled) return {};
    // Decided before the storage is asked for, so choosing no record closes the patient even
    // without a database. With Enabled off, the check above has already answered Nothing.
    if (!Record) return {TWsOpenAction::ClosePatient, 0, {}};
    const IntfPtr<IO3DbWorkstationsConnection> stations = Workstations(Storage);
    if (!stations) return {};
    TDbWorkstationPatient entry;
    if (!stations->SelectWorkstationPatient(Record->WorkstationID, entry, Record->TimeStamp)) return {};
    // The storage's CurDentistID is what the decision calls ClinicID; 0 marks an entry without a
    // patient to open.
    if (entry.CurDentistID == 0) return {TWsOpenAction::ClosePatient, 0, {}};
    return {TWsOpenAction::OpenPatient, entry.CurDentistID, entry.CurPatientID};
}

}  // namespace orbenta
