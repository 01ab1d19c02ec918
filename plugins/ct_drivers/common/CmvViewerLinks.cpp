/*
 * Starts a CMV viewer on a folder of DICOM files, waits until it ends and takes over the images
 * and projects it wrote. RunViewer has the link copy its settings into the SDK object, whose
 * LinkByDicomDir writes a read script and starts the program with it. A timer then looks at the
 * viewer's process and collects new files from the output folder; the change to odNone closes the
 * wait form, after which the link hands over the collected results. There is one SDK object per
 * viewer, shared by its callers, so settings and receivers must be assigned before a start, and
 * the results read before the next one.
 */
#include "plugins/ct_drivers/common/CmvViewerLinks.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/system/FileOperations.h"
#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Registry.h"
#include "plugins/ct_drivers/common/ViewerHandOver.h"

namespace orbenta::CtPlugin {
namespace {

// Milliseconds from the end of one look at the viewer to the next.
constexpr int WatchInterval = 300;

// The scripts are divided by lines of '#', 66 long in a read script and 83 in an output script,
// with Windows line ends.
std::string RuleLine(size_t Length) { return std::string(Length, '#') + "\r\n"; }

// The DICOM files of Folder in name order; a name a script line cannot hold is left out.
std::vector<std::string> ScriptFiles(const std::string& Folder)
{
    TCtFolder folder(Folder);
    std::vector<std::string> files;
    for (const auto& [name, time] : folder.DicomFiles()) {
        if (!IsScriptLine(name)) {
            LogDevice("File name with a line break left out of the read script: " + name, 2);
            continue;
        }
        // Folder and name are joined as they are, so Folder() has to bring its closing separator.
        files.push_back(folder.Folder() + name);
    }
    return files;
}

// Signal 0 is not delivered, it merely asks whether the process is there; EPERM means it is, under
// another user. A child that has ended but was not waited for still counts as there, which is why
// ViewerStillRuns judges the started program by waitpid instead.
bool ProcessExists(pid_t Process) { return kill(Process, 0) == 0 || errno == EPERM; }

// Holds the opening while the viewer runs; closes itself with success when the viewer ends.
class TCmvViewerWaitForm final : public TViewerWaitForm {
public:
    // Takes over the receivers that RunViewer assigned. Start has by then decided whether the
    // viewer writes results, so the two empty ones below change nothing about the output.
    explicit TCmvViewerWaitForm(TCmvViewerLinkSdk& Sdk) : TViewerWaitForm(Sdk.Traits().Name + "WaitForm", Sdk.Traits().Name), sdk_(Sdk)
    {
        sdk_.OnStateChange = [this](TCmvViewerLinkSdk&, int OldState, int NewState) {
            if ((OldState == odLaunched || OldState == odLaunching) && NewState == odNone) accept();
        };
        sdk_.OnImageCaptured = [](TCmvViewerLinkSdk&, const std::string&) {};
        sdk_.OnProjectSaved = [](TCmvViewerLinkSdk&, const std::string&) {};
    }
    // The SDK object outlives the form, and its state receiver points to the form, so the
    // receivers have to go with it.
    ~TCmvViewerWaitForm() override
    {
        sdk_.OnStateChange = nullptr;
        sdk_.OnImageCaptured = nullptr;
        sdk_.OnProjectSaved = nullptr;
    }
    TCmvViewerWaitForm(const TCmvViewerWaitForm&) = delete;
    TCmvViewerWaitForm& operator=(const TCmvViewerWaitForm&) = delete;

