/*
 * Runs one acquisition as a fixed sequence: clear the exchange folder, wait out the pause, write
 * the input file, remove any old output file, launch, then judge the output file. Acquire drives
 * these steps and moves the state from stopped through preparing to acquiring and back, while
 * dataPath_ carries the resolved exchange folder from the first step to the later ones. The
 * launcher only tells whether the program ran; whether there is an image is decided by the output
 * file. The end time of each launch feeds the pause before the next one, including a second
 * attempt after the server was ended.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/SidiinDriver.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "foundation/system/Processes.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

namespace fs = std::filesystem;

void LogSidiin(const std::string& Text) { LogDevice(Text, llInfo); }

bool IsImageFileName(const fs::path& Name)
{
    std::string extension = Name.extension().string();
    // toupper needs a value in the range of unsigned char; a negative char from a non-ASCII name
    // would be undefined behaviour. "a.tif" and "a.Tif" match, "a.tiff" does not.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".TIF" || extension == ".BMP";
}

// Removes Folder's regular image files; links and anything else stay.
void DeleteImageFiles(const fs::path& Folder)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder)) {
        // is_regular_file() follows links, so a link to an image would pass without the separate
        // is_symlink() test.
        if (!entry.is_regular_file() || entry.is_symlink() || !IsImageFileName(entry.path().filename())) continue;
        LogSidiin(Format("Sidiin: deleting image files \"%s\"", entry.path().c_str()));
        fs::remove(entry.path());
    }
}

// Removes File when it is a regular file (never what a link points to).
void DeleteDataFile(const fs::path& File)
{
    std::error_code ec;
    // A missing file has the type not_found and returns here without an error.
    if (!fs::is_regular_file(fs::symlink_status(File, ec))) return;
    LogSidiin(Format("Sidiin: deleting data file \"%s\"", File.c_str()));
    fs::remove(File);
}

// Follows links, unlike DeleteDataFile, and takes a file that cannot be queried as absent.
bool IsRegularFile(const fs::path& File)
{
    std::error_code ec;
    return fs::is_regular_file(File, ec);
}

// Folder is a folder and no link; raises otherwise.
void RequireRealFolder(const fs::path& Folder)
{
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to a folder is told apart from the
    // folder. A missing path ends up as "is no folder".
    const fs::file_status status = fs::symlink_status(Folder, ec);
    if (fs::is_symlink(status)) throw Exception(Folder.string() + " is a link");
    if (!fs::is_directory(status)) throw Exception(Folder.string() + " is no folder");
}

std::string ReadWholeFile(const fs::path& File)
{
    std::ifstream in(File, std::ios::binary);
    if (!in) throw Exception("Cannot read " + File.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Folder itself, or its nearest existing parent's canonical path with the rest appended.
fs::path Canonical(const fs::path& Folder)
{
    std::error_code ec;
    return fs::weakly_canonical(Folder, ec);
}

// Compares whole path components after links and ".." are resolved, so "/x/sidiin2" is not inside
// "/x/sidiin", although the text begins the same. Root counts as inside itself.
bool IsInside(const fs::path& Folder, const fs::path& Root)
{
    const fs::path folder = Canonical(Folder);
    const fs::path root = Canonical(Root);
    auto a = folder.begin();
    for (auto b = root.begin(); b != root.end(); ++b, ++a)
        if (a == folder.end() || *a != *b) return false;
    return true;
}

}  // namespace

std::string SidiinStateName(int32_t State)
{
    switch (State) {
    case sstStopped: return "sstStopped";
    case sstPreparing: return "sstPreparing";
    case sstAcquiring: return "sstAcquiring";
    default: return std::to_string(State);
    }
}

// ---- program launcher ----

bool TSironaSidiinExeLauncher::Launch()
{
    try {
        const fs::path root = VendorSdkFolder(SidiinSdkName);
        LogSidiin("SidiinDir: " + SidiinFolder);
        fs::path folder;
        if (!SidiinFolder.empty()) {
            // A relative setting is taken below the installation's folder: "bin" becomes root/bin.
            // An absolute one is accepted too, but has to pass the same test, and so does one that
            // climbs out with "..".
            const fs::path wanted = fs::path(SidiinFolder).is_absolute() ? fs::path(SidiinFolder) : root / SidiinFolder;
            if (!IsInside(wanted, root)) {
                ShowError("Sidiin folder is not part of the installation (" + root.string() + "): " + SidiinFolder);
                return false;
            }
            folder = Canonical(wanted);
        } else if (IsRegularFile(root / SidiinProgramName)) {
            // Without a setting, the program is looked for directly in the installation's folder.
            // If it is not there, folder stays empty and the check below reports the full path
            // that was tried.
            folder = Canonical(root);
            LogSidiin("SidiinDir: " + folder.string());
        }
        // Kept for ServerFolder(), from which the driver later derives the server's path. It is
        // set before the program check, so it always belongs to this launch once the folder was
        // accepted.
        folder_ = folder.string();
        const fs::path program = folder.empty() ? fs::path(root / SidiinProgramName) : folder / SidiinProgramName;
        if (!IsRegularFile(program) || ::access(program.c_str(), X_OK) != 0) {
            ShowError("Sidiin not found: " + program.string());
            return false;
        }
        TProcessCommand command{program.string(), {"/datapath=" + DataPath}};
        // The handle is padded to eight hex digits: 0x1a2b is passed as "/parentwnd=0x00001a2b".
        if (PassParentWnd) command.Arguments.push_back(Format("/parentwnd=0x%.8x", ParentWnd));
        LogSidiin("Executing Sidiin: \"" + command.DisplayText() + "\"");
        int32_t exitCode = 0;
        // Held in a local so that the wait cursor lasts while the program runs.
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        // A result other than 0 is an errno value and means the program could not be run; it is
        // separate from the program's own exit code.
        if (const int error = RunProcessToEnd(command, folder_, exitCode)) {
            const std::string text = std::string("Error starting Sidiin: ") + std::strerror(error);
            LogSidiin(text);
            ShowError(text);
            return false;
        }
        // The exit code is logged and nothing more; the driver judges the run by the output file.
        LogSidiin("SIDIIN ExitCode: " + std::to_string(exitCode));
        return true;
    } catch (const std::exception& e) {
        ShowError(std::string("Error starting Sidiin: ") + e.what());
        return false;
    }
}

// ---- driver ----

TSironaSidiinDriver::TSironaSidiinDriver(std::unique_ptr<TSironaSidiinBaseLauncher> Launcher)
    : ShowError([](const std::string& Text) { ShowErrorMsg(Text); }),
      Clock([] { return std::chrono::steady_clock::now(); }),
      Sleep([](std::chrono::milliseconds Ms) { std::this_thread::sleep_for(Ms); }),
      launcher_(std::move(Launcher))
{
}

TSironaSidiinDriver::~TSironaSidiinDriver() = default;

// Setting the current state again raises no event. state_ is changed before OnStateChanged is
// called, so a handler that asks State() sees the new value.
void TSironaSidiinDriver::SetState(int32_t State)
{
    if (State == state_) return;
    const int32_t old = state_;
    state_ = State;
    LogSidiin(Format("Sirona Sidiin state changed from '%s' to '%s' ", SidiinStateName(old).c_str(),
               SidiinStateName(State).c_str()));
    if (OnStateChanged) OnStateChanged(*this, old, State);
}

// Makes at most two attempts. The second follows only when the first ended in error 19,
// CanRestartServer is on and a server was found to end; every other outcome leaves the loop.
bool TSironaSidiinDriver::Acquire()
{
    SetState(sstStopped);
    // Copied on each call, so a handler replaced since the last acquisition reaches the launcher
    // as well.
    launcher_->ShowError = ShowError;
    for (int attempt = 1;; ++attempt) {
        if (state_ == sstAcquiring) {
            ShowError("Sidexis acquisition already started");
            return false;
        }
        SetState(sstPreparing);
        if (!PrepareDataPath()) {
            SetState(sstStopped);
            return false;
        }
        WaitBetween();
        if (!WriteInput()) {
            SetState(sstStopped);
            return false;
        }
        const fs::path output = fs::path(dataPath_) / SidiinOutputFileName;
        // Removed right before the launch, after the pause, so that an output file found
        // afterwards comes from this run and not from an earlier one.
        if (IsRegularFile(output)) {
            LogSidiin("Sidiin: deleting old Output file: " + output.string());
            fs::remove(output);
        }
        SetState(sstAcquiring);
        launcher_->DataPath = dataPath_;
        // These settings exist only on the program launcher; the demonstration manages with
        // DataPath alone.
        if (auto* program = dynamic_cast<TSironaSidiinExeLauncher*>(launcher_.get())) {
            program->PassParentWnd = PassParentWnd;
            program->ParentWnd = ParentWnd;
            program->SidiinFolder = SidiinFolder;
        }
        TOutcome outcome = TOutcome::Failed;
        std::string totalError;
        // When Launch fails, the launcher has already told the user. totalError then stays empty,
        // and no second box appears below.
        if (launcher_->Launch()) {
            if (IsRegularFile(output))
                outcome = ReadResult(totalError);
            else
                LogSidiin("Output file does not exist: " + output.string());
        }
        SetState(sstStopped);
        // Taken after failed runs too. With a pause of 2000 ms, a second attempt that has slept
        // 1000 ms after ending the server waits at most about another 1000 ms in WaitBetween.
        lastEnd_ = Clock();
        lastEndKnown_ = true;
        if (outcome == TOutcome::Image) return true;
        if (outcome == TOutcome::Error19 && attempt == 1 && CanRestartServer) {
            LogSidiin("Acquisition failed, but can restart SidiinServer.exe");
            if (EndServer()) {
                Sleep(std::chrono::milliseconds(1000));
                continue;
            }
        }
        // Empty after an abort by the user, which therefore ends without a box.
        if (!totalError.empty()) ShowError(totalError);
        return false;
    }
}

// Resolves the exchange folder into dataPath_ and leaves it without old exchange files or images;
// other files in it stay. Any failure is shown here, so Acquire just stops.
bool TSironaSidiinDriver::PrepareDataPath()
{
    const std::string setting = DataPath;
    try {
        fs::path folder;
        if (setting.empty()) {
            // The private temp folder of this user; its Sirona/sidiin is ours alone.
            folder = fs::path(GetTempDir()) / "Sirona" / "sidiin";
        } else {
            folder = ExpandEnvVars(setting);
        }
        dataPath_ = folder.string();
        std::error_code ec;
        // A link whose target is missing still counts as existing here, so it is refused by
        // RequireRealFolder instead of being treated as a folder to create.
        if (fs::exists(fs::symlink_status(folder, ec))) {
            RequireRealFolder(folder);
            DeleteDataFile(folder / SidiinInputFileName);
            DeleteDataFile(folder / SidiinOutputFileName);
            DeleteImageFiles(folder);
        } else {
            LogSidiin(Format("Sidiin: creating folder \"%s\"", folder.c_str()));
            fs::create_directories(folder);
            if (setting.empty()) {
                // Both levels of the default folder, "Sirona" and "sidiin", are closed to other
                // users because patient data is written there. A configured folder keeps the
                // permissions it was created with.
                fs::permissions(folder.parent_path(), fs::perms::owner_all);
                fs::permissions(folder, fs::perms::owner_all);
            }
        }
        return true;
    } catch (const std::exception& e) {
        ShowError(Format("Error checking Sidiin data directory (%s): ", setting.c_str()) + e.what());
        return false;
    }
}

// Waits only for what is left of the pause: with 2000 ms set and 500 ms passed, it sleeps 1500 ms.
// The first acquisition does not wait, nor does one with a pause of 0.
void TSironaSidiinDriver::WaitBetween()
{
    if (!lastEndKnown_) return;
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock() - lastEnd_);
    const auto remaining = std::chrono::milliseconds(WaitTimeBetween) - passed;
    if (remaining.count() <= 0) return;
    LogSidiin(Format("Waiting %dms for new aquisitiom", static_cast<int>(remaining.count())));
    Sleep(remaining);
}

// Returns an empty string when images go to the exchange folder; WriteSidiinInput then leaves the
// key out. Errors are thrown and shown by WriteInput.
std::string TSironaSidiinDriver::PrepareImagePath()
{
    if (ImagePath.empty()) {
        LogSidiin("Sirona ImageDataPath: same as DataPath");
        return {};
    }
    const fs::path folder = ExpandEnvVars(ImagePath);
    // Compared in canonical form, so another spelling of the exchange folder is recognised. Its
    // images are already gone, since PrepareDataPath deleted them.
    if (Canonical(folder) == Canonical(dataPath_)) {
        LogSidiin("Sirona ImageDataPath: same as DataPath");
        return {};
    }
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder, ec))) {
        RequireRealFolder(folder);
        DeleteImageFiles(folder);
    } else if (!fs::create_directory(folder, ec)) {
        // Only the last level is created, so the parent must exist, unlike for the exchange
        // folder.
        throw Exception("Error creating Sirona image directory: " + folder.string());
    }
    LogSidiin("Sirona ImageDataPath: " + folder.string());
    return folder.string();
}

bool TSironaSidiinDriver::WriteInput()
{
    const fs::path file = fs::path(dataPath_) / SidiinInputFileName;
    try {
        std::error_code ec;
        // An existing file is removed so that keys this run leaves out, such as ImageDataPath,
        // cannot survive from an earlier input.
        if (fs::exists(fs::symlink_status(file, ec))) {
            LogSidiin("Deleting old image file: " + file.string());
            fs::remove(file);
        }
        TSidiinInput input;
        // Done before the ini object exists, so a bad image folder leaves no input file behind.
        input.ImageDataPath = PrepareImagePath();
        input.DoAutoPostProc = DoAutoPostProc;
        LogSidiin(DoAutoPostProc ? "Sirona auto post processing enabled" : "Sirona auto post processing disabled");
        input.Assure8Bit = Assure8Bit;
        if (Assure8Bit) LogSidiin("Sirona max 8-bit images");
        input.FileFormat = FileFormat;
        LogSidiin("Sirona file format: " + FileFormat);
        input.LastName = LastName;
        input.FirstName = FirstName;
        input.BirthDate = BirthDate;
        input.PatientId = PatientId;
        input.Doc = Doc;
        input.Regio = Regio;
        LogSidiin("Sirona image regio: " + Regio);
        input.Type = ImageType;
        LogSidiin("Sirona image type: " + ImageType);
        TMemIniFile ini(file.string());
        WriteSidiinInput(ini, input, Utf8);
        ini.UpdateFile();
        return true;
    } catch (const std::exception& e) {
        ShowError(Format("Error writing Sidiin input file (%s): ", file.c_str()) + e.what());
        return false;
    }
}

TSironaSidiinDriver::TOutcome TSironaSidiinDriver::ReadResult(std::string& TotalError)
{
    try {
        const TSidiinOutput output =
            ReadSidiinOutput(ReadWholeFile(fs::path(dataPath_) / SidiinOutputFileName), Utf8);
        LogSidiin(Format("Image '%s' with type=%s", output.ImageFile.c_str(), output.Type.c_str()));
        // An existing image decides first: the error number is looked at only when no image file
        // is found.
        if (!output.ImageFile.empty() && IsRegularFile(output.ImageFile)) {
            LogSidiin(Format("Reading image '%s' with type=%s", output.ImageFile.c_str(), output.Type.c_str()));
            if (OnImage)
                OnImage(*this, output.ImageFile, output.Type);
            else
                LogSidiin("Eventhandler not assigned");
            return TOutcome::Image;
        }
        LogSidiin("Image does not exist");
        TotalError = output.TotalErrorMessage();
        LogSidiin(Format("ErrNo: %d", output.ErrorNr));
        LogSidiin("ErrMsg: " + output.ErrorMsg);
        LogSidiin("Debug info: " + output.DebugInfo);
        LogSidiin("Total error message: " + TotalError);
        return output.ErrorNr == 19 ? TOutcome::Error19 : TOutcome::Failed;
    } catch (const std::exception& e) {
        // Also catches what the OnImage handler throws; Acquire then shows this text and returns
        // false.
        TotalError = std::string("Error handling acquisition result: ") + e.what();
        return TOutcome::Failed;
    }
}

bool TSironaSidiinDriver::EndServer()
{
    // Empty for the demonstration, and for a program launcher without an accepted folder; then no
    // process is searched for.
    const std::string folder = launcher_->ServerFolder();
    const pid_t pid = folder.empty() ? 0
                                     : static_cast<pid_t>(FindProgramProcess(
                                           (fs::path(folder) / SidiinServerName).string(), true, false, true));
    struct stat st {};
    // Only a server of this user, started from the SIDIIN folder itself.
    if (pid == 0 || ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0 || st.st_uid != ::geteuid()) {
        LogSidiin("SidiinServer.exe not found");
        return false;
    }
    LogSidiin(Format("Found SidiinServer.exe (process id=%d)", static_cast<int>(pid)));
    LogSidiin("Killing SidiinServer.exe");
    ::kill(pid, SIGTERM);
    // SIGTERM is a request and nothing here waits for the process to end; Acquire gives it 1000 ms
    // before the next attempt.
    return true;
}

}  // namespace orbenta::ObDrvAcqSirona
