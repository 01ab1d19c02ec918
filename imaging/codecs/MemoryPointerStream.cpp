#include "imaging/codecs/MemoryPointerStream.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

TMemoryPointerStream::TMemoryPointerStream(const void* Memory, int64_t Size)
{
    SetPointer(const_cast<void*>(Memory), Size);
    position_ = 0;
}

int64_t TMemoryPointerStream::Write(const void* Buffer, int64_t Count)
{
    // A position before the start (a seek may put it there) or past the end writes nothing.
    if (Count <= 0 || position_ < 0 || position_ >= Size()) return 0;
    const int64_t n = std::min(Count, Size() - position_);
    std::memcpy(static_cast<uint8_t*>(Memory()) + position_, Buffer, static_cast<size_t>(n));
    position_ += n;
    return n;
}

void TMemoryPointerStream::SetSize(int64_t /*NewSize*/)
{
    throw EStreamError(Format("%s.SetSize is not implemented", ClassName()));
}

}  // namespace orbenta
