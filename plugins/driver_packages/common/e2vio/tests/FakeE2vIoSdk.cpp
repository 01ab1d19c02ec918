// A scripted fake of the IO USB sensor SDK, built twice: with the prefix "RSV3" and with "XRay".
// The script (file named by OB_FAKE_E2VIO_SCRIPT, read again at every search) holds, one a line:
//   sensor <name> <type> <width> <height> <serial, 8 hex digits>   a connected sensor
//   params <nine values>                                             the sensor's own parameters
//   nocallback                                                       the device callback is refused
//   expose image [wait13 <n>]     the next arming gives an exposure: the device callback from the
//                                 fake's own thread, then the image (after n answers "not ready")
//   expose none                   no exposure
//   expose fail <code>            WaitForImage fails with the code
//   expose short                  the image buffer is two bytes shorter than the picture
//   expose unplug                 the plug callback reports the sensor unplugged
// Without a script: one large sensor "USB#1" of 12 x 8 pixels, serial 0012ABCD, images on every
// arming. The image is the asymmetric test picture in 15 bits. Every call is appended to the file
// named by OB_FAKE_E2VIO_LOG, when set.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/fakesdk/FakeImages.h"

// Plays the sensor's side of the SDK as a set of C functions over one global state, which holds a
// single open sensor at a time. A search reads the script, opening picks one of its sensors, and
// each arming takes the next scripted exposure and may start a thread that calls the registered
// callbacks. Waiting and reading then answer from that exposure. The thread shares only atomics
// with the callers and works on copies of the rest. Calls that end or replace an exposure join the
// thread first, so no callback arrives after they return.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#define FAKE_NAME2(Prefix, Name) Prefix##_##Name
// Two steps are needed because ## pastes its arguments unexpanded. Through FAKE_NAME1 the prefix
// is expanded first, so FAKE(ArmDevice) becomes RSV3_ArmDevice and not
// FAKE_E2VIO_PREFIX_ArmDevice.
#define FAKE_NAME1(Prefix, Name) FAKE_NAME2(Prefix, Name)
#define FAKE(Name) FAKE_NAME1(FAKE_E2VIO_PREFIX, Name)

namespace {

using TDeviceCallback = void (*)(int32_t, int32_t, int32_t);
using TPlugCallback = void (*)(const uint8_t*, int32_t);

struct TSensor {
    std::string Name;
    int32_t Type = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    uint32_t Serial = 0;
};

struct TExposure {
    std::string Kind = "image";
    int32_t Value = 0;
};

std::vector<TSensor> Sensors;
// The first 36 bytes of the SDK's parameter block: integration time at index 1, binning at 2,
// trigger level at 4, chain offset at 6 and gain at 8.
std::array<int32_t, 9> Parameters{0, 500, 0, 0, 100, 0, 0, 0, 0};
bool RefuseCallback = false;
std::vector<TExposure> Exposures;
size_t NextExposure = 0;
TExposure Current;
int32_t NotReadyLeft = 0;
// Set by failing calls and not cleared by successful ones, so it means something only right after
// a failure.
int32_t LastError = 0;
std::string LastErrorText;
// Points into Sensors, which a search rebuilds; the device has to be closed before the next
// search.
const TSensor* Open = nullptr;
// Set by the exposure thread and read by the thread that waits for the image, hence atomic, as are
// the two callbacks.
std::atomic<bool> ImageReady{false};
std::atomic<TDeviceCallback> DeviceCallback{nullptr};
std::atomic<TPlugCallback> PlugCallback{nullptr};
std::thread Exposer;

// Opens, appends and closes at each call, so a test reading the log finds complete lines while the
// library is still loaded.
void Record(const std::string& Line)
{
    if (const char* log = std::getenv("OB_FAKE_E2VIO_LOG"); log != nullptr && *log != '\0') {
        std::ofstream out(log, std::ios::app);
        out << Line << '\n';
    }
}

// Does nothing when no thread was started. It must not be reached from inside a callback, as that
// runs on the thread itself and a thread cannot join itself.
void JoinExposer()
{
    if (Exposer.joinable()) Exposer.join();
}

// Declared after Exposer, so it is destroyed first. Destroying a std::thread that is still
// joinable would end the whole program.
struct TJoinAtUnload {
    ~TJoinAtUnload() { JoinExposer(); }
} JoinAtUnload;

// Starts from the defaults each time, so parameters sent earlier and exposures not yet used are
// gone after a new search.
void ReadScript()
{
    Sensors.clear();
    Exposures.clear();
    NextExposure = 0;
    RefuseCallback = false;
    Parameters = {0, 500, 0, 0, 100, 0, 0, 0, 0};
    const char* script = std::getenv("OB_FAKE_E2VIO_SCRIPT");
    if (script == nullptr || *script == '\0') {
        Sensors.push_back({"USB#1", 0, 12, 8, 0x0012ABCD});
        return;
    }
    std::ifstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        if (kind == "sensor") {
            TSensor sensor;
            std::string serial;
            words >> sensor.Name >> sensor.Type >> sensor.Width >> sensor.Height >> serial;
            sensor.Serial = static_cast<uint32_t>(std::strtoul(serial.c_str(), nullptr, 16));
            Sensors.push_back(sensor);
        } else if (kind == "params") {
            for (int32_t& value : Parameters) words >> value;
        } else if (kind == "nocallback") {
            RefuseCallback = true;
        } else if (kind == "expose") {
            TExposure exposure;
            words >> exposure.Kind;
            std::string option;
            // Value has two meanings: the error code for "fail", the number of "not ready" answers
            // for "image". "expose image wait13 3" gives 3, "expose fail -7" gives -7.
            if (exposure.Kind == "fail") words >> exposure.Value;
            if (words >> option && option == "wait13") words >> exposure.Value;
            Exposures.push_back(exposure);
        }
    }
}