    void Wait()
    {
        // A viewer that is already gone leaves nothing to wait for.
        if (sdk_.State() == odNone) return;
        // The dialog's event loop also runs the SDK's timer: Tick sets odNone when the viewer has
        // ended, and the receiver above accepts the dialog.
        exec();
    }

private:
    TCmvViewerLinkSdk& sdk_;
};

}  // namespace

const std::vector<TOnDemandModuleId>& TOnDemandModuleIds::Items()
{
    // The position of an entry counts: the settings page fills its list in this order and passes
    // the position back to IdOf.
    static const std::vector<TOnDemandModuleId> items = {
        {"{AF03128A-1E68-4f42-A119-389F78D94BB8}", "3D"},
        {"{BD3B7987-BCA3-484a-885C-FE48C50C2B17}", "3D Dental"},
        {"{73FA1523-A50E-42ef-9E25-19D93EF23D2C}", "DLB"},
        {"{08B970D5-2AD8-41e6-BA49-FA951F89D50D}", "DVR"},
        {"{7662A80C-DD2F-4f20-BA24-ED2F387E3107}", "Quick3D"},
        {"{3486F05F-F85A-4cd6-8FCB-A7E5E23B761E}", "Xray"},
        {"{B71398AB-F8CF-4ce6-895B-B36191C8921B}", "LightDLB"},
    };
    return items;
}

// Upper and lower case are taken as equal, as the identifiers are written in mixed case. An
// unlisted or empty one gives -1.
int TOnDemandModuleIds::IndexOf(const std::string& Id)
{
    const auto& items = Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (SameText(items[i].Id, Id)) return static_cast<int>(i);
    return -1;
}

// An index outside the list, -1 included, gives Default, which is how an identifier typed by the
// user gets through.
std::string TOnDemandModuleIds::IdOf(int Index, const std::string& Default)
{
    if (Index < 0 || Index >= static_cast<int>(Items().size())) return Default;
    return Items()[Index].Id;
}

std::string OnDemandStateName(int State)
{
    switch (State) {
    case odNone: return "odNone";
    case odLaunching: return "odLaunching";
    case odLaunched: return "odLaunched";
    default: return std::to_string(State);
    }
}

// Tells the viewer what to write and where: the kinds, such as "JPEG,PROJECT", on one line, and
// the folder for them on the next.
std::string CmvOutputScript(const std::string& Kinds, const std::string& OutputFolder)
{
    return RuleLine(83) + "CMV_ScriptOutput_Type002\r\n" + Kinds + "\r\n" + "FOLDER 'Orbenta' " + OutputFolder + "\r\n" +
           RuleLine(83);
}

// The output folder is built from traits_, not from the parameter, which has been moved from by
// then; traits_ must therefore stay declared before outputFolder_. The prefix OnDemand3D gives a
// folder OnDemand3DOutput in the temporary folder.
TCmvViewerLinkSdk::TCmvViewerLinkSdk(TCmvViewerTraits Traits)
    : traits_(std::move(Traits)), outputFolder_(SystemFolderPath(TSystemFolder::Temp) + "/" + traits_.FilePrefix + "Output")
{
}

TCmvViewerLinkSdk::~TCmvViewerLinkSdk()
{
    // A viewer still open stays the user's; only a child that has ended is reaped.
    if (child_ > 0) waitpid(child_, nullptr, WNOHANG);
}

// The name is fixed for a viewer, so a new start overwrites the script of the last one; the prefix
// keeps the two viewers apart.
std::string TCmvViewerLinkSdk::ReadScriptPath() const
{
    return SystemFolderPath(TSystemFolder::Temp) + "/" + traits_.FilePrefix + "ReadScript.txt";
}

std::string TCmvViewerLinkSdk::OutputScriptPath() const
{
    return SystemFolderPath(TSystemFolder::Temp) + "/" + traits_.FilePrefix + "OutScript.txt";
}

// The first key whose Home folder exists decides. If that folder has no Bin-w32, the search ends
// there without trying the next key.
std::optional<std::string> TCmvViewerLinkSdk::DetectBinDir() const
{
    for (const std::string& key : traits_.HomeKeys) {
        const std::optional<std::string> home = ReadLocalMachineValue(key, "Home");
        if (!home || home->empty() || !DirectoryExists(*home)) continue;
        const std::string bin = IncludeTrailingPathDelimiter(*home) + "Bin-w32";
        if (DirectoryExists(bin)) return bin;
        return std::nullopt;
    }
    return std::nullopt;
}

// The order of traits_.Executables is the order of preference when several of them are installed.
std::optional<std::string> TCmvViewerLinkSdk::DetectExecutable(const std::string& BinFolder) const
{
    for (const std::string& name : traits_.Executables)
        if (const std::string path = IncludeTrailingPathDelimiter(BinFolder) + name; FileExists(path)) return path;
    return std::nullopt;
}

// A configured folder or name replaces just its own part of the search. With BinDir set and
// ExeName empty, the registry is not read and the listed names are tried in that folder; with
// ExeName alone, it is looked for in the detected folder.
std::string TCmvViewerLinkSdk::FindExecutable()
{
    const std::string notFound = traits_.Name + " not found";
    const std::string binDir = Trim(BinDir);
    const std::string exeName = Trim(ExeName);
    std::optional<std::string> bin = binDir.empty() ? DetectBinDir() : std::optional(binDir);
    if (!bin) throw Exception(notFound);
    std::optional<std::string> executable =
        exeName.empty() ? DetectExecutable(*bin) : std::optional(IncludeTrailingPathDelimiter(*bin) + exeName);
    if (!executable) throw Exception(notFound);
    if (!FileExists(*executable)) throw Exception(traits_.Name + " does not exist: " + *executable);
    // Both settings empty means that the path came from the registry and the built-in names. One
    // filled setting is enough to go through the check below.
    if (binDir.empty() && exeName.empty()) return *executable;
    // A configured place lives in the practice's settings: only a program the administrator
    // listed is started from it.
    TProcessCommand command{*executable, {}};
    std::string problem;
    // The reason for a refusal goes to the log; the caller gets the same message as for a missing
    // program.
    if (!UseTrustedProgram(command, problem)) {
        LogDevice(problem, 1);
        throw Exception(notFound);
    }
    return command.Program;
}

void TCmvViewerLinkSdk::LinkByDicomDir(const std::string& Folder, bool DoImport)
{
    const std::string prefix = "T" + traits_.Name + "LinkSdk.LinkByDicomDir: ";
    if (Folder.empty()) throw Exception(prefix + "DicomDir cannot be empty");
    if (!DirectoryExists(Folder)) throw Exception(prefix + Format("DicomDir does not exist (%s)", Folder));
    WriteFileSafely(ReadScriptPath(), ReadScript(ScriptFiles(Folder), DoImport));
    if (Trim(ModuleId).empty()) throw Exception(traits_.Name + " Module ID not set");
    // Whether the viewer writes results is decided here, by the receivers assigned at this moment.
    // One assigned later does not turn the output on.
    Start({"/module:" + Trim(ModuleId), "/read:" + ReadScriptPath()}, OnImageCaptured || OnProjectSaved);
}

void TCmvViewerLinkSdk::Start(std::vector<std::string> Arguments, bool UseOutput)
{
    // Ends the watch of an earlier start: from odLaunched this stops the timer and forgets the
    // process. The lists are emptied next, so they hold the results of this start alone.
    SetState(odNone);
    capturedImages_.clear();
    savedProjects_.clear();
    useOutput_ = UseOutput;
    // Has to stay a named variable: the wait cursor lasts as long as the reference is held.
    const IntfPtr<IInterface> busy = AutoHourGlass();
    // Throws while the state is still odNone, so a missing program needs no change back.
    TProcessCommand command{FindExecutable(), std::move(Arguments)};
    if (useOutput_) command.Arguments.push_back("/out:" + OutputScriptPath());
    LogDevice("Launching " + traits_.Name + ": " + command.DisplayText(), 1);
    SetState(odLaunching);
    pid_t pid = 0;
    try {
        if (useOutput_) {
            WriteFileSafely(OutputScriptPath(), CmvOutputScript(traits_.OutputKinds, outputFolder_));
            // Files left by an earlier run would be collected as results of this one, so a folder
            // that cannot be emptied stops the start.
            if (!EnsurePrivateFolder(outputFolder_) || !DeleteFilesInDir(outputFolder_, "*.*", false))
                throw Exception(Format("Unable to empty folder:\r\n\r\n%s", outputFolder_));
        }
        if (const int error = SpawnProcess(command, {}, {}, pid); error != 0)
            throw Exception("Error launching " + traits_.Name + ":\r\n\r\n" + SysErrorMessage(error) + "\r\n\r\n" +
                            command.DisplayText());
    } catch (...) {
        // Leaves odLaunching again, so that receivers hear of the failure and the next start
        // begins from odNone.
        SetState(odNone);
        throw;
    }
    // The same process under two names: CloseProcess clears started_, while child_ remains until
    // waitpid has taken the exit status.
    child_ = started_ = pid;
    SetState(odLaunched);
    uint32_t system = 0;
    // The viewer may run in a process other than the one just started. A configured SysName
    // replaces the whole built-in list; otherwise the first name found running wins, and 0 means
    // that none was.
    for (const std::string& name : SysName.empty() ? traits_.SystemProcesses : std::vector{SysName})
        if ((system = FindProgramProcess(name, true, false, false)) != 0) break;
    if (system != 0) {
        LogDevice(Format(traits_.Name + " Sys file detected. ProcessID=%d", static_cast<int>(system)), 1);
        watched_ = static_cast<pid_t>(system);
    } else {
        LogDevice(Format(traits_.Name + " Sys file not detected. Using main processID=%d", static_cast<int>(pid)), 1);
        watched_ = pid;
    }
    LogDevice(ProcessExists(watched_) ? traits_.Name + " system process opened"
                                      : "Could not open " + traits_.Name + " system process",
              1);
    // Made at the first start and used again later. It is single-shot, and Tick starts it anew
    // when its work is done, so a slow receiver cannot be overtaken by the next look.
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(WatchInterval);
        timer_->setSingleShot(true);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
    }
    timer_->start();
}

