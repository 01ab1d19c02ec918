/*
 * Folds the system's interface chain into one adapter per interface name. getifaddrs reports an
 * interface once per address, so the packet entry brings the hardware address and an AF_INET entry
 * the IPv4 one, both into the same adapter. Addresses stay in network byte order between
 * ResolveHostAddress and IpToString, whose dotted text is the form FindAdapter compares.
 */
#include "app/mainwindow/LocalAdapters.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr size_t MaxDescription = 132;

// Bytes 0x02, 0x0A give "02-0A"; a length of 0 gives an empty text.
std::string HardwareAddress(const sockaddr_ll& Link)
{
    std::string text;
    // The reported length may exceed the eight bytes sll_addr holds, so the smaller bound keeps
    // the loop inside the array.
    const size_t length = std::min<size_t>(Link.sll_halen, sizeof Link.sll_addr);
    for (size_t i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", Link.sll_addr[i]);
        if (i > 0) text += '-';
        text += pair;
    }
    return text;
}

}  // namespace

TAdapterList AdaptersOfInterfaces(const ifaddrs* List)
{
    TAdapterList adapters;
    for (const ifaddrs* entry = List; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr) continue;
        const std::string name = std::string(entry->ifa_name).substr(0, MaxDescription);
        // The name is cut before the search, so later entries of a long-named interface still find
        // their adapter.
        auto adapter = std::find_if(adapters.begin(), adapters.end(),
                                    [&name](const TAdapter& known) { return known.Description == name; });
        if (adapter == adapters.end()) {
            adapters.emplace_back();
            // Growing the vector invalidates its iterators, so the new element's is taken afresh.
            adapter = std::prev(adapters.end());
            adapter->Description = name;
        }
        // Tested after the adapter is added: an interface without any address is still listed,
        // with empty texts.
        if (entry->ifa_addr == nullptr) continue;
        if (entry->ifa_addr->sa_family == AF_INET && adapter->IpAddress.empty())
            adapter->IpAddress = IpToString(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        else if (entry->ifa_addr->sa_family == AF_PACKET && adapter->MacAddress.empty())
            adapter->MacAddress = HardwareAddress(*reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr));
    }
    return adapters;
}

TAdapterList GetAdapterList()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) throw Exception(Format("Error %d getting adapters info", errno));
    // Frees the chain on the throw below too; the adapters hold their own strings and outlive it.
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owned(list, &freeifaddrs);
    TAdapterList adapters = AdaptersOfInterfaces(list);
    if (adapters.empty()) throw Exception("Error computing memory size for adapter info");
    return adapters;
}

uint32_t ResolveHostAddress(const std::string& HostName)
{
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (HostName.empty() || getaddrinfo(HostName.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        throw Exception(Format("Error looking up host \"%s\".", HostName));
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
    return reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
}

std::string IpToString(uint32_t Address)
{
    in_addr address{};
    address.s_addr = Address;
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &address, text, sizeof text);
}

// The result points into List and is valid only while that list lives unchanged.
const TAdapter* FindAdapter(const TAdapterList& List, const std::string& IpAddress)
{
    for (const TAdapter& adapter : List)
        if (SameText(adapter.IpAddress, IpAddress)) return &adapter;
    return nullptr;
}

}  // namespace orbenta
