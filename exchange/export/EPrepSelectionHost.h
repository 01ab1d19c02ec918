// What the e-mail and export selection needs of the main window besides the export forms' host:
// the storage (address book, clinics), the images "Add all images" takes, the JPEG export of
// listed images, the package of listed images, the save dialog of a package file and what the
// mail text names. The main window installs it; called on the GUI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exchange/export/SendRecipients.h"

namespace orbenta {

class TObDbController;
class TPatientPkg;
class TPhotoData;

// One listed image exported as a file.
struct TListedImageFile {
    std::string Spec;  // "display name|path"
    TPhotoData* Photo = nullptr;
};

// How a listed image is exported: as displayed (Filtered), under the patient stamp (Stamped);
// Named: a name of the image's display ID and time, else a new random one.
struct TListedImageExport {
    bool Filtered = false;
    bool Stamped = false;
    bool Named = false;
};

class IEPrepSelectionHost {
public:
    virtual ~IEPrepSelectionHost() = default;
    virtual bool IsPatientOpen() = 0;
    // None without an open database.
    virtual TObDbController* Storage() = 0;
    // Whether the mail settings and the address book are kept for all workstations.
    virtual bool UseCentralEmailCfg() = 0;
    // Every clinic of the storage; failures are reported and give what was read.
    virtual std::vector<TClinicAddresses> Clinics() = 0;
    // With the X-ray or intra-oral status view shown the image selected in each of its boxes that
    // holds images, else every image of the image list.
    virtual std::vector<TPhotoData*> ImagesToAddAll() = 0;
    // Photos as JPEG files in Folder, in list order; an image that fails is reported and skipped.
    virtual std::vector<TListedImageFile> ExportImages(const std::vector<TPhotoData*>& Photos,
                                                       const std::string& Folder, TListedImageExport How) = 0;
    // The file name in Folder a prepared (dragged or copied) image gets: its display ID and time,
    // with the extension of the drag setting, so that the same image always gets the same name.
    virtual std::string PreparedFileName(TPhotoData& Photo, const std::string& Folder) = 0;
    // Writes the image to Path (format by extension, the file time the image's); raises.
    virtual void ExportImageToFile(TPhotoData& Photo, const std::string& Path, TListedImageExport How) = 0;
    // Adds the stored image (converted for mailing) to Package.
    virtual void AddPhotoToPackage(TPatientPkg& Package, const TPhotoData& Photo) = 0;
    // The window keeps the patient's compare layout in the record before a package is made of it.
    virtual void StoreCompareLayout() = 0;
    virtual std::optional<std::string> AskPackageFileName() = 0;
    virtual int32_t PrimaryLanguage() = 0;
    virtual std::string ProgramNameAndVersion() = 0;
    // Whether the user is told when the mail program took a mail over (InformEmailSent).
    virtual bool InformEmailSent() = 0;
};

}  // namespace orbenta
