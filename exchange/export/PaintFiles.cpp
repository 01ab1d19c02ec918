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

namespace {

constexpr const char* PaintMarksSection = "Files";

std::string PaintMarksFile() { return SystemFolderPath(TSystemFolder::Temp) + "/PaintHandOver.ini"; }

}  // namespace

bool TPaintFilePatient::IsPatient(const TPatientData& Patient) const
{
    return ClinicId == Patient.DentistID && PatientId == Patient.PatientID;
}

void MarkPaintFiles(const std::vector<std::string>& Files, const TPaintFilePatient& Patient)
{
    TMemIniFile marks(PaintMarksFile());
    const std::string value = std::to_string(Patient.ClinicId) + "|" + Patient.PatientId + "|" + Patient.Caption;
    for (const std::string& file : Files) marks.WriteString(PaintMarksSection, file, value);
    marks.UpdateFile();
}

std::optional<TPaintFilePatient> PaintFilePatient(const std::string& File)
{
    const TIniFile marks(PaintMarksFile());
    const std::string value = marks.ReadString(PaintMarksSection, File, "");
    const size_t first = value.find('|');
    const size_t second = first == std::string::npos ? std::string::npos : value.find('|', first + 1);
    if (second == std::string::npos) return std::nullopt;
    TPaintFilePatient patient;
    try {
        patient.ClinicId = std::stoi(value.substr(0, first));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    patient.PatientId = value.substr(first + 1, second - first - 1);
    patient.Caption = value.substr(second + 1);
    return patient;
}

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
