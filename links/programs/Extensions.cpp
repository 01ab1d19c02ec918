/*
 * Keeps the list behind the program menus, made of user entries read from settings and built-in
 * entries generated from switches. Loading clears the whole list and restores only user entries,
 * so AddBuiltInLinks has to run afterwards to bring the built-in ones back. Saving writes user
 * entries and the switches, never the generated entries. A menu index is turned into an entry by
 * counting those visible in that menu, so list order is menu order. The kind of an entry,
 * ekUserProgram or another, is what separates the two groups throughout.
 */
#include "links/programs/Extensions.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

// Null until the LoadExtensions without parameters has run once; later calls refill the same list
// object.
std::unique_ptr<TExtensionsList> ExtensionsList;
TExternalLinkSwitches ExternalLinkSwitches;

namespace {

const char* const ExtensionsSection = "Extensions";
const char* const OptionsSection = "Options";

// The stored switches with their keys; EnableCliniViewLink has none.
struct TStoredSwitch {
    const char* Key;
    bool TExternalLinkSwitches::*Field;
};
// Loading and saving both walk this table, so one row covers both directions. The keys are what
// stands in users' settings: renaming one makes its stored value read as false.
const TStoredSwitch StoredSwitches[] = {
    {"EnableDezuzOvorLink", &TExternalLinkSwitches::EnableDezuzOvorLink},
    {"EnableCompuCephLink", &TExternalLinkSwitches::EnableCompuCephLink},
    {"EnableOrthViewLink", &TExternalLinkSwitches::EnableOrthViewLink},
    {"EnableOTPLink", &TExternalLinkSwitches::EnableOTPLink},
    {"EnableTasqLink", &TExternalLinkSwitches::EnableTasqLink},
    {"EnableFacadLink", &TExternalLinkSwitches::EnableFacadLink},
    {"EnableDigitalOrderLink", &TExternalLinkSwitches::EnableDigitalOrderLink},
    {"EnableDigiModelLink", &TExternalLinkSwitches::EnableDigiModelLink},
    {"EnableCephyLink", &TExternalLinkSwitches::EnableCephyLink},
    {"EnableSidexisLink", &TExternalLinkSwitches::EnableSidexisLink},
    {"EnableOrthoAnalyzerLink", &TExternalLinkSwitches::EnableOrthoAnalyzerLink},
    {"EnableQRayLink", &TExternalLinkSwitches::EnableQRayLink},
    {"EnableNntLink", &TExternalLinkSwitches::EnableNntLink},
    {"EnableThreeshapeLink", &TExternalLinkSwitches::EnableThreeshapeLink},
    {"EnableRovuduzeLink", &TExternalLinkSwitches::EnableRovuduzeLink},
    {"EnableSecondOpinionLink", &TExternalLinkSwitches::EnableSecondOpinionLink},
    {"EnableRovuduzeInferenceLink", &TExternalLinkSwitches::EnableRovuduzeInferenceLink},
    {"EnableIoScanLink", &TExternalLinkSwitches::EnableIoScanLink},
};

std::string NumberedKey(const char* Key, int32_t Number) { return Key + std::to_string(Number); }

// A stored byte field: values outside 0..255 keep their low byte, as a byte field does.
uint8_t ReadByte(const TCustomIniFile& Settings, const std::string& Key, int32_t Default)
{
    // The cast keeps the value modulo 256: a stored 300 becomes 44 and -1 becomes 255.
    return static_cast<uint8_t>(Settings.ReadInteger(ExtensionsSection, Key, Default));
}

// The numbers up to "NumberOf" that have a name key, in order. Looked up among the section's keys
// rather than counted up to "NumberOf": a damaged count of billions must not hold the start-up.
std::vector<int32_t> StoredEntryNumbers(const TCustomIniFile& Settings)
{
    // Without the key the count is 0 and no entry is accepted, whatever name keys exist.
    const int32_t count = Settings.ReadInteger(ExtensionsSection, "NumberOf", 0);
    TStringList keys;
    Settings.ReadSection(ExtensionsSection, keys);
    std::vector<int32_t> numbers;
    for (int i = 0; i < keys.Count(); ++i) {
        const std::string& key = keys[i];
        // Lengths 5 to 14 mean "Name" plus 1 to 10 digits. Ten digits are enough for the largest
        // 32-bit count, and stoll cannot overflow on them.
        if (key.size() < 5 || key.size() > 14 || !SameText(std::string_view(key).substr(0, 4), "Name")) continue;
        const std::string digits = key.substr(4);
        // Rules out signs and blanks, which stoll would accept, and letters, on which it could
        // throw.
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const int64_t n = std::stoll(digits);
        // Comparing the text drops leading zeros: "Name07" gives 7, but the entry would later be
        // read under "Name7". The bound by count also makes the narrowing cast lossless.
        if (n >= 1 && n <= count && std::to_string(n) == digits) numbers.push_back(static_cast<int32_t>(n));
    }
    std::sort(numbers.begin(), numbers.end());
    // Keys are matched without regard to case, so two spellings could give the same number; unique
    // needs the sorted order to remove the repeat.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::unique_ptr<TExtension> ReadUserEntry(const TCustomIniFile& Settings, int32_t N, const std::string& Name)
{
    auto entry = std::make_unique<TExtension>();
    // Adds the entry number to the key, so for entry 3 "CmdLine" is read as "CmdLine3".
    auto text = [&](const char* Key, const char* Default) {
        return Settings.ReadString(ExtensionsSection, NumberedKey(Key, N), Default);
    };
    entry->Name = Name;
    // The kind is not stored; whatever comes from the settings is a user program.
    entry->Kind = ekUserProgram;
    entry->CmdLine = text("CmdLine", "");
    entry->Parameters = text("Parameters", "");
    entry->StartIn = text("StartIn", "");
    entry->StartupMode = ReadByte(Settings, NumberedKey("StartupMode", N), 0);
    // A missing key gives -1, the same value most built-in entries use, and not 0 as for the byte
    // fields.
    entry->StartupMonitor = Settings.ReadInteger(ExtensionsSection, NumberedKey("StartupMonitor", N), -1);
    entry->Placement = ReadByte(Settings, NumberedKey("Placement", N), 0);
    entry->ImageParameter = ReadByte(Settings, NumberedKey("ImageParameter", N), 0);
    entry->ImageFolder = text("ImageFolder", "");
    entry->ImageCmdLine = text("ImageCmdLine", "%s");
    entry->ShortCut = text("ShortCut", "");
    return entry;
}

// Mirrors ReadUserEntry key by key. A field added to one needs the same key in the other, or it is
// lost on the next save, since SaveExtensions erases the section first.
void WriteUserEntry(TCustomIniFile& Settings, int32_t N, const TExtension& Entry)
{
    auto text = [&](const char* Key, const std::string& Value) {
        Settings.WriteString(ExtensionsSection, NumberedKey(Key, N), Value);
    };
    auto number = [&](const char* Key, int32_t Value) {
        Settings.WriteInteger(ExtensionsSection, NumberedKey(Key, N), Value);
    };
    text("Name", Entry.Name);
    text("CmdLine", Entry.CmdLine);
    text("Parameters", Entry.Parameters);
    text("StartIn", Entry.StartIn);
    number("StartupMode", Entry.StartupMode);
    number("StartupMonitor", Entry.StartupMonitor);
    number("Placement", Entry.Placement);
    number("ImageParameter", Entry.ImageParameter);
    text("ImageFolder", Entry.ImageFolder);
    text("ImageCmdLine", Entry.ImageCmdLine);
    text("ShortCut", Entry.ShortCut);
}

// One built-in entry; the fields the table leaves alone keep their initial values.
struct TBuiltInEntry {
    // Rows fill this struct by position, so moving or inserting a field changes the meaning of the
    // existing rows. Several neighbours are numbers, and the compiler may not notice a swap.
    std::string Name;
    uint8_t Kind;
    std::string CmdLine;
    std::string Parameters;
    uint8_t StartupMode;
    int32_t StartupMonitor;
    uint8_t Placement;
    uint8_t ImageParameter;
};

void AppendBuiltIn(TExtensionsList& List, TBuiltInEntry Entry)
{
    auto extension = std::make_unique<TExtension>();
    extension->Name = std::move(Entry.Name);
    extension->Kind = Entry.Kind;
    extension->CmdLine = std::move(Entry.CmdLine);
    extension->Parameters = std::move(Entry.Parameters);
    extension->StartupMode = Entry.StartupMode;
    extension->StartupMonitor = Entry.StartupMonitor;
    extension->Placement = Entry.Placement;
    extension->ImageParameter = Entry.ImageParameter;
    List.Append(std::move(extension));
}

// The open-patient entry and the five phase entries of Compu-Ceph and OrthView.
void AppendPhaseLink(TExtensionsList& List, uint8_t Kind, int32_t OpenText, const std::string& ProgramName)
{
    AppendBuiltIn(List, {GetLangStr(OpenText), Kind, "", "", 2, -1, epToolsMenu, 0});
    // Phases 0 and 4 have texts of their own; 1 to 3 share one text with the number filled in.
    // Phase 2 gets text 1066 formatted with 2 and the Parameters "2", which the runner turns back
    // into the phase.
    for (int32_t phase = 0; phase <= 4; ++phase) {
        const std::string phaseText = phase == 0   ? GetLangStr(1065)
                                      : phase == 4 ? GetLangStr(1067)
                                                   : Format(GetLangStr(1066), phase);
        AppendBuiltIn(List, {ProgramName + " " + phaseText, Kind, "", std::to_string(phase), 2, -1, epAllMenus, 1});
    }
}

}  // namespace

TExtension& TExtensionsList::Append(std::unique_ptr<TExtension> Entry)
{
    // Entry must not be null. The reference is taken before release gives up the pointer, so it
    // stays usable in the call and as the result, whichever argument is evaluated first. From then
    // on the list holds the object, under its name as the item text.
    TExtension& added = *Entry;
    AddObject(added.Name, Entry.release());
    return added;
}

std::unique_ptr<TCustomIniFile> OpenExtensionSettings()
{
    // Throws instead of returning null, so callers may dereference the result directly; the runner
    // shows the text as an error.
    if (ObSettingsMgr == nullptr) throw Exception("The link settings cannot be opened before the settings manager");
    return ObSettingsMgr->OpenDbIni("ext", GROUP_OBINI_DEFCOMPUTER);
}

void LoadExtensions(const TCustomIniFile& Settings, TExtensionsList& List, TExternalLinkSwitches& Switches)
{
    List.Clear();
    for (const int32_t n : StoredEntryNumbers(Settings)) {
        const std::string name = Settings.ReadString(ExtensionsSection, NumberedKey("Name", n), "");
        // An empty name skips the entry, though its number was accepted.
        if (name.empty()) continue;
        try {
            List.Append(ReadUserEntry(Settings, n, name));
        } catch (const std::exception&) {
            // An entry that cannot be read is left out; the others still load.
        }
    }
    // A missing key switches its link off. A switch without a row in the table keeps the value it
    // had.
    for (const TStoredSwitch& stored : StoredSwitches)
        Switches.*stored.Field = Settings.ReadBool(OptionsSection, stored.Key, false);
}

void SaveExtensions(TCustomIniFile& Settings, const TExtensionsList& List, const TExternalLinkSwitches& Switches)
{
    // Erased first, so that keys of removed entries or of higher numbers do not survive and come
    // back on the next load.
    Settings.EraseSection(ExtensionsSection);
    Settings.WriteInteger(ExtensionsSection, "NumberOf", List.Count());
    // Entries are numbered by list position and NumberOf counts built-in ones too, so gaps are
    // normal. A user, a built-in and a user entry store NumberOf 3 with Name1 and Name3;
    // StoredEntryNumbers accepts both and skips the gap.
    for (int p = 0; p < List.Count(); ++p)
        if (const TExtension& entry = List.Extension(p); entry.Kind == ekUserProgram) WriteUserEntry(Settings, p + 1, entry);
    for (const TStoredSwitch& stored : StoredSwitches) Settings.WriteBool(OptionsSection, stored.Key, Switches.*stored.Field);
}

void LoadExtensions()
{
    if (!ExtensionsList) ExtensionsList = std::make_unique<TExtensionsList>();
    const std::unique_ptr<TCustomIniFile> settings = OpenExtensionSettings();
    LoadExtensions(*settings, *ExtensionsList, ExternalLinkSwitches);
}

// Translates stored switches into the set that AddBuiltInLinks takes. Some names differ between
// the two sides, as with EnableRovuduzeInferenceLink and RavarUzInference, so the pairs cannot be
// matched by name alone.
TBuiltInLinks BuiltInLinksOf(const TExternalLinkSwitches& S)
{
    TBuiltInLinks links;
    links.DezuzOvor = S.EnableDezuzOvorLink;
    links.CompuCeph = S.EnableCompuCephLink;
    links.OrthView = S.EnableOrthViewLink;
    links.Otp = S.EnableOTPLink;
    links.Facad = S.EnableFacadLink;
    links.DigitalOrder = S.EnableDigitalOrderLink;
    links.DigiModel = S.EnableDigiModelLink;
    links.Cephy = S.EnableCephyLink;
    links.Sidexis = S.EnableSidexisLink;
    links.CliniView = S.EnableCliniViewLink;
    links.OrthoAnalyzer = S.EnableOrthoAnalyzerLink;
    links.QRay = S.EnableQRayLink;
    links.Nnt = S.EnableNntLink;
    links.ThreeShape = S.EnableThreeshapeLink;
    links.Rovuduze = S.EnableRovuduzeLink;
    links.ZezoraVidiviv = S.EnableSecondOpinionLink;
    links.RavarUzInference = S.EnableRovuduzeInferenceLink;
    links.IoScan = S.EnableIoScanLink;
    return links;
}

void RemoveBuiltInLinks(TExtensionsList& List)
{
    // Goes backwards because a deletion moves the later entries down; going up would skip the one
    // after each deleted entry.
    for (int i = List.Count() - 1; i >= 0; --i)
        if (List.Extension(i).Kind != ekUserProgram) List.Delete(i);
}

void AddBuiltInLinks(TExtensionsList& List, const TBuiltInLinks& Links, const TCustomIniFile& Settings)
{
    // Makes the call repeatable: changed switches rebuild the built-in entries without doubling
    // them, and they always follow the user entries.
    RemoveBuiltInLinks(List);
    if (Links.DezuzOvor) {
        const std::string program = Settings.ReadString("DezuzOvorLink", "ExeFilePath", "c:\\smtceph\\smtceph.Exe");
        // The two entries share a kind, and ImageParameter tells the runner them apart: 0 opens
        // the patient, 3 traces the displayed image. Only the second is placed in all menus.
        AppendBuiltIn(List, {GetLangStr(1079), ekDezuzOvor, program, "-nosplash", 2, -1, epToolsMenu, 0});
        AppendBuiltIn(List, {GetLangStr(1080), ekDezuzOvor, program, "", 2, -1, epAllMenus, 3});
    }
    if (Links.CompuCeph) AppendPhaseLink(List, ekCompuCeph, 1078, "Compu-Ceph");
    if (Links.OrthView) AppendPhaseLink(List, ekOrthView, 1240, "OrthView");
    if (Links.Otp) AppendBuiltIn(List, {GetLangStr(1192), ekOtp, "", "", 2, -1, epToolsMenu, 0});
    if (Links.Facad) {
        AppendBuiltIn(List, {GetLangStr(1407), ekFacad, "", "", 2, -1, epToolsMenu, 0});
        // ImageParameter 1 makes the runner hand over the displayed image; with the 0 above, only
        // the patient goes across.
        AppendBuiltIn(List, {GetLangStr(1408), ekFacad, "", "", 2, -1, epAllMenus, 1});
    }
    if (Links.DigitalOrder) {
        const std::string program = Settings.ReadString("DigitalOrderLink", "ExeFilePath", "OpdrachtDisk.exe");
        AppendBuiltIn(List, {GetLangStr(1532), ekDigitalOrder, program, "", 0, -1, epToolsMenu, 0});
        AppendBuiltIn(List, {GetLangStr(1533), ekDigitalOrder, program, "", 0, -1, epToolsMenu, 5});
    }
    if (Links.DigiModel) AppendBuiltIn(List, {GetLangStr(1688), ekDigiModel, "", "", 0, -1, epToolsMenu, 0});
    if (Links.Cephy) {
        AppendBuiltIn(List, {GetLangStr(1698), ekCephy, "", "", 0, -1, epToolsMenu, 0});
        AppendBuiltIn(List, {GetLangStr(1699), ekCephy, "", "", 0, -1, epAllMenus, 1});
    }
    if (Links.Sidexis) AppendBuiltIn(List, {"?Open in Sidexis", ekSidexis, "", "", 2, -1, epToolsMenu, 0});
    if (Links.CliniView) AppendBuiltIn(List, {"?Open in CliniView", ekCliniView, "", "", 2, -1, epToolsMenu, 0});
    if (Links.OrthoAnalyzer)
        AppendBuiltIn(List, {"Open in OrthoAnalyzer", ekOrthoAnalyzer, "", "", 0, -1, epToolsMenu, 0});
    if (Links.QRay) AppendBuiltIn(List, {"Open in Q-Ray", ekQRay, "", "", 0, -1, epToolsMenu, 0});
    if (Links.Nnt) AppendBuiltIn(List, {"Open in NNT", ekNntBridge, "", "", 0, -1, epToolsMenu, 0});
    if (Links.ThreeShape) {
        // Kind and ImageParameter are the same for both entries, so Parameters is what separates
        // them; the runner passes it to the host for link type 0.
        AppendBuiltIn(List, {"3Shape open patient", ekThreeShape, "", "patient", 0, 0, epToolsMenu, 0});
        AppendBuiltIn(List, {"3Shape create case", ekThreeShape, "", "case", 0, 0, epToolsMenu, 0});
    }
    if (Links.Rovuduze) AppendBuiltIn(List, {"Rovuduze analyse image", ekRovuduze, "", "", 2, -1, epToolsMenu, 1});
    if (Links.RavarUzInference)
        AppendBuiltIn(List, {Format(GetLangStr(2161), "Ravar UZ"), ekRavarUzInference, "", "", 2, -1, epToolsMenu, 1});
    if (Links.IoScan) {
        // Here too Parameters is the selector, and it goes to the host unchanged, so these words
        // must match what the host understands.
        AppendBuiltIn(List, {Format(GetLangStr(2156), "Shining 3D"), ekShining3D, "", "existing_case", 2, -1, epToolsMenu, 0});
        AppendBuiltIn(List, {Format(GetLangStr(2155), "Shining 3D"), ekShining3D, "", "new_case", 0, 0, epToolsMenu, 0});
    }
}

// Index counts from 0 over the entries visible in the chosen menu. With A on the tools menu, B on
// the context menu and C on both, index 1 gives C in either menu. A negative index or one past the
// last gives null. The pointer refers into the list and ends with the entry, which reloading or
// rebuilding the list removes.
TExtension* ExtensionOfMenuItem(const TExtensionsList& List, int32_t Index, bool ToolsMenu)
{
    int32_t count = 0;
    for (int i = 0; i < List.Count(); ++i) {
        TExtension& entry = List.Extension(i);
        if (!(ToolsMenu ? entry.OnToolsMenu() : entry.OnContextMenu())) continue;
        if (count == Index) return &entry;
        ++count;
    }
    return nullptr;
}

}  // namespace orbenta
