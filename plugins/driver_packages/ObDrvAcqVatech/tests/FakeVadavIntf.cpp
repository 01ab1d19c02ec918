// Stand-in for the VADAV interface library, built in an ANSI and a wide form (and a wide one
// lacking "VDC_CutImage"). Both forms export the entries of both kinds, so that only the form's
// own answer tells the caller which to use; the entries the sensor object never calls answer 0.
// An exposure runs on a thread of the library's own, as the real one's does: exposure progress,
// then the frame, top row first, of a picture whose values grow in reading order.
// Calibration and processing finish on their own threads too. The environment steers it:
//   OB_FAKE_VADAV_INI      "key=value;..." of the "Capture application" section (built-in:
//                          DICOMPixSpacing 0.02\0.02, IPReIndex "1 2 3 4 5 6 7")
//   OB_FAKE_VADAV_FRAME    "WxH" of the frame and image (9x6 unless set)
//   OB_FAKE_VADAV_FAIL     an entry ("connect", "start", "calibrate", "process") that fails
//   OB_FAKE_VADAV_ERROR    an error message the exposure reports instead of its frame
//   OB_FAKE_VADAV_USER     a user parameter the callbacks carry instead of the one given
//   OB_FAKE_VADAV_RECORD   a file to which the calls that matter are appended, one a line
//   OB_FAKE_VADAV_PAUSE_MS the pause between two events of a job (30 unless set)
// Records are laid out by hand at the library's offsets.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

#ifdef FAKE_VADAV_WIDE
constexpr bool kWide = true;
#else
constexpr bool kWide = false;
#endif

using TCallback = void (*)(uint8_t*);

struct TRecordLayout {
    size_t Message, Count, Continue, UserParam;
};
// Acquisition, calibration, processing; ANSI then wide.
constexpr TRecordLayout kAcqAnsi{16, 288, 292, 296}, kAcqWide{16, 544, 548, 552};
constexpr TRecordLayout kCalAnsi{12, 284, 296, 300}, kCalWide{12, 540, 552, 556};
constexpr TRecordLayout kIpAnsi{12, 276, 288, 292}, kIpWide{12, 532, 544, 548};

std::mutex recordLock;

void Record(const std::string& Line)
{
    const char* file = std::getenv("OB_FAKE_VADAV_RECORD");
    if (file == nullptr || *file == 0) return;
    const std::lock_guard<std::mutex> guard(recordLock);
    std::ofstream(file, std::ios::app) << Line << '\n';
}

bool Fails(const char* Step)
{
    const char* fail = std::getenv("OB_FAKE_VADAV_FAIL");
    return fail != nullptr && std::strcmp(fail, Step) == 0;
}

std::string Ini(const std::string& Key, const std::string& Default)
{
    const char* set = std::getenv("OB_FAKE_VADAV_INI");
    const std::string values = set != nullptr ? set : "DICOMPixSpacing=0.02\\0.02;IPReIndex=1 2 3 4 5 6 7";
    size_t at = 0;
    while (at <= values.size()) {
        const size_t end = std::min(values.find(';', at), values.size());
        const std::string pair = values.substr(at, end - at);
        if (pair.rfind(Key + "=", 0) == 0) return pair.substr(Key.size() + 1);
        at = end + 1;
    }
    return Default;
}

void FrameSize(int32_t& Width, int32_t& Height)
{
    Width = 9;
    Height = 6;
    if (const char* frame = std::getenv("OB_FAKE_VADAV_FRAME")) std::sscanf(frame, "%dx%d", &Width, &Height);
}

// The callback record of Layout for one event.
std::vector<uint8_t> Event(const TRecordLayout& Layout, int32_t Kind, int32_t Code, int32_t Count,
                           const std::string& Message, void* UserParam)
{
    std::vector<uint8_t> record(Layout.UserParam + sizeof(void*), 0);
    std::memcpy(record.data() + 4, &Kind, 4);
    std::memcpy(record.data() + 8, &Code, 4);
    for (size_t i = 0; i < Message.size() && i < 255; ++i) {
        if (kWide) record[Layout.Message + 2 * i] = uint8_t(Message[i]);
        else record[Layout.Message + i] = uint8_t(Message[i]);
    }
    const int32_t go = 1;
    std::memcpy(record.data() + Layout.Count, &Count, 4);
    std::memcpy(record.data() + Layout.Continue, &go, 4);
    if (const char* other = std::getenv("OB_FAKE_VADAV_USER")) UserParam = reinterpret_cast<void*>(std::strtoull(other, nullptr, 0));
    std::memcpy(record.data() + Layout.UserParam, &UserParam, sizeof(void*));
    return record;
}

