// The keeper of the last images: a copy of every newly acquired or imported image goes into a
// folder of its own, independent of the database, so that an image is still found when storing
// it failed or the database is lost. Copies older than a number of days are deleted at start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/DateTime.h"
#include "viewer/window/LastImageKeeperIntf.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// What SaveImageOfKind is handed.
inline constexpr int32_t LastImageKindFile = 1;       // an image file held in memory
inline constexpr int32_t LastImageKindDib = 2;        // a packed DIB
inline constexpr int32_t LastImageKindJpeg2000 = 4;  // a JPEG 2000 code stream

// Reached by acquisition code through ISaveLastImage and ISaveLastImage2; not reference counted
// (the program frees the one instance at the end of the run).
class TSaveLastImage : public ISaveLastImage2 {
public:
    // Tells a file name (without folder) that this keeper made from any other file.
    using TKeptFileTest = std::function<bool(const std::string& FileName)>;

    // Keeps Folder (with a trailing delimiter) and KeepDays, creates the folder with its parents
    // and deletes the old copies among the files IsKeptFile accepts (none without it). A folder
    // that cannot be created (or none) shows "Unable to create folder for kept images:" with the
    // folder, and nothing is kept. The root, the user's home and the program's folders are
    // refused the same way ("... is no folder of its own for kept images"): old files are
    // deleted there, and they hold more than kept images.
    TSaveLastImage(const std::string& Folder, int32_t KeepDays, TKeptFileTest IsKeptFile = {});
    ~TSaveLastImage() override = default;
    TSaveLastImage(const TSaveLastImage&) = delete;
    TSaveLastImage& operator=(const TSaveLastImage&) = delete;

    // The full path of a new file in the folder with Extension (".tif", ".dcm"...), created empty
    // so that nobody else takes it; empty when no name can be made, and then nothing is kept.
    virtual std::string GetNewFileName(const std::string& Extension) = 0;
    // The same file open for writing: its descriptor (close-on-exec) with its path in Name, or -1.
    // The folder may be shared with other users, so a kept image is written only through the
    // descriptor of the file's exclusive creation: a link put in place of the name cannot lead
    // it to another file. The default opens what GetNewFileName made, never through a link.
    virtual int CreateNewFile(const std::string& Extension, std::string& Name);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<ISaveLastImage, ISaveLastImage2>(this, iid, obj);
    }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // A DIB as a TIFF file whose file date is Time.
    void SaveImage(HGLOBAL Dib, TDateTime Time);
    // The same, with the resolution of PixelSize micrometres written into the DIB's header first.
    void SaveImageWithPixelSize(HGLOBAL Dib, double PixelSize, TDateTime Time);

    // ---- ISaveLastImage: the bytes are copied into a block of this program first ----
    void SaveImage(const void* Dib, size_t DibSize, TDateTime Time) override;
    void SaveImageWithPixelSize(const void* Dib, size_t DibSize, double PixelSize, TDateTime Time) override;
    // 16-bit grey pixels, Width x 2 bytes a row.
    void SaveRaw16(const void* Pixels, int32_t Width, TDateTime Time, double PixelSize, int32_t Height) override;
    // 16-bit grey pixels, RowSize bytes a row, first row on top, as a TIFF file.
    void SaveRawTiff(const void* Pixels, int32_t Width, TDateTime Time, double PixelSize, int32_t RowSize,
                     int32_t Height) override;
    // A copy of the file, with its own extension.
    void CopyImageFile(const std::string& FileName) override;
    // The same; whether the copy was written (a source may go only once its copy is kept).
    bool KeepFileCopy(const std::string& FileName);
    // Kind LastImageKindFile: the bytes as they are, named by the format they hold; LastImageKindDib:
    // SaveImage; LastImageKindJpeg2000: decoded, then SaveImage. Other kinds keep nothing.
    void SaveImageOfKind(HGLOBAL Block, int32_t Kind, TDateTime Time);

    const std::string& Folder() const { return folder_; }
    int32_t KeepDays() const { return keepDays_; }

private:
    // Deletes the files of the folder whose date is more than the keep days ago; each failure
    // shows "Unable to Delete old image:" with the file and the system's reason, and the rest go on.
    void DeleteOldFiles();
    // A new file with Extension: Write writes the image to the private temporary file it is
    // given, whose bytes and date then go through the new file's descriptor (CreateNewFile). A
    // new file whose writing failed is removed again, so that no empty or partial copy stays.
    // Whether the new file was written.
    bool Keep(const std::string& Extension, const std::function<bool(const std::string& Name)>& Write);

    std::string folder_;
    int32_t keepDays_;
    TKeptFileTest isKeptFile_;
};

// Whether Folder is one a keeper must not use: the root, the user's home folder, or a folder of
// the program's installation (the executable's folder and the one above it).
bool IsRefusedKeeperFolder(const std::string& Folder);

// The resolution of a pixel of PixelSize micrometres in pixels per metre, rounded; 0 for a pixel
// size of 0 or below, or one too small to give a resolution a DIB or TIFF header can hold.
int32_t PixelsPerMetreOf(double PixelSize);

// The extension that names an image file's bytes: ".dcm", ".tif", ".jpg", ".png", ".bmp", ".jp2"
// (".j2k" for a bare code stream); ".tif" for anything else.
std::string ImageFileExtensionOf(const void* Bytes, int64_t Count);

}  // namespace orbenta
