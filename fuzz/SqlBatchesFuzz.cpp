// Feeds arbitrary text to the splitter of SQL Server scripts into batches: never a crash, no
// blank batch, and the batches joined again with "GO" lines between them split into the same
// batches (a separator is found only where no string, name or comment is open; the last batch
// may end inside one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "installers/db_setup/MsSqlScriptBatches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    const std::vector<std::string> batches = orbenta::SplitSqlBatches(text);
    std::string joined;
    for (const std::string& batch : batches) {
        if (batch.find_first_not_of(" \t\r\n\f\v") == std::string::npos) abort();
        if (!joined.empty()) joined += "\nGO\n";
        joined += batch;
    }
    if (orbenta::SplitSqlBatches(joined) != batches) abort();
    return 0;
}
