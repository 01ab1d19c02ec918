// Feeds arbitrary text to the reader of the import's folder history, as the settings ini of the
// import dialog hands it over: every input must end in a list, never in a crash, a leak or a hang.
// What reads must survive its own stored form: written again and read back it is the same list,
// and every stored value is one the ini form can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exchange/import/PathHistory.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"

using namespace orbenta;

namespace {

bool SameLists(const TPathHistoryList& A, const TPathHistoryList& B)
{
    if (A.Count() != B.Count()) return false;
    for (int32_t i = 0; i < A.Count(); ++i)
        if (A.Item(i).Caption != B.Item(i).Caption || A.Item(i).Path != B.Item(i).Path) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The whole input as one stored value.
    TPathHistoryItem item;
    if (ParsePathHistoryValue(std::string(text), item)) {
        TPathHistoryItem again;
        if (!ParsePathHistoryValue(PathHistoryValue(item), again) || again.Caption != item.Caption ||
            again.Path != item.Path)
            std::abort();
    }

    // The input as the settings ini.
    try {
        const TMemIniFile ini("importdlg.ini", text);
        TPathHistoryList history;
        history.LoadFromIni(ini);
        TMemIniFile stored("stored.ini", "");
        history.SaveToIni(stored);  // a refused value would raise here
        TPathHistoryList reread;
        reread.LoadFromIni(stored);
        if (!SameLists(history, reread)) std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
