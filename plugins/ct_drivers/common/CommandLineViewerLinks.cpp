/*
 * Starts an external viewer on the open recording with one command-line argument, either the
 * recording's folder or a representative CT file. The settings classes load and store the
 * executable path, SettingsChanged copies it into the link, and RunViewer asks FindExecutable for
 * the program. A configured path takes precedence; without one the viewer's own DetectExecutable
 * searches the registry. The parsing functions at the end serve two of these searches: one takes
 * the program out of a shell open command, the other orders installed versions.
 */
#include "plugins/ct_drivers/common/CommandLineViewerLinks.h"

#include <algorithm>
#include <cctype>

#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Registry.h"
#include "plugins/ct_drivers/common/CommandLineViewerFrame.h"
#include "plugins/ct_drivers/common/CtDicomFile.h"

namespace orbenta::CtPlugin {
namespace {

void LoadExeFn(ISettingsStorage& Storage, const char* Section, TCommandLineViewerSettings& Settings)
{
    // These viewers do not store the option, so it is reset here; otherwise a value set earlier in
    // the object would survive the load.
    Settings.UseTempDir = false;
    Settings.ExeFn = Storage.ReadString(Section, "ExeFn", "");
}

// Folder + FileName when that file exists.
std::optional<std::string> ExistingFile(const std::string& Folder, const std::string& FileName)
{
    // Callers pass an absent registry value as an empty folder, which counts as not found.
    if (Folder.empty()) return std::nullopt;
    const std::string path = IncludeTrailingPathDelimiter(Folder) + FileName;
    if (!FileExists(path)) return std::nullopt;
    return path;
}

// The program a class key of HKEY_CLASSES_ROOT (the machine's "Software\Classes") names by its
// "InstallDir" and "Target" values, when that file exists.
std::optional<std::string> ClassKeyProgram(const std::string& ClassKey)
{
    const std::string key = "Software\\Classes\\" + ClassKey;
    if (!LocalMachineKeyExists(key)) return std::nullopt;
    return ExistingFile(ReadLocalMachineValue(key, "InstallDir").value_or(""), ReadLocalMachineValue(key, "Target").value_or(""));
}

}  // namespace

void TBlueSkyPlanSettings::LoadFromStorage(ISettingsStorage& Storage) { LoadExeFn(Storage, "BlueSkyPlan", *this); }
void TBlueSkyPlanSettings::SaveToStorage(ISettingsStorage& Storage) { Storage.WriteString("BlueSkyPlan", "ExeFn", ExeFn); }

void TCs3DSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    UseTempDir = Storage.ReadBool("CS3D", "UseTempDir", false);
    ExeFn = Storage.ReadString("CS3D", "ExeFn", "");
}

void TCs3DSettings::SaveToStorage(ISettingsStorage& Storage)
{
    Storage.WriteBool("CS3D", "UseTempDir", UseTempDir);
    Storage.WriteString("CS3D", "ExeFn", ExeFn);
}

void TImplaStationSettings::LoadFromStorage(ISettingsStorage& Storage) { LoadExeFn(Storage, "ImplaStation", *this); }
void TImplaStationSettings::SaveToStorage(ISettingsStorage& Storage) { Storage.WriteString("ImplaStation", "ExeFn", ExeFn); }

void TQuickVision3DSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    UseTempDir = false;
    // The presence of the entry decides, not its content: a stored empty ExeFn stays empty and
    // leads to detection. Saving writes to the "QuickVision3D" section, so after the first save
    // the "general" value is no longer consulted.
    ExeFn = Storage.ValueExists("QuickVision3D", "ExeFn") ? Storage.ReadString("QuickVision3D", "ExeFn", "")
                                                          : Storage.ReadString("general", "QuickVisionExeFn", "");
}

void TQuickVision3DSettings::SaveToStorage(ISettingsStorage& Storage) { Storage.WriteString("QuickVision3D", "ExeFn", ExeFn); }

void TSlicer3DSettings::LoadFromStorage(ISettingsStorage& Storage) { LoadExeFn(Storage, "Slicer3D", *this); }
void TSlicer3DSettings::SaveToStorage(ISettingsStorage& Storage) { Storage.WriteString("Slicer3D", "ExeFn", ExeFn); }

