// The computer's adapters and the servers the replication drop-down offers: never this computer,
// an unresolvable host kept.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/mainwindow/ReplicationTargets.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

// The result is in network byte order, as inet_pton writes it, so it can go straight into sin_addr
// and be compared with resolved addresses. Malformed text fails the running test but does not stop
// it.
uint32_t Address(const std::string& Dotted)
{
    in_addr address{};
    EXPECT_EQ(1, inet_pton(AF_INET, Dotted.c_str(), &address)) << Dotted;
    return address.s_addr;
}

// An interface chain as the system reports it: link entries first, then the addresses.
class TInterfaceChain {
public:
    // The length of Mac becomes sll_halen, so an empty list stands for an interface without a
    // hardware address. The bytes are copied unchecked into the fixed sll_addr array, which holds
    // eight.
    void Link(const std::string& Name, std::vector<uint8_t> Mac)
    {
        sockaddr_ll& link = links_.emplace_back();
        link.sll_family = AF_PACKET;
        link.sll_halen = static_cast<unsigned char>(Mac.size());
        std::copy(Mac.begin(), Mac.end(), link.sll_addr);
        Add(Name, reinterpret_cast<sockaddr*>(&link));
    }
    void Inet(const std::string& Name, const std::string& Dotted)
    {
        sockaddr_in& inet = inets_.emplace_back();
        inet.sin_family = AF_INET;
        inet.sin_addr.s_addr = Address(Dotted);
        Add(Name, reinterpret_cast<sockaddr*>(&inet));
    }
    // Wires names and next pointers only now, when both vectors are complete; call it after the
    // last Link or Inet. The chain keeps the order of those calls, and the pointers are valid only
    // while this object lives.
    const ifaddrs* Head()
    {
        for (size_t i = 0; i < entries_.size(); ++i) {
            entries_[i].ifa_name = names_[i].data();
            entries_[i].ifa_next = i + 1 < entries_.size() ? &entries_[i + 1] : nullptr;
        }
        return entries_.empty() ? nullptr : &entries_.front();
    }

private:
    // Keeps only the pointer At, which leads into links_ or inets_. Those vectors must therefore
    // not reallocate after the first entry.
    void Add(const std::string& Name, sockaddr* At)
    {
        names_.push_back(Name);
        ifaddrs& entry = entries_.emplace_back();
        entry.ifa_addr = At;
    }
    // Stable addresses: reserved beyond what a test adds.
    std::vector<sockaddr_ll> links_ = Reserved<sockaddr_ll>();
    std::vector<sockaddr_in> inets_ = Reserved<sockaddr_in>();
    std::vector<std::string> names_ = Reserved<std::string>();
    std::vector<ifaddrs> entries_ = Reserved<ifaddrs>();
    // The room is 64 elements per vector. The largest chain here has 10 links and 4 addresses, so
    // 14 entries; a 65th link or address would move the earlier ones and leave their ifa_addr
    // pointers dangling.
    template <class T>
    static std::vector<T> Reserved()
    {
        std::vector<T> items;
        items.reserve(64);
        return items;
    }
};

TEST(LocalAdaptersTest, EveryInterfaceIsOneAdapterWithItsFirstIPv4AddressAndItsHardwareAddress)
{
    TInterfaceChain chain;
    // More adapters than one record of the other platform's buffer holds.
    for (int i = 0; i < 8; ++i)
        chain.Link("eth" + std::to_string(i), {0x00, 0x1a, 0x2b, 0x3c, 0x4d, static_cast<uint8_t>(0xe0 + i)});
    chain.Link("lo", {0, 0, 0, 0, 0, 0});
    // A link of hardware length zero, unlike lo, whose address has six zero bytes.
    chain.Link("wg0", {});
    chain.Inet("eth0", "10.0.0.5");
    chain.Inet("eth0", "10.0.0.6");
    chain.Inet("eth7", "192.0.2.7");
    chain.Inet("lo", "127.0.0.1");
    const TAdapterList adapters = AdaptersOfInterfaces(chain.Head());
    // Fourteen chain entries give ten adapters: eth0 to eth7, then lo at index 8 and wg0 at index
    // 9, in the order of their links.
    ASSERT_EQ(10u, adapters.size());
    EXPECT_EQ("eth0", adapters[0].Description);
    EXPECT_EQ("10.0.0.5", adapters[0].IpAddress);
    EXPECT_EQ("00-1A-2B-3C-4D-E0", adapters[0].MacAddress);
    // Six pairs of hex digits and five hyphens: 12 + 5 = 17.
    EXPECT_EQ(17u, adapters[0].MacAddress.size());
    EXPECT_EQ("", adapters[1].IpAddress);
    EXPECT_EQ("192.0.2.7", adapters[7].IpAddress);
    EXPECT_EQ("00-1A-2B-3C-4D-E7", adapters[7].MacAddress);
    EXPECT_EQ("127.0.0.1", adapters[8].IpAddress);
    EXPECT_EQ("", adapters[9].MacAddress);

    // Compares pointers: the search returns the element of the given list itself, not a copy.
    EXPECT_EQ(&adapters[7], FindAdapter(adapters, "192.0.2.7"));
    EXPECT_EQ(nullptr, FindAdapter(adapters, "10.0.0.6"));
    EXPECT_EQ(nullptr, FindAdapter(adapters, "0.0.0.0"));
    EXPECT_TRUE(AdaptersOfInterfaces(nullptr).empty());
}

