// What the patient export and the hand-over to paint programs need of the main window: the open
// patient and clinic, its image list, its stored images as displayed, the patient stamp, the
// configured folders and settings, the image import and the window's drag sources. The main
// window installs it; called on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/GlobalMemory.h"

class QMimeData;

namespace orbenta {

class TDentistData;
class TPatientData;
class TPhotoData;

// The paint-program settings of this computer.
struct TPaintProgramSettings {
    std::string TempPath;  // as stored; see PaintFolderOf
    std::string AppFilePath;
    std::string AppSwitches;
    int32_t LinkMode = 0;  // 0 DDE, 1 command line
};

class IExportFormsHost {
public:
    virtual ~IExportFormsHost() = default;
    virtual const TPatientData& OpenPatient() = 0;
    virtual const TDentistData& OpenClinic() = 0;
    // The open patient's images in list order.
    virtual std::vector<TPhotoData*> PatientImages() = 0;
    // A new DIB (the caller's) of the stored image with its stored display processing; none when
    // it does not load (reported by the loader).
    virtual HGLOBAL LoadDisplayedDib(TPhotoData& Photo) = 0;
    // Whether images that leave the program carry the patient stamp.
    virtual bool StampImagesEnabled() = 0;
    // A new DIB of Dib (unchanged) under the configured stamp; none when it cannot be made.
    virtual HGLOBAL StampDib(HGLOBAL Dib, TPhotoData& Photo) = 0;
    // A new DIB of the image's stored large thumbnail; none when it has none.
    virtual HGLOBAL LargeThumbnailDib(TPhotoData& Photo) = 0;
    // The patient's caption by the user's display switches and rights.
    virtual std::string PatientCaption() = 0;
    // The image's tooth codes in the user's numbering.
    virtual std::string ToothCodesText(const TPhotoData& Photo) = 0;
    // The configured root folder of Name, expanded; empty when none is set.
    virtual std::string RootFolder(const std::string& Name) = 0;
    virtual TPaintProgramSettings PaintSettings() = 0;
    // The image import into the open patient, its file dialog started in Folder; Accept is asked
    // about the chosen file (its full path) before it is stored.
    virtual void ImportImageFile(const std::string& Folder, const std::string& DefaultExtension,
                                 const std::function<bool(const std::string&)>& Accept) = 0;
    // The image of an in-program drag; none for other drags.
    virtual TPhotoData* PhotoOfDrag(const QMimeData& Data) = 0;
    virtual void ShowHelp(const std::string& Topic) = 0;
};

}  // namespace orbenta
