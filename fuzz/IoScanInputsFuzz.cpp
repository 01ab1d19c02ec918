// Feeds arbitrary bytes to the two readers of what the scanner program sends and leaves: the first
// byte chooses a UDP event datagram (even) or an order file of a case folder (odd). A datagram
// gives an event or a report, never both, and an event holds only the members its command names;
// an order file gives a date or 0 and never raises.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "links/ioscan/IoScanEvents.h"
#include "links/ioscan/IoScanLocal.h"

using namespace orbenta;

namespace {

// One file of this process for the order texts.
const std::string& IoScanFuzzOrderFile()
{
    static const std::string name = [] {
        std::string pattern = "/tmp/ob-fuzz-ioscan-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) std::abort();
        ::close(fd);
        std::atexit([] { ::unlink(IoScanFuzzOrderFile().c_str()); });
        return pattern;
    }();
    return name;
}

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

void CheckIoScanOrderFile(std::string_view Bytes)
{
    const std::string& file = IoScanFuzzOrderFile();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) std::abort();
    std::fwrite(Bytes.data(), 1, Bytes.size(), out);
    std::fclose(out);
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
        CheckIoScanOrderFile(bytes);
    return 0;
}
