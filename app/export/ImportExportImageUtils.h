// Stored images of a patient turned into files and clipboard data that other programs read: the
// image as stored (original) or as displayed (filtered), optionally with the patient stamp, as a
// Windows bitmap, JPEG, JPEG 2000, TIFF or DICOM file chosen by the extension; export file names
// by three patterns; a list of images exported into a folder; the "Export image" save dialog, also
// for the tool box's export of a selected region; the copy to the clipboard.
//
// Failures are exceptions with the messages below unless stated; a file that could not be written
// has been reported by the writer already and raises EAbort. Files are written to a temporary name
// beside the target and renamed, so a failure never leaves a partial file. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class IImageStoreHost;
class TDentistData;
class TPatientData;
class TPhotoData;
class TStringList;

enum class TExportImageOption : uint8_t { eioFiltered = 1, eioStamped = 2 };

// A set of TExportImageOption.
class TExportImageOptions {
public:
    TExportImageOptions() = default;
    TExportImageOptions(std::initializer_list<TExportImageOption> Options)
    {
        for (TExportImageOption o : Options) Include(o);
    }
    bool Has(TExportImageOption O) const { return (bits_ & static_cast<uint8_t>(O)) != 0; }
    void Include(TExportImageOption O) { bits_ |= static_cast<uint8_t>(O); }
    void Exclude(TExportImageOption O) { bits_ &= static_cast<uint8_t>(~static_cast<uint8_t>(O)); }
    bool Empty() const { return bits_ == 0; }

private:
    uint8_t bits_ = 0;
};

// What the loading operations return: an uncompressed DIB (0) or JPEG data (1).
enum class TImageToExportImageType : int32_t { eftDib = 0, eftJpeg = 1 };

// Kinds of loaded blocks, in the stored-image codes: 2 DIB, 1 JPEG, 4 JPEG 2000, -1 nothing.
inline constexpr int32_t ExportKindNone = -1;
inline constexpr int32_t ExportKindJpeg = 1;
inline constexpr int32_t ExportKindDib = 2;
inline constexpr int32_t ExportKindJpeg2000 = 4;

enum class TExportFormat : int32_t { None = 0, Bitmap = 1, Jpeg = 2, Jpeg2000 = 3, Dicom = 4, Tiff = 5 };

enum class TExportImageFilenameFormat : int32_t { eifTemp = 0, eifTempWithInfo = 1, eifIds = 2 };

// The image to export; the records are borrowed.
struct TExportImageParams {
    const TDentistData* Clinic = nullptr;
    const TPatientData* Patient = nullptr;
    TPhotoData* Photo = nullptr;
    TExportImageOptions Options;
    TImageToExportImageType ImageExportType = TImageToExportImageType::eftDib;

    void Init(const TDentistData* Clinic, TPhotoData* Photo, TImageToExportImageType Type, TExportImageOptions Options,
              const TPatientData* Patient);
};

// A loaded or converted block with its byte size and kind; the block is the holder's.
struct TExportImageData {
    HGLOBAL Data = nullptr;
    size_t Size = 0;
    int32_t Kind = ExportKindNone;
};

// Where the export shows what it did: the main window's status bar and the program's error box
// (without them: nothing, and the foundation's error message).
struct TExportMessages {
    std::function<void(const std::string& Text)> StatusText;
    std::function<void(const std::string& Text)> ErrorBox;
};

// The export operations over the program's storage. Holds only the host it reads images through,
// the current clinic and where it reports.
class TObImportExportImageUtils {
public:
    TObImportExportImageUtils(IImageStoreHost& Host, const TDentistData* CurrentClinic, TExportMessages Messages = {});

    // Raises "<Action>: clinic is not assigned", "... patient is not assigned", "... image is not
    // assigned", "... incorrect clinic supplied", "... incorrect patient supplied" or "...
    // ImageExportType is out of bounds", the first that applies.
    static void ValidateExportParams(const TExportImageParams& Params, const std::string& Action);

    // Extensions compared without case, a leading "." ignored.
    static TExportFormat ExportFormatFromExt(const std::string& Ext);
    static std::string ExportFormatExt(TExportFormat Format, bool WithDot);
    // From a stored-image code: 0, 2, 3 bitmap; 4, 6 JPEG 2000; others JPEG.
    static TExportFormat DefaultExportFormat(int32_t StoredKind);
    // The conversion target (0 DIB, 1 JPEG, 2 JPEG 2000, 3 zip) that keeps a stored kind.
    static int32_t ConversionTypeForStoredKind(int32_t StoredKind);

