/*
 * Allocates an image for a reader to fill and later zeroes the gap behind each row, both relying
 * on the step the allocator chose.
 */
#include "imaging/formats/ReaderImageBuffer.h"

#include <cstring>

#include "platform/rtl/Format.h"

namespace orbenta {

IntfPtr<IHvxMemoryIpp> NewReaderImageBuffer(int32_t format, int32_t width, int32_t height, const char* reader)
{
    int32_t step = 0;
    void* data = HvxIppMalloc(format, width, height, step);
    if (data == nullptr)
        throw EOutOfMemory(Format("%s: no memory for an image of %d x %d pixels", reader, width, height));
    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::Create();
    buffer->AttachRaw(data, format, TPoint{width, height}, step);
    return buffer;
}

void ClearRowPadding(IHvxMemoryIpp& buffer)
{
    const TPoint size = buffer.GetDimensions();
    const int64_t step = buffer.GetStep();
    // Widened to 64 bits before multiplying. Five pixels of 3 bytes take 15 bytes, so a step of 16
    // leaves one byte to clear.
    const int64_t rowBytes = int64_t{size.X} * IppBytes(buffer.GetPixelFormat());
    if (rowBytes >= step) return;
    auto* rows = static_cast<uint8_t*>(buffer.GetData());
    for (int64_t y = 0; y < size.Y; ++y) std::memset(rows + y * step + rowBytes, 0, static_cast<size_t>(step - rowBytes));
}

}  // namespace orbenta
