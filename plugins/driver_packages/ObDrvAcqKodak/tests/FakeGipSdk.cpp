// A scripted fake of the GIP SDK, built as "GIP_SDK.so" in several releases: complete (note
// version FAKE_GIP_VERSION), FAKE_GIP_OLD without the newer entries (GIP_RVGLaunchImageGrabEx,
// GIP_3DLaunchImageGrab, GIP_FilterCEPHImage2), FAKE_GIP_INCOMPLETE without the required
// GIP_RVGGetCCXMode, FAKE_GIP_NO_CAPTION without the launch entries that take a caption. Every
// call is appended to the file OB_FAKE_GIP_LOG names; the script (file named by
// OB_FAKE_GIP_SCRIPT) holds, one a line:
//   rvg-open <value>          what GIP_RVGOpenDriver answers (2 without)
//   pano-open <value>         what GIP_PANOOpenDriver answers (14 without)
//   image <type> [status]     a grab (RVG, panoramic or cephalometric) sends an image of that type
//                             (and, for Pano/Ceph, that status, 14 without) while it runs
//   rvg-error <code>          a grab sends this RVG error while it runs
//   serial <index> <text>     the sensor's serial number (28-byte buffer, no zero when 26+ long)
//   size <width> <height>     the picture's size (7 x 5 without)
//   ct <temp> <finals...>     the 3D grab writes <temp> "VOL_TEMP_<n>" folders, then after it
//                             returned turns them into the named folders, each with two slices
//   ct-finish now             ... turns them before it returns, as a fast unit does
//   ct-finish when <file>     ... turns them once <file> exists (1.5 s after it returned without)
// An old SDK sends MSG_GIP_RVG_SENSOR_READY after the sensor was opened. The image is the
// asymmetric test picture (7 x 5 pixels unless the script sizes it), its record's pixel size 0.02 mm wide, 0.04 mm high.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipRecords.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipSdk.h"
#include "plugins/driver_packages/ObDrvAcqKodak/tests/FakeGipSlices.h"
#include "tests/fakesdk/FakeImages.h"

OB_PLUGIN_NOTE("GIP_SDK", "Fake GIP SDK", FAKE_GIP_VERSION)

#define FAKE_ENTRY extern "C" __attribute__((visibility("default")))

using namespace orbenta::ObDrvAcqKodak;
namespace fs = std::filesystem;

namespace {


struct TScript {
    int32_t RvgOpen = 2;
    int32_t PanoOpen = 14;
    std::vector<std::pair<int32_t, int32_t>> Images;
    std::vector<int32_t> RvgErrors;
    std::map<int32_t, std::string> Serials;
    int32_t CtTemporary = -1;
    std::vector<std::string> CtFinals;
    bool CtFinishNow = false;
    std::string CtFinishTrigger;
    int32_t Width = 7;
    int32_t Height = 5;
};

TScript Script;
void* SinkContext = nullptr;
TGipMessageSink Sink = nullptr;
std::thread CtWriter;
// Tells a writer still waiting for its trigger to give up, leaving the volume unfinished.
std::atomic<bool> CtWriterStop = false;

void JoinCtWriter()
{
    CtWriterStop = true;
    if (CtWriter.joinable()) CtWriter.join();
    CtWriterStop = false;
}

struct TJoinWriter {
    ~TJoinWriter() { JoinCtWriter(); }
} JoinWriter;

void Record(const std::string& Line)
{
    if (const char* log = std::getenv("OB_FAKE_GIP_LOG"); log != nullptr && *log != '\0')
        std::ofstream(log, std::ios::app) << Line << '\n';
}

void ReadScript()
{
    Script = {};
    const char* file = std::getenv("OB_FAKE_GIP_SCRIPT");
    if (file == nullptr || *file == '\0') return;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "rvg-open") words >> Script.RvgOpen;
        else if (word == "pano-open") words >> Script.PanoOpen;
        else if (word == "image") {
            int32_t type = 0;
            int32_t status = 14;
            words >> type >> status;
            Script.Images.emplace_back(type, status);
        } else if (word == "rvg-error") {
            int32_t code = 0;
            words >> code;
            Script.RvgErrors.push_back(code);
        } else if (word == "serial") {
            int32_t index = 0;
            std::string text;
            words >> index >> text;
            Script.Serials[index] = text;
        } else if (word == "size") {
            words >> Script.Width >> Script.Height;
        } else if (word == "ct") {
            words >> Script.CtTemporary;
            for (std::string name; words >> name;) Script.CtFinals.push_back(name);
        } else if (word == "ct-finish") {
            std::string when;
            words >> when;
            if (when == "now") Script.CtFinishNow = true;
            else if (when == "when") words >> Script.CtFinishTrigger;
        }
    }
}

