/*
 * Runs one capture session held in a single static record that all functions here share.
 * Cr3OpenSession loads the library and reads its parameters, Cr3StartCapture switches the sensor
 * on and requests an image, and Cr3PollState derives the state from flags and clock ticks. When an
 * image is there, Cr3GetImage copies the pixels out, converts them to an 8-bit DIB and filters
 * them by sensor type. Closing must stop the library before the event and image handle it writes
 * to are released. Settings have to be taken before a capture starts, as they decide its mode,
 * exposure and waiting times.
 */
#include "plugins/xray_modules/MxSensCygnus3/Cr3Session.h"

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

#include "acquisition/prefilters/PreFiltersCfg.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/WaitBusyForm.h"
#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tiff/TiffDib.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxSensCygnus3 {

const std::array<const char*, Cr3SensorTypeCount> Cr3SensorTypeNames = {"CCD38", "CCD76", "CCD78"};

namespace {

constexpr int32_t LangActivatingSensor = 1136;
constexpr int32_t kMirrorTopBottom = 2;
// The raw pixels are 10-bit values with their two lowest bits cleared.
constexpr uint16_t kPremask = 4092;
// Agrees with the mask above: 4092 is 0xFFC, which keeps bits 2 to 11, ten bits. Change both
// together.
constexpr int32_t kSignificantBits = 10;
// The code whose text in Cr3ErrorText is "The capture request was canceled"; Cr3GetImage stays
// silent on it.
constexpr int32_t kCancelled = -3;

void Log(const std::string& Text) { LogDevice(Text, 1); }

void ErrorBox(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

// In the tick fields 0 means "none", which is why the clock may never return 0. The record must
// stay at one address, because an event capture gives the library a pointer to EventImageHandle.
struct TCr3SessionState {
    void* Library = nullptr;
    TCcd38Entries Entries;
    bool SessionOpen = false;
    // Also tells that the sensor is switched on: taking an image leaves it set, and only a cancel,
    // a close, a new opening or a failed start clears it.
    bool CapturePending = false;
    // Chooses the long warm-up delay. It is set on opening and cleared by the first poll that
    // finds the delay over, so a capture restarted during warm-up gets the long delay again.
    bool FirstCapture = false;
    bool CaptureSimulate = false;
    TCr3CaptureParams CaptureParams{};
    uint64_t CaptureStartTick = 0;
    uint64_t ReadyTick = 0;
    // Survives Cr3CloseSession, so the hold-off after an image also applies to a session opened
    // anew.
    uint64_t LastImageTick = 0;
    std::unique_ptr<TCcd38Event> CaptureEvent;
    HMXBLOCK EventImageHandle = nullptr;
    TCr3Settings Settings;
};

TCr3SessionState& Session()
{
    static TCr3SessionState state;
    return state;
}

uint64_t Now() { return Cr3Environment().Now(); }

void Unload(TCr3SessionState& S)
{
    Log("Freeing cr3dll");
    if (S.Library != nullptr) ::dlclose(S.Library);
    S.Library = nullptr;
    // The pointers lead into the unloaded library, so they are cleared with it; ReadSensorType
    // takes the null entry as "no library".
    S.Entries = {};
}

// The sensor type the library reports; -1 without a library to ask.
int32_t ReadSensorType()
{
    TCr3SessionState& S = Session();
    if (S.Entries.GetExtendedCaptureParameters == nullptr) return -1;
    Log("CCD38LibGetExtendedCaptureParameters");
    TCr3ExtendedParams ext{};
    Cr3CheckResult(S.Entries.GetExtendedCaptureParameters(&ext));
    return ext.SensorType;
}

// Closes the session when the library goes with the module library. The session's state is made
// first, so that it is destroyed after this.
struct TCloseAtUnload {
    TCloseAtUnload() { Session(); }
    ~TCloseAtUnload()
    {
        if (Session().Library != nullptr) Cr3CloseSession();
    }
} g_closeAtUnload;

// ImageData is passed separately because Ccd38TakePixels has already cleared the handle in H.
void LogImage(const TCr3CaptureHeader& H, uintptr_t ImageData)
{
    Log("Valid CCD38 image received. Parameters:");
    Log(Format("  CompletionCode: %d", H.CompletionCode));
    Log(Format("  DataTypeCode: %d", H.DataTypeCode));
    Log("  LastError: " + IntToHex(H.LastError, 8));
    Log("  UserData: " + IntToHex(H.UserData, 8));
    Log(Format("  W, H: %d, %d", H.Width, H.Height));
    Log(Format("  Bits per pixel: %d", H.BitsPerPixel));
    Log(Format("  Buffer size: %d", H.BufferSize));
    Log(Format("  Extra size: %d", H.ExtraSize));
    Log(Format("  Offset to data: %d", H.OffsetToData));
    Log(Format("  Bitmap data: %d", static_cast<int64_t>(ImageData)));
    Log(Format("  Gamma: %f", Session().Settings.Gamma));
    Log(Session().Settings.FullRange ? "  Using fullrange" : "  Not using fullrange");
}

// The 8-bit DIB of the raw pixels, upright: the pixels' first row is the image's top row.
HGLOBAL RawToDib(const std::vector<uint16_t>& Pixels, int32_t Width, int32_t Height)
{
    const TCr3SessionState& S = Session();
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(Width, Height, 8, size);
    if (dib == nullptr) return nullptr;
    Log(Format("  Premask: %4x", static_cast<int32_t>(kPremask)));
    {
        // The inner scope ends the lock before the block goes to RotateMirrorDib. Source rows are
        // Width * 2 bytes without padding, while the target rows use the DIB's own row size.
        // Simulated images are never histogram-stretched, and Gamma 0 switches the gamma step off.
        TLockedBlock locked(dib);
        auto* bits = static_cast<uint8_t*>(DibGetBits(locked.Data()));
        TiffWriteRows16(Pixels.data(), Width, Height, bits, Width * 2, static_cast<int32_t>(DibRowBytes(locked.Data())),
                        S.Settings.EnableHistoStretch && !S.CaptureSimulate, S.Settings.FullRange, false, false, false,
                        kSignificantBits, kPremask, S.Settings.Gamma != 0, S.Settings.Gamma);
    }
    // The converted rows lie in memory order, the first raw row at the DIB's bottom.
    return RotateMirrorDib(dib, kMirrorTopBottom, true);
}

// The filters of the sensor type, in the order median, noise, super filter (the pre-filters' own
// order); a filter that raises leaves what the filters before it made, with its reason shown.
void ApplySensorTypeFilters(HGLOBAL& Dib, double& PixelSize, const TCr3SensorTypeSettings& Type)
{
    // Only sensors with 22 micrometre pixels can pass this test; the 44 of type 0 is above 30.
    // After halving, PixelSize goes from 22 to 44, and it stays at 22 if the image could not be
    // halved.
    if (!Type.HighResSensor && PixelSize < 30) {
        Log("Reducing to half resolution");
        if (Cr3HalveResolution(Dib)) PixelSize *= 2;
    }
    TPreFiltersCfg filters;
    filters.MedianEnabled = Type.EnableMedianFilter;
    filters.NoiseFilterEnabled = Type.EnableNoiseFilter;
    filters.NoiseRadius = Type.NoiseFilterStrength;
    filters.SuperFilterEnabled = Type.EnableSuperFilter;
    filters.SuperFilterSd = Type.SuperFilterSd;
    filters.SuperFilterAm = Type.SuperFilterAm;
    try {
        filters.ApplyFilters(Dib);
    } catch (const std::exception& e) {
        ErrorBox(e.what());
    }
}

void ShowCaptureProblem(const TCr3CaptureHeader& H) { ErrorBox(Ccd38CaptureProblemText(H)); }

}  // namespace

std::string Cr3StateName(int32_t State)
{
    // Indexed by the value of TCr3State, so the order must follow the enum and the bound below its
    // last member.
    static const char* const names[] = {"cs_notloaded", "cs_loaded",   "cs_initializing",
                                        "cs_exposenow", "cs_gotimage", "cs_poweroff"};
    if (State >= 0 && State <= cs_poweroff) return names[State];
    return std::to_string(State);
}

TCr3Environment DefaultCr3Environment()
{
    TCr3Environment environment;
    environment.LibraryPath =
        (std::filesystem::path(MxModuleBase::ModuleVendorFolder(Ccd38SdkName)) / Ccd38LibraryFileName).string();
    // Counted from a day in, so that no tick is ever 0.
    environment.Now = [] {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count()) +
               86'400'000;
    };
    environment.ShowWait = [](const std::string& Text, int32_t Milliseconds) { ShowWaitBusyForm(Text, Milliseconds); };
    return environment;
}

