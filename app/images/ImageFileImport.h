// Image files from disk turned into new images of the current patient: the import file dialog,
// the readers by file type, the content-based type detection and the Exif rotation of JPEG files.
//
// errorMode as for ReportErrorMsg: 0 error box, 1 only the return value, 2 raise. Blocks returned
// are new movable blocks the caller owns. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class IImageStoreHost;

// Far beyond any image a device or program makes; a bigger file is not one to import.
inline constexpr int64_t MaxImportFileBytes = int64_t{1} << 30;

// The import command: asks for a file (JPEG and JPEG 2000 files stay compressed, JPEG files are
// turned by their Exif orientation) and stores it as a new image of the current patient. Folder:
// where the dialog starts; receives the chosen file's folder. Accept, when given, may refuse the
// chosen file (its full path) before it is stored.
void ImportXrayImageFile(IImageStoreHost& Host, std::string& Folder, const std::string& DefaultExtension,
                         const std::function<bool(const std::string&)>& Accept = {});

struct TImportedImageFile {
    std::string FileName;
    TDateTime CreatedTime = 0;
    int32_t Kind = 0;  // stored kind of Data
    HGLOBAL Data = nullptr;
};

// The file dialog and the load (errors in an error box). True when data came back.
bool SelectXrayImportFile(IImageStoreHost& Host, std::string& Folder, const std::string& DefaultExtension,
                          bool Decode, bool RotateByExif, TImportedImageFile& Result);

// The 1-based filter of the import dialog for an extension (without dot, any case).
int32_t ImportFilterIndexOfExtension(const std::string& Extension);
// The filter text of the import dialog.
std::string ImportFileFilter();

// Reads the file by its type (Extension without dot, any case; empty: the file name's). Kind
// receives the stored kind (2 unless a JPEG or JPEG 2000 file is returned undecoded), CreatedTime
// the image time a DICOM file names, else the file's modification time. None after reporting
// "Error loading image <file>" with the reason.
HGLOBAL LoadImageFile(const std::string& FileName, const std::string& Extension, int32_t ErrorMode,
                      bool RotateByExif, bool Decode, TDateTime& CreatedTime, int32_t& Kind);
// The same for a file already opened for reading (a regular file within MaxImportFileBytes, see
// OpenRegularFileForReadingAt): every reader reads this descriptor only (from its start; it stays
// open), so a file put in the name's place later is never read. FileName names it in the reports.
HGLOBAL LoadImageFile(int Fd, const std::string& FileName, const std::string& Extension, int32_t ErrorMode,
                      bool RotateByExif, bool Decode, TDateTime& CreatedTime, int32_t& Kind);

// The whole file; Kind 1 (JPEG) is turned by its Exif orientation with RotateByExif (a JPEG that
// cannot be turned without loss comes back as a DIB of its turned pixels, after a warning by
// ErrorMode). With Decode a DIB of it, else the file's bytes.
HGLOBAL LoadImageFileAsDib(const std::string& FileName, bool Decode, bool RotateByExif, int32_t ErrorMode,
                           int32_t Kind);

// The Exif orientation (1 to 8) of a JPEG file's bytes; 0 when it has none or it cannot be read.
int32_t ReadJpegExifOrientation(const void* Data, size_t Size);

// Turns the JPEG losslessly by its Exif orientation (2 to 8). Orientation 1 or none: true and no
// new block. True with NewData (the caller's) and NewSize when turned; false when the transform
// fails, after "Exif: Error rotating JPEG image." unless Silent.
bool RotateJpegByExif(HGLOBAL Data, size_t Size, bool Silent, HGLOBAL& NewData, size_t& NewSize);

// "bmp", "jpg", "tif", "dcm" or "pic" by the file's first bytes; empty for anything else.
std::string DetectImageFileType(const std::string& FileName);
// The same for an open file, read from its start.
std::string DetectImageFileType(int Fd);

// "Error loading image <file>", two line breaks and Detail, reported in ErrorMode.
void ReportLoadError(const std::string& FileName, const std::string& Detail, int32_t ErrorMode);

}  // namespace orbenta
