// The property record of one image, as far as the data model uses it: identities, times, tooth
// position, pocket index, flags and texts, and the patient's names for display. The image
// viewer's record adds the display settings, thumbnails, annotations and analysis results.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Object.h"

namespace orbenta {

class THvxLangIntf;

class TPhotoData : public TObject {
public:
    // Flags of a new record: the stored rows are in the current order (0x8) and a JPEG was coded
    // from mirrored rows (0x2000).
    static constexpr int32_t DefaultFlags = 0x2008;

    // A record for the patient and image; Lang (not owned) is the owner context whose texts the
    // record's messages use.
    static std::unique_ptr<TPhotoData> CreateFor(const std::string& PatientId, const std::string& ImageId,
                                                 int32_t VNumber, const THvxLangIntf* Lang);
    // CreateFor, then the patient's birth date and names.
    static std::unique_ptr<TPhotoData> CreateFull(const std::string& PatientId, TDateTime BirthDate,
                                                  const std::string& FirstName, const std::string& LastName,
                                                  const std::string& ImageId, int32_t VNumber,
                                                  const THvxLangIntf* Lang);

    // "v" and VNumber when it is not 0, else the image id without its key padding.
    std::string GetDisplayId() const;

    const THvxLangIntf* Lang = nullptr;
    int32_t ClinicId = 0;
    std::string PatientId;
    std::string ImageId;  // padded key form
    int32_t VNumber = 0;
    TDateTime CreatedTime = 0;
    TDateTime InsertedTime = 0;
    TDateTime ChangedTime = 0;
    std::string ToothCodes;
    std::string Notes;
    int32_t Flags = DefaultFlags;
    int32_t PocketIndex = 0;
    std::string ImageGuid;
    TDateTime BirthDate = 0;
    std::string FirstName;
    std::string LastName;
    std::string SourceId;  // the image's id in the program or device it came from
    // Set on a record made for the open patient and not yet shown: the main window adds such a
    // record to its thumbnail list.
    bool IsNewRecord = false;

private:
    TPhotoData() = default;
};

}  // namespace orbenta
