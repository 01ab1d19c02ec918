/*
 * Reads the patient's rows from the vendor's tables and finds the file on disk that belongs to
 * each. A row passes through three stages: its sub-folder is checked as text and joined to the
 * files root, the resulting folder is resolved on disk and compared with the real root, and only
 * then is it searched for the image. A row that fails at any stage still gives an entry, with an
 * empty File and size 0. The functions use error codes for disk access, so a missing folder is an
 * ordinary result.
 */
#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraDatabase.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/rtl/SysUtils.h"

namespace orbenta::CtPlugin {
namespace {

namespace fs = std::filesystem;

const char* const kFilesRootSql =
    "Select m.Directory from PIDB_Media as m left join PIDB_PARAM as p on m.MediaGuid=p.ParameterValue  where "
    "p.ParameterType='DefMedia'";
// The condition on se.modality also drops the rows without a series that the left joins would
// keep. Modality is not among the selected columns; ScanoraImageFromRow fills it in.
const char* const kVolumesSql =
    "Select i.ImageGuid,i.ImageTime,i.DICOMImageUID,se.DICOMSeriesUID,st.DICOMStudyUID,p.MediaSubDirectory from "
    "PIDB_Patient p left join PIDB_Study st on p.PatientGUID=st.PatientGUID left join PIDB_ImageSeries se on "
    "st.StudyGUID=se.StudyGUID left join PIDB_Image i on i.SeriesGUID=se.SeriesGUID where p.ThirdPartySwID=? and "
    "se.modality='CBCT_volume'";
const char* const kImagesSql =
    "Select i.ImageGuid,i.ImageTime,i.DICOMImageUID,se.DICOMSeriesUID,se.Modality,st.DICOMStudyUID,p.MediaSubDirectory "
    "from PIDB_Patient p left join PIDB_Study st on p.PatientGUID=st.PatientGUID left join PIDB_ImageSeries se on "
    "st.StudyGUID=se.StudyGUID left join PIDB_Image i on i.SeriesGUID=se.SeriesGUID where p.ThirdPartySwID=? order by "
    "i.ImageTime desc";

std::string Lower(std::string Text)
{
    // Taken as unsigned char because tolower is undefined for the negative values a plain char may
    // have, such as bytes of UTF-8 letters.
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return Text;
}

// The last character is kept, so "/" stays "/" while "/data//" becomes "/data".
std::string WithoutTrailingDelimiters(std::string Path)
{
    while (Path.size() > 1 && (Path.back() == '/' || Path.back() == '\\')) Path.pop_back();
    return Path;
}

std::string Column(const odbc::TOdbcRows& Rows, size_t Row, const char* Name)
{
    return Rows.Text(Row, Rows.ColumnIndex(Name));
}

int64_t RegularFileSize(const std::string& File)
{
    std::error_code error;
    // Looks at the entry itself without following it, so a link has size 0 here.
    const auto status = fs::symlink_status(File, error);
    if (error || !fs::is_regular_file(status)) return 0;
    const auto size = fs::file_size(File, error);
    return error ? 0 : static_cast<int64_t>(size);
}

// A linked folder below the root could lead anywhere: the real folder must lie inside the real root.
bool InsideFilesRoot(const std::string& FilesRoot, const std::string& Folder)
{
    if (Folder.empty()) return false;
    std::error_code error;
    // canonical resolves links and needs an existing path; a missing root or folder therefore
    // counts as outside.
    const fs::path root = fs::canonical(ScanoraImageFolder(FilesRoot, ""), error);
    if (error) return false;
    const fs::path folder = fs::canonical(Folder, error);
    if (error) return false;
    // Compares whole path components, not characters: with root "/data/scan" the folder
    // "/data/scan2" differs at its last component, though its text begins with the root.
    const auto [end, ignored] = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
    return end == root.end();
}

}  // namespace

std::string ScanoraImageFolder(const std::string& FilesRoot, const std::string& MediaSubDirectory)
{
    if (FilesRoot.empty()) return {};
    std::string sub = MediaSubDirectory;
    // Must come before the checks, so that "\x" is seen as absolute and "a\..\b" splits into
    // components.
    std::replace(sub.begin(), sub.end(), '\\', '/');
    if (sub.find('\0') != std::string::npos || (!sub.empty() && sub.front() == '/') ||
        (sub.size() > 1 && sub[1] == ':'))
        return {};
    // Tests components, so a name such as "a..b" is allowed.
    for (const auto& part : fs::path(sub))
        if (part == "..") return {};
    std::string root = WithoutTrailingDelimiters(FilesRoot);
    std::replace(root.begin(), root.end(), '\\', '/');
    // "/srv/scan/" and "12\34\" give "/srv/scan/12/34"; an empty sub-folder gives the root itself,
    // which InsideFilesRoot relies on.
    return sub.empty() ? root : root + "/" + WithoutTrailingDelimiters(sub);
}

std::string FindScanoraImageFile(const std::string& Folder, const std::string& ImageGuid, const std::string& Extension)
{
    if (Folder.empty() || ImageGuid.empty() || ImageGuid.find_first_of("/\\*?[") != std::string::npos) return {};
    const std::string prefix = Lower("ImageFile_" + ImageGuid + "_");
    const std::string ending = Lower(Extension);
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string lower = Lower(name);
        if (lower.size() < prefix.size() + ending.size() || !lower.starts_with(prefix) || !lower.ends_with(ending)) continue;
        // A separate code: the loop stops on error, and one unreadable entry must not end the
        // search.
        std::error_code kind;
        if (!it->is_symlink(kind) && it->is_regular_file(kind)) found.push_back(it->path().string());
    }
    if (found.empty()) return {};
    // Directory order is unspecified, so the smallest path is taken to make the choice repeatable.
    // It is smallest as text: "_10.tif" comes before "_2.tif".
    return *std::min_element(found.begin(), found.end());
}