// The reference is writable, so a caller can replace the path, clock or wait box; a new path takes
// effect at the next Cr3OpenSession that has to load the library.
TCr3Environment& Cr3Environment()
{
    static TCr3Environment environment = DefaultCr3Environment();
    return environment;
}

// Copies the settings without telling the library. The integration time and threshold reach it at
// the next Cr3StartCapture that finds no capture pending, while the power limit counts from the
// next poll.
void Cr3TakeSettings(const TCr3Settings& Settings) { Session().Settings = Settings; }

const TCr3Settings& Cr3CurrentSettings() { return Session().Settings; }

bool Cr3SessionOpen() { return Session().SessionOpen; }

bool Cr3CapturePending() { return Session().CapturePending; }

bool Cr3CheckResult(int32_t Code)
{
    // Positive codes pass too: 1 and 2 have texts in Cr3ErrorText but are no errors.
    if (Code >= 0) return true;
    ErrorBox("Error: CygnusRay MPS: " + Cr3ErrorText(Code));
    return false;
}

// Each step that fails undoes the ones before it, so on false no library stays loaded and the
// entry table is empty.
bool Cr3OpenSession()
{
    TCr3SessionState& S = Session();
    if (S.SessionOpen) return true;
    S.CapturePending = false;
    Log("Loading cr3dll");
    std::string reason;
    S.Library = LoadPluginLibrary(Cr3Environment().LibraryPath, reason);
    if (S.Library == nullptr) {
        Log(reason);
        ErrorBox(VendorLibraryProblem(Cr3Environment().LibraryPath, reason));
        return false;
    }
    // The optional entry is required here, since pixel size, warm-up delay and filters all depend
    // on the sensor type it reports.
    if (!Ccd38ResolveEntries(S.Library, S.Entries).empty() || S.Entries.GetExtendedCaptureParameters == nullptr) {
        Unload(S);
        ErrorBox(VendorLibraryProblem(Cr3Environment().LibraryPath, "entry points are missing"));
        return false;
    }
    Log("CCD38LibStartSession");
    S.SessionOpen = Cr3CheckResult(S.Entries.StartSession());
    if (S.SessionOpen) {
        Log("CCD38LibGetCaptureParameters");
        // Fills the whole record once per session. Cr3StartCapture later changes two fields and
        // sends the rest back as read here.
        S.SessionOpen = Cr3CheckResult(S.Entries.GetCaptureParameters(&S.CaptureParams));
        if (S.SessionOpen) {
            S.FirstCapture = true;
        } else {
            Log("CCD38LibEndSession");
            // StartSession has succeeded at this point, so it needs its counterpart before the
            // library is unloaded.
            Cr3CheckResult(S.Entries.EndSession());
        }
    }
    if (!S.SessionOpen) {
        Unload(S);
        return false;
    }
    return true;
}