void TCommandLineViewerLink::SettingsChanged()
{
    TCtViewerLinkBase::SettingsChanged();
    // Settings of another class leave exeFn_ as it was. A path of blanks becomes empty and so
    // counts as not configured.
    if (auto* settings = dynamic_cast<TCommandLineViewerSettings*>(Settings())) exeFn_ = Trim(settings->ExeFn);
}

std::optional<std::string> TCommandLineViewerLink::FindExecutable(std::string& Problem)
{
    // Detection does not touch Problem, so RunViewer logs a reason just for a configured program
    // that was refused.
    if (exeFn_.empty()) return DetectExecutable();
    TProcessCommand command{exeFn_, {}};
    if (!UseTrustedProgram(command, Problem)) return std::nullopt;
    return command.Program;
}

void TCommandLineViewerLink::RunViewer()
{
    std::string argument = ExcludeTrailingPathDelimiter(WorkFolder().Folder());
    // A viewer that takes a file gets one CT file in place of the folder; when there is none, the
    // start fails before any executable is looked for.
    if (!TakesFolder()) {
        argument = FindRepresentativeCtFile(WorkFolder().Folder());
        if (argument.empty())
            throw Exception(Format("No CT files found:\r\n\r\nPath: %s", ExcludeTrailingPathDelimiter(WorkFolder().Folder())));
    }
    std::string problem;
    const std::optional<std::string> executable = FindExecutable(problem);
    if (!executable) {
        if (!problem.empty()) LogDevice(problem, 1);
        // An empty NotFoundText ends the start without an exception, so the log line above is then
        // the sole trace of a refused program.
        if (NotFoundText().empty()) return;
        throw Exception(NotFoundText());
    }
    TProcessCommand command{*executable, {argument}};
    const std::string folder = ExtractFilePath(*executable);
    if (!LeavesViewerRunning()) {
        RunProgram(command, folder, true, false, false, true, 0, false);
        return;
    }
    // A result of 0 means started; another value is a system error number, turned into text for
    // the message.
    if (const int error = StartProcess(command, folder); error != 0)
        throw Exception(Format("Error running %s:\r\n\r\n%s\r\n\r\nFile: %s", DetachedProgramName(), SysErrorMessage(error), *executable));
}

std::optional<std::string> TBlueSkyPlanViewerLink::DetectExecutable()
{
    return ExistingFile(ReadLocalMachineValue("SOFTWARE\\Blue Sky Bio\\Blue Sky Plan 4\\Settings", "InstallPath").value_or(""),
                        "BlueSkyPlan.exe");
}

std::optional<std::string> TCs3DViewerLink::DetectExecutable()
{
    return ClassKeyProgram("TROPHY\\3D Visualization Application");
}

void TCsModelSettings::LoadFromStorage(ISettingsStorage& Storage) { LoadExeFn(Storage, "CsModel", *this); }
void TCsModelSettings::SaveToStorage(ISettingsStorage& Storage) { Storage.WriteString("CsModel", "ExeFn", ExeFn); }

std::optional<std::string> TCsModelViewerLink::DetectExecutable() { return ClassKeyProgram("TROPHY\\3D Mesh Application"); }

TCtModelViewersFactoryList::TCtModelViewersFactoryList() : TSettingsObjectFactoryList("CT model viewers")
{
    // Both identifiers share one link class and one settings class, so each reads and writes ExeFn
    // in the same "CsModel" section of the storage it is given.
    for (const auto& [id, name] : {std::pair{"CSMODEL", "CS Model"}, std::pair{"CSMESHVIEWER", "CS Mesh Viewer"}})
        Register(id, name, ObjectClassOf<TCsModelViewerLink>, SettingsClassOf<TCsModelSettings>, CommandLineFrameClass<TCsModelSettings>);
}

TCtModelViewersFactoryList& GetCtModelViewersFactoryList()
{
    // Constructed on the first call, so the two viewers are registered once however often the list
    // is asked for.
    static TCtModelViewersFactoryList list;
    return list;
}

std::optional<std::string> TImplaStationViewerLink::DetectExecutable()
{
    return ExistingFile(ReadCurrentUserValue("SOFTWARE\\ImplaStation", "InstallPath").value_or(""), "ImplaStation.exe");
}

