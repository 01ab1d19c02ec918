#include "exchange/export/PaintFiles.h"

#include <cctype>

#include "exchange/export/PatientExportPages.h"
#include "foundation/util/RecordKeys.h"
#include "foundation/util/SystemFolders.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

std::string IniDate(TDateTime Value) { return Value == 0 ? std::string() : FormatDateTime("dd-mm-yyyy", Value); }

bool IsDrivePath(const std::string& Path)
{
    return Path.size() >= 2 && std::isalpha(static_cast<unsigned char>(Path[0])) != 0 && Path[1] == ':';
}

}  // namespace

std::string PaintFolderOf(const std::string& Setting)
{
    std::string folder = Setting;
    if (folder.empty() || IsDrivePath(folder)) folder = SystemFolderPath(TSystemFolder::Temp) + "/paint";
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string PaintFileStem(const TPhotoData& Photo) { return ExportFileNamePart(IdKeyToStr(Photo.ImageId)); }

void WritePatientInfoIni(const std::string& Path, const TPatientData& Patient)
{
    TIniFile ini(Path);
    ini.WriteString("Patient", "Id", Patient.PatientSrcID);
    ini.WriteString("Patient", "FirstName", Patient.FirstName);
    ini.WriteString("Patient", "LastName", Patient.LastName);
    ini.WriteString("Patient", "BirthDate", IniDate(Patient.BirthDate));
    ini.WriteString("Patient", "Gender", Patient.Gender);
}

void WriteImageInfoIni(const std::string& Path, const TPhotoData& Photo)
{
    TIniFile ini(Path);
    ini.WriteString("Image", "Id", PaintFileStem(Photo));
    ini.WriteString("Image", "FdiPosition", Photo.ToothCodes);
    ini.WriteString("Image", "CreateDate", IniDate(Photo.CreatedTime));
    ini.WriteInteger("Image", "Status", Photo.ImageStatus);
    ini.WriteString("Image", "Doctor", Photo.Doctor);
}

}  // namespace orbenta
