/*
 * Plays a script of short text steps as if it were an X-ray device, so that acquisition can run
 * without hardware. A connection splits the script of its active instance into steps and moves the
 * cursor next_ through them, one step per Poll or several at once in the simulation calls. Image
 * steps fill a memory block and pass it to Deliver, which has the module count it and then hands
 * it on with a category the connection supports. The module's ini section sets modes and switches
 * that the connections read back through their Module pointer, so these classes have to be used
 * together.
 */
#include "plugins/xray_modules/probe/ProbeModule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"

OB_PLUGIN_NOTE("MxProbe", "Probe X-ray module of the tests", "15.3.0")

namespace orbenta::MxProbe {
namespace {

constexpr const char* kDefaultScript = "state:3;dib:64x32;state:2";
// Limits each side of both scripted bitmaps and simulation images. At 4096 x 4096 the pixels take
// 16,777,216 bytes, so the 32-bit size arithmetic for the bitmap header cannot overflow.
constexpr int32_t kMaxDibSide = 4096;
// 67,108,864 bytes; a file of exactly this size is still accepted.
constexpr off_t kMaxFileBytes = 64 << 20;

const TProbeConnectionKind kSensor{"PROBE", "Probe sensor", "Probe intra-oral sensor", "MxProbeSensor",
                                   CategoryBit(TXrayDeviceCategory::dtIntraOral), 0, false};
// The empty LockName is what GetLockName returns for this unit, while the sensor above has a real
// name.
const TProbeConnectionKind kPanUnit{"PROBEPAN", "Probe pan unit", "Probe panoramic and cephalometric unit", "",
                                    static_cast<TXrayDeviceCategories>(CategoryBit(TXrayDeviceCategory::dtPan) |
                                                                       CategoryBit(TXrayDeviceCategory::dtCeph) |
                                                                       CategoryBit(TXrayDeviceCategory::dtTmj)),
                                    1, true};

// Copies the bytes instead of writing through a cast pointer, so the header fields need no
// particular alignment. The caller must have sizeof(T) bytes available at At.
template <class T>
void Put(uint8_t* At, T Value)
{
    std::memcpy(At, &Value, sizeof Value);
}

// Trims each part and drops the empty ones, so "state:3; ;dib:8x8;" gives two steps and an empty
// text gives none.
std::vector<std::string> Split(const std::string& Text, char Separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = Text.find(Separator, start);
        // For the last part end is npos; end - start is then still larger than the rest of the
        // text, and substr cuts it to what is there.
        const std::string part = Trim(std::string_view(Text).substr(start, end - start));
        if (!part.empty()) parts.push_back(part);
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The cast is unchecked. It holds because the connections are built by TProbeModule with itself as
// the module; a connection given another module class would break it.
TProbeModule& ProbeOf(TXRayModule* Module) { return static_cast<TProbeModule&>(*Module); }

}  // namespace

// ---- configured devices ----

TProbeInstance::TProbeInstance(TXRayModule* Module, bool ShowError, const std::string& DeviceID)
    : TXRayDeviceInstance(Module, ShowError, DeviceID), deviceID_(DeviceID)
{
}

// Carries over only the device ID. The script and the open modes travel separately, through
// AssignFrom.
std::unique_ptr<TXRayDeviceInstance> TProbeInstance::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TProbeInstance>(Module, true, deviceID_);
}

void TProbeInstance::InitDefaults()
{
    Script.clear();
    OpenConnection.clear();
    OpenDevice.clear();
}

std::string TProbeInstance::GetLockName() { return Connection != nullptr ? Connection->LockName : std::string(); }

// A source of another instance class gives only its base settings; the three probe fields then
// keep their values.
void TProbeInstance::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    if (auto* probe = dynamic_cast<TProbeInstance*>(&Source)) {
        Script = probe->Script;
        OpenConnection = probe->OpenConnection;
        OpenDevice = probe->OpenDevice;
    }
}

// A missing key reads as an empty string: an empty Script selects the default script, and empty
// open modes mean a plain success.
void TProbeInstance::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    const std::string section = GetSectionName();
    Script = Ini.ReadString(section, "Script", "");
    OpenConnection = Ini.ReadString(section, "OpenConnection", "");
    OpenDevice = Ini.ReadString(section, "OpenDevice", "");
}

