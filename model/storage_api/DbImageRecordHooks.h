// What the storage controller does with an image record (TDbImage2D) before it writes it. The
// image record lives above the data model, so the module that defines it installs these
// operations at start-up (the way the image loaders are installed); the controller refuses image
// writes until then.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orbenta {

class TDbImage2D;

// The keys of an image record, as the controller names the image in messages and logs, and its
// GUID, by which the controller finds a row it stored.
struct TDbImageKeys {
    int32_t ClinicID = 0;
    std::string PatientID;
    std::string ImageID;
    std::string ImageGuid;
};

struct TDbImageRecordHooks {
    // TDbImage2D.PrepareInsert: raises "Dentist ID cannot be 0" / "Patient ID cannot be empty";
    // SetChanged: the changed time becomes now; SetCreated: a created time of 0 becomes now;
    // MakeGuid: a missing image GUID is created; MakeThumbnails: the thumbnails are built.
    std::function<void(TDbImage2D& Image, bool SetChanged, bool SetCreated, bool MakeGuid, bool MakeThumbnails)>
        PrepareInsert;
    // TDbImage2D.PrepareUpdate: the same checks; Touch: the changed time becomes now; RecordOnly
    // false: the thumbnails are built again.
    std::function<void(TDbImage2D& Image, bool Touch, bool RecordOnly)> PrepareUpdate;
    std::function<TDbImageKeys(const TDbImage2D& Image)> Keys;
};

// Replaces the installed operations (empty ones uninstall them). Main thread, at start-up.
void SetDbImageRecordHooks(TDbImageRecordHooks Hooks);
// Raises Exception "Image record operations are not installed" while any of the three is missing.
const TDbImageRecordHooks& DbImageRecordHooks();

}  // namespace orbenta