// A filled Problem means that the state could not be read; the false returned with it does not say
// that the viewer ended.
bool TCmvViewerLinkSdk::ViewerStillRuns(std::string& Problem)
{
    bool childRuns = false;
    if (child_ > 0) {
        // With WNOHANG the answer comes at once: 0 while the child runs, its number when it has
        // ended, -1 on an error.
        const pid_t reaped = waitpid(child_, nullptr, WNOHANG);
        if (reaped == 0) {
            childRuns = true;
        } else {
            if (reaped < 0) Problem = SysErrorMessage(errno);
            // The exit status can be fetched once; another waitpid for the same child would fail
            // and be taken for a problem.
            child_ = 0;
        }
    }
    if (!Problem.empty()) return false;
    // The started program is watched through its exit status; the viewer's own process, not ours
    // to wait for, by whether it is still there.
    if (watched_ == started_) return childRuns;
    // If process 4100 was started and 4200 is watched, the end of 4100 changes nothing: the viewer
    // runs until 4200 is gone. Our own process is never taken for the viewer.
    return watched_ > 0 && watched_ != getpid() && ProcessExists(watched_);
}

void TCmvViewerLinkSdk::Tick()
{
    // A shot that comes after the state has changed is dropped, and the timer is not started
    // again.
    if (state_ != odLaunched) return;
    std::string problem;
    const bool runs = ViewerStillRuns(problem);
    if (!problem.empty()) {
        LogDevice("Error reading the state of the viewer process: " + problem, 3);
        SetState(odNone);
        return;
    }
    if (runs) {
        // Reports files while the viewer is still open, for viewers whose traits ask for it; with
        // the others everything waits for the last pass below.
        if (useOutput_ && traits_.CollectsWhileRunning) ShowingErrors([this] { Collect(); });
        timer_->start();
        return;
    }
    LogDevice(traits_.Name + " stopped", 1);
    CloseProcess();
    // The last pass must come before odNone: that change closes the wait form, and RunViewer reads
    // the lists right after. It picks up what was written since the last look.
    ShowingErrors([this] { Collect(); });
    SetState(odNone);
}

