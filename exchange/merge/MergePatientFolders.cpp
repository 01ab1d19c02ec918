/*
 * Checks the names a merge uses for patient folders and builds the folder paths from them. A name
 * is tested as text first, and the finished path is then compared with what it resolves to on
 * disk, since a link can lead elsewhere even under a valid name.
 */
#include "exchange/merge/MergePatientFolders.h"

#include <filesystem>
#include <system_error>

#include "foundation/util/PatientFolders.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

bool IsPlainMergeName(const std::string& Name)
{
    if (Name.empty() || Name == "." || Name == "..") return false;
    for (const char c : Name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

}  // namespace

bool IsValidMergePatientId(const std::string& Id)
{
    // Tests the converted name too, because the conversion could itself yield a name that is
    // refused.
    return IsPlainMergeName(Id) && IsPlainMergeName(MakeFileNameSafe(Id));
}

void CheckMergePatientId(const std::string& Id)
{
    if (!IsValidMergePatientId(Id)) throw Exception(Format("Invalid patient ID for a merge: '%s'", Id));
}

std::string MergePatientFolder(const std::string& FdbPath, int32_t ClinicID, const std::string& FolderName)
{
    namespace fs = std::filesystem;
    CheckMergePatientId(FolderName);
    const std::string named = PatientFolderOf(FdbPath, ClinicID, FolderName);
    if (named.empty()) throw Exception(Format("Invalid patient ID for a merge: '%s'", FolderName));
    const fs::path folder(named);
    const fs::path clinic = folder.parent_path();
    std::error_code error;
    const fs::path canonicalClinic = fs::weakly_canonical(clinic, error);
    // The folder need not exist: weakly_canonical resolves the part that does. The file name is
    // compared as well, since a link from folder 12 to its neighbour 15 keeps the parent but ends
    // in 15.
    const fs::path canonicalFolder = error ? fs::path() : fs::weakly_canonical(folder, error);
    // A link in place of the patient's folder could point anywhere: it must stay in the clinic.
    if (error || canonicalFolder.parent_path() != canonicalClinic || canonicalFolder.filename() != folder.filename())
        throw Exception(Format("Patient folder is not below the clinic folder: %s", folder.string()));
    return folder.string();
}

}  // namespace orbenta
