/*
 * Stores servers, clinics and patients as nested persistent-value lists and fills them, with the
 * plain settings, from an ini file. Readers and adders name the same lists and keys, so a renamed
 * key must change in both. When a list cannot be had, readers return an empty result and adders do
 * nothing. Loading reads the whole file before it touches the settings, then adds to the lists
 * without clearing them, which is why it needs empty settings.
 */
#include "replication/ObReplicationClientConsole/ObReplicationSettings.h"

#include <unistd.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

namespace {

// Missing items are skipped, so the result can be shorter than the list's count.
std::vector<std::string> NamesOf(IPersistentValues& list)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        IntfPtr<IPersistentValue> item = list.GetItem(i);
        if (item) names.push_back(item->GetName());
    }
    return names;
}

// A time in milliseconds: a negative number reads as the default, as a text that is no number.
uint32_t ReadMilliseconds(const TCustomIniFile& ini, const char* key, uint32_t defaultValue)
{
    const int32_t value = ini.ReadInteger("General", key, static_cast<int32_t>(defaultValue));
    // Without this test -1 would turn into 4294967295 ms, a wait of almost 50 days.
    return value < 0 ? defaultValue : static_cast<uint32_t>(value);
}

}  // namespace

std::vector<TObReplicationServerEntry> TObReplicationSettings::GetServerList() const
{
    std::vector<TObReplicationServerEntry> servers;
    IntfPtr<IPersistentValues> list = GetList("ServerList");
    if (!list) return servers;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        IntfPtr<IPersistentValues> entry = list->GetValuesAt(i, false);
        // An item that holds no value list is left out, so positions in the result need not match
        // those in the stored list.
        if (!entry) continue;
        TObReplicationServerEntry server;
        server.Enabled = entry->GetBoolean("Enabled", true);
        server.Description = entry->GetString("Description", "");
        server.Host = entry->GetString("Host", "");
        // An entry stored without a port reads as 0 here; the default of 31000 belongs to the
        // configuration file and is stored with the entry when that is loaded.
        server.Port = entry->GetInteger("Port", 0);
        server.OneWayReplication = entry->GetBoolean("OneWayReplication", false);
        servers.push_back(server);
    }
    return servers;
}

void TObReplicationSettings::AddServer(const TObReplicationServerEntry& server)
{
    IntfPtr<IPersistentValues> list = GetList("ServerList");
    if (!list) return;
    // No search for an equal entry comes first, so adding the same host twice gives two servers.
    IntfPtr<IPersistentValues> entry = list->AddValuesItem();
    entry->SetBoolean("Enabled", server.Enabled);
    entry->SetString("Description", server.Description);
    entry->SetString("Host", server.Host);
    entry->SetInteger("Port", server.Port);
    entry->SetBoolean("OneWayReplication", server.OneWayReplication);
}

std::vector<std::string> TObReplicationSettings::GetDentistIds() const
{
    // The IDs are the names of the list's items; their values are not used.
    IntfPtr<IPersistentValues> list = GetList("DentistIds");
    return list ? NamesOf(*list) : std::vector<std::string>();
}

void TObReplicationSettings::AddDentistId(const std::string& dentistId)
{
    if (IntfPtr<IPersistentValues> list = GetList("DentistIds")) list->AddValues(dentistId);
}

std::vector<TClinicPatients> TObReplicationSettings::ClinicPatients(const char* listName) const
{
    // Two levels: the outer list has one value list per clinic, named by the clinic's ID, and the
    // names inside it are the patient IDs.
    std::vector<TClinicPatients> clinics;
    IntfPtr<IPersistentValues> list = GetList(listName);
    if (!list) return clinics;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        IntfPtr<IPersistentValues> clinic = list->GetValuesAt(i, false);
        if (clinic) clinics.push_back({clinic->GetName(), NamesOf(*clinic)});
    }
    return clinics;
}

void TObReplicationSettings::AddClinicPatient(const char* listName, const std::string& dentistId,
                                              const std::string& patientId)
{
    IntfPtr<IPersistentValues> list = GetList(listName);
    if (!list) return;
    // Looked up first so that a clinic's patients share one entry: adding A and then B for clinic
    // 7 gives a single list "7" with both. The names must match exactly, including case.
    IntfPtr<IPersistentValues> clinic;
    // Unsorted lists: the clinic's list is found by its name.
    for (int32_t i = 0; i < list->GetCount() && !clinic; ++i) {
        IntfPtr<IPersistentValues> entry = list->GetValuesAt(i, false);
        if (entry && entry->GetName() == dentistId) clinic = entry;
    }
    // Only a clinic's first patient gets here with nothing found.
    if (!clinic) clinic = list->AddValues(dentistId);
    clinic->AddValues(patientId);
}

std::vector<std::string> SplitListValue(const std::string& text)
{
    TStringList items;
    // "12, 15;;20" gives 12, 15 and 20.
    ExtractStrings(",;", " \t", text, items);
    std::vector<std::string> result;
    for (int i = 0; i < items.Count(); ++i) result.push_back(items[i]);
    return result;
}