// Forgets the processes without ending them. child_ is kept, so that its exit status can still be
// fetched.
void TCmvViewerLinkSdk::CloseProcess() { watched_ = started_ = 0; }

void TCmvViewerLinkSdk::Collect()
{
    CollectFiles(".jpg", capturedImages_, "Image captured:", OnImageCaptured);
    CollectFiles(".dcm", savedProjects_, "Project saved:", OnProjectSaved);
}

// Found is both the result and the memory of earlier passes: a path already in it is not reported
// again until Start empties the list.
void TCmvViewerLinkSdk::CollectFiles(const char* Extension, std::vector<std::string>& Found, const char* What,
                                     const std::function<void(TCmvViewerLinkSdk&, const std::string&)>& Receiver)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(outputFolder_.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // A name that consists of the extension alone is left out too: ".jpg" has four
            // characters, no more than the extension.
            if (name.size() <= std::char_traits<char>::length(Extension) ||
                name.compare(name.size() - std::char_traits<char>::length(Extension), std::string::npos, Extension) != 0)
                continue;
            names.push_back(name);
        }
        closedir(dir);
    }
    // readdir gives no particular order; sorting makes the receivers get the files of one pass by
    // name.
    std::ranges::sort(names);
    for (const std::string& name : names) {
        const std::string path = IncludeTrailingPathDelimiter(outputFolder_) + name;
        if (std::ranges::find(Found, path) != Found.end()) continue;
        struct stat info {};
        // lstat does not follow links, so a symbolic link is skipped even if it leads to a regular
        // file.
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            LogDevice("Not a regular file, skipped: " + path, 2);
            continue;
        }
        // Noted before the receiver is called, so a receiver that throws does not get the same
        // file at the next pass.
        Found.push_back(path);
        LogDevice(What + path, 1);
        if (Receiver) Receiver(*this, path);
    }
}

