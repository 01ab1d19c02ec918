/*
 * Collects who and where the program runs from system calls, the environment and an installable
 * directory query. TSessionData::Refresh takes a snapshot of these facts into its fields, which
 * the getters then return; only the client's address is resolved later, on request. The directory
 * query is shared by the whole program behind a mutex, and one installed after a Refresh shows up
 * in the fields only at the next Refresh.
 */
#include "foundation/system/SessionData.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/system/Processes.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

std::mutex& QueryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Use it only while holding QueryMutex, as both callers do.
TDirectoryQuery& InstalledQuery()
{
    static TDirectoryQuery query;
    return query;
}

TDirectoryInfo QueryDirectory()
{
    TDirectoryQuery query;
    {
        std::lock_guard lock(QueryMutex());
        // Copied under the lock but called after its release, so a slow query blocks nobody and
        // may itself call SetDirectoryQuery without a deadlock.
        query = InstalledQuery();
    }
    return query ? query() : TDirectoryInfo{};
}

std::string EnvironmentText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The client's address of an SSH session ("address port ..."), or empty.
std::string SshClientAddress()
{
    for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT"}) {
        const std::string value = Trim(EnvironmentText(name));
        // Without a blank, find gives npos and the whole value is taken.
        if (!value.empty()) return value.substr(0, value.find(' '));
    }
    return {};
}

bool IsRemoteSession()
{
    return !SshClientAddress().empty() || !EnvironmentText("XRDP_SESSION").empty();
}

// The domain of a local account is the computer itself, as the system reports it on Windows.
std::string AccountDomain(const std::string& computer)
{
    char buffer[256] = {};
    // One byte less than the zeroed buffer keeps the text terminated. Linux reports an unset
    // domain as "(none)", which counts as no domain here.
    if (::getdomainname(buffer, sizeof(buffer) - 1) == 0) {
        const std::string domain = buffer;
        if (!domain.empty() && domain != "(none)") return domain;
    }
    return computer;
}

std::string FirstAddressOf(const std::string& host)
{
    if (host.empty()) return {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps getaddrinfo from listing each address once per type. The lookup
    // may wait for a name server.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return {};
    char text[INET6_ADDRSTRLEN] = {};
    std::string result;
    // The numeric form turns the address into text without a reverse lookup, for IPv4 and IPv6
    // alike.
    if (::getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof(text), nullptr, 0, NI_NUMERICHOST) == 0)
        result = text;
    ::freeaddrinfo(found);
    return result;
}

}  // namespace

std::string SystemUserName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing entry is reported as success with found left null, hence both tests. The name lies
    // in buffer and is copied into the result before buffer goes.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return IntToStr(::geteuid());
}

std::string SystemComputerName()
{
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof(buffer) - 1) != 0) return {};
    const std::string host = buffer;
    // "pc7.lan" gives "pc7"; a name without a dot is kept whole.
    return host.substr(0, host.find('.'));
}

std::string NonLoopbackIpAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::string result;
    for (const ifaddrs* entry = list; entry && result.empty(); entry = entry->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before its family is
        // read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text))) result = text;
    }
    ::freeifaddrs(list);
    return result;
}

TDirectoryQuery SetDirectoryQuery(TDirectoryQuery Query)
{
    std::lock_guard lock(QueryMutex());
    // After the swap the parameter holds the former query, which the caller can keep to put back
    // later.
    std::swap(InstalledQuery(), Query);
    return Query;
}

std::string TSessionData::GetClientIpAddress()
{
    // Resolved at most once while it succeeds; an empty result is not remembered, so a failed
    // lookup is tried again at the next call.
    if (ClientIpAddress.empty() && IsRdp) ClientIpAddress = FirstAddressOf(ClientName);
    return ClientIpAddress;
}

uint32_t TSessionData::GetSessionId() const
{
    return CurrentSessionId();
}

void TSessionData::Refresh()
{
    UserName = SystemUserName();
    ComputerName = SystemComputerName();
    // Needs the ComputerName set just above, which stands in when the system has no domain.
    DomainName = AccountDomain(ComputerName);
    IpAddress = NonLoopbackIpAddress();

    // An SSH session counts as remote too, not only xrdp.
    IsRdp = IsRemoteSession();
    LogGeneral(IsRdp ? "Running in RDP session" : "Not running in RDP session", llInfo);
    LogGeneral(Format("Session ID: %u", GetSessionId()), llInfo);

    ClientName = SshClientAddress();
    if (!ClientName.empty())
        LogGeneral("Remote client of the SSH session: " + ClientName, llInfo);
    else if (IsRdp)
        LogGeneral("Remote desktop session without a client name", llInfo);
    // The cached address belonged to the former ClientName; clearing it makes the next request
    // resolve the new one.
    ClientIpAddress.clear();

    const TDirectoryInfo directory = QueryDirectory();
    InDomainFlag = directory.InDomain;
    // Outside a domain the directory names are blanked, so nothing from an earlier Refresh stays
    // behind.
    DomainDnsName = InDomainFlag ? directory.DomainDnsName : std::string();
    ComputerDn = InDomainFlag ? directory.ComputerDn : std::string();
    UserDn = InDomainFlag ? directory.UserDn : std::string();
}

}  // namespace orbenta