void Cr3CloseSession()
{
    TCr3SessionState& S = Session();
    if (S.Library != nullptr) {
        Log("cr3close");
        // The cancel result is ignored, so that a refused cancel brings up no box while closing.
        Cr3CancelCaptures(false);
        Log("CCD38LibEndSession");
        Cr3CheckResult(S.Entries.EndSession());
        Unload(S);
        // Comes after the session's end and the unloading, because until then the library may
        // still signal the event or store an image handle from a thread of its own.
        Cr3FreeCaptureBuffers();
    }
    S.Library = nullptr;
    S.SessionOpen = false;
    // Stops the power-off countdown, so Cr3PollState reports cs_poweroff once and cs_notloaded
    // from then on.
    S.CaptureStartTick = 0;
}

void Cr3FreeCaptureBuffers()
{
    TCr3SessionState& S = Session();
    S.CaptureEvent.reset();
    // The handle is cleared as it is read, so calling this again frees nothing twice.
    Ccd38FreeImageBlock(std::exchange(S.EventImageHandle, nullptr));
}

void Cr3CancelCaptures(bool CheckResult)
{
    TCr3SessionState& S = Session();
    if (!S.CapturePending) return;
    Log("CCD38LibCancelPendingCaptures");
    if (S.Entries.CancelPendingCaptures != nullptr) {
        const int32_t code = S.Entries.CancelPendingCaptures();
        if (CheckResult) Cr3CheckResult(code);
    }
    // Cleared even when the library refuses the cancel, so the next start switches the sensor on
    // and sends the parameters again.
    S.CapturePending = false;
}

