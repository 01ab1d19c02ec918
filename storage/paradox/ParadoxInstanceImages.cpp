// The image operations of the Paradox connection instance: an image is one row of the image
// information table and one row per picture (kind codes: 0 small thumbnail, 3 large thumbnail,
// 1 image, 2 letter or document) in the image-data table of its patient.
#include <algorithm>
#include <utility>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/storage_api/DbExceptions.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "storage/paradox/ParadoxConnectionInstance.h"
#include "storage/paradox/ParadoxDataSets.h"
#include "storage/paradox/ParadoxRowAccess.h"

namespace orbenta {

namespace {

// Bit of the image flags that marks a letter or document. It decides the kind code of the main
// picture, so changing it in a stored image means changing the key of a picture row too; see
// ChangeMainPictureCode.
constexpr int32_t kLetterFlag = 0x10;

// The kind code of the main picture of an image with these flags.
int64_t MainPictureCode(int32_t Flags)
{
    return ImageIndexFromKind(DbBlobImage, (Flags & kLetterFlag) != 0);
}

// Name of an image for error and log texts, with the padding of the keys taken off: clinic 3,
// patient A12 and image 45 read 3-A12-45. It is no key and cannot be used to find a row.
std::string ImageCaption(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID)
{
    return Format("%d-%s-%s", ClinicID, UnpadIdKey(PatientID), IdKeyToStr(ImageID));
}

}  // namespace

// Deletes the rows whose leading key fields equal Key, so a shorter key takes more: clinic,
// patient and image remove the pictures of one image, a workstation number alone removes its whole
// list. The printer profiles and workstations use it as well. The table is left on its primary
// index with no range, whatever the caller had set before.
void TObParadoxConnectionInstance::DeleteRowsOf(TParadoxTable& Table, const std::vector<TParadoxValue>& Key)
{
    Table.SetIndexName("");
    Table.SetRange(Key, Key);
    // Each delete takes a row out of the range, so the loop restarts at the first one until none
    // is left. Stepping with Next after a delete could pass over rows. An empty range ends it at
    // once.
    while (!Table.IsEmpty()) {
        Table.First();
        Table.Delete();
    }
    Table.CancelRange();
    BdeSaveChanges(Table);
}

// Collects the kind codes of one image's stored pictures into a list, so that a caller can change
// the table afterwards without disturbing a running walk. The image-data table must already be
// selected with SelectPatientImageTable; an image without pictures gives an empty list.
std::vector<int64_t> TObParadoxConnectionInstance::PictureCodes(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID)
{
    std::vector<int64_t> codes;
    imageData_->SetIndexName("");
    imageData_->SetRange({int64_t{ClinicID}, PatientID, ImageID}, {int64_t{ClinicID}, PatientID, ImageID});
    for (imageData_->First(); !imageData_->Eof(); imageData_->Next()) codes.push_back(IntegerOf(*imageData_, "PhotoIndex"));
    imageData_->CancelRange();
    return codes;
}

bool TObParadoxConnectionInstance::ImageExists(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID)
{
    SelectClinic(ClinicID);
    return LocateImage(ClinicID, PatientID, ImageID, false);
}

// Turns the number into the 20-character key the tables use and looks for that. ImageID receives
// the key whether or not the image exists, so only the return value tells.
bool TObParadoxConnectionInstance::ImageVersionExists(int32_t ClinicID, const std::string& PatientID, int32_t VNumber, std::string& ImageID)
{
    ImageID = Int64ToIdKey20(VNumber);
    return ImageExists(ClinicID, PatientID, ImageID);
}

// Counts rows of the information table, one per image. Counting in the image-data table would give
// a multiple, as each image has several pictures there.
int32_t TObParadoxConnectionInstance::PatientImageCount(int32_t ClinicID, const std::string& PatientID)
{
    SelectClinic(ClinicID);
    OpenInfoTable();
    info_->SetIndexName("");
    info_->SetRange({int64_t{ClinicID}, PatientID}, {int64_t{ClinicID}, PatientID});
    const int32_t count = info_->RecordCount();
    info_->CancelRange();
    return count;
}

// Looks the GUID up on the small thumbnail rows (code 0) of the patient, then checks that the
// image found also has its information row. ImageID can therefore be filled although the result is
// false; callers must go by the result.
bool TObParadoxConnectionInstance::PatientImageGuidExists(int32_t ClinicID, const std::string& PatientID, const std::string& ImageGuid,
                                                          std::string& ImageID)
{
    ImageID.clear();
    // An empty GUID would match the first thumbnail stored without one, so it is turned away
    // before the search.
    if (ImageGuid.empty()) return false;
    SelectClinic(ClinicID);
    if (!LocatePatient(ClinicID, PatientID, false)) return false;
    SelectPatientImageTable();
    imageData_->SetIndexName("");
    imageData_->SetRange({int64_t{ClinicID}, PatientID}, {int64_t{ClinicID}, PatientID});
    for (imageData_->First(); !imageData_->Eof(); imageData_->Next())
        if (IntegerOf(*imageData_, "PhotoIndex") == 0 && TextOf(*imageData_, "String1") == ImageGuid) {
            ImageID = TextOf(*imageData_, "PhotoID");
            break;
        }
    imageData_->CancelRange();
    return !ImageID.empty() && LocateImage(ClinicID, PatientID, ImageID, false);
}

IntfPtr<IObDbDataSet> TObParadoxConnectionInstance::SelectPatientImages2D(int32_t ClinicID, const std::string& PatientID, uint8_t ReadMask)
{
    SelectClinic(ClinicID);
    // The filter list is destroyed when this method returns, while the cursor lives on. The
    // constructor of the images table must therefore take what it needs from the list and not keep
    // the pointer.
    TDbSelectFilters filters;
    filters.Add(std::make_unique<TPatientSelectFilter>(ClinicID, PatientID));
    return MakeIntf<TObParadoxImagesTable>(*this, &filters, ReadMask, false);
}

// Reads one image through the same cursor class as the lists do, so that both fill a record alike.
// A missing image is an exception here, not an empty record.
void TObParadoxConnectionInstance::SelectImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, TDbImage2D& Image,
                                                 uint8_t ReadMask)
{
    SelectClinic(ClinicID);
    TDbSelectFilters filters;
    filters.Add(std::make_unique<TImageSelectFilter>(PatientID, ImageID));
    IntfPtr<IObDbDataSet> images = MakeIntf<TObParadoxImagesTable>(*this, &filters, ReadMask, false);
    if (images->Eof())
        throw EDbRecordDoesNotExistError(Format("Unexpected error: Image %d-%s-%s does not exist", ClinicID, UnpadIdKey(PatientID), IdKeyToStr(ImageID)));
    images->ReadCurrent(Image);
}