TDateTime ScanoraTime(const std::string& Text)
{
    std::string text = Trim(Text);
    if (const auto dot = text.find('.'); dot != std::string::npos) text.resize(dot);
    // The date fills indexes 0 to 9, so index 10 is the separator: "2021-03-04T10:20:30.123" is
    // read as "2021-03-04 10:20:30".
    if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
    TDateTime value = 0;
    return TryStrToDateTime(text, value) ? value : 0;
}

TScanoraImage ScanoraImageFromRow(const odbc::TOdbcRows& Rows, size_t Row, const std::string& FilesRoot, bool LookForPng)
{
    TScanoraImage image;
    image.ImageGuid = Column(Rows, Row, "ImageGuid");
    image.ImageTime = ScanoraTime(Column(Rows, Row, "ImageTime"));
    image.DicomImageUid = Column(Rows, Row, "DICOMImageUID");
    image.DicomSeriesUid = Column(Rows, Row, "DICOMSeriesUID");
    image.DicomStudyUid = Column(Rows, Row, "DICOMStudyUID");
    // The volume query returns no Modality column, so its rows are volumes by definition.
    image.Modality = Rows.ColumnIndex("Modality") >= 0 ? Column(Rows, Row, "Modality") : ScanoraVolumeModality;
    image.Folder = ScanoraImageFolder(FilesRoot, Column(Rows, Row, "MediaSubDirectory"));
    // The entry keeps its UIDs, time and folder text, but no file is looked for.
    if (!InsideFilesRoot(FilesRoot, image.Folder)) return image;
    image.File = FindScanoraImageFile(image.Folder, image.ImageGuid, ".Tif");
    if (image.File.empty() && LookForPng) image.File = FindScanoraImageFile(image.Folder, image.ImageGuid, ".Png");
    image.FileSize = image.File.empty() ? 0 : RegularFileSize(image.File);
    return image;
}

std::string TScanoraDatabase::FilesRoot()
{
    const odbc::TOdbcValue directory = session_.Query(kFilesRootSql).FirstValue("Directory");
    // No matching media row gives an empty root, for which ScanoraImageFolder returns no folder.
    return directory ? WithoutTrailingDelimiters(*directory) : std::string();
}

odbc::TOdbcRows TScanoraDatabase::VolumeRows(const std::string& PatientId)
{
    return session_.Query(kVolumesSql, {odbc::TOdbcParam(PatientId)});
}

odbc::TOdbcRows TScanoraDatabase::ImageRows(const std::string& PatientId)
{
    return session_.Query(kImagesSql, {odbc::TOdbcParam(PatientId)});
}

}  // namespace orbenta::CtPlugin
