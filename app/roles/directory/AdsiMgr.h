// The directory services: a connection to the practice's LDAP directory (Active Directory or any
// LDAP server), group membership and the canonical form of a distinguished name.
//
// The connection is always protected: "ldaps://" or StartTLS, the server's certificate checked
// against the system's or the configured authorities. Credentials are sent only over it: with
// GSSAPI when configured (Kerberos, no password at all), else with a simple bind of the
// configured account, or anonymously. A connection that cannot be protected is not used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orbenta {

struct TAdsiConnectCfg {
    // The directory path after "LDAP://": "[host[:port]/]base", the base a domain
    // ("example.com") or a distinguished name ("DC=example,DC=com"); without a host the domain
    // itself is asked (its DNS name finds the domain controllers).
    std::string Path;
    // "ldaps" connects with TLS at once; otherwise StartTLS follows the connect.
    bool Ldaps = false;
    // Only for tests and closed networks: a connection without TLS, on which no password is sent.
    bool AllowUnprotected = false;
    // A file of trusted authorities; empty: the system's.
    std::string CaFile;
    // "GSSAPI" binds with the user's Kerberos ticket; empty: a simple bind.
    std::string SaslMech;
    std::string BindDn;
    std::string Password;
};

// The parts of a directory path (TAdsiConnectCfg::Path).
struct TDirectoryPath {
    std::string Host;
    int32_t Port = 0;
    std::string BaseDn;
};
TDirectoryPath ParseDirectoryPath(const std::string& Path);

// "CN=John Smith,OU=Users,DC=example,DC=com" -> "example.com/Users/John Smith"; false when
// Dn is not a distinguished name.
bool CanonicalNameOfDn(const std::string& Dn, std::string& Canonical);

class TAdsiMgr {
public:
    TAdsiMgr();
    ~TAdsiMgr();
    TAdsiMgr(const TAdsiMgr&) = delete;
    TAdsiMgr& operator=(const TAdsiMgr&) = delete;

    // Connects and binds as Cfg says; a failure is logged and leaves the manager unconnected.
    void Connect(std::unique_ptr<TAdsiConnectCfg> Cfg);
    void Disconnect();
    bool Connected() const;
    // The base the connection looks below (the container).
    std::string ContainerDn() const;
    // Why the last Connect failed; empty after a good one.
    const std::string& LastError() const { return lastError_; }

    // Whether MemberDn is a direct member of the group GroupDn (a full DN, or one relative to
    // the container). False when not connected or the group is unknown.
    bool IsUserInGroupDn(const std::string& MemberDn, const std::string& GroupDn);

    // The canonical name of an entry of the directory; false with ErrorText when it is unknown.
    bool DnToCanonical(const std::string& Dn, std::string& Canonical, std::string& ErrorText);
    // The same, showing the error.
    bool CheckDnToCanonical(const std::string& Dn, std::string& Canonical);

    // One entry found by a search: its DN, its class and its name.
    struct TFoundObject {
        std::string Dn;
        std::string ObjectClass;
        std::string Name;
    };
    // Entries below the container of Kind ("user", "group", "usergroup", "computer"; any case)
    // whose name contains Text; at most Limit.
    std::vector<TFoundObject> FindObjects(const std::string& Kind, const std::string& Text, int32_t Limit = 200);
    // The DNS names of the domains the server holds.
    std::vector<std::string> NamingDomains();

private:
    struct TLdap;
    std::unique_ptr<TAdsiConnectCfg> cfg_;
    std::unique_ptr<TLdap> ldap_;
    std::string container_;
    std::string lastError_;
};

}  // namespace orbenta
