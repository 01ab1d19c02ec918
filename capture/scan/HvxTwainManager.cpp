/*
 * Drives a TWAIN source through its states, from loading the source manager to handing out images.
 * OpenToState and CloseToState move state_ one step at a time, and ChangeState announces each
 * move. Scan settings and the transfer mechanism are negotiated between opening and enabling the
 * source. Once enabled, the source takes the lead: its notifications return through PostedMessage
 * and ProcessAppMessage, which start a native or memory transfer loop. The loops pass images to
 * OnImage or OnRawImage and then leave the source enabled, disabled or closed, as
 * AfterImagesTransferredAction says.
 */
#include "capture/scan/HvxTwainManager.h"

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "capture/scan/TwainDib.h"
#include "capture/scan/TwainNames.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/NumberTexts.h"
#include "foundation/util/SystemFolders.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"
#include "platform/ui/MainThreadDispatcher.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

constexpr const char* ErrImageFileName = "HvxTwainErrImg.bmp";

// Cuts Text to 33 bytes and fills the rest with zeros, so the field ends in a zero whatever the
// length of Text.
void CopyText(char (&Target)[34], const std::string& Text)
{
    std::memset(Target, 0, sizeof Target);
    std::memcpy(Target, Text.data(), std::min(Text.size(), sizeof Target - 1));
}

// strnlen stops at the end of the field, so a name that fills all 34 bytes without a closing zero
// is still read within bounds.
std::string TextOf(const char (&Field)[34]) { return std::string(Field, strnlen(Field, sizeof Field)); }

// The source's floating-point habits stay inside the call: every exception masked for it, the
// caller's environment back afterwards, even when it raises.
class TFloatEnvironmentGuard {
public:
    TFloatEnvironmentGuard() { std::feholdexcept(&saved_); }
    // fesetenv restores the saved state as it was: floating-point flags raised during the call are
    // dropped, not passed on to the caller.
    ~TFloatEnvironmentGuard() { std::fesetenv(&saved_); }
    TFloatEnvironmentGuard(const TFloatEnvironmentGuard&) = delete;
    TFloatEnvironmentGuard& operator=(const TFloatEnvironmentGuard&) = delete;

private:
    std::fenv_t saved_{};
};

// A one-value container in a block of its own, freed on every path.
class TOneValueBlock {
public:
    // A failed allocation leaves block_ null, so users test Handle() before passing it on. GHND
    // memory is movable, so it is locked for writing and unlocked before the source gets the
    // handle.
    TOneValueBlock(uint16_t ItemType, uint32_t Item) : block_(GlobalAlloc(GHND, sizeof(TW_ONEVALUE)))
    {
        if (block_ == nullptr) return;
        auto* value = static_cast<TW_ONEVALUE*>(GlobalLock(block_));
        value->ItemType = ItemType;
        value->Item = Item;
        GlobalUnlock(block_);
    }
    ~TOneValueBlock() { GlobalFree(block_); }
    TOneValueBlock(const TOneValueBlock&) = delete;
    TOneValueBlock& operator=(const TOneValueBlock&) = delete;
    HGLOBAL Handle() const { return block_; }

private:
    HGLOBAL block_;
};

// An item of a container: the current one of an enumeration (an index beyond the items reads as
// the first), the item of a one-value. None for other containers or a block too small.
std::optional<uint32_t> CurrentItemOf(uint16_t ContainerType, const void* Memory, size_t Size)
{
    if (Memory == nullptr) return {};
    if (ContainerType == TWON_ONEVALUE) {
        if (Size < sizeof(TW_ONEVALUE)) return {};
        TW_ONEVALUE value;
        std::memcpy(&value, Memory, sizeof value);
        // The upper half of Item is not part of a 16-bit value and is cut off: 0xABCD0002 reads as
        // 2.
        if (value.ItemType == TWTY_UINT16 || value.ItemType == TWTY_BOOL) return value.Item & 0xffff;
        return value.Item;
    }
    // The block is first checked up to ItemList, and the item's own bytes once their position is
    // known, because the item count and index come from the source.
    if (ContainerType != TWON_ENUMERATION || Size < offsetof(TW_ENUMERATION, ItemList)) return {};
    TW_ENUMERATION head;
    std::memcpy(&head, Memory, offsetof(TW_ENUMERATION, ItemList));
    const uint32_t itemSize = TwainItemSize(head.ItemType);
    if (itemSize == 0 || itemSize > 4 || head.NumItems == 0) return {};
    const uint32_t index = head.CurrentIndex < head.NumItems ? head.CurrentIndex : 0;
    // With 2-byte items and index 3, the item starts 6 bytes into ItemList.
    const size_t at = offsetof(TW_ENUMERATION, ItemList) + size_t{index} * itemSize;
    if (at + itemSize > Size) return {};
    // Zero beforehand, because a 1- or 2-byte item fills just part of the result.
    uint32_t item = 0;
    std::memcpy(&item, static_cast<const uint8_t*>(Memory) + at, itemSize);
    return item;
}

}  // namespace

// A value outside the known states comes out as its number, so a log line still tells it.
std::string TwainStateName(TTwainState State)
{
    switch (State) {
    case TTwainState::tsPreSession: return "tsPreSession";
    case TTwainState::tsSourceMgrLoaded: return "tsSourceMgrLoaded";
    case TTwainState::tsSourceMgrOpened: return "tsSourceMgrOpened";
    case TTwainState::tsSourceOpen: return "tsSourceOpen";
    case TTwainState::tsSourceEnabled: return "tsSourceEnabled";
    case TTwainState::tsTransferReady: return "tsTransferReady";
    case TTwainState::tsTransferring: return "tsTransferring";
    }
    return Format("%d", static_cast<int32_t>(State));
}

// Takes the handle over: it stays locked for the life of the object and the destructor frees it,
// so the caller must not.
TLockedMemoryHandle::TLockedMemoryHandle(HGLOBAL Handle) : handle_(Handle), memory_(GlobalLock(Handle)) {}

TLockedMemoryHandle::~TLockedMemoryHandle()
{
    if (memory_ != nullptr) GlobalUnlock(handle_);
    GlobalFree(handle_);
}

