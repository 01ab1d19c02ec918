// Feeds arbitrary bytes, as the record the GIP SDK hands over with a grabbed image, to the record
// dump and to the reads of its type and pixel size. The record is always read as exactly its
// fixed size (a shorter input is padded with zeros, a longer one cut), from a block of exactly
// that size, so that a read past it is seen.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipRecords.h"

using namespace orbenta;
using namespace orbenta::ObDrvAcqKodak;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::vector<uint8_t> record(GipImageRecordSize, 0);
    std::memcpy(record.data(), Data, std::min(Size, record.size()));
    // The dump's lines go to a recording core, as in the program they go to the log.
    TCoreTestDouble core;
    DumpGipImage(record.data());
    (void)IsXrayImageType(GipImageType(record.data()));
    const TGipPixelSize size = GipPixelSize(record.data());
    (void)std::isfinite(size.Width + size.Height);
    for (const auto& line : core.Logs())
        if (line.Text.find('\0') != std::string::npos) std::abort();
    return 0;
}
