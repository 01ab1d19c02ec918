/*
 * Builds a patient's folder path from its parts, refusing a name that would lead to another folder
 * level; for example "/data", 3 and "17" give "/data/3/17".
 */
#include "foundation/util/PatientFolders.h"

#include "platform/rtl/SysUtils.h"

namespace orbenta {

bool IsPlainFileName(std::string_view Name)
{
    // A NUL is refused because C file calls would end the path there.
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string_view::npos &&
           Name.find('\0') == std::string_view::npos;
}

std::string PatientFolderOf(const std::string& DataFolder, int32_t ClinicId, const std::string& PatientFolderName)
{
    if (DataFolder.empty() || !IsPlainFileName(PatientFolderName)) return {};
    return IncludeTrailingPathDelimiter(DataFolder) + std::to_string(ClinicId) + "/" + PatientFolderName;
}

}  // namespace orbenta
