#include "plugins/xray_modules/common/DeviceInfo.h"

#include <cerrno>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxModuleBase {
namespace {

void ShowError(const std::string& Text)
{
    AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

std::string LangText(int32_t TextID, int32_t TextKind)
{
    switch (TextKind) {
    case 1: return GetLangStrColon(TextID);
    case 2: return GetLangStrSpace(TextID);
    case 3: return GetLangStrDots(TextID);
    default: return GetLangStr(TextID);
    }
}

}  // namespace

TXRayDeviceInfo::TXRayDeviceInfo(TXRayModule* Module) : Module(Module), Host(Module != nullptr ? Module->Host : nullptr)
{
    Button.Color = clBtnFace;
    ResetConnection();
}

TXRayDeviceInfo::~TXRayDeviceInfo()
{
    Host = nullptr;
    UnlockDevice();
}

void TXRayDeviceInfo::Shutdown()
{
    // Nothing may reach the host any more; the device is closed and its lock goes.
    Host = nullptr;
    ActiveInstance = nullptr;
    try {
        DoClose(true);
    } catch (const std::exception& e) {
        TXRayModule::ReportModuleException(e);
    }
    UnlockDevice();
}

HRESULT TXRayDeviceInfo::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IXRayDeviceInfoEx, IXRayDeviceInfo>(this, iid, obj);
}

std::string TXRayDeviceInfo::GetDeviceID() { return ClassDeviceID(); }

IntfPtr<IXRayModule> TXRayDeviceInfo::GetModule() { return Module; }

IntfPtr<IXrayDeviceInstance> TXRayDeviceInfo::GetActiveInstance() { return ActiveInstance; }

bool TXRayDeviceInfo::GetAutoAcquireSupport(bool& Forced, bool& Default)
{
    Forced = false;
    Default = true;
    return true;
}

bool TXRayDeviceInfo::GetMultiImageSupport(bool& Forced, bool& Default)
{
    Forced = false;
    Default = false;
    return true;
}

bool TXRayDeviceInfo::GetAutoSaveSupport(bool& Forced, bool& Default)
{
    Forced = false;
    Default = false;
    return true;
}

bool TXRayDeviceInfo::GetAcquireOnToothSelect(bool& Value)
{
    Value = true;
    return true;
}

bool TXRayDeviceInfo::OpenConnection()
{
    if (Module == nullptr || !Module->Opened) {
        LogDevice(Format("Device connection: Cannot open device %s, because module %s is not opened", Description,
                         Module != nullptr ? Module->ModuleName() : std::string()),
                  llInfo);
        return false;
    }
    bool result = false;
    try {
        switch (ConnectionState) {
        case csClosed: {
            ResetConnection();
            LogDevice(Format("Device connection: Opening %s connection ", Description), llInfo);
            if (!LockDevice()) return false;
            const bool ok = DoOpenConnection();
            if (ok) {
                // An asynchronous open has set Opening itself.
                if (ConnectionState == csClosed) ConnectionState = csOpened;
                if (AcquireState == as_idle) SetDeviceAcquireState(this, as_Prepared);
            } else {
                ConnectionState = csError;
            }
            result = ok;
            break;
        }
        case csOpening: result = DoOpenConnection(); break;
        case csOpened: result = true; break;
        default: result = false; break;  // Closing, Error: closed first
        }
    } catch (const std::exception& e) {
        TXRayModule::ReportModuleException(e);
    }
    return result;
}

void TXRayDeviceInfo::CloseConnection(bool Force)
{
    try {
        DoClose(Force);
    } catch (const std::exception& e) {
        TXRayModule::ReportModuleException(e);
    }
}

bool TXRayDeviceInfo::DoClose(bool Force)
{
    bool result = true;
    switch (ConnectionState) {
    case csClosed: result = true; break;
    case csClosing:
    case csOpening: result = DoCloseConnection(Force); break;
    case csOpened:
        result = DoCloseConnection(Force);
        // An asynchronous close has set Closing itself.
        if (ConnectionState == csOpened) ConnectionState = csClosed;
        break;
    case csError:
        result = DoCloseConnection(Force);
        ConnectionState = csClosed;
        break;
    default: result = true; break;
    }
    if (ConnectionState == csClosed) ResetConnection();
    return result;
}

void TXRayDeviceInfo::StartXray(uint8_t XrayMode, uint8_t Option)
{
    try {
        if (Module != nullptr) Module->LastXrayParam = XrayMode;
        DoStartXray(XrayMode, Option);
    } catch (const std::exception& e) {
        TXRayModule::ReportModuleException(e);
    }
}

void TXRayDeviceInfo::StopXray()
{
    try {
        DoStopXray();
    } catch (const std::exception& e) {
        TXRayModule::ReportModuleException(e);
    }
}

