// The site's secret, which every replication program of a site shares, read from its file.
#pragma once

#include <string>

namespace orbenta {

// The whole file without a final line end, at most 4096 bytes; the file must be a regular one
// that only its owner, this process's user or root, may change. Raises "Cannot read the site
// secret file %s: %s" (also for an empty file).
std::string ReadSiteSecretFile(const std::string& fileName);

}  // namespace orbenta
