// An image file a vendor's program or daemon names, loaded without trusting the name: only a
// regular file (no link, no FIFO or device) of at most MaxAcquiredImageBytes is read, through the
// file opened once, so a file put in its place meanwhile is never read. Throws with the file's name and
// the reason.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {
class TImageData;
}

namespace orbenta::ObDrvAcqBase {

inline constexpr int64_t MaxAcquiredImageBytes = int64_t(512) << 20;

// Folder: an open folder the entry Name lies in (AT_FDCWD: Name is a path).
void LoadAcquiredImageFile(TImageData& Image, int Folder, const std::string& Name);

}  // namespace orbenta::ObDrvAcqBase
