// One entry of a server's list of replication servers: where it listens and how it is named.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

struct TReplicationHost {
    std::string Host;
    int32_t Port = 0;
    std::string Description;
};

}  // namespace orbenta