// The kernel's own view of the interfaces (sysfs) agrees with the adapters read.
TEST(LocalAdaptersTest, TheComputersAdaptersAreTheKernelsInterfacesWithTheirHardwareAddresses)
{
    const TAdapterList adapters = GetAdapterList();
    std::map<std::string, std::string> kernel;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
        std::ifstream file(entry.path() / "address");
        std::string mac;
        file >> mac;
        // Sysfs writes lower case with colons, the adapters upper case with hyphens: 00:1a becomes
        // 00-1A. Taking unsigned char keeps toupper defined for every byte.
        std::transform(mac.begin(), mac.end(), mac.begin(), [](unsigned char c) {
            return c == ':' ? '-' : static_cast<char>(std::toupper(c));
        });
        kernel[entry.path().filename().string()] = mac;
    }
    ASSERT_EQ(kernel.size(), adapters.size());
    for (const TAdapter& adapter : adapters) {
        // Checked before the lookup below, because operator[] would insert an empty entry for an
        // unknown name.
        ASSERT_TRUE(kernel.count(adapter.Description)) << adapter.Description;
        EXPECT_EQ(kernel[adapter.Description], adapter.MacAddress) << adapter.Description;
    }
    const TAdapter* loopback = FindAdapter(adapters, "127.0.0.1");
    ASSERT_NE(nullptr, loopback);
    EXPECT_EQ("lo", loopback->Description);
}

TEST(LocalAdaptersTest, HostNamesResolveToTheirFirstIPv4AddressOrRaise)
{
    EXPECT_EQ("127.0.0.1", IpToString(ResolveHostAddress("localhost")));
    EXPECT_EQ(Address("192.0.2.7"), ResolveHostAddress("192.0.2.7"));
    EXPECT_EQ("0.0.0.0", IpToString(0));
    // The top-level domain .invalid is reserved and never resolves, so this case does not depend
    // on the network.
    for (const std::string host : {"", "gone.invalid"}) {
        try {
            ResolveHostAddress(host);
            ADD_FAILURE() << host;
        } catch (const Exception& e) {
            EXPECT_EQ("Error looking up host \"" + host + "\".", e.Message);
        }
    }
}

TEST(ReplicationTargetsTest, OwnAddressesAndLoopbackAreLeftOutAndUnresolvableHostsStay)
{
    const std::map<std::string, std::string> names = {{"self", "10.0.0.5"},  {"localhost", "127.0.0.1"},
                                                      {"branch", "10.0.0.9"}, {"lab", "192.0.2.7"},
                                                      {"docker", "172.17.0.1"}};
    // Answers without a real lookup: the table first, then text of digits and dots as an address,
    // and an exception for the rest, here gone.invalid.
    auto resolve = [&names](const std::string& Host) -> uint32_t {
        if (const auto found = names.find(Host); found != names.end()) return Address(found->second);
        if (Host.find_first_not_of("0123456789.") == std::string::npos) return Address(Host);
        throw Exception("Error looking up host");
    };
    TAdapterList own(3);
    own[0].IpAddress = "10.0.0.5";
    own[1].IpAddress = "172.17.0.1";
    const std::vector<TReplicationHost> servers = {
        {"self", 31000, "This practice"}, {"localhost", 31000, ""},        {"127.0.0.1", 31001, "Loop"},
        {"branch", 31000, "Branch"},      {"lab", 31002, ""},              {"gone.invalid", 31000, "Archive"},
        {"10.0.0.5", 31003, ""},          {"docker", 31000, "Container"}, {"198.51.100.4", 31004, ""},
    };
    const std::vector<TReplicationMenuEntry> entries = ReplicationMenuEntries(servers, own, resolve);
    std::vector<std::string> captions;
    for (const TReplicationMenuEntry& entry : entries) captions.push_back(entry.Caption);
    // The servers' order is kept. A named server shows its name alone, one without a name its host
    // and port, as in lab:31002.
    EXPECT_EQ((std::vector<std::string>{"Branch", "lab:31002", "Archive", "198.51.100.4:31004"}), captions);
    ASSERT_EQ(4u, entries.size());
    // The caption is Archive, but the entry still carries the host that did not resolve.
    EXPECT_EQ("gone.invalid", entries[2].Server.Host);
    EXPECT_EQ(31002, entries[1].Server.Port);
}

}  // namespace
}  // namespace orbenta
