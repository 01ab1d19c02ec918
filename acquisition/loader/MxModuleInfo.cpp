#include "acquisition/loader/MxModuleInfo.h"

#include <algorithm>
#include <exception>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/PluginNote.h"

namespace orbenta {

namespace {

constexpr const char* InfoGeneralSection = "general";

void LogModuleInfo(const std::string& Text) { CoreLogMessage(Text, lcDevice, llInfo); }

std::string DriverSection(int Index) { return Format("driver_%d", Index); }

// "dtPan;dtCeph": the names in category order.
std::string CategoryNames(TXrayDeviceCategories Categories)
{
    std::string names;
    for (int i = 0; i < XrayDeviceCategoryCount; ++i) {
        const auto category = static_cast<TXrayDeviceCategory>(i);
        if ((Categories & CategoryBit(category)) == 0) continue;
        if (!names.empty()) names += ";";
        names += XrayDeviceCategoryName(category, -1);
    }
    return names;
}

// The categories named in Text, split at "," and ";"; blanks around a name are ignored, and so
// are names that are no category.
TXrayDeviceCategories CategoriesFromNames(std::string_view Text)
{
    TXrayDeviceCategories categories = 0;
    while (!Text.empty()) {
        const size_t end = Text.find_first_of(",;");
        const std::string name = Trim(Text.substr(0, end));
        for (int i = 0; i < XrayDeviceCategoryCount; ++i) {
            const auto category = static_cast<TXrayDeviceCategory>(i);
            if (SameText(name, XrayDeviceCategoryName(category, -1))) categories |= CategoryBit(category);
        }
        if (end == std::string_view::npos) break;
        Text.remove_prefix(end + 1);
    }
    return categories;
}

// The number a version text starts with ("15.2.7" gives 15); 0 when it starts with none.
int32_t LeadingNumber(std::string_view Text)
{
    int64_t value = 0;
    size_t i = 0;
    for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9' && value <= INT32_MAX; ++i) value = value * 10 + (Text[i] - '0');
    return i == 0 || value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

std::string DriverSortKey(const TMxDriverInfo& Driver)
{
    return Driver.Description.empty() ? Driver.DriverID : Driver.Description;
}

}  // namespace

// ---- TMxLibraryStart -------------------------------------------------------------------------------

IConfigLink* TMxLibraryStart::Link()
{
    if (programLink_) return programLink_;
    if (!link_) link_ = std::make_unique<TDummyConfigLink>(mainInstance_, mainWindow_);
    return link_.get();
}

// ---- TMxModuleInfo ---------------------------------------------------------------------------------

TMxModuleInfo::TMxModuleInfo(std::string FileName, std::string Folder, TMxLibraryStart& Start)
    : folder_(std::move(Folder)), fileName_(std::move(FileName)), start_(Start)
{
}

TMxModuleInfo::~TMxModuleInfo() { Unload(); }

std::string TMxModuleInfo::Path() const
{
    if (folder_.empty() || folder_.back() == '/') return folder_ + fileName_;
    return folder_ + "/" + fileName_;
}

bool TMxModuleInfo::LoadLibrary(std::string& ErrorText, int32_t& Version)
{
    describedByModule_ = false;
    return library_.Load(Path(), start_.MainWindow(), start_.Link(), ErrorText, Version);
}

IntfPtr<IXRayModule> TMxModuleInfo::CreateModule(IMxXRayModuleManager* Host)
{
    if (!library_.IsLoaded()) {
        CoreSetStatusText(Format("Loading '%s'", fileName_));
        std::string errors;
        int32_t version = 0;
        const bool loaded = LoadLibrary(errors, version);
        CoreClearStatusText();
        if (!loaded) {
            ShowErrorMsg(errors.empty() ? Format("Could not load module %s", Path()) : errors);
            return {};
        }
        InterfaceVersion = version;
    }
    std::string error;
    IntfPtr<IXRayModule> module = library_.CreateModule(Host, error);
    if (!module) {
        ShowErrorMsg(error);
        return {};
    }
    if (!describedByModule_) {
        // Only a running library can tell its connection types; what it tells is kept, so the
        // next start knows them without loading it.
        try {
            const std::string noteName = ModuleName;
            ReadFromModule(fileName_, *module);
            if (!noteName.empty() && noteName != ModuleName)
                LogModuleInfo(Format("Mx DLL %s: its module is named '%s', its description note says '%s'", Path(), ModuleName,
                                 noteName));
            describedByModule_ = true;
            WriteCacheFile();
        } catch (...) {
            LogModuleInfo(Format("Mx DLL %s could not describe its module", Path()));
        }
    }
    return module;
}

bool TMxModuleInfo::DescribeByLoading(std::string& ErrorText)
{
    int32_t version = 0;
    if (!LoadLibrary(ErrorText, version)) return false;
    std::string error;
    const IntfPtr<IXRayModule> module = library_.CreateModule(nullptr, error);
    if (!module) {
        LogModuleInfo(error);
        if (!ErrorText.empty()) ErrorText += "\n";
        ErrorText += error;
        return false;
    }
    try {
        ReadFromModule(fileName_, *module);
    } catch (const std::exception& e) {
        const std::string text = Format("Mx DLL %s could not describe its module: %s", Path(), std::string(e.what()));
        LogModuleInfo(text);
        if (!ErrorText.empty()) ErrorText += "\n";
        ErrorText += text;
        return false;
    }
    InterfaceVersion = version;
    describedByModule_ = true;
    WriteCacheFile();
    return true;
}

void TMxModuleInfo::Unload()
{
    library_.Unload();
    describedByModule_ = false;
}

void TMxModuleInfo::ClearDrivers()
{
    driversByName_.clear();
    for (std::unique_ptr<TMxDriverInfo>& driver : drivers_) earlierDrivers_.push_back(std::move(driver));
    drivers_.clear();
}

void TMxModuleInfo::AddDriver(TMxDriverInfo Driver)
{
    Driver.Owner = this;
    const auto byID = std::lower_bound(drivers_.begin(), drivers_.end(), Driver.DriverID,
                                       [](const auto& d, const std::string& id) { return CompareText(d->DriverID, id) < 0; });
    if (byID != drivers_.end() && SameText((*byID)->DriverID, Driver.DriverID)) return;
    std::unique_ptr<TMxDriverInfo> owned;
    const auto earlier = std::find_if(earlierDrivers_.begin(), earlierDrivers_.end(),
                                      [&](const auto& d) { return SameText(d->DriverID, Driver.DriverID); });
    if (earlier != earlierDrivers_.end()) {
        owned = std::move(*earlier);
        earlierDrivers_.erase(earlier);
        *owned = std::move(Driver);
    } else {
        owned = std::make_unique<TMxDriverInfo>(std::move(Driver));
    }
    TMxDriverInfo* added = owned.get();
    drivers_.insert(byID, std::move(owned));
    // Equal descriptions go by identifier, so the order does not depend on the order of adding
    // (a cache file lists the drivers by identifier, a module in its own order).
    const auto byName = std::upper_bound(driversByName_.begin(), driversByName_.end(), added, [](const TMxDriverInfo* a, const TMxDriverInfo* b) {
        const int order = CompareText(DriverSortKey(*a), DriverSortKey(*b));
        return order != 0 ? order < 0 : CompareText(a->DriverID, b->DriverID) < 0;
    });
    driversByName_.insert(byName, added);
}

const TMxDriverInfo* TMxModuleInfo::FindDriver(const std::string& DriverID) const
{
    for (const auto& driver : drivers_)
        if (SameText(driver->DriverID, DriverID)) return driver.get();
    return nullptr;
}

std::string TMxModuleInfo::GetDisplayName() const { return ModuleDescription.empty() ? ModuleName : ModuleDescription; }

bool TMxModuleInfo::ReadFromIni(const TCustomIniFile& Ini, const std::string& FileName)
{
    ClearDrivers();
    fileName_ = FileName;
    if (!Ini.ValueExists(InfoGeneralSection, "ModuleName") || !Ini.ValueExists(InfoGeneralSection, "ModuleDescription")) return false;
    ModuleName = Ini.ReadString(InfoGeneralSection, "ModuleName", "");
    ModuleDescription = Ini.ReadString(InfoGeneralSection, "ModuleDescription", "");
    InterfaceVersion = Ini.ReadInteger(InfoGeneralSection, "InterfaceVersion", 0);
    const int32_t count = Ini.ReadInteger(InfoGeneralSection, "DriverCount", 0);
    for (int32_t i = 0; i < count; ++i) {
        const std::string section = DriverSection(i);
        // A reader stops at the first section that is not complete: the count may be larger
        // than what was written.
        if (!Ini.ValueExists(section, "DriverID") || !Ini.ValueExists(section, "Description")) break;
        AddDriver({this, Ini.ReadString(section, "DriverID", ""), Ini.ReadString(section, "Description", ""),
                   CategoriesFromNames(Ini.ReadString(section, "SupportedCategories", ""))});
    }
    return true;
}

int32_t NoteInterfaceVersion(const TPluginNote& Note) { return LeadingNumber(Note.Version); }

void TMxModuleInfo::ReadFromNote(const TPluginNote& Note)
{
    ClearDrivers();
    ModuleName = Note.Name;
    ModuleDescription = Note.Description;
    InterfaceVersion = NoteInterfaceVersion(Note);
}

void TMxModuleInfo::ReadFromModule(const std::string& FileName, IXRayModule& Module)
{
    fileName_ = FileName;
    ModuleName = Module.GetModuleName();
    ModuleDescription = Module.GetModuleDescription();
    ClearDrivers();
    const int32_t count = Module.GetDeviceInfoCount();
    for (int32_t i = 0; i < count; ++i) {
        const IntfPtr<IXRayDeviceInfo> info = Module.GetDeviceInfo(i);
        if (!info) continue;
        AddDriver({this, info->GetDeviceID(), info->GetDescription(), info->GetSupportedCategories()});
    }
}

void TMxModuleInfo::WriteToIni(TCustomIniFile& Ini) const
{
    if (fileName_.empty()) return;
    Ini.WriteString(InfoGeneralSection, "ModuleName", ModuleName);
    Ini.WriteString(InfoGeneralSection, "ModuleDescription", ModuleDescription);
    Ini.WriteInteger(InfoGeneralSection, "InterfaceVersion", InterfaceVersion);
    Ini.WriteInteger(InfoGeneralSection, "DriverCount", GetDriverCount());
    int index = 0;
    for (const auto& driver : drivers_) {
        const std::string section = DriverSection(index++);
        Ini.WriteString(section, "DriverID", driver->DriverID);
        Ini.WriteString(section, "Description", driver->Description);
        Ini.WriteString(section, "SupportedCategories", CategoryNames(driver->SupportedCategories));
    }
}

void TMxModuleInfo::SetCacheFile(std::string Path, int64_t PackageSize, std::string PackageTime)
{
    cacheFile_ = std::move(Path);
    packageSize_ = PackageSize;
    packageTime_ = std::move(PackageTime);
}

void TMxModuleInfo::WriteCacheFile() const
{
    if (cacheFile_.empty()) return;
    try {
        TMemIniFile ini(cacheFile_);
        ini.WriteString(InfoGeneralSection, "PackageSize", std::to_string(packageSize_));
        ini.WriteString(InfoGeneralSection, "PackageTime", packageTime_);
        WriteToIni(ini);
        ini.UpdateFile();
    } catch (const std::exception& e) {
        LogModuleInfo(Format("Mx cache file %s not written: %s", cacheFile_, std::string(e.what())));
    }
}

}  // namespace orbenta