void TObParadoxConnectionInstance::FindImages2D(uint8_t ReadMask, int32_t ClinicID, const TDbSelectFilters* Filters, IntfPtr<IObDbDataSet>& Images)
{
    // Lets go of the caller's previous cursor before anything else. If a later step throws, the
    // caller holds an empty pointer and not the result of an older search.
    Images.reset();
    SelectClinic(ClinicID);
    Images = MakeIntf<TObParadoxImagesTable>(*this, Filters, ReadMask, true);
}

// Adds one picture row for the image. The key comes from the record itself, so Image must already
// carry its final image ID; InsertImage2D sets it before the first call. UpdateImage2D uses this
// too, for a picture that the image did not have yet.
void TObParadoxConnectionInstance::AppendPicture(TDbImage2D& Image, uint8_t Kind, const std::string& Guid)
{
    // Fetched before the append begins, so that a failure here leaves no half-filled row to
    // cancel.
    const TDbImageBlob blob = Image.GetBitmap(Kind);
    CancelOnFailure(*imageData_, [&] {
        imageData_->Append();
        imageData_->SetValue("DentistID", int64_t{Image.GetClinicId()});
        imageData_->SetValue("PatientID", Image.GetPatientId());
        imageData_->SetValue("PhotoID", Image.GetImageId());
        imageData_->SetValue("String1", Guid);
        dataFields_->WriteImageData(Kind, Image, Guid, blob.Handle, blob.Size, blob.Format, Image.GetImageKind() == 2, false);
        PostAndFlush(*imageData_);
    });
}

