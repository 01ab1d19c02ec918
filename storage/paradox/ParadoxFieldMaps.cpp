/*
 * Translates between rows of the Paradox tables and the program's records, one field map per
 * table. Bind ties a map to an open table and has BindColumns look up each column once; the read
 * and write methods then work on the table's current row through those numbers. The shared
 * accessors convert between the table's UTF-8 and the records' ANSI text and turn nulls into empty
 * or zero values. Contents without a column of their own travel in blobs, read and written by
 * TObFldObjects over a blob stream. The write methods just set values: choosing, editing and
 * posting the row is left to the caller.
 */
#include "storage/paradox/ParadoxFieldMaps.h"

#include <cstring>

#include "foundation/base/HvxApp.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/RecordContexts.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// ---- the shared column access ----

void TParadoxColumns::Bind(TParadoxTable& Table, std::unique_ptr<TParadoxBlobStreamCreator> Creator)
{
    // Set before BindColumns, which looks the columns up in this table. The table is not owned and
    // must outlive the use of the map; the creator is owned and may be null, in which case
    // OpenBlob throws.
    table_ = &Table;
    creator_ = std::move(Creator);
    BindColumns();
}

// A null or a value that is not text reads as an empty string, so callers cannot tell a null from
// an empty text.
std::string TParadoxColumns::Text(int Field) const
{
    const TParadoxValue value = table_->GetValue(Field);
    const auto* text = std::get_if<std::string>(&value);
    return text ? Utf8ToAnsi(*text) : std::string();
}

int64_t TParadoxColumns::Integer(int Field) const
{
    const TParadoxValue value = table_->GetValue(Field);
    if (const auto* i = std::get_if<int64_t>(&value)) return *i;
    // Cuts off the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (const auto* d = std::get_if<double>(&value)) return static_cast<int64_t>(*d);
    // Null and text read as 0. WriteImage relies on this when it stores a status index of 0 as
    // null.
    return 0;
}

// Takes integer columns too, so a caller need not know which numeric type the table uses.
double TParadoxColumns::Number(int Field) const
{
    const TParadoxValue value = table_->GetValue(Field);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
    return 0;
}

std::string TParadoxColumns::BlobText(int Field) const
{
    const TParadoxField& field = table_->Field(Field);
    const std::string contents = table_->GetBlob(Field);
    // Memo fields hold text and are converted. Other blobs are raw bytes, which a conversion would
    // damage.
    return IsParadoxMemoType(field.Type) ? Utf8ToAnsi(contents) : contents;
}

void TParadoxColumns::SetText(int Field, const std::string& Value)
{
    table_->SetValue(Field, AnsiToUtf8(Value));
}

void TParadoxColumns::SetInteger(int Field, int64_t Value)
{
    table_->SetValue(Field, Value);
}

// Zero is the "no date" of the records, yet as a TDateTime it is a real day, 30 December 1899.
// NullForZero keeps that day out of the table by storing null.
void TParadoxColumns::SetDate(int Field, TDateTime Value, bool NullForZero)
{
    if (NullForZero && Value == 0) return SetNull(Field);
    table_->SetValue(Field, Value);
}

void TParadoxColumns::SetNull(int Field)
{
    table_->SetValue(Field, std::monostate{});
}

// Makes the same memo distinction as BlobText, so what is written here reads back in the same
// form.
void TParadoxColumns::SetBlobText(int Field, const std::string& Value)
{
    const TParadoxField& field = table_->Field(Field);
    table_->SetBlob(Field, IsParadoxMemoType(field.Type) ? AnsiToUtf8(Value) : Value);
}

// The stream works on the table's current row, so the cursor must stay put while it is open.
std::unique_ptr<TBlobStreamEx> TParadoxColumns::OpenBlob(int Field, TBlobStreamMode Mode) const
{
    if (!creator_) throw Exception(Format("The table '%s' was opened without blob streams", table_->TableName));
    return creator_->CreateBlobStream(*table_, Field, Mode);
}

// ---- clinics ----