// Returns false so that an entry can fail in one statement; as the entry's int32_t result it
// becomes 0, the SDK's failure answer.
bool Fail(const std::string& Text)
{
    LastError = -1;
    LastErrorText = Text;
    return false;
}

bool Binned() { return Parameters[2] == 1; }
// Follows the parameters last sent, so a change of binning takes effect at once. Without an open
// sensor the picture is 0 x 0.
int32_t ImageWidth() { return Open == nullptr ? 0 : (Binned() ? Open->Width / 2 : Open->Width); }
int32_t ImageHeight() { return Open == nullptr ? 0 : (Binned() ? Open->Height / 2 : Open->Height); }

}  // namespace

// Count works both ways: on entry the number of names the buffer can hold, on return the number
// written.
FAKE_EXPORT int32_t FAKE(SearchDevices)(uint8_t* Names, int32_t* Count, int32_t Mask)
{
    ReadScript();
    char mask[16];
    std::snprintf(mask, sizeof mask, "0x%04X", Mask);
    Record(std::string("SearchDevices ") + mask);
    int32_t found = 0;
    for (const TSensor& sensor : Sensors) {
        // Type 2 answers to bit 4 of the mask, the other types to bits 1 and 2. 0x0F03 finds the
        // large sensors, 0x0F04 the small ones, 0x0F00 none.
        const bool wanted = sensor.Type == 2 ? (Mask & 4) != 0 : (Mask & 3) != 0;
        if (!wanted || found >= *Count) continue;
        std::memset(Names + 260 * found, 0, 260);
        // At most 259 characters are copied, so the cleared field keeps its terminating zero.
        std::memcpy(Names + 260 * found, sensor.Name.c_str(), std::min<size_t>(sensor.Name.size(), 259));
        ++found;
    }
    *Count = found;
    return 1;
}

FAKE_EXPORT int32_t FAKE(GetDeviceInfo)(const char* DeviceName, uint8_t* Info)
{
    Record(std::string("GetDeviceInfo ") + DeviceName);
    for (const TSensor& sensor : Sensors)
        if (sensor.Name == DeviceName) {
            std::memset(Info, 0, 300);
            std::memcpy(Info, sensor.Name.c_str(), std::min<size_t>(sensor.Name.size(), 259));
            std::memcpy(Info + 260, "Fake 900", 8);
            Info[292] = 1;
            std::memcpy(Info + 296, &sensor.Type, 4);
            return 1;
        }
    return Fail("no such device");
}

