// The scan engine: drives one scanner source through a source-manager library (TwainSourceManager.h)
// along the protocol's seven states, negotiates a scan profile's capabilities, runs the native
// and buffered-memory transfers and turns every received image into a packed DIB in a global
// memory block, which it hands to its owner (OnImage).
//
// Main thread only, not re-entrant: a caller starts no second acquisition while one runs. The
// source's notifications arrive as queued calls on the main thread while the source is enabled
// (the message hook); a manager inside a plug-in library (InsideLibrary) installs no hook and its
// host hands the notifications to ProcessAppMessage itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/scan/HvxScannerProfile.h"
#include "capture/scan/TwainSourceManager.h"
#include "capture/scan/TwainTypes.h"
#include "foundation/base/HvxClasses.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Object.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// The protocol's states 1 to 7.
enum class TTwainState : int32_t {
    tsPreSession,
    tsSourceMgrLoaded,
    tsSourceMgrOpened,
    tsSourceOpen,
    tsSourceEnabled,
    tsTransferReady,
    tsTransferring,
};
// "tsPreSession" ...; another value as its decimal number.
std::string TwainStateName(TTwainState State);

enum class TAfterImagesTransferredAction : uint8_t { aitNone = 0, aitDisableSource = 1, aitUnloadSource = 2 };

// The locked memory of a global block.
struct ILockedMemory : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{BF61DAB6-0BC5-4A3F-BD1D-0E1368AA8957}");
    virtual void* GetMemory() = 0;
};

// Holds a block (a capability's container) locked; unlocks and frees it with the last reference.
class TLockedMemoryHandle : public THvxInterfacedObject, public ILockedMemory {
public:
    // A null handle gives a null pointer.
    explicit TLockedMemoryHandle(HGLOBAL Handle);
    ~TLockedMemoryHandle() override;
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<ILockedMemory>(this, iid, obj); }
    void* GetMemory() override { return memory_; }

private:
    HGLOBAL handle_;
    void* memory_;
};

// What the running program says about itself in its identity towards the source; empty fields
// stay zero.
struct TTwainAppInfo {
    uint16_t MajorNum = 0;
    uint16_t MinorNum = 0;
    std::string Info;  // the product version text
    std::string Manufacturer;
    std::string ProductName;
};

class THvxTwainManager : public TObject {
public:
    using TLogEvent = std::function<void(THvxTwainManager& Sender, const std::string& Text)>;
    // The handler owns the block from then on.
    using TImageEvent = std::function<void(THvxTwainManager& Sender, HGLOBAL Dib)>;
    using TRawImageEvent = std::function<void(THvxTwainManager& Sender, const TW_IMAGEINFO& Info, size_t DataSize,
                                              const uint8_t* Data, std::optional<uint16_t> PixelFlavor,
                                              uint16_t DefaultUnits, std::optional<uint16_t> Units,
                                              const TW_PALETTE8* Palette)>;
    using TStateEvent = std::function<void(THvxTwainManager& Sender, TTwainState Old, TTwainState New)>;

    explicit THvxTwainManager(TTwainLibrary Library, TTwainAppInfo App = {});
    // CloseToState(tsPreSession).
    ~THvxTwainManager() override;
    THvxTwainManager(const THvxTwainManager&) = delete;
    THvxTwainManager& operator=(const THvxTwainManager&) = delete;

    // --- the virtual operations ---
    virtual void Log(const std::string& Text);
    // OnImage when assigned, else the block is freed.
    virtual void ImageReady(HGLOBAL Dib);
    // Raw pixel rows (top row first for memory transfers, a DIB's bottom-up rows for native ones)
    // to a DIB through ImageReady, or to OnRawImage when assigned.
    virtual void RawImageReady(const TW_IMAGEINFO& Info, const uint8_t* Data, bool Native, size_t DataSize);
    // The texts shown to the user pass through here; unchanged in this class.
    virtual std::string TranslateText(const std::string& Text);
    // SetParentWindow, then OpenToState(tsSourceEnabled).
    virtual void Acquire(void* ParentWindow);