void TObDentParadoxFields::BindColumns()
{
    // Several values sit in general-purpose columns: the location ID in Longint1, the location
    // list in String2 and LocalFDbPath in String1. The same column names carry other values in the
    // patient and image tables.
    ClinicID = Column("DentistID");
    ClinicName = Column("Name");
    Description = Column("Description");
    Street = Column("Street");
    City = Column("City");
    Zip = Column("ZIP");
    Country = Column("Country");
    Telephone = Column("Telephone");
    Fax = Column("Fax");
    Email = Column("Email");
    TransportLog = Column("TransportLog");
    ClinicLocID = Column("Longint1");
    ClinicLocList = Column("String2");
    LocalDbPath = Column("DatabasePath");
    LocalFDbPath = Column("String1");
    PatientCounter = Column("PatientCounter");
}

// Leaves the clinic's ID and its patient counter alone, so neither changes when the clinic's
// details are saved.
void TObDentParadoxFields::WriteClinic(TDbClinic& Clinic)
{
    const TDentistData& data = *Clinic.Data();
    SetText(ClinicName, data.ClinicName);
    SetText(Description, data.Description);
    SetText(Street, data.Street);
    SetText(Zip, data.Zip);
    SetText(City, data.City);
    SetText(Country, data.Country);
    SetText(Telephone, data.Telephone);
    SetText(Fax, data.Fax);
    SetText(Email, data.Email);
    SetBlobText(TransportLog, data.TransportLog);
    SetText(LocalDbPath, data.LocalDbPath);
    SetInteger(ClinicLocID, data.ClinicLocID);
    SetText(LocalFDbPath, data.LocalFDbPath);
    SetText(ClinicLocList, data.ClinicLocList);
}

// ---- patients ----

void TObPatParadoxFields::BindColumns()
{
    // Here Longint1 is the status index, String1 the image status mask, String2 the order number,
    // Blob1 the diagnosis and Blob2 the storage blob.
    DentistID = Column("DentistID");
    PatientID = Column("PatientID");
    SrcPatientID = Column("SrcPatientID");
    sofinumber_ = Column("Sofinumber");
    FirstName = Column("First Name");
    LastName = Column("Last Name");
    street_ = Column("Street");
    zip_ = Column("ZIP");
    city_ = Column("City");
    country_ = Column("Country");
    telephone_ = Column("Telephone");
    fax_ = Column("Fax");
    email_ = Column("Email");
    birthDate_ = Column("Birth Date");
    gender_ = Column("Gender");
    notes_ = Column("Notes");
    PhotoDb = Column("Photo DB");
    ext_ = Column("Ext");
    ChangedDate = Column("Changed Date");
    PhotoCounter = Column("PhotoCounter");
    createdDate_ = Column("Created Date");
    nameSortField_ = Column("NameSortField");
    orderNumber_ = Column("String2");
    statusIndex_ = Column("Longint1");
    statusMask_ = Column("String1");
    diagnosis_ = Column("Blob1");
    storage_ = Column("Blob2");
}

// Fills the fields a list shows, then, outside list mode, the rest and the two blobs. List mode
// leaves the remaining fields as they were, so the caller must clear a reused record first. The
// IDs are read early because the blob readers at the end use them for their context and messages.
void TObPatParadoxFields::ReadPatient(TDbPatient& Patient, bool ListMode)
{
    TPatientData& data = Patient.Data();
    data.PhotoDb = static_cast<int32_t>(Integer(PhotoDb));
    data.PatientID = Text(PatientID);
    // The table keeps no link of its own: the plain patient ID stands for it.
    data.PatientSrcID = UnpadIdKey(data.PatientID);
    data.DentistID = static_cast<int32_t>(Integer(DentistID));
    data.SrcPatientID = Text(SrcPatientID);
    data.FirstName = Text(FirstName);
    data.LastName = Text(LastName);
    data.BirthDate = Date(birthDate_);
    data.CreatedDate = Date(createdDate_);
    data.ChangedDate = Date(ChangedDate);
    data.StatusIndex = static_cast<int32_t>(Integer(statusIndex_));
    if (ListMode) return;

    data.ImgStatusMask = Text(statusMask_);
    data.NameSortField = Text(nameSortField_);
    // One column holds both the number and its flag; WritePatient joins them again with
    // AddNegation.
    SplitNegation(Text(sofinumber_), data.Ssn, data.SsnFlag);
    data.Street = Text(street_);
    data.Zip = Text(zip_);
    data.City = Text(city_);
    // In a veterinary database this column carries the species, and Country is not set.
    if (State().VetDB)
        data.Species = Text(country_);
    else
        data.Country = Text(country_);
    data.Telephone = Text(telephone_);
    data.Fax = Text(fax_);
    data.Email = Text(email_);
    data.Gender = Text(gender_);
    data.Notes = BlobText(notes_);
    data.Diagnose = BlobText(diagnosis_);
    data.OrderNumber = Text(orderNumber_);
    // These have no column in the table. They are reset before the blobs are read, so an empty
    // blob leaves them at these values.
    data.LastViewIx = -1;
    data.VetNhsbNumber.clear();
    data.VetHdNumber.clear();
    data.VetChipNumber.clear();
    data.VetDoctor.clear();
    data.VetGgwNumber.clear();
    ReadPatientExt(Patient);
    ReadPatientStorage(Patient);
}