void Send(uint32_t Message, intptr_t First, intptr_t Second)
{
    if (Sink != nullptr) Sink(SinkContext, Message, First, Second);
}

template <class T>
void Put(std::vector<uint8_t>& Record, size_t At, T Value)
{
    std::memcpy(Record.data() + At, &Value, sizeof(T));
}

std::vector<std::vector<uint8_t>*>& Images()
{
    static std::vector<std::vector<uint8_t>*> images;
    return images;
}

// A record of the given type; the pixels themselves are the test picture.
void* NewImage(int32_t Type)
{
    auto* record = new std::vector<uint8_t>(GipImageRecordSize, 0);
    std::memcpy(record->data() + 0, "Doe", 3);
    std::memcpy(record->data() + 130, "Ann", 3);
    Put<int32_t>(*record, GipImageTypeOffset, Type);
    Put<uint32_t>(*record, 6452, static_cast<uint32_t>(Script.Width));
    Put<uint32_t>(*record, 6456, static_cast<uint32_t>(Script.Height));
    Put<int32_t>(*record, 6460, 1);
    Put<int32_t>(*record, 6464, 16);
    Put<double>(*record, GipPixelWidthOffset, 0.02);
    Put<double>(*record, GipPixelHeightOffset, 0.04);
    Record("AllocImage " + std::to_string(Type));
    Images().push_back(record);
    return record->data();
}

void* SendImages(uint32_t Message, bool WithStatus)
{
    for (const auto& [type, status] : Script.Images) {
        void* image = NewImage(type);
        Send(Message, reinterpret_cast<intptr_t>(image), WithStatus ? status : 0);
    }
    return nullptr;
}

// The SDK's bitmap of an image: the test picture as an 8-bit grey DIB, allocated with malloc.
void* Bitmap(void** Image, const std::string& Call)
{
    Record(Call + (Image != nullptr && *Image != nullptr ? "" : " without image"));
    const std::vector<uint8_t> bmp =
        orbenta::fakesdk::FakeBmp8(orbenta::fakesdk::FakeRaw16(Script.Width, Script.Height), Script.Width, Script.Height);
    void* dib = std::malloc(bmp.size() - 14);
    std::memcpy(dib, bmp.data() + 14, bmp.size() - 14);
    return dib;
}

}  // namespace

FAKE_ENTRY int32_t GIP_LoadLibrary(void* Context, TGipMessageSink MessageSink, const char* Application, int32_t Id)
{
    ReadScript();
    SinkContext = Context;
    Sink = MessageSink;
    Record(std::string("GIP_LoadLibrary ") + Application + " " + std::to_string(Id));
    return 1;
}

FAKE_ENTRY void GIP_FreeSGIPImage(void* Image, int32_t FreeBuffer)
{
    Record("GIP_FreeSGIPImage " + std::to_string(FreeBuffer));
    if (Image == nullptr) return;
    auto* bytes = static_cast<uint8_t*>(Image);
    for (auto it = Images().begin(); it != Images().end(); ++it)
        if ((*it)->data() == bytes) {
            delete *it;
            Images().erase(it);
            return;
        }
}

FAKE_ENTRY void* GIP_ConvertToHGlobal(void** Image, int32_t) { return Bitmap(Image, "GIP_ConvertToHGlobal"); }

FAKE_ENTRY void* GIP_FilterRVGImage(void** Image, int32_t Mode, int32_t Sharpness, int32_t)
{
    return Bitmap(Image, "GIP_FilterRVGImage " + std::to_string(Mode) + " " + std::to_string(Sharpness));
}

