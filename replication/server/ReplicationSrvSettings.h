// The settings of one replication server instance: a persistent-values list kept in the file
// "OrbentaServer.dat" of the instance's own state folder, which its caller names (a daemon's state
// folder, a test's private folder); never beside the program. A missing key reads as its default.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/PersistentValuesClass.h"

namespace orbenta {

// "ObReplicationServer" for the default instance, else "ObReplicationServer_<instance>".
std::string ServerSettingsName(const std::string& instanceName);

// An instance name: letters, digits and underscore, not starting with a digit (the empty name is
// the default instance and is not checked here). It becomes part of file, service and unit names.
bool IsValidInstanceName(const std::string& name);

// The settings folder of an instance below the folder that holds all instances' settings:
// "<root>/<ServerSettingsName(instance)>"; its log folder is "Logs" in it.
std::string InstanceSettingsFolder(const std::string& root, const std::string& instanceName);

class TReplicationSrvSettings : public TPersistentValuesClass {
public:
    // The file of the settings in a state folder.
    static constexpr const char* FileName = "OrbentaServer.dat";

    // On an empty list; Load fills it.
    TReplicationSrvSettings();

    // Reads the file of folder; a missing file gives all defaults. A file that cannot be read raises.
    void Load(const std::string& folder);
    // Replaces the file of folder as a whole (the folder is made when missing).
    void Save(const std::string& folder);

    int32_t GetPort();
    void SetPort(int32_t value);
    int32_t GetWaitForDataTimeOut();
    void SetWaitForDataTimeOut(int32_t value);
    int32_t GetReadTimeOut();
    void SetReadTimeOut(int32_t value);
    int32_t GetWriteTimeOut();
    void SetWriteTimeOut(int32_t value);
    std::string GetObServerFolder();
    void SetObServerFolder(const std::string& value);
    std::string GetLogDirectory();
    void SetLogDirectory(const std::string& value);
    int32_t GetMinLogLevel();
    void SetMinLogLevel(int32_t value);
    bool GetLogReplication();
    void SetLogReplication(bool value);
    bool GetLogDatabase();
    void SetLogDatabase(bool value);
    bool GetLogOrbentaServer();
    void SetLogOrbentaServer(bool value);

    // Where and how the server listens: the address (empty: all), the most clients at once, the
    // time a new client has for the TLS handshake, its site proof and registration, and the
    // server's certificate chain and key (PEM files).
    std::string GetAddress();
    void SetAddress(const std::string& value);
    int32_t GetMaxConnections();
    void SetMaxConnections(int32_t value);
    int32_t GetHandshakeTimeOut();
    void SetHandshakeTimeOut(int32_t value);
    std::string GetCertificateFile();
    void SetCertificateFile(const std::string& value);
    std::string GetKeyFile();
    void SetKeyFile(const std::string& value);
    // The file that holds the site's secret (readable by the service only); clients prove with
    // it that they belong to the site.
    std::string GetSiteSecretFile();
    void SetSiteSecretFile(const std::string& value);
};

}  // namespace orbenta