// Needs DentistID and PatientSrcID already set in the record. A failure is logged and swallowed: a
// damaged blob must not keep the patient's ordinary columns from being read.
void TObPatParadoxFields::ReadPatientExt(TDbPatient& Patient)
{
    try {
        std::unique_ptr<TBlobStreamEx> stream = OpenBlob(ext_, TBlobStreamMode::bmRead);
        // An empty blob is normal and leaves the record as it is.
        if (stream->Size() == 0) return;
        TObFldObjects fields(*stream, &Connection().Lang(), !State().NonInteractive);
        fields.ReadPatientExt(MakeIntf<TPatientLinkContext>(Patient.Data().DentistID, Patient.Data().PatientSrcID), Patient);
    } catch (const std::exception& error) {
        LogDatabase(std::string("Exception when loading pat ext data (ext): ") + "\r\n\r\n" + error.what(), llInfo);
    }
}

// Handles failures as ReadPatientExt does. It needs no IDs except for the log text, which lets
// WritePatient and AddDeletedImage call it with a blank record.
void TObPatParadoxFields::ReadPatientStorage(TDbPatient& Patient)
{
    try {
        std::unique_ptr<TBlobStreamEx> stream = OpenBlob(storage_, TBlobStreamMode::bmRead);
        if (stream->Size() == 0) return;
        TObFldObjects fields(*stream, &Connection().Lang(), !State().NonInteractive);
        fields.ReadPatientStorage(Patient);
    } catch (const std::exception& error) {
        LogDatabase(Format("Exception when loading pat extra fields (blob2) (%d-%s): ", Patient.Data().DentistID,
                           UnpadIdKey(Patient.Data().PatientID)) +
                        "\r\n\r\n" + error.what(),
                    llInfo);
    }
}

// Mode narrows what is written. Below 2 it is all the patient's details, and 1 also keeps the
// row's own list of deleted images; 2 writes the status index and the changed date; from 3 on just
// the changed date is written. Stamp replaces the record's changed date by the present time. The
// patient's ID, clinic and image table index are not touched in any mode.
void TObPatParadoxFields::WritePatient(TDbPatient& Patient, int Mode, bool Stamp)
{
    TPatientData& data = Patient.Data();
    SetDate(ChangedDate, Stamp ? Now() : data.ChangedDate);
    if (Mode < 2) {
        SetText(SrcPatientID, data.SrcPatientID);
        SetText(sofinumber_, AddNegation(data.Ssn, data.SsnFlag));
        SetText(FirstName, data.FirstName);
        SetText(LastName, data.LastName);
        SetText(nameSortField_, data.NameSortField);
        SetText(street_, data.Street);
        SetText(zip_, data.Zip);
        SetText(city_, data.City);
        SetText(country_, data.Country);
        SetText(telephone_, data.Telephone);
        SetText(fax_, data.Fax);
        SetText(email_, data.Email);
        // An unknown birth date is stored as null and not as day zero.
        SetDate(birthDate_, data.BirthDate, true);
        SetText(gender_, data.Gender);
        SetBlobText(notes_, data.Notes);
        SetDate(createdDate_, data.CreatedDate);
        SetBlobText(diagnosis_, data.Diagnose);
        SetText(orderNumber_, data.OrderNumber);
        if (Mode == 1) {
            // Another workstation may have recorded deleted images meanwhile: the row's list holds.
            TDbPatient stored;
            // Must come before WritePatientStorage, which overwrites the blob this list is read
            // from.
            ReadPatientStorage(stored);
            // This changes the caller's record too, which afterwards holds the row's list.
            Patient.SetDeletedImagesText(stored.GetDeletedImagesText());
        }
        WritePatientStorage(Patient);
        WritePatientExt(Patient);
        SetText(statusMask_, data.ImgStatusMask);
    }
    if (Mode < 3) SetInteger(statusIndex_, data.StatusIndex);
}

