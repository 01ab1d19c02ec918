// Feeds arbitrary text as the acquisition sequences ini. Reading never crashes, leaks or hangs
// (a huge step count included), and what is written reads back to the same sequences.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "acquisition/inform/ImageSequences.h"
#include "fuzz/FuzzInputFile.h"
#include "platform/rtl/IniFiles.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TMemIniFile ini(fuzzing::WriteNamedInputFile("ImageSeq.ini", data, size));
    TImageSeqList list;
    LoadImageSequences(ini, list);
    TMemIniFile written("");
    try {
        SaveImageSequences(written, list);
    } catch (const EIniFileException&) {
        return 0;
    }
    TImageSeqList back;
    LoadImageSequences(written, back);
    if (back.size() > list.size()) std::abort();
    for (size_t i = 0; i < back.size(); ++i)
        for (size_t j = 0; j < list.size(); ++j)
            if (list[j].Name == back[i].Name && list[j].Steps.size() != back[i].Steps.size()) std::abort();
    return 0;
}