    // --- states ---
    TTwainState State() const { return state_; }
    void OpenToState(TTwainState Target);
    void CloseToState(TTwainState Target);
    // A new window closes the source manager first (it was opened for the old one).
    void SetParentWindow(void* Window);
    // Lets the user pick a source; false when cancelled or failed.
    bool SelectSource(void* ParentWindow);
    // The product names of all sources; false when the first query failed.
    bool GetSourceNames(void* ParentWindow, std::vector<std::string>& Names);
    // The message hook: the source's notification Message, while a source is open. Handled when
    // the source took it.
    void ProcessAppMessage(uint32_t Message, bool& Handled);

    // --- the scan profile ---
    THvxScannerProfile& ScanSettings() { return scanSettings_; }
    void DefaultScanSettings();
    // Negotiates the profile with the open source; false (after telling the user when
    // ShowErrors) when a capability could not be set.
    bool ApplyScanSettings();
    // The current settings of the source, opened for it; the defaults where nothing can be read.
    void ReadScanSettings(THvxScannerProfile& Settings);

    // --- capabilities (DG_CONTROL/DAT_CAPABILITY) ---
    // The current value's container (MSG_GETCURRENT): its type, or none on failure.
    std::optional<uint16_t> GetCapability(uint16_t Cap, IntfPtr<ILockedMemory>& Container);
    std::optional<uint16_t> GetCapabilityUInt16(uint16_t Cap);
    std::optional<double> GetCapabilityFix32(uint16_t Cap);
    std::optional<bool> GetCapabilityBool(uint16_t Cap);
    uint16_t SetCapabilityUInt16(uint16_t Cap, uint16_t Value);
    uint16_t SetCapabilityFix32(uint16_t Cap, double Value);
    uint16_t SetCapabilityBool(uint16_t Cap, bool Value);
    std::optional<uint16_t> GetUnits() { return GetCapabilityUInt16(ICAP_UNITS); }
    uint16_t SetUnits(uint16_t Value) { return SetCapabilityUInt16(ICAP_UNITS, Value); }
    std::optional<uint16_t> GetLightPath() { return GetCapabilityUInt16(ICAP_LIGHTPATH); }
    uint16_t SetLightPath(uint16_t Value) { return SetCapabilityUInt16(ICAP_LIGHTPATH, Value); }
    std::optional<double> GetGamma() { return GetCapabilityFix32(ICAP_GAMMA); }
    uint16_t SetGamma(double Value) { return SetCapabilityFix32(ICAP_GAMMA, Value); }
    std::optional<bool> GetAutoBright() { return GetCapabilityBool(ICAP_AUTOBRIGHT); }
    uint16_t SetAutoBright(bool Value) { return SetCapabilityBool(ICAP_AUTOBRIGHT, Value); }
    uint16_t SetBrightness(double Value) { return SetCapabilityFix32(ICAP_BRIGHTNESS, Value); }
    uint16_t SetContrast(double Value) { return SetCapabilityFix32(ICAP_CONTRAST, Value); }
    uint16_t SetShadow(double Value) { return SetCapabilityFix32(ICAP_SHADOW, Value); }
    uint16_t SetHighlight(double Value) { return SetCapabilityFix32(ICAP_HIGHLIGHT, Value); }
    uint16_t SetPixelType(uint16_t Value) { return SetCapabilityUInt16(ICAP_PIXELTYPE, Value); }
    uint16_t SetXResolution(double Value) { return SetCapabilityFix32(ICAP_XRESOLUTION, Value); }
    uint16_t SetYResolution(double Value) { return SetCapabilityFix32(ICAP_YRESOLUTION, Value); }
    std::optional<uint16_t> GetPixelFlavor() { return GetCapabilityUInt16(ICAP_PIXELFLAVOR); }