// Writes the blob anew from the record. Unlike the reading side it catches nothing, so a failed
// write reaches the caller.
void TObPatParadoxFields::WritePatientStorage(TDbPatient& Patient)
{
    std::unique_ptr<TBlobStreamEx> stream = OpenBlob(storage_, TBlobStreamMode::bmWrite);
    TObFldObjects fields(*stream, &Connection().Lang(), !State().NonInteractive);
    fields.WritePatientStorageBlob(Patient);
    stream->Flush();
}

void TObPatParadoxFields::WritePatientExt(TDbPatient& Patient)
{
    std::unique_ptr<TBlobStreamEx> stream = OpenBlob(ext_, TBlobStreamMode::bmWrite);
    TObFldObjects fields(*stream, &Connection().Lang(), !State().NonInteractive);
    // The link is formed from PatientID, the same way ReadPatient derives PatientSrcID, so writing
    // and reading use a matching context.
    fields.WritePatientExt(MakeIntf<TPatientLinkContext>(Patient.Data().DentistID, UnpadIdKey(Patient.Data().PatientID)), Patient);
    stream->Flush();
}

// Reads the storage blob into a blank record, adds the ID and writes the blob back. The row's
// other columns are not touched, so the caller needs no loaded patient, just the table standing on
// the patient's row.
void TObPatParadoxFields::AddDeletedImage(const std::string& ImageID)
{
    TDbPatient scratch;
    ReadPatientStorage(scratch);
    scratch.Data().DeletedPhotos.AddId(ImageID);
    WritePatientStorage(scratch);
}

// ---- image information ----

void TObInfoParadoxFields::BindColumns()
{
    // Here Longint1 is the pocket index, Longint2 the status index and String1 the doctor.
    dentistId_ = Column("DentistID");
    patientId_ = Column("PatientID");
    photoId_ = Column("PhotoID");
    position_ = Column("Position");
    notes_ = Column("Notes");
    diagnose_ = Column("Diagnose");
    Flags = Column("Flags");
    ext_ = Column("Ext");
    createdDate_ = Column("Created Date");
    changedDate_ = Column("Changed Date");
    pocketIndex_ = Column("Longint1");
    statusIndex_ = Column("Longint2");
    doctor_ = Column("String1");
}

// Reads in three steps: IDs, flags and times for any mask, notes, tooth codes and pocket index for
// a base or full record, and the rest for a full record alone. Fields outside the mask keep their
// values, which is why the image dataset clears the record first.
void TObInfoParadoxFields::ReadImage(TDbImage2D& Image, uint8_t ReadMask)
{
    Image.SetImageId(Text(photoId_));
    // The number is derived from the image ID just set, so the two agree.
    Image.SetVNumber(IdKeyToInt(Image.GetImageId()));
    Image.SetClinicId(static_cast<int32_t>(Integer(dentistId_)));
    Image.SetPatientId(Text(patientId_));
    Image.SetFlags(static_cast<int32_t>(Integer(Flags)));
    Image.SetChangedTime(Date(changedDate_));
    Image.SetCreatedTime(Date(createdDate_));
    // The table keeps no inserted time.
    Image.SetInsertedTime(0);
    if (ReadMask & (rmBaseRecord | rmFullRecord)) {
        Image.SetNotes(BlobText(notes_));
        Image.SetToothCodes(Text(position_));
        Image.SetPocketIndex(static_cast<int32_t>(Integer(pocketIndex_)));
    }
    if (ReadMask & rmFullRecord) {
        Image.SetDiagnose(Text(diagnose_));
        Image.SetDoctor(Text(doctor_));
        ReadImageExt(Image);
        // Read after the blob, so the column's value stands whatever the blob brought.
        Image.SetStatusIndex(static_cast<int32_t>(Integer(statusIndex_)));
    }
}

