// Feeds arbitrary text to the readers of an X-ray device connection's settings as the database
// hands them over: the in-memory ini file over the settings column and the device's instance
// synchronisation, which renames the sections of another connection number. Every input must end
// in settings or an Exception, never in a crash, a leak or a hang; the ini text the reader writes
// must read back to the same sections and keys (written again, it may lose only the blank line
// that a first section without keys leaves at its start).
//
// The first four bytes are the connection number (little-endian) that the row gives the device
// before its settings; the device then takes the next number, as a renumbered connection does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/ObMemIniFile.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

namespace {

std::string Normalised(std::string_view Text)
{
    TObMemIniFile ini;
    ini.SetText(Text);
    return ini.GetText();
}

// Text is the ini file's own writing: it reads back to the same sections and keys.
bool ReadsBack(const std::string& Text)
{
    const std::string again = Normalised(Text);
    return (again == Text || "\r\n" + again == Text) && Normalised(again) == again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    uint32_t number = 0;
    std::memcpy(&number, data, 4);
    const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);

    if (!ReadsBack(Normalised(text))) __builtin_trap();

    try {
        TDbDeviceConnection device;
        device.SetConnectionID(static_cast<int32_t>(number));
        device.SetSettings(std::string(text));
        device.SetConnectionID(static_cast<int32_t>(number + 1));
        // Renumbering edits the text line by line (section headers and instance IDs only), so it
        // keeps every line: as many line breaks as before.
        const std::string& renumbered = device.Settings();
        if (std::count(renumbered.begin(), renumbered.end(), '\n') != std::count(text.begin(), text.end(), '\n')) {
            __builtin_trap();
        }
    } catch (const Exception&) {
    }
    return 0;
}
