/*
 * Hands a recording to the Ez3D, EzImplant or Ez3D-i viewer, waits for the program and brings its
 * projects and snapshots back. SettingsChanged copies the trimmed settings into the link, and
 * RunViewer later works from those copies. Ez3D and EzImplant share RunEzViewer, which describes
 * the job in two text scripts and then collects new JPEG files from the work folder. Ez3D-i
 * instead gets one XML parameter file and leaves a subfolder with a "save.xml" per save, which
 * TakeSave reads. RunAndWait serves both ways, and output is gathered after it returns.
 */
#include "plugins/ct_drivers/common/VatechEzLinks.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>

#include "foundation/system/FileOperations.h"
#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/HelperProcess.h"
#include "platform/win/Registry.h"
#include "plugins/ct_drivers/common/ViewerHandOver.h"

namespace orbenta::CtPlugin {
namespace {

namespace fs = std::filesystem;

// In milliseconds, as QTimer counts: the end of the viewer is noticed up to half a second late.
constexpr int EzWatchInterval = 500;
// A larger "save.xml" is no description of one save.
constexpr int64_t MaxSaveFileBytes = 4 * 1024 * 1024;

std::string Rule() { return std::string(73, '#') + "\r\n"; }

// Swaps the last extension only: "a.b.npj" with ".bmp" becomes "a.b.bmp".
std::string WithExtension(const std::string& Path, const std::string& Extension)
{
    return fs::path(Path).replace_extension(Extension).string();
}

// Holds the opening while the started viewer runs: accepted when it has ended, rejected by
// "Abort" or when its state cannot be read (Error then says why).
class TEzImplantWaitForm final : public TViewerWaitForm {
public:
    // Process must be a child of this program that nobody else waits for, as waitpid answers for
    // such children only.
    explicit TEzImplantWaitForm(pid_t Process) : TViewerWaitForm("EzImplantWaitForm", "Orbenta"), process_(Process)
    {
        timer_.setInterval(EzWatchInterval);
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    }

    // True when the viewer ended; false after "Abort" (Error empty) or a failed watch.
    bool Wait(std::string& Error)
    {
        // Ticks are delivered by the event loop that exec() runs. A viewer that ended before the
        // dialog opened is therefore still noticed, at the first tick.
        timer_.start();
        const bool ended = exec() == QDialog::Accepted;
        timer_.stop();
        Error = error_;
        return ended;
    }

private:
    void Tick()
    {
        // WNOHANG keeps the dialog responsive: 0 means the child still runs. When the process id
        // comes back the child has been collected, and the id must not be waited for again.
        const pid_t answer = waitpid(process_, nullptr, WNOHANG);
        if (answer == 0) return;
        if (answer == process_) {
            accept();
            return;
        }
        // errno is read straight after waitpid, before another call can change it.
        error_ = answer < 0 ? SysErrorMessage(errno) : Format("Error %d", static_cast<int>(answer));
        reject();
    }