bool Cr3StartCapture(TCcd38Window* Window, uint32_t Message, bool Simulate)
{
    TCr3SessionState& S = Session();
    S.CaptureSimulate = Simulate;
    if (!S.SessionOpen) return false;
    // Skipped while a capture counts as pending, which includes the time after an image was taken:
    // the sensor is then still on and keeps the parameters sent earlier.
    if (!S.CapturePending) {
        Log("Cygnus Led is off, start it");
        Log("CCD38LibControlTestAndSimulation");
        TCr3TestAndSimulation control{0, Simulate ? -1 : 0};
        bool ok = Cr3CheckResult(S.Entries.ControlTestAndSimulation(&control));
        if (ok) {
            S.CaptureParams.IntegrationTime = S.Settings.IntegrationMillisecTime;
            S.CaptureParams.PixelThreshold = S.Settings.PixelThreshold;
            Log("CCD38LibSetCaptureParameters");
            ok = Cr3CheckResult(S.Entries.SetCaptureParameters(&S.CaptureParams));
        }
        if (!ok) return false;
    }
    // An event image not yet fetched with Cr3GetImage is lost here.
    Cr3FreeCaptureBuffers();
    if (S.LastImageTick != 0) {
        const uint64_t elapsed = Now() - S.LastImageTick;
        // With a hold-off of 5000 ms and the last image 3200 ms ago, the wait box stays for the
        // remaining 1800 ms. The tick is then reset, so one image causes at most one wait.
        if (static_cast<int64_t>(elapsed) < S.Settings.HoldOffMs) {
            const int64_t rest = S.Settings.HoldOffMs - static_cast<int64_t>(elapsed);
            // The wait box shows nothing for more than a minute, so the clamp changes nothing it shows.
            Cr3Environment().ShowWait(GetLangStr(LangActivatingSensor),
                                      static_cast<int32_t>(std::min<int64_t>(rest, std::numeric_limits<int32_t>::max())));
        }
        S.LastImageTick = 0;
    }
    bool ok = false;
    switch (S.Settings.AcquisitionMode) {
    case 0:
        Log("CCD38LibCaptureRawImageWithPostMessage");
        ok = Cr3CheckResult(S.Entries.CaptureRawImageWithPostMessage(0, Window, Message, 0));
        break;
    case 1:
        // A fresh event for each capture starts unsignalled; the old one is never reset. It must
        // exist before the call, as the library may signal it from another thread straight away.
        S.CaptureEvent = std::make_unique<TCcd38Event>();
        Log("CCD38LibCaptureRawImageWithEventSignal");
        ok = Cr3CheckResult(S.Entries.CaptureRawImageWithEventSignal(0, S.CaptureEvent.get(), &S.EventImageHandle, 0));
        break;
    default:
        // Only a hand-edited ini gets here: no capture is started, and none counts as pending.
        Log(Format("Acquisition mode %d is unknown: no capture started", static_cast<int32_t>(S.Settings.AcquisitionMode)));
        break;
    }
    // A failed start clears the flag even if it was set before, so the next attempt goes through
    // the switch-on again.
    S.CapturePending = ok;
    if (ok) {
        uint64_t delay = 200;
        if (S.FirstCapture) {
            const int32_t type = ReadSensorType();
            // The first capture of a session waits 3800 ms for type 1, 2500 ms for type 2 and 900
            // ms for the rest; later ones wait 200 ms. The wait only holds back cs_exposenow in
            // the poll and does not block here.
            delay = type == 1 ? 3800 : type == 2 ? 2500 : 900;
        }
        // Each successful start also restarts the countdown to power-off.
        S.CaptureStartTick = Now();
        S.ReadyTick = S.CaptureStartTick + delay;
    }
    return ok;
}