FAKE_EXPORT int32_t FAKE(OpenDevice)(const char* DeviceName, uint32_t* Handle)
{
    Record(std::string("OpenDevice ") + DeviceName);
    for (const TSensor& sensor : Sensors)
        if (sensor.Name == DeviceName) {
            Open = &sensor;
            *Handle = 7;
            return 1;
        }
    return Fail("no such device");
}

FAKE_EXPORT int32_t FAKE(CloseDevice)(uint32_t)
{
    // Waits for a running exposure first, so its callback cannot arrive once the device is closed.
    JoinExposer();
    Record("CloseDevice");
    Open = nullptr;
    return 1;
}

FAKE_EXPORT int32_t FAKE(GetSensorInfo)(uint32_t, uint8_t* Info)
{
    if (Open == nullptr) return Fail("not open");
    const auto width = static_cast<uint16_t>(Open->Width);
    const auto height = static_cast<uint16_t>(Open->Height);
    std::memcpy(Info, &width, 2);
    std::memcpy(Info + 2, &height, 2);
    std::memcpy(Info + 4, "CH1V", 4);
    // Most significant byte first: for 0x0012ABCD the shifts 24, 16, 8 and 0 give 00 12 AB CD.
    for (int i = 0; i < 4; ++i) Info[12 + i] = static_cast<uint8_t>(Open->Serial >> (24 - 8 * i));
    std::memcpy(Info + 28, "fake user", 9);
    return 1;
}

FAKE_EXPORT int32_t FAKE(SetSensorInfo)() { return 1; }
FAKE_EXPORT int32_t FAKE(GetStatus)() { return 1; }

FAKE_EXPORT int32_t FAKE(GetParameters)(uint32_t, uint8_t* Block, int32_t Type)
{
    Record("GetParameters " + std::to_string(Type));
    // The block has 68 bytes: nine 32-bit values (36 bytes) and 32 further bytes, which stay zero
    // here.
    std::memset(Block, 0, 68);
    std::memcpy(Block, Parameters.data(), 36);
    return 1;
}

FAKE_EXPORT int32_t FAKE(SetParameters)(uint32_t, uint8_t* Block, int32_t Type)
{
    // Kept, not just logged: later reads return these values and the binning among them sets the
    // picture size.
    std::memcpy(Parameters.data(), Block, 36);
    std::string line = "SetParameters " + std::to_string(Type);
    for (const int32_t value : Parameters) line += " " + std::to_string(value);
    Record(line);
    return 1;
}

FAKE_EXPORT int32_t FAKE(ArmDevice)(uint32_t, int32_t)
{
    Record("ArmDevice");
    // Must come before the new thread is assigned, since assigning over a joinable std::thread
    // ends the program, and before ImageReady is cleared, since the old thread could still set it.
    JoinExposer();
    ImageReady = false;
    // Exposures are used up in order. When the list has run out, further armings give none; when
    // the script listed none at all, each arming gives an image.
    Current = NextExposure < Exposures.size() ? Exposures[NextExposure++] : (Exposures.empty() ? TExposure{} : TExposure{"none", 0});
    NotReadyLeft = Current.Kind == "image" ? Current.Value : 0;
    if (Current.Kind == "none" || Current.Kind == "fail") return 1;
    // The thread gets its own copies, as Current and Open may change while it sleeps.
    const TExposure exposure = Current;
    const std::string name = Open != nullptr ? Open->Name : std::string();
    Exposer = std::thread([exposure, name] {
        // Gives the caller time to return from arming before the callback comes, as with a real
        // exposure.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (exposure.Kind == "unplug") {
            // A 260-byte name field followed by the 32-bit event.
            std::array<uint8_t, 264> event{};
            std::memcpy(event.data(), name.c_str(), std::min<size_t>(name.size(), 259));
            const int32_t unplugged = 1;
            std::memcpy(event.data() + 260, &unplugged, 4);
            // Loaded once, so the pointer that is tested is the one that is called.
            if (TPlugCallback callback = PlugCallback.load()) callback(event.data(), 0);
            return;
        }
        // Set before the callback, so a driver that asks for the image straight away finds it
        // ready.
        ImageReady = true;
        if (TDeviceCallback callback = DeviceCallback.load()) callback(1, 0, 0);
    });
    return 1;
}