// Uses the clinic, number and patient that ReadImage has set before. A failure is shown to the
// user and not passed on, so the image still loads without these contents.
void TObInfoParadoxFields::ReadImageExt(TDbImage2D& Image)
{
    try {
        std::unique_ptr<TBlobStreamEx> stream = OpenBlob(ext_, TBlobStreamMode::bmRead);
        if (stream->Size() == 0) return;
        TObFldObjects fields(*stream, &Connection().Lang(), !State().NonInteractive);
        fields.ReadImageExt(MakeIntf<TImagePatientLinkContext>(Image.GetClinicId(), Image.GetVNumber(), UnpadIdKey(Image.GetPatientId())),
                            Image);
    } catch (const std::exception& error) {
        ShowErrorMsg(std::string("Exception when loading PhotoInfoDbData: ") + "\r\n\r\n" + error.what());
    }
}

// ---- image data ----

void TObInfoParadoxFields::WriteImage(int32_t FlagsValue, TDbImage2D& Image, bool Stamp)
{
    // The condition covers both tests: the present time is taken when Stamp is set or when the
    // image has no changed time. An image stored without Stamp thus keeps its own time unless that
    // is 0.
    const TDateTime changed = Stamp || Image.GetChangedTime() == 0 ? Now() : Image.GetChangedTime();
    SetDate(createdDate_, Image.GetCreatedTime());
    SetDate(changedDate_, changed);
    SetBlobText(notes_, Image.GetNotes());
    SetText(diagnose_, Image.GetDiagnose());
    SetText(doctor_, Image.GetDoctor());
    // The flags come from the argument and not from the image, so the caller decides what is
    // stored.
    SetInteger(Flags, FlagsValue);
    // Zero is stored as null and comes back as 0 through Integer.
    if (Image.GetStatusIndex() == 0)
        SetNull(statusIndex_);
    else
        SetInteger(statusIndex_, Image.GetStatusIndex());
    SetText(position_, Image.GetToothCodes());
    SetInteger(pocketIndex_, Image.GetPocketIndex());
    WriteImageExt(Image);
}

// Uses the same context as ReadImageExt. An error here is not caught, so the caller learns that
// the image was not fully written.
void TObInfoParadoxFields::WriteImageExt(TDbImage2D& Image)
{
    std::unique_ptr<TBlobStreamEx> stream = OpenBlob(ext_, TBlobStreamMode::bmWrite);
    TObFldObjects fields(*stream, &Connection().Lang(), !State().NonInteractive);
    fields.WriteImageForContext(
        MakeIntf<TImagePatientLinkContext>(Image.GetClinicId(), Image.GetVNumber(), UnpadIdKey(Image.GetPatientId())), Image);
    stream->Flush();
}

void TObDataParadoxFields::BindColumns()
{
    // Despite its name, PhotoIndex tells the kind of picture in the row: 0 small thumbnail, 1
    // image, 2 letter or document, 3 large thumbnail. String1 holds the GUID.
    photoIndex_ = Column("PhotoIndex");
    createdDate_ = Column("CreatedDate");
    bitmapType_ = Column("BitmapType");
    bitmap_ = Column("Bitmap");
    guid_ = Column("String1");
}

namespace {

// The picture's bytes in a new movable, zeroed block, which the image takes over.
void HandPicture(TDbImage2D& Image, uint8_t Kind, const std::string& Bytes, int32_t Format)
{
    // Bytes must not be empty: a movable block of size 0 has no memory to lock. The callers check
    // this.
    HGLOBAL block = GlobalAlloc(GHND, Bytes.size());
    if (!block) throw EOutOfMemory();
    std::memcpy(GlobalLock(block), Bytes.data(), Bytes.size());
    GlobalUnlock(block);
    // The byte count is passed along because a global block may be larger than was asked for. A
    // small thumbnail gets format 0 whatever was given.
    Image.SetBitmap(Kind, {0, Kind, block, static_cast<int32_t>(Bytes.size()), Kind == DbBlobThumbnail ? 0 : Format});
}

}  // namespace

