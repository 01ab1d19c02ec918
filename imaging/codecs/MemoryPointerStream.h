// A stream over memory that the caller owns and keeps alive while the stream is used.
#pragma once

#include <cstdint>

#include "platform/rtl/Streams.h"

namespace orbenta {

// Reads and overwrites the caller's bytes but never changes their size: SetSize raises
// EStreamError "TMemoryPointerStream.SetSize is not implemented", and a write stops at the end of
// the memory. Freeing the stream leaves the memory alone.
class TMemoryPointerStream : public TCustomMemoryStream {
public:
    TMemoryPointerStream(const void* Memory, int64_t Size);

    // Copies from Buffer to the position, never past the end; returns the count written.
    int64_t Write(const void* Buffer, int64_t Count) override;
    void SetSize(int64_t NewSize) override;
};

}  // namespace orbenta