void TProbeInstance::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    if (!Script.empty()) Ini.WriteString(section, "Script", Script);
}

// ---- connections ----

bool TProbeConnection::GetExposureSoundSupport() { return static_cast<TProbeModule*>(Module)->ExposureSound; }

// Needs both the module's switch and an intra-oral category, so the pan unit does not offer
// selection even with the switch on.
bool TProbeConnection::SupportsSensorSelection()
{
    return static_cast<TProbeModule*>(Module)->SensorSelection &&
           (kind_.Categories & CategoryBit(TXrayDeviceCategory::dtIntraOral)) != 0;
}

TProbeConnection::TProbeConnection(TXRayModule* Module, TProbeConnectionKind Kind)
    : TXRayDeviceInfo(Module), kind_(std::move(Kind))
{
    DeviceName = kind_.DeviceName;
    Description = kind_.Description;
    LockName = kind_.LockName;
    SupportedCategories = kind_.Categories;
    DeviceNumber = kind_.DeviceNumber;
}

// Stitching is the one interface that depends on configuration. It is refused before the general
// lookup, which would otherwise find it on both connections, since the class implements it for
// both. An empty StitchingDeviceID matches neither device ID, so then no connection offers it.
HRESULT TProbeConnection::QueryInterface(const TGUID& iid, void** obj)
{
    if (iid == IXrayStitchingControl::IID && ProbeOf(Module).StitchingDeviceID != kind_.DeviceID) {
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    return QueryInterfaceOf<IXRayDeviceInfoEx, IXRayDeviceInfo, IXRayDeviceSimulation, IXrayStitchingControl>(
        this, iid, obj);
}

bool TProbeConnection::GetStitchingEnabled() { return ProbeOf(Module).StitchingEnabled; }

bool TProbeConnection::SetStitchingEnabled(bool Enabled)
{
    ProbeOf(Module).StitchingSet(Enabled);
    return true;
}

// The copy gets the same kind but not the run: it starts with running_ false and the cursor at 0.
std::unique_ptr<TXRayDeviceInfo> TProbeConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TProbeConnection>(Module, kind_);
}

// With "async" the first call on a closed connection only moves it to csOpening and still returns
// true; the next call finds csOpening and completes to csOpened. "fail" is tested first, so it
// wins in whatever state the connection is. Without an active instance the mode is empty and the
// open succeeds.
bool TProbeConnection::DoOpenConnection()
{
    auto* instance = static_cast<TProbeInstance*>(ActiveInstance);
    const std::string mode = instance != nullptr ? instance->OpenConnection : std::string();
    if (mode == "fail") return false;
    if (mode == "async" && ConnectionState == csClosed) {
        ConnectionState = csOpening;
        return true;
    }
    if (ConnectionState == csOpening) ConnectionState = csOpened;
    return true;
}

// Only rewinds the script; both arguments are ignored, and the steps themselves run later from
// Poll or the simulation calls.
void TProbeConnection::DoStartXray(uint8_t, uint8_t)
{
    running_ = true;
    next_ = 0;
}

// Leaves next_ where it is. That does no harm, because a later start sets it to 0 and
// SimulateExposure restarts whenever running_ is false.
void TProbeConnection::DoStopXray()
{
    running_ = false;
    SetAcquireState(as_idle);
}

// The end of the script is noticed one call late: with the three default steps, polls one to three
// each run a step and the fourth clears running_. The script is split anew on each call, so a
// changed script takes effect in mid-run at the same index.
void TProbeConnection::Poll()
{
    if (!running_) return;
    const std::vector<std::string> steps = Steps();
    if (next_ >= steps.size()) {
        running_ = false;
        return;
    }
    // The cursor moves on before the step runs, so a step that gives no image is not repeated.
    RunStep(steps[next_++]);
}

