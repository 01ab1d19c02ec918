/*
 * Backs the image record that crosses from an X-ray module to the host, and gives both sides
 * shared names, captions and capability queries. A record is first filled with defaults, its texts
 * are set through a bounded copy, and the host then reads it through a copy that repairs
 * terminators and display fields. The capability functions are layered: one turns a numeric code
 * into a call on a single connection, and the other runs that over a module's connections. Nothing
 * here keeps state between calls.
 */
#include "acquisition/interfaces/MxIntf.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Convert.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

void MxInitImageRecord(TMxImageRecord& Record)
{
    // Clears padding and text tails as well, so it must come before the assignments. Only Size,
    // DeviceFactor and Highlight end up non-zero.
    std::memset(static_cast<void*>(&Record), 0, sizeof Record);
    Record.Size = static_cast<int32_t>(sizeof Record);
    Record.PixelSizeFromBitmap = false;
    Record.DeviceFactor = 1.0;
    Record.AcquisitionTime = 0;
    Record.Shadow = 0;
    Record.Highlight = 1.0;
    Record.ParmC = 0;
    Record.Gamma = 0;
}

TMxImageRecord MxReadImageRecord(const TMxImageRecord& Record)
{
    TMxImageRecord result = Record;
    // A module built against the record without the display fields never set them: whatever lies
    // there is not its value.
    if (Record.Size <= MxImageRecordBaseSize) {
        result.Shadow = 0;
        result.Highlight = 1.0;
        result.ParmC = 0;
        result.Gamma = 0;
    }
    // The texts are the module's: never trust their terminator.
    result.DeviceID[TMxImageRecord::DeviceIDLimit] = '\0';
    // Each array is Limit + 1 bytes long, so this writes its last byte. A shorter text still ends
    // at its own earlier NUL.
    result.ToothPosition[TMxImageRecord::ToothPositionLimit] = '\0';
    result.Notes[TMxImageRecord::NotesLimit] = '\0';
    return result;
}

void MxSetText(char* Field, size_t Limit, std::string_view Text)
{
    // Field must hold Limit + 1 bytes. With Limit 30, a two-byte character starting at byte 29 is
    // dropped whole, so 29 bytes are copied and the NUL goes to index 29. Bytes after it keep
    // their old content.
    const std::string cut = TruncateUtf8(Text, Limit);
    std::memcpy(Field, cut.data(), cut.size());
    Field[cut.size()] = '\0';
}

namespace {

// Indexed by category number, so the order must follow TXrayDeviceCategory. The spellings end up
// in ini keys.
constexpr const char* kImageKindNames[XrayDeviceCategoryCount] = {"Intra",    "Pan",   "Ceph",    "TMJ",
                                                                  "Tomo", "Occlusal", "Color", "Document"};

}  // namespace

std::string ImageKindName(uint8_t Category)
{
    // 0x81 becomes 1 and gives "Pan"; 8 gives an empty string.
    const uint8_t kind = Category & 0x7F;
    return kind < XrayDeviceCategoryCount ? kImageKindNames[kind] : std::string();
}

std::string ImageKindCode(uint8_t Category)
{
    switch (static_cast<TXrayDeviceCategory>(Category & 0x7F)) {
    case TXrayDeviceCategory::dtPan:
    case TXrayDeviceCategory::dtTmj: return "pan";
    case TXrayDeviceCategory::dtCeph: return "ceph";
    case TXrayDeviceCategory::dtTomo: return "tomo";
    case TXrayDeviceCategory::dtColor: return "col";
    default: return {};
    }
}

std::string ImageKindCodeFromName(std::string_view Name)
{
    // "TMJ" is not accepted here, although ImageKindCode maps that category to "pan".
    for (const char* name : {"Pan", "Ceph", "Tomo"})
        if (SameText(Name, name)) return LowerCase(name);
    return {};
}

std::string ConnectionStateName(uint8_t State)
{
    static constexpr const char* names[] = {"Closed", "Closing", "Opening", "Opened", "Error"};
    return State < std::size(names) ? names[State] : std::to_string(State);
}

std::string DeviceInstanceCaption(IXrayDeviceInstance* Instance)
{
    if (Instance == nullptr) return {};
    const IntfPtr<IXRayDeviceInfo> connection = Instance->GetDeviceInfo();
    const std::string description = connection ? connection->GetDescription() : std::string();
    const std::string displayName = Instance->GetDisplayName();
    return displayName.empty() ? description : description + " (" + displayName + ")";
}

bool DeviceCapability(uint8_t Code, IXRayDeviceInfo* Connection, bool& Forced, bool& Default)
{
    if (Connection == nullptr) return false;
    switch (Code) {
    case 1: return Connection->GetAutoAcquireSupport(Forced, Default);
    case 2: return Connection->GetMultiImageSupport(Forced, Default);
    case 3: return Connection->SupportsXrayCommand();
    case 4: return Connection->GetCapability4();
    case 5: return Connection->SupportsPortSelection();
    case 6: return Connection->SupportsSensorSelection();
    case 7: return Connection->SupportsQuickXray();
    case 8: return Connection->SupportsMultiXray();
    case 9: return Connection->GetAutoSaveSupport(Forced, Default);
    case 10: return Connection->GetCapability10();
    case 11: return Connection->GetCapability11();
    case 12: return Connection->GetExposureSoundSupport();
    case 13: {
        // Connections older than the query acquire when a tooth is selected.
        const IntfPtr<IXRayDeviceInfoEx> extended = Supports<IXRayDeviceInfoEx>(Connection);
        // Default keeps the caller's value on this path, and code 13 never writes Forced.
        if (!extended) return true;
        return extended->GetAcquireOnToothSelect(Default);
    }
    default: return false;
    }
}

void ScanModuleCapability(uint8_t Code, IXRayModule* Module, IInformConfig* Config, bool& Result, bool& Forced,
                          bool& Default)
{
    if (Module == nullptr) {
        Result = false;
        return;
    }
    // With no connections, or none that Config lists, Result keeps the caller's preset.
    const int32_t count = Module->GetDeviceInfoCount();
    for (int32_t i = 0; i < count; ++i) {
        const IntfPtr<IXRayDeviceInfo> connection = Module->GetDeviceInfo(i);
        if (!connection) continue;
        if (Config != nullptr && !Config->ContainsDeviceID(connection->GetDeviceID())) continue;
        // Forced and Default are shared by all visits, so a later connection can overwrite them
        // even when its answer changes nothing. With Result preset to false and Forced staying
        // false, answers true then false end at false.
        const bool answer = DeviceCapability(Code, connection.get(), Forced, Default);
        if (answer != Result) {
            Result = answer;
            if (Forced) return;
        }
    }
}

}  // namespace orbenta