THvxTwainManager::THvxTwainManager(TTwainLibrary Library, TTwainAppInfo App)
    : library_(std::move(Library)), self_(std::make_shared<THvxTwainManager*>(this))
{
    // The source manager assigns the id when it is opened.
    appIdentity_.Id = 0;
    appIdentity_.Version.MajorNum = App.MajorNum;
    appIdentity_.Version.MinorNum = App.MinorNum;
    appIdentity_.Version.Language = TWLG_ENGLISH;
    appIdentity_.Version.Country = TWCY_USA;
    CopyText(appIdentity_.Version.Info, App.Info);
    appIdentity_.ProtocolMajor = 1;
    appIdentity_.ProtocolMinor = 9;
    appIdentity_.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyText(appIdentity_.Manufacturer, App.Manufacturer);
    CopyText(appIdentity_.ProductFamily, App.ProductName);
    CopyText(appIdentity_.ProductName, App.ProductName);
    // A queued notification can outlive the manager. The destructor resets self_, so lock() then
    // gives nothing and the message is dropped, where a captured this would dangle.
    std::weak_ptr<THvxTwainManager*> weak = self_;
    parent_.PostMessage = [weak](uint32_t Message) {
        QueueToMainThread([weak, Message] {
            if (const auto self = weak.lock()) (*self)->PostedMessage(Message);
        });
    };
    DefaultScanSettings();
}

// Closes as far down as the source allows. A derived class is already gone at this point, so its
// overrides of the virtual operations are not reached and this class's own versions run.
THvxTwainManager::~THvxTwainManager()
{
    try {
        CloseToState(TTwainState::tsPreSession);
    } catch (const std::exception&) {
        // A destructor raises nothing; the source manager goes with the manager anyway.
    }
    self_.reset();
}

// --- the virtual operations -------------------------------------------------------------------

void THvxTwainManager::Log(const std::string& Text)
{
    if (OnLog) OnLog(*this, Text);
}

// Gives the bitmap to the OnImage handler, which then owns it and has to free it; without a
// handler it is freed here. Callers must not use the handle afterwards.
void THvxTwainManager::ImageReady(HGLOBAL Dib)
{
    if (OnImage) OnImage(*this, Dib);
    else GlobalFree(Dib);
}

std::string THvxTwainManager::TranslateText(const std::string& Text) { return Text; }

// Returns when the source is enabled or a step has failed, not when images have arrived; those
// come later by notification. A failure shows in the state reached, as nothing is returned.
void THvxTwainManager::Acquire(void* ParentWindow)
{
    SetParentWindow(ParentWindow);
    OpenToState(TTwainState::tsSourceEnabled);
}

void THvxTwainManager::RawImageReady(const TW_IMAGEINFO& Info, const uint8_t* Data, bool Native, size_t DataSize)
{
    // Data belongs to the caller and the palette to this call. Both are gone afterwards, so an
    // OnRawImage handler has to copy what it wants to keep.
    TW_PALETTE8 palette{};
    bool hasPalette = false;
    // A palette the source does not deliver is passed on as null and does not stop the image.
    if (Info.PixelType >= TWPT_PALETTE && Info.PixelType <= TWPT_CIEXYZ) hasPalette = GetPalette8(palette) == TWRC_SUCCESS;
    const std::optional<uint16_t> units = GetUnits();
    const std::optional<uint16_t> flavor = GetPixelFlavor();
    if (OnRawImage) {
        OnRawImage(*this, Info, DataSize, Data, flavor, DefaultUnits, units, hasPalette ? &palette : nullptr);
        return;
    }
    if (!OnImage) return;
    TRawImageFacts facts;
    facts.Info = Info;
    // Native pixels come from a bitmap, whose rows normally run bottom up, while memory strips
    // start at the top.
    facts.TopDown = !Native;
    facts.PixelFlavor = flavor;
    facts.Units = units;
    facts.DefaultUnits = DefaultUnits;
    facts.Palette = hasPalette ? &palette : nullptr;
    std::string problem;
    HGLOBAL dib = TwainRawToDib(facts, Data, DataSize, problem);
    if (dib == nullptr) {
        ShowError(problem);
        return;
    }
    ImageReady(dib);
}

// --- calls -------------------------------------------------------------------------------------

uint16_t THvxTwainManager::CallDsm(TW_IDENTITY* Destination, uint32_t DG, uint16_t DAT, uint16_t MSG, void* Data)
{
    // dsm_ exists from LoadLibrary until the step back to tsPreSession. Outside that span a call
    // fails without a log line.
    if (!dsm_) return TWRC_FAILURE;
    // MSG_PROCESSEVENT goes out for each notification and would flood the log.
    const bool logged = MSG != MSG_PROCESSEVENT;
    const std::string triplet = logged ? DgName(DG) + "/" + DatName(DAT) + "/" + MsgName(MSG) : std::string();
    if (logged) Log(Format("DSM_Entry(%s)", triplet));
    uint16_t result = TWRC_FAILURE;
    {
        // The guard ends with this block, so the OnLog handler called below runs in the caller's
        // floating-point environment.
        TFloatEnvironmentGuard guard;
        result = dsm_->Entry(&appIdentity_, Destination, DG, DAT, MSG, Data);
    }
    if (logged) Log(Format("exit DSM_Entry(%s)=%s", triplet, TwrcName(result)));
    return result;
}

void THvxTwainManager::ShowError(const std::string& Text)
{
    if (ShowErrors) ShowErrorMsg(Text);
}

// Call it directly after the failed operation, as the status asked for here describes the latest
// one. With ShowErrors off it returns before asking the source anything.
void THvxTwainManager::ReportError(const std::string& Text, uint16_t ReturnCode)
{
    if (!ShowErrors) return;
    TW_STATUS status{};
    const std::string text = TranslateText(Text);
    if (CallSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS && status.ConditionCode != TWCC_SUCCESS) {
        std::string detail = TranslateText(ConditionCodeText(status.ConditionCode));
        // A condition code without a text is shown by its name, together with the return code.
        if (detail.empty())
            detail = Format("returncode: %s, conditioncode: %s", TwrcName(ReturnCode), TwccName(status.ConditionCode));
        const std::string message = text + " (" + detail + ")";
        // The source has told the user itself.
        if (status.ConditionCode == TWCC_OPERATIONERROR) Log(message);
        else ShowErrorMsg(message);
        return;
    }
    ShowErrorMsg(Format("%s (returncode: %s)", text, TwrcName(ReturnCode)));
}