// Setting the current state again does nothing, so receivers hear of real changes only. They are
// called last, when state_ is new and the timer already stopped, and may therefore start the
// viewer again.
void TCmvViewerLinkSdk::SetState(int State)
{
    const int old = state_;
    if (State == old) return;
    state_ = State;
    LogDevice(Format(traits_.Name + "State changed from '%s' to '%s'", OnDemandStateName(old), OnDemandStateName(State)), 1);
    if (old == odLaunched && State == odNone) {
        CloseProcess();
        if (timer_) timer_->stop();
    }
    if (OnStateChange) OnStateChange(*this, old, State);
}

// The values follow the order of the fields in TCmvViewerTraits. The last two ask for images and
// projects as output and for collecting while the viewer runs.
TOnDemand3DLinkSdk::TOnDemand3DLinkSdk()
    : TCmvViewerLinkSdk({"OnDemand3D",
                         "OnDemand3D",
                         {"Software\\CMV Softwares\\OnDemand3DApp\\Settings", "SOFTWARE\\CMV Softwares\\OnDemand3DDental\\Settings"},
                         {"OnDemand3DDental.exe", "OnDemand3DDental-w32.exe", "OnDemand3DApp.exe", "OnDemand3DApp-w32.exe"},
                         {"OnDemand3DDental.sys", "OnDemand3DApp.sys"},
                         "JPEG,PROJECT",
                         true})
{
    // The module listed as "3D Dental". TOnDemand3dViewerLink::PrepareStart replaces it with the
    // stored setting, and LinkByDicomDir refuses an empty one.
    ModuleId = "{BD3B7987-BCA3-484a-885C-FE48C50C2B17}";
}

// Names the series and study by their UIDs instead of listing files, so no read script is written.
// The receivers decide about the output as in LinkByDicomDir.
void TOnDemand3DLinkSdk::LinkBySeries(const std::string& SeriesUid, const std::string& StudyUid)
{
    Start({"/module:" + Trim(ModuleId), "/series:" + SeriesUid, "/study:" + StudyUid}, OnImageCaptured || OnProjectSaved);
}

// Two files to be imported give "NUMIMAGES 2" and "DOIMPORT 1", then the two paths between rule
// lines. The count is taken from the same list as the paths, so a name left out by ScriptFiles is
// missing from both.
std::string TOnDemand3DLinkSdk::ReadScript(const std::vector<std::string>& Files, bool DoImport) const
{
    std::string script = RuleLine(66) + "CMV_ScriptReading_Type001\r\n" + RuleLine(66);
    script += "NUMIMAGES " + std::to_string(Files.size()) + "\r\n";
    script += std::string("DOIMPORT ") + (DoImport ? "1" : "0") + "\r\n";
    script += "DELETEORIGINAL 0\r\n";
    script += RuleLine(66) + "Filepath\r\n";
    for (const std::string& file : Files) script += file + "\r\n";
    return script + RuleLine(66);
}

