/*
 * Turns SQL Server rows into patient and image records. The constructors look up the column
 * indexes once and ReadRow reuses them for each row, an absent column being a negative index. List
 * mode ends a patient after the basic columns, while the read mask selects an image's text fields
 * and its picture blocks. In both kinds of row ExtData is a packed field stream, read after the
 * ids because its link context is made from them.
 */
#include "storage/sqlserver/datasets/MsSqlRecordDataSets.h"

#include <cstring>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/fields/FldObjects.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/RecordContexts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/win/GlobalMemory.h"
#include "storage/sqlserver/MsSqlBindings.h"
#include "storage/sqlserver/SqlServerDacDb.h"

namespace orbenta {

// The base is built first because Optional searches the rows moved into it. As no column here is
// required, a result with fewer columns raises nothing.
TOb3MsSqlDacPatientsDataSet::TOb3MsSqlDacPatientsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction,
                                                         bool ListMode, odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)),
      listMode_(ListMode),
      clinicId_(Optional("ClinicID")),
      patientId_(Optional("PatientID")),
      srcPatientId_(Optional("SrcPatientID")),
      ssn_(Optional("SsnNumber")),
      firstName_(Optional("FirstName")),
      lastName_(Optional("LastName")),
      street_(Optional("Street")),
      zip_(Optional("Zip")),
      city_(Optional("City")),
      country_(Optional("Country")),
      telephone_(Optional("Telephone")),
      fax_(Optional("Fax")),
      email_(Optional("Email")),
      birthDate_(Optional("DateOfBirth")),
      gender_(Optional("Gender")),
      notes_(Optional("Notes")),
      ext_(Optional("ExtData")),
      changedTime_(Optional("ChangedTime")),
      createdTime_(Optional("CreatedTime")),
      nameSortField_(Optional("NameSortField")),
      orderNumber_(Optional("OrderNumber")),
      statusIndex_(Optional("StatusIndex")),
      statusMask_(Optional("StatusMask")),
      diagnose_(Optional("Diagnose")),
      extraFields_(Optional("ExtraFields"))
{
}

void TOb3MsSqlDacPatientsDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbPatient& patient = Target.As<TDbPatient>();
    // A reused record must not keep another patient's values in the columns not read here.
    patient.Clear();
    TPatientData& data = patient.Data();
    data.DentistID = static_cast<int32_t>(Integer(clinicId_));
    data.PatientID = Text(patientId_);
    data.SrcPatientID = Text(srcPatientId_);
    data.FirstName = Text(firstName_);
    data.LastName = Text(lastName_);
    data.BirthDate = DateTime(birthDate_);
    data.CreatedDate = DateTime(createdTime_);
    data.ChangedDate = DateTime(changedTime_);
    data.StatusIndex = static_cast<int32_t>(Integer(statusIndex_));
    data.ImgStatusMask = Text(statusMask_);
    // In list mode the fields below keep their cleared values, so such a record does not hold the
    // whole patient.
    if (listMode_) return;

    SplitNegation(Text(ssn_), data.Ssn, data.SsnFlag);
    data.Street = Text(street_);
    data.Zip = Text(zip_);
    data.City = Text(city_);
    data.Country = Text(country_);
    data.Telephone = Text(telephone_);
    data.Fax = Text(fax_);
    data.Email = Text(email_);
    data.Gender = Text(gender_);
    data.Notes = Text(notes_);
    data.Diagnose = Text(diagnose_);
    data.NameSortField = Text(nameSortField_);
    data.OrderNumber = Text(orderNumber_);
    const std::string ext = Text(ext_);
    const std::string extraFields = Text(extraFields_);
    // One try covers both extras: if ExtData fails to parse, ExtraFields is not applied either,
    // and the record keeps the columns set above. The column reads stay outside it, so their
    // exceptions reach the caller.
    try {
        if (!ext.empty()) {
            TMemoryStream stream;
            stream.WriteBuffer(ext.data(), static_cast<int64_t>(ext.size()));
            // Writing leaves the position at the end; without the rewind the reader would start
            // past the data.
            stream.SetPosition(0);
            TObFldObjects fields(stream, &Connection().Lang(), false);
            fields.ReadPatientExt(MakeIntf<TPatientLinkContext>(data.DentistID, data.PatientSrcID), patient);
        }
        ReadMsSqlPatientStorage(Connection(), extraFields, patient);
    } catch (const std::exception& e) {
        LogDatabase(e.what(), 1);
    }
}