// Asks for the same status as ReportError but writes to the log whatever ShowErrors says.
void THvxTwainManager::LogError(const std::string& Text, uint16_t ReturnCode)
{
    TW_STATUS status{};
    if (CallSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS)
        Log(Format("%s (returncode: %s, conditioncode: %s", Text, TwrcName(ReturnCode), TwccName(status.ConditionCode)));
    else
        Log(Format("%s (returncode: %s)", Text, TwrcName(ReturnCode)));
}

// Changing to the present state does nothing, so the transfer loops may set a state again without
// raising an event. state_ is set before the handler runs, so a handler that opens or closes
// further starts from the new state.
void THvxTwainManager::ChangeState(TTwainState New)
{
    if (New == state_) return;
    const TTwainState old = state_;
    state_ = New;
    Log(Format("Twain state changed from '%s' to '%s'", TwainStateName(old), TwainStateName(New)));
    if (OnStateChange) OnStateChange(*this, old, New);
}

// --- states ------------------------------------------------------------------------------------

void THvxTwainManager::OpenToState(TTwainState Target)
{
    // The loop reads the target afresh each round, so an OpenToState called from a handler
    // meanwhile sets it for this loop too. The comparison relies on the states being ordered from
    // tsPreSession upwards.
    climbTarget_ = Target;
    while (state_ < climbTarget_ && ClimbStep()) {
    }
}

// Does nothing at or below Target, and stops early when a step fails, so the target is not
// guaranteed on return.
void THvxTwainManager::CloseToState(TTwainState Target)
{
    descendTarget_ = Target;
    while (state_ > descendTarget_ && DescendStep()) {
    }
}

// Takes the one step up from the present state. The state changes after the step's call has
// succeeded, and false ends the climb.
bool THvxTwainManager::ClimbStep()
{
    switch (state_) {
    case TTwainState::tsPreSession:
        if (!LoadLibrary()) return false;
        ChangeState(TTwainState::tsSourceMgrLoaded);
        return true;
    case TTwainState::tsSourceMgrLoaded: {
        parent_.Window = parentWindow_;
        const uint16_t result = CallDsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent_);
        if (result != TWRC_SUCCESS) {
            ReportError("Error opening TWAIN source manager", result);
            return false;
        }
        ChangeState(TTwainState::tsSourceMgrOpened);
        return true;
    }
    case TTwainState::tsSourceMgrOpened:
        if (!OpenSource()) return false;
        ChangeState(TTwainState::tsSourceOpen);
        return true;
    case TTwainState::tsSourceOpen:
        // A parameter the device refused (and reported) makes no scan of other settings.
        if (UseScanSettings && !ApplyScanSettings()) {
            // Closes the source so that settings made before the refusal do not stay behind in an
            // open one. False has to follow, or OpenToState would climb again and meet the same
            // refusal endlessly.
            CloseToState(TTwainState::tsSourceMgrOpened);
            return false;
        }
        // Has to follow the settings, because ApplyScanSettings decides which mechanism is
        // requested.
        if (!NegotiateTransferMechanism()) return false;
        if (!EnableSource()) {
            CloseToState(TTwainState::tsSourceMgrOpened);
            return false;
        }
        ChangeState(TTwainState::tsSourceEnabled);
        return true;
    default:
        // The source climbs further itself, by its notifications.
        return false;
    }
}

// Takes one step down. Disabling the source and closing the source manager must succeed for the
// state to change, but closing the source counts as done even after a reported error, so the
// descent goes on.
bool THvxTwainManager::DescendStep()
{
    switch (state_) {
    case TTwainState::tsTransferring:
    case TTwainState::tsTransferReady:
    case TTwainState::tsSourceEnabled:
        if (!DisableSource()) return false;
        ChangeState(TTwainState::tsSourceOpen);
        return true;
    case TTwainState::tsSourceOpen: {
        const uint16_t result = CallDsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceIdentity_);
        if (result != TWRC_SUCCESS) ReportError("Error closing source", result);
        ChangeState(TTwainState::tsSourceMgrOpened);
        return true;
    }
    case TTwainState::tsSourceMgrOpened: {
        const uint16_t result = CallDsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_);
        if (result != TWRC_SUCCESS) {
            ReportError("Error closing TWAIN source manager", result);
            return false;
        }
        ChangeState(TTwainState::tsSourceMgrLoaded);
        return true;
    }
    case TTwainState::tsSourceMgrLoaded:
        // Without dsm_ CallDsm fails at once, so this has to be the last step down.
        dsm_.reset();
        ChangeState(TTwainState::tsPreSession);
        return true;
    case TTwainState::tsPreSession: return false;
    }
    return false;
}

// Without a Load function the library counts as missing, and so does a load that reports success
// but delivers no object.
bool THvxTwainManager::LoadLibrary()
{
    std::unique_ptr<ITwainSourceManager> loaded;
    const TTwainLoadResult result = library_.Load ? library_.Load(loaded) : TTwainLoadResult::LibraryMissing;
    if (result == TTwainLoadResult::Loaded && loaded) {
        dsm_ = std::move(loaded);
        return true;
    }
    if (result == TTwainLoadResult::EntryMissing)
        ShowError(Format(TranslateText("Missing entry point %s in DLL %s."), "DSM_Entry", library_.Name));
    else
        ShowError(Format(TranslateText("Error loading %s: file not found."), library_.Name));
    return false;
}

// Fills sourceIdentity_ and opens that source. With a SourceName the installed sources are listed
// until one matches; with none the identity stays blank, which makes the source manager open its
// default source.
bool THvxTwainManager::OpenSource()
{
    if (UseScanSettings) {
        // The ScanWizard family's own ini file (its light path) belongs to a driver that does not
        // exist here; its sources take the light path from the capability like the others.
        SourceName = scanSettings_.SourceName;
        ShowUI = scanSettings_.ShowUI;
        // Values above 2 are read as 2 (aitUnloadSource), so a stored 7 still gives a valid
        // enumerator.
        AfterImagesTransferredAction =
            static_cast<TAfterImagesTransferredAction>(std::min<uint8_t>(scanSettings_.AfterImagesTransferredAction, 2));
    }
    if (!SourceName.empty()) {
        bool found = false;
        TW_IDENTITY identity{};
        for (uint16_t result = CallDsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &identity);
             result == TWRC_SUCCESS; result = CallDsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &identity)) {
            // The comparison is exact, case included, and the first match wins if two sources
            // share a name.
            if (TextOf(identity.ProductName) == SourceName) {
                found = true;
                break;
            }
        }
        if (!found) {
            sourceIdentity_ = {};
            ShowError(Format(TranslateText("TWAIN source '%s' is not available"), SourceName));
            return false;
        }
        // The whole identity is kept, not just the name, since the source manager knows the source
        // by the id in it.
        sourceIdentity_ = identity;
    } else {
        sourceIdentity_ = {};
    }
    const uint16_t result = CallDsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &sourceIdentity_);
    if (result != TWRC_SUCCESS) {
        // Codes other than a plain failure, such as a cancel, end the climb without a message.
        if (result == TWRC_FAILURE) ReportError("Error opening source", result);
        return false;
    }
    return true;
}

