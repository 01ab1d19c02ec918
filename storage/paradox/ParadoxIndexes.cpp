#include "storage/paradox/ParadoxIndexes.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "storage/paradox/BdeUtils.h"
#include "storage/paradox/engine/ParadoxTable.h"

namespace orbenta {

namespace {

struct TIndexDefinition {
    const char* Table;  // the file name without extension, any letter case
    const char* Name;
    const char* Fields;
};

// Every index leads with the clinic where its rows are a clinic's, so that a range on the clinic
// works on it. Names and texts compare without regard to letter case, as the archive's language
// driver orders them.
const std::vector<TIndexDefinition>& IndexDefinitions()
{
    static const std::vector<TIndexDefinition> definitions = {
        {"obdent", "SortOnName", "Name;Description"},
        {"obpat", "SortOnPatID", "DentistID;PatientID"},
        {"obpat", "SortOnFName", "DentistID;First Name;Last Name"},
        {"obpat", "SortOnName", "DentistID;Last Name;First Name"},
        {"obpat", "SortOnBirthDate", "DentistID;Birth Date"},
        {"obpat", "SortOnChangedDate", "DentistID;Changed Date"},
        {"obpat", "SortOnSrcPatientID", "DentistID;SrcPatientID"},
        {"obpat", "SortOnPhotoDB", "DentistID;Photo DB"},
        {"obpat", "SortOnStatusIndex", "DentistID;Longint1"},
        {"obinfo", "SortOnDentCreatedStatus", "DentistID;Created Date;Longint2"},
        {"obinfo", "SortOnDentPocket", "DentistID;Longint1;PatientID"},
        {"obworkstlist", "SortOnWSName", "WorkstationName"},
    };
    return definitions;
}

}  // namespace

void OpenParadoxDataSet(TParadoxTable& Table)
{
    OpenDataSetChecked(Table);
    const std::string stem = std::filesystem::path(Table.DataFilePath()).stem().string();
    for (const TIndexDefinition& index : IndexDefinitions())
        if (SameText(stem, index.Table)) Table.AddIndex(index.Name, index.Fields, {true, false});
}

}  // namespace orbenta