bool Cr3ImageEventSignalled()
{
    // The library stores the image handle before it sets the flag. The acquire load keeps a later
    // read of EventImageHandle from being moved ahead of this test.
    const TCr3SessionState& S = Session();
    return S.SessionOpen && S.Settings.AcquisitionMode == 1 && S.CaptureEvent &&
           S.CaptureEvent->Signalled.load(std::memory_order_acquire) != 0;
}

TCr3State Cr3PollState()
{
    TCr3SessionState& S = Session();
    const uint64_t now = Now();
    TCr3State state;
    if (!S.SessionOpen) {
        state = cs_notloaded;
    } else if (!S.CapturePending) {
        state = cs_loaded;
    } else if (now < S.ReadyTick) {
        state = cs_initializing;
    } else {
        S.FirstCapture = false;
        // With posted messages this stays at cs_exposenow, because the image reaches the window
        // instead of the poll.
        state = Cr3ImageEventSignalled() ? cs_gotimage : cs_exposenow;
    }
    // Tested last, so it overrides any state found above, even cs_gotimage, and closing then frees
    // the event's image. With MaxPowerMs at 600000, the sensor goes off ten minutes after the last
    // successful start.
    if (S.CaptureStartTick != 0 && static_cast<int64_t>(now - S.CaptureStartTick) >= S.Settings.MaxPowerMs) {
        Cr3CloseSession();
        state = cs_poweroff;
    }
    return state;
}