// Writes the pictures first and the information row last, then refreshes the patient's summary.
// ImageID and VNumber are set only on success, but ImageGuid is set at once and Image itself takes
// the new number, key and table index even if a later step fails. Any standard exception leaves as
// a plain Exception with the cause in its text, so callers cannot tell causes apart by type.
void TObParadoxConnectionInstance::InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID, std::string& ImageGuid,
                                                 int32_t& VNumber)
{
    const int32_t clinic = Image.GetClinicId();
    const std::string patient = Image.GetPatientId();
    const bool stamp = (Flags & ifTouchPatient) != 0;
    ImageGuid = Image.GetImageGuid();
    std::string id = Int64ToIdKey20(Image.GetVNumber());
    bool rowsWritten = false;
    try {
        SelectClinic(clinic);
        LocatePatient(clinic, patient, true);
        const int table = SelectPatientImageTable();
        Image.SetImageIndex(table);
        int32_t number = Image.GetVNumber();
        // The wished number is kept only if asked for and still free. With KeepNumber and number
        // 7, image 7 stays 7 if no such image exists; if it does, the patient's counter supplies
        // another number and the key is built anew from that.
        if (!KeepNumber || LocateImage(clinic, patient, id, false)) {
            number = NextPhotoCounter(clinic, patient, stamp);
            id = Int64ToIdKey20(number);
        }
        Image.SetImageId(id);
        Image.SetVNumber(number);
        LogDatabase(Format("Inserting new photo %d:%s:%s (SourceID=%s)", clinic, UnpadIdKey(patient), IdKeyToStr(id), Image.GetSourceId()), llTrace);
        // Set before the first append, not after it, so that a failure on the second or third
        // picture also has the earlier ones removed.
        rowsWritten = true;
        AppendPicture(Image, DbBlobImage, ImageGuid);
        AppendPicture(Image, DbBlobThumbnail, ImageGuid);
        if (Image.HasLargeThumbnail()) AppendPicture(Image, DbBlobLargeThumbnail, ImageGuid);
        OpenInfoTable();
        CancelOnFailure(*info_, [&] {
            info_->Append();
            info_->SetValue("DentistID", int64_t{clinic});
            info_->SetValue("PatientID", patient);
            info_->SetValue("PhotoID", id);
            info_->SetValue("Created Date", Image.GetCreatedTime());
            // Keeps the number of the image-data table that holds the pictures, the same value
            // that was put in the record as its image index.
            info_->SetValue("Photo DB", int64_t{table});
            info_->SetValue("String2", ImageGuid);
            infoFields_->WriteImage(Image.GetFlags(), Image, stamp);
            PostAndFlush(*info_);
        });
        // From here the image is complete. If only the summary update fails, the catch block must
        // leave the pictures alone, since their information row now exists.
        rowsWritten = false;
        LocatePatient(clinic, patient, true);
        UpdatePatientSummary(clinic, patient, stamp, (Flags & ifRecomputeStatus) != 0, "");
        ImageID = id;
        VNumber = number;
    } catch (const std::exception& error) {
        // Pictures without their information row would be found by no one and block the number.
        if (rowsWritten) {
            try {
                DeleteRowsOf(*imageData_, {int64_t{clinic}, patient, id});
            } catch (const std::exception& cleanUp) {
                LogDatabase("Could not remove the pictures of the failed insert: " + std::string(cleanUp.what()), llError);
            }
        }
        throw Exception("Exception in THvxDbO3Connection.InsertImage (" + ImageCaption(clinic, patient, id) + "): \r\n\r\n" + error.what());
    }
}

// Moves the main picture to the code that fits the new flags, for example from 1 to 2 when the
// letter bit is set. PhotoIndex is the last part of the row's key, so this changes the key itself.
// Returns false if no picture is stored under the old code. The patient's image-data table must be
// selected beforehand.
bool TObParadoxConnectionInstance::ChangeMainPictureCode(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                                                         int32_t OldFlags, int32_t NewFlags)
{
    imageData_->SetIndexName("");
    if (!imageData_->FindKey({int64_t{ClinicID}, PatientID, ImageID, MainPictureCode(OldFlags)})) return false;
    CancelOnFailure(*imageData_, [&] {
        EditWithLockRetry(*imageData_, "");
        imageData_->SetValue("PhotoIndex", MainPictureCode(NewFlags));
        PostAndFlush(*imageData_);
    });
    return true;
}

