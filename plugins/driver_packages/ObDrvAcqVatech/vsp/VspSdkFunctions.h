// The VSP plate scanner's library behind one table of its calls: the library itself (bound by
// name from the installation's vendor folder), the built-in demo scanner that behaves like it
// without hardware, and the wrapper that writes each call to the device log before passing it
// on. The scanner object always talks to a wrapper. The records the library hands over are read
// byte by byte, every count and size bounded by the bytes really there. Main thread only; the
// library may call back on threads of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {
class TVendorLibrary;
}

namespace orbenta::VatechVsp {

// ---- what the library hands over ----

// The image record: 12 bytes of sizes, then the pixels' address (the machine's pointer size).
inline constexpr size_t VspImageRecordSize = 12 + sizeof(void*);
inline constexpr size_t VspImageListRecordSize = 32008;
inline constexpr int32_t VspImageListCapacity = 500;
inline constexpr size_t VspImageNameSize = 50;
inline constexpr size_t VspScannerInformationSize = 100;

// One scanned image: pixels bottom row first, rows packed.
struct TVspImage {
    uint8_t Offset = 0;  // only logged
    uint8_t PlateSize = 0;
    uint8_t Resolution = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint16_t> Pixels;
};

// The 16-byte record as the library lays it out (the pixel address in its last bytes).
struct TVspImageRecordHeader {
    uint8_t Offset = 0;
    uint8_t PlateSize = 0;
    uint8_t Resolution = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};
// The header of Record (VspImageRecordSize bytes).
TVspImageRecordHeader DecodeVspImageRecordHeader(const uint8_t* Record);
// Width * Height samples when both are positive and the image stays below 2^28 pixels, else 0.
size_t VspImagePixelCount(const TVspImageRecordHeader& Header);

struct TVspImageListEntry {
    TDateTime Time = 0;
    uint8_t Resolution = 0;
    std::string Name;
    int32_t Number = 0;
    uint8_t PlateSize = 0;
    // The index the library's RequestImage takes for it (set by the readers, not stored).
    int32_t Index = 0;
};
// The entries of a list record of Size bytes: the count is bounded by the capacity and by the
// record's bytes; a shorter record gives no entries. Names end at their first zero byte.
std::vector<TVspImageListEntry> DecodeVspImageList(const uint8_t* Record, size_t Size);
// All slots of a ring list record of Size bytes, newest first: the count is the ring position,
// the newest image lies in slot (count - 1) modulo the capacity; each entry's Index is its slot
// + 1. A shorter record gives no entries.
std::vector<TVspImageListEntry> DecodeVspImageRing(const uint8_t* Record, size_t Size);
// The record of Entries (at most the capacity).
std::vector<uint8_t> EncodeVspImageList(const std::vector<TVspImageListEntry>& Entries);

// ---- the callbacks the library calls (C convention) ----
extern "C" {
using TVspStatusCallback = void (*)(int32_t Status);
using TVspRecordCallback = void (*)(const void* Record);
using TVspProgressCallback = void (*)(int32_t Value);
using TVspFileCallback = void (*)(const char* FileName);
using TVspCancelCallback = void (*)();
}
// The table of seven entries of the second open call; the first takes it without the list with
// names.
struct TVspCallbacks {
    TVspStatusCallback Status = nullptr;
    TVspRecordCallback ImageReceived = nullptr;
    TVspRecordCallback ImageList = nullptr;
    TVspRecordCallback ImageListWithName = nullptr;
    TVspProgressCallback Progress = nullptr;
    TVspFileCallback TwainScan = nullptr;
    TVspCancelCallback TwainCancel = nullptr;
};

// ---- the table ----
class TVspSdkDriverFunctions {
public:
    virtual ~TVspSdkDriverFunctions() = default;