    pid_t process_;
    QTimer timer_;
    std::string error_;
};

// Starts Command in the executable's folder and waits for it; StartFailure formats the refusal.
void RunAndWait(const TProcessCommand& Command, const std::function<std::string(const std::string&)>& StartFailure)
{
    LogDevice("Executing: " + Command.DisplayText(), 1);
    pid_t pid = 0;
    int error = 0;
    {
        // The busy cursor's holder lives for this block only, so it is released before the wait
        // dialog opens.
        const IntfPtr<IInterface> busy = AutoHourGlass();
        error = SpawnProcess(Command, ExtractFilePath(Command.Program), {}, pid);
    }
    if (error != 0) throw Exception(StartFailure(SysErrorMessage(error)));
    std::string waitError;
    // Three outcomes: the viewer ended and Tick collected it; "Abort" gave false with an empty
    // text; or the watch failed and its text is raised below. After "Abort" the function returns
    // normally, so callers go on to gather whatever output exists by then.
    if (!TEzImplantWaitForm(pid).Wait(waitError) && waitError.empty()) {
        // Aborted: the viewer stays open for the user, and its end is collected when it comes.
        CollectChildWhenEnded(pid);
    }
    if (!waitError.empty()) throw Exception(Format("Error waiting for CT Viewer:\r\n\r\n%s", waitError));
}

// Configured (allow-list) or detected (the administrator's); raises NotFound without one.
std::string TrustedExecutable(const std::string& Path, bool Configured, const std::string& NotFound, const std::string& Invalid)
{
    // The order decides the message: no path at all gives NotFound, a path without a file gives
    // Invalid followed by that path. Neither case reaches the allow-list.
    if (Path.empty()) throw Exception(NotFound);
    if (!FileExists(Path)) throw Exception(Invalid + Path);
    if (!Configured) return Path;
    TProcessCommand command{Path, {}};
    std::string problem;
    if (!UseTrustedProgram(command, problem)) {
        // The reason for the refusal goes to the log, while the user sees the same text as for a
        // missing viewer.
        LogDevice(problem, 1);
        throw Exception(NotFound);
    }
    // Taken from the command and not from Path, because the check receives the command itself and
    // what it leaves there is what gets started.
    return command.Program;
}

// The script file Prefix####.txt in the private temporary folder, written with Content.
std::string WriteScript(const std::string& Prefix, const std::string& Content)
{
    const std::string name = GetUniqueTempFileName(Prefix, ".txt");
    LogDevice("Writing " + Prefix + ": " + name, 1);
    WriteFileSafely(name, Content);
    return name;
}

// Full paths of the files, one per script line; a null Extension accepts them all. A name with a
// line break would fill two lines and put the script's file count out of step with its list.
std::vector<std::string> ScriptLines(TCtFolder& Folder, const TFileTimes& Files, const char* Extension)
{
    std::vector<std::string> paths;
    for (const auto& [name, time] : Files) {
        if (Extension != nullptr && !HasExtension(name, Extension)) continue;
        if (!IsScriptLine(name)) {
            LogDevice("File name with a line break left out of the script: " + name, 2);
            continue;
        }
        paths.push_back(Folder.Folder() + name);
    }
    return paths;
}

// The names of Folder's entries of the file type Type (S_IFREG, S_IFDIR; links are not followed)
// in name order.
std::vector<std::string> EntriesOf(const std::string& Folder, mode_t Type)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    if (DIR* dir = opendir(Folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            struct stat info {};
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && lstat((IncludeTrailingPathDelimiter(Folder) + name).c_str(), &info) == 0 &&
                (info.st_mode & S_IFMT) == Type)
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order; sorting makes the handling of several files repeatable.
    std::ranges::sort(names);
    return names;
}

// The projects of Folder: "*.npj" files (any letter case) with a ".bmp" beside them.
std::vector<std::string> ProjectPairs(const std::string& Folder)
{
    std::vector<std::string> projects;
    for (const std::string& name : EntriesOf(Folder, S_IFREG))
        if (HasExtension(name, ".npj") && FileExists(WithExtension(IncludeTrailingPathDelimiter(Folder) + name, ".bmp")))
            projects.push_back(IncludeTrailingPathDelimiter(Folder) + name);
    return projects;
}

// Compares the texts of the paths without regard to letter case: "/data/out/" and "/data/x/../out"
// are the same folder. Links are not resolved, the folders need not exist, and an empty path
// equals nothing, not even another empty one.
bool SameFolder(const std::string& A, const std::string& B)
{
    return !A.empty() && !B.empty() && SameText(ExcludeTrailingPathDelimiter(fs::path(A).lexically_normal().string()),
                                                ExcludeTrailingPathDelimiter(fs::path(B).lexically_normal().string()));
}

void CopyOrFail(const std::string& Source, const std::string& Target)
{
    if (std::string error; !CopyReplacing(Source, Target, error))
        throw Exception(Format("Error copying file: %s\r\n\r\nTo: %s\r\n\r\nError: %s", Source, Target, error));
}

// The outcome of the removal is dropped, since a target still in the way shows up in the rename. A
// rename does not cross file systems; the one caller moves files within the recording folder.
void MoveOrFail(const std::string& Source, const std::string& Target)
{
    std::error_code error;
    fs::remove(Target, error);
    error.clear();
    fs::rename(Source, Target, error);
    if (error) throw Exception(Format("Error moving file: %s\r\n\r\nTo: %s\r\n\r\nError: %s", Source, Target, error.message()));
}

// A file that cannot be examined gives time zero, not an error.
timespec ModificationTime(const std::string& File)
{
    struct stat info {};
    return stat(File.c_str(), &info) == 0 ? info.st_mtim : timespec{};
}

// Path as a regular file inside Folder (after resolving links and ".."), else empty.
std::string InsideFolder(const std::string& Path, const std::string& Folder)
{
    if (Path.empty()) return {};
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::path(Path), error);
    const fs::path folder = fs::weakly_canonical(fs::path(Folder), error);
    // The second call clears an error of the first, but a failed first call also leaves resolved
    // empty, and the prefix test below turns that away.
    if (error) return {};
    const std::string inside = resolved.string();
    // The trailing delimiter stops a neighbour with a longer name from matching: for the folder
    // "/out/save1", the file "/out/save10/a.jpg" does not begin with "/out/save1/".
    const std::string prefix = IncludeTrailingPathDelimiter(folder.string());
    // weakly_canonical accepts paths whose end does not exist, so lstat has to confirm that there
    // is a file, and that it is not a folder.
    struct stat info {};
    if (inside.rfind(prefix, 0) != 0 || lstat(inside.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        LogDevice("Viewer output outside its save or no regular file, skipped: " + Path, 2);
        return {};
    }
    return inside;
}

}  // namespace

// Sections and keys must match those in SaveToStorage. An empty ExeDir makes the link search the
// registry; an empty OutputDir makes it look for projects in the recording folder.
void TEz3DSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    ExeDir = Storage.ReadString("Ez3D", "ExeDir", "");
    OutputDir = Storage.ReadString("Ez3D", "OutputDir", "");
    UseTempDir = Storage.ReadBool("Ez3D", "UseTempDir", true);
}

