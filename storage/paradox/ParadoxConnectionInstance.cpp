/*
 * Carries out the storage operations on the tables themselves: clinics, workstations and printer
 * profiles in the main folder, patients, image info and image data in the folder of a clinic. An
 * operation on patients or images first selects the clinic, which opens its folder, then places a
 * table's cursor on a row by key and reads or writes that current row through the field map bound
 * to the table. Cursor, index and range of these tables are shared by the methods, so a method
 * sets the index it needs and must not count on a position after calling another one that
 * searches. Changes follow one pattern: edit with the locked-row question, set the values, post,
 * flush, all under CancelOnFailure.
 */
#include "storage/paradox/ParadoxConnectionInstance.h"

#include <sys/stat.h>

#include <algorithm>

#include "foundation/lang/HvxLangIntf.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbExceptions.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "storage/paradox/ParadoxDataSets.h"
#include "storage/paradox/ParadoxFolders.h"
#include "storage/paradox/ParadoxIndexes.h"
#include "storage/paradox/ParadoxRowAccess.h"
#include "storage/paradox/engine/ParadoxEngineError.h"

namespace orbenta {

namespace {

// The width of an image-status mask of no image.
constexpr size_t kStatusMaskDigits = 50;

bool IsFolder(const std::string& Path)
{
    struct stat status {};
    // Any failure of stat counts as no folder, a path without access as well as a missing one. A
    // link to a folder counts as a folder, because stat follows it.
    return ::stat(Path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string PatientCaption(TParadoxTable& Patients)
{
    // Describes the current row, so the caller has to place the cursor first and to ask before
    // anything moves it.
    std::string caption;
    FormatPatientCaptionByRights(TextOf(Patients, "PatientID"), TextOf(Patients, "First Name"), TextOf(Patients, "Last Name"), caption, 0);
    return caption;
}

}  // namespace

// Makes the tables and their field maps but opens nothing; a table is opened and bound to its map
// by the Open method that first needs it.
TObParadoxConnectionInstance::TObParadoxConnectionInstance(TDbConnection& Connection, const TParadoxConnectionState& State)
    : connection_(Connection),
      state_(State),
      clinics_(std::make_unique<TParadoxTable>()),
      patients_(std::make_unique<TParadoxTable>()),
      info_(std::make_unique<TParadoxTable>()),
      imageData_(std::make_unique<TParadoxTable>()),
      workstations_(std::make_unique<TParadoxTable>()),
      printProfiles_(std::make_unique<TParadoxTable>()),
      clinicFields_(std::make_unique<TObDentParadoxFields>(Connection, State)),
      patientFields_(std::make_unique<TObPatParadoxFields>(Connection, State)),
      workstationFields_(std::make_unique<TObWorkstationsParadoxFields>(Connection, State)),
      printProfileFields_(std::make_unique<TObPrintProfileParadoxFields>(Connection, State)),
      infoFields_(std::make_unique<TObInfoParadoxFields>(Connection, State)),
      dataFields_(std::make_unique<TObDataParadoxFields>(Connection, State))
{
}

TObParadoxConnectionInstance::~TObParadoxConnectionInstance()
{
    CloseTables();
}

void TObParadoxConnectionInstance::SetActive(bool Active)
{
    if (Active == active_) return;
    // Set before the path is checked: after a failure the instance counts as active, so the
    // SetActive(false) that follows does run the closing below.
    active_ = Active;
    if (Active) {
        if (state_.DbPath.empty()) throw Exception("Orbenta Paradox database path not configured");
        // The count for the main folder; OpenClinicDatabase replaces it with the count for the
        // folder of the clinic.
        imageTables_ = CountParadoxImageTables(state_.DbPath);
    } else {
        CloseClinicDatabase();
        CloseTables();
    }
}

void TObParadoxConnectionInstance::CloseTables()
{
    for (TParadoxTable* table : {clinics_.get(), patients_.get(), info_.get(), imageData_.get(), workstations_.get(), printProfiles_.get()})
        table->Close();
}

std::unique_ptr<TParadoxTable> TObParadoxConnectionInstance::NewTable(bool ClinicDatabase) const
{
    // The caller gets a table of its own, not yet opened and without a name, whose cursor, index
    // and range move independently of the instance's shared tables.
    if (ClinicDatabase && !ClinicDatabaseOpen()) throw Exception("Local database is not opened");
    auto table = std::make_unique<TParadoxTable>();
    table->DatabasePath = ClinicDatabase ? clinicFolder_ : state_.DbPath;
    return table;
}

// ---- clinic selection and tables ----

void TObParadoxConnectionInstance::SelectClinic(int32_t ClinicID)
{
    // Selecting the current clinic again skips the lookup, so afterwards the cursor of clinics_
    // need not stand on that clinic. Methods that read or change the clinic's row call
    // LocateDentist themselves.
    if (ClinicID != clinicId_ || !ClinicDatabaseOpen()) {
        OpenClinicsTable();
        LocateDentist(ClinicID, true);
        OpenClinicDatabase(ClinicID, TextOf(*clinics_, "DatabasePath"), TextOf(*clinics_, "String1"));
    }
    OpenClinicsTable();
}

void TObParadoxConnectionInstance::OpenClinicDatabase(int32_t ClinicID, const std::string& Folder, const std::string& SecondFolder)
{
    const std::string folder = Trim(Folder);
    const std::string second = Trim(SecondFolder);
    // An empty path stands for the main folder. Two clinics that both have empty paths thus share
    // one folder, and going from clinic 1 to clinic 2 keeps the tables open and changes just
    // clinicId_; the rows are told apart by the clinic number in their keys.
    const std::string wantedFolder = folder.empty() ? state_.DbPath : folder;
    const std::string wantedSecond = second.empty() ? state_.DbPath : second;
    if (ClinicDatabaseOpen() && (!SameText(wantedFolder, clinicFolder_) || !SameText(wantedSecond, secondFolder_))) CloseClinicDatabase();
    if (!ClinicDatabaseOpen()) {
        // Checked before clinicFolder_ is set, so a missing folder leaves no clinic folder behind
        // that later calls would take for an open one.
        if (!IsFolder(wantedFolder)) throw EDBEngineError(kParadoxErrorNotFound, "Invalid path.", wantedFolder);
        clinicFolder_ = wantedFolder;
        secondFolder_ = wantedSecond;
        imageTables_ = CountParadoxImageTables(clinicFolder_);
    }
    clinicId_ = ClinicID;
}

void TObParadoxConnectionInstance::CloseClinicDatabase()
{
    // The tables of the main folder stay open, since they serve all clinics.
    for (TParadoxTable* table : {patients_.get(), info_.get(), imageData_.get()}) table->Close();
    clinicFolder_.clear();
    secondFolder_.clear();
    clinicId_ = -1;
}

void TObParadoxConnectionInstance::OpenTableWithMap(TParadoxTable& Table, TParadoxColumns* Map, const std::string& Folder)
{
    try {
        // Remembered before opening, because a table opened just now needs its map bound in any
        // case, while one that was open needs it again only for a different blob folder.
        const bool wasOpen = Table.Active();
        if (!wasOpen) OpenParadoxDataSet(Table);
        // Without a map the table is just opened.
        if (!Map) return;
        if (!Folder.empty()) {
            if (!wasOpen || !Map->BlobStreamCreator() || Map->BlobStreamCreator()->Folder() != Folder)
                Map->Bind(Table, std::make_unique<TParadoxBlobStreamCreator>(Folder));
        } else if (!wasOpen) {
            Map->Bind(Table, nullptr);
        }
    } catch (const std::exception& error) {
        // Adds the table's name to the message. The engine error becomes a plain exception on the
        // way, so callers cannot tell its code any more.
        throw Exception(Format("Error opening table '%s': %s", Table.TableName, std::string(error.what())));
    }
}

void TObParadoxConnectionInstance::OpenClinicsTable()
{
    // Folder and name are set while the table is closed; on an open table the call comes down to
    // checking the binding of the map.
    if (!clinics_->Active()) {
        clinics_->DatabasePath = state_.DbPath;
        clinics_->TableName = kParadoxClinicsTable;
    }
    OpenTableWithMap(*clinics_, clinicFields_.get(), state_.DbPath);
}

void TObParadoxConnectionInstance::OpenPatientsTable()
{
    if (!ClinicDatabaseOpen()) throw Exception("Local database is not opened");
    if (!patients_->Active()) {
        patients_->DatabasePath = clinicFolder_;
        patients_->TableName = kParadoxPatientsTable;
    }
    // The table lies in the clinic's folder, but its map is bound to the second folder, as for the
    // image data. The info table uses the clinic's folder for both.
    OpenTableWithMap(*patients_, patientFields_.get(), secondFolder_);
}

void TObParadoxConnectionInstance::OpenInfoTable()
{
    if (!ClinicDatabaseOpen()) throw Exception("Local database is not opened");
    if (!info_->Active()) {
        info_->DatabasePath = clinicFolder_;
        info_->TableName = kParadoxInfoTable;
    }
    OpenTableWithMap(*info_, infoFields_.get(), clinicFolder_);
}

void TObParadoxConnectionInstance::OpenWorkstationsTable()
{
    if (!workstations_->Active()) {
        workstations_->DatabasePath = state_.DbPath;
        workstations_->TableName = kParadoxWorkstationsTable;
    }
    OpenTableWithMap(*workstations_, workstationFields_.get(), state_.DbPath);
}

void TObParadoxConnectionInstance::OpenPrintProfilesTable()
{
    if (!printProfiles_->Active()) {
        printProfiles_->DatabasePath = state_.DbPath;
        printProfiles_->TableName = kParadoxPrintProfilesTable;
    }
    OpenTableWithMap(*printProfiles_, printProfileFields_.get(), state_.DbPath);
}

void TObParadoxConnectionInstance::SelectImageTable(int Number)
{
    if (!ClinicDatabaseOpen()) throw Exception("Local database is not opened");
    const std::string name = MakeParadoxTableName(Number, imageTables_);
    // One table object serves all the image-data tables of the folder. Choosing another number
    // closes the present one and loses its cursor, so the right table has to be selected again for
    // each patient.
    if (imageData_->Active() && !SameText(imageData_->TableName, name)) imageData_->Close();
    if (!imageData_->Active()) {
        imageData_->DatabasePath = clinicFolder_;
        imageData_->TableName = name;
    }
    OpenTableWithMap(*imageData_, dataFields_.get(), secondFolder_);
}

int TObParadoxConnectionInstance::SelectPatientImageTable()
{
    // Takes the number from the current row of patients_, which must already stand on the patient.
    const int number = static_cast<int>(IntegerOf(*patients_, "Photo DB"));
    SelectImageTable(number);
    return number;
}

// ---- key lookups ----

bool TObParadoxConnectionInstance::LocateDentist(int32_t ClinicID, bool Raise)
{
    OpenClinicsTable();
    // Another method may have left a different index, and the clinic number would then be compared
    // with the wrong field. The other lookups set theirs for the same reason.
    clinics_->SetIndexName("");
    const bool found = clinics_->FindKey({int64_t{ClinicID}});
    if (!found && Raise) throw EDbRecordDoesNotExistError(Format("Unable to find dentist '%d'", ClinicID));
    return found;
}

bool TObParadoxConnectionInstance::LocatePatient(int32_t ClinicID, const std::string& PatientID, bool Raise)
{
    OpenPatientsTable();
    patients_->SetIndexName("");
    // Rereads the table first, so that patients added or changed by other users are found.
    // PatientID has to be the padded key as stored; it is unpadded for the message alone.
    patients_->Refresh();
    const bool found = patients_->FindKey({int64_t{ClinicID}, PatientID});
    if (!found && Raise)
        throw EDbRecordDoesNotExistError(Format("Unable to find patient '%s' with dentistID=%d", UnpadIdKey(PatientID), ClinicID));
    return found;
}

bool TObParadoxConnectionInstance::LocateImage(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, bool Raise)
{
    OpenInfoTable();
    info_->SetIndexName("");
    // The key has three parts: clinic, patient and image. An image ID by itself is not enough, as
    // the numbers are counted per patient.
    const bool found = info_->FindKey({int64_t{ClinicID}, PatientID, ImageID});
    if (!found && Raise)
        throw EDbRecordDoesNotExistError(Format("Unable to find image '%s' with dentistID=%d and patientID='%s'", IdKeyToStr(ImageID),
                                                ClinicID, UnpadIdKey(PatientID)));
    return found;
}

bool TObParadoxConnectionInstance::LocateWorkstation(int32_t WorkstationID, bool Raise)
{
    OpenWorkstationsTable();
    workstations_->SetIndexName("");
    const bool found = workstations_->FindKey({int64_t{WorkstationID}});
    if (!found && Raise) throw EDbRecordDoesNotExistError(Format("Unable to find workstation '%d'", WorkstationID));
    return found;
}

bool TObParadoxConnectionInstance::LocatePrinterProfile(int32_t ProfileID, bool Raise)
{
    OpenPrintProfilesTable();
    printProfiles_->SetIndexName("");
    const bool found = printProfiles_->FindKey({int64_t{ProfileID}});
    if (!found && Raise) throw EDbRecordDoesNotExistError(Format("Unable to find printer profile '%d'", ProfileID));
    return found;
}

// ---- row editing ----

void TObParadoxConnectionInstance::EditWithLockRetry(TParadoxTable& Table, const std::string& Message, bool Interactive)
{
    // The namespace is needed: inside the class the bare name finds this method and not the free
    // function. A non-interactive connection asks nothing even when the caller allows it.
    orbenta::EditWithLockRetry(Table, Message, Interactive, !state_.NonInteractive);
}

void TObParadoxConnectionInstance::EditClinicWithLockRetry()
{
    EditWithLockRetry(*clinics_, connection_.Lang().GetStr(257));
}

void TObParadoxConnectionInstance::EditPatientWithLockRetry()
{
    EditWithLockRetry(*patients_, connection_.Lang().GetStr(235));
}

void TObParadoxConnectionInstance::EditInfoWithLockRetry()
{
    EditWithLockRetry(*info_, connection_.Lang().GetStr(234));
}

void TObParadoxConnectionInstance::EditWorkstationWithLockRetry()
{
    EditWithLockRetry(*workstations_, "Workstation is set to not editable by: ");
}

void TObParadoxConnectionInstance::EditPrintProfileWithLockRetry()
{
    EditWithLockRetry(*printProfiles_, "Printer profile is set to not editable by: ");
}

void TObParadoxConnectionInstance::PostAndFlush(TParadoxTable& Table)
{
    CancelOnFailure(Table, [&] { PostDataSetChecked(Table); });
    // A failed flush is shown in a box and does not raise, so the callers go on once the post has
    // succeeded.
    BdeSaveChanges(Table);
}

// ---- counters ----

int32_t TObParadoxConnectionInstance::NextPatientCounter(int32_t, bool Interactive)
{
    // A number that was not stored would be handed out twice: a failure raises.
    int32_t number = 0;
    CancelOnFailure(*clinics_, [&] {
        // clinics_ must stand on the clinic's row; InsertPatient places it there just before. The
        // row is locked from here to the post, so two stations cannot read the same counter.
        EditWithLockRetry(*clinics_, connection_.Lang().GetStr(257), Interactive);
        // The counter holds the last number given. InsertClinic stores 1, so the first patient
        // gets 2. A number whose patient is not inserted afterwards is not given back.
        number = static_cast<int32_t>(IntegerOf(*clinics_, "PatientCounter")) + 1;
        clinics_->SetValue("PatientCounter", int64_t{number});
        PostAndFlush(*clinics_);
    });
    return number;
}

int32_t TObParadoxConnectionInstance::NextPhotoCounter(int32_t ClinicID, const std::string& PatientID, bool Stamp, bool Interactive)
{
    int32_t number = 0;
    CancelOnFailure(*patients_, [&] {
        // The patient's row stays locked during the whole search, so another station cannot draw
        // the same number. patients_ must already stand on the patient.
        EditWithLockRetry(*patients_, connection_.Lang().GetStr(235), Interactive);
        number = static_cast<int32_t>(IntegerOf(*patients_, "PhotoCounter"));
        OpenInfoTable();
        info_->SetIndexName("");
        imageData_->SetIndexName("");
        for (;;) {
            ++number;
            const std::string key = Int64ToIdKey20(number);
            // The image-data table is searched only when one is open, and it has to be this
            // patient's; the caller selects it. With the counter at 7 and an image 8 in either
            // table, 8 is logged and skipped, and 9 is stored and returned. The search moves the
            // cursors of both tables.
            TParadoxTable* holder = info_->FindKey({int64_t{ClinicID}, PatientID, key})                              ? info_.get()
                                    : imageData_->Active() && imageData_->FindKey({int64_t{ClinicID}, PatientID, key}) ? imageData_.get()
                                                                                                                     : nullptr;
            if (!holder) break;
            LogDatabase(Format("Unexpected: new PhotoID already exists in %s! Did=%d, Pid=\"%s\", PhID=\"%s\". Trying next...",
                               holder->TableName, ClinicID, UnpadIdKey(PatientID), IdKeyToStr(key)),
                        llInfo);
        }
        patients_->SetValue("PhotoCounter", int64_t{number});
        if (Stamp) patients_->SetValue("Changed Date", Now());
        PostAndFlush(*patients_);
    });
    return number;
}

void TObParadoxConnectionInstance::UpdatePatientSummary(int32_t ClinicID, const std::string& PatientID, bool Stamp, bool Recompute,
                                                        const std::string& ImageID)
{
    std::string mask;
    if (Recompute) {
        // Starts from zeros, so a patient without images gets a mask of zeros and not an empty
        // text. Each image of the patient then adds its positions.
        mask.assign(kStatusMaskDigits, '0');
        OpenInfoTable();
        info_->SetIndexName("");
        info_->SetRange({int64_t{ClinicID}, PatientID}, {int64_t{ClinicID}, PatientID});
        for (info_->First(); !info_->Eof(); info_->Next()) TeethRegionCountString(TextOf(*info_, "Position"), mask);
        // Later lookups and counts would otherwise see just this patient's images.
        info_->CancelRange();
    }
    if (!Recompute && !Stamp && ImageID.empty()) return;
    // In browse state the method edits and posts the row itself. When the caller already has it in
    // edit, the values are only set and go out with the caller's post. Either way patients_ must
    // stand on the patient.
    const bool started = patients_->State() == TParadoxTableState::Browse;
    CancelOnFailure(*patients_, [&] {
        if (started) EditPatientWithLockRetry();
        if (Recompute) patients_->SetValue("String1", mask);
        if (Stamp) patients_->SetValue("Changed Date", Now());
        if (!ImageID.empty()) patientFields_->AddDeletedImage(ImageID);
        if (started) PostAndFlush(*patients_);
    });
}

// ---- clinics ----

IntfPtr<IObDbDataSet> TObParadoxConnectionInstance::ClinicsLoad()
{
    return MakeIntf<TObParadoxClinicsTable>(*this, nullptr);
}

void TObParadoxConnectionInstance::ClinicLoad(int32_t ClinicID, TDbClinic& Clinic)
{
    // Declared before the data set, which is given its address, and so destroyed after it.
    TDbSelectFilters filters;
    filters.Add(std::make_unique<TClinicSelectByIDFilter>(ClinicID));
    IntfPtr<IObDbDataSet> clinics = MakeIntf<TObParadoxClinicsTable>(*this, &filters);
    if (clinics->Eof()) throw EDbRecordDoesNotExistError(Format("Clinic %d not found", ClinicID));
    clinics->ReadCurrent(Clinic);
}

int32_t TObParadoxConnectionInstance::GetClinicCount()
{
    OpenClinicsTable();
    clinics_->SetIndexName("");
    return clinics_->RecordCount();
}

bool TObParadoxConnectionInstance::ClinicExists(int32_t ClinicID)
{
    // Does not select the clinic, so the open clinic folder stays, but the cursor of clinics_
    // moves.
    return LocateDentist(ClinicID, false);
}

bool TObParadoxConnectionInstance::LocateClinic(const std::string& ClinicName, const std::string& Description, TDbClinic& Clinic)
{
    TDbSelectFilters filters;
    filters.Add(std::make_unique<TClinicSelectByNameFilter>(ClinicName, Description));
    IntfPtr<IObDbDataSet> clinics = MakeIntf<TObParadoxClinicsTable>(*this, &filters);
    if (clinics->Eof()) return false;
    clinics->ReadCurrent(Clinic);
    return true;
}

bool TObParadoxConnectionInstance::LocateClinicByLocID(int32_t ClinicLocID, TDbClinic& Clinic)
{
    OpenClinicsTable();
    clinics_->SetIndexName("");
    // Reads through all the rows, as the lookup is not by key; when several clinics carry the same
    // number, the first in index order wins.
    for (clinics_->First(); !clinics_->Eof(); clinics_->Next())
        if (IntegerOf(*clinics_, "Longint1") == ClinicLocID) {
            clinicFields_->ReadClinic(Clinic);
            return true;
        }
    return false;
}

void TObParadoxConnectionInstance::InsertClinic(TDbClinic& Clinic, bool NewID, int32_t& ClinicID)
{
    // Stays 0 until the row is posted, so a caller sees no number after a failure.
    ClinicID = 0;
    OpenClinicsTable();
    clinics_->SetIndexName("");
    int32_t id = Clinic.Data()->ClinicID;
    if (NewID) {
        // The last row in key order has the highest number: clinics 1, 2 and 5 give 6, and the gap
        // at 3 is not filled. An empty table starts at 1.
        clinics_->Last();
        id = clinics_->IsEmpty() ? 1 : static_cast<int32_t>(IntegerOf(*clinics_, "DentistID")) + 1;
    }
    CancelOnFailure(*clinics_, [&] {
        clinics_->Append();
        clinics_->SetValue("DentistID", int64_t{id});
        clinics_->SetValue("PatientCounter", int64_t{1});
        clinicFields_->WriteClinic(Clinic);
        PostAndFlush(*clinics_);
    });
    ClinicID = id;
}

void TObParadoxConnectionInstance::UpdateClinic(TDbClinic& Clinic)
{
    SelectClinic(Clinic.Data()->ClinicID);
    // SelectClinic may have skipped the lookup, and the map writes to whatever row is current.
    LocateDentist(Clinic.Data()->ClinicID, true);
    CancelOnFailure(*clinics_, [&] {
        EditClinicWithLockRetry();
        clinicFields_->WriteClinic(Clinic);
        PostAndFlush(*clinics_);
    });
}

void TObParadoxConnectionInstance::UpdateClinicID(int32_t OrgClinicID, int32_t NewClinicID)
{
    SelectClinic(OrgClinicID);
    LocateDentist(OrgClinicID, true);
    CancelOnFailure(*clinics_, [&] {
        EditClinicWithLockRetry();
        // The clinics are looked up by this field, so from the post on the row is found under the
        // new number.
        clinics_->SetValue("DentistID", int64_t{NewClinicID});
        PostAndFlush(*clinics_);
    });
    // The rows of the clinic's folder keep the old number: the current clinic is no longer one.
    clinicId_ = -1;
}

void TObParadoxConnectionInstance::DeleteClinic(int32_t ClinicID)
{
    SelectClinic(ClinicID);
    OpenPatientsTable();
    patients_->SetIndexName("");
    patients_->SetRange({int64_t{ClinicID}}, {int64_t{ClinicID}});
    // A clinic that still has patients is not deleted; the message names the first of them. The
    // caption is read while the range is set, because the cursor then stands on that patient.
    const bool hasPatients = !patients_->IsEmpty();
    const std::string caption = hasPatients ? PatientCaption(*patients_) : std::string();
    patients_->CancelRange();
    if (hasPatients) throw Exception(connection_.Lang().GetFmt(116, {caption}));
    // The patient check did not touch clinics_, whose cursor may be on another clinic; Delete
    // removes the current row.
    LocateDentist(ClinicID, true);
    clinics_->Delete();
    BdeSaveChanges(*clinics_);
}

int32_t TObParadoxConnectionInstance::ClinicPatientCount(int32_t ClinicID)
{
    SelectClinic(ClinicID);
    OpenPatientsTable();
    patients_->SetIndexName("");
    // Several clinics can share a folder, so the count is limited to the rows whose first key
    // field is this clinic.
    patients_->SetRange({int64_t{ClinicID}}, {int64_t{ClinicID}});
    const int32_t count = patients_->RecordCount();
    patients_->CancelRange();
    return count;
}

int32_t TObParadoxConnectionInstance::ClinicImageCount(int32_t ClinicID)
{
    SelectClinic(ClinicID);
    OpenInfoTable();
    info_->SetIndexName("");
    info_->SetRange({int64_t{ClinicID}}, {int64_t{ClinicID}});
    const int32_t count = info_->RecordCount();
    info_->CancelRange();
    return count;
}

void TObParadoxConnectionInstance::ClinicPocketIndexRangeCounts(int32_t ClinicID, int32_t First, int32_t Last, int32_t& PatientCount,
                                                                int32_t& ImageCount)
{
    PatientCount = ImageCount = 0;
    SelectClinic(ClinicID);
    OpenInfoTable();
    info_->SetIndexName("SortOnDentPocket");
    info_->SetRange({int64_t{ClinicID}, int64_t{First}}, {int64_t{ClinicID}, int64_t{Last}});
    ImageCount = info_->RecordCount();
    // The index orders a pocket's images by patient: each change of patient is one more.
    std::string previous;
    for (info_->First(); !info_->Eof(); info_->Next()) {
        const std::string patient = TextOf(*info_, "PatientID");
        // The test for 0 counts the first row even if its patient ID is empty and so equals the
        // initial value of previous. In one pocket, rows of patients A, A and B give 3 images and
        // 2 patients.
        if (PatientCount == 0 || patient != previous) ++PatientCount;
        previous = patient;
    }
    info_->SetIndexName("");
}

// ---- patients ----

bool TObParadoxConnectionInstance::PatientExists(int32_t ClinicID, const std::string& PatientID)
{
    SelectClinic(ClinicID);
    return LocatePatient(ClinicID, PatientID, false);
}

bool TObParadoxConnectionInstance::SelectPatient(int32_t ClinicID, const std::string& PatientID, TDbPatient& Patient, bool ListFieldsOnly)
{
    SelectClinic(ClinicID);
    // Returns false for a missing patient and leaves the record as it was, unlike the updates,
    // which raise.
    if (!LocatePatient(ClinicID, PatientID, false)) return false;
    patientFields_->ReadPatient(Patient, ListFieldsOnly);
    return true;
}

IntfPtr<IObDbDataSet> TObParadoxConnectionInstance::SelectPatientList(int32_t ClinicID)
{
    // The data set receives this instance but no clinic number, so the clinic has to be selected
    // before it is made.
    SelectClinic(ClinicID);
    return MakeIntf<TObParadoxPatientsTable>(*this, true);
}

IntfPtr<IObDbDataSet> TObParadoxConnectionInstance::SelectPatientListEx(int32_t ClinicID, int32_t SortBy, bool Ascending)
{
    SelectClinic(ClinicID);
    return MakeIntf<TObParadoxPatientsTable>(*this, false, SortBy, Ascending);
}

void TObParadoxConnectionInstance::FindPatients(int32_t ClinicID, std::unique_ptr<TPatientsSelectFilter> Filter, IntfPtr<IObDbDataSet>& Patients)
{
    // Lets go of the caller's previous list first; after a failure the caller holds none.
    Patients.reset();
    SelectClinic(ClinicID);
    Patients = MakeIntf<TObParadoxPatientsTable>(*this, std::move(Filter), true);
}

void TObParadoxConnectionInstance::InsertPatient(TDbPatient& Patient, uint8_t Flags, std::string& PatientID, int32_t& PhotoDb)
{
    PatientID.clear();
    PhotoDb = 0;
    TPatientData& data = Patient.Data();
    const int32_t clinic = data.DentistID;
    try {
        SelectClinic(clinic);
        OpenPatientsTable();
        std::string id = data.PatientID;
        // With the flag, an empty ID is replaced by the next counter and a given one is padded.
        // With the clinic's counter at 41, the new patient gets the key form of 42. Without the
        // flag the ID is used as it stands and must already be in key form.
        if (Flags & ipoBackendSuppliesID) {
            if (id.empty()) {
                LocateDentist(clinic, true);
                id = IntToIdKey30(NextPatientCounter(clinic));
            } else {
                id = PadIdKey30(id);
            }
        }
        // Checked before the image table is chosen and the row appended. On a hit the cursor
        // stands on the existing patient, whose caption goes into the message.
        if (LocatePatient(clinic, id, false))
            throw Exception(Format("Patient ID \"%s\" is already used for patient \"%s\"", id, PatientCaption(*patients_)));
        // A patient's images all go to one table, whose number is kept in the patient's row. A new
        // patient gets one by a weighted draw that favours small blob files, unless the caller
        // keeps its own number.
        const int32_t photoDb = (Flags & ipoKeepPhotoDb) ? data.PhotoDb : ChooseParadoxImageTable(clinicFolder_, imageTables_, true);
        // Written to the caller's record before the post, so the record carries the new ID and
        // table number even when the insert then fails. The two output parameters are filled after
        // the post.
        data.PatientID = id;
        data.PhotoDb = photoDb;
        CancelOnFailure(*patients_, [&] {
            patients_->Append();
            patients_->SetValue("DentistID", int64_t{clinic});
            patients_->SetValue("PatientID", id);
            patients_->SetValue("Photo DB", int64_t{photoDb});
            patientFields_->WritePatient(Patient, 0, (Flags & ipoTouchChanged) != 0);
            PostAndFlush(*patients_);
        });
        PatientID = id;
        PhotoDb = photoDb;
    } catch (const std::exception& error) {
        // Clinic and patient are put before the message. The type of the original exception is
        // lost, so callers see a plain one.
        throw Exception(Format("Exception in THvxDbO3Connection.InsertPatient (%d-%s): ", clinic, UnpadIdKey(data.PatientID)) + "\r\n\r\n" +
                        error.what());
    }
}

void TObParadoxConnectionInstance::UpdatePatient(TDbPatient& Patient, int WriteMode, bool Stamp)
{
    const TPatientData& data = Patient.Data();
    try {
        SelectClinic(data.DentistID);
        // A missing patient raises here, and the handler below passes it on as a plain exception,
        // not as the record-does-not-exist one.
        LocatePatient(data.DentistID, data.PatientID, true);
        CancelOnFailure(*patients_, [&] {
            EditPatientWithLockRetry();
            patientFields_->WritePatient(Patient, WriteMode, Stamp);
            PostAndFlush(*patients_);
        });
    } catch (const std::exception& error) {
        throw Exception(Format("Exception in THvxDbO3Connection.UpdatePatient (%d-%s): ", data.DentistID, UnpadIdKey(data.PatientID)) +
                        "\r\n\r\n" + error.what());
    }
}

void TObParadoxConnectionInstance::UpdatePatientChangedDate(int32_t ClinicID, const std::string& PatientID)
{
    try {
        SelectClinic(ClinicID);
        LocatePatient(ClinicID, PatientID, true);
        CancelOnFailure(*patients_, [&] {
            EditPatientWithLockRetry();
            patients_->SetValue("Changed Date", Now());
            PostAndFlush(*patients_);
        });
    } catch (const std::exception& error) {
        throw Exception(Format("Exception in THvxDbO3Connection.UpdatePatientChangedDate (%d-%s): ", ClinicID, UnpadIdKey(PatientID)) +
                        "\r\n\r\n" + error.what());
    }
}

void TObParadoxConnectionInstance::RenamePatientRows(TParadoxTable& Table, int32_t ClinicID, const std::string& Old, const std::string& New)
{
    // New must differ from Old, or the search would find the same row for ever. UpdatePatientID
    // sees to it by refusing a new ID that is already in use. The search uses clinic and patient
    // without the image, so it finds the patient's rows one after another.
    Table.SetIndexName("");
    // Each changed row moves to its new key; the search finds the next one under the old key.
    while (Table.FindKey({int64_t{ClinicID}, Old})) {
        CancelOnFailure(Table, [&] {
            EditWithLockRetry(Table, "");
            Table.SetValue("PatientID", New);
            PostAndFlush(Table);
        });
    }
}

void TObParadoxConnectionInstance::UpdatePatientID(int32_t ClinicID, const std::string& OrgPatientID, const std::string& NewPatientID)
{
    SelectClinic(ClinicID);
    // The new ID is tested first and the old one second, because the second lookup leaves the
    // cursor on the row to be changed.
    if (LocatePatient(ClinicID, NewPatientID, false)) throw Exception(connection_.Lang().GetFmt(669, {UnpadIdKey(NewPatientID)}));
    if (!LocatePatient(ClinicID, OrgPatientID, false))
        throw EDbRecordDoesNotExistError(Format("Patient %d:%s not found", ClinicID, UnpadIdKey(OrgPatientID)));
    CancelOnFailure(*patients_, [&] {
        // The patient's row is locked before the image rows move and posted after them, so no
        // other station can edit it in between.
        EditPatientWithLockRetry();
        OpenInfoTable();
        RenamePatientRows(*info_, ClinicID, OrgPatientID, NewPatientID);
        // Reads the table number from the patient's row, which is still the current one while in
        // edit.
        SelectPatientImageTable();
        RenamePatientRows(*imageData_, ClinicID, OrgPatientID, NewPatientID);
        patients_->SetValue("PatientID", NewPatientID);
        patients_->SetValue("SrcPatientID", NewPatientID);
        PostAndFlush(*patients_);
    });
}

void TObParadoxConnectionInstance::DeletePatient(int32_t ClinicID, const std::string& PatientID)
{
    SelectClinic(ClinicID);
    // A patient that does not exist counts as deleted already.
    if (!LocatePatient(ClinicID, PatientID, false)) return;
    IntfPtr<IInterface> hourGlass = AutoHourGlass();
    // The patient's row stays locked while its images go.
    EditPatientWithLockRetry();
    CancelOnFailure(*patients_, [&] {
        OpenInfoTable();
        SelectPatientImageTable();
        for (TParadoxTable* table : {imageData_.get(), info_.get()}) {
            table->SetIndexName("");
            table->SetRange({int64_t{ClinicID}, PatientID}, {int64_t{ClinicID}, PatientID});
            // Deletes the first row until the range is empty; a loop with Next could skip rows, as
            // a deletion itself moves the cursor on.
            while (!table->IsEmpty()) {
                table->First();
                table->Delete();
            }
            table->CancelRange();
            BdeSaveChanges(*table);
        }
    });
    // Ends the edit state that served as the lock. The cursor stays on the patient, whose row goes
    // last, after its images.
    patients_->Cancel();
    patients_->Delete();
    BdeSaveChanges(*patients_);
}

void TObParadoxConnectionInstance::SwapPatientNames(int32_t ClinicID)
{
    SelectClinic(ClinicID);
    OpenPatientsTable();
    patients_->SetIndexName("");
    patients_->SetRange({int64_t{ClinicID}}, {int64_t{ClinicID}});
    for (patients_->First(); !patients_->Eof(); patients_->Next()) {
        try {
            // Edits without the locked-row question, so a row held by another user ends in the
            // handler below instead of stopping the run.
            patients_->Edit();
            // Kept aside, since the next line overwrites the first name. The names are not part of
            // the key, so a posted row keeps its place and the loop does not meet it again.
            const TParadoxValue first = patients_->GetValue("First Name");
            patients_->SetValue("First Name", patients_->GetValue("Last Name"));
            patients_->SetValue("Last Name", first);
            PostAndFlush(*patients_);
        } catch (const std::exception&) {
            // The row stays as it was; the others are still swapped.
            patients_->Cancel();
        }
    }
    patients_->CancelRange();
}

}  // namespace orbenta
