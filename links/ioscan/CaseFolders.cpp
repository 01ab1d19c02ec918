/*
 * Collects a patient's scanner cases from disk, orders them and offers them as lines for a list.
 * Load reads the subfolders, keeps those with an order file and sorts them; FillStrings then turns
 * them into text. The lines point at folders that cases_ owns, so they must be filled again after
 * Clear or Load.
 */
#include "links/ioscan/CaseFolders.h"

#include <algorithm>
#include <filesystem>

#include "links/ioscan/IoScanLocal.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

void TCaseFolders::Add(const std::string& Name, const std::string& Path, TDateTime Date)
{
    cases_.push_back(std::make_unique<TCaseFolder>(Name, Path, Date));
}

void TCaseFolders::Sort()
{
    std::stable_sort(cases_.begin(), cases_.end(),
                     [](const std::unique_ptr<TCaseFolder>& A, const std::unique_ptr<TCaseFolder>& B) {
                         // Dated and undated cases are separated first, so the later tests compare
                         // two of the same kind and the order stays consistent.
                         if ((A->Date == 0) != (B->Date == 0)) return A->Date != 0;
                         if (A->Date != 0) return A->Date > B->Date;
                         return CompareText(A->Name, B->Name) < 0;
                     });
}

void TCaseFolders::FillStrings(TStringList& Lines) const
{
    Lines.Clear();
    const TFormatSettings settings = ProgramFormatSettings();
    for (const std::unique_ptr<TCaseFolder>& folder : cases_) {
        // "c": the short date, then the long time unless it is midnight.
        const std::string line = folder->Date != 0 ? FormatDateTime("c", folder->Date, settings) : folder->Name;
        Lines.AddObject(line, folder.get());
    }
}

void TCaseFolders::Load(const std::string& CaseRoot)
{
    Clear();
    std::error_code error;
    for (std::filesystem::directory_iterator it(CaseRoot, error), end; !error && it != end; it.increment(error)) {
        // A separate error code, so that one unreadable entry is skipped without ending the
        // listing.
        std::error_code kind;
        if (!it->is_directory(kind)) continue;
        const std::string path = it->path().string();
        const std::string orderFile = TIoScanLocal::FindOrderFile(path);
        if (orderFile.empty()) continue;
        Add(it->path().filename().string(), path, TIoScanLocal::ReadOrderDateTime(orderFile));
    }
    Sort();
}

}  // namespace orbenta
