/*
 * Turns secrets into marked stored texts and back, with one cipher key for each kind of secret. At
 * start LoadProgramInstallationKeys finds or makes the installation's key file, and
 * LoadSettingKeys puts its keys into a table that the whole process shares under one lock. Sealing
 * takes the key from that table, or the built-in one when the table has none. Opening goes by the
 * marks at the front of the stored text, which tell the key and the cipher. The keys must
 * therefore be loaded before the first secret is read or stored.
 */
#include "foundation/settings/SettingKeys.h"

#include <fcntl.h>
#include <openssl/sha.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "foundation/base/HvxApp.h"
#include "foundation/settings/SettingCrypt.h"
#include "foundation/util/Base64.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta {

namespace {

struct TKeyEntry {
    TSettingKeyKind Kind;
    const char* IniName;
    const char* Default;
};

// Indexed directly by the number of the kind, so the entries must stand in the order of
// TSettingKeyKind. IniName is the key's name in the key file and Default opens secrets already
// stored without "~", so changing either cuts existing installations off from their secrets.
constexpr std::array<TKeyEntry, 9> KeyTable{{
    {TSettingKeyKind::MailAndProxy, "MailAndProxy", "{5B7E3A90-C2D4-4F61-8E0B-7A93D1C6F284}"},
    {TSettingKeyKind::DatabasePassword, "DatabasePassword", "{0E6C2F87-9B41-4D3A-A5E2-61F8C04B7D19}"},
    {TSettingKeyKind::DirectoryPlugins, "DirectoryPlugins", "{A3D95C12-6E7B-4F08-9C41-2B8E5F7D0A63}"},
    {TSettingKeyKind::SiteSecret, "SiteSecret", "{7C1F4E29-D86A-4B35-A0E7-94B2C5F13D68}"},
    {TSettingKeyKind::ThreeShape, "Threeshape", "{72D9B0E5-1F6C-4A3B-9D84-E6C1A5F0B328}"},
    {TSettingKeyKind::SecondOpinion, "SecondOpinion", "{E0A4C7D2-93B1-4D8E-A6F5-2C0E8B9147D3}"},
    {TSettingKeyKind::InferenceApiKey, "RovuduzeInference", "{C8E25B1F-6A09-4D73-B2E4-9F1D7C3A8056}"},
    {TSettingKeyKind::Rovuduze, "Rovuduze", "{A3F61C08-D7E2-4B95-8C1A-0F4E9D2B6C75}"},
    {TSettingKeyKind::Cameras, "Cameras", "{4E8B2D71-0C95-4A6F-B3E2-7D1F9A5C0B48}"},
}};

// A local static is made on first use, so the lock and the table below also work when called from
// the initialisation of another static object.
std::mutex& KeysLock()
{
    static std::mutex lock;
    return lock;
}

// Holds the loaded keys by kind, an empty text meaning that none is loaded. Callers must hold
// KeysLock while they use the returned reference.
std::array<std::string, KeyTable.size()>& Overrides()
{
    static std::array<std::string, KeyTable.size()> overrides;
    return overrides;
}

bool IsGuidKey(const std::string& Text)
{
    if (Text.size() != 38 || Text.front() != '{' || Text.back() != '}') return false;
    for (size_t i = 1; i < 37; ++i) {
        // With "{" at 0 and eight digits at 1 to 8, the first dash is at 9; groups of four digits
        // put the others at 14, 19 and 24, and the last twelve digits fill 25 to 36.
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? Text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(Text[i]))) return false;
    }
    return true;
}

// Both marks are part of the stored data: with other characters here, secrets already stored would
// be taken for another form.
constexpr char InstallationMark = '~';
constexpr char SealedMark = '!';
constexpr const char* KeyFileName = "SettingKeys.ini";
// A file of CA certificates is some kilobytes; far more is not one.
constexpr int64_t MaxCaFileBytes = 4 << 20;

// The loaded installation key of Kind; empty without one.
std::string InstallationKey(TSettingKeyKind Kind)
{
    // The key is copied out, so that no caller enciphers while holding the lock or keeps a
    // reference that a later load changes.
    std::lock_guard guard(KeysLock());
    return Overrides()[static_cast<size_t>(Kind)];
}

