// The computer's network adapters and the IPv4 address of a host name: what the replication menu
// needs to recognise this computer among the replication servers.
#pragma once

#include <ifaddrs.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Object.h"

namespace orbenta {

class TAdapter : public TObject {
public:
    // The interface's name (the system keeps no other description), at most 132 characters.
    std::string Description;
    // The adapter's first IPv4 address, dotted; empty when it has none.
    std::string IpAddress;
    // The hardware address as upper-case hexadecimal byte pairs joined by "-"; empty without one.
    std::string MacAddress;
};

// In the order the system reports the interfaces.
using TAdapterList = std::vector<TAdapter>;

// The adapters of the computer. Raises Exception "Error %d getting adapters info" (the system's
// error number) when the system cannot list them, and "Error computing memory size for adapter
// info" when it reports none.
TAdapterList GetAdapterList();
// The adapters of an interface chain as the system reports it (what GetAdapterList reads).
TAdapterList AdaptersOfInterfaces(const ifaddrs* List);

// The first IPv4 address of a host name or dotted address, in network byte order. Raises
// Exception "Error looking up host \"<name>\"." when there is none.
uint32_t ResolveHostAddress(const std::string& HostName);
// The dotted form of an IPv4 address in network byte order.
std::string IpToString(uint32_t Address);

// The first adapter whose IpAddress equals IpAddress ignoring case; none when there is none.
const TAdapter* FindAdapter(const TAdapterList& List, const std::string& IpAddress);

}  // namespace orbenta
