// The console replication client's settings: which servers take part, which clinics and patients
// are replicated, the time-outs and limits of the run and what is logged. Kept as a sorted
// persistent-values list, which is how a profile stores them ("ReplicationClient" among the
// profile's common values); a configuration file (ini) can give them instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/records/ObPersistentValuesClass.h"

namespace orbenta {

// One server of the list.
struct TObReplicationServerEntry {
    bool Enabled = true;
    std::string Description;
    std::string Host;
    int32_t Port = 0;
    bool OneWayReplication = false;
};

// Patient IDs per clinic ID.
struct TClinicPatients {
    std::string DentistId;
    std::vector<std::string> PatientIds;
};

class TObReplicationSettings : public TObSortedPersistentValuesClass {
public:
    explicit TObReplicationSettings(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TObReplicationSettings> Create() { return CreateNew<TObReplicationSettings>(false); }

    std::vector<TObReplicationServerEntry> GetServerList() const;
    void AddServer(const TObReplicationServerEntry& server);
    std::vector<std::string> GetDentistIds() const;
    void AddDentistId(const std::string& dentistId);
    std::vector<TClinicPatients> GetExcludedPatients() const { return ClinicPatients("ExcludedPatients"); }
    void AddExcludedPatient(const std::string& dentistId, const std::string& patientId)
    {
        AddClinicPatient("ExcludedPatients", dentistId, patientId);
    }
    std::vector<TClinicPatients> GetIncludedPatients() const { return ClinicPatients("IncludedPatients"); }
    void AddIncludedPatient(const std::string& dentistId, const std::string& patientId)
    {
        AddClinicPatient("IncludedPatients", dentistId, patientId);
    }

    bool GetOnlyScanImagesOfChangedPatients() const { return GetBool("OnlyScanImagesOfChangedPatients", true); }
    void SetOnlyScanImagesOfChangedPatients(bool v) { SetBool("OnlyScanImagesOfChangedPatients", v); }
    bool GetIgnoreMsecOfChangedDates() const { return GetBool("IgnoreMsecOfChangedDates", false); }
    void SetIgnoreMsecOfChangedDates(bool v) { SetBool("IgnoreMsecOfChangedDates", v); }
    uint32_t GetWaitForDataTimeout() const { return GetCard("WaitForDataTimeout", 300000); }
    void SetWaitForDataTimeout(uint32_t v) { SetCard("WaitForDataTimeout", v); }
    uint32_t GetReadTimeout() const { return GetCard("ReadTimeout", 60000); }
    void SetReadTimeout(uint32_t v) { SetCard("ReadTimeout", v); }
    uint32_t GetWriteTimeout() const { return GetCard("WriteTimeout", 60000); }
    void SetWriteTimeout(uint32_t v) { SetCard("WriteTimeout", v); }
    int32_t GetMaxErrorCount() const { return GetInt("MaxErrorCount", 25); }
    void SetMaxErrorCount(int32_t v) { SetInt("MaxErrorCount", v); }
    int32_t GetMaxReconnectAttempts() const { return GetInt("MaxReconnectAttempts", 5); }
    void SetMaxReconnectAttempts(int32_t v) { SetInt("MaxReconnectAttempts", v); }
    int32_t GetWaitForReconnectTime() const { return GetInt("WaitForReconnectTime", 30000); }
    void SetWaitForReconnectTime(int32_t v) { SetInt("WaitForReconnectTime", v); }
    int32_t GetMinLogLevel() const { return GetInt("MinLogLevel", 1); }
    void SetMinLogLevel(int32_t v) { SetInt("MinLogLevel", v); }
    bool GetLogReplication() const { return GetBool("LogReplication", true); }
    void SetLogReplication(bool v) { SetBool("LogReplication", v); }
    bool GetLogDatabase() const { return GetBool("LogDatabase", false); }
    void SetLogDatabase(bool v) { SetBool("LogDatabase", v); }
    // Empty: the default folder applies.
    std::string GetLogDir() const { return GetStr("LogDir"); }
    void SetLogDir(const std::string& v) { SetStr("LogDir", v); }
    // The site's TLS: the CA certificates the servers' certificates are checked against, and the
    // file that holds the site secret.
    std::string GetCaFile() const { return GetStr("CaFile"); }
    void SetCaFile(const std::string& v) { SetStr("CaFile", v); }
    std::string GetSiteSecretFile() const { return GetStr("SiteSecretFile"); }
    void SetSiteSecretFile(const std::string& v) { SetStr("SiteSecretFile", v); }

private:
    std::vector<TClinicPatients> ClinicPatients(const char* listName) const;
    void AddClinicPatient(const char* listName, const std::string& dentistId, const std::string& patientId);
};

// The items of a list value: separated by "," or ";", blanks and tabs skipped at the start of an
// item, empty items dropped, quotes keeping separators inside an item.
std::vector<std::string> SplitListValue(const std::string& text);

// Fills the (empty) settings from a configuration file: [General] DentistIDs with a section
// "Dentist_<id>" per clinic (ExcludedPatients, IncludedPatients), [General] ServerList with one
// section per server (Enabled, Description, Host, Port, OneWayReplication), then the [General]
// and [Logging] keys. A number that is no integer reads as the key's default.
// The file is read once, through a descriptor; one that others than its user or root may change
// (another user's, or writable by its group or all) is refused with Exception.
void LoadSettingsFromIni(const std::string& fileName, TObReplicationSettings& settings);

}  // namespace orbenta
