/*
 * Turns the capability answers of a module into the look of the form's options, and picks the
 * brightness offset and the device category that go with a tooth entry. The scan supplies the
 * answers that the option rules take, and those rules settle the caller's state byte in place.
 * Nothing is kept here between calls; order matters only among the queries of the scan.
 */
#include "acquisition/inform/InformOptions.h"

#include <cstdio>

#include "viewer/status/ToothStatusHost.h"

namespace orbenta {
namespace {

// Compares with the digits themselves, so the locale plays no part; an empty code, a sign or a dot
// makes it false.
bool IsWholeNumber(const std::string& Code)
{
    if (Code.empty()) return false;
    for (const char c : Code)
        if (c < '0' || c > '9') return false;
    return true;
}

bool StartsWith(const std::string& Text, const char* Prefix)
{
    // Searching backwards from position 0 tests the start only and does not run through the rest
    // of the text.
    return Text.rfind(Prefix, 0) == 0;
}

}  // namespace

TInformCapabilities ScanInformCapabilities(IXRayModule* Module, IInformConfig* Config)
{
    TInformCapabilities caps;
    // Forced and Default run on from one query to the next where the rebuild does not set them.
    bool result = false, forced = false, deflt = false;
    ScanModuleCapability(12, Module, Config, result, forced, deflt);
    caps.ExposureSound = result;
    result = false;
    forced = true;
    ScanModuleCapability(6, Module, Config, result, forced, deflt);
    caps.SensorSelection = result;
    result = false;
    forced = true;
    ScanModuleCapability(5, Module, Config, result, forced, deflt);
    caps.PortSelection = result;
    result = true;
    forced = false;
    ScanModuleCapability(2, Module, Config, result, forced, deflt);
    caps.MultiImage = {result, forced, deflt};
    result = false;
    forced = false;
    // Default is not set anew here: it enters as the code 2 query left it, so moving either query
    // can change the auto-save answer.
    ScanModuleCapability(9, Module, Config, result, forced, deflt);
    caps.AutoSave = {result, forced, deflt};
    result = false;
    deflt = true;
    ScanModuleCapability(13, Module, Config, result, forced, deflt);
    // Only a module that answers yes with Default false turns this off; without support it stays
    // on.
    caps.AcquireOnToothSelection = result ? deflt : true;
    result = true;
    forced = false;
    deflt = true;
    ScanModuleCapability(1, Module, Config, result, forced, deflt);
    caps.AutoAcquire = {result, forced, deflt};
    result = false;
    ScanModuleCapability(7, Module, Config, result, forced, deflt);
    caps.QuickXray = result;
    result = false;
    ScanModuleCapability(8, Module, Config, result, forced, deflt);
    caps.MultiXray = result;
    return caps;
}

TOptionLook MultiImageOption(uint8_t& State, const TCapabilityAnswer& Answer, int ListCount)
{
    TOptionLook look;
    look.Visible = Answer.Result || ListCount > 0;
    if (look.Visible) {
        // Entries in the list outrank everything else: even when unsupported or forced, the option
        // stays visible and on while images are held.
        if (ListCount > 0) {
            State = 1;
        } else if (Answer.Forced) {
            // Forced on leaves nothing to choose, so the item is hidden although it is checked.
            State = 1;
            look.Visible = false;
        } else if (State == 0) {
            // Default decides only while nothing is set; an earlier 1 or 2 is kept.
            State = Answer.Default ? 1 : 2;
        }
    } else {
        // Overwrites an earlier 1, so an unsupported option does not stay on.
        State = 2;
    }
    look.Checked = State == 1;
    return look;
}

// Unsupported gives 2 and forced gives 1, both hidden and whatever State held. Otherwise State 0
// takes the Default, and a choice already made stands.
TOptionLook AutoAcquireOption(uint8_t& State, const TCapabilityAnswer& Answer, bool WasVisible)
{
    TOptionLook look;
    if (!Answer.Result) {
        State = 2;
    } else if (Answer.Forced) {
        State = 1;
    } else {
        look.Visible = WasVisible;
        if (State == 0) State = Answer.Default ? 1 : 2;
    }
    look.Checked = State == 1;
    return look;
}

// Auto save follows the auto-acquire rule, except that a free choice is always offered.
TOptionLook AutoSaveOption(uint8_t& State, const TCapabilityAnswer& Answer)
{
    return AutoAcquireOption(State, Answer, true);
}

int32_t AppliedBrightnessOffset(bool PanelVisible, int32_t PanelOffset, const TToothStatusRec* Entry)
{
    // A shown panel wins even at 0: an entry with its own offset of -25 then still yields 0.
    if (PanelVisible) return PanelOffset;
    if (Entry != nullptr && !Entry->BrightnessOffsetDefault) return Entry->BrightnessOffset;
    return 0;
}

std::string BrightnessOffsetLabel(int32_t Offset)
{
    // The longest text, "(-2147483648%)", takes 15 bytes with its terminator.
    char text[24];
    std::snprintf(text, sizeof text, "(%d%%)", Offset);
    return text;
}

bool ToothFitsCategory(const std::string& Code, TXrayDeviceCategory Category)
{
    switch (Category) {
    case TXrayDeviceCategory::dtPan: return Code == "PAN";
    case TXrayDeviceCategory::dtCeph: return Code == "CEPH";
    case TXrayDeviceCategory::dtTomo: return Code == "TOMO";
    case TXrayDeviceCategory::dtOcclusal: return Code == "OCCLL" || Code == "OCCLU";
    // Any other category takes the bitewing codes and plain numbers: "18" and "bwL1" fit, "PAN"
    // and an empty code do not.
    default:
        for (const char* bitewing : {"BWL", "BWR", "bwL1", "bwR1", "bwL2", "bwR2"})
            if (Code == bitewing) return true;
        return IsWholeNumber(Code);
    }
}

// Source 0 goes by the beginning of the code, where ToothFitsCategory wants the whole: "PAN2"
// gives dtPan here but does not fit dtPan there. With source 1 even "PAN" gives dtIntraOral.
TXrayDeviceCategory CategoryOfToothEntry(const TToothStatusRec& Entry)
{
    switch (Entry.AcquisitionSource) {
    case 4: return TXrayDeviceCategory::dtPan;
    case 5: return TXrayDeviceCategory::dtCeph;
    case 6: return TXrayDeviceCategory::dtTomo;
    case 7: return TXrayDeviceCategory::dtOcclusal;
    case 0:
        if (StartsWith(Entry.Code, "PAN")) return TXrayDeviceCategory::dtPan;
        if (StartsWith(Entry.Code, "CEPH")) return TXrayDeviceCategory::dtCeph;
        if (StartsWith(Entry.Code, "OCCLU") || StartsWith(Entry.Code, "OCCLL")) return TXrayDeviceCategory::dtOcclusal;
        if (StartsWith(Entry.Code, "TOMO")) return TXrayDeviceCategory::dtTomo;
        return TXrayDeviceCategory::dtIntraOral;
    default: return TXrayDeviceCategory::dtIntraOral;
    }
}

}  // namespace orbenta
