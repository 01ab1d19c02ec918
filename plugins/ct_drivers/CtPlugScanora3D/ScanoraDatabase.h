// The Scanora vendor database: its tables "PIDB_*" read through an ODBC session, each row turned
// into an image entry whose file is looked up in the Scanora files folder. Rows come from a
// database every workstation may change: a row's folder must stay inside the files folder and a
// file must be a regular one there, else the entry has no file.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "storage/odbc/OdbcSession.h"

namespace orbenta::CtPlugin {

inline constexpr const char* ScanoraVolumeModality = "CBCT_volume";

struct TScanoraImage {
    TDateTime ImageTime = 0;
    std::string DicomImageUid;
    std::string ImageGuid;
    std::string DicomSeriesUid;
    std::string DicomStudyUid;
    std::string Modality;
    std::string File;    // full path; empty when not found
    std::string Folder;  // the folder of the image's files
    int64_t FileSize = 0;
};

// An owning list of images.
class TScanoraImages {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const TScanoraImage& Item(int Index) const { return items_.at(static_cast<size_t>(Index)); }
    void Clear() { items_.clear(); }
    void Add(TScanoraImage Image) { items_.push_back(std::move(Image)); }
    void Delete(int Index) { items_.erase(items_.begin() + Index); }
    // The image with this GUID (exact comparison), else nullptr.
    const TScanoraImage* Find(const std::string& ImageGuid) const
    {
        for (const TScanoraImage& image : items_)
            if (image.ImageGuid == ImageGuid) return &image;
        return nullptr;
    }

private:
    std::vector<TScanoraImage> items_;
};

// The folder of a row's files: FilesRoot joined with MediaSubDirectory ("\" or "/" separated).
// Empty when the sub-folder is absolute or climbs out with "..".
std::string ScanoraImageFolder(const std::string& FilesRoot, const std::string& MediaSubDirectory);
// The first regular file (not a link) of Folder named "ImageFile_<ImageGuid>_*" with Extension
// (".Tif", ".Png"; letter case ignored); empty when there is none or the GUID could name other files.
std::string FindScanoraImageFile(const std::string& Folder, const std::string& ImageGuid, const std::string& Extension);
// A database time text ("yyyy-mm-dd hh:nn:ss[.fff]") as a date and time; 0 when it is not one.
TDateTime ScanoraTime(const std::string& Text);

// One result row turned into an entry (row-to-recording and row-to-image mapping): with
// LookForPng the PNG of the image is taken when it has no TIFF.
TScanoraImage ScanoraImageFromRow(const odbc::TOdbcRows& Rows, size_t Row, const std::string& FilesRoot, bool LookForPng);

class TScanoraDatabase {
public:
    explicit TScanoraDatabase(odbc::IOdbcSession& Session) : session_(Session) {}

    // The files folder the database names as its default media, without trailing delimiter;
    // empty when it names none.
    std::string FilesRoot();
    // The patient's volumes.
    odbc::TOdbcRows VolumeRows(const std::string& PatientId);
    // All the patient's images, the newest first.
    odbc::TOdbcRows ImageRows(const std::string& PatientId);

private:
    odbc::IOdbcSession& session_;
};

}  // namespace orbenta::CtPlugin
