// The image-data tables of a Paradox database folder, found by counting: the files "ob*.db"
// whose third character is a digit, rounded to the nearest multiple of ten (a half to the even
// one). Up to 30 tables are named in steps of one hundred ("ob0000", "ob0100" ... "ob2900"),
// more one by one ("ob0000", "ob0001" ...).
#pragma once

#include <string>

namespace orbenta {

// The tables of the main folder and of a clinic's folder, as the backend names them.
inline constexpr const char* kParadoxClinicsTable = "obdent.DB";
inline constexpr const char* kParadoxPatientsTable = "obpat.DB";
inline constexpr const char* kParadoxInfoTable = "obinfo.DB";
inline constexpr const char* kParadoxWorkstationsTable = "ObWorkStList.DB";
inline constexpr const char* kParadoxWorkstationPatientsTable = "obworkstdata.DB";
inline constexpr const char* kParadoxPrintProfilesTable = "ObPrintProfList.DB";
inline constexpr const char* kParadoxPrintProfileItemsTable = "ObPrintProfData.DB";

// The most tables that are named in steps of one hundred.
inline constexpr int kParadoxHundredsNamedTables = 30;

// 0 for a folder that cannot be read.
int CountParadoxImageTables(const std::string& Folder);
// The name of table Number of a database with Count tables; with ".db" unless WithoutExtension.
std::string MakeParadoxTableName(int Number, int Count, bool WithoutExtension = true);

}  // namespace orbenta