// Brings a stored image in line with the record. With InfoOnly the bitmaps stay as they are and at
// most the GUID and the kind code change in the picture rows; otherwise each picture is rewritten,
// or appended if missing. The information row follows and the patient's summary comes last.
void TObParadoxConnectionInstance::UpdateImage2D(TDbImage2D& Image, bool InfoOnly, bool Stamp, bool Recompute)
{
    const int32_t clinic = Image.GetClinicId();
    const std::string patient = Image.GetPatientId();
    const std::string id = Image.GetImageId();
    try {
        SelectClinic(clinic);
        LocatePatient(clinic, patient, true);
        LocateImage(clinic, patient, id, true);
        SelectPatientImageTable();
        const int32_t storedFlags = static_cast<int32_t>(IntegerOf(*info_, "Flags"));
        // The XOR leaves the bits that differ: stored 0x10 against new 0x12 gives 0x02, so the
        // code stays; 0x00 against 0x10 moves it. This must come before the pictures are looked up
        // by their new code, or the main picture would be missed and appended a second time.
        if ((storedFlags ^ Image.GetFlags()) & kLetterFlag) ChangeMainPictureCode(clinic, patient, id, storedFlags, Image.GetFlags());
        imageData_->SetIndexName("");
        if (InfoOnly) {
            // PatientImageGuidExists searches the GUID on the thumbnail row and not in the
            // information row, so this copy has to follow the record. The comparison spares a lock
            // and a write when it is already equal.
            if (imageData_->FindKey({int64_t{clinic}, patient, id, int64_t{0}}) && TextOf(*imageData_, "String1") != Image.GetImageGuid())
                CancelOnFailure(*imageData_, [&] {
                    EditWithLockRetry(*imageData_, "");
                    imageData_->SetValue("String1", Image.GetImageGuid());
                    PostAndFlush(*imageData_);
                });
        } else {
            // A large thumbnail is written only if the record brings one. One stored earlier is
            // left as it is when the record has none.
            std::vector<uint8_t> kinds{DbBlobImage, DbBlobThumbnail};
            if (Image.HasLargeThumbnail()) kinds.push_back(DbBlobLargeThumbnail);
            for (const uint8_t kind : kinds) {
                const int64_t code = ImageIndexFromKind(kind, Image.GetImageKind() == 2);
                // Images may lack a picture of some kind. AppendPicture then adds the row, and the
                // loop goes on with the next kind.
                if (!imageData_->FindKey({int64_t{clinic}, patient, id, code})) {
                    AppendPicture(Image, kind, Image.GetImageGuid());
                    continue;
                }
                const TDbImageBlob blob = Image.GetBitmap(kind);
                CancelOnFailure(*imageData_, [&] {
                    EditWithLockRetry(*imageData_, "");
                    dataFields_->WriteImageData(kind, Image, Image.GetImageGuid(), blob.Handle, blob.Size, blob.Format, Image.GetImageKind() == 2,
                                                true);
                    PostAndFlush(*imageData_);
                });
            }
        }
        LocateImage(clinic, patient, id, true);
        CancelOnFailure(*info_, [&] {
            EditInfoWithLockRetry();
            infoFields_->WriteImage(Image.GetFlags(), Image, Stamp);
            PostAndFlush(*info_);
        });
        LocatePatient(clinic, patient, true);
        UpdatePatientSummary(clinic, patient, Stamp, Recompute, "");
    } catch (const std::exception& error) {
        throw Exception("Exception in O3DbParadox.UpdateImage (" + ImageCaption(clinic, patient, id) + "): \r\n\r\n" + error.what());
    }
}