// A new key in GUID form from the system's random source.
std::string RandomGuidKey()
{
    uint8_t bytes[16];
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on until all 16 are there.
    for (size_t got = 0; got < sizeof bytes;) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Exception("No random numbers for a new setting key");
        got += static_cast<size_t>(n);
    }
    // 32 digits, four dashes and two braces make the 38 characters IsGuidKey asks for, and one
    // more holds the closing zero.
    char text[39];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
                  bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// Makes the key file whole or not at all: written beside it, then linked to its name, which
// fails when another process made it first (that one's keys then count).
void MakeKeyFile(const std::string& FileName)
{
    std::string content = "[SettingKeys]\r\n";
    for (const TKeyEntry& entry : KeyTable) content += std::string(entry.IniName) + "=" + RandomGuidKey() + "\r\n";
    const std::string folder = std::filesystem::path(FileName).parent_path().string();
    const mode_t mode = IsGroupSharedFolder(folder) ? 0640 : 0600;
    const std::string temp = FileName + "." + std::to_string(::getpid()) + ".new";
    // O_EXCL and O_NOFOLLOW make the open fail when the name is taken, even by a link, so no
    // existing file is written to. The file starts out readable by its owner alone.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw EFCreateError::ForFile(temp, SysErrorMessage(errno));
    // The mode is set separately because the one given to open is reduced by the process's umask,
    // which could take away the group's right to read.
    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (error == 0) error = WriteAllBytes(fd, content.data(), content.size());
    // The content must be on disk before the file gets its final name, or a crash could leave a
    // key file with keys missing.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    // Unlike rename, link never replaces an existing file. EEXIST counts as success: the caller
    // then reads the keys of the process that was first.
    if (error == 0 && ::link(temp.c_str(), FileName.c_str()) != 0 && errno != EEXIST) error = errno;
    ::unlink(temp.c_str());
    if (error != 0) throw EFCreateError::ForFile(FileName, SysErrorMessage(error));
}

}  // namespace

std::string EncipherSecret(TSettingKeyKind Kind, std::string_view Text)
{
    if (Text.empty()) return {};
    const std::string key = InstallationKey(Kind);
    if (key.empty()) return SealedMark + SealSettingString(KeyTable[static_cast<size_t>(Kind)].Default, Text);
    // The braces matter: they give the two characters "!~", while parentheses would read '!' as
    // the count 33 and give 33 times "~".
    return std::string{SealedMark, InstallationMark} + SealSettingString(key, Text);
}

std::string DecipherSecret(TSettingKeyKind Kind, std::string_view Stored)
{
    // The sealed forms are tested first, since "~" means sealed with the installation's key after
    // "!" but the older cipher when it stands alone.
    if (!Stored.empty() && Stored.front() == SealedMark) {
        Stored.remove_prefix(1);
        if (Stored.empty() || Stored.front() != InstallationMark)
            return OpenSealedSettingString(KeyTable[static_cast<size_t>(Kind)].Default, Stored);
        const std::string key = InstallationKey(Kind);
        // A missing key gives an empty text without an error, while a loaded key that does not fit
        // raises ESettingStringFormat.
        return key.empty() ? std::string() : OpenSealedSettingString(key, Stored.substr(1));
    }
    if (!Stored.empty() && Stored.front() == InstallationMark) {
        const std::string key = InstallationKey(Kind);
        // Without the installation's key the secret cannot be read: it stays unknown (empty).
        return key.empty() ? std::string() : DecryptSettingString(key, Stored.substr(1));
    }
    return DecryptSettingString(KeyTable[static_cast<size_t>(Kind)].Default, Stored);
}

