/*
 * Collects the scan modes of a device or device type into one list and picks from it what a dialog
 * page offers for its modality. Each load replaces the earlier items and sets Loaded, even when
 * the source file is missing and few or no modes result. ForModality then filters the list and
 * finds the entry to select without changing it. The registered devices are read separately from
 * the running program's ini, and each carries the name of its mode-list file.
 */
#include "plugins/driver_packages/ObDrvAcqDuerr/VsScanModes.h"

#include <filesystem>

#include "acquisition/vistascan/VistaScanDriver.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqDuerr {
namespace {

// Bounds the numbered section loops below, which normally end sooner at the first section without
// a name.
constexpr int32_t MostModes = 100;

// Only Text is lowered, so Part must be given in lower case.
bool Contains(const std::string& Text, const char* Part) { return LowerCase(Text).find(Part) != std::string::npos; }

bool IsFile(const std::string& Name)
{
    std::error_code ec;
    return !Name.empty() && std::filesystem::is_regular_file(Name, ec);
}

// Text that is no number gives 0 instead of raising.
double Number(const std::string& Text) { return StrToFloatDef(Trim(Text), 0); }

void AddFixed(std::vector<TVsScanModeV4>& Items)
{
    Items.push_back({-1, "Choose configuration", 0, ""});
    Items.push_back({-2, "Last used configuration", 0, ""});
}

}  // namespace

int32_t TVsScanModeV4::ImageTypeMask() const
{
    // "Intra, Pano" gives 2 | 4 = 6. The occlusal bit is never set here.
    return (Contains(ImageTypes, "intra") ? ImageTypeIntra : 0) | (Contains(ImageTypes, "pano") ? ImageTypePano : 0) |
           (Contains(ImageTypes, "ceph") ? ImageTypeCeph : 0);
}

void TVsScanModesV4::LoadFromModeList(const std::string& FileName)
{
    if (IsFile(FileName)) {
        LoadFromModeListIni(TMemIniFile(FileName));
    } else {
        Items.clear();
        AddFixed(Items);
        Loaded = true;
    }
}

void TVsScanModesV4::LoadFromModeListIni(const TCustomIniFile& Ini)
{
    Items.clear();
    AddFixed(Items);
    TStringList sections;
    Ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        int32_t number = 0;
        // Sections with other names are skipped. A mode's number is its section name and not its
        // place in the list: section "0" follows the two fixed entries, at index 2 if it comes
        // first.
        if (!TryStrToInt(sections[i], number)) continue;
        Items.push_back({number, Ini.ReadString(sections[i], "ModeName", ""),
                         Number(Ini.ReadString(sections[i], "Resolution", "0")), Ini.ReadString(sections[i], "imgtypes", "")});
    }
    Loaded = true;
}

void TVsScanModesV4::LoadForDeviceType(const std::string& DeviceType, const std::string& ScannerIni,
                                       const std::string& NetDefIni)
{
    // Cleared first, so an unknown type or a missing ini leaves an empty list and not the modes of
    // the previous type.
    Items.clear();
    if (SameText(DeviceType, "VSCAN")) {
        if (IsFile(ScannerIni)) LoadFromScannerIni(TMemIniFile(ScannerIni));
    } else if (SameText(DeviceType, "IMDA")) {
        if (IsFile(NetDefIni)) LoadFromNetDef(TMemIniFile(NetDefIni));
    } else if (SameText(DeviceType, "VRAY")) {
        Items.push_back({0, "full resolution", 0, ""});
        Items.push_back({1, "binning mode", 0, ""});
    }
    Loaded = true;
}

void TVsScanModesV4::LoadFromScannerIni(const TCustomIniFile& Ini)
{
    Items.clear();
    const std::string prefix = VistaScanParamPrefix(IsPerioScanner(Ini));
    for (int32_t n = 1; n <= MostModes; ++n) {
        const std::string section = prefix + std::to_string(n);
        const std::string name = Ini.ReadString(section, "ParamName", "");
        // The first nameless section ends the list: with sections 1, 2 and 4 only two modes are
        // read.
        if (name.empty()) break;
        // Sections count from 1 but mode numbers from 0, so section 1 becomes mode 0.
        Items.push_back({n - 1, name, Number(Ini.ReadString(section, "Res_X", "0")), Ini.ReadString(section, "ImgTypes", "")});
    }
    Loaded = true;
}

