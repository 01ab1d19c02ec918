// The second process of the foundation tests that need one. Commands:
//   hold-lock <path> <owner>    takes the lock with OpenLockFile, prints "locked" or
//                               "busy:<owner text>", keeps it until standard input closes, then
//                               releases it and prints "released"
//   record-args <file> <code> [args...]
//                               writes the working folder and each argument to <file>, each
//                               followed by a zero byte, and exits with <code>
//   sleep                       waits until standard input closes
//   read-local-values <name>    prints "reading", then loads the common local values <name>
//                               (settings name "O3") again and again until standard input
//                               closes, and prints "bad=<n> reads=<n>": a read is bad unless its
//                               "Text" holds "Length" characters, all the same
//   save-local-values <name> <text>
//                               saves the common local values <name> (settings name "O3") with
//                               "Text" <text>, prints "saved" or "failed: " and why
//   copy-file <source> <target> copies with CopyFileRetry, prints "copied" or "failed"
//   make-folders <folder>       makes it with MakeFolders, prints "made" or "failed: <errno>"
//   open-settings <folder> <ini>
//                               creates the program settings manager on <folder>/<ini> and
//                               prints "opened" (a missing or read-only ini ends it with code 1)
//   write-user-log <folder> <text>
//                               appends a user-log record with <text> to "shared.log" in
//                               <folder> and prints "written"
//   store-secret <file> <text>  loads the installation's setting keys as the program does (key
//                               file in the machine-wide folder when it is group-shared and
//                               usable, else in $XDG_CONFIG_HOME), writes <text> enciphered as a
//                               database password to <file> and prints "stored"
//   read-secret <file>          the same keys; prints "secret=" and the deciphered <file>, or
//                               "refused: " and why
//   group-membership <group>    prints "member", "not-member" or "unresolved": whether the
//                               account database holds this process's user in <group>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/log/UserFileLog.h"
#include "foundation/settings/LocalSettingsMgr.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/system/FileOperations.h"
#include "foundation/system/LockFiles.h"
#include "foundation/system/SystemGroups.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/SafeFileWrite.h"

namespace {

using namespace orbenta;

void WaitForInputEnd()
{
    char c;
    while (::read(0, &c, 1) > 0) {
    }
}

// Whole, even when the line holds a zero byte (a secret deciphered with the wrong key may).
void Say(const std::string& line)
{
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int HoldLock(const std::string& path, const std::string& owner)
{
    TFileLockHandle rec;
    std::string holder;
    if (!OpenLockFile(path, owner, rec, false, true, holder)) {
        Say("busy:" + holder);
        return 1;
    }
    Say("locked");
    WaitForInputEnd();
    Say(ReleaseLockFile(rec) ? "released" : "release failed");
    return 0;
}

int RecordArgs(int argc, char** argv)
{
    std::ofstream out(argv[2], std::ios::binary);
    char folder[4096] = {};
    if (::getcwd(folder, sizeof(folder)) == nullptr) return 100;
    out << folder << '\0';
    for (int i = 4; i < argc; ++i) out << argv[i] << '\0';
    return std::atoi(argv[3]);
}

bool InputEnded()
{
    pollfd fd{0, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
}

int ReadLocalValues(const std::string& name)
{
    TLocalSettingsMgr settings("O3");
    settings.SetActive(true);
    TLocalPersistentValuesMgr values(&settings, false);
    Say("reading");
    int reads = 0, bad = 0;
    while (!InputEnded()) {
        IntfPtr<IPersistentValues> list;
        values.LoadCommon(name, list);
        const std::string text = list->GetString("Text", "");
        const bool whole = !text.empty() && static_cast<int32_t>(text.size()) == list->GetInteger("Length", -1) &&
                           text.find_first_not_of(text[0]) == std::string::npos;
        ++reads;
        if (!whole) ++bad;
    }
    Say("bad=" + std::to_string(bad) + " reads=" + std::to_string(reads));
    return 0;
}

int SaveLocalValues(const std::string& name, const std::string& text)
{
    try {
        TLocalSettingsMgr settings("O3");
        settings.SetActive(true);
        TLocalPersistentValuesMgr values(&settings, false);
        IntfPtr<IPersistentValues> list = PvFactory().CreateValues("");
        list->SetString("Text", text);
        values.SaveCommon(name, list.get());
        Say("saved");
    } catch (const std::exception& e) {
        Say(std::string("failed: ") + e.what());
    }
    return 0;
}

int CopyFile(const std::string& source, const std::string& target)
{
    Say(CopyFileRetry(source, target) ? "copied" : "failed");
    return 0;
}

int MakeFolder(const std::string& folder)
{
    const int error = MakeFolders(folder);
    Say(error == 0 ? std::string("made") : "failed: " + std::to_string(error));
    return 0;
}

int OpenSettings(const std::string& folder, const std::string& ini)
{
    TObSettingsMgr mgr(folder, ini, nullptr, folder);
    Say("opened");
    return 0;
}

int WriteUserLog(const std::string& folder, const std::string& text)
{
    TUserLogRecord record;
    record.Kind = ulkAddPatient;
    record.Text = text;
    MakeIntf<TObUserFileLogBase>(folder, "shared.log", "")->WriteRecord(record);
    Say("written");
    return 0;
}

void LoadKeysAsTheProgram()
{
    TLocalSettingsMgr settings("O3");
    settings.SetActive(true);
    const char* config = std::getenv("XDG_CONFIG_HOME");
    LoadInstallationKeys(InstallationKeyFile(settings.CommonProductDir(), config != nullptr ? config : "."));
}

int StoreSecret(const std::string& file, const std::string& text)
{
    LoadKeysAsTheProgram();
    std::ofstream(file, std::ios::binary) << EncipherSecret(TSettingKeyKind::DatabasePassword, text);
    Say("stored");
    return 0;
}

int ReadSecret(const std::string& file)
{
    LoadKeysAsTheProgram();
    std::ifstream in(file, std::ios::binary);
    const std::string stored{std::istreambuf_iterator<char>(in), {}};
    try {
        Say("secret=" + DecipherSecret(TSettingKeyKind::DatabasePassword, stored));
    } catch (const Exception& e) {
        Say(std::string("refused: ") + e.what());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "hold-lock" && argc == 4) return HoldLock(argv[2], argv[3]);
    if (command == "record-args" && argc >= 4) return RecordArgs(argc, argv);
    if (command == "read-local-values" && argc == 3) return ReadLocalValues(argv[2]);
    if (command == "save-local-values" && argc == 4) return SaveLocalValues(argv[2], argv[3]);
    if (command == "copy-file" && argc == 4) return CopyFile(argv[2], argv[3]);
    if (command == "make-folders" && argc == 3) return MakeFolder(argv[2]);
    if (command == "open-settings" && argc == 4) return OpenSettings(argv[2], argv[3]);
    if (command == "write-user-log" && argc == 4) return WriteUserLog(argv[2], argv[3]);
    if (command == "store-secret" && argc == 4) return StoreSecret(argv[2], argv[3]);
    if (command == "read-secret" && argc == 3) return ReadSecret(argv[2]);
    if (command == "group-membership" && argc == 3) {
        const TGroupMembership membership = SystemGroupMembership(argv[2]);
        Say(membership == TGroupMembership::Member      ? "member"
            : membership == TGroupMembership::NotMember ? "not-member"
                                                        : "unresolved");
        return 0;
    }
    if (command == "sleep") {
        WaitForInputEnd();
        return 0;
    }
    std::fprintf(stderr, "unknown command\n");
    return 99;
}