// Reads the current row's whole picture into memory; an empty blob gives an empty string, which
// the callers take as no picture.
std::string TObDataParadoxFields::Picture() const
{
    std::unique_ptr<TBlobStreamEx> stream = OpenBlob(bitmap_, TBlobStreamMode::bmRead);
    std::string bytes(static_cast<size_t>(stream->Size()), '\0');
    stream->ReadBuffer(bytes.data(), stream->Size());
    return bytes;
}

// The row's code decides which part is delivered and the mask whether it is wanted. With both
// thumbnails asked for, the dataset calls this twice: on row 0 it sets the small one, on row 3 the
// large one. A row whose picture the mask does not ask for leaves the image's pictures as they
// are.
void TObDataParadoxFields::ReadImageData(TDbImage2D& Image, uint8_t ReadMask)
{
    const int64_t code = Integer(photoIndex_);
    if (code == 0) {
        if (ReadMask & rmSmallThumbnail) {
            const std::string bytes = Picture();
            if (!bytes.empty()) HandPicture(Image, DbBlobThumbnail, bytes, 0);
        }
        // The GUID is taken from row 0 and is set even when that row has no thumbnail.
        if (ReadMask & rmFullRecord) Image.SetImageGuid(Text(guid_));
        return;
    }
    uint8_t kind = 0;
    if (code == 3 && (ReadMask & rmLargeThumbnail))
        kind = DbBlobLargeThumbnail;
    else if ((code == 1 || code == 2) && (ReadMask & rmImageData))
        kind = DbBlobImage;
    else
        return;
    try {
        const std::string bytes = Picture();
        if (!bytes.empty()) HandPicture(Image, kind, bytes, static_cast<int32_t>(Integer(bitmapType_)));
    } catch (const std::exception& error) {
        // Adds the context and passes the failure on: unlike the extra contents of a record, a
        // picture that cannot be read is not skipped silently.
        throw Exception(std::string("Error loading main image from Blob: ") + error.what());
    }
}

// Sets the picture columns of one row; its clinic, patient and image IDs are not written here.
// Replace is for a row that already has a picture. The block is read and not freed, so it stays
// with the caller.
void TObDataParadoxFields::WriteImageData(uint8_t Kind, TDbImage2D& Image, const std::string& Guid, HGLOBAL Block, int32_t Count,
                                          int32_t Format, bool Letter, bool Replace)
{
    SetInteger(photoIndex_, ImageIndexFromKind(Kind, Letter));
    SetDate(createdDate_, Image.GetCreatedTime());
    SetText(guid_, Guid);
    std::unique_ptr<TBlobStreamEx> stream = OpenBlob(bitmap_, Replace ? TBlobStreamMode::bmWrite : TBlobStreamMode::bmReadWrite);
    // Starts from an empty blob: when 5000 bytes replace 8000, no tail of the old picture remains.
    // Without a block, or with a count of 0, the blob ends up empty.
    if (Replace) stream->SetSize(0);
    if (Block && Count > 0) {
        TLockedBlock bytes(Block);
        const size_t available = GlobalSize(Block);
        // Count comes from the caller. Without this check a count beyond the block would read
        // foreign memory. The block may be larger than Count, as the system can round its size up.
        if (static_cast<size_t>(Count) > available) throw Exception("The picture is larger than its memory block");
        stream->WriteBuffer(bytes.Data(), Count);
    }
    stream->Flush();
    SetInteger(bitmapType_, Format);
}

// ---- workstations and printer profiles ----

void TObWorkstationsParadoxFields::BindColumns()
{
    id_ = Column("WorkstationID");
    name_ = Column("WorkstationName");
    description_ = Column("Description");
}

void TObWorkstationsParadoxFields::ReadWorkstation(TDbWorkstation& Workstation)
{
    Workstation.WorkstationID = static_cast<int32_t>(Integer(id_));
    Workstation.WorkstationName = Text(name_);
    Workstation.Description = Text(description_);
}

// The ID is not written, so this fits both a row that keeps its ID and one that was given it
// beforehand.
void TObWorkstationsParadoxFields::WriteWorkstation(const TDbWorkstation& Workstation)
{
    SetText(name_, Workstation.WorkstationName);
    SetText(description_, Workstation.Description);
}