// Sets or clears Bits in the flags of all images of the patient. Either all of them change or, on
// an error, those already done are set back and an exception is thrown.
void TObParadoxConnectionInstance::UpdateImages2DFlagsBit(int32_t ClinicID, const std::string& PatientID, int32_t Bits, bool SetBits)
{
    SelectClinic(ClinicID);
    LocatePatient(ClinicID, PatientID, true);
    SelectPatientImageTable();
    OpenInfoTable();
    info_->SetIndexName("");
    info_->SetRange({int64_t{ClinicID}, PatientID}, {int64_t{ClinicID}, PatientID});
    std::vector<std::pair<std::string, int32_t>> images;
    // Reads keys and old flags into a list first. The writes below move the same cursor with
    // LocateImage, which would break a walk over the range, and the old values are needed for
    // putting things back.
    for (info_->First(); !info_->Eof(); info_->Next()) images.emplace_back(TextOf(*info_, "PhotoID"), static_cast<int32_t>(IntegerOf(*info_, "Flags")));
    info_->CancelRange();

    // The engine has no transactions: what was changed is put back by hand.
    auto writeFlags = [&](const std::string& ImageID, int32_t From, int32_t To) {
        // The picture row is found by the code that belongs to From, so the undo passes the two
        // values the other way round. Changes to other bits do not touch the image-data table.
        if ((From ^ To) & kLetterFlag) ChangeMainPictureCode(ClinicID, PatientID, ImageID, From, To);
        LocateImage(ClinicID, PatientID, ImageID, true);
        CancelOnFailure(*info_, [&] {
            EditInfoWithLockRetry();
            info_->SetValue("Flags", int64_t{To});
            if (info_->IsNull(info_->FieldByName("Longint1"))) info_->SetValue("Longint1", int64_t{0});
            PostAndFlush(*info_);
        });
    };
    size_t done = 0;
    try {
        for (; done < images.size(); ++done) {
            const auto& [image, flags] = images[done];
            // Other bits keep their value: with Bits 0x10, flags 0x01 become 0x11 when setting,
            // and 0x11 becomes 0x01 when clearing.
            writeFlags(image, flags, SetBits ? (flags | Bits) : (flags & ~Bits));
        }
    } catch (const std::exception& error) {
        // At this point done is the index of the image that failed. If images[2] failed, the loop
        // puts back 1 and then 0. A failure while putting one back is logged and the rest still
        // get their turn.
        while (done-- > 0) {
            const auto& [image, flags] = images[done];
            try {
                writeFlags(image, SetBits ? (flags | Bits) : (flags & ~Bits), flags);
            } catch (const std::exception& undo) {
                LogDatabase(Format("Could not put back the flags of image %s: %s", ImageCaption(ClinicID, PatientID, image), std::string(undo.what())),
                            llError);
            }
        }
        throw Exception(Format("Unable to change the flags of the images of patient %d:%s: %s", ClinicID, UnpadIdKey(PatientID),
                               std::string(error.what())));
    }
}

void TObParadoxConnectionInstance::DeleteImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, bool Stamp,
                                                 bool Recompute, bool Record)
{
    SelectClinic(ClinicID);
    // A patient or image that is already gone is not an error, so a repeated delete does nothing.
    if (!LocatePatient(ClinicID, PatientID, false) || !LocateImage(ClinicID, PatientID, ImageID, false)) return;
    SelectPatientImageTable();
    std::string guid;
    // The GUID stands in the picture rows, so it must be read before they are deleted. It is
    // handed to UpdatePatientSummary at the end; without Record it stays empty.
    if (Record) {
        imageData_->SetIndexName("");
        imageData_->SetRange({int64_t{ClinicID}, PatientID, ImageID}, {int64_t{ClinicID}, PatientID, ImageID});
        for (imageData_->First(); !imageData_->Eof() && guid.empty(); imageData_->Next())
            if (IntegerOf(*imageData_, "BitmapType") == 0) guid = TextOf(*imageData_, "String1");
        imageData_->CancelRange();
    }
    LogImageDeletedForGood(ClinicID, PatientID, ImageID);
    // Pictures go before the information row. If this step fails, LocateImage still finds the
    // image and the delete can be repeated; the other way round, the check at the top would return
    // early and the pictures would stay.
    DeleteRowsOf(*imageData_, {int64_t{ClinicID}, PatientID, ImageID});
    LocateImage(ClinicID, PatientID, ImageID, true);
    info_->Delete();
    BdeSaveChanges(*info_);
    LocatePatient(ClinicID, PatientID, true);
    UpdatePatientSummary(ClinicID, PatientID, Stamp, Recompute, guid);
}