FAKE_EXPORT int32_t FAKE(DisarmDevice)(uint32_t)
{
    Record("DisarmDevice");
    JoinExposer();
    return 1;
}

FAKE_EXPORT int32_t FAKE(WaitForImage)(uint32_t, int32_t TimeoutMs)
{
    if (Current.Kind == "fail") {
        Record("WaitForImage " + std::to_string(Current.Value));
        LastError = Current.Value;
        LastErrorText = "the sensor failed";
        return 0;
    }
    // Counts down the scripted "not ready" answers before looking at the exposure itself, so their
    // number is exact whatever the timing.
    if (NotReadyLeft > 0) {
        --NotReadyLeft;
        Record("WaitForImage -13");
        LastError = -13;
        return 0;
    }
    // Waits at most 500 ms, even for a longer time-out. Running out of time gives -13 without a
    // log line, so the log counts just the scripted answers.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(TimeoutMs, 500));
    while (!ImageReady && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (ImageReady) {
        Record("WaitForImage 1");
        return 1;
    }
    LastError = -13;
    return 0;
}

// Two bytes per pixel. A "short" exposure reports one pixel less: 190 instead of 192 bytes for 12
// x 8.
FAKE_EXPORT int32_t FAKE(GetImageFileSize)(uint32_t, int32_t* Size)
{
    *Size = ImageWidth() * ImageHeight() * 2 - (Current.Kind == "short" ? 2 : 0);
    return 1;
}

FAKE_EXPORT int32_t FAKE(GetContextualDatasSize)(uint32_t, int32_t* Size)
{
    *Size = 16;
    return 1;
}

FAKE_EXPORT int32_t FAKE(GetImageFile)(uint32_t, uint8_t* Image, int32_t ImageSize, uint8_t* Context, int32_t ContextSize)
{
    Record("GetImageFile");
    // One exposure gives one image; a further wait finds nothing until the next arming.
    ImageReady = false;
    std::vector<uint16_t> pixels = orbenta::fakesdk::FakeRaw16(ImageWidth(), ImageHeight());
    for (uint16_t& pixel : pixels) pixel = static_cast<uint16_t>(pixel >> 1);
    // Copies no more than the caller's buffer holds, so a short buffer gets a cut picture.
    std::memcpy(Image, pixels.data(), std::min<size_t>(static_cast<size_t>(ImageSize), pixels.size() * 2));
    std::memset(Context, 0, static_cast<size_t>(ContextSize));
    return 1;
}

FAKE_EXPORT int32_t FAKE(GetLastError)() { return LastError; }

FAKE_EXPORT int32_t FAKE(GetLastErrorText)(char* Text, int32_t Size)
{
    // A longer text is cut to the buffer and still ends with a zero.
    std::snprintf(Text, static_cast<size_t>(Size), "%s", LastErrorText.c_str());
    return 1;
}

FAKE_EXPORT int32_t FAKE(RegisterCallBackPlugDevice)(TPlugCallback Callback)
{
    PlugCallback = Callback;
    return 1;
}

FAKE_EXPORT int32_t FAKE(UnregisterCallBack)(TPlugCallback)
{
    // The thread is joined before the pointer is cleared, so after this returns the old callback
    // is not called again.
    JoinExposer();
    PlugCallback = nullptr;
    return 1;
}

FAKE_EXPORT int32_t FAKE(RegisterDeviceCallback)(uint32_t, TDeviceCallback Callback)
{
    // Refused without setting an error; the exposure thread then finds no callback and just marks
    // the image as ready.
    if (RefuseCallback) return 0;
    DeviceCallback = Callback;
    return 1;
}

FAKE_EXPORT int32_t FAKE(UnregisterDeviceCallback)(uint32_t)
{
    JoinExposer();
    DeviceCallback = nullptr;
    return 1;
}

// Succeeds for each name without opening the file; the log line is what the tests check.
FAKE_EXPORT int32_t FAKE(LoadCorrectionImageFile)(uint32_t, const char* FileName)
{
    Record(std::string("LoadCorrectionImageFile ") + FileName);
    return 1;
}

FAKE_EXPORT int32_t FAKE(ApplyCorrectionToImage)() { return 1; }
FAKE_EXPORT int32_t FAKE(AutoTest)() { return 1; }