namespace {

// 1 MiB, given as the limit to both the opening and the reading.
constexpr int64_t MostConfigFileBytes = 1 << 20;

// The configuration file's content, read through the descriptor that was checked: it names the
// servers the client trusts and the files of its secrets, so only its user or root may change it.
std::string ReadConfigFile(const std::string& fileName)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(fileName, MostConfigFileBytes, error);
    if (fd < 0) throw EFOpenError::ForFile(fileName, SysErrorMessage(error));
    std::string content;
    // Asking about the open descriptor and not the name means that a file swapped in under the
    // same name after the opening cannot pass on the strength of this check.
    if (OthersMayChangeFile(fd)) {
        ::close(fd);
        // The descriptor is a plain int that nothing closes by itself, so it is closed before each
        // throw.
        throw Exception(Format("The configuration file %s may be changed by other users", fileName));
    }
    error = ReadAllBytes(fd, MostConfigFileBytes, content);
    ::close(fd);
    // Tested after the close; content from a failed read is dropped and not returned in part.
    if (error != 0) throw EFOpenError::ForFile(fileName, SysErrorMessage(error));
    return content;
}

}  // namespace

void LoadSettingsFromIni(const std::string& fileName, TObReplicationSettings& settings)
{
    // A refused or unreadable file throws here, while the settings are still unchanged.
    const TMemIniFile ini(fileName, ReadConfigFile(fileName));
    const std::vector<std::string> dentistIds = SplitListValue(ini.ReadString("General", "DentistIDs", ""));
    for (const std::string& id : dentistIds) settings.AddDentistId(id);
    for (const std::string& id : dentistIds) {
        // Clinic 12 has its patients in [Dentist_12]. Only clinics named in DentistIDs are looked
        // up, so a section for another clinic has no effect.
        const std::string section = Format("Dentist_%s", id);
        for (const std::string& patient : SplitListValue(ini.ReadString(section, "ExcludedPatients", "")))
            settings.AddExcludedPatient(id, patient);
        for (const std::string& patient : SplitListValue(ini.ReadString(section, "IncludedPatients", "")))
            settings.AddIncludedPatient(id, patient);
    }
    const std::vector<std::string> servers = SplitListValue(ini.ReadString("General", "ServerList", ""));
    for (size_t i = 0; i < servers.size(); ++i) {
        // Each list item is itself a section name: "Main,Backup" reads [Main] and [Backup]. A name
        // without a section still adds an enabled server, with an empty host and port 31000.
        const std::string& section = servers[i];
        TObReplicationServerEntry server;
        server.Enabled = ini.ReadBool(section, "Enabled", true);
        // The number is the zero-based place in the list, so the second server without a
        // description becomes "Server1".
        server.Description = ini.ReadString(section, "Description", Format("Server%d", static_cast<int>(i)));
        server.Host = ini.ReadString(section, "Host", "");
        server.Port = ini.ReadInteger(section, "Port", 31000);
        server.OneWayReplication = ini.ReadBool(section, "OneWayReplication", false);
        settings.AddServer(server);
    }
    // From here on a value is stored for each key, present in the file or not. The defaults equal
    // those of the getters in the header, so change them in both places.
    settings.SetOnlyScanImagesOfChangedPatients(ini.ReadBool("General", "OnlyScanImagesOfChangedPatients", true));
    // Some keys are spelled differently in the file and in the stored settings: IgnoreMsec here is
    // kept as IgnoreMsecOfChangedDates.
    settings.SetIgnoreMsecOfChangedDates(ini.ReadBool("General", "IgnoreMsec", false));
    settings.SetReadTimeout(ReadMilliseconds(ini, "ReadTimeOut", 60000));
    settings.SetWriteTimeout(ReadMilliseconds(ini, "WriteTimeOut", 60000));
    // Read as a plain signed number: unlike the time-outs read by ReadMilliseconds, a negative
    // value is stored as given.
    settings.SetMaxErrorCount(ini.ReadInteger("General", "MaxErrorCount", 25));
    settings.SetWaitForDataTimeout(ReadMilliseconds(ini, "WaitForDataTimeOut", 300000));
    settings.SetMaxReconnectAttempts(ini.ReadInteger("General", "MaxReconnectAttempts", 5));
    settings.SetWaitForReconnectTime(ini.ReadInteger("General", "WaitForReconnectTime", 30000));
    settings.SetCaFile(ini.ReadString("General", "CaFile", ""));
    settings.SetSiteSecretFile(ini.ReadString("General", "SiteSecretFile", ""));
    settings.SetMinLogLevel(ini.ReadInteger("Logging", "MinLogLevel", 1));
    settings.SetLogReplication(ini.ReadBool("Logging", "LogReplication", true));
    settings.SetLogDatabase(ini.ReadBool("Logging", "LogDatabase", false));
}

}  // namespace orbenta