// Copies the image with its pictures to another patient under a new number and then deletes the
// original. Target must be a different instance from this one: its cursors stand in a new row
// while those of this instance stand on the source row. NewImageID and NewVNumber hold only when
// the result is true.
bool TObParadoxConnectionInstance::MoveImageTo(TObParadoxConnectionInstance& Target, int32_t OrgClinicID, const std::string& OrgPatientID,
                                               const std::string& ImageID, int32_t NewClinicID, const std::string& NewPatientID, bool Stamp,
                                               bool Recompute, std::string& NewImageID, int32_t& NewVNumber)
{
    SelectClinic(OrgClinicID);
    LocatePatient(OrgClinicID, OrgPatientID, true);
    LocateImage(OrgClinicID, OrgPatientID, ImageID, true);
    SelectPatientImageTable();

    Target.SelectClinic(NewClinicID);
    if (!Target.LocatePatient(NewClinicID, NewPatientID, false))
        throw EDbRecordDoesNotExistError(Format("Destination patient %d:%s does not exist", NewClinicID, UnpadIdKey(NewPatientID)));
    Target.OpenInfoTable();
    const int targetTable = Target.SelectPatientImageTable();

    // The image may have been deleted by someone else while the target was being opened. This is
    // checked before a number is drawn, so false means that nothing was written.
    if (!LocateImage(OrgClinicID, OrgPatientID, ImageID, false)) return false;
    NewVNumber = Target.NextPhotoCounter(NewClinicID, NewPatientID, false);
    NewImageID = Int64ToIdKey20(NewVNumber);
    // Gives a copied row its new key. It has to run after CopyTableFieldValues, which brings the
    // old clinic, patient and image along.
    auto retarget = [&](TParadoxTable& Row) {
        Row.SetValue("DentistID", int64_t{NewClinicID});
        Row.SetValue("PatientID", NewPatientID);
        Row.SetValue("PhotoID", NewImageID);
    };
    try {
        // Both clinics may share one table: each picture is found again by its key before it is
        // copied, as the copies change the table under the walk.
        for (const int64_t code : PictureCodes(OrgClinicID, OrgPatientID, ImageID)) {
            imageData_->FindKey({int64_t{OrgClinicID}, OrgPatientID, ImageID, code});
            CancelOnFailure(*Target.imageData_, [&] {
                Target.imageData_->Append();
                CopyTableFieldValues(*Target.imageData_, *imageData_);
                retarget(*Target.imageData_);
                Target.PostAndFlush(*Target.imageData_);
            });
        }
        LocateImage(OrgClinicID, OrgPatientID, ImageID, true);
        CancelOnFailure(*Target.info_, [&] {
            Target.info_->Append();
            CopyTableFieldValues(*Target.info_, *info_);
            retarget(*Target.info_);
            // The copied value names the table of the source patient. If that was table 3 and the
            // new patient's pictures lie in table 1, the row must say 1 for them to be found.
            Target.info_->SetValue("Photo DB", int64_t{targetTable});
            Target.PostAndFlush(*Target.info_);
        });
    } catch (...) {
        // Copies under the new number must not stay beside the original.
        DeleteRowsOf(*Target.imageData_, {int64_t{NewClinicID}, NewPatientID, NewImageID});
        throw;
    }
    // The original is still untouched here. It is deleted only after the copy and the new
    // patient's summary are written, so an error up to that point cannot lose the image.
    Target.LocatePatient(NewClinicID, NewPatientID, true);
    Target.UpdatePatientSummary(NewClinicID, NewPatientID, true, true, "");

    LocateImage(OrgClinicID, OrgPatientID, ImageID, true);
    info_->Delete();
    BdeSaveChanges(*info_);
    DeleteRowsOf(*imageData_, {int64_t{OrgClinicID}, OrgPatientID, ImageID});
    LocatePatient(OrgClinicID, OrgPatientID, true);
    UpdatePatientSummary(OrgClinicID, OrgPatientID, Stamp, Recompute, "");
    return true;
}

}  // namespace orbenta