    // Path in Folder by Pattern; DisplayName (may be none) the attachment name "Image <id>
    // <time>.<ext>". Ext empty: the default format of the stored image. The name parts taken from
    // records are made safe file-name components. Raises "Cannot get export filename: filename
    // format %s is not handled".
    static void GetExportFileName(const TExportImageParams& Params, const std::string& Folder, std::string& Path,
                                  std::string* DisplayName, const std::string& Ext,
                                  TExportImageFilenameFormat Pattern);

    // The image of the record in the record's type and options (validated with "Load image").
    TExportImageData LoadExportImage(const TExportImageParams& Params);
    TExportImageData LoadImage(const TExportImageParams& Params);
    TExportImageData LoadFilteredImage(const TExportImageParams& Params);
    TExportImageData LoadUnfilteredImage(const TExportImageParams& Params);
    // The stored data converted to Target (0 DIB, 1 JPEG, 2 JPEG 2000, 3 zip) without display
    // processing; a DIB normalised. Nothing loaded: no block.
    TExportImageData LoadStoredImage(const TExportImageParams& Params, int32_t Target);
    // Takes Dib; the result in Type (eftJpeg: JPEG at quality 98, the DIB freed).
    static TExportImageData ConvertResultDib(HGLOBAL Dib, size_t Size, TImageToExportImageType Type);
    // A JPEG of the DIB (the caller's, unchanged afterwards); none when coding fails.
    static HGLOBAL DibToJpeg(HGLOBAL Dib, int32_t Quality, size_t& OutSize);

    // Writes one image; the format follows Path's extension. The file time is the image's
    // creation time with UseImageTime, else now.
    void ExportImageToFile(const std::string& Path, const TExportImageParams& Params, bool UseImageTime,
                           bool CompressTiff);
    // The DICOM file of a loaded block (Kind 1 JPEG or 2 DIB, a DIB with top row first afterwards).
    static void ExportImageAsDicom(const std::string& Path, const TExportImageParams& Params, bool UseImageTime,
                                   int32_t Kind, size_t Size, HGLOBAL Block);

    // Exports Photos into Folder under the current clinic and patient. Results receives "<display
    // name>|<path>" with the record as object for each written file, in list order; an image that
    // fails is reported with a warning and skipped.
    void ExportImagesToFolder(const std::vector<TPhotoData*>& Photos, const std::string& Folder,
                              TExportImageOptions Options, const std::string& Ext,
                              TExportImageFilenameFormat Pattern, TStringList& Results);

    // The "Export image" save dialog, kept inside the "imageexport" root folder, then the export.
    // False when the user cancelled.
    bool ExportImageWithDialog(const TExportImageParams& Params);
    // The main window's export of the original or displayed image of the current patient.
    bool ExportDisplayedOrOriginal(TPhotoData& Photo, bool Original);
    // The image as displayed, as a bitmap on the clipboard; failures shown in an error box.
    // True when it was copied.
    bool CopyImageToClipboard(const TExportImageParams& Params);
    // The tool box's export of a region cut from an image window: its own save dialog, then the
    // cut as a bitmap, JPEG, JPEG 2000 or TIFF file by the chosen extension. Dib stays the
    // caller's. The file time is WindowImage's creation time, now without one. Failures are shown
    // in error boxes; true when a file was written.
    bool ExportSelectionToFile(HGLOBAL Dib, const TPhotoData* WindowImage);

private:
    // The save dialog of both export commands, inside the "imageexport" root folder and started
    // in the folder of the last export; the chosen path, empty when cancelled. The folder and the
    // extension (lower case with LowerExt) are kept for the next export.
    std::string RunExportDialog(const std::string& Filter, const std::string& DefaultExt, int32_t FilterIndex,
                                bool LowerExt);

    IImageStoreHost& host_;
    const TDentistData* clinic_;
    TExportMessages messages_;
};

// The export's name for an image in messages: "v<VNumber>" and " (<creation time>)".
std::string ExportImageName(const TPhotoData& Photo);

}  // namespace orbenta