    virtual std::string GetSdkPath() = 0;
    virtual void SetSdkPath(const std::string& Path) = 0;
    virtual bool Load() = 0;
    virtual void Unload() = 0;
    virtual int32_t OpenScannerSdk(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath) = 0;
    virtual int32_t OpenScannerSdk2(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath) = 0;
    virtual int32_t CloseScannerSdk() = 0;
    virtual int32_t RequestImageList() = 0;
    virtual int32_t RequestImageListWithName() = 0;
    virtual int32_t RequestImage(int32_t Index) = 0;
    virtual int32_t GetScanProgress() = 0;
    virtual int32_t GetScannerStatus() = 0;
    virtual uint8_t GetResolution() = 0;
    virtual int32_t ShowOptionDlg(int32_t Parent) = 0;
    virtual int32_t ShowImageListDlg(int32_t Parent) = 0;
    virtual int32_t ShowTwainMainDlg(int32_t Parent) = 0;
    virtual int32_t SetAcquireAfterScan(bool Flag) = 0;
    virtual int32_t GetScannerInformation(uint8_t* Buffer) = 0;
    virtual int32_t DeleteAllImageOfScanner() = 0;
    virtual int32_t SetPatientName(const std::string& Name) = 0;
};

// The installation's folder of the VSP libraries: lib/orbenta/vendor/vsp.
inline constexpr const char* VspSdkName = "vsp";
inline constexpr const char* VspSdkFileName = "VSP_sdk.so";
// The text the user sees for the library, in its messages.
inline constexpr const char* VspSdkDisplayName = "VSP_sdk.dll";

// The library, loaded from lib/orbenta/vendor/vsp, or from the installed SDK folder of that name
// below it that SdkPath names (a bare folder name; anything else is refused).
class TVspSdkFunctionsDll : public TVspSdkDriverFunctions {
public:
    TVspSdkFunctionsDll();
    ~TVspSdkFunctionsDll() override;

    std::string GetSdkPath() override { return sdkPath_; }
    void SetSdkPath(const std::string& Path) override { sdkPath_ = Path; }
    // Shows the failure and gives false.
    bool Load() override;
    void Unload() override;
    int32_t OpenScannerSdk(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath) override;
    int32_t OpenScannerSdk2(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath) override;
    int32_t CloseScannerSdk() override;
    int32_t RequestImageList() override;
    int32_t RequestImageListWithName() override;
    int32_t RequestImage(int32_t Index) override;
    int32_t GetScanProgress() override;
    int32_t GetScannerStatus() override;
    uint8_t GetResolution() override;
    int32_t ShowOptionDlg(int32_t Parent) override;
    int32_t ShowImageListDlg(int32_t Parent) override;
    int32_t ShowTwainMainDlg(int32_t Parent) override;
    int32_t SetAcquireAfterScan(bool Flag) override;
    int32_t GetScannerInformation(uint8_t* Buffer) override;
    int32_t DeleteAllImageOfScanner() override;
    int32_t SetPatientName(const std::string& Name) override;

    bool IsLoaded() const;

    // The entry points, in the table's order.
    struct TEntries;

private:
    const TEntries& Require() const;

    std::string sdkPath_;
    std::unique_ptr<TVendorLibrary> library_;
    std::unique_ptr<TEntries> entries_;
};

// What the demo's timers run on: a timer of the main thread, or a test's own clock.
class TDemoTimer {
public:
    virtual ~TDemoTimer() = default;
    virtual void Start(int32_t Milliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};
using TDemoTimerFactory = std::function<std::unique_ptr<TDemoTimer>(std::function<void()> OnTimeout)>;
// Qt timers of the main thread.
TDemoTimerFactory QtDemoTimers();

// Commands run one after another, each after its own delay.
class TAsyncCommand {
public:
    explicit TAsyncCommand(int32_t Delay) : Delay(Delay) {}
    virtual ~TAsyncCommand() = default;
    int32_t Delay;
};
class TStateChangedEvent : public TAsyncCommand {
public:
    TStateChangedEvent(int32_t Delay, int32_t State) : TAsyncCommand(Delay), State(State) {}
    int32_t State;
};
class TRequestImageListEvent : public TAsyncCommand {
public:
    using TAsyncCommand::TAsyncCommand;
};
class TRequestImageListWithNameEvent : public TAsyncCommand {
public:
    using TAsyncCommand::TAsyncCommand;
};
class TImageEvent : public TAsyncCommand {
public:
    using TAsyncCommand::TAsyncCommand;
};

class TAsyncCommandQueue {
public:
    explicit TAsyncCommandQueue(const TDemoTimerFactory& Timers);
    ~TAsyncCommandQueue();

    void Add(std::unique_ptr<TAsyncCommand> Command);
    void Clear();

    std::function<void(TAsyncCommandQueue&, TAsyncCommand&)> OnCommand;

private:
    void Arm();
    void Timeout();

    std::vector<std::unique_ptr<TAsyncCommand>> commands_;
    size_t next_ = 0;
    std::unique_ptr<TDemoTimer> timer_;
};

// The built-in scanner: two buffered images, a scan that reports its states and progress and
// delivers a generated picture with its size and position written on it.
class TVspSdkFunctionsDemo : public TVspSdkDriverFunctions {
public:
    explicit TVspSdkFunctionsDemo(const TDemoTimerFactory& Timers = QtDemoTimers());
    ~TVspSdkFunctionsDemo() override;

