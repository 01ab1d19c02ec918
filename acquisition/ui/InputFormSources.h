// The further image sources of the X-ray input form, apart from the form's own widgets: the kept
// copies of earlier acquisitions, the import of the NewTom bridge folder and the 2D images that CT
// drivers leave behind (by command or by the automatic 2D import). Each ends on the form's
// multi-image road through the target it is given. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

struct I2DImage;
struct I2DImages;
struct IInterface;

// ---- kept copies ----

struct TLastImgData {
    std::string FileName;
    TDateTime FileDate = 0;
};

// The patient's kept files in Folder ("<clinic>-<patient id>-Img*", made file-safe) whose
// extension is exactly ".tif" or ".jpg" (letter case counts), oldest first.
std::vector<TLastImgData> ListKeptImages(const std::string& Folder, int32_t ClinicID, const std::string& PatientID);

// ---- NewTom import ----

// The folder whose DICOM files a request imports: the configured export folder. A request that
// names an existing file is honoured only when that file lies in the configured folder, because a
// second start of the program can post any file name: the import deletes what it took. Empty
// (after the warning or the log line) when nothing may be imported.
std::string NntImportFolder(const std::string& RequestFile, const std::string& ExportPath);

// Loads one file of the folder: the block (a DICOM file as it is, or a DIB), its format code and
// the file's date; none when it cannot be read.
using TNntLoad = std::function<HGLOBAL(const std::string& FileName, int32_t& Format, TDateTime& Date)>;
// Takes the block over into the multi-image list; false when it did not (the block is then freed).
using TNntAccept = std::function<bool(HGLOBAL Block, int32_t Format, TDateTime Date)>;

// Every "*.dcm" file (any letter case; regular files only, no links) of Folder, in name order:
// loaded, handed over and deleted once taken over; a file that was not taken stays. The number
// of images taken.
int ImportNntFolder(const std::string& Folder, const TNntLoad& Load, const TNntAccept& Accept);

// ---- CT 2D images ----

// What the import of a CT driver's 2D list needs of the form.
class ICt2DImportTarget {
public:
    virtual ~ICt2DImportTarget() = default;
    // The open patient already has a stored image with that identifier.
    virtual bool IsStoredForPatient(const std::string& ImageId) = 0;
    // The form already holds an image with that identifier (on display or in its list).
    virtual bool IsHeldByForm(const std::string& ImageId) = 0;
    // An image waiting for automatic saving is stored first (before each image).
    virtual void SaveWaitingImage() = 0;
    // The multi-image road (Dib and Preview taken over; Preview may be none).
    virtual void Accept(HGLOBAL Dib, HGLOBAL Preview, TDateTime Date, const std::string& Notes,
                        const std::string& ToothPosition, const std::string& SourceId) = 0;
};

struct TCt2DImportFilter {
    // Only while the automatic import runs do the modality settings apply.
    bool AutoImportRunning = false;
    bool AllModalities = true;
    std::string Modalities;
};

// Whether an image of Modality is imported: always, unless the automatic import runs without all
// modalities; then only when Modality occurs in the list (letter case counts).
bool Ct2DModalityWanted(const TCt2DImportFilter& Filter, const std::string& Modality);

// The file cannot be opened, or another process holds a lock on it (a driver still writing it).
bool IsFileLocked(const std::string& FileName);

// The file through a pre-filter set loaded from Source (the driver's image description): the
// illuminated and filtered DIB (the caller's), ImageTime the image's own recording time. Raises
// the image library's errors.
HGLOBAL LoadThroughFilters(const std::string& FileName, IInterface* Source, TDateTime& ImageTime);

// The 2D images of the list from the last to the first, as the input form takes them: those the
// patient or the form already has, those of an unwanted modality and those whose files are still
// locked are skipped (a later import takes the locked ones). A file that cannot be loaded is
// reported and the visit goes on. The number of images taken.
int Import2DImages(I2DImages& Images, const TCt2DImportFilter& Filter, ICt2DImportTarget& Target);

}  // namespace orbenta
