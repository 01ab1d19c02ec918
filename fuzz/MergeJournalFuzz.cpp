// Feeds arbitrary bytes to the reader of the merge journal, as a damaged or planted file in the
// shared locks folder would reach it at the next start: every input must end in a journal or an
// Exception, never in a crash, a leak or a hang. A journal that was read is written and read
// again and must come back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "exchange/merge/MergeJournal.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    try {
        const TMergeJournal journal = ReadMergeJournalText(std::string_view(reinterpret_cast<const char*>(Data), Size));
        const std::string text = MergeJournalText(journal);
        if (MergeJournalText(ReadMergeJournalText(text)) != text) std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
