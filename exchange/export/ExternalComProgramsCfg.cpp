/*
 * Keeps the link settings of the outside communication program and finds that program while it
 * runs. The settings are stored per computer or centrally: the subclass picks the group, and Load
 * can carry the local values over to the central store. FindExquiseProcess gives the process ID
 * from which FindExquiseDataFolder derives the data folder, by looking through the files that
 * process holds open under /proc.
 */
#include "exchange/export/ExternalComProgramsCfg.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/system/Processes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr const char* ExtSettingsName = "ext";
constexpr const char* SecExquise = "ExquiseLink";
// The data folder is recognised by this file being open in the process.
constexpr const char* ExquiseDataFile = "NetUse.dat";

// Raises without a settings manager, so neither loading nor saving passes over it silently.
std::unique_ptr<TCustomIniFile> OpenExtStorage(int32_t Group)
{
    if (ObSettingsMgr == nullptr) throw Exception("The link settings cannot be opened: no settings manager");
    return ObSettingsMgr->OpenDbIni(ExtSettingsName, Group);
}

// Takes the error as an argument, so errno is read right at the failed call.
[[noreturn]] void ThrowExquiseConnect(int Error)
{
    throw Exception(std::string("Failed to connect to Exquise process: ") + std::strerror(Error));
}

// The target of an open descriptor's link; empty when it went meanwhile.
std::string DescriptorTarget(const std::string& Link)
{
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(Link.c_str(), target.data(), target.size());
    // readlink cuts a long target without saying so; a completely filled buffer may be such a cut
    // and counts as no target.
    if (length <= 0 || size_t(length) >= target.size()) return {};
    target.resize(size_t(length));
    return target;
}

// Needs a slash right before the name and ignores case: "/data/netuse.dat" fits,
// "/data/OldNetUse.dat" does not. The length test comes first because it keeps the index in range.
bool EndsWithDataFile(const std::string& Path)
{
    const std::string name = ExquiseDataFile;
    return Path.size() > name.size() && Path[Path.size() - name.size() - 1] == '/' &&
           SameText(std::string_view(Path).substr(Path.size() - name.size()), name);
}

}  // namespace

// SectionFound tells "never stored" from "stored with default values", which the values alone
// cannot show.
void TExternalComProgramsCfg::LoadFromIni(const TCustomIniFile& Ini, bool& SectionFound)
{
    SectionFound = Ini.SectionExists(SecExquise);
    ExtMailEnabled = Ini.ReadBool(SecExquise, "ExtMailEnabled", false);
    DataFolder = Ini.ReadString(SecExquise, "DataFolder", "");
}

void TExternalComProgramsCfg::SaveToIni(TCustomIniFile& Ini) const
{
    Ini.WriteBool(SecExquise, "ExtMailEnabled", ExtMailEnabled);
    Ini.WriteString(SecExquise, "DataFolder", DataFolder);
}

void TExternalComProgramsCfg::Load(bool Migrate)
{
    bool found = false;
    LoadFromStorage(found);
    // Migration runs only for central settings whose section does not exist yet.
    if (!Migrate || !central_ || found) return;
    TLocalExternalComProgramsCfg local;
    bool localFound = false;
    local.LoadFromStorage(localFound);
    // Carries the values in memory through SaveToIni and LoadFromIni, so a setting added to both
    // is migrated too.
    TMemIniFile transfer{std::string(), std::string_view()};
    local.SaveToIni(transfer);
    LoadFromIni(transfer, found);
    // Also done when the local store had no section: the defaults are then written, and the next
    // Load finds a section and does not migrate again.
    SaveToStorage();
}

void TExternalComProgramsCfg::LoadFrom(int32_t Group, bool& SectionFound)
{
    const std::unique_ptr<TCustomIniFile> ini = OpenExtStorage(Group);
    LoadFromIni(*ini, SectionFound);
}

void TExternalComProgramsCfg::SaveTo(int32_t Group) const
{
    const std::unique_ptr<TCustomIniFile> ini = OpenExtStorage(Group);
    SaveToIni(*ini);
    ini->UpdateFile();
}

void TLocalExternalComProgramsCfg::LoadFromStorage(bool& SectionFound) { LoadFrom(GROUP_OBINI_DEFCOMPUTER, SectionFound); }
void TLocalExternalComProgramsCfg::SaveToStorage() { SaveTo(GROUP_OBINI_DEFCOMPUTER); }
void TCentralExternalComProgramsCfg::LoadFromStorage(bool& SectionFound) { LoadFrom(GROUP_OBINI_DEFGLOBAL, SectionFound); }
void TCentralExternalComProgramsCfg::SaveToStorage() { SaveTo(GROUP_OBINI_DEFGLOBAL); }

std::unique_ptr<TExternalComProgramsCfg> CreateExternalComProgramsCfg(bool Central)
{
    if (Central) return std::make_unique<TCentralExternalComProgramsCfg>();
    return std::make_unique<TLocalExternalComProgramsCfg>();
}

// ProcessId is overwritten in any case; 0 means that no process was found.
bool FindExquiseProcess(uint32_t& ProcessId)
{
    ProcessId = FindProgramProcess("Exquise.exe", true, false, false);
    return ProcessId != 0;
}

// Raises when the process is gone or closed to us; an empty result means that it does not have the
// data file open.
std::string FindExquiseDataFolder(uint32_t ProcessId)
{
    const std::string process = "/proc/" + std::to_string(ProcessId);
    struct stat owner {};
    if (::stat(process.c_str(), &owner) != 0) ThrowExquiseConnect(errno);
    // Another user's program is not ours to look into, even where the system would let us.
    if (owner.st_uid != ::getuid()) ThrowExquiseConnect(EACCES);
    const std::string descriptors = process + "/fd";
    DIR* folder = ::opendir(descriptors.c_str());
    if (folder == nullptr) ThrowExquiseConnect(errno);
    std::string found;
    while (const dirent* entry = ::readdir(folder)) {
        // Skips "." and ".."; descriptor entries are numbers.
        if (entry->d_name[0] == '.') continue;
        // Reading a descriptor's link never waits on what it names (a pipe, say).
        const std::string target = DescriptorTarget(descriptors + "/" + entry->d_name);
        if (EndsWithDataFile(target)) {
            // Cuts off the name and its slash: "/data/NetUse.dat" has 16 characters, 16 - 10 - 1
            // leaves 5, "/data".
            found = target.substr(0, target.size() - std::strlen(ExquiseDataFile) - 1);
            break;
        }
    }
    ::closedir(folder);
    return found;
}

}  // namespace orbenta
