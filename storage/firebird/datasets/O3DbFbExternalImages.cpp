/*
 * Reads image rows whose large thumbnail and image data lie in files. The base class fills the
 * record from the row first, then LoadFile builds the file keys from the same row and loads the
 * blocks that the read mask asks for. Patient links come from files_ and are kept in links_ for
 * the life of the dataset.
 */
#include "storage/firebird/datasets/O3DbFbExternalImages.h"

#include "foundation/util/LogCategories.h"
#include "model/records/DbImage2D.h"
#include "model/storage_api/DbRecordConnections.h"
#include "storage/common/ExternalImageFiles.h"
#include "storage/firebird/Ob3FirebirdExternalImagesConnection.h"

namespace orbenta {

TO3DbFbExternalImages::TO3DbFbExternalImages(TOb3FirebirdExternalImagesConnection& Connection, uint8_t ReadMask,
                                             std::unique_ptr<fb::TFbQuery> Query)
    : TO3DbFbImages(Connection, ReadMask, std::move(Query)),
      files_(Connection),
      mask_(ReadMask),
      clinicId_(Optional("CLINICID")),
      patientId_(Optional("PATIENTID")),
      vNumber_(Optional("VNUMBER")),
      imageGuid_(Optional("IMAGEGUID")),
      largeThumbFmt_(Optional("LARGETHUMBFMT")),
      imageFmt_(Optional("IMAGEFMT"))
{
}

void TO3DbFbExternalImages::ReadRow(const TDbRecordRef& Target)
{
    TO3DbFbImages::ReadRow(Target);
    TDbImage2D& image = Target.As<TDbImage2D>();
    // A null or absent format column is taken as no file, so both the mask bit and a format are
    // needed.
    if ((mask_ & rmLargeThumbnail) && !IsNull(largeThumbFmt_))
        LoadFile(image, TExternalImageKind::LargeThumbnail, DbBlobLargeThumbnail, largeThumbFmt_);
    if ((mask_ & rmImageData) && !IsNull(imageFmt_)) LoadFile(image, TExternalImageKind::Image, DbBlobImage, imageFmt_);
}

void TO3DbFbExternalImages::LoadFile(TDbImage2D& Image, TExternalImageKind Kind, uint8_t BlockKind, int FormatField)
{
    const int64_t patient = Integer(patientId_);
    auto link = links_.find(patient);
    // An empty result is cached too, so a patient without a link is looked up once and its images
    // are left without these blocks.
    if (link == links_.end()) link = links_.emplace(patient, files_.StoredPatientLink(patient)).first;
    if (!link->second) return;
    TFbImageFileKeys keys;
    keys.ClinicID = static_cast<int32_t>(Integer(clinicId_));
    keys.PatientLink = *link->second;
    keys.VNumber = static_cast<int32_t>(Integer(vNumber_));
    keys.ImageGuid = RawText(imageGuid_);
    std::string file;
    try {
        file = files_.ImageFile(keys, Kind);
    } catch (const EUnsafeImageFileName& e) {
        // A refused file name costs only this block: the row is still delivered with its other
        // data.
        LogDatabase(e.what(), llInfo);
        return;
    }
    LoadImageFileInto(Image, file, BlockKind, static_cast<int32_t>(Integer(FormatField)));
}

}  // namespace orbenta