// Block and type columns are looked up whatever the mask; the mask takes effect in ReadRow.
TOb3MsSqlDacImagesDataSet::TOb3MsSqlDacImagesDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction,
                                                     uint8_t ReadMask, odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)),
      mask_(ReadMask),
      clinicId_(Optional("ClinicID")),
      patientId_(Optional("PatientID")),
      imageId_(Optional("ImageID")),
      toothCodes_(Optional("ToothCodes")),
      notes_(Optional("Notes")),
      diagnose_(Optional("Diagnose")),
      flags_(Optional("Flags")),
      ext_(Optional("ExtData")),
      createdTime_(Optional("CreatedTime")),
      changedTime_(Optional("ChangedTime")),
      savedTime_(Optional("SavedTime")),
      pocketIndex_(Optional("PocketIndex")),
      statusIndex_(Optional("StatusIndex")),
      doctor_(Optional("Doctor")),
      imageGuid_(Optional("ImageGuid")),
      thumbGuid_(Optional("ThumbGuid")),
      smallThumb_(Optional("SmallThumb")),
      largeThumb_(Optional("LargeThumb")),
      largeThumbType_(Optional("LargeThumbType")),
      mainImage_(Optional("MainImage")),
      mainImageType_(Optional("MainImageType"))
{
}

// Copies one binary column into global memory and hands it to the image. Null data, or a null in a
// bound format column, frees the image's block of that kind, while a zero-length value leaves it
// untouched. A negative FormatField means there is no format column, and the format is then 0.
void TOb3MsSqlDacImagesDataSet::ReadBlock(TDbImage2D& Image, uint8_t Kind, int Field, int FormatField) const
{
    if (IsNull(Field) || (FormatField >= 0 && IsNull(FormatField))) {
        Image.FreeBitmap(Kind);
        return;
    }
    const std::string bytes = Text(Field);
    if (bytes.empty()) return;
    // GMEM_MOVEABLE yields a handle, not a pointer, so the bytes can be copied only between
    // GlobalLock and GlobalUnlock. Nothing here frees the handle after SetBitmap.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    if (!block) throw EOutOfMemory();
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    TDbImageBlob blob;
    blob.Kind = Kind;
    blob.Handle = block;
    // The exact byte count has to travel with the handle, since GlobalAlloc may reserve more than
    // was asked for.
    blob.Size = static_cast<int32_t>(bytes.size());
    blob.Format = FormatField < 0 ? 0 : static_cast<int32_t>(Integer(FormatField));
    Image.SetBitmap(Kind, blob);
}

// Ids and times are set whatever the mask. With rmSmallThumbnail alone, for instance, notes,
// doctor and ExtData are skipped and one block is read.
void TOb3MsSqlDacImagesDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbImage2D& image = Target.As<TDbImage2D>();
    image.ClearFields(mask_);
    image.SetClinicId(static_cast<int32_t>(Integer(clinicId_)));
    image.SetPatientId(Text(patientId_));
    image.SetImageId(Text(imageId_));
    // The one ImageID column gives both the text id and this number, which the ExtData context
    // below needs.
    image.SetVNumber(IdKeyToInt(Text(imageId_)));
    image.SetCreatedTime(DateTime(createdTime_));
    image.SetChangedTime(DateTime(changedTime_));
    image.SetInsertedTime(DateTime(savedTime_));
    if (mask_ & (rmBaseRecord | rmFullRecord)) {
        image.SetNotes(Text(notes_));
        image.SetToothCodes(Text(toothCodes_));
        image.SetPocketIndex(static_cast<int32_t>(Integer(pocketIndex_)));
    }
    if (imageGuid_ >= 0) image.SetImageGuid(Text(imageGuid_));
    if (mask_ & rmFullRecord) {
        image.SetDiagnose(Text(diagnose_));
        image.SetDoctor(Text(doctor_));
        image.SetStatusIndex(static_cast<int32_t>(Integer(statusIndex_)));
        image.SetFlags(static_cast<int32_t>(Integer(flags_)));
        const std::string ext = Text(ext_);
        if (!ext.empty()) {
            TMemoryStream stream;
            stream.WriteBuffer(ext.data(), static_cast<int64_t>(ext.size()));
            stream.SetPosition(0);
            // The context takes the patient id without its padding. An exception from the stream
            // is not caught here, unlike for patients, so it ends the row before the picture
            // blocks are read.
            TObFldObjects(stream, &Connection().Lang(), false)
                .ReadImageExt(MakeIntf<TImagePatientLinkContext>(image.GetClinicId(), image.GetVNumber(),
                                                                 UnpadIdKey(image.GetPatientId())),
                              image);
        }
    }
    // Coming after the ImageGuid step, ThumbGuid wins when both columns are bound, even if its own
    // value is empty.
    if (thumbGuid_ >= 0)
        image.SetImageGuid(Text(thumbGuid_));
    else if (mask_ & rmFullRecord)
        image.SetImageGuid("");
    if (mask_ & rmSmallThumbnail) ReadBlock(image, DbBlobThumbnail, smallThumb_, -1);
    if (mask_ & rmLargeThumbnail) ReadBlock(image, DbBlobLargeThumbnail, largeThumb_, largeThumbType_);
    if (mask_ & rmImageData) ReadBlock(image, DbBlobImage, mainImage_, mainImageType_);
}

}  // namespace orbenta
