/*
 * Builds and reads the files through which scan jobs and finished images pass between this program
 * and VistaScan Easy. Going out, a job is composed as ini text, given the next free file name and
 * written in one step. Coming back, the running job's image folder is read, its descriptions are
 * listed once they have settled, and each gives pixel size, geometry and time. TDetectedImages
 * holds the only lasting state here, the names and times already handled; the other functions work
 * on their arguments and the file system.
 */
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanEasyFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqDuerr {
namespace {

namespace fs = std::filesystem;

constexpr const char* ImageInfo = "ImageInfo";

}  // namespace

// JobFolder must already end in a delimiter, as it is joined to the name directly. The number has
// at least three digits: 1 gives VSJob001.ini and 1000 gives VSJob1000.ini. Nothing reserves the
// name, so two calls without a write between them return the same one.
std::string NextJobFileName(const std::string& JobFolder)
{
    for (int32_t number = 1;; ++number) {
        const std::string name = Format("%sVSJob%0.3d.ini", JobFolder.c_str(), number);
        std::error_code ec;
        if (!fs::exists(name, ec)) return name;
    }
}

std::string ScanJobText(const TVistaScanJob& Job)
{
    using ObDrvAcqBase::ExchangeIniValue;
    TMemIniFile ini("", "");
    // The key is left out when no device is chosen, so the job then names only a device type.
    if (!Job.DeviceUid.empty()) ini.WriteString("Parameter", "DeviceUid", ExchangeIniValue(Job.DeviceUid));
    ini.WriteString("Parameter", "DeviceType", ExchangeIniValue(Job.DeviceType));
    ini.WriteInteger("Parameter", "ScanMode", Job.ScanMode);
    ini.WriteString("Parameter", "IdentifierString", ExchangeIniValue(Job.IdentifierString));
    ini.WriteString("Parameter", "JobName", ExchangeIniValue(Job.JobName));
    ini.WriteString("AdditionalInformation", "PatientLastName", ExchangeIniValue(Job.PatientLastName));
    ini.WriteString("AdditionalInformation", "PatientFirstName", ExchangeIniValue(Job.PatientFirstName));
    ini.WriteString("AdditionalInformation", "PatientID", ExchangeIniValue(Job.PatientId));
    ini.WriteInteger("Parameter", "AutoClose", Job.AutoClose ? 1 : 0);
    ini.WriteInteger("Parameter", "CreateBMP", 0);
    ini.WriteInteger("Parameter", "CreatePNG", 0);
    // Only the raw image is requested; the BMP and PNG switches above are written as 0 instead of
    // being left out.
    ini.WriteInteger("Parameter", "CreateXYZ", 1);
    return ini.Text();
}

std::string CloseJobText(const std::string& IdentifierString)
{
    TMemIniFile ini("", "");
    ini.WriteString("parameter", "IdentifierString", ObDrvAcqBase::ExchangeIniValue(IdentifierString));
    ini.WriteString("command", "PreScanWindowControl", "CloseRequest");
    return ini.Text();
}

void WriteJobFile(const std::string& FileName, const std::string& Text) { WriteFileSafely(FileName, Text); }

bool RunningJobImageDir(const TCustomIniFile& Running, std::string& ImageDir)
{
    // Cleared before the check, so a false result never leaves the folder of an earlier job
    // behind. True with an empty folder is also possible, and callers have to tell the two apart.
    ImageDir.clear();
    if (!Running.SectionExists("Activejob")) return false;
    ImageDir = WithDelimiter(Running.ReadString("ActiveJob", "ImageDir", ""));
    return true;
}

void ReadPixelSize(const TCustomIniFile& Dat, double& ResX, double& ResY, void (*Log)(const std::string&))
{
    const std::string pixelSize = Dat.ReadString(ImageInfo, "Pixelsize", "");
    Log("Pixelsize: " + pixelSize);
    // "Pixelsize" wins over the other keys by being present, even if its text is no number and
    // gives 0. For example 25000 nanometres become 25 micrometres on both axes.
    if (Dat.ValueExists(ImageInfo, "Pixelsize")) {
        ResX = ResY = StrToFloatDef(pixelSize, 0) / 1000;
        return;
    }
    const std::string resX = Dat.ReadString(ImageInfo, "Res_X", "");
    const std::string resY = Dat.ReadString(ImageInfo, "Res_Y", "");
    Log("Res_X: " + resX);
    Log("Res_Y: " + resY);
    ResX = Dat.ValueExists(ImageInfo, "Res_X") ? StrToFloatDef(resX, 0) / 1000 : 0;
    ResY = Dat.ValueExists(ImageInfo, "Res_Y") ? StrToFloatDef(resY, 0) / 1000 : 0;
    if (ResX == 0 || ResY == 0 || !Dat.ValueExists(ImageInfo, "Used_projection_factor")) return;
    const std::string factorText = Dat.ReadString(ImageInfo, "Used_projection_factor", "");
    Log("Used_projection_factor: " + factorText);
    double factor = 0;
    if (!TryStrToFloat(Trim(factorText), factor))
        throw Exception(Format("Error applying the projection factor %s to the pixel size", factorText.c_str()));
    // With Res_X at 50000 and a factor of 1.25, 50 micrometres become 40. A factor of 0 is
    // skipped, as it would divide by zero.
    if (factor != 0) {
        ResX /= factor;
        ResY /= factor;
    }
}

void ReadImageGeometry(const TCustomIniFile& Dat, TVistaScanEasyImageData& Image, TDateTime Fallback)
{
    Image.Slot = Dat.ReadInteger(ImageInfo, "Slot", 0);
    Image.Width = Dat.ReadInteger(ImageInfo, "Pixel_X", 0);
    Image.Height = Dat.ReadInteger(ImageInfo, "Pixel_Y", 0);
    auto part = [&](const char* Key) {
        const int32_t value = Dat.ReadInteger(ImageInfo, Key, 0);
        // Clamped before narrowing: a month of 65537 would otherwise wrap to 1 and pass for
        // January, while 65535 is refused as a month and leads to Fallback.
        return static_cast<uint16_t>(std::clamp(value, 0, 65535));
    };
    TDateTime time = 0;
    Image.Time = TryEncodeDateTime(part("time_year"), part("time_month"), part("time_day"), part("time_h"),
                                   part("time_m"), part("time_s"), 0, time)
                     ? time
                     : Fallback;
}

bool TDetectedImages::IsNew(const std::string& FileName, int64_t Time) const
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const TEntry& E) { return E.FileName == FileName; });
    // Any difference in time counts as new, an older time included. The list stays unchanged;
    // Remember does the updating.
    return it == entries_.end() || it->Time != Time;
}

