/*
 * Binds the VADAV interface library into a flat array of untyped slots and turns each call into a
 * typed call through one of them. Slots expands the name table into one slot per exported symbol,
 * and Load fills the singles and the form that VD_IsUnicode reports. Each method then finds its
 * slot by name through Bound, which raises for an empty slot or an unloaded library. Callers pass
 * UTF-8 and have to choose the A or W method that matches IsUnicode. The log wrapper writes a line
 * and forwards to another table.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavIntfSdkFunctions.h"

#include <cstring>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavEnumSdkFunctions.h"

namespace orbenta::VatechVadav {
namespace {

// A value text of the library is read no further than this, terminated or not.
constexpr size_t kIniValueUnits = 4096;

// The library's entries in the order of their slots: a pair is the ANSI entry followed by the
// wide one, a single is one slot.
struct TEntryName {
    // For a pair this is the name without its form letter, which Slots appends.
    const char* Name;
    bool Pair;
};
// VD_IsUnicode has to stay first, because Load reads the form through slot 0. The flag decides
// what is a pair, not the last letter: VD_GetImageA is a single and is needed from a library of
// either form.
constexpr TEntryName kEntryNames[] = {
    {"VD_IsUnicode", false},        {"VD_DialogH", false},
    {"VD_LogOpen", true},           {"VD_LogMsg", true},
    {"VD_LogClose", false},         {"VD_LogFlush", false},
    {"VD_GetHomeDirectory", true},  {"VD_IniProfSetSection", true},
    {"VD_IniProfGetStr", true},     {"VD_IntParam", true},
    {"VD_StrParam", true},          {"VDACQ_SetFrameDim", false},
    {"VDACQ_GetFrameDim", false},   {"VDACQ_Connect", true},
    {"VDACQ_SendCommand", true},    {"VDACQ_SendCommandParam", true},
    {"VDACQ_VendorCommand", true},  {"VDACQ_StartFrame", true},
    {"VDACQ_Abort", true},          {"VDACQ_Close", true},
    {"VDACQ_GetDetectorAddr", true}, {"VDACQ_SetDetectorAddr", true},
    {"VDACQ_SetFGRec", true},       {"VDACQ_GetFGRec", true},
    {"VDACQ_GetFGFrameNum", false}, {"VDACQ_FGFreeze", false},
    {"VDACQ_GetDetectorInfo", true}, {"VDACQ_SetDetectorInfo", true},
    {"VDC_GetImageDim", false},     {"VDC_CutImage", false},
    {"VDC_Process", true},          {"VDC_Abort", true},
    {"VDC_Close", true},            {"VDC_GetCalibrationDirectory", true},
    {"VDC_SetCalibrationDirectory", true}, {"VDC_GetImgCutParams", false},
    {"VDC_SetImgCutParams", false}, {"VDIP_Process", true},
    {"VDIP_Abort", true},           {"VDIP_Close", true},
    {"VD_Set_Acquisition", true},   {"VD_Set_Calibration", true},
    {"VD_Set_ImgProcess", true},    {"VD_GetImage", false},
    {"VD_GetImageSP", false},       {"VD_GetImageA", false},
    {"VD_GetImageCancel", false},
};

// One exported symbol under its full name, as it is looked up in the library.
struct TSlot {
    std::string Name;
    int Form;  // 0 single, 1 ANSI, 2 wide
};

// Built on the first call and kept for the life of the program. Load hands out pointers to these
// names, so the list must not change once it is built.
const std::vector<TSlot>& Slots()
{
    static const std::vector<TSlot> table = [] {
        std::vector<TSlot> list;
        for (const TEntryName& entry : kEntryNames) {
            if (!entry.Pair) {
                list.push_back({entry.Name, 0});
            } else {
                // A pair takes two neighbouring slots: VD_IsUnicode is 0, VD_DialogH 1,
                // VD_LogOpenA 2 and VD_LogOpenW 3. Inserting a name in the table shifts the
                // numbers after it.
                list.push_back({std::string(entry.Name) + "A", 1});
                list.push_back({std::string(entry.Name) + "W", 2});
            }
        }
        return list;
    }();
    return table;
}

// Copies a text the library returned, so no library pointer reaches the caller; null gives an
// empty text.
std::string AnsiText(const char* Text)
{
    return Text == nullptr ? std::string() : AnsiToUtf8(std::string_view(Text, strnlen(Text, kIniValueUnits)));
}

// The wide counterpart of AnsiText; the limit counts UTF-16 units, so a character outside the
// basic plane uses two.
std::string WideText(const char16_t* Text)
{
    if (Text == nullptr) return {};
    size_t units = 0;
    while (units < kIniValueUnits && Text[units] != 0) ++units;
    return Utf16ToUtf8(std::u16string_view(Text, units));
}

}  // namespace

extern "C" {
using TIsUnicodeFn = int32_t (*)();
using TVoidFn = void (*)();
using TLogOpenAFn = int32_t (*)(const char*, int32_t, const char*);
using TLogOpenWFn = int32_t (*)(const char16_t*, int32_t, const char16_t*);
using TTextAFn = int32_t (*)(const char*);
using TTextWFn = int32_t (*)(const char16_t*);
using TGetStrAFn = const char* (*)(const char*, const char*);
using TGetStrWFn = const char16_t* (*)(const char16_t*, const char16_t*);
using TDimFn = void (*)(int32_t*, int32_t*);
using TConnectFn = int32_t (*)(int32_t, TVadavCallback, void*, uint16_t*, int32_t);
using THandleFn = int32_t (*)(int32_t);
using TCutFn = int32_t (*)(const uint16_t*, uint16_t*);
using TCalProcessFn = int32_t (*)(uint32_t, TVadavCallback, void*, uint16_t*);
using TIpProcessFn = int32_t (*)(int32_t, TVadavCallback, void*, uint16_t*, int32_t);
}

// The closing parentheses zero the array, so slots read as empty before the first load.
TVadavIntfSdkFunctionsDll::TVadavIntfSdkFunctionsDll() : slots_(new void*[Slots().size()]())
{
}

TVadavIntfSdkFunctionsDll::~TVadavIntfSdkFunctionsDll() { Unload(); }

bool TVadavIntfSdkFunctionsDll::IsLoaded() const { return library_ != nullptr && library_->IsLoaded(); }

// The match is exact and includes the form letter: "VD_LogOpenW" gives 3, while "VD_LogOpen" gives
// -1 because a pair is listed only under its two full names.
int32_t TVadavIntfSdkFunctionsDll::SlotOf(const std::string& Name)
{
    for (size_t i = 0; i < Slots().size(); ++i)
        if (Slots()[i].Name == Name) return int32_t(i);
    return -1;
}

// The lenient way to a slot: an unloaded library, an index past the end and an empty slot all give
// null, where Require raises.
void* TVadavIntfSdkFunctionsDll::Slot(size_t Index) const
{
    return IsLoaded() && Index < Slots().size() ? slots_[Index] : nullptr;
}

// Binds into a local array and copies to slots_ only when the form's entries are complete, so a
// refused library leaves slots_ empty. With a library already loaded it returns true at once and
// ignores a changed path or name. An empty name is refused, since no default is derived from the
// folder here.
bool TVadavIntfSdkFunctionsDll::Load()
{
    if (IsLoaded()) return true;
    // Only a library installed in the vendor folder (or an SDK folder of its own in it) is loaded,
    // whatever the enumerator or the settings name.
    if (!VadavIsBareName(sdkPath_) || sdkName_.empty() || !VadavIsBareName(sdkName_)) {
        ShowErrorMsg(Format("VadavIntf SDK DLL not found or error loading: %s%s", "\r\n\r\n",
                            "The library must be one of the installed libraries in " + VendorSdkFolder(VadavSdkName)));
        return false;
    }
    if (!sdkPath_.empty()) LogDevice("Adding to path: " + sdkPath_, llInfo);
    // Path "Foo" gives "vadav/Foo"; an empty path gives the vendor folder itself.
    const std::string sdk = sdkPath_.empty() ? std::string(VadavSdkName) : std::string(VadavSdkName) + "/" + sdkPath_;
    library_ = std::make_unique<TVendorLibrary>(sdk, VadavInstalledFileName(sdkName_));
    const std::vector<TSlot>& table = Slots();
    // Sized in full before its addresses are handed out below; growing it later would leave those
    // pointers dangling.
    std::vector<void*> bound(table.size(), nullptr);
    std::vector<TVendorLibrary::TEntry> entries;
    for (size_t i = 0; i < table.size(); ++i) entries.push_back({table[i].Name.c_str(), &bound[i], false});
    if (!library_->Load(entries)) {
        ShowErrorMsg(Format("VadavIntf SDK DLL not found or error loading: %s%s", "\r\n\r\n", library_->Problem()));
        library_.reset();
        return false;
    }
    LogDevice(Format("Loaded VadavIntf SDK Dll: %s", library_->Path()), llInfo);
    LogDevice(Format("VadavIntf SDK version: %s", library_->VersionText()), llInfo);
    std::string missing;
    // Without this entry the form is unknown, so the other slots are not checked and this name is
    // the one reported.
    if (bound[0] == nullptr) {
        missing = table[0].Name;
    } else {
        // The result is matched against TSlot::Form, so it has to be 1 for ANSI and 2 for wide.
        const int form = reinterpret_cast<TIsUnicodeFn>(bound[0])() != 0 ? 2 : 1;
        // With a wide library, slot 2 (VD_LogOpenA) is emptied and slot 3 (VD_LogOpenW) must be
        // filled. Singles have form 0 and are needed either way. This covers the whole table,
        // including entries that no method below calls, such as VDACQ_SendCommandW.
        for (size_t i = 0; i < table.size(); ++i) {
            // The slots of the other form stay empty, so that calling one raises.
            if (table[i].Form != 0 && table[i].Form != form) bound[i] = nullptr;
            else if (bound[i] == nullptr && missing.empty()) missing = table[i].Name;
        }
    }
    if (!missing.empty()) {
        ShowErrorMsg(Format("Entry point %s is missing in DLL %s.", missing, library_->Path()));
        // slots_ has not been touched yet, so this only has to release the library.
        Unload();
        return false;
    }
    for (size_t i = 0; i < table.size(); ++i) slots_[i] = bound[i];
    return true;
}

// Does nothing without a library. The slots are emptied too, so that no address inside the
// unloaded library can be called.
void TVadavIntfSdkFunctionsDll::Unload()
{
    if (library_ == nullptr) return;
    LogDevice("Unloading VadavIntf SDK DLL", llInfo);
    library_->Unload();
    library_.reset();
    for (size_t i = 0; i < Slots().size(); ++i) slots_[i] = nullptr;
    LogDevice("VadavIntf SDK DLL unloaded", llInfo);
    if (!sdkPath_.empty()) LogDevice("Removing from path: " + sdkPath_, llInfo);
}

// Does not check the range of Index; Bound passes only indexes that SlotOf found. The loaded test
// comes first because the second message needs library_.
void* TVadavIntfSdkFunctionsDll::Require(size_t Index) const
{
    if (!IsLoaded()) throw Exception(Format("%s is not loaded", sdkName_));
    if (slots_[Index] == nullptr)
        throw Exception(Format("Entry point %s is missing in DLL %s.", Slots()[Index].Name, library_->Path()));
    return slots_[Index];
}

// Looks the name up on each call and casts the slot to Entry. The cast is unchecked, so the
// function type given by the caller must match the library's signature exactly.
template <class Entry>
Entry TVadavIntfSdkFunctionsDll::Bound(const char* Name) const
{
    const int32_t index = SlotOf(Name);
    // Reached for a name that is not in the table, such as a misspelt one. The message uses
    // sdkName_ because there may be no library to ask for its path.
    if (index < 0) throw Exception(Format("Entry point %s is missing in DLL %s.", Name, sdkName_));
    return reinterpret_cast<Entry>(Require(size_t(index)));
}

bool TVadavIntfSdkFunctionsDll::IsUnicode() { return Bound<TIsUnicodeFn>("VD_IsUnicode")() != 0; }

// The converted texts are temporaries that last until the call returns, so their pointers are
// valid for the library during the call only.
void TVadavIntfSdkFunctionsDll::LogOpenA(const std::string& Folder, int32_t Level, const std::string& Prefix)
{
    Bound<TLogOpenAFn>("VD_LogOpenA")(Utf8ToAnsi(Folder).c_str(), Level, Utf8ToAnsi(Prefix).c_str());
}

void TVadavIntfSdkFunctionsDll::LogOpenW(const std::string& Folder, int32_t Level, const std::string& Prefix)
{
    Bound<TLogOpenWFn>("VD_LogOpenW")(Utf8ToUtf16(Folder).c_str(), Level, Utf8ToUtf16(Prefix).c_str());
}

// A single entry, so one method serves both forms.
void TVadavIntfSdkFunctionsDll::LogClose() { Bound<TVoidFn>("VD_LogClose")(); }

// The library's result is dropped, so a refused section goes unnoticed by the caller.
void TVadavIntfSdkFunctionsDll::IniProfSetSectionA(const std::string& Section)
{
    Bound<TTextAFn>("VD_IniProfSetSectionA")(Utf8ToAnsi(Section).c_str());
}

void TVadavIntfSdkFunctionsDll::IniProfSetSectionW(const std::string& Section)
{
    Bound<TTextWFn>("VD_IniProfSetSectionW")(Utf8ToUtf16(Section).c_str());
}

std::string TVadavIntfSdkFunctionsDll::IniProfGetStrA(const std::string& Key, const std::string& Default)
{
    // Named copies keep both texts alive until AnsiText has finished reading, which matters if the
    // library returns the fallback pointer itself.
    const std::string key = Utf8ToAnsi(Key), fallback = Utf8ToAnsi(Default);
    return AnsiText(Bound<TGetStrAFn>("VD_IniProfGetStrA")(key.c_str(), fallback.c_str()));
}

std::string TVadavIntfSdkFunctionsDll::IniProfGetStrW(const std::string& Key, const std::string& Default)
{
    // Kept alive for the same reason as in the ANSI form.
    const std::u16string key = Utf8ToUtf16(Key), fallback = Utf8ToUtf16(Default);
    return WideText(Bound<TGetStrWFn>("VD_IniProfGetStrW")(key.c_str(), fallback.c_str()));
}

void TVadavIntfSdkFunctionsDll::GetFrameDim(int32_t& Width, int32_t& Height)
{
    // The library reports no result here, so zeros stand for dimensions it did not write. They are
    // set before the lookup and hold even when that raises.
    Width = Height = 0;
    Bound<TDimFn>("VDACQ_GetFrameDim")(&Width, &Height);
}

// Passes the callback, its parameter and the buffer straight on and keeps none of them, so their
// lifetime is the caller's concern. The last argument of the library's call is fixed at 0, and the
// result is returned unchanged.
int32_t TVadavIntfSdkFunctionsDll::AcqConnectA(int32_t Flags, TVadavCallback Callback, void* UserParam,
                                               uint16_t* FrameBuffer)
{
    return Bound<TConnectFn>("VDACQ_ConnectA")(Flags, Callback, UserParam, FrameBuffer, 0);
}

// Same signature as the ANSI form, since no text is passed; only the symbol differs, and calling
// the wrong one raises.
int32_t TVadavIntfSdkFunctionsDll::AcqConnectW(int32_t Flags, TVadavCallback Callback, void* UserParam,
                                               uint16_t* FrameBuffer)
{
    return Bound<TConnectFn>("VDACQ_ConnectW")(Flags, Callback, UserParam, FrameBuffer, 0);
}

// Any nonzero result counts as true, negative values included.
bool TVadavIntfSdkFunctionsDll::AcqStartFrameA(int32_t Handle) { return Bound<THandleFn>("VDACQ_StartFrameA")(Handle) != 0; }
bool TVadavIntfSdkFunctionsDll::AcqStartFrameW(int32_t Handle) { return Bound<THandleFn>("VDACQ_StartFrameW")(Handle) != 0; }
// The results of abort and close are dropped; a missing entry still raises.
void TVadavIntfSdkFunctionsDll::AcqAbortA(int32_t Handle) { Bound<THandleFn>("VDACQ_AbortA")(Handle); }
void TVadavIntfSdkFunctionsDll::AcqAbortW(int32_t Handle) { Bound<THandleFn>("VDACQ_AbortW")(Handle); }
void TVadavIntfSdkFunctionsDll::AcqCloseA(int32_t Handle) { Bound<THandleFn>("VDACQ_CloseA")(Handle); }
void TVadavIntfSdkFunctionsDll::AcqCloseW(int32_t Handle) { Bound<THandleFn>("VDACQ_CloseW")(Handle); }

void TVadavIntfSdkFunctionsDll::GetImageDim(int32_t& Width, int32_t& Height)
{
    // Zeroed first for the same reason as in GetFrameDim.
    Width = Height = 0;
    Bound<TDimFn>("VDC_GetImageDim")(&Width, &Height);
}

// Neither buffer comes with a size, so the caller has to provide both large enough for what the
// library reads and writes.
void TVadavIntfSdkFunctionsDll::CutImage(const uint16_t* FrameBuffer, uint16_t* ImageBuffer)
{
    Bound<TCutFn>("VDC_CutImage")(FrameBuffer, ImageBuffer);
}

// Unlike the acquisition call, this takes unsigned flags and has no trailing number, hence its own
// function type.
int32_t TVadavIntfSdkFunctionsDll::CalProcessA(uint32_t Flags, TVadavCallback Callback, void* UserParam,
                                               uint16_t* FrameBuffer)
{
    return Bound<TCalProcessFn>("VDC_ProcessA")(Flags, Callback, UserParam, FrameBuffer);
}

int32_t TVadavIntfSdkFunctionsDll::CalProcessW(uint32_t Flags, TVadavCallback Callback, void* UserParam,
                                               uint16_t* FrameBuffer)
{
    return Bound<TCalProcessFn>("VDC_ProcessW")(Flags, Callback, UserParam, FrameBuffer);
}

void TVadavIntfSdkFunctionsDll::CalCloseA(int32_t Handle) { Bound<THandleFn>("VDC_CloseA")(Handle); }
void TVadavIntfSdkFunctionsDll::CalCloseW(int32_t Handle) { Bound<THandleFn>("VDC_CloseW")(Handle); }

// The folder arrives as UTF-8 and is converted to the ANSI form, so characters outside that code
// page cannot be carried; the wide form has no such limit.
void TVadavIntfSdkFunctionsDll::SetCalibrationDirectoryA(const std::string& Folder)
{
    Bound<TTextAFn>("VDC_SetCalibrationDirectoryA")(Utf8ToAnsi(Folder).c_str());
}

void TVadavIntfSdkFunctionsDll::SetCalibrationDirectoryW(const std::string& Folder)
{
    Bound<TTextWFn>("VDC_SetCalibrationDirectoryW")(Utf8ToUtf16(Folder).c_str());
}

// The one process call whose trailing number comes from the caller, as Mode.
int32_t TVadavIntfSdkFunctionsDll::IpProcessA(int32_t Flags, TVadavCallback Callback, void* UserParam,
                                              uint16_t* ImageBuffer, int32_t Mode)
{
    return Bound<TIpProcessFn>("VDIP_ProcessA")(Flags, Callback, UserParam, ImageBuffer, Mode);
}

int32_t TVadavIntfSdkFunctionsDll::IpProcessW(int32_t Flags, TVadavCallback Callback, void* UserParam,
                                              uint16_t* ImageBuffer, int32_t Mode)
{
    return Bound<TIpProcessFn>("VDIP_ProcessW")(Flags, Callback, UserParam, ImageBuffer, Mode);
}

// Takes the same function type as the acquisition and calibration closes, so the compiler would
// not notice a handle of another stage.
void TVadavIntfSdkFunctionsDll::IpCloseA(int32_t Handle) { Bound<THandleFn>("VDIP_CloseA")(Handle); }
void TVadavIntfSdkFunctionsDll::IpCloseW(int32_t Handle) { Bound<THandleFn>("VDIP_CloseW")(Handle); }

// ---- the log wrapper ----

TVadavIntfSdkFunctionsLog::TVadavIntfSdkFunctionsLog(TVadavIntfSdkFunctions* Destination, bool Owns,
                                                     const char* ClassName)
    : destination_(Destination), owns_(Owns)
{
    // ClassName goes into the message only. As the pointer is checked here, the forwarding methods
    // use it untested.
    if (destination_ == nullptr) throw Exception(Format("%s.Create: Destination is not assigned", ClassName));
}

TVadavIntfSdkFunctionsLog::~TVadavIntfSdkFunctionsLog()
{
    // Without ownership the destination has to outlive this wrapper, and someone else deletes it.
    if (owns_) delete destination_;
}

// The wrapper's lines all pass through here, so their level is set in one place.
void TVadavIntfSdkFunctionsLog::Log(const std::string& Line) { LogDevice(Line, llInfo); }

void TVadavIntfSdkFunctionsLog::SetSdkPath(const std::string& Path)
{
    Log(Format("VadavIntf SetSdkPath(%s)", Path));
    destination_->SetSdkPath(Path);
}

void TVadavIntfSdkFunctionsLog::SetSdkName(const std::string& Name)
{
    Log(Format("VadavIntf SetSdkName(%s)", Name));
    destination_->SetSdkName(Name);
}

bool TVadavIntfSdkFunctionsLog::Load()
{
    // Logged before forwarding, so the attempt is on record even if the destination fails.
    Log("VadavIntf load");
    return destination_->Load();
}

void TVadavIntfSdkFunctionsLog::Unload()
{
    Log("VadavIntf unload");
    destination_->Unload();
}

bool TVadavIntfSdkFunctionsLog::IsUnicode()
{
    Log("VD_IsUnicode");
    return destination_->IsUnicode();
}

void TVadavIntfSdkFunctionsLog::LogOpenA(const std::string& Folder, int32_t Level, const std::string& Prefix)
{
    // Logs the texts as the caller gave them, before the destination converts them for the
    // library.
    Log(Format("VD_LogOpenA(%s,%d,%s)", Folder, Level, Prefix));
    destination_->LogOpenA(Folder, Level, Prefix);
}

void TVadavIntfSdkFunctionsLog::LogOpenW(const std::string& Folder, int32_t Level, const std::string& Prefix)
{
    Log(Format("VD_LogOpenW(%s,%d,%s)", Folder, Level, Prefix));
    destination_->LogOpenW(Folder, Level, Prefix);
}

void TVadavIntfSdkFunctionsLog::LogClose()
{
    Log("VD_LogClose");
    destination_->LogClose();
}

void TVadavIntfSdkFunctionsLog::IniProfSetSectionA(const std::string& Section)
{
    Log(Format("VD_IniProfSetSectionA(%s)", Section));
    destination_->IniProfSetSectionA(Section);
}

void TVadavIntfSdkFunctionsLog::IniProfSetSectionW(const std::string& Section)
{
    Log(Format("VD_IniProfSetSectionW(%s)", Section));
    destination_->IniProfSetSectionW(Section);
}

std::string TVadavIntfSdkFunctionsLog::IniProfGetStrA(const std::string& Key, const std::string& Default)
{
    // Records the key and the default but not the value found, so the log does not show which of
    // the two was returned.
    Log(Format("VD_IniProfGetStrA(%s,%s)", Key, Default));
    return destination_->IniProfGetStrA(Key, Default);
}

std::string TVadavIntfSdkFunctionsLog::IniProfGetStrW(const std::string& Key, const std::string& Default)
{
    Log(Format("VD_IniProfGetStrW(%s,%s)", Key, Default));
    return destination_->IniProfGetStrW(Key, Default);
}

void TVadavIntfSdkFunctionsLog::GetFrameDim(int32_t& Width, int32_t& Height)
{
    // The dimensions are outputs and are not logged; the destination sets them.
    Log("VDACQ_GetFrameDim");
    destination_->GetFrameDim(Width, Height);
}

int32_t TVadavIntfSdkFunctionsLog::AcqConnectA(int32_t Flags, TVadavCallback Callback, void* UserParam,
                                               uint16_t* FrameBuffer)
{
    // Flags, pointers and the result stay out of the log; the line shows only that the call was
    // made, and in which form.
    Log("VDACQ_ConnectA");
    return destination_->AcqConnectA(Flags, Callback, UserParam, FrameBuffer);
}

int32_t TVadavIntfSdkFunctionsLog::AcqConnectW(int32_t Flags, TVadavCallback Callback, void* UserParam,
                                               uint16_t* FrameBuffer)
{
    Log("VDACQ_ConnectW");
    return destination_->AcqConnectW(Flags, Callback, UserParam, FrameBuffer);
}

bool TVadavIntfSdkFunctionsLog::AcqStartFrameA(int32_t Handle)
{
    // A false result is passed on without a line of its own.
    Log("VDACQ_StartFrameA");
    return destination_->AcqStartFrameA(Handle);
}

bool TVadavIntfSdkFunctionsLog::AcqStartFrameW(int32_t Handle)
{
    Log("VDACQ_StartFrameW");
    return destination_->AcqStartFrameW(Handle);
}

void TVadavIntfSdkFunctionsLog::AcqAbortA(int32_t Handle)
{
    // The handle is not written, so the log alone cannot tell which one was aborted.
    Log("VDACQ_AbortA");
    destination_->AcqAbortA(Handle);
}

void TVadavIntfSdkFunctionsLog::AcqAbortW(int32_t Handle)
{
    Log("VDACQ_AbortW");
    destination_->AcqAbortW(Handle);
}

void TVadavIntfSdkFunctionsLog::AcqCloseA(int32_t Handle)
{
    Log("VDACQ_CloseA");
    destination_->AcqCloseA(Handle);
}

void TVadavIntfSdkFunctionsLog::AcqCloseW(int32_t Handle)
{
    Log("VDACQ_CloseW");
    destination_->AcqCloseW(Handle);
}

void TVadavIntfSdkFunctionsLog::GetImageDim(int32_t& Width, int32_t& Height)
{
    Log("VDC_GetImageDim");
    destination_->GetImageDim(Width, Height);
}

void TVadavIntfSdkFunctionsLog::CutImage(const uint16_t* FrameBuffer, uint16_t* ImageBuffer)
{
    // The buffers are handed on untouched; the wrapper never reads samples.
    Log("VDC_CutImage");
    destination_->CutImage(FrameBuffer, ImageBuffer);
}

int32_t TVadavIntfSdkFunctionsLog::CalProcessA(uint32_t Flags, TVadavCallback Callback, void* UserParam,
                                               uint16_t* FrameBuffer)
{
    // The callback goes to the destination directly, so the library's calls to it leave no line
    // here.
    Log("VDC_ProcessA");
    return destination_->CalProcessA(Flags, Callback, UserParam, FrameBuffer);
}

int32_t TVadavIntfSdkFunctionsLog::CalProcessW(uint32_t Flags, TVadavCallback Callback, void* UserParam,
                                               uint16_t* FrameBuffer)
{
    Log("VDC_ProcessW");
    return destination_->CalProcessW(Flags, Callback, UserParam, FrameBuffer);
}

void TVadavIntfSdkFunctionsLog::CalCloseA(int32_t Handle)
{
    Log("VDC_CloseA");
    destination_->CalCloseA(Handle);
}

void TVadavIntfSdkFunctionsLog::CalCloseW(int32_t Handle)
{
    Log("VDC_CloseW");
    destination_->CalCloseW(Handle);
}

void TVadavIntfSdkFunctionsLog::SetCalibrationDirectoryA(const std::string& Folder)
{
    // The folder is logged, which shows where calibration data was expected.
    Log(Format("VDC_SetCalibrationDirectoryA(%s)", Folder));
    destination_->SetCalibrationDirectoryA(Folder);
}

void TVadavIntfSdkFunctionsLog::SetCalibrationDirectoryW(const std::string& Folder)
{
    Log(Format("VDC_SetCalibrationDirectoryW(%s)", Folder));
    destination_->SetCalibrationDirectoryW(Folder);
}

int32_t TVadavIntfSdkFunctionsLog::IpProcessA(int32_t Flags, TVadavCallback Callback, void* UserParam,
                                              uint16_t* ImageBuffer, int32_t Mode)
{
    // Mode is forwarded but not logged.
    Log("VDIP_ProcessA");
    return destination_->IpProcessA(Flags, Callback, UserParam, ImageBuffer, Mode);
}

int32_t TVadavIntfSdkFunctionsLog::IpProcessW(int32_t Flags, TVadavCallback Callback, void* UserParam,
                                              uint16_t* ImageBuffer, int32_t Mode)
{
    Log("VDIP_ProcessW");
    return destination_->IpProcessW(Flags, Callback, UserParam, ImageBuffer, Mode);
}

void TVadavIntfSdkFunctionsLog::IpCloseA(int32_t Handle)
{
    Log("VDIP_CloseA");
    destination_->IpCloseA(Handle);
}

void TVadavIntfSdkFunctionsLog::IpCloseW(int32_t Handle)
{
    Log("VDIP_CloseW");
    destination_->IpCloseW(Handle);
}

}  // namespace orbenta::VatechVadav