void TEz3DSettings::SaveToStorage(ISettingsStorage& Storage)
{
    Storage.WriteString("Ez3D", "ExeDir", ExeDir);
    Storage.WriteString("Ez3D", "OutputDir", OutputDir);
    Storage.WriteBool("Ez3D", "UseTempDir", UseTempDir);
}

void TEzImplaSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    ExeDir = Storage.ReadString("EzImpla", "ExeDir", "");
    // The program name and module id have working defaults because the settings page does not
    // offer them.
    ExeName = Storage.ReadString("EzImpla", "EzImplaExeName", "EzImplant.sys");
    ModuleId = Storage.ReadString("EzImpla", "EzImplaModuleID", "{9269BCC3-0C18-4ccd-A7EB-4A4292CF1B3E}");
    UseTempDir = Storage.ReadBool("EzImpla", "UseTempDir", true);
}

void TEzImplaSettings::SaveToStorage(ISettingsStorage& Storage)
{
    Storage.WriteString("EzImpla", "ExeDir", ExeDir);
    Storage.WriteString("EzImpla", "EzImplaExeName", ExeName);
    Storage.WriteString("EzImpla", "EzImplaModuleID", ModuleId);
    Storage.WriteBool("EzImpla", "UseTempDir", UseTempDir);
}

void TEz3DiSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    ExeFn = Storage.ReadString("Ez3DI", "ExeFn", "");
    // The number is taken as stored, without a range check; RunViewer refuses anything but 0 and
    // 1.
    LinkVersion = Storage.ReadInteger("Ez3DI", "LinkVersion", 0);
    UseTempDir = Storage.ReadBool("Ez3DI", "UseTempDir", true);
}

void TEz3DiSettings::SaveToStorage(ISettingsStorage& Storage)
{
    Storage.WriteString("Ez3DI", "ExeFn", ExeFn);
    Storage.WriteInteger("Ez3DI", "LinkVersion", LinkVersion);
    Storage.WriteBool("Ez3DI", "UseTempDir", UseTempDir);
}

std::string EzReadScript(const std::vector<std::string>& Projects, const std::vector<std::string>& DicomFiles)
{
    std::string script = "#Start of script file\r\n\r\nCMV_ScriptReading_Type001\r\n" + Rule() + "# Image File Information\r\n";
    // Counts the lines that follow, with two for each project, its picture and then the project
    // itself. One project and three DICOM files give 2 * 1 + 3 = 5.
    script += std::to_string(2 * Projects.size() + DicomFiles.size()) + "\r\n";
    script += "\r\n# filenames; Full-path should be specified for DICOM images\r\n";
    for (const std::string& project : Projects) script += WithExtension(project, ".bmp") + "\r\n" + project + "\r\n";
    for (const std::string& file : DicomFiles) script += file + "\r\n";
    return script;
}

