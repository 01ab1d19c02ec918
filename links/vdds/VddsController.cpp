/*
 * Runs VDDS commands by exchanging ini files with registered programs. SetActive comes first, as
 * it prepares the work folder; the registry readers then fetch a program's entry from VDDS_MMI.INI
 * for the command methods. These go through WriteParamsFile, which writes the parameters, starts
 * the program with the file's name and blocks in WaitForReady until the program puts its status
 * into that same file. The reply is read from there as well. A null file means the command was
 * cancelled, while failures and timeouts are thrown. The callbacks run on the thread that issued
 * the command.
 */
#include "links/vdds/VddsController.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "foundation/system/FileOperations.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/util/NumberTexts.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/HelperProcess.h"
#include "platform/win/Registry.h"

namespace orbenta {

namespace {

// An image list names at most this many images: COUNT comes from another program.
constexpr int32_t MaxVddsImageListCount = 100000;
// The pause between READY checks when OnWait is not set. An OnWait handler has to do its own
// waiting, or the loop reads the file without a break.
constexpr int32_t VddsWaitStepMs = 1000;
constexpr int32_t VddsSettleMs = 500;

// Takes the name from the running executable's link, without folder and last extension:
// /opt/app/viewer.bin gives "viewer". The name becomes part of the parameter file's name.
std::string RunningProgramName()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("Orbenta") : exe.stem().string();
}

// The folder is a real folder of the user's that nobody else may enter; one of the user's that is
// open to others is closed.
bool MakeVddsFolderPrivate(const std::string& Folder)
{
    struct stat info {};
    // lstat does not follow links, so a symbolic link in the folder's place is refused even when
    // it points to a folder of the user's.
    if (::lstat(Folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    // Mode 0755 has 055 left under the mask and is changed to 0700; mode 0700 leaves 0 and needs
    // no change. A failed chmod makes the folder unusable.
    return (info.st_mode & 077) == 0 || ::chmod(Folder.c_str(), 0700) == 0;
}

// VDDS_MMI.INI lists programs that are run as the user: it counts only while nobody but root and
// the user can have changed it. Its owner is root or the user, and it cannot be replaced in its
// folder by anyone else (the folder is root's or the user's and writable by nobody else, or sticky,
// as the practice's shared folder is). Writable by its group or by everyone, it counts only as
// the user's own file in a folder nobody else may even enter.
bool RegistryTrusted(const struct stat& File, const struct stat& Folder)
{
    const uid_t me = ::geteuid();
    if (!S_ISREG(File.st_mode) || (File.st_uid != 0 && File.st_uid != me)) return false;
    const bool privateFolder = Folder.st_uid == me && (Folder.st_mode & 077) == 0;
    // A file of the user's with mode 0664 passes in a folder of the user's with mode 0700, but is
    // refused in one with mode 0755. A file of root's that its group may write is refused in
    // either.
    if ((File.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(File.st_uid == me && privateFolder)) return false;
    const bool folderOwned = Folder.st_uid == 0 || Folder.st_uid == me;
    // A folder of root's with mode 1777 passes through its sticky bit, which keeps others from
    // renaming or deleting files they do not own. The same folder with mode 0777 fails.
    return privateFolder ||
           (folderOwned && ((Folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (Folder.st_mode & S_ISVTX) != 0));
}

// A registry is a few kilobytes; far more is not one.
constexpr int64_t MaxRegistryBytes = 16 << 20;

// A missing value and an unreadable one stay distinguishable: an absent or empty key gives 0, text
// that is not a number gives 1.7E308.
double VddsXrayValue(const TCustomIniFile& Ini, const std::string& Section, const char* Key)
{
    const std::string text = Ini.ReadString(Section, Key, "");
    return text.empty() ? 0.0 : StrToFloatCommaDef(text, 1.7E308);
}

}  // namespace

// A SystemRoot of /srv/win/ gives /srv/win/VDDS_MMI.INI. Without a value, or with one that does
// not begin with a slash, the common data folder is used.
std::string VddsMmiIniFileName()
{
    const std::optional<std::string> windows =
        ReadLocalMachineValue("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot");
    // A drive path of a registry copied from Windows means nothing here.
    if (windows && windows->starts_with('/')) return ExcludeTrailingPathDelimiter(*windows) + "/VDDS_MMI.INI";
    return SystemFolderPath(TSystemFolder::CommonData) + "/VDDS_MMI.INI";
}

TVddsClock TVddsClock::System()
{
    // The steady clock does not follow changes of the system time, so setting the clock during a
    // command neither shortens nor lengthens its timeout. Its values are only good for
    // differences.
    return {[] {
                return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now().time_since_epoch())
                                                .count());
            },
            [](int32_t Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }};
}

TVddsController::TVddsController() : mmiIniFileName_(VddsMmiIniFileName()) {}

// Activation fixes the work folder, the registry's path and the program name until the next
// activation, so a changed setting needs SetActive(false) and then SetActive(true). Deactivation
// only clears the flag and leaves the folder in place.
void TVddsController::SetActive(bool Value)
{
    if (Value == active_) return;
    if (Value) {
        const std::string folder =
            !workFolder_.empty() ? workFolder_ : IncludeTrailingPathDelimiter(GetTempDir()) + "ObVddsWorkDir";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // The error of create_directories is not looked at, because this check also fails when the
        // folder does not exist. active_ is still false when it throws, so the commands go on
        // refusing to run.
        if (!MakeVddsFolderPrivate(folder)) throw Exception("Unable to create Vdds work folder: " + folder);
        effectiveWorkFolder_ = folder;
        mmiIniFileName_ = VddsMmiIniFileName();
        ownProgramName_ = RunningProgramName();
    }
    active_ = Value;
}

void TVddsController::CheckActive() const
{
    if (!active_) throw Exception("Vdds controller not active");
}

// Reads the registry afresh on each call, so a registration made meanwhile is seen by the next
// lookup. Only a missing file counts as empty; one that cannot be opened or fails the ownership
// rules raises, so that it is not mistaken for "not registered".
std::unique_ptr<TMemIniFile> TVddsController::ReadRegistry() const
{
    const std::string refused = "The programs of " + mmiIniFileName_ +
                                " are not run: the file must belong to the administrator or to you and must not be "
                                "writable by others";
    int error = 0;
    const TUniqueFd fd(OpenRegularFileForReading(mmiIniFileName_, MaxRegistryBytes, error));
    // No registry yet: no program is registered.
    if (!fd.Valid() && error == ENOENT) return std::make_unique<TMemIniFile>(mmiIniFileName_, std::string_view());
    if (!fd.Valid()) throw Exception(refused + " (" + SysErrorMessage(error) + ")");
    struct stat file {}, folder {};
    const std::string folderName = ExcludeTrailingPathDelimiter(ExtractFilePath(mmiIniFileName_));
    // The owner and mode are taken from the open descriptor that is read afterwards. Checking by
    // name would leave room for another file to take its place between check and reading.
    if (::fstat(fd.Get(), &file) != 0 || ::stat(folderName.empty() ? "." : folderName.c_str(), &folder) != 0 ||
        !RegistryTrusted(file, folder))
        throw Exception(refused);
    std::string content;
    if (const int failed = ReadAllBytes(fd.Get(), MaxRegistryBytes, content))
        throw Exception(mmiIniFileName_ + " cannot be read: " + SysErrorMessage(failed));
    return std::make_unique<TMemIniFile>(mmiIniFileName_, content);
}

void TVddsController::StartRegisteredProgram(const std::string& Program, const std::vector<std::string>& Arguments) const
{
    std::string problem;
    if (!StartTrustedProgram(Program, Arguments, "", problem)) throw Exception(problem);
}

void TVddsController::ReadSectionValues(const std::string& Section, TStrings& Values) const
{
    CheckActive();
    const std::unique_ptr<TMemIniFile> ini = ReadRegistry();
    TStringList entries;
    ini->ReadSectionValues(Section, entries);
    // Only the part after the equals sign is kept, so NAME1=Viewer adds "Viewer". Values is added
    // to, not cleared first.
    for (int i = 0; i < entries.Count(); ++i) Values.Add(entries.ValueFromIndex(i));
}

bool TVddsController::IsPvsRegistered(const std::string& Name) const
{
    TStringList programs;
    ReadSectionValues("PVS", programs);
    // Case does not matter here, but the whole name must match.
    for (int i = 0; i < programs.Count(); ++i)
        if (SameText(programs[i], Name)) return true;
    return false;
}

bool TVddsController::ReadBvsRegisterInfo(const std::string& SectionName, TBvsRegisterInfo& Info) const
{
    // An empty name is simply not found, even on an inactive controller. When the result is false,
    // Info keeps what it held before.
    if (SectionName.empty()) return false;
    CheckActive();
    const std::unique_ptr<TMemIniFile> ini = ReadRegistry();
    if (!ini->SectionExists(SectionName)) return false;
    Info.ReadFromIni(SectionName, *ini);
    return true;
}

bool TVddsController::ReadRegisterInfo(const std::string& SectionName, TPvsRegisterInfo& Info) const
{
    if (SectionName.empty()) return false;
    CheckActive();
    const std::unique_ptr<TMemIniFile> ini = ReadRegistry();
    if (!ini->SectionExists(SectionName)) return false;
    Info.ReadFromIni(SectionName, *ini);
    return true;
}

// Adds Id to the numbered index only if it is not listed yet, then lets WriteEntry fill in the
// details, so registering the same program again updates its entry without a second index line.
// All changes are made in memory and reach the disk in one write at the end.
void TVddsController::RegisterEntry(const std::string& IndexSection, const std::string& Id,
                                    const std::function<void(TCustomIniFile&)>& WriteEntry)
{
    TMemIniFile ini(mmiIniFileName_);
    TStringList index;
    ini.ReadSectionValues(IndexSection, index);
    bool listed = false;
    // Only keys beginning with NAME count, in upper or lower case; other entries of the index
    // section are passed over.
    for (int i = 0; i < index.Count() && !listed; ++i)
        listed = SameText(index.Names(i).substr(0, 4), "NAME") && SameText(index.ValueFromIndex(i), Id);
    if (!listed) {
        int n = 1;
        while (!ini.ReadString(IndexSection, Format("NAME%d", n), "").empty()) ++n;
        ini.WriteString(IndexSection, Format("NAME%d", n), Id);
    }
    WriteEntry(ini);
    // The registry names programs that every user of the machine runs: whatever the folder, only
    // root (who registers) may change it, everyone may read it.
    const std::string text = ini.Text();
    int error = 0;
    const bool written = TryWriteFileSafely(
        mmiIniFileName_,
        [&](int Fd) {
            // Setting the mode on the open file makes it exactly 0644, whatever the process's
            // umask is. The callback returns 0 or an errno value, which ends up in the exception
            // below.
            if (::fchmod(Fd, 0644) != 0) return errno;
            return WriteAllBytes(Fd, text.data(), text.size());
        },
        error);
    if (!written) throw EFCreateError::ForFile(mmiIniFileName_, SysErrorMessage(error));
}

void TVddsController::RegisterBVS(const TBvsRegisterInfo& Info, std::string& ID)
{
    CheckActive();
    if (Info.SectionName.empty()) throw Exception("Bvs ID not specified");
    RegisterEntry("BVS", Info.SectionName, [&](TCustomIniFile& Ini) { Info.WriteToIni(Ini); });
    // Assigned only after the registry was written, so a failed registration leaves the caller's
    // ID as it was.
    ID = Info.SectionName;
}

void TVddsController::RegisterPVS(const TPvsRegisterInfo& Info, std::string& ID)
{
    CheckActive();
    if (Info.SectionName.empty()) throw Exception("RegisterPVS: Pvs ID not specified");
    RegisterEntry("PVS", Info.SectionName, [&](TCustomIniFile& Ini) { Info.WriteToIni(Ini); });
    ID = Info.SectionName;
}

// The command file's name is the same for every command of one kind from this process, so an old
// file could still hold READY=1 and be taken for the new answer. Removing it first prevents that,
// and a file that does not exist is no error.
std::unique_ptr<TCustomIniFile> RecreateIniFile(const std::string& FileName)
{
    std::error_code ec;
    std::filesystem::remove(FileName, ec);
    return std::make_unique<TIniFile>(FileName);
}

// Tells a command the program never registered from one whose executable is gone, so the user
// learns whether to register the program again or to look for the missing file.
void CheckVddsCommand(const TVdssParamsCommandInfo& Info, const TBvsRegisterInfo& Program)
{
    if (Info.ProgramPath.empty())
        throw Exception(Format("There is no %s for imaging program '%s'", Info.Description, Program.SectionName));
    if (!FileExists(Info.ProgramPath))
        throw Exception(Format("%s for imaging program '%s' does not exist: %s", Info.Description, Program.SectionName,
                               Info.ProgramPath));
}

// Without a status section WaitForReady would have nowhere to look for READY, and without the id
// the parameter file would have no proper name.
void CheckVddsParamsInfo(const TVdssParamsCommandInfo& Info)
{
    if (Info.StatusSection.empty())
        throw Exception(Format("Statussection is empty for parameters '%s'", "TVdssParamsCommandInfo"));
    if (Info.ParamsFilenameId.empty())
        throw Exception(Format("ParamsFilenameID is empty for parameters '%s'", "TVdssParamsCommandInfo"));
}

void TVddsController::CleanWorkFolder() const { DeleteFilesInDir(effectiveWorkFolder_, "*.*", false); }

// Every check comes before CleanWorkFolder, so a refused command leaves the folder untouched.
// After that the previous command's files are gone, and its reply must have been read by then. The
// returned file holds the program's reply; null means the wait was cancelled.
std::unique_ptr<TCustomIniFile> TVddsController::WriteParamsFile(const TBvsRegisterInfo& Program, TVddsBvsParams& Params)
{
    CheckActive();
    Params.Validate();
    const std::unique_ptr<TVdssParamsCommandInfo> info = Params.GetCommandInfo(Program);
    CheckVddsCommand(*info, Program);
    CheckVddsParamsInfo(*info);
    CleanWorkFolder();
    const std::string fileName = IncludeTrailingPathDelimiter(effectiveWorkFolder_) +
                                 Format("%s-%s-%d.ini", info->ParamsFilenameId, ownProgramName_,
                                        static_cast<int32_t>(::getpid()));
    std::unique_ptr<TCustomIniFile> ini = RecreateIniFile(fileName);
    Params.WriteToIni(*ini);
    // The last moment to look at the file or change it: the parameters are already written and the
    // program does not run yet.
    if (OnBeforeExecute) OnBeforeExecute(*this, Params, *info, fileName);
    // The program gets the file as its one argument; no shell sees either.
    StartRegisteredProgram(info->ProgramPath, {fileName});
    if (!WaitForReady(*ini, *info)) return nullptr;
    return ini;
}

// Returns true on success and false when OnWait cancelled; a timeout or a reported error is
// thrown. Cancelling ends only the waiting, and the started program is not stopped from here.
bool TVddsController::WaitForReady(const TCustomIniFile& Ini, const TVdssParamsCommandInfo& Info)
{
    const int64_t start = Clock.TickCount();
    bool cancel = false;
    bool timedOut = false;
    const auto isTimedOut = [&] {
        // Once true the result is kept, so the check after the loop agrees with what ended it.
        // With a start at 5000 and a Timeout of 30000, the limit is reached at a tick count of
        // 35000.
        if (!timedOut) timedOut = TimeoutEnabled && Clock.TickCount() - start >= Timeout;
        return timedOut;
    };
    // READY is looked at before the time, so an answer that is already there counts even after the
    // limit. A cancel ends the loop without another look at either.
    while (!cancel && Ini.ReadInteger(Info.StatusSection, "READY", 0) != 1 && !isTimedOut()) {
        if (OnWait)
            OnWait(*this, cancel);
        else
            Clock.Sleep(VddsWaitStepMs);
    }
    if (timedOut) throw Exception(Format("%s: command timeout.", Info.CommandName));
    if (cancel) {
        if (OnCancelled) OnCancelled(*this, Info);
        return false;
    }
    // The callee may still be writing its error text after READY.
    Clock.Sleep(VddsSettleMs);
    // A missing ERRORLEVEL reads as 0 and counts as success.
    const int32_t level = Ini.ReadInteger(Info.StatusSection, "ERRORLEVEL", 0);
    if (level != 0) {
        std::string message = Format("%s: command failed with error %d.", Info.CommandName, level);
        const std::string text = Ini.ReadString(Info.StatusSection, "ERRORTEXT", "");
        if (!text.empty()) message += "\r\n\r\n" + text;
        // The handler hears of the failure before it is thrown and gets the program's bare text;
        // the exception carries the composed message as well as that text and the level.
        if (OnCommandResult) OnCommandResult(*this, Info, text, level);
        throw EVddsCommandException(message, text, level);
    }
    if (OnCommandResult) OnCommandResult(*this, Info, "", 0);
    return true;
}

void TVddsController::TransferPatientData(const TBvsRegisterInfo& Program, TVddsTransferPatientDataParams& Params,
                                          TVddsImageInfoList* Images)
{
    // Overwrites whatever the caller put there, so the file names the same program that is
    // started.
    Params.BVS = Program.SectionName;
    const std::unique_ptr<TCustomIniFile> ini = WriteParamsFile(Program, Params);
    // When no list was asked for, Images is left as it was. When one was asked for and the command
    // was cancelled, it is emptied below, so old images are not taken for the reply.
    if (Images == nullptr || !Params.MAKEMMOS) return;
    if (ini)
        ReadImageList(*ini, *Images);
    else
        Images->Clear();
}

void TVddsController::RequestImageDescriptions(const TBvsRegisterInfo& Program,
                                               TVddsImageDescriptionsRequestParams& Params, TVddsImageInfoList& Images)
{
    Params.BVS = Program.SectionName;
    const std::unique_ptr<TCustomIniFile> ini = WriteParamsFile(Program, Params);
    if (ini)
        ReadImageList(*ini, Images);
    else
        Images.Clear();
}

void TVddsController::RequestImages(const TBvsRegisterInfo& Program, TVddsImageRequestParams& Params,
                                    std::vector<std::string>& Paths)
{
    const std::unique_ptr<TCustomIniFile> ini = WriteParamsFile(Program, Params);
    Paths.clear();
    if (ini) ReadImagePaths(*ini, Paths);
}

void TVddsController::ReadImagePaths(const TCustomIniFile& Ini, std::vector<std::string>& Paths)
{
    Paths.clear();
    // Numbering starts at 1 and ends at the first missing or empty path, so a gap cuts off
    // everything after it. Callers can tell by comparing the number of paths with the number of
    // images they requested.
    for (int32_t n = 1; n <= MaxVddsImageListCount; ++n) {
        std::string path = Ini.ReadString("MMOPATH", Format("MMOID%d", n), "");
        if (path.empty()) break;
        Paths.push_back(std::move(path));
    }
}

void TVddsController::ReadImageList(const TCustomIniFile& Ini, TVddsImageInfoList& Images)
{
    Images.Clear();
    // A missing, zero or negative COUNT gives an empty list, and a COUNT of 250000 is cut to
    // 100000. An announced image without a section of its own still gets an entry, with empty
    // texts and zero values.
    const int32_t count = std::min(Ini.ReadInteger("MMOS", "COUNT", 0), MaxVddsImageListCount);
    for (int32_t n = 1; n <= count; ++n) {
        const std::string section = Format("MMO%d", n);
        TVddsImageInfo& image = Images.Add();
        image.MMOID = Ini.ReadString(section, "MMOID", "");
        image.TYPE = Ini.ReadString(section, "TYPE", "");
        image.TYPENR = Ini.ReadInteger(section, "TYPENR", 0);
        image.TEETH = Ini.ReadString(section, "TEETH", "");
        image.XRAYCOMMENT = Ini.ReadString(section, "XRAYCOMMENT", "");
        image.COMMENT = Ini.ReadString(section, "COMMENT", "");
        image.DateTime = VddsStrToDate(Ini.ReadString(section, "DATE", ""));
        // The date is the whole days and the time is the fraction: day 45000 at noon becomes
        // 45000.5. Without a date the time is dropped, so that 0 keeps meaning that no date is
        // known.
        if (image.DateTime != 0) image.DateTime += VddsStrToTime(Ini.ReadString(section, "TIME", ""));
        image.XRAYMS = VddsXrayValue(Ini, section, "XRAYMS");
        image.XRAYCURRENT = VddsXrayValue(Ini, section, "XRAYCURRENT");
        image.XRAYVOLTAGE = VddsXrayValue(Ini, section, "XRAYVOLTAGE");
    }
}

}  // namespace orbenta