FAKE_ENTRY void* GIP_FilterPANOImage2(void** Image, int32_t Contrast, int32_t Sharpness, int32_t, int32_t Strength,
                                      int32_t)
{
    return Bitmap(Image, "GIP_FilterPANOImage2 " + std::to_string(Contrast) + " " + std::to_string(Sharpness) + " " +
                             std::to_string(Strength));
}

#ifndef FAKE_GIP_OLD
FAKE_ENTRY void* GIP_FilterCEPHImage2(void** Image, int32_t Filter, int32_t)
{
    return Bitmap(Image, "GIP_FilterCEPHImage2 " + std::to_string(Filter));
}
#endif

FAKE_ENTRY int32_t GIP_RVGOpenDriver()
{
    Record("GIP_RVGOpenDriver");
#ifdef FAKE_GIP_OLD
    if (Script.RvgOpen > 0) Send(MSG_GIP_RVG_SENSOR_READY, 0, 0);
#endif
    return Script.RvgOpen;
}

FAKE_ENTRY int32_t GIP_RVGCloseDriver()
{
    Record("GIP_RVGCloseDriver");
    return 1;
}

FAKE_ENTRY int32_t GIP_RVGLaunchImageGrab()
{
    Record("GIP_RVGLaunchImageGrab");
    // The old SDK's grab returns at once; the images follow when the sensor is exposed.
    for (int32_t code : Script.RvgErrors) Send(MSG_GIP_RVG_ERROR_RVG, code, 0);
    SendImages(MSG_GIP_RVG_IMAGE_GRABBED, false);
    return 1;
}

#ifndef FAKE_GIP_OLD
FAKE_ENTRY int32_t GIP_RVGLaunchImageGrabEx(const char* Caption, void* Parameters)
{
    std::array<uint8_t, 18> zeros{};
    Record(std::string("GIP_RVGLaunchImageGrabEx '") + Caption + "' " +
           (std::memcmp(Parameters, zeros.data(), zeros.size()) == 0 ? "zeros" : "not zeros"));
    for (int32_t code : Script.RvgErrors) Send(MSG_GIP_RVG_ERROR_RVG, code, 0);
    SendImages(MSG_GIP_RVG_IMAGE_GRABBED, false);
    // The SDK's dialog stays a while after the last image.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Record("GIP_RVGLaunchImageGrabEx returns");
    return 1;
}
#endif

FAKE_ENTRY int32_t GIP_RVGGetBinningMode()
{
    Record("GIP_RVGGetBinningMode");
    return 1;
}

FAKE_ENTRY int32_t GIP_RVGSetBinningMode(int32_t Mode)
{
    Record("GIP_RVGSetBinningMode " + std::to_string(Mode));
    return 1;
}

#ifndef FAKE_GIP_INCOMPLETE
FAKE_ENTRY int32_t GIP_RVGGetCCXMode()
{
    Record("GIP_RVGGetCCXMode");
    return 1;
}
#endif

FAKE_ENTRY int32_t GIP_RVGSetCCXMode(int32_t Mode)
{
    Record("GIP_RVGSetCCXMode " + std::to_string(Mode));
    return 1;
}

FAKE_ENTRY int32_t GIP_RVGCancelAcquisition()
{
    Record("GIP_RVGCancelAcquisition");
    return 1;
}

FAKE_ENTRY int32_t GIP_RVGGetSensorSerialNumber(int32_t Index, char* Buffer)
{
    Record("GIP_RVGGetSensorSerialNumber " + std::to_string(Index));
    const auto found = Script.Serials.find(Index);
    if (found == Script.Serials.end()) return 0;
    std::memset(Buffer, 'X', 28);
    std::memcpy(Buffer, found->second.data(), std::min<size_t>(found->second.size(), 28));
    if (found->second.size() < 28) Buffer[found->second.size()] = 0;
    return 1;
}

FAKE_ENTRY int32_t GIP_PANOOpenDriver()
{
    Record("GIP_PANOOpenDriver");
    return Script.PanoOpen;
}

