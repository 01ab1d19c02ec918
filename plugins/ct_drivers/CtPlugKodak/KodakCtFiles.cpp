/*
 * Parses the reconstruction's folder list and tells from file and archive entry names what a
 * recording holds.
 */
#include "plugins/ct_drivers/CtPlugKodak/KodakCtFiles.h"

#include <filesystem>

#include "foundation/util/ZipSupport.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::CtPlugin {

std::vector<std::string> SplitResultFolders(const std::string& List)
{
    std::vector<std::string> folders;
    size_t start = 0;
    while (start <= List.size()) {
        // The end of the list closes the last part. For "A;B/" the parts end at 1 and 4, and start
        // becomes 5, past the size, which ends the loop.
        const size_t end = std::min(List.find(';', start), List.size());
        std::string part = Trim(List.substr(start, end - start));
        while (part.size() > 1 && part.back() == '/') part = Trim(part.substr(0, part.size() - 1));
        if (!part.empty()) folders.push_back(part);
        start = end + 1;
    }
    return folders;
}

std::string FirstArchiveEntryName(const std::string& ZipName)
{
    const TZipEntries& zip = LibZip();
    int error = 0;
    zip_t* archive = zip.Open(ZipName.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) return {};
    std::string name;
    if (zip.GetNumEntries(archive, 0) > 0) {
        zip_stat_t st;
        if (zip.StatIndex(archive, 0, 0, &st) == 0 && (st.valid & ZIP_STAT_NAME) != 0 && st.name != nullptr)
            name = st.name;
    }
    // Closes the archive without writing to it.
    zip.Discard(archive);
    return name;
}

bool IsSurfaceModelFile(const std::string& FileName)
{
    const std::string name = LowerCase(std::filesystem::path(FileName).filename().string());
    return name == "model.dcm" || name == "restore.dcm";
}

}  // namespace orbenta::CtPlugin