// Requests a mechanism and then reads back what the source really uses. TransferImages goes by
// actualMechanism_, so a source asked for memory transfer that answers native is served natively,
// with the mismatch in the log.
bool THvxTwainManager::NegotiateTransferMechanism()
{
    TOneValueBlock block(TWTY_UINT16, RequestedTransferMechanism);
    if (block.Handle() == nullptr) {
        ShowError(TranslateText("Error setting TWAIN transfertype"));
        return false;
    }
    TW_CAPABILITY capability{ICAP_XFERMECH, TWON_ONEVALUE, block.Handle()};
    const uint16_t set = CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    // A source that takes another value than asked answers "check status"; the read-back tells.
    if (set != TWRC_SUCCESS && set != TWRC_CHECKSTATUS) {
        LogError("Error setting TWAIN transfertype", set);
        return false;
    }
    TW_CAPABILITY answer{ICAP_XFERMECH, TWON_DONTCARE16, nullptr};
    std::optional<uint32_t> readBack;
    if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &answer) == TWRC_SUCCESS) {
        // The wrapper frees the source's container at the end of this block, so its size and item
        // are read before that.
        const IntfPtr<ILockedMemory> memory(MakeIntf<TLockedMemoryHandle>(answer.hContainer));
        readBack = CurrentItemOf(answer.ConType, memory->GetMemory(), GlobalSize(answer.hContainer));
    }
    // If no readable answer came, the requested mechanism is assumed.
    actualMechanism_ = RequestedTransferMechanism;
    if (readBack) {
        const auto got = static_cast<uint16_t>(*readBack);
        if (got != RequestedTransferMechanism) {
            Log(Format("Get/Set transfer type mismatch Set='%s' ==> Get='%s'", TwsxName(RequestedTransferMechanism),
                       TwsxName(got)));
        }
        actualMechanism_ = got;
    }
    Log(Format("Transfer type '%s'", TwsxName(actualMechanism_)));
    return true;
}

bool THvxTwainManager::EnableSource()
{
    TW_USERINTERFACE ui{static_cast<uint16_t>(ShowUI ? 0xffff : 0), 0, parentWindow_};
    const uint16_t result = CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    // Check status counts as enabled. A cancel is silent, other codes are reported, and in both
    // cases the climb ends.
    if (result != TWRC_SUCCESS && result != TWRC_CHECKSTATUS) {
        if (result != TWRC_CANCEL) ReportError("Error enabling source", result);
        return false;
    }
    // hooked_ is the gate in PostedMessage and opens once the source has accepted. Inside a
    // library it stays as it is, because PostedMessage then lets notifications through without it.
    if (InsideLibrary) {
        Log("Not hooking to Application.OnMessage (Inside Dll)");
    } else {
        Log("Hooking to Application.OnMessage");
        hooked_ = true;
    }
    return true;
}

bool THvxTwainManager::DisableSource()
{
    TW_USERINTERFACE ui{0xffff, 0, parentWindow_};
    const uint16_t result = CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    // On failure hooked_ is left set, so notifications of the source, which is still enabled, keep
    // being handled.
    if (result != TWRC_SUCCESS) {
        ReportError("Error disabling source", result);
        return false;
    }
    if (!InsideLibrary) {
        Log("Unhooking from Application.OnMessage");
        hooked_ = false;
    }
    return true;
}

// The source manager learns the window when it is opened, so a different window first closes it,
// along with any open source. The next climb passes the new window.
void THvxTwainManager::SetParentWindow(void* Window)
{
    if (Window == parentWindow_) return;
    CloseToState(TTwainState::tsSourceMgrLoaded);
    parentWindow_ = Window;
}

// Works with the source manager open and no source open, and refuses with a message otherwise.
// True means that the user has made a choice.
bool THvxTwainManager::SelectSource(void* ParentWindow)
{
    SetParentWindow(ParentWindow);
    OpenToState(TTwainState::tsSourceMgrOpened);
    if (state_ > TTwainState::tsSourceMgrOpened) {
        ShowError(TranslateText("A Source is already open. Please close the source before selecting a new source"));
        return false;
    }
    if (state_ < TTwainState::tsSourceMgrOpened) return false;
    TW_IDENTITY identity{};
    const uint16_t byDefault = CallDsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &identity);
    if (byDefault != TWRC_SUCCESS) {
        ReportError("Could not get default TWAIN source", byDefault);
        return false;
    }
    // The default source goes in as the proposal, and the user's choice comes back in the same
    // structure.
    const uint16_t result = CallDsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &identity);
    if (result == TWRC_SUCCESS) {
        sourceIdentity_ = identity;
        return true;
    }
    if (result == TWRC_FAILURE) ReportError("Error selecting source", result);
    return false;
}

// Returns false both when the source manager cannot be opened and when it lists no source. Names
// is emptied first, so nothing from an earlier call remains.
bool THvxTwainManager::GetSourceNames(void* ParentWindow, std::vector<std::string>& Names)
{
    Names.clear();
    SetParentWindow(ParentWindow);
    OpenToState(TTwainState::tsSourceMgrOpened);
    if (state_ < TTwainState::tsSourceMgrOpened) return false;
    TW_IDENTITY identity{};
    uint16_t result = CallDsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &identity);
    const bool first = result == TWRC_SUCCESS;
    while (result == TWRC_SUCCESS) {
        Names.push_back(TextOf(identity.ProductName));
        result = CallDsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &identity);
    }
    return first;
}

void THvxTwainManager::PostedMessage(uint32_t Message)
{
    // Notifications of a source that is no longer enabled have nobody to go to.
    if (!hooked_ && !InsideLibrary) return;
    bool handled = false;
    ProcessAppMessage(Message, handled);
}

