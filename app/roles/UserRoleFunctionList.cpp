/*
 * Turns the fixed table of program functions into a sorted list that is searched by number. The
 * constructor copies each table row into a TRoleFunction and sorts the result, and Find and Get
 * rely on that order for their binary search. The Enabled and Settings pointers of an entry stay
 * null here; the role configuration fills them in later, and the role manager reads them through
 * Get when a command asks for permission. Find suits callers for whom an unknown number is a
 * normal case, while Get turns it into an exception.
 */
#include "app/roles/UserRoleFunctionList.h"

#include <algorithm>

#include "app/roles/UserRoleConfig.h"
#include "foundation/settings/StrSerializer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {
namespace {

// Role masks: each role and every role above it (the administrator is in every mask).
constexpr uint8_t AdminOnly = RoleBit(riAdmin);
// The masks build on each other, bit n standing for role value n: AdminOnly is 1 << 4 = 16,
// PowerUp 16 + 8 = 24, BasicUp 28, AnonymousUp 30 and Everyone 31. All five roles therefore fit in
// a uint8_t; a role with value 8 or above would not.
constexpr uint8_t PowerUp = AdminOnly | RoleBit(riPower);
constexpr uint8_t BasicUp = PowerUp | RoleBit(riBasic);
constexpr uint8_t AnonymousUp = BasicUp | RoleBit(riAnonymous);
constexpr uint8_t Everyone = AnonymousUp | RoleBit(riNone);

// One row of the table. A row that leaves out SettingsClass gets a null factory, meaning that the
// function has no settings object of its own.
struct TBuiltIn {
    int32_t FuncID;
    const char* Name;
    uint8_t DefaultRoles;
    TFuncSettingsFactory SettingsClass = nullptr;
};

// A plain function, because TFuncSettingsFactory is a function pointer; the unique_ptr hands
// ownership of the new object to whoever calls the factory.
std::unique_ptr<TFuncSettingsBase> NewImageDeleteSettings() { return std::make_unique<TFuncSettingsImageDelete>(); }

// The rows are grouped by default roles, not by number, so 4008 stands among the 1000s and 2000s;
// the constructor puts them in order. Each number must occur only once, since a search returns a
// single entry and a second row with the same number would be out of reach. Commands are checked
// by these numbers, so renumbering a row changes which command it governs.
const TBuiltIn BuiltInFunctions[] = {
    {4000, "Tools-Settings-Application", AdminOnly},
    {4001, "Tools-Settings-Database", AdminOnly},
    {4002, "Tools-Settings-External", AdminOnly},
    {4003, "Tools-Settings-Communication", AdminOnly},
    {4004, "Tools-Settings-Device", AdminOnly},
    {4005, "Tools-Settings-Xray", AdminOnly},
    {4006, "Tools-Settings-Role", AdminOnly},
    {4007, "Tools-SelectRole", AdminOnly},
    {4009, "Tools-UsersOwnSettings", AdminOnly},
    {5000, "Tools-OpenLogWindows", AdminOnly},
    {5001, "Tools-OpenExplorer", AdminOnly},

    {1000, "Clinic-Open", PowerUp},
    {1002, "Clinic-Database", PowerUp},
    {4008, "Clinic-PrinterSetup", PowerUp},
    {2001, "Patient-OpenRecent", PowerUp},
    {2002, "Patient-Create", PowerUp},
    {2003, "Patient-Delete", PowerUp},
    {2004, "Patient-SetStatus", PowerUp},
    {2012, "Patient-Select", PowerUp},
    {2501, "View-SimpleStatus", PowerUp},
    {2503, "View-ImageArea", PowerUp},
    {2507, "View-DisplayMeasurements", PowerUp},
    {2508, "View-DisplayMarkers", PowerUp},
    {2509, "View-BlinkMarkers", PowerUp},
    {2510, "View-TextOnToolbar", PowerUp},
    {3002, "Image-DeleteAlways", PowerUp},
    {3003, "Image-Search", PowerUp},
    {3004, "Image-MoveTo-Patient", PowerUp},
    {3005, "Image-MoveFrom-Patient", PowerUp},
    {3006, "Image-Export", PowerUp},
    {3015, "Image-CopyClipboard", PowerUp},
    {3016, "Image-Duplicate", PowerUp},
    {3023, "Image-Histogram", PowerUp},
    {3032, "Image-FdbDelete", PowerUp},
    {3039, "Image-ImageDateOverride", PowerUp},
    {4010, "Tools-WaitingRoom", PowerUp},
    {4011, "Tools-SendNotesToAdmin", PowerUp},
    {5002, "Tools-OpenMonitorTest", PowerUp},

    {1001, "Clinic-Receive", BasicUp},
    {1003, "Clinic-Print", BasicUp},
    {1500, "Data-ViewID", BasicUp},
    {1501, "Data-ViewName", BasicUp},
    {1502, "Data-ViewDOB", BasicUp},
    {1503, "Data-ViewSSN", BasicUp},
    {2005, "Patient-Export", BasicUp},
    {2006, "Patient-Synchronize", BasicUp},
    {2007, "Patient-Properties", BasicUp},
    {2010, "Patient-QuickReplicate", BasicUp},
    {2011, "Patient-Close", BasicUp},
    {2013, "Patient-PropertiesView", BasicUp},
    {2511, "View-ImageAreaPanel", BasicUp},
    {3000, "Image-Delete", BasicUp, NewImageDeleteSettings},
    {3001, "Image-Save", BasicUp},
    {3007, "Image-Import", BasicUp},
    {3008, "Image-Acquire1", BasicUp},
    {3009, "Image-Acquire2", BasicUp},
    {3010, "Image-Acquire3", BasicUp},
    {3011, "Image-Acquire4", BasicUp},
    {3012, "Image-Video", BasicUp},
    {3013, "Image-Scan", BasicUp},
    {3014, "Image-AutoImport", BasicUp},
    {3017, "Image-ToothWhitener", BasicUp},
    {3018, "Image-ResetImage", BasicUp},
    {3019, "Image-RotateMirror", BasicUp},
    {3020, "Image-Effects", BasicUp},
    {3021, "Image-Contrast", BasicUp},
    {3022, "Image-AutoContrast", BasicUp},
    {3024, "Image-SubtractMode", BasicUp},
    {3025, "Image-Properties", BasicUp},
    {3026, "Image-SendMail", BasicUp},
    {3027, "Image-Print", BasicUp},
    {3028, "Image-DirectImport", BasicUp},
    {3029, "Image-FdbImport", BasicUp},
    {3030, "Image-CtImport", BasicUp},
    {3031, "Image-CtAcquire", BasicUp},
    {3033, "Image-ResetZoom", BasicUp},
    {3034, "Image-SoftTissueFilter", BasicUp},
    {3035, "Image-ImageClose", BasicUp},
    {3037, "Image-ImageSelect", BasicUp},
    {3038, "Image-ImageExtensions", BasicUp},
    {4012, "Tools-OpenMeasurements", BasicUp},

    {2000, "Patient-Open", AnonymousUp},
    {2008, "Patient-BitewingStatus", AnonymousUp},
    {2009, "Patient-Refresh", AnonymousUp},
    {2500, "View-StatusView", AnonymousUp},
    {2502, "View-SplitView", AnonymousUp},
    {2504, "View-FullArea", AnonymousUp},
    {2505, "View-FullScreen", AnonymousUp},
    {2506, "View-SwitchMonitor", AnonymousUp},
    {2512, "View-StatusView-Xray", AnonymousUp},
    {2513, "View-StatusView-Color", AnonymousUp},
    {2514, "View-StatusView-Implant", AnonymousUp},
    {2515, "View-StatusView-Ortho", AnonymousUp},
    {2516, "View-StatusView-Documents", AnonymousUp},
    {2517, "View-StatusView-Files", AnonymousUp},
    {2518, "View-StatusView-CT recordings", AnonymousUp},

    {4013, "Tools-SelectDefaultRole", Everyone},
    {6000, "Help-OpenVideoHelp", Everyone},
    {6001, "Help-OpenInternetHelp", Everyone},
    {6002, "Help-OpenInternetProductPage", Everyone},
    {6003, "Help-OpenRemoteSupport", Everyone},
    {6004, "Help-OpenAbout", Everyone},
};

}  // namespace

