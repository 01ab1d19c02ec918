/*
 * Reads and writes the scanner library's fixed-layout records, and reaches the scanner through one
 * of two interchangeable call tables: functions bound from the vendor's DLL, or a demo that acts
 * the scanner out. CreateVspFunctions puts either one behind a wrapper that logs calls and passes
 * them on. A table is loaded, then opened with callbacks, and images and lists come back through
 * those callbacks. In the demo, requests become commands in a timed queue, a command can change
 * the state, one state starts the progress timer, and finished progress makes the image that a
 * later command delivers.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspSdkFunctions.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <cstring>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspTexts.h"

namespace orbenta::VatechVsp {
namespace {

// Copies the bytes out instead of casting the pointer, so At may have any alignment. The result is
// right on a little-endian host, as no bytes are swapped. The caller must make sure that sizeof(T)
// bytes are readable.
template <class T>
T ReadLe(const uint8_t* At)
{
    T value{};
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = At[i];
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <class T>
void WriteLe(uint8_t* At, T Value)
{
    std::memcpy(At, &Value, sizeof(T));
}

// Offsets of the list record.
constexpr size_t kListTimes = 8, kListResolutions = 4008, kListNames = 4508, kListNumbers = 29508,
                 kListPlateSizes = 31508;

}  // namespace

// ---- records ----

TVspImageRecordHeader DecodeVspImageRecordHeader(const uint8_t* Record)
{
    // Record must have at least 12 readable bytes; neither null nor the size is checked here.
    // Width and height are taken as they stand, so they may be negative or huge until
    // VspImagePixelCount has judged them.
    TVspImageRecordHeader header;
    header.Offset = Record[0];
    header.PlateSize = Record[2];
    header.Resolution = Record[3];
    header.Width = ReadLe<int32_t>(Record + 4);
    header.Height = ReadLe<int32_t>(Record + 8);
    return header;
}

size_t VspImagePixelCount(const TVspImageRecordHeader& Header)
{
    // Must come before the casts: a width of -1 would turn into an enormous unsigned number.
    if (Header.Width <= 0 || Header.Height <= 0) return 0;
    // Two positive 32-bit values multiply to less than 2^62, so the 64-bit product can't overflow.
    const uint64_t count = uint64_t(Header.Width) * uint64_t(Header.Height);
    // Counts of 2^28 and above give 0, the same answer as for an empty image: 16384 x 16384 is
    // just refused, 1240 x 1640 gives 2033600.
    return count < (uint64_t(1) << 28) ? static_cast<size_t>(count) : 0;
}

namespace {

// The entry in slot Slot (below the capacity) of a full-sized record.
TVspImageListEntry DecodeVspImageSlot(const uint8_t* Record, size_t Slot)
{
    TVspImageListEntry entry;
    // The record holds parallel arrays, not an array of entries, so one slot is gathered from five
    // places. For slot 2 the time is at 8 + 2 * 8 = 24 and the resolution at 4008 + 2 = 4010.
    entry.Time = ReadLe<double>(Record + kListTimes + Slot * 8);
    // NaN and infinity become 0, the time of an empty slot, so later comparisons and date
    // arithmetic meet an ordinary number.
    if (!std::isfinite(entry.Time)) entry.Time = 0;
    entry.Resolution = Record[kListResolutions + Slot];
    const char* name = reinterpret_cast<const char*>(Record + kListNames + Slot * VspImageNameSize);
    // The length is bounded by the field, so a name that fills it without a terminating zero
    // doesn't run into the next slot.
    entry.Name.assign(name, strnlen(name, VspImageNameSize));
    entry.Number = ReadLe<int32_t>(Record + kListNumbers + Slot * 4);
    entry.PlateSize = Record[kListPlateSizes + Slot];
    return entry;
}

}  // namespace

// Decodes a record whose first field is the number of entries. A null or short record gives an
// empty list, the same as a count of 0.
std::vector<TVspImageListEntry> DecodeVspImageList(const uint8_t* Record, size_t Size)
{
    std::vector<TVspImageListEntry> entries;
    if (Record == nullptr || Size < VspImageListRecordSize) return entries;
    // The count comes from outside: a negative one becomes 0 and one above the capacity is cut,
    // which keeps the slot reads inside the record.
    const int32_t count = std::clamp(ReadLe<int32_t>(Record), 0, VspImageListCapacity);
    for (int32_t i = 0; i < count; ++i) {
        entries.push_back(DecodeVspImageSlot(Record, size_t(i)));
        // The index runs against the record order: with three entries, slots 0, 1 and 2 get 2, 1
        // and 0.
        entries.back().Index = count - 1 - i;
    }
    return entries;
}

// Decodes the same layout used as a ring, where the first field is the next slot to be written
// rather than a count. The walk goes backwards from there, newest first, and returns every slot,
// empty ones included, so the caller must skip entries without a time.
std::vector<TVspImageListEntry> DecodeVspImageRing(const uint8_t* Record, size_t Size)
{
    std::vector<TVspImageListEntry> entries;
    if (Record == nullptr || Size < VspImageListRecordSize) return entries;
    // Widened to 64 bits so that subtracting from a very low position can't overflow.
    const int64_t position = ReadLe<int32_t>(Record);
    for (int64_t i = 1; i <= VspImageListCapacity; ++i) {
        // The remainder of a negative number is negative in C++, hence the added capacity and the
        // second remainder. With position 115, i = 1 gives slot 114 and i = 115 gives slot 0; i =
        // 116 gives -1, which wraps to the last slot.
        const int64_t slot = ((position - i) % VspImageListCapacity + VspImageListCapacity) % VspImageListCapacity;
        entries.push_back(DecodeVspImageSlot(Record, size_t(slot)));
        // Ring indexes are the slot number plus one, so slot 114 is image 115. They name a place
        // in the ring and don't depend on how many images there are.
        entries.back().Index = static_cast<int32_t>(slot + 1);
    }
    return entries;
}

// The reverse of the two decoders: entry i goes to slot i and the entry count to the first field.
// Entries beyond the capacity are dropped, and Index isn't stored, since the decoders derive it
// from the slot.
std::vector<uint8_t> EncodeVspImageList(const std::vector<TVspImageListEntry>& Entries)
{
    std::vector<uint8_t> record(VspImageListRecordSize, 0);
    const int32_t count = static_cast<int32_t>(std::min<size_t>(Entries.size(), VspImageListCapacity));
    WriteLe<int32_t>(record.data(), count);
    for (int32_t i = 0; i < count; ++i) {
        const TVspImageListEntry& entry = Entries[size_t(i)];
        WriteLe<double>(record.data() + kListTimes + size_t(i) * 8, entry.Time);
        record[kListResolutions + size_t(i)] = entry.Resolution;
        // At most one byte less than the field is copied; as the record starts zeroed, the name
        // stays terminated even when it is cut.
        std::memcpy(record.data() + kListNames + size_t(i) * VspImageNameSize, entry.Name.data(),
                    std::min(entry.Name.size(), VspImageNameSize - 1));
        WriteLe<int32_t>(record.data() + kListNumbers + size_t(i) * 4, entry.Number);
        record[kListPlateSizes + size_t(i)] = entry.PlateSize;
    }
    return record;
}

// ---- the library ----

extern "C" {
using TOpenFn = int32_t (*)(int32_t, const void*, const char16_t*);
using TVoidFn = int32_t (*)();
using TIntFn = int32_t (*)(int32_t);
using TByteFn = uint8_t (*)();
using TBufferFn = int32_t (*)(uint8_t*);
using TTextFn = int32_t (*)(const char*);
}

// The bound entry points. They are null while nothing is loaded, and Load fills them as a whole,
// so a partly bound table is never visible to callers.
struct TVspSdkFunctionsDll::TEntries {
    TOpenFn OpenScannerSdk = nullptr;
    TOpenFn OpenScannerSdk2 = nullptr;
    TVoidFn CloseScannerSdk = nullptr;
    TVoidFn RequestImageList = nullptr;
    TVoidFn RequestImageListWithName = nullptr;
    TIntFn RequestImage = nullptr;
    TVoidFn GetScanProgress = nullptr;
    TVoidFn GetScannerStatus = nullptr;
    TByteFn GetResolution = nullptr;
    TIntFn ShowOptionDlg = nullptr;
    TIntFn ShowImageListDlg = nullptr;
    TIntFn ShowTwainMainDlg = nullptr;
    TIntFn SetAcquireAfterScan = nullptr;
    TBufferFn GetScannerInformation = nullptr;
    TVoidFn DeleteAllImageOfScanner = nullptr;
    TTextFn SetPatientName = nullptr;
};

TVspSdkFunctionsDll::TVspSdkFunctionsDll() : entries_(std::make_unique<TEntries>()) {}

// Defined here because freeing entries_ needs the complete TEntries, which only this file has.
TVspSdkFunctionsDll::~TVspSdkFunctionsDll() { Unload(); }

bool TVspSdkFunctionsDll::IsLoaded() const { return library_ != nullptr && library_->IsLoaded(); }

// Binds the DLL and returns true at once if that is already done. Failures are shown to the user
// and give false, with nothing left loaded, so Load can be tried again after the path is changed.
bool TVspSdkFunctionsDll::Load()
{
    if (IsLoaded()) return true;
    const TVspTexts& texts = VspTexts();
    // An SDK of its own is one installed folder below the SDK's folder, named without a path.
    const bool bareName = sdkPath_.find('/') == std::string::npos && sdkPath_.find('\\') == std::string::npos &&
                          sdkPath_ != "." && sdkPath_ != "..";
    if (!bareName) {
        ShowErrorMsg(texts.SdkKind + " SDK DLL not found or error loading: " + texts.SdkDisplayName + "\r\n\r\n" +
                     "The SDK folder must be one of the installed folders in " + VendorSdkFolder(texts.SdkFolder) + ": " +
                     sdkPath_);
        return false;
    }
    if (!sdkPath_.empty()) LogDevice("Adding to path: " + sdkPath_, llInfo);
    // An empty path means the SDK's own folder; otherwise the name is appended as one subfolder.
    // The check above has refused separators and dot names, so the name can't lead out of that
    // folder.
    library_ = std::make_unique<TVendorLibrary>(sdkPath_.empty() ? texts.SdkFolder : texts.SdkFolder + "/" + sdkPath_,
                                                texts.SdkFileName);
    // Filled locally and copied to entries_ only at the end. The table below holds the addresses
    // of these fields, so bound must stay alive until the last check.
    TEntries bound;
    const std::vector<std::pair<const char*, void**>> names = {
        {"open_scanner_sdk", reinterpret_cast<void**>(&bound.OpenScannerSdk)},
        {"open_scanner_sdk2", reinterpret_cast<void**>(&bound.OpenScannerSdk2)},
        {"close_scanner_sdk", reinterpret_cast<void**>(&bound.CloseScannerSdk)},
        {"request_image_list", reinterpret_cast<void**>(&bound.RequestImageList)},
        {"request_image_list_with_name", reinterpret_cast<void**>(&bound.RequestImageListWithName)},
        {"request_image", reinterpret_cast<void**>(&bound.RequestImage)},
        {"get_scan_progress", reinterpret_cast<void**>(&bound.GetScanProgress)},
        {"get_scanner_status", reinterpret_cast<void**>(&bound.GetScannerStatus)},
        {"get_resolution", reinterpret_cast<void**>(&bound.GetResolution)},
        {"show_option_dlg", reinterpret_cast<void**>(&bound.ShowOptionDlg)},
        {"show_image_list_dlg", reinterpret_cast<void**>(&bound.ShowImageListDlg)},
        {"show_twain_main_dlg", reinterpret_cast<void**>(&bound.ShowTwainMainDlg)},
        {"set_acquire_after_scan", reinterpret_cast<void**>(&bound.SetAcquireAfterScan)},
        {"get_scanner_information", reinterpret_cast<void**>(&bound.GetScannerInformation)},
        {"delete_all_image_of_scanner", reinterpret_cast<void**>(&bound.DeleteAllImageOfScanner)},
        {"set_patient_name", reinterpret_cast<void**>(&bound.SetPatientName)},
    };
    // Each entry is looked for in the table's order, so that the first missing one is named.
    std::vector<TVendorLibrary::TEntry> entries;
    for (const auto& [name, target] : names) entries.push_back({name, target, false});
    if (!library_->Load(entries)) {
        ShowErrorMsg(texts.SdkKind + " SDK DLL not found or error loading: " + texts.SdkDisplayName + "\r\n\r\n" +
                     library_->Problem());
        library_.reset();
        return false;
    }
    LogDevice(Format("Loaded %s SDK Dll: %s", texts.SdkKind, library_->Path()), llInfo);
    if (const std::string version = library_->VersionText(); version != "(no versioninfo)")
        LogDevice(Format("%s SDK version: %s", texts.SdkKind, version), llInfo);
    // An entry that wasn't found has left its field null. One missing function fails the whole
    // load, so the calls further down needn't test their pointers.
    for (const auto& [name, target] : names) {
        if (*target == nullptr) {
            ShowErrorMsg(Format("Entry point %s is missing in DLL %s.", name, library_->Path()));
            Unload();
            return false;
        }
    }
    *entries_ = bound;
    return true;
}

void TVspSdkFunctionsDll::Unload()
{
    // Makes a second Unload harmless, such as the destructor's after an explicit one.
    if (library_ == nullptr) return;
    LogDevice("Unloading " + VspTexts().SdkKind + " SDK DLL", llInfo);
    library_->Unload();
    library_.reset();
    *entries_ = TEntries{};
    if (!sdkPath_.empty()) LogDevice("Removing from path: " + sdkPath_, llInfo);
}

// The way to the entry points for all calls below. Before Load or after Unload it throws, where a
// direct call would jump through a null pointer.
const TVspSdkFunctionsDll::TEntries& TVspSdkFunctionsDll::Require() const
{
    if (!IsLoaded()) throw Exception(Format("%s is not loaded", VspTexts().SdkDisplayName));
    return *entries_;
}

int32_t TVspSdkFunctionsDll::OpenScannerSdk(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath)
{
    // The first open call's table lacks the entry of the list with names.
    const void* table[6] = {};
    if (Callbacks != nullptr) {
        const void* all[7] = {reinterpret_cast<const void*>(Callbacks->Status), reinterpret_cast<const void*>(Callbacks->ImageReceived),
                              reinterpret_cast<const void*>(Callbacks->ImageList), reinterpret_cast<const void*>(Callbacks->ImageListWithName),
                              reinterpret_cast<const void*>(Callbacks->Progress), reinterpret_cast<const void*>(Callbacks->TwainScan),
                              reinterpret_cast<const void*>(Callbacks->TwainCancel)};
        // Slot 3, the list with names, is left out, so progress and the two TWAIN callbacks move
        // down from 4, 5 and 6 to 3, 4 and 5. Passing the seven-slot table here would have the
        // library call the wrong functions.
        table[0] = all[0], table[1] = all[1], table[2] = all[2], table[3] = all[4], table[4] = all[5], table[5] = all[6];
    }
    return Require().OpenScannerSdk(Param, Callbacks != nullptr ? table : nullptr, ConfigPath.c_str());
}

int32_t TVspSdkFunctionsDll::OpenScannerSdk2(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath)
{
    // The struct itself is handed over, so the order of its fields is the binary layout the
    // library reads. Reordering or inserting fields in TVspCallbacks would break this call.
    return Require().OpenScannerSdk2(Param, Callbacks, ConfigPath.c_str());
}

int32_t TVspSdkFunctionsDll::CloseScannerSdk() { return Require().CloseScannerSdk(); }
int32_t TVspSdkFunctionsDll::RequestImageList() { return Require().RequestImageList(); }
int32_t TVspSdkFunctionsDll::RequestImageListWithName() { return Require().RequestImageListWithName(); }
int32_t TVspSdkFunctionsDll::RequestImage(int32_t Index) { return Require().RequestImage(Index); }
int32_t TVspSdkFunctionsDll::GetScanProgress() { return Require().GetScanProgress(); }
int32_t TVspSdkFunctionsDll::GetScannerStatus() { return Require().GetScannerStatus(); }
uint8_t TVspSdkFunctionsDll::GetResolution() { return Require().GetResolution(); }
int32_t TVspSdkFunctionsDll::ShowOptionDlg(int32_t Parent) { return Require().ShowOptionDlg(Parent); }
int32_t TVspSdkFunctionsDll::ShowImageListDlg(int32_t Parent) { return Require().ShowImageListDlg(Parent); }
int32_t TVspSdkFunctionsDll::ShowTwainMainDlg(int32_t Parent) { return Require().ShowTwainMainDlg(Parent); }
int32_t TVspSdkFunctionsDll::SetAcquireAfterScan(bool Flag) { return Require().SetAcquireAfterScan(Flag ? 1 : 0); }
int32_t TVspSdkFunctionsDll::GetScannerInformation(uint8_t* Buffer) { return Require().GetScannerInformation(Buffer); }
int32_t TVspSdkFunctionsDll::DeleteAllImageOfScanner() { return Require().DeleteAllImageOfScanner(); }
int32_t TVspSdkFunctionsDll::SetPatientName(const std::string& Name) { return Require().SetPatientName(Name.c_str()); }

// ---- timers and the command queue ----

namespace {

// A timer that repeats until stopped: the demo's progress relies on that, while the command queue
// stops it at each timeout. It fires only while its thread runs an event loop.
class TQtDemoTimer : public TDemoTimer {
public:
    explicit TQtDemoTimer(std::function<void()> OnTimeout)
    {
        QObject::connect(&timer_, &QTimer::timeout, std::move(OnTimeout));
    }
    void Start(int32_t Milliseconds) override { timer_.start(Milliseconds); }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

}  // namespace

TDemoTimerFactory QtDemoTimers()
{
    return [](std::function<void()> OnTimeout) { return std::make_unique<TQtDemoTimer>(std::move(OnTimeout)); };
}

// The timer's handler holds this pointer, so the queue must stay at one address for its whole
// life.
TAsyncCommandQueue::TAsyncCommandQueue(const TDemoTimerFactory& Timers) : timer_(Timers([this] { Timeout(); })) {}

TAsyncCommandQueue::~TAsyncCommandQueue() { timer_->Stop(); }

void TAsyncCommandQueue::Add(std::unique_ptr<TAsyncCommand> Command)
{
    commands_.push_back(std::move(Command));
    // A running timer is left alone, so a delay counts from the end of the command before it, not
    // from the call to Add.
    if (!timer_->IsActive()) Arm();
}

// May be called from within OnCommand. It then frees the command being handled, so the handler
// mustn't touch that command afterwards.
void TAsyncCommandQueue::Clear()
{
    timer_->Stop();
    commands_.clear();
    next_ = 0;
}

void TAsyncCommandQueue::Arm()
{
    if (next_ >= commands_.size()) return;
    const int32_t delay = commands_[next_]->Delay;
    // A delay of 0 is raised to 1 ms, so a command runs from the timer and not inside the call
    // that added it.
    timer_->Start(delay > 0 ? delay : 1);
}

void TAsyncCommandQueue::Timeout()
{
    // The timer repeats by itself; without this stop the same delay would go on firing while a
    // handler is busy in a nested event loop.
    timer_->Stop();
    if (next_ >= commands_.size()) return;
    // The handler may add commands: the list may grow under the index, never shrink.
    TAsyncCommand& command = *commands_[next_];
    if (OnCommand) OnCommand(*this, command);
    if (next_ >= commands_.size()) return;  // cleared by the handler
    ++next_;
    if (next_ < commands_.size()) {
        // Restarts the timer even if an Add in the handler has already armed it: that Add still
        // saw the old next_ and used the delay of the command just handled.
        Arm();
    } else {
        // Handled commands are kept until the last one is done, so that indexes stay valid while
        // the handler adds more.
        commands_.clear();
        next_ = 0;
    }
}

// ---- the demo scanner ----

TVspSdkFunctionsDemo::TVspSdkFunctionsDemo(const TDemoTimerFactory& Timers)
    : progressTimer_(Timers([this] { ProgressTick(); })), queue_(Timers)
{
    const TDateTime now = Now();
    if (VspTexts().RingImageList) {
        // The ring after 115 scans: the two newest in slots 114 and 113, the others empty.
        std::vector<TVspImageListEntry> ring(115);
        ring[114] = {now + 1, 1, "Test Patient", 0, 2};
        ring[113] = {now + 2, 1, "Test Patient", 0, 3};
        // The encoder writes the vector's size, 115, to the first field, which the ring decoder
        // takes as the next slot to write. That is why the vector has 115 elements for two images.
        imageList_ = EncodeVspImageList(ring);
    } else {
        imageList_ = EncodeVspImageList({{now + 1, 1, "Test Patient", 0, 2}, {now + 2, 1, "Test Patient", 0, 3}});
    }
    // Commands are dispatched by type in Command; the queue itself knows only their delays.
    queue_.OnCommand = [this](TAsyncCommandQueue&, TAsyncCommand& Command) { this->Command(Command); };
}

TVspSdkFunctionsDemo::~TVspSdkFunctionsDemo()
{
    // Both timers call back into this object, so they are silenced before its members go.
    progressTimer_->Stop();
    queue_.Clear();
}

bool TVspSdkFunctionsDemo::Load()
{
    // The demo's states are 0 unloaded, 1 loaded, 2 opened, and 3 to 6 for the scanner statuses 0,
    // 1, 2 and 4.
    state_ = 1;
    return true;
}

void TVspSdkFunctionsDemo::Unload()
{
    progressTimer_->Stop();
    queue_.Clear();
    state_ = 0;
}

int32_t TVspSdkFunctionsDemo::Open(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath,
                                   bool Second)
{
    // Opening works only from the loaded state; unloaded or already open gives 0. Success is -1
    // throughout the demo.
    if (state_ != 1) return 0;
    param_ = Param;
    configPath_ = ConfigPath;
    if (Callbacks != nullptr) {
        callbacks_ = *Callbacks;
        // The first open call knows no list with names, so that callback is dropped even if the
        // caller supplied it.
        if (!Second) callbacks_.ImageListWithName = nullptr;
        (Second ? opened2_ : opened1_) = true;
    }
    state_ = 2;
    // The delays add up, so the states follow at about 100, 200, 300 and 400 ms. State 6 starts a
    // scan, which means that opening the demo delivers an image without any request.
    for (int32_t state : {3, 4, 5, 6}) queue_.Add(std::make_unique<TStateChangedEvent>(100, state));
    return -1;
}

int32_t TVspSdkFunctionsDemo::OpenScannerSdk(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath)
{
    return Open(Param, Callbacks, ConfigPath, false);
}

int32_t TVspSdkFunctionsDemo::OpenScannerSdk2(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath)
{
    return Open(Param, Callbacks, ConfigPath, true);
}

int32_t TVspSdkFunctionsDemo::CloseScannerSdk()
{
    opened1_ = opened2_ = false;
    progressTimer_->Stop();
    // Drops replies still waiting, so that no queued callback follows the close.
    queue_.Clear();
    state_ = 1;
    return -1;
}

void TVspSdkFunctionsDemo::Command(TAsyncCommand& Command)
{
    // A callback may close the scanner, which clears the queue and frees Command. What is needed
    // from it is therefore read before the callbacks are called.
    if (auto* changed = dynamic_cast<TStateChangedEvent*>(&Command)) {
        if (state_ < 2) return;
        state_ = changed->State;
        // Reset with each state change, so a scan starts from 0 even if the one before was cut
        // short.
        progress_ = 0;
        if (state_ == 6) progressTimer_->Start(200);
        // Indexed by state - 3: state 6 reports status 4. GetScannerStatus maps the same states
        // and must be kept in step.
        static constexpr int32_t kStatus[] = {0, 1, 2, 4};
        if (state_ >= 3 && state_ <= 6 && callbacks_.Status != nullptr) callbacks_.Status(kStatus[state_ - 3]);
    } else if (dynamic_cast<TImageEvent*>(&Command) != nullptr) {
        // The file name and the record are members, so the pointers stay valid after the callback
        // returns, until the next demo image overwrites them.
        if (callbacks_.TwainScan != nullptr) callbacks_.TwainScan(demoFile_.c_str());
        if (callbacks_.ImageReceived != nullptr) callbacks_.ImageReceived(imageRecord_.data());
    } else if (dynamic_cast<TRequestImageListWithNameEvent*>(&Command) != nullptr) {
        // After the first open call such a request is accepted but gets no reply.
        if (opened2_ && callbacks_.ImageListWithName != nullptr) callbacks_.ImageListWithName(imageList_.data());
    } else if (dynamic_cast<TRequestImageListEvent*>(&Command) != nullptr) {
        if (callbacks_.ImageList != nullptr) callbacks_.ImageList(imageList_.data());
    }
}

void TVspSdkFunctionsDemo::ProgressTick()
{
    progress_ += 50;
    // Progress is counted in thousandths and reported in percent: steps of 50 give 5, 10 and so on
    // to 100. At 200 ms a step, the 20 steps take about 4 seconds.
    if (callbacks_.Progress != nullptr) callbacks_.Progress(progress_ / 10);
    if (progress_ < 1000) return;
    progressTimer_->Stop();
    // Must come before requested_ is reset below, since it reads the requested plate size and
    // resolution.
    MakeDemoImage();
    // The image goes out after 500 ms and the return to state 5 follows it, so the receiver has
    // the image before it sees the status change.
    queue_.Add(std::make_unique<TImageEvent>(500));
    queue_.Add(std::make_unique<TStateChangedEvent>(0, 5));
    requested_ = -1;
}

void TVspSdkFunctionsDemo::PlateDimensions(int32_t PlateSize, int32_t& Width, int32_t& Height)
{
    switch (PlateSize) {
    case 0: Width = 620, Height = 820; break;
    case 1: Width = 820, Height = 1020; break;
    case 3: Width = 1240, Height = 1640; break;
    // Also covers plate size 2, the one used when no image was requested.
    default: Width = 1020, Height = 1220; break;
    }
}

// Draws a black picture with its size written in the corner, saves it as a bitmap for the TWAIN
// callback, and builds the raw record for the image callback from the same pixels.
void TVspSdkFunctionsDemo::MakeDemoImage()
{
    uint8_t resolution = resolution_;
    uint8_t plateSize = 2;
    if (requested_ >= 0) {
        // Read as a plain list even when the record is a ring, because here position i must be
        // slot i. In ring mode, request 115 is stored as 114 and finds slot 114.
        const std::vector<TVspImageListEntry> list = DecodeVspImageList(imageList_.data(), imageList_.size());
        if (size_t(requested_) < list.size()) {
            resolution = list[size_t(requested_)].Resolution;
            plateSize = list[size_t(requested_)].PlateSize;
        }
    }
    int32_t width = 0, height = 0;
    PlateDimensions(plateSize, width, height);
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(Qt::black);
    {
        // The block ends the painter before the picture is saved and read.
        QPainter painter(&picture);
        QFont font = painter.font();
        font.setPointSize(24);
        painter.setFont(font);
        // The colour of disabled text.
        painter.setPen(QColor(0x6D, 0x6D, 0x6D));
        // A margin of one percent: a 1020 x 1220 picture starts its text at 10, 12.
        const int x = static_cast<int>(std::nearbyint(width / 100.0));
        const int y = static_cast<int>(std::nearbyint(height / 100.0));
        painter.drawText(QRect(x, y, width - x, height - y), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromStdString(Format("%d x %d (left top)", width, height)));
    }
    demoFile_ = SystemFolderPath(TSystemFolder::Temp) + "/" + DemoImageName();
    picture.save(QString::fromStdString(demoFile_), "BMP");
    // The library's rows run bottom first; the sample is the pixel's blue byte in the top bits.
    pixels_.assign(size_t(width) * size_t(height), 0);
    for (int32_t row = 0; row < height; ++row) {
        const uchar* line = picture.constScanLine(height - 1 - row);
        // Format_RGB888 stores red, green and blue in that order, so + 2 is blue. The text's 0x6D
        // becomes 0x6D00 and black stays 0.
        for (int32_t x = 0; x < width; ++x) pixels_[size_t(row) * size_t(width) + size_t(x)] = uint16_t(line[x * 3 + 2] << 8);
    }
    // These are the offsets DecodeVspImageRecordHeader reads; byte 0 stays zero, which gives an
    // offset of 0.
    imageRecord_.assign(VspImageRecordSize, 0);
    imageRecord_[2] = plateSize;
    imageRecord_[3] = resolution;
    WriteLe<int32_t>(imageRecord_.data() + 4, width);
    WriteLe<int32_t>(imageRecord_.data() + 8, height);
    const uint16_t* address = pixels_.data();
    // The record holds the address of the pixels, not the pixels, so it is good only as long as
    // pixels_ isn't reassigned. It is copied bytewise because position 12 isn't aligned for an
    // 8-byte pointer.
    std::memcpy(imageRecord_.data() + 12, &address, sizeof(address));
}

int32_t TVspSdkFunctionsDemo::RequestImage(int32_t Index)
{
    const std::vector<TVspImageListEntry> list = DecodeVspImageList(imageList_.data(), imageList_.size());
    // Index counts from 1. The range tests come first, so Index - 1 is never negative when it is
    // cast, and a slot with time 0 is empty and refused.
    if (Index < 1 || Index > VspImageListCapacity || size_t(Index - 1) >= list.size() || list[size_t(Index - 1)].Time == 0)
        return 0;
    requested_ = Index - 1;
    // Only state 6 is queued; its command starts the progress timer, which ends in the image.
    queue_.Add(std::make_unique<TStateChangedEvent>(0, 6));
    return -1;
}

int32_t TVspSdkFunctionsDemo::RequestImageList()
{
    // The reply comes from the timer, so the list callback doesn't run inside this call.
    queue_.Add(std::make_unique<TRequestImageListEvent>(0));
    return -1;
}

int32_t TVspSdkFunctionsDemo::RequestImageListWithName()
{
    queue_.Add(std::make_unique<TRequestImageListWithNameEvent>(0));
    return -1;
}

int32_t TVspSdkFunctionsDemo::GetScannerStatus()
{
    switch (state_) {
    case 4: return 1;
    case 5: return 2;
    case 6: return 4;
    // State 3 and the states in which no scanner is open all report 0.
    default: return 0;
    }
}

int32_t TVspSdkFunctionsDemo::SetAcquireAfterScan(bool Flag)
{
    acquireAfterScan_ = Flag;
    return -1;
}

int32_t TVspSdkFunctionsDemo::GetScannerInformation(uint8_t* Buffer)
{
    // Buffer must have room for the whole of information_; no length is passed to check it.
    std::memcpy(Buffer, information_, sizeof(information_));
    return -1;
}

int32_t TVspSdkFunctionsDemo::SetPatientName(const std::string& Name)
{
    patientName_ = Name;
    return -1;
}

// ---- the log wrapper ----

namespace {

void LogVsp(const std::string& Text) { LogDevice(VspTexts().WrapperPrefix + Text, llInfo); }

}  // namespace

// In this and the following wrapper methods the log line is written before the inner call, so it
// is there even if that call throws or never returns. The result is passed back unchanged.
int32_t TVspSdkFunctionsLogWrapper::OpenScannerSdk(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath)
{
    LogVsp(Format("OpenScannerSdk(,,%s)", Utf16ToUtf8(ConfigPath)));
    return inner_->OpenScannerSdk(Param, Callbacks, ConfigPath);
}

int32_t TVspSdkFunctionsLogWrapper::OpenScannerSdk2(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath)
{
    LogVsp(Format("OpenScannerSdk2(,,%s)", Utf16ToUtf8(ConfigPath)));
    return inner_->OpenScannerSdk2(Param, Callbacks, ConfigPath);
}

int32_t TVspSdkFunctionsLogWrapper::CloseScannerSdk()
{
    LogVsp("CloseScannerSdk");
    return inner_->CloseScannerSdk();
}

int32_t TVspSdkFunctionsLogWrapper::RequestImageList()
{
    LogVsp("RequestImageList");
    return inner_->RequestImageList();
}

int32_t TVspSdkFunctionsLogWrapper::RequestImageListWithName()
{
    LogVsp("RequestImageListWithName");
    return inner_->RequestImageListWithName();
}

int32_t TVspSdkFunctionsLogWrapper::RequestImage(int32_t Index)
{
    LogVsp(Format("RequestImage(%d)", Index));
    return inner_->RequestImage(Index);
}

int32_t TVspSdkFunctionsLogWrapper::GetScanProgress()
{
    LogVsp("GetScanProgress");
    return inner_->GetScanProgress();
}

int32_t TVspSdkFunctionsLogWrapper::GetScannerStatus()
{
    LogVsp("GetScannerStatus");
    return inner_->GetScannerStatus();
}

uint8_t TVspSdkFunctionsLogWrapper::GetResolution()
{
    LogVsp("GetResolution");
    return inner_->GetResolution();
}

int32_t TVspSdkFunctionsLogWrapper::ShowOptionDlg(int32_t Parent)
{
    LogVsp(Format("ShowOptionDlg(%d)", Parent));
    return inner_->ShowOptionDlg(Parent);
}

int32_t TVspSdkFunctionsLogWrapper::ShowImageListDlg(int32_t Parent)
{
    LogVsp(Format("ShowImageListDlg(%d)", Parent));
    return inner_->ShowImageListDlg(Parent);
}

int32_t TVspSdkFunctionsLogWrapper::ShowTwainMainDlg(int32_t Parent)
{
    LogVsp(Format("ShowTwainMainDlg(%d)", Parent));
    return inner_->ShowTwainMainDlg(Parent);
}

int32_t TVspSdkFunctionsLogWrapper::SetAcquireAfterScan(bool Flag)
{
    LogVsp(Flag ? "SetAcquireAfterScan(true)" : "SetAcquireAfterScan(false)");
    return inner_->SetAcquireAfterScan(Flag);
}

int32_t TVspSdkFunctionsLogWrapper::DeleteAllImageOfScanner()
{
    LogVsp("DeleteAllImageOfScanner");
    return inner_->DeleteAllImageOfScanner();
}

int32_t TVspSdkFunctionsLogWrapper::SetPatientName(const std::string& Name)
{
    LogVsp("SetPatientName: " + Name);
    return inner_->SetPatientName(Name);
}

// Creates the table without loading it: the caller sets the path if needed and calls Load. Both
// kinds are wrapped, so a cast of the result straight to the inner class fails.
std::unique_ptr<TVspSdkDriverFunctions> CreateVspFunctions(bool Demo)
{
    if (Demo) return std::make_unique<TVspSdkFunctionsLogWrapper>(std::make_unique<TVspSdkFunctionsDemo>());
    return std::make_unique<TVspSdkFunctionsLogWrapper>(std::make_unique<TVspSdkFunctionsDll>());
}

bool IsVspDemoFunctions(const TVspSdkDriverFunctions* Functions)
{
    // Looks through one wrapper to the table inside. Null passes both casts and gives false.
    if (const auto* wrapper = dynamic_cast<const TVspSdkFunctionsLogWrapper*>(Functions)) Functions = &wrapper->Inner();
    return dynamic_cast<const TVspSdkFunctionsDemo*>(Functions) != nullptr;
}

}  // namespace orbenta::VatechVsp