// Handled tells the caller whether the source claimed the message. Below tsSourceOpen there is no
// source to ask, so it stays false.
void THvxTwainManager::ProcessAppMessage(uint32_t Message, bool& Handled)
{
    Handled = false;
    if (state_ < TTwainState::tsSourceOpen) return;
    TW_EVENT event{&Message, MSG_NULL};
    if (CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) != TWRC_DSEVENT) return;
    Handled = true;
    switch (event.TWMessage) {
    // The state has to change first, because both transfer loops run only in tsTransferReady. All
    // transfers are over before this call returns.
    case MSG_XFERREADY:
        ChangeState(TTwainState::tsTransferReady);
        TransferImages();
        break;
    case MSG_CLOSEDSREQ: CloseToState(TTwainState::tsSourceMgrOpened); break;
    case MSG_CLOSEDSOK: ChangeState(TTwainState::tsSourceMgrOpened); break;
    default: break;
    }
}

// --- capabilities ------------------------------------------------------------------------------

std::optional<uint16_t> THvxTwainManager::GetCapability(uint16_t Cap, IntfPtr<ILockedMemory>& Container)
{
    // On success Container owns the source's memory, to be read according to the returned
    // container type. On failure it is null and no type is returned.
    Container = nullptr;
    TW_CAPABILITY capability{Cap, TWON_DONTCARE16, nullptr};
    const uint16_t result = CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &capability);
    if (result != TWRC_SUCCESS) {
        // No wrapper has taken the handle yet, so what the failed call may have left is freed by
        // hand.
        GlobalFree(capability.hContainer);
        LogError(Format("Error getting %s capability", CapName(Cap)), result);
        return {};
    }
    Container = MakeIntf<TLockedMemoryHandle>(capability.hContainer);
    return capability.ConType;
}

// Accepts the current value only as a one-value container of ItemType. A different container is
// just logged, while a different data type is also shown to the user if ShowErrors is on.
std::optional<uint32_t> THvxTwainManager::GetOneValue(uint16_t Cap, uint16_t ItemType)
{
    TW_CAPABILITY capability{Cap, TWON_DONTCARE16, nullptr};
    const uint16_t result = CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &capability);
    // Wrapped before the result is checked, so the container is freed on each return below.
    const IntfPtr<ILockedMemory> container(MakeIntf<TLockedMemoryHandle>(capability.hContainer));
    if (result != TWRC_SUCCESS) {
        LogError(Format("Error getting %s capability", CapName(Cap)), result);
        return {};
    }
    if (capability.ConType != TWON_ONEVALUE) {
        Log(Format("Error getting %s capability: container type %s expected but %s found", CapName(Cap),
                   TwonName(TWON_ONEVALUE), TwonName(capability.ConType)));
        return {};
    }
    const void* memory = container->GetMemory();
    if (memory == nullptr || GlobalSize(capability.hContainer) < sizeof(TW_ONEVALUE)) {
        LogError(Format("Error getting %s capability", CapName(Cap)), result);
        return {};
    }
    TW_ONEVALUE value{};
    std::memcpy(&value, memory, sizeof value);
    if (value.ItemType != ItemType) {
        ShowError(Format(TranslateText("Error getting %s capability: data type %s expected but %s found"), CapName(Cap),
                         TwtyName(ItemType), TwtyName(value.ItemType)));
        return {};
    }
    // A Fix32 uses all 32 bits; for the 16-bit types the upper half is cut off.
    return ItemType == TWTY_FIX32 ? value.Item : value.Item & 0xffff;
}

std::optional<uint16_t> THvxTwainManager::GetCapabilityUInt16(uint16_t Cap)
{
    const std::optional<uint32_t> item = GetOneValue(Cap, TWTY_UINT16);
    return item ? std::optional<uint16_t>(static_cast<uint16_t>(*item)) : std::nullopt;
}

std::optional<double> THvxTwainManager::GetCapabilityFix32(uint16_t Cap)
{
    const std::optional<uint32_t> item = GetOneValue(Cap, TWTY_FIX32);
    // A Fix32 holds a whole part and a fraction in 65536ths: 2.5 is whole 2 and fraction 32768.
    return item ? std::optional<double>(Fix32ToFloat(ItemToFix32(*item))) : std::nullopt;
}

std::optional<bool> THvxTwainManager::GetCapabilityBool(uint16_t Cap)
{
    const std::optional<uint32_t> item = GetOneValue(Cap, TWTY_BOOL);
    return item ? std::optional<bool>(*item != 0) : std::nullopt;
}

// The block lives until the source has answered and is then freed here. Without memory the result
// is TWRC_FAILURE and the source is not called.
uint16_t THvxTwainManager::SetOneValue(uint16_t Cap, uint16_t ItemType, uint32_t Item)
{
    TOneValueBlock block(ItemType, Item);
    if (block.Handle() == nullptr) return TWRC_FAILURE;
    TW_CAPABILITY capability{Cap, TWON_ONEVALUE, block.Handle()};
    return CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
}

uint16_t THvxTwainManager::SetCapabilityUInt16(uint16_t Cap, uint16_t Value) { return SetOneValue(Cap, TWTY_UINT16, Value); }

uint16_t THvxTwainManager::SetCapabilityFix32(uint16_t Cap, double Value)
{
    return SetOneValue(Cap, TWTY_FIX32, Fix32ToItem(FloatToFix32(Value)));
}

uint16_t THvxTwainManager::SetCapabilityBool(uint16_t Cap, bool Value) { return SetOneValue(Cap, TWTY_BOOL, Value ? 1 : 0); }

// --- image operations --------------------------------------------------------------------------

uint16_t THvxTwainManager::GetImageInfo(TW_IMAGEINFO& Info) { return CallSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &Info); }

// Frame is written only on success, so a caller's values survive a failed call.
uint16_t THvxTwainManager::GetImageLayout(TTwainFrame& Frame)
{
    TW_IMAGELAYOUT layout{};
    const uint16_t result = CallSource(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout);
    if (result == TWRC_SUCCESS) {
        Frame = {Fix32ToFloat(layout.Frame.Left), Fix32ToFloat(layout.Frame.Top), Fix32ToFloat(layout.Frame.Right),
                 Fix32ToFloat(layout.Frame.Bottom)};
    }
    return result;
}