// With the default script, a call after SimulateStartXray finds next_ at 1, delivers the bitmap
// and stops at 2. The next call sees only "state:2" ahead, so it restarts, runs "state:3" and
// delivers again. The trailing "state:2" is left to Poll.
void TProbeConnection::SimulateExposure()
{
    // The order of the tests in the condition below matters: the size check has to come before the
    // search, because begin() + next_ must not pass the end of a script that has become shorter.
    const std::vector<std::string> steps = Steps();
    // A run without an image ahead starts again, so that every exposure gives one.
    if (!running_ || next_ >= steps.size() || std::none_of(steps.begin() + long(next_), steps.end(), IsImageStep))
        DoStartXray(xmNormal, 0);
    // Stops on the result of RunStep, not on the kind of step, so a "simfile" for which the host
    // has no name is passed over and the steps after it still run.
    while (running_ && next_ < steps.size())
        if (RunStep(steps[next_++])) break;
    if (next_ >= steps.size()) running_ = false;
}

// Stops in front of the first image step, leaving it for SimulateExposure. A script without image
// steps runs to its end here.
void TProbeConnection::SimulateStartXray(uint8_t XrayMode, uint8_t Option)
{
    DoStartXray(XrayMode, Option);
    const std::vector<std::string> steps = Steps();
    while (next_ < steps.size() && !IsImageStep(steps[next_])) RunStep(steps[next_++]);
}

// rfind with position 0 is a prefix test. The verbs listed here are those for which RunStep can
// return true; a new image verb has to be added in both places, or the simulation calls will not
// stop for it.
bool TProbeConnection::IsImageStep(const std::string& Step)
{
    return Step.rfind("dib:", 0) == 0 || Step.rfind("file:", 0) == 0 || Step == "simfile" || Step == "simimage";
}

std::vector<std::string> TProbeConnection::Steps() const
{
    const auto* instance = static_cast<const TProbeInstance*>(ActiveInstance);
    const std::string script = instance != nullptr && !instance->Script.empty() ? instance->Script : kDefaultScript;
    return Split(script, ';');
}

bool TProbeConnection::RunStep(const std::string& Step)
{
    // Only the first colon separates, so paths and texts may contain more of them: "file:/a:b"
    // gives the argument "/a:b". A semicolon cannot appear in an argument, since Steps has already
    // split there.
    const size_t colon = Step.find(':');
    const std::string verb = Step.substr(0, colon);
    const std::string argument = colon == std::string::npos ? std::string() : Step.substr(colon + 1);
    if (verb == "state") {
        // An argument that is not a number falls back to as_idle.
        SetAcquireState(static_cast<uint8_t>(StrToIntDef(argument, as_idle)));
    } else if (verb == "dib") {
        // For "64x32" x is 2, giving 64 and 32. Without an "x" the height becomes 0 and the range
        // check rejects the step.
        const size_t x = argument.find('x');
        const int32_t width = StrToIntDef(argument.substr(0, x), 0);
        const int32_t height = x == std::string::npos ? 0 : StrToIntDef(argument.substr(x + 1), 0);
        if (width < 1 || height < 1 || width > kMaxDibSide || height > kMaxDibSide) return false;
        DeliverDib(width, height);
        return true;
    } else if (verb == "file") {
        DeliverFile(argument);
        return true;
    } else if (verb == "simfile") {
        std::string name;
        // The name stays empty when there is no host or the host supplies none; the step then
        // counts as giving no image.
        if (Host != nullptr) Host->GetNextSimulationFile(name);
        if (name.empty()) return false;
        DeliverFile(name);
        return true;
    } else if (verb == "simimage") {
        return DeliverSimulationImage();
    } else if (verb == "status") {
        SetStatusText(argument);
    } else if (verb == "message") {
        ShowButtonMessage(argument, 0, 0);
    }
    return false;
}

