// Who and where the program runs: the user, the computer, its address, a remote client in front
// of the user, the directory identities and a location id an installation assigns. Log records,
// lock owners and workstation settings name the workstation through it.
#pragma once

#include <string>

namespace orbenta {

// Declared without an identity: it is handed out as a plain interface, never queried for.
// Read from any thread once collected; Refresh and SetLocationId run on the main thread.
struct ISessionData {
    virtual ~ISessionData() = default;
    // Empty outside a remote session; resolved from the client name on first request.
    virtual std::string GetClientIpAddress() = 0;
    virtual std::string GetClientName() = 0;
    virtual std::string GetIpAddress() = 0;
    virtual std::string GetDomainName() = 0;
    virtual bool IsRdpSession() = 0;
    virtual std::string GetComputerName() = 0;
    virtual std::string GetUserName() = 0;
    virtual std::string GetLocationId() = 0;
    virtual void SetLocationId(const std::string& Text) = 0;
    // The directory forms while in a domain, else the plain names.
    virtual std::string GetEffectiveDomainName() = 0;
    virtual std::string GetEffectiveComputerName() = 0;
    virtual std::string GetEffectiveUserName() = 0;
    virtual void Refresh() = 0;
};

}  // namespace orbenta