// Folder ends its line without a delimiter, which the caller has removed. The format asked for
// here is why RunEzViewer later looks for ".jpg" files.
std::string EzOutputScript(const std::string& Folder)
{
    return Rule() + "# Start of sample script file\r\n\r\nCMV_ScriptOutput_Type002\r\n\r\nJPEG\r\n\r\nFOLDER 'Orbenta' " + Folder +
           "\r\n\r\n# End of sample script file\r\n" + Rule();
}

bool ReadEz3DiSave(const std::string& Xml, TEz3DiSave& Save)
{
    // Emptied first, so that a failed read leaves nothing of an earlier save behind.
    Save = {};
    // The viewer names the capture list "Capture Files", a name XML has no room for: it is read
    // as one word.
    std::string text = Xml;
    // "<Capture Files" is cut at the blank to "<Capture" and becomes "<CaptureFiles"; the closing
    // tag is treated alike. The search resumes behind each replacement, so several lists in one
    // text are all renamed.
    for (const char* tag : {"<Capture Files", "</Capture Files"}) {
        const std::string from = tag;
        const std::string to = from.substr(0, from.find(' ')) + "Files";
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    }
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size())) return false;
    const pugi::xml_node root = document.document_element();
    if (!root) return false;
    const pugi::xml_node projects = root.child("Projects");
    // In pugixml a missing node or attribute reads as an empty text. A save without projects is
    // therefore valid and gives empty paths, which InsideFolder later answers with nothing.
    Save.ProjectGroup = projects.child("PGROUP").attribute("path").value();
    Save.TemplateGroup = projects.child("TGROUP").attribute("path").value();
    for (const pugi::xml_node file : root.child("CaptureFiles").children("File")) Save.Captures.emplace_back(file.attribute("path").value());
    return true;
}

std::string Ez3DiParameterFile(int LinkVersion, const std::string& PatientReference, const std::vector<std::string>& DicomFiles,
                               const std::string& OutputFolder)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root;
    // Protocol 0 puts the patient reference on the root element itself, protocol 1 in a "Param"
    // child below a versioned root. Caller, Files and Output follow under the root in both.
    if (LinkVersion == 0) {
        root = document.append_child("E3Param");
        root.append_attribute("id") = "Chart No";
        root.append_attribute("value") = PatientReference.c_str();
    } else if (LinkVersion == 1) {
        root = document.append_child("E3Protocol");
        root.append_attribute("version") = "2.0";
        root.append_attribute("locale") = "en_US";
        pugi::xml_node param = root.append_child("Param");
        param.append_attribute("id") = "Chart No";
        param.append_attribute("value") = PatientReference.c_str();
    } else {
        throw Exception(Format("TVatechEz3DIViewer.WriteInputFile not implemented for link protocol version %d", LinkVersion));
    }
    root.append_child("Caller").append_attribute("id") = "EEEP_0000";
    pugi::xml_node files = root.append_child("Files");
    // pugixml escapes characters such as "&" when saving, so paths go in unchanged.
    for (const std::string& file : DicomFiles) files.append_child("File").append_attribute("path") = file.c_str();
    root.append_child("Output").append_attribute("path") = IncludeTrailingPathDelimiter(OutputFolder).c_str();
    std::ostringstream text;
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    return text.str();
}