void TXRayDeviceInfo::SetButtonAppearance(uint8_t Style, uint32_t Color, uint32_t TextColor, const std::string& Text,
                                          int32_t TextID, int32_t TextKind)
{
    if (Host == nullptr) return;
    Button.Style = Style;
    Button.Color = Color;
    Button.TextColor = TextColor;
    MxSetText(Button.Text, Text.empty() && TextID > 0 ? LangText(TextID, TextKind) : Text);
    if (ActiveInstance != nullptr && !AppearanceHeld) Host->DeviceAppearanceChanged(ActiveInstance);
}

void TXRayDeviceInfo::ApplyAcquireAppearance(uint8_t State)
{
    struct TLook {
        uint8_t style;
        uint32_t color, textColor;
        int32_t textID, textKind;
    };
    static constexpr TLook looks[] = {
        {2, clBtnFace, clBlack, 0, 0},    // 0 idle
        {0, clYellow, clBlack, 470, 0},   // 1 preparing
        {2, clBtnFace, clBlack, 0, 0},    // 2 prepared
        {1, clGreen, clWhite, 199, 0},    // 3 expose
        {4, clRed, clWhite, 945, 0},      // 4 error, framed below
        {3, clBlue, clWhite, 743, 0},     // 5 scanning an image plate
        {5, clNavy, clWhite, 717, 0},     // 6 retrieving the image
        {1, clGreen, clWhite, 199, 0},    // 7 expose
        {2, clOrange, clWhite, 1119, 0},  // 8 disconnected
        {6, clNavy, clWhite, 1131, 0},    // 9 image plate detected
        {7, clNavy, clWhite, 1233, 3},    // 10 waiting for ready
        {8, clNavy, clWhite, 1361, 0},    // 11 remove the image plate
    };
    if (State >= std::size(looks)) return;
    const TLook& look = looks[State];
    if (State == 4) {
        ShowButtonMessage({}, look.textID, look.textKind);
        return;
    }
    SetButtonAppearance(look.style, look.color, look.textColor, {}, look.textID, look.textKind);
}

void SetDeviceAcquireState(TXRayDeviceInfo* Connection, uint8_t State)
{
    if (Connection == nullptr || State == Connection->AcquireState) return;
    Connection->AcquireState = State;
    // The host hears of the state once, not of each change of the button on the way.
    Connection->AppearanceHeld = true;
    try {
        Connection->ApplyAcquireAppearance(State);
    } catch (...) {
        Connection->AppearanceHeld = false;
        throw;
    }
    Connection->AppearanceHeld = false;
    if (Connection->ActiveInstance != nullptr && Connection->Host != nullptr)
        Connection->Host->DeviceStateChanged(Connection->ActiveInstance);
}

void TXRayDeviceInfo::SetAcquireState(uint8_t State) { SetDeviceAcquireState(this, State); }

void TXRayDeviceInfo::SetStatusText(const std::string& Text)
{
    MxSetText(Button.Text, Text);
    if (ActiveInstance != nullptr && !AppearanceHeld && Host != nullptr) Host->DeviceAppearanceChanged(ActiveInstance);
}

void TXRayDeviceInfo::ShowButtonMessage(const std::string& Text, int32_t TextID, int32_t TextKind)
{
    const std::string text = !Text.empty() ? Text : TextID > 0 ? LangText(TextID, TextKind) : std::string();
    SetButtonAppearance(4, clRed, clWhite, "- " + text + " -", TextID, TextKind);
}

void TXRayDeviceInfo::ResetButtonAppearance(const std::string& Text)
{
    SetButtonAppearance(2, clBtnFace, clBlack, Text, 0, 0);
}

void TXRayDeviceInfo::DeliverImage(HMXBLOCK Memory, int32_t Format, TXrayDeviceCategory Category, double PixelSizeX,
                                   double PixelSizeY, bool PixelSizeFromBitmap, double DeviceFactor,
                                   TDateTime AcquisitionTime, const std::string& ToothPosition,
                                   const std::string& Notes, double Shadow, double Highlight, double ParmC,
                                   double Gamma)
{
    TMxBlockOwner block(Memory);
    // Nobody receives the image: the block is freed here and nothing else happens.
    if (ActiveInstance == nullptr || Host == nullptr) return;
    if (Module != nullptr) Module->DeviceCategory = Category;
    TMxImageRecord record;
    MxInitImageRecord(record);
    MxSetText(record.DeviceID, GetDeviceID());
    record.MemorySize = static_cast<int64_t>(MxBlockSize(block.get()));
    record.Format = Format;
    record.Category = static_cast<uint8_t>(Category);
    record.PixelSizeX = PixelSizeX;
    record.PixelSizeY = PixelSizeY;
    record.PixelSizeFromBitmap = PixelSizeFromBitmap;
    record.DeviceFactor = DeviceFactor;
    record.AcquisitionTime = AcquisitionTime;
    MxSetText(record.ToothPosition, ToothPosition);
    MxSetText(record.Notes, Notes);
    record.Shadow = Shadow;
    record.Highlight = Highlight;
    record.ParmC = ParmC;
    record.Gamma = Gamma;
    // From this call on the block is the host's, whatever happens inside it.
    record.Memory = block.release();
    Host->NewImage(ActiveInstance, record);
}

