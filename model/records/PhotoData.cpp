#include "model/records/PhotoData.h"

#include "foundation/util/RecordKeys.h"

namespace orbenta {

std::unique_ptr<TPhotoData> TPhotoData::CreateFor(const std::string& PatientId, const std::string& ImageId,
                                                  int32_t VNumber, const THvxLangIntf* Lang)
{
    std::unique_ptr<TPhotoData> photo(new TPhotoData());
    photo->PatientId = PatientId;
    photo->ImageId = ImageId;
    photo->VNumber = VNumber;
    photo->Lang = Lang;
    return photo;
}

std::unique_ptr<TPhotoData> TPhotoData::CreateFull(const std::string& PatientId, TDateTime BirthDate,
                                                   const std::string& FirstName, const std::string& LastName,
                                                   const std::string& ImageId, int32_t VNumber,
                                                   const THvxLangIntf* Lang)
{
    std::unique_ptr<TPhotoData> photo = CreateFor(PatientId, ImageId, VNumber, Lang);
    photo->BirthDate = BirthDate;
    photo->FirstName = FirstName;
    photo->LastName = LastName;
    return photo;
}

std::string TPhotoData::GetDisplayId() const
{
    return VNumber != 0 ? "v" + std::to_string(VNumber) : UnpadIdKey(ImageId);
}

}  // namespace orbenta