    // --- image operations ---
    uint16_t GetImageInfo(TW_IMAGEINFO& Info);
    uint16_t GetImageLayout(TTwainFrame& Frame);
    uint16_t SetImageLayout(const TTwainFrame& Frame);
    uint16_t GetPalette8(TW_PALETTE8& Palette);

    // --- transfers ---
    // On MSG_XFERREADY: by the actual mechanism.
    void TransferImages();
    void TransferNative();
    void TransferMemory();
    // Whether the native DIB fits its block, after clearing biSizeImage or biClrUsed where that
    // makes it fit; a block that never fits is written to "HvxTwainErrImg.bmp" in the user's
    // temporary folder.
    bool CheckNativeDib(HGLOBAL Dib);

    // --- settings ---
    bool ShowUI = true;
    bool ShowErrors = true;
    std::string SourceName;  // empty: the default source
    TAfterImagesTransferredAction AfterImagesTransferredAction = TAfterImagesTransferredAction::aitNone;
    bool UseScanSettings = false;
    uint16_t RequestedTransferMechanism = TWSX_NATIVE;
    uint16_t DefaultUnits = TWUN_INCHES;
    // A manager inside a plug-in library hooks into no message loop.
    bool InsideLibrary = false;

    uint16_t ActualTransferMechanism() const { return actualMechanism_; }
    const TW_IMAGEINFO& ImageInfo() const { return imageInfo_; }
    const TW_IDENTITY& AppIdentity() const { return appIdentity_; }
    const TW_IDENTITY& SourceIdentity() const { return sourceIdentity_; }

    TLogEvent OnLog;
    TImageEvent OnImage;
    TRawImageEvent OnRawImage;
    TStateEvent OnStateChange;

protected:
    uint16_t CallDsm(TW_IDENTITY* Destination, uint32_t DG, uint16_t DAT, uint16_t MSG, void* Data);
    uint16_t CallSource(uint32_t DG, uint16_t DAT, uint16_t MSG, void* Data)
    {
        return CallDsm(&sourceIdentity_, DG, DAT, MSG, Data);
    }
    // The user is told (when ShowErrors) Text with the source's condition.
    void ReportError(const std::string& Text, uint16_t ReturnCode);
    void LogError(const std::string& Text, uint16_t ReturnCode);
    void ShowError(const std::string& Text);
    void ChangeState(TTwainState New);

private:
    bool ClimbStep();
    bool DescendStep();
    bool LoadLibrary();
    bool OpenSource();
    bool NegotiateTransferMechanism();
    bool EnableSource();
    bool DisableSource();
    void AfterLastTransfer(bool LogIt);
    uint16_t EndTransfer(TW_PENDINGXFERS& Pending);
    uint16_t SetOneValue(uint16_t Cap, uint16_t ItemType, uint32_t Item);
    std::optional<uint32_t> GetOneValue(uint16_t Cap, uint16_t ItemType);
    void ApplyScanSetting(const char* Item, uint16_t Result, bool Translate = true);
    void PostedMessage(uint32_t Message);

    TTwainLibrary library_;
    std::unique_ptr<ITwainSourceManager> dsm_;
    void* parentWindow_ = nullptr;
    TTwainParent parent_;
    TW_IDENTITY appIdentity_{};
    TW_IDENTITY sourceIdentity_{};
    THvxScannerProfile scanSettings_;
    uint16_t actualMechanism_ = TWSX_NATIVE;
    TW_IMAGEINFO imageInfo_{};
    TTwainState state_ = TTwainState::tsPreSession;
    TTwainState climbTarget_ = TTwainState::tsPreSession;
    TTwainState descendTarget_ = TTwainState::tsPreSession;
    bool hooked_ = false;
    // Queued notifications find the manager through this while it lives.
    std::shared_ptr<THvxTwainManager*> self_;
};

}  // namespace orbenta
