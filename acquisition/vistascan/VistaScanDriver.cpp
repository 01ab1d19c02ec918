/*
 * Binds the scanner library's calls into one process-wide table and reads the scanner's ini file
 * into one process-wide state. LoadVistaScan keeps a library only when the required calls are
 * present and its version is at least 5.0.1.0. VistaScanLoadCfg finds the ini file through the
 * registry and reads the scanner type first, because it decides the section names; then it drops
 * parameter set choices that no longer fit, adds missing endo and occlusal sets and fills open
 * choices. Indexes in the state count from 0, sections in the file from 1.
 */
#include "acquisition/vistascan/VistaScanDriver.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <type_traits>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "acquisition/vistascan/VistaScanReader.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/DynamicLibrary.h"
#include "platform/win/PluginNote.h"
#include "platform/win/Registry.h"

namespace orbenta {

namespace {

constexpr int32_t MostParamSections = 100;
// Far above any scanner ini file; a bigger file is not the scanner's.
constexpr int64_t MostIniBytes = int64_t{16} << 20;

void Log(const std::string& Text) { LogDevice(Text, 1); }
void ErrorBox(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

struct TLibrary {
    void* Handle = nullptr;
    TVistaScanApi Api;
    std::string Folder;
};

TLibrary& Library()
{
    static TLibrary library;
    return library;
}

// The required calls, in the order they are bound; those the system makes land in the table.
struct TRequired {
    const char* Name;
    void** Target;
};

std::vector<TRequired> RequiredEntries(TVistaScanApi& A)
{
    // They share one slot that each binding overwrites; LoadVistaScan tests it right after each
    // binding, so a missing call is still noticed.
    static void* unused = nullptr;  // bound calls the system never makes
    auto at = [](auto& Member) { return reinterpret_cast<void**>(&Member); };
    return {{"Get_Paramcount", &unused},        {"Get_Paramname", at(A.Get_Paramname)},
            {"Open_Scanner", at(A.Open_Scanner)}, {"Close_Scanner", at(A.Close_Scanner)},
            {"Aktivate_Scanner", at(A.Aktivate_Scanner)}, {"Deaktivate_Scanner", at(A.Deaktivate_Scanner)},
            {"Get_Status", at(A.Get_Status)},     {"Get_Serialnumber", &unused},
            {"Get_DriverVersion", &unused},       {"Set_Prescanmode", at(A.Set_Prescanmode)},
            {"Get_Prescanline", at(A.Get_Prescanline)}, {"Get_ImageName", at(A.Get_ImageName)},
            {"Get_ImageInfo", at(A.Get_ImageInfo)}, {"Delete_Image", at(A.Delete_Image)},
            {"Ext_ScannerCTRL", &unused},         {"Set_ImageExtraHeader", &unused},
            {"Get_ImageExtraHeader", &unused},    {"Get_IniFileName", &unused},
            {"Set_IniFileName", &unused},         {"Read_DiskImage", at(A.Read_DiskImage)},
            {"Get_ImageValue", &unused},          {"Opt_ImageGreyscale", &unused},
            {"Invert_Image", &unused},            {"Get_FirstOldImageName", &unused},
            {"Get_NextOldImageName", &unused},    {"Run_Beltdrive", at(A.Run_Beltdrive)},
            {"Get_LightStatus", at(A.Get_LightStatus)}, {"Set_ImageFilterMode", at(A.Set_ImageFilterMode)},
            {"Convert_Image16_8", &unused},       {"Convert_Image8_16", &unused},
            {"Write_DiskImageEx", &unused},       {"DBSWIN_Mode", &unused},
            {"Check_Imo", &unused}};
}

// Empty for a missing section as well as for an empty name, which is how ParamSectionCount finds
// the end. The section name uses the prefix in the state, so ReadScannerType must have run for
// this file.
std::string LowerName(const TCustomIniFile& Ini, int32_t Number)
{
    return LowerCase(Ini.ReadString(VistaScanParamSection(Number), "ParamName", ""));
}

bool StartsWithLetter(const std::string& LowerName, char Letter) { return !LowerName.empty() && LowerName[0] == Letter; }
bool Contains(const std::string& Text, const char* Part) { return Text.find(Part) != std::string::npos; }

// Sections 1, 2, ... up to the first without a name.
int32_t ParamSectionCount(const TCustomIniFile& Ini)
{
    int32_t count = 0;
    while (count < MostParamSections && !LowerName(Ini, count + 1).empty()) ++count;
    return count;
}

void AddParamSetCopy(TCustomIniFile& Ini, int32_t Source, int32_t Number, const std::string& Name,
                     const std::string& Resolution)
{
    TStringList values;
    Ini.ReadSectionValues(VistaScanParamSection(Source), values);
    const std::string section = VistaScanParamSection(Number);
    for (int i = 0; i < values.Count(); ++i) Ini.WriteString(section, values.Names(i), values.ValueFromIndex(i));
    // Written after the copy: in the other order the source's name and resolutions would replace
    // the new ones.
    Ini.WriteString(section, "ParamName", Name);
    Ini.WriteString(section, "Res_X", Resolution);
    Ini.WriteString(section, "Res_Y", Resolution);
}

// The scanner ini file is the scanner installation's: it is rewritten (a temporary file renamed
// over it) only when it is a regular file of root or of this user. False when it was not.
bool WriteBackScannerIni(const TMemIniFile& Ini, const struct stat& Status)
{
    if (!S_ISREG(Status.st_mode) || (Status.st_uid != 0 && Status.st_uid != ::geteuid())) {
        Log("VistaScan inifile not rewritten: not a regular file of root or this user");
        return false;
    }
    WriteFileSafely(VistaScanState().IniFileName, Ini.Text());
    return true;
}

}  // namespace

TVistaScanState& VistaScanState()
{
    static TVistaScanState state;
    return state;
}

const TVistaScanApi& VistaScan() { return Library().Api; }

// Does not affect a library already loaded, as LoadVistaScan then returns at once. An empty Folder
// selects the vendor SDK folder again.
void SetVistaScanFolder(const std::string& Folder) { Library().Folder = Folder; }

std::string VistaScanLibraryPath()
{
    const std::string folder = Library().Folder.empty() ? VendorSdkFolder(VistaScanSdkName) : Library().Folder;
    return (std::filesystem::path(folder) / VistaScanLibraryName).string();
}

bool VistaScanLoaded() { return Library().Handle != nullptr; }

uint64_t VistaScanVersionNumber(const std::string& Text)
{
    uint64_t parts[4] = {};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = at;
        while (end < Text.size() && Text[end] >= '0' && Text[end] <= '9' && end - at < 5) ++end;
        if (end == at) return 0;
        parts[i] = std::stoul(Text.substr(at, end - at));
        if (parts[i] > 0xFFFF) return 0;
        if (i < 3 && (end >= Text.size() || Text[end] != '.')) return 0;
        if (i == 3 && end != Text.size()) return 0;
        at = end + 1;
    }
    return parts[0] << 48 | parts[1] << 32 | parts[2] << 16 | parts[3];
}

bool VistaScanVersionAccepted(uint64_t Version)
{
    const uint32_t most = static_cast<uint32_t>(Version >> 32), least = static_cast<uint32_t>(Version);
    const uint32_t five = 5u << 16, one = 1u << 16;
    return !(most < five || (most == five && least < one));
}

// Read from the plugin note of the library file, without a call into the library. No note gives an
// empty text, thus version 0, and LoadVistaScan refuses the library as too old.
std::string VistaScanLibraryVersion(const std::string& Path)
{
    std::string error;
    const std::optional<TPluginNote> note = ReadPluginNote(Path, error);
    return note ? note->Version : std::string();
}

bool LoadVistaScan()
{
    TLibrary& L = Library();
    if (L.Handle != nullptr) return true;
    const std::string path = VistaScanLibraryPath();
    std::string reason;
    L.Handle = LoadPluginLibrary(path, reason);
    if (L.Handle == nullptr) {
        ErrorBox("Error loading DLL: " + path + "\r\n\r\n" + reason);
        return false;
    }
    Log(LoadedModulePath(L.Handle) + " loaded.");
    const char* missing = nullptr;
    for (const TRequired& entry : RequiredEntries(L.Api)) {
        *entry.Target = ::dlsym(L.Handle, entry.Name);
        if (*entry.Target == nullptr) {
            missing = entry.Name;
            break;
        }
    }
    // A missing optional call is only logged and leaves its member null, so it must be tested
    // before use.
    auto bindOptional = [&](const char* Name, auto& Member) {
        Member = reinterpret_cast<std::remove_reference_t<decltype(Member)>>(::dlsym(L.Handle, Name));
        if (Member == nullptr) Log("Missing entry point '" + std::string(Name) + "' in DLL:\r\n\r\n" + path);
    };
    bindOptional("SetEraseMode", L.Api.SetEraseMode);
    bindOptional("Get_ScannerFeatures", L.Api.Get_ScannerFeatures);
    bindOptional("Get_ScannerDiag", L.Api.Get_ScannerDiag);
    // Checked only now, with the handle set, so that UnloadVistaScan can close the library and
    // clear the partly filled table. A library that lacks a call and is also too old is reported
    // for the call only.
    if (missing != nullptr) {
        ErrorBox("Missing entry point '" + std::string(missing) + "' in DLL:\r\n\r\n" + path);
        UnloadVistaScan();
    } else if (!VistaScanVersionAccepted(VistaScanVersionNumber(VistaScanLibraryVersion(path)))) {
        ErrorBox("VistaScan driver is too old version (min 5.0.1.0 required):\r\n\r\n" + path);
        UnloadVistaScan();
    }
    return L.Handle != nullptr;
}

void UnloadVistaScan()
{
    TLibrary& L = Library();
    if (L.Handle == nullptr) return;
    ::dlclose(L.Handle);
    L.Handle = nullptr;
    // The bound addresses may be invalid after dlclose. VistaScan() returns a reference to this
    // table, so its holders see the cleared members; a pointer copied out earlier must not be
    // called.
    L.Api = {};
    Log("VistaScan.dll unloaded.");
}

bool VistaScanIniFileFromRegistry(std::string& IniFile, std::string& Problem)
{
    IniFile.clear();
    Problem.clear();
    if (!LocalMachineKeyExists(VistaScanRegistryKey)) {
        Problem = "Unable to locate VistaScan in registry. VistaScan is not installed.";
        return false;
    }
    std::string application = ReadLocalMachineValue(VistaScanRegistryKey, "VistaScanEasyApp").value_or("");
    // The program's switches begin with " /"; a path here has slashes of its own.
    if (const size_t option = application.find(" /"); option != std::string::npos) application.resize(option);
    // For example, "/opt/scan/easy /min" has become "/opt/scan/easy"; a value of switches alone, "
    // /min", ends up empty and counts as not installed below.
    application = Trim(application);
    IniFile = ReadLocalMachineValue(VistaScanRegistryKey, "IniFile").value_or("");
    std::error_code error;
    if (application.empty() || IniFile.empty() || !std::filesystem::exists(IniFile, error)) {
        Problem = "VistaScan is not installed.";
        return false;
    }
    return true;
}

// Changed is raised when a stored choice was dropped or an endo or occlusal set was missing, even
// if none could be added or the file was not rewritten.
bool VistaScanLoadCfg(bool& Changed)
{
    Log("VistaScanLoadCfg");
    Changed = false;
    TVistaScanState& S = VistaScanState();
    try {
        std::string iniFile, problem;
        if (!VistaScanIniFileFromRegistry(iniFile, problem)) {
            ErrorBox(problem);
            return false;
        }
        S.IniFileName = iniFile;
        int error = 0;
        const TUniqueFd file(OpenRegularFileForReading(iniFile, MostIniBytes, error));
        std::string content;
        struct stat status {};
        if (!file.Valid() || ::fstat(file.Get(), &status) != 0 || ReadAllBytes(file.Get(), MostIniBytes, content) != 0)
            throw Exception("Cannot read " + iniFile + ": " + SysErrorMessage(error != 0 ? error : errno));
        TMemIniFile ini(iniFile, content);
        S.ImagePath = IncludeTrailingPathDelimiter(ini.ReadString("Scanner", "ImagePath", ""));
        ReadScannerType(ini);
        ValidateParamSets(ini, Changed);
        // Copied before sets are added, because AddMissingIntraParamSets stores indexes of
        // sections that exist only in memory until the file is rewritten.
        const auto validated = S.ParamSets;
        const bool added = AddMissingIntraParamSets(ini, Changed);
        FindParamSets(ini);
        // Sets that could not be added are not chosen: the choice is made in the file as it is.
        if (added && !WriteBackScannerIni(ini, status)) {
            S.ParamSets = validated;
            FindParamSets(TMemIniFile(iniFile, content));
        }
        return true;
    } catch (const std::exception& e) {
        ErrorBox(std::string("Error reading registry when initializing VistaScan driver:\r\n\r\n") + e.what());
        return false;
    }
}

// Sets the prefix the section names are built from: for PerioScan, in any letter case, section 3
// is "PerioParam_#3"; for another or a missing type it is "Param_#3".
void ReadScannerType(const TCustomIniFile& Ini)
{
    TVistaScanState& S = VistaScanState();
    const std::string type = Ini.ReadString("Scanner", "ScannerType", "");
    S.IsPerioScan = IsPerioScanner(Ini);
    S.ParamPrefix = VistaScanParamPrefix(S.IsPerioScan);
    Log("VistaScan inifile ScannerType=" + type);
}

bool IsPerioScanner(const TCustomIniFile& Ini) { return SameText(Ini.ReadString("Scanner", "ScannerType", ""), "PerioScan"); }

const char* VistaScanParamPrefix(bool PerioScan) { return PerioScan ? "PerioParam_#" : "Param_#"; }

std::string VistaScanParamSection(int32_t Number) { return VistaScanState().ParamPrefix + std::to_string(Number); }

// Index 4 needs a named section 5, and for the kinds up to vpOcclusal that name must start with
// "i". A choice that fails becomes -1, the value FindParamSets fills; negative ones are skipped.
void ValidateParamSets(const TCustomIniFile& Ini, bool& Changed)
{
    auto& sets = VistaScanState().ParamSets;
    for (size_t kind = 0; kind < sets.size(); ++kind) {
        TVistaScanParamSet& set = sets[kind];
        if (set.Index < 0) continue;
        const std::string name = LowerName(Ini, set.Index + 1);
        const bool intra = kind <= vpOcclusal;
        if (name.empty() || (intra && !StartsWithLetter(name, 'i'))) {
            set.Index = -1;
            Changed = true;
        }
    }
}

// Copies a standard intraoral set within Ini; the caller writes the file. With 5 sections and both
// sets missing, the new ones are sections 6 and 7 with indexes 5 and 6. Their names start with "i"
// in lower case and contain the words searched for, so once the file is written the next load adds
// nothing.
bool AddMissingIntraParamSets(TCustomIniFile& Ini, bool& Changed)
{
    const int32_t count = ParamSectionCount(Ini);
    int32_t source = 0;
    bool endo = false, occlusal = false;
    for (int32_t number = 1; number <= count; ++number) {
        const std::string name = LowerName(Ini, number);
        if (!StartsWithLetter(name, 'i')) continue;
        // The last standard set becomes the source, whereas FindParamSets takes the first.
        if (Contains(name, "standard")) source = number;
        endo = endo || Contains(name, "endo");
        occlusal = occlusal || Contains(name, "occlusal");
    }
    if (!endo || !occlusal) Changed = true;
    if (source == 0) return false;
    auto& sets = VistaScanState().ParamSets;
    // The numbering must stay unbroken, because ParamSectionCount ends at the first gap and a set
    // behind it would not be found.
    int32_t next = count + 1;
    if (!endo) {
        AddParamSetCopy(Ini, source, next, "INTRA Endo (100um)", "100");
        // This also replaces a choice that passed ValidateParamSets, which asks only for an
        // intraoral set, not for one named endo.
        sets[vpEndo].Index = next - 1;
        ++next;
    }
    if (!occlusal) {
        AddParamSetCopy(Ini, source, next, "INTRA Occlusal (75um)", "75");
        sets[vpOcclusal].Index = next - 1;
    }
    return !endo || !occlusal;
}

// Fills only choices at exactly -1, with the first fitting section in number order; without a
// match they stay -1. Indexes set by AddMissingIntraParamSets are kept.
void FindParamSets(const TCustomIniFile& Ini)
{
    struct TRule {
        char Letter;
        const char* Word;
    };
    // Indexed by kind, so the rules must keep the order of the ParamSets entries. "occl" is
    // shorter than the word AddMissingIntraParamSets looks for: a set named "intra occl" can be
    // chosen here when no occlusal set could be added.
    static constexpr TRule rules[VistaScanParamKindCount] = {
        {'i', "standard"}, {'i', "endo"}, {'i', "occl"}, {'p', "standard"}, {'c', "standard"}};
    auto& sets = VistaScanState().ParamSets;
    const int32_t count = ParamSectionCount(Ini);
    for (size_t kind = 0; kind < sets.size(); ++kind) {
        if (sets[kind].Index != -1) continue;
        for (int32_t number = 1; number <= count; ++number) {
            const std::string name = LowerName(Ini, number);
            if (StartsWithLetter(name, rules[kind].Letter) && Contains(name, rules[kind].Word)) {
                sets[kind].Index = number - 1;
                break;
            }
        }
    }
}

}  // namespace orbenta