void Fire(TCallback Callback, const TRecordLayout& Layout, int32_t Kind, int32_t Code, int32_t Count,
          const std::string& Message, void* UserParam)
{
    std::vector<uint8_t> record = Event(Layout, Kind, Code, Count, Message, UserParam);
    Callback(record.data());
}

// 15 bits that grow in reading order.
uint16_t FakeVadavSample(int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    return uint16_t(1000 + (Y * Width + X) * (30000 / (Width * Height)));
}

// One thread per running job; joined when the job is closed or aborted.
struct TJob {
    std::thread Thread;
    void Join()
    {
        if (Thread.joinable()) Thread.join();
    }
};

struct TAcquisition {
    TCallback Callback = nullptr;
    void* UserParam = nullptr;
    uint16_t* Frame = nullptr;
    TJob Job;
} acquisition;
TJob calibration, processing;

// Between two events of a job; OB_FAKE_VADAV_PAUSE_MS milliseconds, 30 unless set.
void Pause()
{
    const char* pause = std::getenv("OB_FAKE_VADAV_PAUSE_MS");
    std::this_thread::sleep_for(std::chrono::milliseconds(pause != nullptr ? std::atoi(pause) : 30));
}

void Expose()
{
    const TRecordLayout& layout = kWide ? kAcqWide : kAcqAnsi;
    Pause();
    Fire(acquisition.Callback, layout, 0, 22, 10, "", acquisition.UserParam);
    Pause();
    if (const char* error = std::getenv("OB_FAKE_VADAV_ERROR")) {
        Fire(acquisition.Callback, layout, 2, 5, 0, error, acquisition.UserParam);
        return;
    }
    int32_t width = 0, height = 0;
    FrameSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            acquisition.Frame[size_t(y) * size_t(width) + size_t(x)] = FakeVadavSample(x, y, width, height);
    Fire(acquisition.Callback, layout, 0, 21, 101, "", acquisition.UserParam);
}

template <class Char>
std::string Narrow(const Char* Text)
{
    std::string text;
    for (size_t i = 0; Text != nullptr && Text[i] != 0; ++i) text += char(Text[i]);
    return text;
}

// The value texts handed out stay valid until the next read, as the real library's do.
std::string lastValue;
std::u16string lastWideValue;

__attribute__((constructor)) void Loaded() { Record("loaded"); }
__attribute__((destructor)) void Unloaded()
{
    // No thread of the library outlives it.
    acquisition.Job.Join();
    calibration.Join();
    processing.Join();
    Record("unloaded");
}

}  // namespace

FAKE_EXPORT int32_t VD_IsUnicode() { return kWide ? 1 : 0; }

template <class Char>
int32_t LogOpen(const Char* Folder, int32_t Level, const Char* Prefix)
{
    const std::string folder = Narrow(Folder);
    Record("log " + folder + " " + std::to_string(Level) + " " + Narrow(Prefix));
    // The library writes its log into the folder it is given.
    std::ofstream(folder + Narrow(Prefix) + ".log", std::ios::app) << "opened\n";
    return 1;
}
FAKE_EXPORT int32_t VD_LogOpenA(const char* Folder, int32_t Level, const char* Prefix) { return LogOpen(Folder, Level, Prefix); }
FAKE_EXPORT int32_t VD_LogOpenW(const char16_t* Folder, int32_t Level, const char16_t* Prefix) { return LogOpen(Folder, Level, Prefix); }
FAKE_EXPORT void VD_LogClose() { Record("log closed"); }

