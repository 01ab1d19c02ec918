// Feeds arbitrary bytes to the readers of what scanners and cameras deliver: a scanned frame of
// any shape into a DIB, and any sequence of banded-transfer messages into the data callback.
// Every input must end in an image or a refusal, never in a crash, a leak or a read past the
// data.
//
// The first byte picks the reader. Frame: colour flag, depth index, pixels per line, bytes per
// line and lines (16-bit each), then the frame's bytes. Messages: records of message (1 byte),
// offset (32-bit), length (16-bit) and up to length bytes of data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "acquisition/imagedevices/SaneDevices.h"
#include "acquisition/imagedevices/WiaManager.h"

using namespace orbenta;

namespace {

uint32_t Read(const uint8_t*& Data, size_t& Size, size_t Bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < Bytes && Size > 0; ++i, ++Data, --Size) value |= uint32_t{*Data} << (8 * i);
    return value;
}

void Frame(const uint8_t* Data, size_t Size)
{
    static constexpr int32_t Depths[] = {1, 8, 16, 12};
    TSaneFrameShape shape;
    const uint32_t flags = Read(Data, Size, 1);
    shape.Colour = (flags & 1) != 0;
    shape.Depth = Depths[(flags >> 1) & 3];
    shape.PixelsPerLine = static_cast<int32_t>(Read(Data, Size, 2));
    shape.BytesPerLine = static_cast<int32_t>(Read(Data, Size, 2));
    shape.Lines = static_cast<int32_t>(Read(Data, Size, 2));
    shape.DotsPerInch = static_cast<int32_t>(Read(Data, Size, 2));
    std::string problem;
    if (HGLOBAL dib = SaneFrameToDib(shape, Data, Size, problem)) GlobalFree(dib);
}

void Messages(const uint8_t* Data, size_t Size)
{
    TWiaDataCallback callback;
    uint64_t touched = 0;
    callback.OnData = [&](const TImageDataHeader&, const uint8_t* Image, int32_t Length) {
        for (int32_t i = 0; i < Length; ++i) touched += Image[i];
        return true;
    };
    while (Size > 0) {
        const auto message = static_cast<int32_t>(Read(Data, Size, 1) % 6);
        const auto offset = static_cast<int32_t>(Read(Data, Size, 4));
        auto length = static_cast<int32_t>(Read(Data, Size, 2));
        // The service never claims more bytes than it passes.
        std::vector<uint8_t> block(Data, Data + std::min<size_t>(Size, static_cast<size_t>(length)));
        length = static_cast<int32_t>(block.size());
        Data += block.size();
        Size -= block.size();
        callback.BandedDataCallback(message, 0, 0, offset, length, block.empty() ? nullptr : block.data());
    }
    (void)touched;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0) return 0;
    if (Data[0] % 2 == 0)
        Frame(Data + 1, Size - 1);
    else
        Messages(Data + 1, Size - 1);
    return 0;
}