std::optional<std::string> TQuickVision3DViewerLink::DetectExecutable()
{
    // The registry value is a whole command line, such as "C:\QV\qv.exe" "%1"; the program must be
    // cut out before its existence can be tested.
    const std::string program = OpenCommandProgram(
        ReadLocalMachineValue("Software\\Classes\\QuickVision 3D\\shell\\open\\command", RegistryDefaultValue).value_or(""));
    if (program.empty() || !FileExists(program)) return std::nullopt;
    return program;
}

std::optional<std::string> TSlicer3DViewerLink::DetectExecutable()
{
    // All versions under the first key are tried before the second key, so an older one there wins
    // over a newer one under SlicerOldKey.
    for (const char* key : {SlicerOwnKey, SlicerOldKey}) {
        std::vector<std::string> subKeys = CurrentUserSubKeys(key);
        // Newest first, compared number by number: 5.10 gives {5, 10, 0, 0} and precedes 5.9,
        // which a comparison as text would reverse. Names without a usable version give zeros and
        // come last; equal versions keep the order in which they were listed.
        std::ranges::stable_sort(subKeys, std::ranges::greater{}, SlicerKeyVersion);
        // An entry whose Slicer.exe no longer exists is passed over and the next lower version is
        // tried.
        for (const std::string& subKey : subKeys)
            if (auto found = ExistingFile(ReadCurrentUserValue(std::string(key) + "\\" + subKey, RegistryDefaultValue).value_or(""), "Slicer.exe"))
                return found;
    }
    return std::nullopt;
}

// Splits at blanks and tabs outside quotes. The quotes stay in the items, because
// OpenCommandProgram recognises a quoted program by them. Runs of blanks yield no empty items, so
// a caller may read the first character of any item.
std::vector<std::string> SplitOpenCommand(const std::string& Command)
{
    std::vector<std::string> items;
    std::string item;
    char quote = 0;
    for (char c : Command) {
        if (quote == 0 && (c == ' ' || c == '\t')) {
            if (!item.empty()) items.push_back(std::move(item));
            item.clear();
            continue;
        }
        // Just the character that opened a quotation closes it, so an apostrophe inside double
        // quotes is ordinary text. An unclosed quote takes the rest of the command into one item.
        if (quote == 0 && (c == '"' || c == '\'')) quote = c;
        else if (c == quote) quote = 0;
        item += c;
    }
    if (!item.empty()) items.push_back(std::move(item));
    return items;
}

std::string OpenCommandProgram(const std::string& Command)
{
    const std::vector<std::string> items = SplitOpenCommand(Command);
    if (items.empty()) return {};
    const std::string& first = items.front();
    // A quoted program loses its first and last character; a lone quote yields an empty program,
    // which the caller treats as not found.
    if (first.front() == '"' || first.front() == '\'') return first.size() < 2 ? std::string() : first.substr(1, first.size() - 2);
    return first;
}

// Reads up to four numbers from the first run of digits, dots and commas, filling up with zeros:
// "Slicer 5.6.2-x" gives {5, 6, 2, 0}. The fixed length lets versions of different depth be
// compared directly.
std::vector<int> SlicerKeyVersion(const std::string& Name)
{
    std::vector<int> version(4, 0);
    const auto digit = std::ranges::find_if(Name, [](unsigned char c) { return std::isdigit(c) != 0; });
    const auto end = std::find_if(digit, Name.end(), [](unsigned char c) { return std::isdigit(c) == 0 && c != '.' && c != ','; });
    std::vector<std::string> parts{""};
    for (auto it = digit; it != end; ++it) {
        if (*it == '.' || *it == ',') parts.emplace_back();
        else parts.back() += *it;
    }
    // A single number, or no digit at all, does not count as a version and leaves the zeros.
    if (parts.size() < 2) return version;
    for (size_t i = 0; i < std::min<size_t>(parts.size(), 4); ++i) {
        // An empty part, as in "5..2", voids the whole version, including numbers already stored.
        // Nine digits at most keep std::stoi within the range of int, so it cannot throw here.
        if (parts[i].empty() || parts[i].size() > 9) return std::vector<int>(4, 0);
        version[i] = std::stoi(parts[i]);
    }
    return version;
}

}  // namespace orbenta::CtPlugin