// The process looked for is the program itself, so the one found can be the one just started;
// ViewerStillRuns then goes by its exit status. Images alone are asked for, and they are collected
// once, after the viewer has ended.
TXelisDentalLinkSdk::TXelisDentalLinkSdk()
    : TCmvViewerLinkSdk({"XelisDental",
                         "XelisDental",
                         {"Software\\CMV Softwares\\XelisDentalApp\\Settings", "SOFTWARE\\CMV Softwares\\XelisDentalDental\\Settings"},
                         {"Xelis Dental.exe"},
                         {"Xelis Dental.exe"},
                         "JPEG",
                         false})
{
    // No setting replaces this module: TXelisDentalViewerLink::PrepareStart leaves ModuleId alone.
    ModuleId = "{21BE1398-3992-4753-8090-730630778181}";
}

// This viewer's script has the bare count and an empty line where the other has keywords, and no
// place for the import choice, so that argument is ignored.
std::string TXelisDentalLinkSdk::ReadScript(const std::vector<std::string>& Files, bool) const
{
    std::string script = RuleLine(66) + "CMV_ScriptReading_Type001\r\n" + RuleLine(66);
    script += std::to_string(Files.size()) + "\r\n\r\n";
    script += RuleLine(66);
    for (const std::string& file : Files) script += file + "\r\n";
    return script + RuleLine(66);
}

// Made at first use and shared by the link and the settings page, which asks it for the detected
// folder. Settings, receivers and results of one caller are seen by the next.
TOnDemand3DLinkSdk& OnDemand3DLinkSdk()
{
    static TOnDemand3DLinkSdk sdk;
    return sdk;
}

TXelisDentalLinkSdk& XelisDentalLinkSdk()
{
    static TXelisDentalLinkSdk sdk;
    return sdk;
}

// Without stored values the viewer opens without import and the temporary folder is used. The
// sections and keys must match those in SaveToStorage, or a saved value is not found again.
void TOnDemand3dSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    BinDir = Storage.ReadString("OnDemand3D", "OnDemand3DBinDir", "");
    ExeName = Storage.ReadString("OnDemand3D", "OnDemand3DExeName", "");
    SysName = Storage.ReadString("OnDemand3D", "OnDemand3DSysName", "");
    ModuleId = Storage.ReadString("OnDemand3D", "OnDemand3DModuleID", "");
    CaptureMessageName = Storage.ReadString("OnDemand3D", "OnDemand3DImageCaptureMsg", "");
    ProjectMessageName = Storage.ReadString("OnDemand3D", "OnDemand3DProjectSavedMsg", "");
    OpenWithImport = Storage.ReadInteger("OnDemand3D", "OnDemand3DOpenWithImport", 0);
    UseTempDir = Storage.ReadBool("OnDemand3D", "UseTempDir", true);
}

void TOnDemand3dSettings::SaveToStorage(ISettingsStorage& Storage)
{
    Storage.WriteString("OnDemand3D", "OnDemand3DBinDir", BinDir);
    Storage.WriteString("OnDemand3D", "OnDemand3DExeName", ExeName);
    Storage.WriteString("OnDemand3D", "OnDemand3DSysName", SysName);
    Storage.WriteString("OnDemand3D", "OnDemand3DModuleID", ModuleId);
    Storage.WriteString("OnDemand3D", "OnDemand3DImageCaptureMsg", CaptureMessageName);
    Storage.WriteString("OnDemand3D", "OnDemand3DProjectSavedMsg", ProjectMessageName);
    Storage.WriteInteger("OnDemand3D", "OnDemand3DOpenWithImport", OpenWithImport);
    Storage.WriteBool("OnDemand3D", "UseTempDir", UseTempDir);
}

// The same key UseTempDir serves both viewers; the section keeps their values apart.
void TXelisDentalSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    BinDir = Storage.ReadString("XelisDental", "BinDir", "");
    UseTempDir = Storage.ReadBool("XelisDental", "UseTempDir", true);
}

void TXelisDentalSettings::SaveToStorage(ISettingsStorage& Storage)
{
    Storage.WriteString("XelisDental", "BinDir", BinDir);
    Storage.WriteBool("XelisDental", "UseTempDir", UseTempDir);
}

