// The servers the replication drop-down offers: never this computer, an unresolvable host kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwindow/ReplicationTargets.h"

namespace orbenta {
namespace {

TEST(ReplicationTargetsTest, OwnAddressesAndLoopbackAreLeftOutAndUnresolvableHostsStay)
{
    const std::map<std::string, std::string> names = {{"self", "10.0.0.5"},  {"localhost", "127.0.0.1"},
                                                      {"branch", "10.0.0.9"}, {"lab", "192.0.2.7"},
                                                      {"docker", "172.17.0.1"}};
    auto resolve = [&names](const std::string& Host) -> std::optional<std::string> {
        if (const auto found = names.find(Host); found != names.end()) return found->second;
        if (Host.find_first_not_of("0123456789.") == std::string::npos) return Host;
        return std::nullopt;
    };
    const std::vector<std::string> own = {"127.0.0.1", "10.0.0.5", "172.17.0.1"};
    const std::vector<TReplicationServer> servers = {
        {"self", 31000, "This practice"}, {"localhost", 31000, ""},        {"127.0.0.1", 31001, "Loop"},
        {"branch", 31000, "Branch"},      {"lab", 31002, ""},              {"gone.invalid", 31000, "Archive"},
        {"10.0.0.5", 31003, ""},          {"docker", 31000, "Container"}, {"198.51.100.4", 31004, ""},
    };
    const std::vector<TReplicationMenuEntry> entries = ReplicationMenuEntries(servers, own, resolve);
    std::vector<std::string> captions;
    for (const TReplicationMenuEntry& entry : entries) captions.push_back(entry.Caption);
    EXPECT_EQ((std::vector<std::string>{"Branch", "lab:31002", "Archive", "198.51.100.4:31004"}), captions);
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ("gone.invalid", entries[2].Server.Host);
    EXPECT_EQ(31002, entries[1].Server.Port);
}

TEST(ReplicationTargetsTest, TheComputersOwnLoopbackIsSeenAndResolved)
{
    const std::vector<std::string> own = OwnIPv4Addresses();
    EXPECT_NE(own.end(), std::find(own.begin(), own.end(), "127.0.0.1"));
    EXPECT_EQ(std::optional<std::string>("127.0.0.1"), ResolveIPv4("localhost"));
    EXPECT_EQ(std::optional<std::string>("192.0.2.7"), ResolveIPv4("192.0.2.7"));
    EXPECT_EQ(std::nullopt, ResolveIPv4(""));
}

}  // namespace
}  // namespace orbenta