static std::string section;
FAKE_EXPORT int32_t VD_IniProfSetSectionA(const char* Section) { section = Narrow(Section); return 1; }
FAKE_EXPORT int32_t VD_IniProfSetSectionW(const char16_t* Section) { section = Narrow(Section); return 1; }
FAKE_EXPORT const char* VD_IniProfGetStrA(const char* Key, const char* Default)
{
    lastValue = section == "Capture application" ? Ini(Key, Default) : Default;
    return lastValue.c_str();
}
FAKE_EXPORT const char16_t* VD_IniProfGetStrW(const char16_t* Key, const char16_t* Default)
{
    // Found values are plain ASCII; the default is handed back as it came.
    const std::string missing = "\x01";
    const std::string value = section == "Capture application" ? Ini(Narrow(Key), missing) : missing;
    if (value == missing) lastWideValue = Default;
    else lastWideValue.assign(value.begin(), value.end());
    return lastWideValue.c_str();
}

FAKE_EXPORT void VDACQ_GetFrameDim(int32_t* Width, int32_t* Height) { FrameSize(*Width, *Height); }
FAKE_EXPORT void VDC_GetImageDim(int32_t* Width, int32_t* Height) { FrameSize(*Width, *Height); }

int32_t Connect(int32_t, TCallback Callback, void* UserParam, uint16_t* Frame, int32_t)
{
    Record("connect");
    if (Fails("connect")) return 0;
    acquisition.Callback = Callback;
    acquisition.UserParam = UserParam;
    acquisition.Frame = Frame;
    return 7;
}
FAKE_EXPORT int32_t VDACQ_ConnectA(int32_t F, TCallback C, void* U, uint16_t* B, int32_t R) { return Connect(F, C, U, B, R); }
FAKE_EXPORT int32_t VDACQ_ConnectW(int32_t F, TCallback C, void* U, uint16_t* B, int32_t R) { return Connect(F, C, U, B, R); }

int32_t StartFrame(int32_t Handle)
{
    Record("start " + std::to_string(Handle));
    if (Fails("start") || Handle != 7) return 0;
    acquisition.Job.Join();
    acquisition.Job.Thread = std::thread(Expose);
    return 1;
}
FAKE_EXPORT int32_t VDACQ_StartFrameA(int32_t Handle) { return StartFrame(Handle); }
FAKE_EXPORT int32_t VDACQ_StartFrameW(int32_t Handle) { return StartFrame(Handle); }

int32_t EndAcquisition(const char* How)
{
    Record(How);
    acquisition.Job.Join();
    return 1;
}
FAKE_EXPORT int32_t VDACQ_AbortA(int32_t) { return EndAcquisition("abort"); }
FAKE_EXPORT int32_t VDACQ_AbortW(int32_t) { return EndAcquisition("abort"); }
FAKE_EXPORT int32_t VDACQ_CloseA(int32_t) { return EndAcquisition("close"); }
FAKE_EXPORT int32_t VDACQ_CloseW(int32_t) { return EndAcquisition("close"); }

#ifndef FAKE_VADAV_WITHOUT_CUT
FAKE_EXPORT int32_t VDC_CutImage(const uint16_t* Frame, uint16_t* Image)
{
    int32_t width = 0, height = 0;
    FrameSize(width, height);
    std::memcpy(Image, Frame, size_t(width) * size_t(height) * 2);
    return 1;
}
#endif

int32_t Calibrate(uint32_t Flags, TCallback Callback, void* UserParam, uint16_t*)
{
    char flags[16];
    std::snprintf(flags, sizeof flags, "%08X", Flags);
    Record(std::string("calibrate ") + flags);
    if (Fails("calibrate")) return 0;
    calibration.Join();
    calibration.Thread = std::thread([Callback, UserParam] {
        Pause();
        Fire(Callback, kWide ? kCalWide : kCalAnsi, 0, 21, 50, "", UserParam);
        Fire(Callback, kWide ? kCalWide : kCalAnsi, 1, 21, 101, "", UserParam);
    });
    return 3;
}
FAKE_EXPORT int32_t VDC_ProcessA(uint32_t F, TCallback C, void* U, uint16_t* B) { return Calibrate(F, C, U, B); }
FAKE_EXPORT int32_t VDC_ProcessW(uint32_t F, TCallback C, void* U, uint16_t* B) { return Calibrate(F, C, U, B); }
FAKE_EXPORT int32_t VDC_CloseA(int32_t) { calibration.Join(); return 1; }
FAKE_EXPORT int32_t VDC_CloseW(int32_t) { calibration.Join(); return 1; }
FAKE_EXPORT int32_t VDC_SetCalibrationDirectoryA(const char* Folder) { Record("calibration " + Narrow(Folder)); return 1; }
FAKE_EXPORT int32_t VDC_SetCalibrationDirectoryW(const char16_t* Folder) { Record("calibration " + Narrow(Folder)); return 1; }