// Writes both scripts, runs the viewer and hands over its snapshots. Executable must already have
// passed TrustedExecutable; an empty ModuleId leaves out the module argument. Projects are left to
// the caller.
void TVatechEzBaseViewerLink::RunEzViewer(const std::string& Executable, const std::string& ModuleId)
{
    TCtFolder& work = WorkFolder();
    const std::string readScript =
        WriteScript("EzIn", EzReadScript(ScriptLines(work, work.OtherFiles(), ".npj"), ScriptLines(work, work.DicomFiles(), nullptr)));
    const std::string outScript = WriteScript("EzOut", EzOutputScript(ExcludeTrailingPathDelimiter(work.Folder())));
    // The arguments are kept as separate list entries, so blanks in a script's path need no
    // quoting here.
    TProcessCommand command{Executable, {"/read:" + readScript, "/out:" + outScript}};
    if (!ModuleId.empty()) command.Arguments.push_back("/module:" + ModuleId);
    RunAndWait(command, [&](const std::string& Error) {
        return Format("Error running %s:\r\n\r\n%s\r\n\r\nFile: %s", GetSettingsName(), Error, command.DisplayText());
    });
    // The snapshots: new JPEG files (the exact extension) in the work folder.
    const TFileTimes& before = RecordingFolder().OtherFiles();
    for (const std::string& name : EntriesOf(work.Folder(), S_IFREG)) {
        // A bare ".jpg" has four characters and is passed over, and so is "a.JPG", as the
        // comparison is exact.
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".jpg") != 0 || before.contains(name)) continue;
        const std::string path = work.Folder() + name;
        LogDevice("Snapshot image detected: " + path, 1);
        HandOverSnapshot(path, TSnapshotDetails::PixelSizeAndFileTime);
        // Removed once the hand-over has returned, so that the next run does not find it again. If
        // the hand-over raises, the file stays.
        unlink(path.c_str());
    }
}

void TEz3DViewerLink::SettingsChanged()
{
    TVatechEzBaseViewerLink::SettingsChanged();
    // Settings of another type, or none, leave the previous values in place. Trimming makes a
    // folder of blanks count as empty.
    if (auto* settings = dynamic_cast<TEz3DSettings*>(Settings())) {
        exeDir_ = Trim(settings->ExeDir);
        outputDir_ = Trim(settings->OutputDir);
    }
}

std::string TEz3DViewerLink::FindExecutable() const
{
    std::string folder = exeDir_;
    // A configured folder is final: when it is wrong, an error follows and the registry is not
    // tried. Otherwise the first key that names an existing folder wins.
    if (folder.empty()) {
        for (const char* key : {"Software\\E-WOO Technology Co.,LTD\\Ez3D 2009\\Path", "Software\\E-WOO Technology Co.,LTD\\Ez3D2009\\Path"}) {
            const std::string target = ReadLocalMachineValue(key, "TargetDir").value_or("");
            if (!target.empty() && DirectoryExists(target)) {
                folder = target;
                break;
            }
        }
    }
    // The second argument tells where the path came from: a configured folder has to pass the
    // allow-list, one from the registry does not. With neither, the empty path raises the "Could
    // not find" text.
    return TrustedExecutable(folder.empty() ? "" : IncludeTrailingPathDelimiter(folder) + "Ez3D2009.exe", !exeDir_.empty(),
                             "Could not find Vatech 3D viewer Ez3D2009", "Path to Vatech 3D viewer Ez3D2009 is not valid: ");
}

void TEz3DViewerLink::RunViewer()
{
    // An output folder equal to the work folder counts as none. Otherwise the clearing below would
    // delete the recording's own projects just before the viewer is to read them.
    const std::string outputDir = SameFolder(outputDir_, WorkFolder().Folder()) ? "" : outputDir_;
    if (!outputDir.empty() && DirectoryExists(outputDir)) {
        // The projects of an earlier run are not this recording's.
        for (const std::string& project : ProjectPairs(outputDir)) {
            unlink(project.c_str());
            unlink(WithExtension(project, ".bmp").c_str());
        }
    }
    RunEzViewer(FindExecutable(), {});
    KeepProjects(outputDir);
}

// With an output folder, each project pair found there is copied into the recording and the
// originals stay until the next run clears them. Without one, the recording folder is searched and
// a pair named "Default" is renamed; other names are left alone.
void TEz3DViewerLink::KeepProjects(const std::string& OutputDir)
{
    const std::string folder = OutputDir.empty() ? RecordingFolder().Folder() : OutputDir;
    if (!OutputDir.empty()) {
        std::error_code error;
        // The error is not looked at, because the existence test that follows decides.
        fs::create_directories(OutputDir, error);
        if (!DirectoryExists(OutputDir)) throw Exception("Could not create output directory: " + OutputDir);
    }
    // The list is complete before the first move, so renamed projects are not visited again.
    for (const std::string& project : ProjectPairs(folder)) {
        // The name comes from the project's modification time, day first: a change at 14:07:09
        // ends in "_140709.npj". The picture takes the same stem, which keeps the two a pair for
        // ProjectPairs.
        const std::string target =
            RecordingFolder().Folder() + FormatDateTime("ddmmyyyy_hhmmss", FileTimeToDateTime(ModificationTime(project))) + ".npj";
        if (!OutputDir.empty()) {
            LogDevice(GetSettingsName() + Format(": Copying project file to %s", target), 1);
            CopyOrFail(project, target);
            CopyOrFail(WithExtension(project, ".bmp"), WithExtension(target, ".bmp"));
        } else if (SameText(fs::path(project).stem().string(), "Default")) {
            LogDevice(GetSettingsName() + Format(": moving project file to %s", target), 1);
            MoveOrFail(project, target);
            MoveOrFail(WithExtension(project, ".bmp"), WithExtension(target, ".bmp"));
        }
    }
}

