// The console replication client's run: lock, command line, settings (a configuration file or
// the profile's stored ones), one replication of the configured servers, the summary. One run per
// user at a time (a lock file in the user's run-time folder).
#pragma once

#include <string>
#include <vector>

namespace orbenta {

// The arguments without the program's name; the exit code: 0 after a run without fatal error,
// else 1. SIGINT, SIGTERM and SIGHUP end the run at its next check point.
int RunReplicationClient(const std::vector<std::string>& arguments);

}  // namespace orbenta
