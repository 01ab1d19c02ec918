// A scripted fake of the RSV HD sensor-box SDK, built twice: as librsvhd.so (with
// RSVHD_SetOldProtocol) and, with FAKE_RSVUSB, as librsvusb.so (with the six entries only that
// SDK has). The script (file named by OB_FAKE_RSVHD_SCRIPT, read again at every open) holds, one
// a line:
//   open <code>                       the answer of RSVHD_OpenDevice (default 0)
//   command <code>                    the answer of RSVHD_Command (default 0)
//   status <module> [<image> <expo>]  the next status of the box; the last one repeats
//   image <width> <height>            RSVHD_GetImage writes the asymmetric picture as an 8-bit BMP
//   getimage <code>                   the answer of RSVHD_GetImage (default 0)
//   box <revision hex> <6 serial bytes hex>
//   boxerror <code>
//   sensor <size> <type> <width> <height> <reseller>
// Every call is appended to the file named by OB_FAKE_RSVHD_LOG, when set.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fakesdk/FakeImages.h"

// C linkage keeps the plain function name for a lookup by name, and default visibility exports it
// even when the build hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The initial values are the answers for whatever a script leaves out. An entry in Statuses holds
// the module, image and exposure bytes in the order in which GetStatus hands them out.
struct TScript {
    int32_t Open = 0;
    int32_t Command = 0;
    std::vector<std::array<uint8_t, 3>> Statuses;
    int32_t Width = 35;
    int32_t Height = 25;
    int32_t GetImage = 0;
    uint16_t Revision = 0x0321;
    std::array<uint8_t, 6> Serial{1, 2, 0xAB, 4, 5, 6};
    int32_t BoxError = 0;
    int32_t SensorSize = 1250;
    int32_t SensorType = 1;
    int32_t SensorWidth = 1300;
    int32_t SensorHeight = 1706;
    std::string Reseller = "Fake reseller";
};

TScript Script;
// Index of the status to hand out next; it stops at the size of the list, which GetStatus reads as
// "repeat the last one".
size_t NextStatus = 0;

// Opens and closes the log at each call, so a line is in the file before the SDK function returns
// and a test can read it while the library is still loaded.
void Record(const std::string& Line)
{
    if (const char* log = std::getenv("OB_FAKE_RSVHD_LOG"); log != nullptr && *log != '\0') {
        std::ofstream out(log, std::ios::app);
        out << Line << '\n';
    }
}

// Resets everything first, so nothing of an earlier script survives a new open. A missing variable
// or an unreadable file leaves the defaults. Blank lines and unknown words are skipped without an
// error.
void ReadScript()
{
    Script = {};
    NextStatus = 0;
    const char* file = std::getenv("OB_FAKE_RSVHD_SCRIPT");
    if (file == nullptr || *file == '\0') return;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        if (kind == "open") {
            words >> Script.Open;
        } else if (kind == "command") {
            words >> Script.Command;
        } else if (kind == "status") {
            // Read as int because a stream takes a uint8_t for a character: "6" would arrive as
            // 54. Image and exposure stay 0 when the line leaves them out.
            int module = 0, image = 0, exposition = 0;
            words >> module >> image >> exposition;
            Script.Statuses.push_back({static_cast<uint8_t>(module), static_cast<uint8_t>(image),
                                       static_cast<uint8_t>(exposition)});
        } else if (kind == "image") {
            words >> Script.Width >> Script.Height;
        } else if (kind == "getimage") {
            words >> Script.GetImage;
        } else if (kind == "box") {
            std::string revision;
            words >> revision;
            Script.Revision = static_cast<uint16_t>(std::strtoul(revision.c_str(), nullptr, 16));
            // A byte missing at the end of the line becomes 0, not the default, as empty text
            // converts to 0.
            for (uint8_t& byte : Script.Serial) {
                std::string text;
                words >> text;
                byte = static_cast<uint8_t>(std::strtoul(text.c_str(), nullptr, 16));
            }
        } else if (kind == "boxerror") {
            words >> Script.BoxError;
        } else if (kind == "sensor") {
            words >> Script.SensorSize >> Script.SensorType >> Script.SensorWidth >> Script.SensorHeight;
            // Takes the rest of the line, so that the reseller's name may contain spaces.
            std::getline(words >> std::ws, Script.Reseller);
        }
    }
}

// Copies bytewise because the fields lie at unaligned offsets such as 5; the byte order is the
// machine's own.
void Put32(uint8_t* Block, size_t At, int32_t Value) { std::memcpy(Block + At, &Value, 4); }

}  // namespace

FAKE_EXPORT int32_t RSVHD_OpenDevice(int32_t Port)
{
    ReadScript();
    Record("OpenDevice " + std::to_string(Port));
    return Script.Open;
}

