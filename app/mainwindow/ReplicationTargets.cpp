#include "app/mainwindow/ReplicationTargets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

std::string Dotted(const in_addr& Address)
{
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &Address, text, sizeof text) != nullptr ? std::string(text) : std::string();
}

}  // namespace

std::vector<std::string> OwnIPv4Addresses()
{
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return addresses;
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owned(list, &freeifaddrs);
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        const std::string dotted = Dotted(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr);
        if (!dotted.empty()) addresses.push_back(dotted);
    }
    return addresses;
}

std::optional<std::string> ResolveIPv4(const std::string& Host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (Host.empty() || getaddrinfo(Host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
    const std::string dotted = Dotted(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
    if (dotted.empty()) return std::nullopt;
    return dotted;
}

std::vector<TReplicationMenuEntry> ReplicationMenuEntries(
    const std::vector<TReplicationServer>& Servers, const std::vector<std::string>& OwnAddresses,
    const std::function<std::optional<std::string>(const std::string& Host)>& Resolve)
{
    std::vector<TReplicationMenuEntry> entries;
    for (const TReplicationServer& server : Servers) {
        if (const std::optional<std::string> address = Resolve(server.Host)) {
            if (*address == "127.0.0.1" ||
                std::find(OwnAddresses.begin(), OwnAddresses.end(), *address) != OwnAddresses.end())
                continue;
        }
        const std::string caption =
            server.Description.empty() ? Format("%s:%d", server.Host, server.Port) : server.Description;
        entries.push_back({server, caption});
    }
    return entries;
}

}  // namespace orbenta