FAKE_ENTRY int32_t GIP_PANOCloseDriver()
{
    Record("GIP_PANOCloseDriver");
    return 1;
}

// A panoramic or cephalometric acquisition: the SDK's dialog sends the scripted images.
static int32_t LaunchPanoCeph(const std::string& Call)
{
    Record(Call);
    SendImages(MSG_GIP_PANO_CEPH_IMAGE_GRABBED, true);
    return 1;
}

FAKE_ENTRY int32_t GIP_PANOLaunchImageGrab() { return LaunchPanoCeph("GIP_PANOLaunchImageGrab"); }
FAKE_ENTRY int32_t GIP_CEPHLaunchImageGrab() { return LaunchPanoCeph("GIP_CEPHLaunchImageGrab"); }
#ifndef FAKE_GIP_NO_CAPTION
FAKE_ENTRY int32_t GIP_PANOLaunchImageGrab2(const char* Caption)
{
    return LaunchPanoCeph(std::string("GIP_PANOLaunchImageGrab2 '") + Caption + "'");
}
FAKE_ENTRY int32_t GIP_CEPHLaunchImageGrab2(const char* Caption)
{
    return LaunchPanoCeph(std::string("GIP_CEPHLaunchImageGrab2 '") + Caption + "'");
}
#endif

#ifndef FAKE_GIP_OLD
FAKE_ENTRY int32_t GIP_3DLaunchImageGrab(const char* Caption, const char* Root)
{
    Record(std::string("GIP_3DLaunchImageGrab '") + Caption + "' " + Root);
    JoinCtWriter();
    const fs::path root(Root);
    std::vector<fs::path> temporary;
    for (int32_t i = 1; i <= Script.CtTemporary; ++i) {
        temporary.push_back(root / ("VOL_TEMP_" + std::to_string(i)));
        fs::create_directories(temporary.back());
    }
    auto finish = [temporary, finals = Script.CtFinals, root] {
        for (size_t i = 0; i < finals.size(); ++i) {
            const fs::path volume = root / finals[i];
            fs::create_directories(volume);
            for (int32_t slice = 0; slice < 2; ++slice)
                WriteFakeSlice((volume / ("3DSlice" + std::to_string(slice) + ".dcm")).string(), slice);
        }
        std::error_code error;
        for (const fs::path& folder : temporary) fs::remove_all(folder, error);
    };
    if (Script.CtFinishNow) {
        finish();
        return 1;
    }
    // The volumes are finished after the SDK's dialog has gone, while the program waits.
    CtWriter = std::thread([finish, trigger = Script.CtFinishTrigger] {
        if (trigger.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        } else {
            while (!fs::exists(trigger)) {
                if (CtWriterStop) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        finish();
    });
    return 1;
}
#endif

// Bound by the driver, never called by this program.
#define FAKE_UNUSED(Name) \
    FAKE_ENTRY int32_t Name() { Record(#Name " (never called)"); return 0; }
FAKE_UNUSED(GIP_AllocSGIPImage)
FAKE_UNUSED(GIP_AllocSGIPImageAndBuffer)
FAKE_UNUSED(GIP_FilterPANOImage)
FAKE_UNUSED(GIP_FilterCEPHImage)
FAKE_UNUSED(GIP_ConvertToSGIPImage)
FAKE_UNUSED(GIP_UpdateHGLOBALPalette)
FAKE_UNUSED(GIP_MirrorImage)
FAKE_UNUSED(GIP_RotateImage)
FAKE_UNUSED(GIP_PANOCombineTMJ)
FAKE_UNUSED(GIP_PANOGetPreviewMode)
FAKE_UNUSED(GIP_PANOSetPreviewMode)

FAKE_ENTRY int32_t GIP_RVGSetRVG6ImgProcessingMode(int32_t Mode)
{
    Record("GIP_RVGSetRVG6ImgProcessingMode " + std::to_string(Mode));
    return 1;
}

FAKE_ENTRY int32_t GIP_RVGSetRVG7ImgProcessingMode(int32_t Mode)
{
    Record("GIP_RVGSetRVG7ImgProcessingMode " + std::to_string(Mode));
    return 1;
}