uint16_t THvxTwainManager::SetImageLayout(const TTwainFrame& Frame)
{
    // The document, page and frame numbers are the source's to count; only the frame is asked.
    TW_IMAGELAYOUT layout{};
    CallSource(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout);
    layout.Frame = {FloatToFix32(Frame.Left), FloatToFix32(Frame.Top), FloatToFix32(Frame.Right),
                    FloatToFix32(Frame.Bottom)};
    return CallSource(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
}

uint16_t THvxTwainManager::GetPalette8(TW_PALETTE8& Palette)
{
    // Cleared first, so colours of an earlier image cannot pass for this one's.
    Palette = {};
    return CallSource(DG_IMAGE, DAT_PALETTE8, MSG_GET, &Palette);
}

// --- the scan profile --------------------------------------------------------------------------

void THvxTwainManager::DefaultScanSettings() { scanSettings_ = THvxScannerProfile(); }

namespace {

// A setting the source refused: the step's item name.
struct EScanSetting {
    // The type is no std::exception. ApplyScanSetting throws it and ApplyScanSettings catches it,
    // so a call outside that try block would slip past handlers for standard exceptions.
    std::string Item;
};

}  // namespace

// Judges the setter whose result is passed in. That setter runs as the argument is evaluated, so
// the status asked for below is about it, provided no other call comes between. Check status
// passes as accepted.
void THvxTwainManager::ApplyScanSetting(const char* Item, uint16_t Result, bool Translate)
{
    if (Result == TWRC_SUCCESS || Result == TWRC_CHECKSTATUS) return;
    // A parameter the device does not have is left out of the scan; one it refuses stops it.
    TW_STATUS status{};
    if (CallSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS &&
        status.ConditionCode == TWCC_CAPUNSUPPORTED) {
        Log(Format("Scanner parameter <%s> not supported by the device: skipped", std::string(Item)));
        return;
    }
    throw EScanSetting{Translate ? TranslateText(Item) : Item};
}

// Sends the profile's values one after another. The first refusal returns false and leaves the
// earlier values in the source, which is why ClimbStep then closes it.
bool THvxTwainManager::ApplyScanSettings()
{
    const THvxScannerProfile& p = scanSettings_;
    // Set before the early return, so the profile's mechanism applies even when its other
    // parameters are switched off.
    RequestedTransferMechanism = static_cast<uint16_t>(p.TransferMechanism);
    if (!p.SetParameters) return true;
    const auto model = static_cast<TTwainDriverModel>(p.DriverModel);
    try {
        if (model == TTwainDriverModel::EpsonPro && p.LightPath == 1) {
            Log("Setting film type of the transparency unit");
            // The result is not looked at, so a refused film type does not stop the scan.
            SetCapabilityUInt16(CAP_FILMTYPE_CUSTOM, 1);
        }
        ApplyScanSetting("Image Format (PixelType)", SetPixelType(static_cast<uint16_t>(p.PixelType)));
        if (p.Resolution > 0) {
            ApplyScanSetting("X Resolution", SetXResolution(p.Resolution));
            ApplyScanSetting("Y Resolution", SetYResolution(p.Resolution));
        }
        const TExposureSettings exposure = ExposureSettingsOf(p);
        if (exposure.UsesShadowHighlight) {
            if (exposure.SetShadowHighlight) {
                Log(Format("Shadow=%f, Highlight=%f", exposure.Shadow, exposure.Highlight));
                ApplyScanSetting("Shadow/HighLight", SetShadow(exposure.Shadow));
                ApplyScanSetting("Shadow/HighLight", SetHighlight(exposure.Highlight));
            }
        } else {
            Log(Format("Contrast=%f, Brightness=%f", exposure.Contrast, exposure.Brightness));
            // A contrast or brightness of 0 in the profile clears its flag, and the source keeps
            // its own value.
            if (exposure.SetContrast) ApplyScanSetting("Contrast", SetContrast(exposure.Contrast));
            if (exposure.SetBrightness) ApplyScanSetting("Brightness", SetBrightness(exposure.Brightness));
        }
        if (p.Gamma > 0) ApplyScanSetting("Gamma", SetGamma(p.Gamma));
        if (p.AutoBright >= 0) {
            Log(p.AutoBright == 1 ? "AutoBrightness ON" : "AutoBrightness OFF");
            ApplyScanSetting("AutoBrightness", SetAutoBright(p.AutoBright == 1));
        }
        if (p.LightPath >= 0 && model != TTwainDriverModel::ScanWizard)
            ApplyScanSetting("LightPath (Transparancy)", SetLightPath(static_cast<uint16_t>(p.LightPath)));
        const TTwainFrame& f = p.Frame;
        // A frame not larger than 0.01 in both directions counts as none. The default frame from
        // (0, 0) to (8, 11) passes once NoFrame is off.
        if (p.NoFrame || f.Left >= f.Right || f.Top >= f.Bottom || f.Right - f.Left <= 0.01 || f.Bottom - f.Top <= 0.01) {
            Log("Not setting frame");
        } else {
            Log("Setting frame");
            // Units go before the frame, because the source reads the frame's numbers in the units
            // then in force.
            ApplyScanSetting("Units", SetUnits(static_cast<uint16_t>(p.Units)), false);
            Log(Format("frame area (%f, %f) - (%f, %f)", f.Left, f.Top, f.Right, f.Bottom));
            ApplyScanSetting("Imagelayout (Active area)", SetImageLayout(f));
        }
    } catch (const EScanSetting& e) {
        if (ShowErrors) {
            ShowErrorMsg(Format(TranslateText("Unable to set scanner parameter <%s>"), e.Item) + "\r\n" +
                         TranslateText("Set the corresponding configuration parameter to zero or to Default."));
        }
        return false;
    }
    return true;
}

// Opens the source if needed, but climbs no further than tsSourceOpen, so the stored profile's
// parameters are not sent. If the source cannot be opened, Settings holds the defaults.
void THvxTwainManager::ReadScanSettings(THvxScannerProfile& Settings)
{
    OpenToState(TTwainState::tsSourceOpen);
    Settings = THvxScannerProfile();
    if (state_ < TTwainState::tsSourceOpen) return;
    Settings.PixelType = imageInfo_.PixelType;
    Settings.Resolution = static_cast<int32_t>(Round(Fix32ToFloat(imageInfo_.XResolution)));
    // A value the source does not tell keeps the profile's default.
    if (const auto gamma = GetGamma()) Settings.Gamma = *gamma;
    if (const auto autoBright = GetAutoBright()) Settings.AutoBright = *autoBright ? 1 : 0;
    TTwainFrame frame;
    if (GetImageLayout(frame) == TWRC_SUCCESS) {
        Settings.Frame = frame;
        Settings.NoFrame = false;
    } else {
        Settings.NoFrame = true;
    }
    if (const auto lightPath = GetLightPath()) Settings.LightPath = *lightPath;
}

// --- transfers ---------------------------------------------------------------------------------

void THvxTwainManager::TransferImages()
{
    switch (actualMechanism_) {
    case TWSX_NATIVE:
        Log("Doing native transfer");
        TransferNative();
        break;
    case TWSX_FILE: ShowError(TranslateText("Cannot do file transfer")); break;
    case TWSX_MEMORY:
        Log("Doing memory transfer");
        TransferMemory();
        break;
    default: break;
    }
}

// Ends the present image; Pending.Count then says whether more follow. It is zeroed first, so a
// call that fills in nothing reads as no more images.
uint16_t THvxTwainManager::EndTransfer(TW_PENDINGXFERS& Pending)
{
    Pending = {};
    return CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &Pending);
}

