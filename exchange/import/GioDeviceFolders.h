// The virtual folders of GIO (the desktop's virtual file systems: phones over MTP, cameras that
// the desktop has mounted, network places, the program's own resources) as device folders: every
// folder that GIO opens by a URI and that has no path in the file system. Asked after every
// registered source.
#pragma once

#include <memory>

#include "exchange/import/DeviceFolders.h"

namespace orbenta {

std::shared_ptr<IDeviceFolderSource> GioDeviceFolderSource();

// Far beyond any picture of a device; a bigger file is not read.
inline constexpr int64_t MaxDeviceFileBytes = int64_t{1} << 30;

}  // namespace orbenta