    std::string GetSdkPath() override { return sdkPath_; }
    void SetSdkPath(const std::string& Path) override { sdkPath_ = Path; }
    bool Load() override;
    void Unload() override;
    int32_t OpenScannerSdk(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath) override;
    int32_t OpenScannerSdk2(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath) override;
    int32_t CloseScannerSdk() override;
    int32_t RequestImageList() override;
    int32_t RequestImageListWithName() override;
    int32_t RequestImage(int32_t Index) override;
    int32_t GetScanProgress() override { return progress_; }
    int32_t GetScannerStatus() override;
    uint8_t GetResolution() override { return resolution_; }
    int32_t ShowOptionDlg(int32_t) override { return -1; }
    int32_t ShowImageListDlg(int32_t) override { return -1; }
    int32_t ShowTwainMainDlg(int32_t) override { return -1; }
    int32_t SetAcquireAfterScan(bool Flag) override;
    int32_t GetScannerInformation(uint8_t* Buffer) override;
    int32_t DeleteAllImageOfScanner() override { return -1; }
    int32_t SetPatientName(const std::string& Name) override;

    // The file the last demo picture was saved to.
    const std::string& DemoImageFileName() const { return demoFile_; }
    static std::string DemoImageName() { return "CruxelDemoImage.bmp"; }
    // The picture's size for a plate size code (0 to 3; others as 2).
    static void PlateDimensions(int32_t PlateSize, int32_t& Width, int32_t& Height);

private:
    int32_t Open(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath, bool Second);
    void Command(TAsyncCommand& Command);
    void ProgressTick();
    void MakeDemoImage();

    std::string sdkPath_;
    int32_t state_ = 0;
    bool opened1_ = false;
    bool opened2_ = false;
    TVspCallbacks callbacks_{};
    int32_t param_ = 0;
    std::u16string configPath_;
    std::vector<uint8_t> imageList_;
    uint8_t resolution_ = 0;
    int32_t requested_ = -1;
    bool acquireAfterScan_ = true;
    uint8_t information_[VspScannerInformationSize]{};
    std::string patientName_;
    int32_t progress_ = 0;
    std::unique_ptr<TDemoTimer> progressTimer_;
    std::vector<uint8_t> imageRecord_;
    std::vector<uint16_t> pixels_;
    std::string demoFile_;
    TAsyncCommandQueue queue_;
};

// Writes "Vsp: ..." to the device log before each call of the table it owns.
class TVspSdkFunctionsLogWrapper : public TVspSdkDriverFunctions {
public:
    explicit TVspSdkFunctionsLogWrapper(std::unique_ptr<TVspSdkDriverFunctions> Inner) : inner_(std::move(Inner)) {}

    std::string GetSdkPath() override { return inner_->GetSdkPath(); }
    void SetSdkPath(const std::string& Path) override { inner_->SetSdkPath(Path); }
    bool Load() override { return inner_->Load(); }
    void Unload() override { inner_->Unload(); }
    int32_t OpenScannerSdk(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath) override;
    int32_t OpenScannerSdk2(int32_t Param, const TVspCallbacks* Callbacks, const std::u16string& ConfigPath) override;
    int32_t CloseScannerSdk() override;
    int32_t RequestImageList() override;
    int32_t RequestImageListWithName() override;
    int32_t RequestImage(int32_t Index) override;
    int32_t GetScanProgress() override;
    int32_t GetScannerStatus() override;
    uint8_t GetResolution() override;
    int32_t ShowOptionDlg(int32_t Parent) override;
    int32_t ShowImageListDlg(int32_t Parent) override;
    int32_t ShowTwainMainDlg(int32_t Parent) override;
    int32_t SetAcquireAfterScan(bool Flag) override;
    int32_t GetScannerInformation(uint8_t* Buffer) override { return inner_->GetScannerInformation(Buffer); }
    int32_t DeleteAllImageOfScanner() override;
    int32_t SetPatientName(const std::string& Name) override;

    TVspSdkDriverFunctions& Inner() const { return *inner_; }

private:
    std::unique_ptr<TVspSdkDriverFunctions> inner_;
};

// A wrapper around the demo scanner (Demo) or the library.
std::unique_ptr<TVspSdkDriverFunctions> CreateVspFunctions(bool Demo);
// Whether the table, or the one inside a wrapper, is the demo scanner.
bool IsVspDemoFunctions(const TVspSdkDriverFunctions* Functions);

}  // namespace orbenta::VatechVsp
