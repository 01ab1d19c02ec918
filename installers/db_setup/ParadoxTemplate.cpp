#include "installers/db_setup/ParadoxTemplate.h"

#include <filesystem>

#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

using T = TParadoxFieldType;

TParadoxField A(const char* Name, int Length) { return {Name, T::Alpha, Length}; }
TParadoxField I(const char* Name) { return {Name, T::LongInt, 0}; }
TParadoxField S(const char* Name) { return {Name, T::ShortInt, 0}; }
TParadoxField N(const char* Name) { return {Name, T::Number, 0}; }
TParadoxField TS(const char* Name) { return {Name, T::Timestamp, 0}; }
TParadoxField AI(const char* Name) { return {Name, T::AutoInc, 0}; }
TParadoxField M(const char* Name, int Kept) { return {Name, T::Memo, Kept}; }
TParadoxField B(const char* Name, int Kept) { return {Name, T::Blob, Kept}; }
TParadoxField G(const char* Name, int Kept) { return {Name, T::Graphic, Kept}; }

// The spare fields every table of the archive ends with.
std::vector<TParadoxField> WithSpareFields(std::vector<TParadoxField> Fields, bool Longints = true)
{
    if (Longints) {
        Fields.push_back(I("Longint1"));
        Fields.push_back(I("Longint2"));
    }
    Fields.push_back(A("String1", 200));
    Fields.push_back(A("String2", 200));
    Fields.push_back(B("Blob1", 10));
    Fields.push_back(B("Blob2", 10));
    return Fields;
}

bool IsParadoxDataFile(const std::filesystem::path& Path)
{
    const std::string extension = Path.extension().string();
    return extension.size() == 3 && extension[0] == '.' && (extension[1] == 'd' || extension[1] == 'D') &&
           (extension[2] == 'b' || extension[2] == 'B');
}

}  // namespace

const std::vector<TParadoxTableDef>& ParadoxTemplateTables()
{
    static const std::vector<TParadoxTableDef> tables = {
        {"obdent", 1,
         WithSpareFields({I("DentistID"), A("Name", 180), A("Description", 80), A("Street", 80), A("Zip", 40),
                          A("City", 40), A("Country", 20), A("Telephone", 30), A("Fax", 30), A("Email", 30),
                          I("PatientCounter"), B("Ext", 10), B("TransportLog", 10), A("DatabasePath", 255)})},
        {"obpat", 2,
         WithSpareFields({I("DentistID"), A("PatientID", 30), A("SrcPatientID", 30), A("Sofinumber", 30),
                          A("First Name", 40), A("Last Name", 40), A("Street", 40), A("ZIP", 16), A("City", 40),
                          A("Country", 40), A("Telephone", 40), A("Fax", 40), A("Email", 255), TS("Birth Date"),
                          A("Gender", 2), M("Notes", 138), S("Photo DB"), B("Ext", 138), TS("Created Date"),
                          TS("Changed Date"), I("PhotoCounter"), A("NameSortField", 200)})},
        {"obinfo", 3,
         WithSpareFields({I("DentistID"), A("PatientID", 30), A("PhotoID", 20), M("Notes", 138), A("Position", 80),
                          A("Diagnose", 80), B("Ext", 138), S("Photo DB"), TS("Created Date"), TS("Changed Date"),
                          I("Flags")})},
        {"obacqprof", 1, {A("ProfileID", 40), B("ProfileData", 11)}},
        {"obdrivercfg", 1, {A("DriverCfgID", 40), B("DriverCfgData", 11), A("DriverID", 40), A("DriverPkgFn", 40)}},
        {"obDriverpkgcfg", 1, {A("DriverPkgCfgID", 40), B("DriverPkgData", 11)}},
        {"obglobalcfg", 1,
         {A("GlobalCfgID", 40), A("UserID", 40), A("ComputerID", 40), A("ShortValue", 255), B("LongValue", 11)}},
        {"OBMANGRS", 2, {AI("Counter"), A("ManagerName", 80), M("Notes", 210)}},
        {"OBMANITM", 2, {I("DentistID"), AI("Counter"), I("ManagerID"), M("Notes", 210)}},
        {"obrecvd", 3,
         {I("ManagerID"), AI("Counter"), TS("ReceivedDate"), I("DentistID"), A("PatientID", 30), A("PhotoID", 20),
          M("Notes", 210)}},
        {"OBPrintProfList", 1, {AI("ProfileID"), A("ProfileName", 80), A("PrinterDescription", 128), I("Orientation")}},
        {"OBPrintProfData", 2,
         {I("ProfileID"), AI("SlotID"), I("SlotType"), I("Flags"), I("Index"), A("Caption", 200), A("Parameter1", 200),
          A("Parameter2", 200), N("Left"), N("Top"), N("Right"), N("Bottom")}},
        {"OBSystem", 2, {I("SystemID"), A("SystemParameter", 200), B("SystemData", 11)}},
        {"OBWorkstList", 2, {AI("WorkstationID"), A("WorkstationName", 40), A("Description", 80)}},
        {"OBWorkstData", 2,
         {I("WorkstationID"), TS("TimeStamp"), I("CurDentistID"), A("CurPatientID", 30), A("CurPatientDesc", 200)}},
    };
    return tables;
}

TParadoxTableDef ParadoxPhotoTable(const std::string& Name)
{
    return {Name, 4,
            WithSpareFields({I("DentistID"), A("PatientID", 30), A("PhotoID", 20), S("PhotoIndex"), TS("CreatedDate"),
                             B("Ext", 138), S("BitmapType"), G("Bitmap", 10)})};
}

std::string ParadoxPhotoTableName(int Index, int Count)
{
    return Count <= kParadoxTemplatePhotoTables ? Format("ob%0.2d00", Index) : Format("ob%0.4d", Index);
}

int CountParadoxPhotoTables(const std::string& Folder)
{
    int files = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= 3 && (name[0] == 'o' || name[0] == 'O') && (name[1] == 'b' || name[1] == 'B') &&
            name[2] >= '0' && name[2] <= '9' && IsParadoxDataFile(entry.path()))
            ++files;
    }
    return (files + 5) / 10 * 10;
}

void WriteParadoxTemplate(const std::string& Folder)
{
    for (const TParadoxTableDef& table : ParadoxTemplateTables()) WriteParadoxTable(Folder, table);
    for (int i = 0; i < kParadoxTemplatePhotoTables; ++i)
        WriteParadoxTable(Folder, ParadoxPhotoTable(ParadoxPhotoTableName(i, kParadoxTemplatePhotoTables)));
}

}  // namespace orbenta