// Overwrites the stored time, so IsNew has to be asked before this call. Each name keeps a single
// entry.
bool TDetectedImages::Remember(const std::string& FileName, int64_t Time)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const TEntry& E) { return E.FileName == FileName; });
    if (it == entries_.end()) {
        entries_.push_back({FileName, Time});
        return false;
    }
    it->Time = Time;
    return true;
}

std::vector<TDetectedImages::TEntry> ReadyDescriptions(const std::string& Folder, int64_t Now)
{
    std::vector<TDetectedImages::TEntry> ready;
    std::error_code ec;
    // The error code keeps a missing or unreadable folder from throwing; the loop then ends with
    // what was found so far.
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (!SameText(path.extension().string(), ".dat")) continue;
        struct stat status {};
        // Only files of their own: no link leads the reading elsewhere.
        if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        const int64_t time = status.st_mtime;
        // A file touched within the last second may still be being written. With Now at 100, a
        // time of 99 is held back and 98 is ready; 102 is ready too, so a clock running ahead does
        // not block a file for long.
        if (std::llabs(Now - time) > 1) ready.push_back({path.string(), time});
    }
    // Directory order is unspecified, so sorting gives callers a repeatable order.
    std::sort(ready.begin(), ready.end(), [](const auto& A, const auto& B) { return A.FileName < B.FileName; });
    return ready;
}

std::string WithDelimiter(const std::string& Folder)
{
    // Empty stays empty because adding the delimiter would turn "no folder" into the root folder.
    return Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
}

std::string WithExtension(const std::string& FileName, const std::string& Extension)
{
    return fs::path(FileName).replace_extension(Extension).string();
}

}  // namespace orbenta::ObDrvAcqDuerr
