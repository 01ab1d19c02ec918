// Feeds arbitrary bytes to the two readers of what the scanner program sends and leaves: the first
// byte chooses a UDP event datagram (even) or an order file of a case folder (odd). A datagram
// gives an event of a known kind or a report, never both, and reading the command alone reports no
// more than that; an order file gives a date or 0 and never raises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzInputFile.h"
#include "links/ioscan/IoScanEvents.h"
#include "links/ioscan/IoScanLocal.h"

using namespace orbenta;

namespace {

void CheckIoScanDatagram(std::string_view Bytes)
{
    const TIoScanDatagram datagram = ReadIoScanDatagram(Bytes, true);
    if (datagram.Event && !datagram.Error.empty()) __builtin_trap();
    if (!datagram.Error.empty() && datagram.Error.rfind("Error processing UDP event: ", 0) != 0) __builtin_trap();
    if (datagram.Event && static_cast<int>(datagram.Event->Kind) > 7) __builtin_trap();
    // Without building, no event and at most the same report about "cmd".
    const TIoScanDatagram commandOnly = ReadIoScanDatagram(Bytes, false);
    if (commandOnly.Event) __builtin_trap();
    if (datagram.Event && !commandOnly.Error.empty()) __builtin_trap();
}

void CheckIoScanOrderFile(const uint8_t* Data, size_t Size)
{
    // A regular file of its own: the reader refuses links.
    const std::string& file = fuzzing::WriteNamedInputFile("case_0000.inproject", Data, Size);
    const TDateTime date = TIoScanLocal::ReadOrderDateTime(file);
    if (date != date) __builtin_trap();  // NaN
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0)
        CheckIoScanDatagram(bytes);
    else
        CheckIoScanOrderFile(data + 1, size - 1);
    return 0;
}
