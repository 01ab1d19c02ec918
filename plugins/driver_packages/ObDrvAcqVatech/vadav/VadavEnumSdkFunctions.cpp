/*
 * Works out the enumerator's file name, binds its entries from an installed SDK folder and calls
 * them, with texts converted to UTF-8. Load takes the name from the path and name settings, looks
 * up both forms of each paired entry, asks the library for its form and keeps that form's slots in
 * entries_. Later calls raise when no library is loaded or their slot is empty. Path and name have
 * to be set before Load, since a loaded library stays until Unload. The log wrapper writes its
 * line and forwards to another table.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavEnumSdkFunctions.h"

#include <cstring>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta::VatechVadav {
namespace {

// Room for an error text, one unit kept for the terminator the library may leave out.
constexpr size_t kErrorTextUnits = 1024;

// The last part of a folder written with either delimiter.
std::string LastFolderName(std::string Folder)
{
    while (!Folder.empty() && (Folder.back() == '/' || Folder.back() == '\\')) Folder.pop_back();
    // Trailing delimiters are gone by now, so "sdk/Foo/" gives "Foo" and not an empty name. A
    // folder made of delimiters alone ends up empty.
    const size_t slash = Folder.find_last_of("/\\");
    return slash == std::string::npos ? Folder : Folder.substr(slash + 1);
}

}  // namespace

// Both delimiters count, so "a\b" is refused too, although a backslash is an ordinary character in
// a Linux file name. Load depends on this to put exactly one folder level below "vadav".
bool VadavIsBareName(const std::string& Name)
{
    return Name.find('/') == std::string::npos && Name.find('\\') == std::string::npos && Name != "." && Name != "..";
}

std::string VadavFileNamePart(const std::string& Path)
{
    // "Foo/FooEnuM.dll" gives "FooEnuM.dll"; a path that ends in a delimiter gives an empty name.
    const size_t slash = Path.find_last_of("/\\");
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

std::string VadavEnumFileName(const std::string& SdkPath, const std::string& SdkName)
{
    // A set name wins even when a folder is set, and comes back without that folder. Path "Foo"
    // with no name gives "Foo/FooEnuM.dll".
    std::string name = !SdkName.empty() || SdkPath.empty() ? SdkName : SdkPath + "/" + LastFolderName(SdkPath) + "EnuM.dll";
    if (name.empty()) throw Exception("Vatech Enum DLL name is not set");
    return name;
}

std::string VadavInstalledFileName(const std::string& Name)
{
    // The size test keeps the pointer inside the string and leaves a bare ".dll" as it is. Case is
    // ignored, so "x.DLL" becomes "x.so", while a name with another ending passes unchanged.
    if (Name.size() > 4 && strcasecmp(Name.c_str() + Name.size() - 4, ".dll") == 0)
        return Name.substr(0, Name.size() - 4) + ".so";
    return Name;
}

// ---- the library ----

extern "C" {
using TIsUnicodeFn = int32_t (*)();
using TEnumConnectedFn = int32_t (*)(int32_t, void*);
using TErrMsgTextAFn = int32_t (*)(int32_t, char*);
using TErrMsgTextWFn = int32_t (*)(int32_t, char16_t*);
using TPrepareFn = int32_t (*)(const void*);
}

// Null marks an entry that cannot be called. The header only declares this type, so the
// constructor and destructor, which need it complete for the unique_ptr, are defined in this file.
struct TVadavEnumSdkFunctionsDll::TEntries {
    TIsUnicodeFn IsUnicode = nullptr;
    TEnumConnectedFn EnumConnectedA = nullptr;
    TEnumConnectedFn EnumConnectedW = nullptr;
    TErrMsgTextAFn GetErrMsgTextA = nullptr;
    TErrMsgTextWFn GetErrMsgTextW = nullptr;
    TPrepareFn PrepareA = nullptr;
    TPrepareFn PrepareW = nullptr;
};

TVadavEnumSdkFunctionsDll::TVadavEnumSdkFunctionsDll() : entries_(std::make_unique<TEntries>()) {}

// A table destroyed while loaded goes through Unload, so the unload lines reach the log here too.
TVadavEnumSdkFunctionsDll::~TVadavEnumSdkFunctionsDll() { Unload(); }

bool TVadavEnumSdkFunctionsDll::IsLoaded() { return library_ != nullptr && library_->IsLoaded(); }

// With a library already loaded this returns at once, so a changed path or name takes effect only
// after Unload. New entries are collected in a local copy and reach entries_ after the form check,
// so a failed load leaves no callable slot. When path and name are both empty, VadavEnumFileName
// raises instead of this giving false.
bool TVadavEnumSdkFunctionsDll::Load()
{
    if (IsLoaded()) return true;
    const std::string name = VadavEnumFileName(sdkPath_, sdkName_);
    // Only an SDK installed in a folder of its own below the vendor folder is loaded: the folder
    // and the file are bare names, whatever the settings hold.
    if (!VadavIsBareName(sdkPath_) || !VadavIsBareName(sdkName_)) {
        ShowErrorMsg(Format("Vatech Enum DLL \"%s\" not found or error loading: %s%s", name, "\r\n\r\n",
                            "The SDK must be one of the installed folders in " + VendorSdkFolder(VadavSdkName)));
        return false;
    }
    if (!sdkPath_.empty()) LogDevice("Adding to path: " + sdkPath_, llInfo);
    const std::string sdk = sdkPath_.empty() ? std::string(VadavSdkName) : std::string(VadavSdkName) + "/" + sdkPath_;
    // The folder part of the name is dropped because sdk already holds it: path "Foo" without a
    // name loads "FooEnuM.so" from "vadav/Foo".
    library_ = std::make_unique<TVendorLibrary>(sdk, VadavInstalledFileName(VadavFileNamePart(name)));
    // Both forms are looked up; only the one the library reports stays bound.
    TEntries bound;
    // The order matters: after VDEIOrM_IsUnicode at index 0, ANSI entries sit at odd and wide ones
    // at even indexes, and the loop below tells the form from the index.
    const std::vector<std::pair<const char*, void**>> names = {
        {"VDEIOrM_IsUnicode", reinterpret_cast<void**>(&bound.IsUnicode)},
        {"VDEIOrM_EnumConnectedA", reinterpret_cast<void**>(&bound.EnumConnectedA)},
        {"VDEIOrM_EnumConnectedW", reinterpret_cast<void**>(&bound.EnumConnectedW)},
        {"VDEIOrM_GetErrMsgTextA", reinterpret_cast<void**>(&bound.GetErrMsgTextA)},
        {"VDEIOrM_GetErrMsgTextW", reinterpret_cast<void**>(&bound.GetErrMsgTextW)},
        {"VDEIOrM_PrepareA", reinterpret_cast<void**>(&bound.PrepareA)},
        {"VDEIOrM_PrepareW", reinterpret_cast<void**>(&bound.PrepareW)},
    };
    std::vector<TVendorLibrary::TEntry> entries;
    for (const auto& [entry, target] : names) entries.push_back({entry, target, false});
    if (!library_->Load(entries)) {
        ShowErrorMsg(Format("Vatech Enum DLL \"%s\" not found or error loading: %s%s", name, "\r\n\r\n", library_->Problem()));
        // Dropping the object lets the next Load start afresh.
        library_.reset();
        return false;
    }
    loadedName_ = name;
    LogDevice(Format("Loaded Vatech Enum DLL: %s", library_->Path()), llInfo);
    LogDevice(Format("Vatech Enum DLL version: %s", library_->VersionText()), llInfo);
    const char* missing = bound.IsUnicode == nullptr ? "VDEIOrM_IsUnicode" : nullptr;
    if (missing == nullptr) {
        // Called through the local copy, since entries_ is not filled yet.
        const bool wide = bound.IsUnicode() != 0;
        // The slots of the other form are emptied, so that calling one raises.
        for (size_t i = 1; i < names.size(); ++i) {
            // For a wide library, slots 1, 3 and 5 are emptied and 2, 4 and 6 must be present. The
            // first absent one is the one reported.
            const bool slotIsWide = i % 2 == 0;
            if (slotIsWide != wide) *names[i].second = nullptr;
            else if (*names[i].second == nullptr && missing == nullptr) missing = names[i].first;
        }
    }
    if (missing != nullptr) {
        ShowErrorMsg(Format("Entry point %s is missing in DLL %s.", missing, library_->Path()));
        // This also clears loadedName_, which was set before the entries were checked.
        Unload();
        return false;
    }
    *entries_ = bound;
    return true;
}

// Does nothing without a library, so repeated calls are harmless. The slots are emptied along with
// the library, so that no pointer into unloaded code remains.
void TVadavEnumSdkFunctionsDll::Unload()
{
    if (library_ == nullptr) return;
    LogDevice("Unloading VadavEnu_IOR SDK DLL", llInfo);
    library_->Unload();
    library_.reset();
    *entries_ = TEntries{};
    loadedName_.clear();
    LogDevice("VadavEnu_IOR SDK DLL unloaded", llInfo);
    if (!sdkPath_.empty()) LogDevice("Removing from path: " + sdkPath_, llInfo);
}

// The gate in front of the slots: it raises until a Load has succeeded, naming the file the
// current settings lead to.
const TVadavEnumSdkFunctionsDll::TEntries& TVadavEnumSdkFunctionsDll::Require() const
{
    if (library_ == nullptr || !library_->IsLoaded())
        throw Exception(Format("%s is not loaded", VadavEnumFileName(sdkPath_, sdkName_)));
    return *entries_;
}

// The type of Slot carries the entry's signature, so the compiler checks the arguments of the call
// made on the result. Name serves the message alone and has to be kept in step with Slot by hand.
template <class Entry>
Entry TVadavEnumSdkFunctionsDll::Bound(Entry TEntries::* Slot, const char* Name) const
{
    const Entry entry = Require().*Slot;
    // The slot of the form the library does not have stays empty.
    if (entry == nullptr) throw Exception(Format("Entry point %s is missing in DLL %s.", Name, library_->Path()));
    return entry;
}

// Needs no test for an empty slot, because Load refuses a library without this entry.
bool TVadavEnumSdkFunctionsDll::IsUnicode() { return Require().IsUnicode() != 0; }

int32_t TVadavEnumSdkFunctionsDll::EnumConnectedA(int32_t MaxCount, uint8_t* Sensors)
{
    return Bound(&TEntries::EnumConnectedA, "VDEIOrM_EnumConnectedA")(MaxCount, Sensors);
}

int32_t TVadavEnumSdkFunctionsDll::EnumConnectedW(int32_t MaxCount, uint8_t* Sensors)
{
    return Bound(&TEntries::EnumConnectedW, "VDEIOrM_EnumConnectedW")(MaxCount, Sensors);
}

std::string TVadavEnumSdkFunctionsDll::GetErrMsgTextA(int32_t Code)
{
    // Zero-filled and one longer than the length limit below, so a library that writes nothing
    // yields an empty text.
    std::vector<char> text(kErrorTextUnits + 1, 0);
    Bound(&TEntries::GetErrMsgTextA, "VDEIOrM_GetErrMsgTextA")(Code, text.data());
    return AnsiToUtf8(std::string_view(text.data(), strnlen(text.data(), kErrorTextUnits)));
}

std::string TVadavEnumSdkFunctionsDll::GetErrMsgTextW(int32_t Code)
{
    std::vector<char16_t> text(kErrorTextUnits + 1, 0);
    Bound(&TEntries::GetErrMsgTextW, "VDEIOrM_GetErrMsgTextW")(Code, text.data());
    // Counts UTF-16 units, not characters: a surrogate pair takes two of the 1024.
    size_t units = 0;
    while (units < kErrorTextUnits && text[units] != 0) ++units;
    return Utf16ToUtf8(std::u16string_view(text.data(), units));
}

int32_t TVadavEnumSdkFunctionsDll::PrepareA(const uint8_t* Sensor)
{
    return Bound(&TEntries::PrepareA, "VDEIOrM_PrepareA")(Sensor);
}

int32_t TVadavEnumSdkFunctionsDll::PrepareW(const uint8_t* Sensor)
{
    return Bound(&TEntries::PrepareW, "VDEIOrM_PrepareW")(Sensor);
}

// ---- the log wrapper ----

TVadavEnumSdkFunctionsLog::TVadavEnumSdkFunctionsLog(TVadavEnumSdkFunctions* Destination, bool Owns)
    : destination_(Destination), owns_(Owns)
{
    // Checked once here, so the forwarding methods use the pointer without a test.
    if (destination_ == nullptr) throw Exception("TVadavEnumSdkFunctionsLog.Create: Destination is not assigned");
}

TVadavEnumSdkFunctionsLog::~TVadavEnumSdkFunctionsLog()
{
    // Deleting the library's table unloads it through its own destructor, so the wrapper's "Vadav
    // enum unload" line does not appear then.
    if (owns_) delete destination_;
}

void TVadavEnumSdkFunctionsLog::SetSdkPath(const std::string& Path)
{
    LogDevice(Format("Vadav enum SetSdkPath(%s)", Path), llInfo);
    destination_->SetSdkPath(Path);
}

void TVadavEnumSdkFunctionsLog::SetSdkName(const std::string& Name)
{
    LogDevice(Format("Vadav enum SetSdkName(%s)", Name), llInfo);
    destination_->SetSdkName(Name);
}

bool TVadavEnumSdkFunctionsLog::Load()
{
    // Written before the call, so the line is there even when the load fails or raises.
    LogDevice("Vadav enum load", llInfo);
    return destination_->Load();
}

void TVadavEnumSdkFunctionsLog::Unload()
{
    LogDevice("Vadav enum unload", llInfo);
    destination_->Unload();
}

bool TVadavEnumSdkFunctionsLog::IsUnicode()
{
    LogDevice("VDEIOrM_IsUnicode", llInfo);
    return destination_->IsUnicode();
}

int32_t TVadavEnumSdkFunctionsLog::EnumConnectedA(int32_t MaxCount, uint8_t* Sensors)
{
    LogDevice("VDEIOrM_EnumConnectedA", llInfo);
    return destination_->EnumConnectedA(MaxCount, Sensors);
}

int32_t TVadavEnumSdkFunctionsLog::EnumConnectedW(int32_t MaxCount, uint8_t* Sensors)
{
    LogDevice("VDEIOrM_EnumConnectedW", llInfo);
    return destination_->EnumConnectedW(MaxCount, Sensors);
}

std::string TVadavEnumSdkFunctionsLog::GetErrMsgTextA(int32_t Code)
{
    // Neither the code nor the text returned is logged.
    LogDevice("VDEIOrM_GetErrMsgTextA", llInfo);
    return destination_->GetErrMsgTextA(Code);
}

std::string TVadavEnumSdkFunctionsLog::GetErrMsgTextW(int32_t Code)
{
    LogDevice("VDEIOrM_GetErrMsgTextW", llInfo);
    return destination_->GetErrMsgTextW(Code);
}

int32_t TVadavEnumSdkFunctionsLog::PrepareA(const uint8_t* Sensor)
{
    LogDevice("VDEIOrM_PrepareA", llInfo);
    return destination_->PrepareA(Sensor);
}

int32_t TVadavEnumSdkFunctionsLog::PrepareW(const uint8_t* Sensor)
{
    LogDevice("VDEIOrM_PrepareW", llInfo);
    return destination_->PrepareW(Sensor);
}

}  // namespace orbenta::VatechVadav