// Builds a packed bitmap in one block: a 40-byte header, 256 palette entries of 4 bytes, then the
// rows. For 64x32 that is 40 + 1024 + 2048 = 3112 bytes. The owner object frees the block on an
// early return.
void TProbeConnection::DeliverDib(int32_t Width, int32_t Height)
{
    constexpr uint32_t header = 40, palette = 256 * 4;
    // Bitmap rows are padded to a multiple of 4 bytes: width 5 gives a stride of 8, width 64 stays
    // 64.
    const uint32_t stride = (static_cast<uint32_t>(Width) + 3u) & ~3u;
    const size_t bytes = header + palette + size_t(stride) * size_t(Height);
    TMxBlockOwner block(MxBlockAlloc(bytes));
    if (block.get() == nullptr) return;
    auto* dib = static_cast<uint8_t*>(MxBlockLock(block.get()));
    Put<uint32_t>(dib, header);
    Put<int32_t>(dib + 4, Width);
    Put<int32_t>(dib + 8, Height);  // bottom-up
    Put<uint16_t>(dib + 12, 1);
    Put<uint16_t>(dib + 14, 8);
    Put<uint32_t>(dib + 20, stride * static_cast<uint32_t>(Height));
    Put<uint32_t>(dib + 32, 256);
    // Sets blue, green and red of entry i to i, so a pixel value is its own grey level.
    for (int i = 0; i < 256; ++i) dib[header + i * 4] = dib[header + i * 4 + 1] = dib[header + i * 4 + 2] = uint8_t(i);
    uint8_t* bits = dib + header + palette;
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* row = bits + size_t(Height - 1 - y) * stride;  // top row last
        // The cast keeps the value modulo 256: x = 100, y = 10 gives 310, stored as 54.
        for (int32_t x = 0; x < Width; ++x) row[x] = uint8_t(x * 3 + y);
    }
    MxBlockUnlock(block.get());
    // release() gives up ownership, so the block must not be touched or freed here afterwards. It
    // is unlocked first.
    Deliver(block.release(), MxFormatDib, 20);
}

// Delivers the whole file or nothing. O_NOFOLLOW refuses a symbolic link as the last path
// component, and O_NONBLOCK keeps the open from waiting on a pipe without a writer, which S_ISREG
// then rejects. Checking with fstat on the open descriptor means the file examined is the one that
// is read.
void TProbeConnection::DeliverFile(const std::string& Path)
{
    const TUniqueFd fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes) return;
    TMxBlockOwner block(MxBlockAlloc(static_cast<size_t>(info.st_size)));
    if (block.get() == nullptr) return;
    auto* bytes = static_cast<uint8_t*>(MxBlockLock(block.get()));
    size_t done = 0;
    while (done < static_cast<size_t>(info.st_size)) {
        // A read may return fewer bytes than asked for, hence the loop. If the file shrinks
        // meanwhile, read returns 0 and the comparison after the loop discards the partial block;
        // bytes added after fstat are not read.
        const ssize_t got = ::read(fd.Get(), bytes + done, static_cast<size_t>(info.st_size) - done);
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    MxBlockUnlock(block.get());
    if (done != static_cast<size_t>(info.st_size)) return;
    Deliver(block.release(), MxFormatImageFile, 0);
}

// Turns the host's raw samples into the same 8-bit bitmap layout that DeliverDib builds. False
// means that no image was handed over, so SimulateExposure goes on to later steps.
bool TProbeConnection::DeliverSimulationImage()
{
    if (Host == nullptr) return false;
    TMxSimulationImageInfo info;
    // The buffer from the host belongs to this function and is released with std::free on each way
    // out.
    std::unique_ptr<void, void (*)(void*)> pixels(nullptr, std::free);
    try {
        pixels.reset(Host->GetSimulationImageData(false, false, info));
    } catch (const std::exception& e) {
        // An exception from the host is reported and ends here, so it does not leave the step that
        // asked for the image.
        TXRayModule::ReportModuleException(e);
        return false;
    }
    if (!pixels) return false;
    // Format 1 has one byte per sample and format 4 has two; 0 marks the others as unsupported.
    const int32_t sampleBytes = info.PixelFormat == 1 ? 1 : info.PixelFormat == 4 ? 2 : 0;
    // DataSize must match exactly, which keeps the copy loop inside the buffer: 100 x 50 in format
    // 4 must be 10,000 bytes. The product is formed in 64 bits.
    if (sampleBytes == 0 || info.Width < 1 || info.Height < 1 || info.Width > kMaxDibSide || info.Height > kMaxDibSide ||
        info.DataSize != int64_t(info.Width) * sampleBytes * info.Height)
        return false;
    constexpr uint32_t header = 40, palette = 256 * 4;
    const uint32_t stride = (static_cast<uint32_t>(info.Width) + 3u) & ~3u;
    TMxBlockOwner block(MxBlockAlloc(header + palette + size_t(stride) * size_t(info.Height)));
    if (block.get() == nullptr) return false;
    auto* dib = static_cast<uint8_t*>(MxBlockLock(block.get()));
    Put<uint32_t>(dib, header);
    Put<int32_t>(dib + 4, info.Width);
    Put<int32_t>(dib + 8, info.Height);  // bottom-up
    Put<uint16_t>(dib + 12, 1);
    Put<uint16_t>(dib + 14, 8);
    Put<uint32_t>(dib + 20, stride * static_cast<uint32_t>(info.Height));
    Put<uint32_t>(dib + 32, 256);
    for (int i = 0; i < 256; ++i) dib[header + i * 4] = dib[header + i * 4 + 1] = dib[header + i * 4 + 2] = uint8_t(i);
    const auto* source = static_cast<const uint8_t*>(pixels.get());
    for (int32_t y = 0; y < info.Height; ++y) {
        uint8_t* row = dib + header + palette + size_t(info.Height - 1 - y) * stride;
        // Source rows follow each other without padding and start at the top, while the target
        // rows are padded and start at the bottom, so the two offsets differ.
        const uint8_t* from = source + size_t(y) * size_t(info.Width) * size_t(sampleBytes);
        for (int32_t x = 0; x < info.Width; ++x) {
            uint16_t sample = from[x * sampleBytes];
            // Reads the two bytes in the machine's own order, without relying on alignment. The
            // high byte becomes the pixel, so 0x1234 is stored as 0x12.
            if (sampleBytes == 2) std::memcpy(&sample, from + x * 2, 2);
            row[x] = sampleBytes == 2 ? uint8_t(sample >> 8) : uint8_t(sample);
        }
    }
    MxBlockUnlock(block.get());
    // The notes give the size and format as the host supplied them, before the conversion to 8
    // bits.
    Deliver(block.release(), MxFormatDib, info.PixelSizeX,
            "simulation " + std::to_string(info.Width) + "x" + std::to_string(info.Height) + " format " +
                std::to_string(info.PixelFormat) + " size " + std::to_string(info.DataSize));
    return true;
}