int32_t Process(int32_t Flags, TCallback Callback, void* UserParam, uint16_t*, int32_t Mode)
{
    Record("process " + std::to_string(Flags) + " mode " + std::to_string(Mode));
    if (Fails("process")) return 0;
    processing.Join();
    processing.Thread = std::thread([Callback, UserParam] {
        Pause();
        Fire(Callback, kWide ? kIpWide : kIpAnsi, 1, 21, 101, "", UserParam);
    });
    return 4;
}
FAKE_EXPORT int32_t VDIP_ProcessA(int32_t F, TCallback C, void* U, uint16_t* B, int32_t M) { return Process(F, C, U, B, M); }
FAKE_EXPORT int32_t VDIP_ProcessW(int32_t F, TCallback C, void* U, uint16_t* B, int32_t M) { return Process(F, C, U, B, M); }
FAKE_EXPORT int32_t VDIP_CloseA(int32_t) { processing.Join(); return 1; }
FAKE_EXPORT int32_t VDIP_CloseW(int32_t) { processing.Join(); return 1; }

// The entries the sensor object never calls.
#define FAKE_UNUSED(Name) FAKE_EXPORT int32_t Name() { return 0; }
#define FAKE_UNUSED_PAIR(Name) FAKE_UNUSED(Name##A) FAKE_UNUSED(Name##W)
FAKE_UNUSED(VD_DialogH)
FAKE_UNUSED_PAIR(VD_LogMsg)
FAKE_UNUSED(VD_LogFlush)
FAKE_UNUSED_PAIR(VD_GetHomeDirectory)
FAKE_UNUSED_PAIR(VD_IntParam)
FAKE_UNUSED_PAIR(VD_StrParam)
FAKE_UNUSED(VDACQ_SetFrameDim)
FAKE_UNUSED_PAIR(VDACQ_SendCommand)
FAKE_UNUSED_PAIR(VDACQ_SendCommandParam)
FAKE_UNUSED_PAIR(VDACQ_VendorCommand)
FAKE_UNUSED_PAIR(VDACQ_GetDetectorAddr)
FAKE_UNUSED_PAIR(VDACQ_SetDetectorAddr)
FAKE_UNUSED_PAIR(VDACQ_SetFGRec)
FAKE_UNUSED_PAIR(VDACQ_GetFGRec)
FAKE_UNUSED(VDACQ_GetFGFrameNum)
FAKE_UNUSED(VDACQ_FGFreeze)
FAKE_UNUSED_PAIR(VDACQ_GetDetectorInfo)
FAKE_UNUSED_PAIR(VDACQ_SetDetectorInfo)
FAKE_UNUSED_PAIR(VDC_Abort)
FAKE_UNUSED_PAIR(VDC_GetCalibrationDirectory)
FAKE_UNUSED(VDC_GetImgCutParams)
FAKE_UNUSED(VDC_SetImgCutParams)
FAKE_UNUSED_PAIR(VDIP_Abort)
FAKE_UNUSED_PAIR(VD_Set_Acquisition)
FAKE_UNUSED_PAIR(VD_Set_Calibration)
FAKE_UNUSED_PAIR(VD_Set_ImgProcess)
FAKE_UNUSED(VD_GetImage)
FAKE_UNUSED(VD_GetImageSP)
FAKE_UNUSED(VD_GetImageA)
FAKE_UNUSED(VD_GetImageCancel)
