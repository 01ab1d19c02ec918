// Feeds arbitrary row values of the Romexis database (date, time and pixel size, separated by
// tabs) through the driver's reading of a recording row. Every input must end with a date and
// time or the driver's own error, and a read value must be a finite date between the first and
// the last day a four-digit year can name (days before 30 December 1899 count below zero).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "plugins/ct_drivers/CtPlugRomexis/RomexisRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    const size_t first = text.find('\t');
    const size_t second = first == std::string::npos ? std::string::npos : text.find('\t', first + 1);
    const std::string date = text.substr(0, first);
    const std::string time = first == std::string::npos ? std::string() : text.substr(first + 1, second - first - 1);
    const std::string pixel = second == std::string::npos ? std::string() : text.substr(second + 1);
    if (orbenta::CtPlugin::RomexisDescription(pixel).rfind("Romexis [", 0) != 0) std::abort();
    try {
        const orbenta::CtPlugin::TRomexisDateTime read = orbenta::CtPlugin::ReadRomexisDateTime(date, time);
        if (!std::isfinite(read.Value) || read.Value < -693594 || read.Value > 2958466) std::abort();
    } catch (const orbenta::Exception& e) {
        if (e.Message.rfind("Romexis: Error reading image date+time: ", 0) != 0) std::abort();
    }
    return 0;
}
