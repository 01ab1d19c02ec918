/*
 * Fills image records in two passes: the inherited ReadRow sets the plain columns and the blocks
 * held in the row, then LoadFile fetches the large thumbnail and the main image from disk. The
 * connection builds each path from the row's clinic, patient, image number and GUID. A type column
 * both decides whether its file is looked for and gives the block its format.
 */
#include "storage/sqlserver/datasets/MsSqlExternalImagesDataSet.h"

#include <string>

#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/storage_api/DbRecordConnections.h"
#include "storage/common/ExternalImageFiles.h"
#include "storage/sqlserver/Ob3MsSqlDacExternalImagesConnection.h"

namespace orbenta {

TOb3MsSqlDacExternalImagesDataSet::TOb3MsSqlDacExternalImagesDataSet(TOb3MsSqlDacExternalImagesConnection& Connection,
                                                                     bool OwnsTransaction, uint8_t ReadMask,
                                                                     odbc::TOdbcRows Rows)
    : TOb3MsSqlDacImagesDataSet(Connection, OwnsTransaction, ReadMask, std::move(Rows)),
      files_(Connection),
      mask_(ReadMask),
      clinicId_(Optional("ClinicID")),
      patientId_(Optional("PatientID")),
      imageId_(Optional("ImageID")),
      imageGuid_(Optional("ImageGuid")),
      thumbGuid_(Optional("ThumbGuid")),
      largeThumbType_(Optional("LargeThumbType")),
      mainImageType_(Optional("MainImageType"))
{
}

void TOb3MsSqlDacExternalImagesDataSet::ReadRow(const TDbRecordRef& Target)
{
    // Must run first: it frees a block whose column is null, which would discard one already
    // loaded from a file.
    TOb3MsSqlDacImagesDataSet::ReadRow(Target);
    TDbImage2D& image = Target.As<TDbImage2D>();
    // A type of 0 still loads the file; a null or absent type column skips it.
    if ((mask_ & rmLargeThumbnail) && largeThumbType_ >= 0 && !IsNull(largeThumbType_))
        LoadFile(image, TExternalImageKind::LargeThumbnail, DbBlobLargeThumbnail, largeThumbType_);
    if ((mask_ & rmImageData) && mainImageType_ >= 0 && !IsNull(mainImageType_))
        LoadFile(image, TExternalImageKind::Image, DbBlobImage, mainImageType_);
}

// The GUID column is chosen by presence, not value: a bound ThumbGuid that is null does not fall
// back to ImageGuid.
void TOb3MsSqlDacExternalImagesDataSet::LoadFile(TDbImage2D& Image, TExternalImageKind Kind, uint8_t BlockKind,
                                                 int TypeField) const
{
    // The files are named by the small thumbnail's GUID, as they were written.
    const std::string guid = thumbGuid_ >= 0 ? Text(thumbGuid_) : Text(imageGuid_);
    std::string file;
    try {
        file = files_.ImageFile(static_cast<int32_t>(Integer(clinicId_)), Text(patientId_),
                                IdKeyToInt(Text(imageId_)), guid, Kind);
    } catch (const EUnsafeImageFileName& e) {
        // The row stays readable without this block; other exceptions from ImageFile reach the
        // caller.
        LogDatabase(e.what(), llInfo);
        return;
    }
    LogDatabase("Loading image from file: " + file, llInfo);
    LoadImageFileInto(Image, file, BlockKind, static_cast<int32_t>(Integer(TypeField)));
}

}  // namespace orbenta
