// The workstation, printer-profile and replication operations of the Paradox connection
// instance. Workstations, their recent patients and the printer profiles live in the main folder.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/util/BufferCrc.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/PatientData.h"
#include "model/records/ReplicationV1Records.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbExceptions.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "storage/paradox/ParadoxConnectionInstance.h"
#include "storage/paradox/ParadoxDataSets.h"
#include "storage/paradox/ParadoxFolders.h"
#include "storage/paradox/ParadoxRowAccess.h"
#include "storage/paradox/engine/ParadoxEngineError.h"

namespace orbenta {

// ---- workstations ----

void TObParadoxConnectionInstance::SelectWorkstations(IntfPtr<IObDbDataSet>& Workstations)
{
    Workstations = MakeIntf<TObParadoxWorkstationsTable>(*this);
}

void TObParadoxConnectionInstance::SelectWorkstation(int32_t WorkstationID, TDbWorkstation& Workstation)
{
    IntfPtr<IObDbDataSet> rows = MakeIntf<TObParadoxWorkstationsTable>(*this, WorkstationID);
    if (rows->Eof()) throw EDbRecordDoesNotExistError(Format("Workstation %d not found", WorkstationID));
    rows->ReadCurrent(Workstation);
}

// Adds the workstation and hands its number back twice, in WorkstationID and in the record.
void TObParadoxConnectionInstance::InsertWorkstation(TDbWorkstation& Workstation, int32_t& WorkstationID)
{
    // A caller that catches the exception finds 0 here and not a number left from before.
    WorkstationID = 0;
    try {
        OpenWorkstationsTable();
        CancelOnFailure(*workstations_, [&] {
            workstations_->Append();
            workstationFields_->WriteWorkstation(Workstation);
            PostAndFlush(*workstations_);
        });
        // The number is read back from the posted row, on which the cursor still stands. Moving
        // the cursor between the post and this line would return the number of another
        // workstation.
        WorkstationID = static_cast<int32_t>(IntegerOf(*workstations_, "WorkstationID"));
        Workstation.WorkstationID = WorkstationID;
    } catch (const std::exception& error) {
        throw Exception(std::string("Exception in THvxDbO3Connection.InsertWorkstation: \r\n\r\n") + error.what());
    }
}

void TObParadoxConnectionInstance::UpdateWorkstation(TDbWorkstation& Workstation)
{
    try {
        // Inside the try block on purpose or not, the effect is that a failed lookup also reaches
        // the caller as a plain Exception with the workstation number in its text.
        LocateWorkstation(Workstation.WorkstationID, true);
        CancelOnFailure(*workstations_, [&] {
            EditWorkstationWithLockRetry();
            workstationFields_->WriteWorkstation(Workstation);
            PostAndFlush(*workstations_);
        });
    } catch (const std::exception& error) {
        throw Exception(Format("Exception in THvxDbO3Connection.UpdateWorkstation (%d): ", Workstation.WorkstationID) + "\r\n\r\n" + error.what());
    }
}

// Removes the recent-patient entries first and the workstation last, so that after a failure the
// workstation can still be located and the delete run again.
void TObParadoxConnectionInstance::DeleteWorkstation(int32_t WorkstationID)
{
    LocateWorkstation(WorkstationID, true);
    // The hourglass is tied to this interface pointer, so the variable must live until the method
    // ends.
    IntfPtr<IInterface> hourGlass = AutoHourGlass();
    // The workstation's row stays locked while its entries go.
    EditWorkstationWithLockRetry();
    CancelOnFailure(*workstations_, [&] {
        std::unique_ptr<TParadoxTable> entries = NewTable(false);
        entries->TableName = kParadoxWorkstationPatientsTable;
        OpenTableWithMap(*entries, nullptr, {});
        entries->Refresh();
        // The workstation number is the first key field of the entries table, so this one value
        // covers the entire list of the workstation.
        DeleteRowsOf(*entries, {int64_t{WorkstationID}});
    });
    // The edit was opened only for its lock and has nothing to store. It is ended before the row
    // is deleted.
    workstations_->Cancel();
    workstations_->Delete();
    BdeSaveChanges(*workstations_);
}

void TObParadoxConnectionInstance::SelectWorkstationPatients(int32_t WorkstationID, IntfPtr<IObDbDataSet>& Entries)
{
    Entries = MakeIntf<TObParadoxWorkstationPatientsQuery>(*this, WorkstationID);
}

// Returns false and leaves Entry unchanged if the workstation has no entry that fits.
bool TObParadoxConnectionInstance::SelectWorkstationPatient(int32_t WorkstationID, TDbWorkstationPatient& Entry, TDateTime TimeStamp)
{
    IntfPtr<IObDbDataSet> rows = MakeIntf<TObParadoxWorkstationPatientsQuery>(*this, WorkstationID, TimeStamp);
    if (rows->Eof()) return false;
    rows->ReadCurrent(Entry);
    return true;
}

// Records the patient a workstation is working on, in a list of at most MaxEntries rows. An empty
// or unknown workstation name is ignored without an error. It opens tables of its own, so the
// index change here does not move the workstation cursor of the instance.
void TObParadoxConnectionInstance::SetWorkstationPatient(const std::string& WorkstationName, int32_t ClinicID, const std::string& PatientID,
                                                         const std::string& PatientDesc, int32_t MaxEntries)
{
    if (WorkstationName.empty()) return;
    std::unique_ptr<TParadoxTable> list = NewTable(false);
    list->TableName = kParadoxWorkstationsTable;
    OpenTableWithMap(*list, nullptr, {});
    std::unique_ptr<TParadoxTable> entries = NewTable(false);
    entries->TableName = kParadoxWorkstationPatientsTable;
    OpenTableWithMap(*entries, nullptr, {});
    list->SetIndexName("SortOnWSName");
    if (!list->FindKey({WorkstationName})) return;
    const int64_t workstation = IntegerOf(*list, "WorkstationID");
    entries->Refresh();
    entries->SetIndexName("");
    // Within one workstation the rows are ordered by time stamp. That is why Last below gives the
    // newest entry and First the oldest.
    entries->SetRange({workstation}, {workstation});
    try {
        CancelOnFailure(*entries, [&] {
            bool fresh = false;
            entries->Last();
            // The time stamp is part of the key: two entries of one millisecond would collide,
            // so a new stamp always lies after the newest one.
            constexpr double kMsPerDay = 86400000.0;
            // Stamps are days with a fraction; whole milliseconds make them exact to compare, so
            // 0.5 becomes 43200000. An empty list counts as 0.
            const int64_t newest = entries->IsEmpty() ? 0 : std::llround(DateOf(*entries, "TimeStamp") * kMsPerDay);
            // If the newest entry is at millisecond 1000 and the clock also says 1000, or even 900
            // after being set back, the new stamp is 1001.
            const TDateTime stamp = static_cast<double>(std::max<int64_t>(std::llround(Now() * kMsPerDay), newest + 1)) / kMsPerDay;
            // Three cases. The same patient as in the newest entry only gets a new stamp.
            // Otherwise a row is added while there is room: with a limit of 10, the tenth patient
            // is appended, and the eleventh overwrites the oldest row, which its new stamp then
            // makes the newest. Only the newest entry is compared, so a patient can appear again
            // further back.
            if (!entries->IsEmpty() && IntegerOf(*entries, "CurDentistID") == ClinicID && TextOf(*entries, "CurPatientID") == PatientID &&
                TextOf(*entries, "CurPatientDesc") == PatientDesc) {
                entries->Edit();
            } else if (entries->RecordCount() < MaxEntries) {
                entries->Append();
                fresh = true;
            } else {
                entries->First();
                entries->Edit();
            }
            // A reused row already belongs to this workstation; only an appended one needs the
            // number.
            if (fresh) entries->SetValue("WorkstationID", workstation);
            entries->SetValue("TimeStamp", stamp);
            entries->SetValue("CurDentistID", int64_t{ClinicID});
            entries->SetValue("CurPatientID", PatientID);
            entries->SetValue("CurPatientDesc", PatientDesc);
            PostAndFlush(*entries);
        });
    } catch (const EDBEngineError& error) {
        throw Exception(std::string("Error updating workstation database:\r\n\r\n") + error.what());
    }
}

// ---- printer profiles ----

void TObParadoxConnectionInstance::SelectPrinterProfiles(IntfPtr<IObDbDataSet>& Profiles)
{
    Profiles = MakeIntf<TObParadoxPrintProfilesTable>(*this, false);
}

// Fills the profile and, if asked, its items. Without WithItems the item list is left empty, so
// such a profile must not be passed to UpdatePrinterProfile with WithItems set: that would delete
// the stored items.
void TObParadoxConnectionInstance::LoadPrinterProfile(int32_t ProfileID, bool WithItems, TDbPrinterProfile& Profile)
{
    LocatePrinterProfile(ProfileID, true);
    printProfileFields_->ReadProfile(Profile);
    // A record that was used before would otherwise keep its old items and get the new ones added
    // behind them.
    Profile.ClearItems();
    if (!WithItems) return;
    IntfPtr<IObDbDataSet> items = MakeIntf<TObParadoxPrintProfileItemsTable>(*this, ProfileID);
    for (; !items->Eof(); items->Next()) {
        auto item = std::make_unique<TDbPrinterProfileItem>();
        try {
            items->ReadCurrent(*item);
        } catch (const std::exception&) {
            ShowErrorMsg(Format("Error loading printprofile item %d", ProfileID));
            continue;
        }
        Profile.AddItem(std::move(item));
    }
}

namespace {

// The items table of the main folder, opened with its map.
struct TParadoxProfileItems {
    TParadoxProfileItems(TObParadoxConnectionInstance& Instance)
        : Table(Instance.NewTable(false)), Fields(Instance.Connection(), Instance.State())
    {
        Table->TableName = kParadoxPrintProfileItemsTable;
        Instance.OpenTableWithMap(*Table, &Fields, Instance.State().DbPath);
    }
    std::unique_ptr<TParadoxTable> Table;
    TObPrintProfileItemParadoxFields Fields;
};

}  // namespace

// Appends the items in list order and puts the profile's number into each, whatever owner it had
// before. Profile.ProfileID must therefore be final. Each item gets its own number back from the
// posted row. A failure cancels only the current row; items posted before it stay.
void TObParadoxConnectionInstance::AppendProfileItems(TDbPrinterProfile& Profile, TParadoxTable& Items, TObPrintProfileItemParadoxFields& Fields)
{
    for (int32_t i = 0; i < Profile.GetItemCount(); ++i) {
        TDbPrinterProfileItem& item = Profile.GetItem(i);
        item.ProfileID = Profile.ProfileID;
        CancelOnFailure(Items, [&] {
            Items.Append();
            Fields.WriteItem(item);
            PostAndFlush(Items);
        });
        item.ItemID = static_cast<int32_t>(IntegerOf(Items, "SlotID"));
    }
}

void TObParadoxConnectionInstance::InsertPrinterProfile(TDbPrinterProfile& Profile)
{
    OpenPrintProfilesTable();
    CancelOnFailure(*printProfiles_, [&] {
        printProfiles_->Append();
        printProfileFields_->WriteProfile(Profile);
        PostAndFlush(*printProfiles_);
    });
    // The items are stored under this number, so the profile row has to be posted before the first
    // item is written.
    Profile.ProfileID = static_cast<int32_t>(IntegerOf(*printProfiles_, "ProfileID"));
    TParadoxProfileItems items(*this);
    AppendProfileItems(Profile, *items.Table, items.Fields);
}

// With WithItems the stored items are replaced as a whole by those of the record, so a record
// without items leaves none. Without it the items table is not even opened.
void TObParadoxConnectionInstance::UpdatePrinterProfile(TDbPrinterProfile& Profile, bool WithItems)
{
    LocatePrinterProfile(Profile.ProfileID, true);
    std::unique_ptr<TParadoxProfileItems> items;
    if (WithItems) {
        items = std::make_unique<TParadoxProfileItems>(*this);
        DeleteRowsOf(*items->Table, {int64_t{Profile.ProfileID}});
    }
    LocatePrinterProfile(Profile.ProfileID, true);
    CancelOnFailure(*printProfiles_, [&] {
        EditPrintProfileWithLockRetry();
        printProfileFields_->WriteProfile(Profile);
        PostAndFlush(*printProfiles_);
    });
    if (!WithItems) return;
    // Runs once more right before the new items are added. Items that someone else stored since
    // the first pass would otherwise stay beside them.
    DeleteRowsOf(*items->Table, {int64_t{Profile.ProfileID}});
    AppendProfileItems(Profile, *items->Table, items->Fields);
}

// Does nothing if the profile is already gone. The items go first, so that after a failure the
// profile can still be located and the delete repeated.
void TObParadoxConnectionInstance::DeletePrinterProfile(int32_t ProfileID)
{
    if (!LocatePrinterProfile(ProfileID, false)) return;
    TParadoxProfileItems items(*this);
    DeleteRowsOf(*items.Table, {int64_t{ProfileID}});
    LocatePrinterProfile(ProfileID, true);
    printProfiles_->Delete();
    BdeSaveChanges(*printProfiles_);
}

// ---- replication ----

void TObParadoxConnectionInstance::Replication_GetPatientList(int32_t ClinicID, TReplicationV1PatientInfoSmallList& List)
{
    SelectClinic(ClinicID);
    OpenPatientsTable();
    patients_->SetIndexName("");
    // Reads the table anew, so that the dates include changes other stations have made since it
    // was opened.
    patients_->Refresh();
    patients_->SetRange({int64_t{ClinicID}}, {int64_t{ClinicID}});
    for (patients_->First(); !patients_->Eof(); patients_->Next())
        AddReplicationPatientInfo(List, UnpadIdKey(TextOf(*patients_, "PatientID")), DateOf(*patients_, "Changed Date"));
    patients_->CancelRange();
}

void TObParadoxConnectionInstance::Replication_GetPatientInfo(int32_t ClinicID, const std::string& PatientID, TReplicationV1PatientInfo& Info)
{
    // The tables hold padded keys, so the unpadded ID is converted once here and used for all
    // lookups below. Replication_DeleteImages does not do this and needs the padded key from its
    // caller.
    const std::string patient = PadIdKey30(PatientID);
    SelectClinic(ClinicID);
    Info.PatientExists = LocatePatient(ClinicID, patient, false);
    if (!Info.PatientExists) return;
    // Reads from the row on which LocatePatient has just placed the cursor, so no other patient
    // lookup may come between the two.
    patientFields_->ReadPatient(Info.Patient, false);
    SelectPatientImageTable();
    OpenInfoTable();
    info_->SetIndexName("");
    info_->SetRange({int64_t{ClinicID}, patient}, {int64_t{ClinicID}, patient});
    std::vector<std::pair<std::string, TDateTime>> images;
    for (info_->First(); !info_->Eof(); info_->Next()) {
        const std::string id = TextOf(*info_, "PhotoID");
        if (!id.empty()) images.emplace_back(id, DateOf(*info_, "Changed Date"));
    }
    info_->CancelRange();
    const int bitmap = imageData_->FieldByName("Bitmap");
    for (const auto& [id, changed] : images) {
        std::string guid;
        std::string picture;
        imageData_->SetIndexName("");
        imageData_->SetRange({int64_t{ClinicID}, patient, id}, {int64_t{ClinicID}, patient, id});
        // One walk over the pictures yields both values: the GUID from the small thumbnail (code
        // 0) and the bytes of the main picture (code 1 or 2). Large thumbnails are passed over
        // without loading their blob.
        for (imageData_->First(); !imageData_->Eof(); imageData_->Next()) {
            const int64_t code = IntegerOf(*imageData_, "PhotoIndex");
            if (code == 0) guid = TextOf(*imageData_, "String1");
            if (code == 1 || code == 2) picture = imageData_->GetBlob(bitmap);
        }
        imageData_->CancelRange();
        if (picture.empty()) {
            // Such an image holds nothing to copy; a read leaves it where it is.
            LogDatabase(Format("Empty image %d:%s:%s is not listed for replication", ClinicID, UnpadIdKey(patient), IdKeyToStr(id)), llInfo);
            continue;
        }
        // The checksum covers the main picture only, so a difference in a thumbnail does not show
        // in it.
        Info.Images.Add(id, ReplicationImageChecksum(picture), guid, changed);
    }
}

// Deletes the pictures that carry one of the GUIDs, together with the information row of each
// image. An empty list or an unknown patient changes nothing.
void TObParadoxConnectionInstance::Replication_DeleteImages(int32_t ClinicID, const std::string& PatientID, const TStringList& ImageGuids)
{
    if (ImageGuids.Count() == 0) return;
    SelectClinic(ClinicID);
    if (!LocatePatient(ClinicID, PatientID, false)) return;
    SelectPatientImageTable();
    // The keys are collected first, since deleting rows during the walk would change the range
    // under it.
    std::vector<std::pair<std::string, int64_t>> rows;
    imageData_->SetIndexName("");
    imageData_->SetRange({int64_t{ClinicID}, PatientID}, {int64_t{ClinicID}, PatientID});
    for (imageData_->First(); !imageData_->Eof(); imageData_->Next())
        if (ImageGuids.IndexOf(TextOf(*imageData_, "String1")) >= 0)
            rows.emplace_back(TextOf(*imageData_, "PhotoID"), IntegerOf(*imageData_, "PhotoIndex"));
    imageData_->CancelRange();
    for (const auto& [id, code] : rows) {
        // The row is looked up again by its full key, and one that has vanished in the meantime is
        // skipped.
        if (imageData_->FindKey({int64_t{ClinicID}, PatientID, id, code})) {
            imageData_->Delete();
            BdeSaveChanges(*imageData_);
        }
        // An image usually has several rows in the list but only one information row, so that is
        // tied to code 0. Codes 0, 1 and 3 make three picture deletes and one information delete.
        if (code != 0 || !LocateImage(ClinicID, PatientID, id, false)) continue;
        LogImageDeletedForGood(ClinicID, PatientID, id);
        info_->Delete();
        BdeSaveChanges(*info_);
    }
}

IntfPtr<IObDbDataSet> TObParadoxConnectionInstance::Replication_GetPatients(int32_t ClinicID)
{
    SelectClinic(ClinicID);
    return MakeIntf<TObParadoxPatientsTable>(*this, true);
}

IntfPtr<IObDbDataSet> TObParadoxConnectionInstance::Replication_GetImages(int32_t ClinicID)
{
    SelectClinic(ClinicID);
    // No filters are given, so the cursor is not narrowed to a patient or an image, and it reads
    // complete records.
    return MakeIntf<TObParadoxImagesTable>(*this, nullptr, rmFullRecord, false);
}

}  // namespace orbenta
