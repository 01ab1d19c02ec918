// The session facts of the running program (TSessionData) and the system's own user and computer
// names that audit lines and lock owners use.
//
// Sources here: the user from the password database (never an environment variable), the
// computer from the host name, an address from the network interfaces that is not a loopback one,
// a remote client from the SSH or xrdp environment of the session, the directory identities from
// a query the application core installs (none by default, so the computer counts as outside a
// domain).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/base/HvxClasses.h"
#include "foundation/system/SessionMgrIntf.h"

namespace orbenta {

// The login name of the process's effective user; its number in decimal when the password
// database has no entry.
std::string SystemUserName();
// The host name up to its first "." (the computer's own name, not its DNS domain).
std::string SystemComputerName();
// The first IPv4 address of an interface that is up and not a loopback one, dotted decimal;
// empty when there is none.
std::string NonLoopbackIpAddress();

// What the directory says about this computer and user (GetAdSiteInfo of the application core).
struct TDirectoryInfo {
    bool InDomain = false;
    std::string DomainDnsName;
    std::string ComputerDn;
    std::string UserDn;
};
using TDirectoryQuery = std::function<TDirectoryInfo()>;
// Installs the query (an empty one restores the default: not in a domain) and returns the one
// installed before.
TDirectoryQuery SetDirectoryQuery(TDirectoryQuery Query);

// Not reference counted: its owner (the application core) frees it.
class TSessionData : public TUnknownObject, public ISessionData {
public:
    // Collects nothing yet: call Refresh.
    TSessionData() = default;

    std::string GetClientIpAddress() override;
    std::string GetClientName() override { return ClientName; }
    std::string GetIpAddress() override { return IpAddress; }
    std::string GetDomainName() override { return DomainName; }
    bool IsRdpSession() override { return IsRdp; }
    std::string GetComputerName() override { return ComputerName; }
    std::string GetUserName() override { return UserName; }
    std::string GetLocationId() override { return LocationId; }
    void SetLocationId(const std::string& Text) override { LocationId = Text; }
    std::string GetEffectiveDomainName() override { return InDomainFlag ? DomainDnsName : DomainName; }
    std::string GetEffectiveComputerName() override { return InDomainFlag ? ComputerDn : ComputerName; }
    std::string GetEffectiveUserName() override { return InDomainFlag ? UserDn : UserName; }
    // Collects every fact again (all but LocationId) and logs what it found (general category).
    void Refresh() override;

    std::string GetUserDn() const { return UserDn; }
    bool InDomain() const { return InDomainFlag; }
    // The login session of the process (CurrentSessionId); 0 when the system tells none.
    uint32_t GetSessionId() const;
    void SetClientName(const std::string& Text) { ClientName = Text; }
    void SetComputerName(const std::string& Text) { ComputerName = Text; }
    void SetUserName(const std::string& Text) { UserName = Text; }

private:
    bool IsRdp = false;
    bool InDomainFlag = false;
    std::string DomainName;
    std::string UserName;
    std::string ComputerName;
    std::string IpAddress;
    std::string ClientName;
    std::string ClientIpAddress;
    std::string LocationId;
    std::string UserDn;
    std::string ComputerDn;
    std::string DomainDnsName;
};

}  // namespace orbenta
