// ObReplicationClientConsole: one replication of the configured replication servers.
#include <string>
#include <vector>

#include "replication/ObReplicationClientConsole/ReplicationClientProgram.h"

int main(int argc, char** argv)
{
    return orbenta::RunReplicationClient(std::vector<std::string>(argv + 1, argv + argc));
}