FAKE_EXPORT int32_t RSVHD_CloseDevice()
{
    Record("CloseDevice");
    return 0;
}

FAKE_EXPORT int32_t RSVHD_Command(int32_t Command, int32_t Port, int32_t Retries)
{
    Record("Command " + std::to_string(Command) + " " + std::to_string(Port) + " " + std::to_string(Retries));
    // This command starts the status list over, so the scripted sequence can be played again
    // without a new open. It happens even when the script makes the command fail. In the log the
    // number is decimal: "Command 32".
    if (Command == 0x20) NextStatus = 0;
    return Script.Command;
}

// With two scripted statuses, successive calls give the first, the second and then the second
// again. The caller's buffer must hold 3 bytes. The call succeeds whatever the script says.
FAKE_EXPORT int32_t RSVHD_GetStatus(uint8_t* Status, int32_t, int32_t)
{
    std::array<uint8_t, 3> status{17, 0, 0};
    if (!Script.Statuses.empty()) {
        status = Script.Statuses[NextStatus < Script.Statuses.size() ? NextStatus : Script.Statuses.size() - 1];
        if (NextStatus < Script.Statuses.size()) ++NextStatus;
    }
    std::memcpy(Status, status.data(), 3);
    Record("GetStatus " + std::to_string(status[0]));
    return 0;
}

FAKE_EXPORT int32_t RSVHD_GetImage(const char* FileName, int32_t, int32_t, int32_t Reserved)
{
    Record(std::string("GetImage ") + std::to_string(Reserved));
    // A scripted failure returns before the file is touched, so no image file is written.
    if (Script.GetImage != 0) return Script.GetImage;
    const std::vector<uint8_t> bmp =
        orbenta::fakesdk::FakeBmp8(orbenta::fakesdk::FakeRaw16(Script.Width, Script.Height), Script.Width, Script.Height);
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    return out ? 0 : -106;
}

// Fills 8 bytes: the revision in 0 and 1, in the machine's byte order, and the serial number in 2
// to 7. On a scripted error the buffer stays untouched.
FAKE_EXPORT int32_t RSVHD_GetInfoModuleComplete(uint8_t* Info, int32_t, int32_t, int32_t)
{
    Record("GetInfoModuleComplete");
    if (Script.BoxError != 0) return Script.BoxError;
    std::memcpy(Info, &Script.Revision, 2);
    std::memcpy(Info + 2, Script.Serial.data(), 6);
    return 0;
}

// Writes single fields up to offset 322, so the buffer needs at least 323 bytes; bytes between the
// fields keep what the caller had there.
FAKE_EXPORT int32_t RSVHD_GetInfoSensorComplete(uint8_t* Info, int32_t, int32_t, int32_t)
{
    Record("GetInfoSensorComplete");
    const uint8_t serial[5] = {0x10, 0x20, 0x30, 0x40, 0x5F};
    std::memcpy(Info, serial, 5);
    Put32(Info, 5, Script.SensorSize);
    Info[9] = static_cast<uint8_t>(Script.SensorType);
    Put32(Info, 10, Script.SensorWidth);
    Put32(Info, 14, Script.SensorHeight);
    // Two bytes per pixel: the default sensor gives 1300 x 1706 x 2 = 4,435,600.
    Put32(Info, 18, Script.SensorWidth * Script.SensorHeight * 2);
    Put32(Info, 22, 42);
    // The limit of 128 keeps a long name from running into the next field, which starts at 26 +
    // 128 = 154. No terminating zero is written.
    std::memcpy(Info + 26, Script.Reseller.c_str(), std::min<size_t>(Script.Reseller.size(), 128));
    std::memcpy(Info + 154, "Fake end user", 13);
    Put32(Info, 282, 20240101);
    Put32(Info, 302, 20240202);
    Info[322] = 7;
    return 0;
}

#ifdef FAKE_RSVUSB
// These six exist so that their names can be found in the library; they answer 0 and write nothing
// to the log.
FAKE_EXPORT int32_t RSVHD_GetListDevice() { return 0; }
FAKE_EXPORT int32_t RSVHD_InitDevice() { return 0; }
FAKE_EXPORT int32_t RSVHD_Sequence() { return 0; }
FAKE_EXPORT int32_t RSVHD_FreeDevice() { return 0; }
FAKE_EXPORT int32_t RSVHD_SetInfoSensorComplete() { return 0; }
FAKE_EXPORT int32_t RSVHD_SetInfoModuleComplete() { return 0; }
#else
// Logs the value, so a test can see which protocol was chosen; the fake's other answers do not
// depend on it.
FAKE_EXPORT int32_t RSVHD_SetOldProtocol(int32_t Value)
{
    Record("SetOldProtocol " + std::to_string(Value));
    return 0;
}
#endif