// Takes over Block from the caller. The image counts as delivered when there are both an active
// instance and a host; this is decided before the handover and does not reflect its outcome.
void TProbeConnection::Deliver(HMXBLOCK Block, int32_t Format, double PixelSize, const std::string& Notes)
{
    const bool received = ActiveInstance != nullptr && Host != nullptr;
    ProbeOf(Module).CountImage(received);
    TXrayDeviceCategory category = Module->DeviceCategory;
    // When the module's current category does not fit the device, the lowest supported one is
    // used: a sensor image taken while the module is set to dtPan goes out as dtIntraOral.
    if (!Supports(category))
        for (int c = 0; c < XrayDeviceCategoryCount; ++c)
            if (Supports(static_cast<TXrayDeviceCategory>(c))) {
                category = static_cast<TXrayDeviceCategory>(c);
                break;
            }
    if (ActiveInstance != nullptr)
        ActiveInstance->DeliverImage(Block, Format, category, PixelSize, PixelSize, false, 1.0, 0, "", Notes);
    else
        DeliverImage(Block, Format, category, PixelSize, PixelSize, false, 1.0, 0, "", Notes, 0, 1, 0, 0);
}

// ---- the module ----

TProbeModule::TProbeModule(IMxXRayModuleManager* Host) : TXRayModule(Host)
{
    StoresCategory = true;
    DevicesInfo.Add(std::make_unique<TProbeConnection>(this, kSensor));
    DevicesInfo.Add(std::make_unique<TProbeConnection>(this, kPanUnit));
    // The same text that UpdateStatusText gives while all counters are zero.
    StatusText = "delivered=0 dropped=0";
}

// Unknown device IDs give a null pointer. As each instance made here is a TProbeInstance, the
// connections can cast ActiveInstance without a check.
std::unique_ptr<TXRayDeviceInstance> TProbeModule::MakeDeviceInstance(const std::string& DeviceID)
{
    if (DeviceID != kSensor.DeviceID && DeviceID != kPanUnit.DeviceID) return nullptr;
    return std::make_unique<TProbeInstance>(this, true, DeviceID);
}

// Does nothing unless the old key exists. Its value becomes the description of the new sensor
// instance.
void TProbeModule::LoadLegacySettings(IInformConfig* Settings, const TCustomIniFile& Ini, const std::string&)
{
    if (!Ini.ValueExists("Xray", "ProbeSensor")) return;
    const IntfPtr<IXrayDeviceInstance> instance = CreateDeviceInstance(kSensor.DeviceID);
    instance->SetDescription(Ini.ReadString("Xray", "ProbeSensor", ""));
    if (Settings != nullptr) Settings->AssignInstance(instance.get(), -1);
}