std::string SecretDestination(const std::vector<std::string>& Parts, const std::string& CaFile)
{
    // For example, "ab" and "c" give "2:ab;1:c;", while "a" and "bc" give "1:a;2:bc;". The text is
    // covered by the seal, so any change to its form makes the secrets sealed so far unreadable.
    std::string destination;
    // Each part with its length, so that no two lists of parts give the same text.
    for (const std::string& part : Parts) destination += std::to_string(part.size()) + ":" + part + ";";
    if (CaFile.empty()) return destination + "ca:none";
    int error = 0;
    std::string content;
    const int fd = OpenRegularFileForReading(CaFile, MaxCaFileBytes, error);
    if (fd >= 0) {
        error = ReadAllBytes(fd, MaxCaFileBytes, content);
        ::close(fd);
    }
    // The path takes the digest's place, so a secret sealed while the file was unreadable no
    // longer opens once it can be read.
    if (fd < 0 || error != 0) return destination + "ca:unreadable:" + CaFile;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest);
    return destination + "ca:" + EncodeBase64(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string ServiceSecretDestination(const std::string& Host, int32_t Port, const std::string& CaFile)
{
    // The leading word keeps these destinations apart from lists of parts that start otherwise:
    // host "pacs" with port 443 and no CA file gives "7:service;4:pacs;3:443;ca:none".
    return SecretDestination({"service", Host, std::to_string(Port)}, CaFile);
}

std::string EncipherSecretFor(TSettingKeyKind Kind, std::string_view Text, std::string_view Destination)
{
    if (Text.empty()) return {};
    const std::string key = InstallationKey(Kind);
    if (key.empty()) return SealedMark + SealSettingString(KeyTable[static_cast<size_t>(Kind)].Default, Text, Destination);
    return std::string{SealedMark, InstallationMark} + SealSettingString(key, Text, Destination);
}

std::string DecipherSecretFor(TSettingKeyKind Kind, std::string_view Stored, std::string_view Destination)
{
    if (Stored.empty()) return {};
    // Only the mark is tested here. A text from EncipherSecret passes, but then fails at the tag,
    // because it was sealed without the destination.
    if (Stored.front() != SealedMark)
        throw ESettingStringFormat("The stored secret was stored without the server it is for and must be entered again.");
    Stored.remove_prefix(1);
    if (Stored.empty() || Stored.front() != InstallationMark)
        return OpenSealedSettingString(KeyTable[static_cast<size_t>(Kind)].Default, Stored, Destination);
    const std::string key = InstallationKey(Kind);
    return key.empty() ? std::string() : OpenSealedSettingString(key, Stored.substr(1), Destination);
}

std::string InstallationKeyFile(const std::string& CommonFolder, const std::string& UserConfigFolder)
{
    // MakeKeyFile asks IsGroupSharedFolder about the folder again to choose the file's mode, so
    // the place and the rights follow from the same test.
    const std::string folder = IsGroupSharedFolder(CommonFolder) ? CommonFolder : UserConfigFolder;
    return folder + "/" + KeyFileName;
}

void LoadInstallationKeys(const std::string& FileName)
{
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is missing still counts as
    // present and no key file is made in its place.
    if (!std::filesystem::exists(std::filesystem::symlink_status(FileName, ec))) MakeKeyFile(FileName);
    LoadSettingKeys(TMemIniFile(FileName));
}

void LoadProgramInstallationKeys(const std::string& CommonFolder)
{
    const std::string userFolder = SystemFolderPath(TSystemFolder::UserConfig) + "/Orbenta";
    try {
        const std::string file = InstallationKeyFile(CommonFolder, userFolder);
        // The folder must exist first, as MakeKeyFile creates its temporary file in it.
        if (const int error = MakeFolders(std::filesystem::path(file).parent_path().string()); error != 0)
            throw Exception(SysErrorMessage(error));
        LoadInstallationKeys(file);
    } catch (const Exception& e) {
        CoreLogMessage("The setting keys of this installation cannot be loaded: " + e.Message, 0, 1);
    }
}

std::string SettingKey(TSettingKeyKind Kind)
{
    const size_t index = static_cast<size_t>(Kind);
    // The table is read directly, since InstallationKey takes the same lock and a std::mutex must
    // not be locked twice by one thread.
    std::lock_guard guard(KeysLock());
    return Overrides()[index].empty() ? std::string(KeyTable[index].Default) : Overrides()[index];
}

void LoadSettingKeys(const TCustomIniFile& Ini)
{
    // Starts with empty texts, so a kind that the file lacks, or whose value is refused, goes back
    // to its built-in key even if an earlier load had set one.
    std::array<std::string, KeyTable.size()> loaded;
    for (size_t i = 0; i < KeyTable.size(); ++i) {
        const std::string value = Ini.ReadString("SettingKeys", KeyTable[i].IniName, "");
        if (value.empty()) continue;
        if (IsGuidKey(value)) {
            loaded[i] = value;
        } else {
            CoreLogMessage(std::string("Ignoring the setting key '") + KeyTable[i].IniName +
                               "' of section [SettingKeys]: not a key in GUID form",
                           0, 1);
        }
    }
    // The lock is taken only for the exchange: reading and logging happen outside it, and other
    // threads see either the old set of keys or the new one.
    std::lock_guard guard(KeysLock());
    Overrides() = loaded;
}

}  // namespace orbenta