// Closing lowers state_, and the transfer loops then skip their final change to tsSourceEnabled.
// With aitNone the state is untouched and the source stays enabled for another scan.
void THvxTwainManager::AfterLastTransfer(bool LogIt)
{
    switch (AfterImagesTransferredAction) {
    case TAfterImagesTransferredAction::aitNone:
        if (LogIt) Log("AfterImagesTransferredAction: aitNone");
        break;
    case TAfterImagesTransferredAction::aitDisableSource:
        if (LogIt) Log("AfterImagesTransferredAction: aitDisableSource");
        CloseToState(TTwainState::tsSourceOpen);
        break;
    case TAfterImagesTransferredAction::aitUnloadSource:
        if (LogIt) Log("AfterImagesTransferredAction: aitUnloadSource");
        CloseToState(TTwainState::tsSourceMgrOpened);
        break;
    }
}

// Fetches one complete bitmap per round. The state is part of the loop condition because an image
// handler may close the source between two images.
void THvxTwainManager::TransferNative()
{
    bool pending = true;
    while (pending && state_ == TTwainState::tsTransferReady) {
        if (GetImageInfo(imageInfo_) != TWRC_SUCCESS) {
            ShowError(TranslateText("Error getting image info"));
            break;
        }
        HGLOBAL dib = nullptr;
        const uint16_t result = CallSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
        if (result == TWRC_FAILURE) {
            ChangeState(TTwainState::tsTransferReady);
            ReportError("Failure in image transfer", result);
        } else if (result == TWRC_XFERDONE) {
            Log("TWRC_XFERDONE");
            if (dib != nullptr) {
                // The lock ends with this block, before the handle is handed on or freed.
                TLockedBlock locked(dib);
                if (locked.Size() >= sizeof(TBitmapInfoHeader)) {
                    const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(locked.Data());
                    Log(Format("Image aquired with native transfer: w=%d, h=%d, bc=%d", header->biWidth,
                               header->biHeight, static_cast<int32_t>(header->biBitCount)));
                }
            }
        } else {
            ReportError("Unknown GetNativeImage return code", result);
        }
        TW_PENDINGXFERS xfers{};
        if (result != TWRC_FAILURE) {
            // The transfer is ended before the image is handed out, so the pending count is known
            // before a handler can change the state.
            EndTransfer(xfers);
            Log(Format("PendingXfers: %d", static_cast<int32_t>(xfers.Count)));
            ChangeState(TTwainState::tsTransferReady);
        }
        if (result == TWRC_XFERDONE && dib != nullptr) {
            const int32_t type = imageInfo_.PixelType;
            const int32_t bits = imageInfo_.BitsPerPixel;
            // Types that go out as the bitmap they arrived in. Gray with 16 bits, for instance,
            // fails the test and takes the way through RawImageReady.
            const bool takenAsItIs = type == TWPT_BW || (type == TWPT_GRAY && bits <= 8) ||
                                     (type == TWPT_RGB && bits <= 32) || type == TWPT_PALETTE;
            if (takenAsItIs) {
                if (CheckNativeDib(dib)) {
                    ImageReady(dib);
                    // ImageReady has taken the bitmap over; the null keeps the GlobalFree below
                    // from freeing it a second time.
                    dib = nullptr;
                }
            } else {
                TLockedBlock locked(dib);
                if (locked.Size() >= sizeof(TBitmapInfoHeader) && DibFitsIn(locked.Data(), static_cast<int64_t>(locked.Size()))) {
                    // The pixels start behind header and palette: a 40-byte header and 256 palette
                    // entries of 4 bytes put them at 1064.
                    const int64_t offset = DibHeaderAndPaletteSize(locked.Data());
                    RawImageReady(imageInfo_, locked.Data() + offset, true, locked.Size() - static_cast<size_t>(offset));
                } else {
                    ShowError(TranslateText("Allocated bitmap is too small"));
                }
            }
        } else if (result == TWRC_XFERDONE) {
            Log("Image transferred is not allocated");
        }
        GlobalFree(dib);
        pending = result != TWRC_FAILURE && xfers.Count != 0;
        if (result != TWRC_FAILURE && xfers.Count == 0) AfterLastTransfer(true);
        if (result == TWRC_FAILURE) break;
    }
    // If nothing has closed the source by now, it goes back to being enabled and can announce the
    // next image.
    if (state_ == TTwainState::tsTransferReady) {
        Log("Transfer ready: source enabled");
        ChangeState(TTwainState::tsSourceEnabled);
    }
}