// The base loads first, so a valid key read here has the last word on its field. Missing switches
// keep their present values, because each field is passed as its own default.
void TProbeModule::LoadConfig(const TCustomIniFile& Ini, bool LoadInstances, IInformConfig* Filter, bool ClearFirst)
{
    TXRayModule::LoadConfig(Ini, LoadInstances, Filter, ClearFirst);
    const std::string section = ModuleName();
    auto mode = [&](const char* Key, uint8_t& Field) {
        const int32_t value = Ini.ReadInteger(section, Key, -1);
        // Accepts 0 to 3 only. A missing key reads as -1 and, like a value of 7, leaves the field
        // as it was.
        if (value >= 0 && value <= 3) Field = static_cast<uint8_t>(value);
    };
    mode("ModuleOpenMode", ModuleOpenMode);
    mode("DeviceStartMode", DeviceStartMode);
    mode("PollMode", PollMode);
    mode("XrayTriggerMode", XrayTriggerMode);
    UsesAllDevices = Ini.ReadBool(section, "UsesAllDevices", UsesAllDevices);
    ExposureSound = Ini.ReadBool(section, "ExposureSound", ExposureSound);
    SensorSelection = Ini.ReadBool(section, "SensorSelection", SensorSelection);
    StitchingDeviceID = Ini.ReadString(section, "Stitching", StitchingDeviceID);
    StitchingEnabled = Ini.ReadBool(section, "StitchingEnabled", StitchingEnabled);
    // Checks for the key first, so that a missing one leaves every connection's Setting2 alone.
    if (Ini.ValueExists(section, "Setting2")) {
        const int32_t setting2 = Ini.ReadInteger(section, "Setting2", -1);
        for (int i = 0; i < DevicesInfo.Count(); ++i) DevicesInfo.Item(i)->Setting2 = setting2;
    }
}

// Source must be a TProbeModule, as the cast is unchecked. The image and patient counters and
// stitchingSet_ are not copied here.
void TProbeModule::AssignFrom(TXRayModule& Source)
{
    TXRayModule::AssignFrom(Source);
    const auto& probe = static_cast<const TProbeModule&>(Source);
    ExposureSound = probe.ExposureSound;
    SensorSelection = probe.SensorSelection;
    StitchingDeviceID = probe.StitchingDeviceID;
    StitchingEnabled = probe.StitchingEnabled;
}

// Keeps two values: StitchingEnabled is the current switch, which the configuration can also set,
// while stitchingSet_ records only what came through this call and so appears in the status text.
void TProbeModule::StitchingSet(bool Enabled)
{
    StitchingEnabled = Enabled;
    stitchingSet_ = Enabled ? 1 : 0;
    UpdateStatusText();
}

void TProbeModule::CountImage(bool Delivered)
{
    // The conditional yields the counter itself, not a copy, so the increment changes the chosen
    // member.
    ++(Delivered ? delivered_ : dropped_);
    UpdateStatusText();
}

void TProbeModule::DoPatientOpened()
{
    ++patientsOpened_;
    UpdateStatusText();
}

void TProbeModule::DoPatientClosed()
{
    ++patientsClosed_;
    UpdateStatusText();
}

// Builds the text anew from the counters, so it has to be called after each change to them. One
// delivered image and one opened patient give "delivered=1 dropped=0 patients opened=1 closed=0".
void TProbeModule::UpdateStatusText()
{
    StatusText = "delivered=" + std::to_string(delivered_) + " dropped=" + std::to_string(dropped_);
    if (patientsOpened_ + patientsClosed_ > 0)
        StatusText += " patients opened=" + std::to_string(patientsOpened_) + " closed=" + std::to_string(patientsClosed_);
    // Since -1 means never switched, a switch to off still shows, as " stitching=0".
    if (stitchingSet_ >= 0) StatusText += " stitching=" + std::to_string(stitchingSet_);
}

}  // namespace orbenta::MxProbe

OB_MX_MODULE_LIBRARY(orbenta::MxProbe::TProbeModule)