void TXRayDeviceInfo::ResetConnection()
{
    AcquireState = as_idle;
    ResetButtonAppearance({});
    ConnectionState = csClosed;
    UnlockDevice();
    DoConnectionClosed();
}

bool TXRayDeviceInfo::LockDevice()
{
    if (LockName.empty() || HoldsLock()) return true;
    IConfigLink* link = PluginLink();
    std::string folder, owner;
    if (link != nullptr) {
        link->GetLockFolder(folder);
        link->GetWorkplaceName(owner);
    }
    folder = ExcludeTrailingPathDelimiter(folder);
    // Folders whose names differ in letter case are two folders here.
    if (!folder.empty() && DirectoryExists(folder) && folder != GetLockFolder()) SetLockFolder(folder);
    // Without a lock folder from the host the lock still works for this user's programs, in the
    // private run-time folder, and never lands in the file system's root.
    if (GetLockFolder().empty()) SetLockFolder(PrivateRuntimeFolder());
    std::string holder;
    if (OpenLockFile(LockName + ".lck", owner, Lock, true, false, holder)) {
        LogDevice("X-ray device locked: " + LockName, llInfo);
        if (Host != nullptr) Host->UpdateAcquireButtons();
        return true;
    }
    ShowError(Format(GetLangStr(1460), GetDeviceID(), holder));
    return false;
}

void TXRayDeviceInfo::UnlockDevice()
{
    if (!HoldsLock()) return;
    LogDevice("Unlocking X-ray device: " + LockName, llInfo);
    errno = 0;
    if (ReleaseLockFile(Lock)) {
        LogDevice("X-ray device unlocked: " + LockName, llInfo);
        if (Host != nullptr) Host->RefreshAcquireButtons();
    } else {
        const int error = errno;
        ShowError(Format(GetLangStr(1887), GetDeviceID()) + ":\r\n\r\n" + SysErrorMessage(error));
    }
    InitLockFileRec(Lock);
}

void TXRayDeviceInfo::AssignFrom(TXRayDeviceInfo& Source)
{
    Description = Source.Description;
    DeviceName = Source.DeviceName;
    SupportedCategories = Source.SupportedCategories;
    DeviceNumber = Source.DeviceNumber;
    Setting2 = Source.Setting2;
    Button = Source.Button;
    ConnectionState = Source.ConnectionState;
    Source.ConnectionState = csClosed;
    if (ActiveInstance != nullptr) LogDevice("Device connection: UsedBy was not nil when assigning", llInfo);
    // The lock moves: only the clone releases it.
    UnlockDevice();
    Lock = Source.Lock;
    InitLockFileRec(Source.Lock);
    LockName = Source.LockName;
    AcquireState = Source.AcquireState;
    AppearanceHeld = Source.AppearanceHeld;
}

void TXRayDevicesInfo::Clear()
{
    for (const auto& item : Items) item->Shutdown();
    Items.clear();
}

void TXRayDevicesInfo::Add(std::unique_ptr<TXRayDeviceInfo> Connection)
{
    Items.push_back(std::move(Connection));
    // Every module with a connection offers the extra image types of all categories.
    Categories = 0xFF;
}

TXRayDeviceInfo* TXRayDevicesInfo::FindByDeviceID(const std::string& DeviceID) const
{
    for (const auto& item : Items)
        if (item->GetDeviceID() == DeviceID) return item.get();
    return nullptr;
}

TXRayDeviceInfo* TXRayDevicesInfo::FindByDeviceNumber(int32_t Number) const
{
    for (const auto& item : Items)
        if (item->DeviceNumber == Number) return item.get();
    return nullptr;
}

void TXRayDevicesInfo::AssignFrom(TXRayDevicesInfo& Source)
{
    Clear();
    for (const auto& item : Source.Items) {
        std::unique_ptr<TXRayDeviceInfo> clone = item->NewOfSameClass(Module);
        clone->AssignFrom(*item);
        Items.push_back(std::move(clone));
    }
}

}  // namespace orbenta::MxModuleBase
