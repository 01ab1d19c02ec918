// Feeds arbitrary text as NNTScan.ini to the NewTom module's list of scanner configurations.
// Every input must end in a list that starts with item 0 and holds at most ten items, each
// "<n>: <scanner>" with n rising, never in a crash, a leak or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plugins/xray_modules/MxSensNewTom/NntScanConfigs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orbenta;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> items = MxSensNewTom::NntScanConfigItems(TMemIniFile("NNTScan.ini", text));
    if (items.empty() || items.size() > 10 || !items[0].starts_with("0: ")) std::abort();
    int previous = -1;
    for (const std::string& item : items) {
        const int number = item[0] - '0';
        if (number <= previous || number > 9 || item.compare(1, 2, ": ") != 0) std::abort();
        previous = number;
    }
    return 0;
}