HGLOBAL Cr3GetImage(HMXBLOCK ImageHandle, double& PixelSize)
{
    TCr3SessionState& S = Session();
    PixelSize = 0;
    // Set before the image is examined, so a failed or cancelled capture brings on the hold-off
    // too.
    S.LastImageTick = Now();
    HMXBLOCK source = ImageHandle != nullptr ? ImageHandle : S.EventImageHandle;
    TCr3CaptureHeader header{};
    bool haveHeader = false;
    uintptr_t imageData = 0;
    std::vector<uint16_t> pixels;
    bool complete = false;
    if (auto* stored = static_cast<TCr3CaptureHeader*>(MxBlockLock(source))) {
        // The size is tested before the copy, so a short block is never read as a header. The copy
        // serves the checks and messages below, after a posted block has been freed.
        haveHeader = MxBlockSize(source) >= sizeof(TCr3CaptureHeader);
        if (haveHeader) {
            header = *stored;
            imageData = reinterpret_cast<uintptr_t>(header.ImageData);
            if (header.CompletionCode >= 0 && header.LastError == 0 && header.DataTypeCode == Ccd38RawImageDataType) {
                // Taken over and freed here: the header no longer names it.
                complete = Ccd38TakePixels(header, pixels);
                // Ccd38TakePixels cleared the handle only in the local copy. Without this line,
                // freeing the stored header would free the pixel block a second time.
                stored->ImageData = nullptr;
            }
        }
        MxBlockUnlock(source);
    }
    // A posted image is freed now; the event's image stays until the capture buffers are freed.
    if (ImageHandle != nullptr) Ccd38FreeImageBlock(ImageHandle);

    if (!haveHeader) {
        ErrorBox("Error: Cygnus image acquisition was ready but gave no image");
        return nullptr;
    }
    // The opposite of the condition for taking the pixels, so past this point complete tells
    // whether they were all there. The two tests must change together.
    if (header.CompletionCode < 0 || header.LastError != 0 || header.DataTypeCode != Ccd38RawImageDataType) {
        if (header.CompletionCode != kCancelled) ShowCaptureProblem(header);
        return nullptr;
    }
    if (!complete) {
        ErrorBox(Format("Error: Cygnus image acquisition was ready but its pixels are missing:\r\nW, H: %d, %d\r\n"
                        "Offset to data: %d",
                        header.Width, header.Height, header.OffsetToData));
        return nullptr;
    }

    const int32_t type = ReadSensorType();
    // Types 1 and 2 get 22 micrometres, and so does an unknown type. On the error returns above,
    // PixelSize stays 0.
    PixelSize = type == 0 ? 44.0 : 22.0;
    LogImage(header, imageData);
    HGLOBAL dib = RawToDib(pixels, header.Width, header.Height);
    if (dib == nullptr) return nullptr;
    // The keeper gets the raw pixels with the size before any halving, so it may record 22
    // micrometres for an image returned with 44.
    if (IConfigLink* link = MxModuleBase::PluginLink()) {
        ISaveLastImage* keeper = nullptr;
        link->GetLastImagesKeeper(keeper);
        if (keeper != nullptr) keeper->SaveRaw16(pixels.data(), header.Width, orbenta::Now(), PixelSize, header.Height);
    }
    // Guards the array index: for -1 or a type without settings, the DIB is returned unfiltered.
    if (type >= 0 && type < Cr3SensorTypeCount)
        ApplySensorTypeFilters(dib, PixelSize, S.Settings.SensorTypes[static_cast<size_t>(type)]);
    return dib;
}

// Replaces the caller's handle on success, so a copy of the old handle held elsewhere is no longer
// valid.
bool Cr3HalveResolution(HGLOBAL& Dib)
{
    int32_t width = 0, height = 0, xRes = 0, yRes = 0;
    {
        TLockedBlock locked(Dib);
        if (locked.Size() < sizeof(TBitmapInfoHeader)) return false;
        const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(locked.Data());
        width = header->biWidth;
        // A DIB stored top row first has a negative height; only its magnitude counts for the new
        // size.
        height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
        xRes = header->biXPelsPerMeter;
        yRes = header->biYPelsPerMeter;
    }
    // The division drops a remainder, so a width of 1001 becomes 500. The lock above has ended by
    // now, and the old block is freed only once the new one exists.
    HGLOBAL halved = ResizeDib(Dib, width / 2, height / 2, true);
    // An image too small to halve stays as it is.
    if (halved == nullptr) return false;
    GlobalFree(Dib);
    Dib = halved;
    TLockedBlock locked(Dib);
    auto* header = reinterpret_cast<TBitmapInfoHeader*>(locked.Data());
    // Half the pixels cover the same length, so the pixels per metre halve as well: 45454 becomes
    // 22727.
    header->biXPelsPerMeter = xRes / 2;
    header->biYPelsPerMeter = yRes / 2;
    return true;
}

}  // namespace orbenta::MxSensCygnus3