void TCmvViewerLink::RunViewer()
{
    TCmvViewerLinkSdk& sdk = Sdk();
    bool doImport = false;
    // Nothing has been written or started yet, so a cancelled question ends the opening without a
    // trace.
    if (!PrepareStart(sdk, doImport)) return;
    // The link's own receivers do nothing; assigned, they have the viewer write its results.
    sdk.OnStateChange = [](TCmvViewerLinkSdk&, int, int) {};
    sdk.OnImageCaptured = [](TCmvViewerLinkSdk&, const std::string&) {};
    sdk.OnProjectSaved = [](TCmvViewerLinkSdk&, const std::string&) {};
    sdk.LinkByDicomDir(WorkFolder().Folder(), doImport);
    // The form is a temporary and is gone at the end of this line, its receivers with it. The
    // results stay in the SDK's lists, where the next two calls read them.
    TCmvViewerWaitForm(sdk).Wait();
    HandOverImages(sdk);
    CopyProjects(sdk);
}

void TCmvViewerLink::HandOverImages(const TCmvViewerLinkSdk& Sdk)
{
    for (const std::string& path : Sdk.CapturedImages()) {
        LogDevice("Sending image to Orbenta: " + path, 1);
        HandOverSnapshot(path, TSnapshotDetails::None);
    }
}

void TCmvViewerLink::CopyProjects(const TCmvViewerLinkSdk& Sdk)
{
    for (const std::string& path : Sdk.SavedProjects()) {
        // The project keeps its file name and takes the place of a file of that name already in
        // the recording's folder.
        const std::string target = RecordingFolder().Folder() + ExtractFileName(path);
        LogDevice("copying project file to Orbenta: " + path, 1);
        LogDevice("Dest project filename: " + target, 1);
        // A failed copy is logged, and the remaining projects are still copied.
        if (std::string error; !CopyReplacing(path, target, error)) LogDevice("Project file not copied: " + error, 2);
    }
}

void TOnDemand3dViewerLink::SettingsChanged()
{
    TCmvViewerLink::SettingsChanged();
    // The values are copied, so a start uses those of the last change notice. Settings of another
    // type leave the copy as it was.
    if (auto* settings = dynamic_cast<TOnDemand3dSettings*>(Settings())) values_ = *settings;
}

bool TOnDemand3dViewerLink::PrepareStart(TCmvViewerLinkSdk& Sdk, bool& DoImport)
{
    // 1 imports and 0 does not, both without asking; 2 leaves the choice to the question below.
    DoImport = values_.OpenWithImport == 1;
    if (values_.OpenWithImport == 2) {
        const TModalResult answer = AppMessageDlg("Import in OnDemand3D?", TMsgDlgType::mtInformation,
                                                  {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 0);
        // Anything but yes or no, such as Cancel, gives up the opening; it does not mean opening
        // without import.
        if (answer != mrYes && answer != mrNo) return false;
        DoImport = answer == mrYes;
    }
    Sdk.BinDir = values_.BinDir;
    Sdk.ExeName = values_.ExeName;
    Sdk.SysName = values_.SysName;
    Sdk.ModuleId = values_.ModuleId;
    // The cast is unchecked, so Sdk() of this link has to return the OnDemand3D object.
    auto& onDemand = static_cast<TOnDemand3DLinkSdk&>(Sdk);
    onDemand.CaptureMessageName = values_.CaptureMessageName;
    onDemand.ProjectMessageName = values_.ProjectMessageName;
    return true;
}

void TXelisDentalViewerLink::SettingsChanged()
{
    TCmvViewerLink::SettingsChanged();
    if (auto* settings = dynamic_cast<TXelisDentalSettings*>(Settings())) binDir_ = settings->BinDir;
}

// The folder is the one configurable part here. Empty names make FindExecutable and Start use the
// built-in ones, and with no question to ask the start always goes ahead.
bool TXelisDentalViewerLink::PrepareStart(TCmvViewerLinkSdk& Sdk, bool& DoImport)
{
    DoImport = false;
    Sdk.BinDir = binDir_;
    Sdk.ExeName.clear();
    Sdk.SysName.clear();
    return true;
}

}  // namespace orbenta::CtPlugin