void TEzImplaViewerLink::SettingsChanged()
{
    TVatechEzBaseViewerLink::SettingsChanged();
    if (auto* settings = dynamic_cast<TEzImplaSettings*>(Settings())) {
        exeDir_ = Trim(settings->ExeDir);
        exeName_ = Trim(settings->ExeName);
        moduleId_ = Trim(settings->ModuleId);
    }
}

void TEzImplaViewerLink::RunViewer()
{
    // Without a folder there is no place to look: the viewer's fixed Windows folder does not exist here.
    const std::string executable =
        exeDir_.empty() ? "" : IncludeTrailingPathDelimiter(exeDir_) + (exeName_.empty() ? "EzImplant.sys" : exeName_);
    // The folder comes from the settings and from nowhere else, so the allow-list applies whenever
    // the program file exists.
    RunEzViewer(TrustedExecutable(executable, true, "Could not find Vatech 3D viewer EzImplant",
                                  "Path to Vatech 3D viewer ExImplant is not valid: "),
                moduleId_);
}

void TEz3DiViewerLink::SettingsChanged()
{
    TCtViewerLinkBase::SettingsChanged();
    if (auto* settings = dynamic_cast<TEz3DiSettings*>(Settings())) {
        exeFn_ = Trim(settings->ExeFn);
        linkVersion_ = settings->LinkVersion;
    }
}

// Emptied at the start of each run, so nothing of lasting value may be kept here.
std::string TEz3DiViewerLink::OutputFolder()
{
    return SystemFolderPath(TSystemFolder::UserData) + "/Halvernix/Orbenta/VatechEz3DIOutput";
}

// Lies in a folder beside the output folder, out of reach of its clearing. The name is fixed, and
// each run replaces the file.
std::string TEz3DiViewerLink::ParameterFileName()
{
    return SystemFolderPath(TSystemFolder::UserData) + "/Halvernix/Orbenta/VatechEz3DI/Ez3DILink.xml";
}

std::string TEz3DiViewerLink::FindExecutable() const
{
    if (!exeFn_.empty())
        return TrustedExecutable(exeFn_, true, "Could not find Vatech 3D viewer Ez3D-I", "Path to Vatech 3D viewer Ez3D-I is not valid: ");
    const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall";
    std::string bin;
    // The first entry with the viewer's display name ends the search, even when it has no install
    // location; the program files folder is then the fallback.
    for (const std::string& key : LocalMachineSubKeys(uninstall)) {
        if (!SameText(ReadLocalMachineValue(uninstall + "\\" + key, "DisplayName").value_or(""), "Ez3D-i")) continue;
        if (const std::string location = ReadLocalMachineValue(uninstall + "\\" + key, "InstallLocation").value_or(""); !location.empty())
            bin = IncludeTrailingPathDelimiter(location) + "Ez3D-i/Bin";
        break;
    }
    if (bin.empty()) {
        const std::string programs = ReadLocalMachineValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir").value_or("");
        if (!programs.empty()) bin = IncludeTrailingPathDelimiter(programs) + "vatech/Ez3D-i/Bin";
    }
    std::string executable;
    // The 64-bit program is preferred, and the 32-bit one is taken if the first is missing. With
    // neither, executable stays empty and the "Could not find" text is raised.
    for (const char* name : {"Ez3D-i64.exe", "Ez3D-i32.exe"})
        if (!bin.empty() && FileExists(IncludeTrailingPathDelimiter(bin) + name)) {
            executable = IncludeTrailingPathDelimiter(bin) + name;
            break;
        }
    return TrustedExecutable(executable, false, "Could not find Vatech 3D viewer Ez3D-I", "Path to Vatech 3D viewer Ez3D-I is not valid: ");
}