void TVsScanModesV4::LoadFromNetDef(const TCustomIniFile& Ini)
{
    Items.clear();
    // Runs -2, -1, 1, 2 and so on. The two negative entries are kept even without a section, under
    // the names given below, while a missing positive one ends the list. Unlike the scanner's ini,
    // the section number is used unshifted.
    for (int32_t n = -2; n <= MostModes; ++n) {
        if (n == 0) continue;
        const std::string section = "PARAM_#" + std::to_string(n);
        std::string name = Ini.ReadString(section, "ParamName", "");
        if (name.empty()) {
            if (n >= 1) break;
            name = n == -2 ? "Last used configuration" : "Choose configuration";
        }
        Items.push_back({n, name, Number(Ini.ReadString(section, "Res_X", "0")), Ini.ReadString(section, "ImgTypes", "")});
    }
    Loaded = true;
}

std::vector<TVsScanModeV4> TVsScanModesV4::ForModality(int32_t Mask, int32_t Wanted, int32_t& Selected) const
{
    std::vector<TVsScanModeV4> offered;
    for (const TVsScanModeV4& mode : Items) {
        const int32_t types = mode.ImageTypeMask();
        // A mode without image types fits every modality. No mode's own mask has the occlusal bit,
        // so that bit alone offers just the modes without types.
        if (Mask == 0 || types == 0 || (types & Mask) != 0) offered.push_back(mode);
    }
    auto indexOf = [&](int32_t Number) {
        for (size_t i = 0; i < offered.size(); ++i)
            if (offered[i].Number == Number) return static_cast<int32_t>(i);
        return -1;
    };
    // Selected is an index into the offered list and not a mode number. If Wanted is 42 and no
    // such mode is offered, the entry numbered -2 is taken; only without that do the name rules
    // below apply.
    Selected = indexOf(Wanted);
    if (Selected < 0) Selected = indexOf(-2);
    if (Selected >= 0) return offered;
    auto firstWith = [&](const char* Types, const char* Name) {
        for (size_t i = 0; i < offered.size(); ++i)
            if ((Types == nullptr || Contains(offered[i].ImageTypes, Types)) && Contains(offered[i].Name, Name))
                return static_cast<int32_t>(i);
        return -1;
    };
    // A later rule's match replaces an earlier one's.
    auto take = [&](int32_t Index) {
        if (Index >= 0) Selected = Index;
    };
    // Occlusal is tested ahead of intra-oral, so a mask with both bits uses the occlusal rule. For
    // a mask of 4 and a single offered mode "Pano 5lp" of type "pano", the panoramic rule selects
    // index 0.
    if (Mask & ImageTypeOcclusal)
        take(firstWith(nullptr, "occlusal (75um)"));
    else if (Mask & ImageTypeIntra)
        take(firstWith("intra", "20lp"));
    if (Mask & ImageTypePano) take(firstWith("pan", "5lp"));
    if (Mask & ImageTypeCeph) take(firstWith("ceph", "7lp"));
    return offered;
}

void TVsRegisteredDevicesV4::LoadFromRunning(const TCustomIniFile& Running)
{
    Clear();
    const std::string list = Running.ReadString("GeneralInfo", "RegisteredDevices", "");
    size_t start = 0;
    // Start may equal the size, which covers an empty list and one ending in a comma; the empty
    // piece is then skipped. "a, ,b" gives the devices "a" and "b".
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string uid = Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!uid.empty()) {
            TVsRegisteredDeviceV4 device;
            device.DeviceUid = uid;
            // The identifier is also the name of the device's own section; a device without an
            // "Active" key counts as active.
            device.Active = Running.ReadBool(uid, "Active", true);
            device.Name = Running.ReadString(uid, "DeviceName", "");
            device.Connection = Running.ReadString(uid, "Connection", "");
            device.DeviceType = Running.ReadString(uid, "DeviceType", "");
            device.DeviceTypeId = Running.ReadInteger(uid, "DeviceTypeId", 0);
            device.ModeListFileName = Running.ReadString(uid, "ModeListFileName", "");
            Items.push_back(device);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    Loaded = true;
}

// Appends without looking for the same identifier and leaves Loaded as it is; with duplicates,
// IndexOf finds the first.
void TVsRegisteredDevicesV4::Add(const TVsRegisteredDeviceV4& Device) { Items.push_back(Device); }

void TVsRegisteredDevicesV4::Clear()
{
    Items.clear();
    Loaded = false;
}

int32_t TVsRegisteredDevicesV4::IndexOf(const std::string& DeviceUid) const
{
    for (size_t i = 0; i < Items.size(); ++i)
        if (SameText(Items[i].DeviceUid, DeviceUid)) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace orbenta::ObDrvAcqDuerr