TRoleFunctionList::TRoleFunctionList()
{
    // The administrator's bit is added again whatever the row says, so a new row with a mask
    // lacking it still cannot lock the administrator out by default.
    for (const TBuiltIn& f : BuiltInFunctions)
        items_.push_back({f.FuncID, f.Name, static_cast<uint8_t>(f.DefaultRoles | AdminOnly), f.SettingsClass});
    // Find depends on this order; an entry added later through Items() must keep it, or existing
    // numbers may no longer be found.
    std::sort(items_.begin(), items_.end(),
              [](const TRoleFunction& a, const TRoleFunction& b) { return a.FuncID < b.FuncID; });
}

// The pointer leads into the vector itself, so adding, removing or reordering entries makes it
// stale.
TRoleFunction* TRoleFunctionList::Find(int32_t FuncID)
{
    // The search stops at the first number not below FuncID, which need not be FuncID itself. For
    // 3036, which is not in the table, it stops at 3037, and the comparison below turns that into
    // nullptr; for a number above 6004 it reaches the end.
    auto it = std::lower_bound(items_.begin(), items_.end(), FuncID,
                               [](const TRoleFunction& f, int32_t id) { return f.FuncID < id; });
    return it != items_.end() && it->FuncID == FuncID ? &*it : nullptr;
}

TRoleFunction& TRoleFunctionList::Get(int32_t FuncID)
{
    // The reference is to the same entry that Find points at, so changes made through it show in
    // the list.
    if (TRoleFunction* f = Find(FuncID)) return *f;
    throw Exception(FormatErrorCode(RoleErrorFuncNotFound, true) + Format(" FunctionList: FuncID %0.4d not found", FuncID));
}

}  // namespace orbenta