void TEz3DiViewerLink::RunViewer()
{
    // Checked before anything is touched: Ez3DiParameterFile would refuse the version as well, but
    // only after the output folder had been cleared.
    if (linkVersion_ != 0 && linkVersion_ != 1)
        throw Exception(Format("TVatechEz3DIViewer.WriteInputFile not implemented for link protocol version %d", linkVersion_));
    const std::string executable = FindExecutable();
    const std::string output = OutputFolder();
    if (!EnsurePrivateFolder(output)) throw Exception("Could not create Vatech Ez3D-I output folder: " + output);
    // The loop after the run takes each subfolder that holds a "save.xml", so saves of an earlier
    // run, perhaps of another patient, must be gone before the viewer starts.
    DeleteFilesInDir(output, "*.*", true);
    const std::string parameters = ParameterFileName();
    if (const std::string folder = ExcludeTrailingPathDelimiter(ExtractFilePath(parameters)); !EnsurePrivateFolder(folder))
        throw Exception("Could not create folder: " + folder);
    std::vector<std::string> files;
    for (const auto& [name, time] : WorkFolder().DicomFiles()) files.push_back(WorkFolder().Folder() + name);
    // Has to be on disk before the start, as the command line passes nothing but its path.
    WriteFileSafely(parameters, Ez3DiParameterFile(linkVersion_, PatientReference(), files, output));
    LogDevice(linkVersion_ == 0 ? "Using Ez3D-i link version 1.0.0.2" : "Using Ez3D-i link version 1.0.0.4", 1);
    const TProcessCommand command{executable, {"/param:" + parameters}};
    RunAndWait(command, [&](const std::string& Error) {
        return Format("Error running Ez3D-i:\r\n\r\n%s\r\n\r\nFile: %s", Error, command.DisplayText());
    });
    for (const std::string& save : EntriesOf(output, S_IFDIR))
        if (FileExists(IncludeTrailingPathDelimiter(output) + save + "/save.xml")) TakeSave(IncludeTrailingPathDelimiter(output) + save);
}

void TEz3DiViewerLink::TakeSave(const std::string& SaveFolder)
{
    const std::string file = SaveFolder + "/save.xml";
    int error = 0;
    std::string text;
    const int fd = OpenRegularFileForReading(file, MaxSaveFileBytes, error);
    if (fd >= 0) {
        ReadAllBytes(fd, MaxSaveFileBytes, text);
        close(fd);
    }
    TEz3DiSave save;
    // An unreadable, oversized or malformed file raises here, which also ends the handling of the
    // saves that follow.
    if (fd < 0 || !ReadEz3DiSave(text, save)) throw Exception("Ez3D-i output file is not valid: " + file);
    // Projects are copied for protocol 0 only; with protocol 1 just the captures are taken.
    if (linkVersion_ == 0) {
        std::vector<std::string> projects;
        // Both paths come from the viewer's file, so InsideFolder drops those that are empty or
        // lead out of this save.
        for (const std::string& path : {save.ProjectGroup, save.TemplateGroup})
            if (std::string inside = InsideFolder(path, SaveFolder); !inside.empty()) projects.push_back(inside);
        const auto targetOf = [&](int N, const std::string& Project) {
            return RecordingFolder().Folder() + "Project_" + std::to_string(N) + fs::path(Project).extension().string();
        };
        // Finds the lowest number free for all projects of this save, so that they share it. If
        // Project_1 and Project_2 exist with the same extension, n becomes 3. Without projects the
        // test is false at once and nothing is copied.
        int n = 1;
        while (std::ranges::any_of(projects, [&](const std::string& p) { return fs::exists(targetOf(n, p)); })) ++n;
        for (const std::string& project : projects) CopyOrFail(project, targetOf(n, project));
    }
    for (const std::string& capture : save.Captures) {
        const std::string inside = InsideFolder(capture, SaveFolder);
        // One unusable capture does not stop the others.
        if (inside.empty()) continue;
        LogDevice("Snapshot image detected: " + inside, 1);
        // The picture stays in the save folder, unlike in RunEzViewer; the clearing before the
        // next run covers it.
        HandOverSnapshot(inside, TSnapshotDetails::PixelSizeAndFileTime);
    }
}

}  // namespace orbenta::CtPlugin