void TObPrintProfileParadoxFields::BindColumns()
{
    id_ = Column("ProfileID");
    name_ = Column("ProfileName");
    printer_ = Column("PrinterDescription");
    orientation_ = Column("Orientation");
}

void TObPrintProfileParadoxFields::ReadProfile(TDbPrinterProfile& Profile)
{
    // The dataset uses this ID right afterwards to find the profile's items.
    Profile.ProfileID = static_cast<int32_t>(Integer(id_));
    Profile.ProfileName = Text(name_);
    Profile.PrinterDescription = Text(printer_);
    Profile.Orientation = static_cast<int32_t>(Integer(orientation_));
}

// As with workstations, the ID is left to the caller; the items are rows of another table and are
// not written here.
void TObPrintProfileParadoxFields::WriteProfile(const TDbPrinterProfile& Profile)
{
    SetText(name_, Profile.ProfileName);
    SetText(printer_, Profile.PrinterDescription);
    SetInteger(orientation_, Profile.Orientation);
}

void TObPrintProfileItemParadoxFields::BindColumns()
{
    profileId_ = Column("ProfileID");
    slotId_ = Column("SlotID");
    slotType_ = Column("SlotType");
    flags_ = Column("Flags");
    index_ = Column("Index");
    caption_ = Column("Caption");
    parameter1_ = Column("Parameter1");
    parameter2_ = Column("Parameter2");
    left_ = Column("Left");
    top_ = Column("Top");
    right_ = Column("Right");
    bottom_ = Column("Bottom");
}

// The table's SlotID becomes ItemID and its Index becomes SlotIndex. The rectangle is read through
// Number, which keeps fractions that Integer would cut off.
void TObPrintProfileItemParadoxFields::ReadItem(TDbPrinterProfileItem& Item)
{
    Item.ProfileID = static_cast<int32_t>(Integer(profileId_));
    Item.ItemID = static_cast<int32_t>(Integer(slotId_));
    Item.SlotType = static_cast<int32_t>(Integer(slotType_));
    Item.Flags = static_cast<int32_t>(Integer(flags_));
    Item.SlotIndex = static_cast<int32_t>(Integer(index_));
    Item.Caption = Text(caption_);
    Item.Parameter1 = Text(parameter1_);
    Item.Parameter2 = Text(parameter2_);
    Item.RectLeft = Number(left_);
    Item.RectTop = Number(top_);
    Item.RectRight = Number(right_);
    Item.RectBottom = Number(bottom_);
}

// Writes the ProfileID, which ties the item to its profile, but not the SlotID that ReadItem
// returns as ItemID.
void TObPrintProfileItemParadoxFields::WriteItem(const TDbPrinterProfileItem& Item)
{
    SetInteger(profileId_, Item.ProfileID);
    SetInteger(slotType_, Item.SlotType);
    SetInteger(flags_, Item.Flags);
    SetInteger(index_, Item.SlotIndex);
    SetText(caption_, Item.Caption);
    SetText(parameter1_, Item.Parameter1);
    SetText(parameter2_, Item.Parameter2);
    SetNumber(left_, Item.RectLeft);
    SetNumber(top_, Item.RectTop);
    SetNumber(right_, Item.RectRight);
    SetNumber(bottom_, Item.RectBottom);
}

void TObWorkstationPatientsParadoxFields::BindColumns()
{
    // WorkstationID and TimeStamp are the columns the dataset sets its range on; the Cur columns
    // describe the patient.
    workstationId_ = Column("WorkstationID");
    timeStamp_ = Column("TimeStamp");
    dentistId_ = Column("CurDentistID");
    patientId_ = Column("CurPatientID");
    description_ = Column("CurPatientDesc");
}

void TObWorkstationPatientsParadoxFields::ReadEntry(TDbWorkstationPatient& Entry)
{
    Entry.WorkstationID = static_cast<int32_t>(Integer(workstationId_));
    Entry.TimeStamp = Date(timeStamp_);
    Entry.CurDentistID = static_cast<int32_t>(Integer(dentistId_));
    Entry.CurPatientID = Text(patientId_);
    // The description is stored in the entry itself, so a list of recent patients needs no lookup
    // in the patients table.
    Entry.CurPatientDesc = Text(description_);
}

}  // namespace orbenta