// Accepts a bitmap whose header claims more than its block holds, if setting biSizeImage, or that
// and biClrUsed, to zero makes it fit. The repair is made in the block itself, which the caller
// then hands on.
bool THvxTwainManager::CheckNativeDib(HGLOBAL Dib)
{
    TLockedBlock locked(Dib);
    const size_t size = locked.Size();
    if (size < sizeof(TBitmapInfoHeader)) return false;
    auto* header = reinterpret_cast<TBitmapInfoHeader*>(locked.Data());
    if (DibTotalSize(header) <= static_cast<int64_t>(size)) return true;
    // Tried on a copy first, so a rejected bitmap is reported and stored with its own values.
    TBitmapInfoHeader copy = *header;
    // Zero is valid for an uncompressed bitmap, whose size follows from width, height and depth.
    copy.biSizeImage = 0;
    if (DibTotalSize(&copy) <= static_cast<int64_t>(size)) {
        header->biSizeImage = 0;
        Log("Cleared biSizeImage of BitmapInfoHeader");
        return true;
    }
    // Zero stands for the full palette of the bit depth. biSizeImage is still zero in the copy, so
    // both fields are cleared together.
    copy.biClrUsed = 0;
    if (DibTotalSize(&copy) <= static_cast<int64_t>(size)) {
        header->biSizeImage = 0;
        header->biClrUsed = 0;
        Log("Cleared biClrUsed of BitmapInfoHeader");
        return true;
    }
    ShowError(Format(TranslateText("Allocated bitmap is too small: allocated size=%d, biSizeImage=%d, biClrUsed=%d"),
                     static_cast<int64_t>(size), static_cast<int64_t>(header->biSizeImage),
                     static_cast<int64_t>(header->biClrUsed)));
    try {
        // The name is fixed, so a later rejected bitmap replaces this one.
        const std::filesystem::path file = std::filesystem::path(SystemFolderPath(TSystemFolder::Temp)) / ErrImageFileName;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(locked.Data()), static_cast<std::streamsize>(size));
    } catch (const std::exception& e) {
        Log(Format("The rejected bitmap was not kept: %s", e.what()));
    }
    return false;
}

// Builds each image from strips, ends the transfer and then hands the image on. Unlike in the
// native loop, a failed image does not end the batch: while ending succeeds and more are pending,
// the next one is fetched.
void THvxTwainManager::TransferMemory()
{
    bool pending = true;
    while (pending && state_ == TTwainState::tsTransferReady) {
        TW_IMAGEINFO info{};
        const uint16_t infoResult = GetImageInfo(info);
        imageInfo_ = info;
        if (infoResult != TWRC_SUCCESS) {
            ShowError(TranslateText("Error getting image info"));
            break;
        }
        TW_SETUPMEMXFER setup{};
        // A preferred size of 0 would give an empty buffer that no strip fits into, so the loop
        // ends there.
        if (CallSource(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS || setup.Preferred == 0) break;
        std::unique_ptr<TMemoryTransferImage> image;
        try {
            image = std::make_unique<TMemoryTransferImage>(info, setup.Preferred);
        } catch (const Exception& e) {
            ShowError(e.Message);
            break;
        }
        Log(Format("Reserving memory for transfer: small buffer=%s, large buffer=%s", FormatByteSize(setup.Preferred),
                   FormatByteSize(static_cast<int64_t>(image->Reserved()))));
        std::vector<uint8_t> buffer(setup.Preferred);
        uint16_t result = TWRC_SUCCESS;
        bool placed = true;
        for (;;) {
            // The buffer is the manager's own and is used again for each strip, so Place has to
            // take the bytes out before the next round.
            TW_IMAGEMEMXFER strip{TWON_DONTCARE16, TWON_DONTCARE32, TWON_DONTCARE32, TWON_DONTCARE32, TWON_DONTCARE32,
                                  TWON_DONTCARE32, TWON_DONTCARE32,
                                  TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, setup.Preferred, buffer.data()}};
            // Cleared so that bytes the source leaves unwritten do not repeat the strip before.
            std::fill(buffer.begin(), buffer.end(), 0);
            result = CallSource(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
            if (result != TWRC_SUCCESS && result != TWRC_XFERDONE) break;
            // Success means that more strips follow, so the first one moves to tsTransferring. An
            // image that comes in a single strip answers TWRC_XFERDONE at once and skips that
            // state.
            if (result == TWRC_SUCCESS && state_ == TTwainState::tsTransferReady) ChangeState(TTwainState::tsTransferring);
            if (!image->Place(strip)) {
                placed = false;
                break;
            }
            if (result == TWRC_XFERDONE) break;
        }
        if (!placed) {
            // A strip beyond its buffer or the image: the transfer cannot be trusted.
            ShowError(TranslateText("Failure in memory transfer"));
            // From here on it counts as cancelled: the image is not handed out, but the transfer
            // is still ended and the count of pending images read.
            result = TWRC_CANCEL;
        } else if (result == TWRC_XFERDONE) {
            Log(Format("Image aquired with memory transfer: w=%d, h=%d, bc=%d", info.ImageWidth, info.ImageLength,
                       static_cast<int32_t>(info.BitsPerPixel)));
        } else if (result == TWRC_FAILURE) {
            ReportError("Failure in memory transfer", result);
        }
        if (result != TWRC_XFERDONE && result != TWRC_FAILURE && result != TWRC_CANCEL) break;
        TW_PENDINGXFERS xfers{};
        const uint16_t ended = EndTransfer(xfers);
        if (ended != TWRC_SUCCESS) LogError("Error ending memory transfer", ended);
        ChangeState(TTwainState::tsTransferReady);
        // Handlers run after the transfer has ended. With an unknown length the rows are counted
        // from the bytes received: 250000 bytes in rows of 1000 make 250.
        if (result == TWRC_XFERDONE && OnImage) {
            // A source that learns the length only at the end (a hand scanner) tells it by the rows.
            if (info.ImageLength <= 0 && image->RowBytes() > 0)
                info.ImageLength = static_cast<int32_t>(image->Received() / static_cast<size_t>(image->RowBytes()));
            imageInfo_ = info;
            RawImageReady(info, image->Data(), false, image->Received());
        }
        // If ending failed, the count cannot be relied on and the loop stops.
        pending = ended == TWRC_SUCCESS && xfers.Count != 0;
    }
    // Reached after errors as well as after the last image, so AfterLastTransfer applies to both.
    // If a handler has closed the source, the state is lower and nothing more is done.
    if (state_ == TTwainState::tsTransferReady || state_ == TTwainState::tsTransferring) {
        if (state_ == TTwainState::tsTransferring) ChangeState(TTwainState::tsTransferReady);
        AfterLastTransfer(false);
    }
    // Still true with aitNone, or when the source could not be disabled.
    if (state_ == TTwainState::tsTransferReady) ChangeState(TTwainState::tsSourceEnabled);
}

}  // namespace orbenta
