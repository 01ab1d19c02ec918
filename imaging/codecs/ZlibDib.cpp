/*
 * Packs data into a zlib stream and unpacks a zlib stream that holds a packed DIB.
 * InflatePackedDib first inflates just the fixed header, checks it and works out the total size,
 * and only then asks the caller for memory and inflates the rest straight into it. TInflater
 * carries the zlib state between these steps, so the output must be taken strictly in order.
 * Failures are raised as exceptions.
 */
#include "imaging/codecs/ZlibDib.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

class TInflater {
public:
    TInflater(const void* data, size_t count)
    {
        // zlib counts its input in a uInt, so a larger size would be cut off silently by the cast
        // below.
        if (count > std::numeric_limits<uInt>::max()) throw Exception("The zipped data is too large");
        // zlib's next_in may lack const, but inflate only reads through it. The data is not copied
        // and must outlive the inflater.
        stream_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        stream_.avail_in = static_cast<uInt>(count);
        if (inflateInit(&stream_) != Z_OK) throw Exception("zlib cannot be initialised");
    }
    ~TInflater() { inflateEnd(&stream_); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Inflates into out until it is full or the stream ends; the bytes produced. A damaged stream
    // (bad data or checksum) raises.
    size_t Fill(void* out, size_t count)
    {
        stream_.next_out = static_cast<Bytef*>(out);
        // A request beyond the uInt range is shortened, so one call may produce less than asked
        // even from a good stream; callers loop on the returned count.
        stream_.avail_out = static_cast<uInt>(std::min<size_t>(count, std::numeric_limits<uInt>::max()));
        const uInt asked = stream_.avail_out;
        const int result = inflate(&stream_, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ended_ = true;
        } else if (result == Z_BUF_ERROR) {
            // No progress: either the output is full or the input ran out before the end.
            if (stream_.avail_out != 0) throw Exception("The zipped data is truncated");
        } else if (result != Z_OK) {
            throw Exception(Format("The zipped data is damaged (%s)", stream_.msg != nullptr ? stream_.msg : "zlib error"));
        }
        return asked - stream_.avail_out;
    }
    bool Ended() const { return ended_; }

    // Inflates what is left, only to reach the end and its checksum.
    void DrainToEnd()
    {
        // The output is thrown away, so one small buffer on the stack serves any length.
        uint8_t scratch[16384];
        while (!ended_) {
            if (Fill(scratch, sizeof(scratch)) == 0 && !ended_) throw Exception("The zipped data is truncated");
        }
    }

private:
    z_stream stream_{};
    bool ended_ = false;
};

}  // namespace

std::vector<uint8_t> DeflateBest(const void* Data, size_t Count)
{
    // uLong has 32 bits on Windows even in 64-bit builds, so a size_t may not fit.
    if (Count > std::numeric_limits<uLong>::max()) throw Exception("The data is too large to zip");
    // compressBound gives the worst-case size, so incompressible data fits as well; the vector is
    // cut to the real length afterwards.
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(Count)));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    const int result =
        compress2(packed.data(), &packedSize, static_cast<const Bytef*>(Data), static_cast<uLong>(Count), Z_BEST_COMPRESSION);
    if (result != Z_OK) throw Exception(Format("zlib error %d", result));
    packed.resize(packedSize);
    return packed;
}

size_t InflatePackedDib(const void* Data, size_t Count, const std::function<uint8_t*(size_t Total)>& Allocate)
{
    TInflater inflater(Data, Count);
    TBitmapInfoHeader header{};
    size_t got = 0;
    // One call may deliver only part of the header, so the loop goes on until it is complete or
    // the stream ends.
    while (got < sizeof(header) && !inflater.Ended()) {
        got += inflater.Fill(reinterpret_cast<uint8_t*>(&header) + got, sizeof(header) - got);
    }
    if (got != sizeof(header)) throw Exception("The zipped data holds no bitmap");
    const uint16_t bits = header.biBitCount;
    // These limits come before any size arithmetic, which depends on them. A negative height is
    // allowed, as it marks a top-down DIB, but the smallest int32_t has no positive counterpart.
    if (header.biSize < sizeof(header) || header.biSize > 1024 || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == std::numeric_limits<int32_t>::min() ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) || header.biClrUsed > 256) {
        throw Exception("The zipped data holds no valid bitmap");
    }
    const int64_t height = std::abs(static_cast<int64_t>(header.biHeight));
    const int64_t rowBytes = DibWidthBytes(static_cast<int64_t>(header.biWidth) * bits);
    const int64_t rows = CheckedPixelBufferSize(rowBytes, height, 1, "Zip decoder");
    const int64_t needed = DibHeaderAndPaletteSize(&header) + rows;
    // A header whose image size exceeds the rows is kept whole (the DIB's total size counts it).
    const int64_t claimed = DibHeaderAndPaletteSize(&header) + CheckedPixelBufferSize(DibImageSize(&header), 1, 1, "Zip decoder");
    // With 40 bytes of header, no palette, 100 bytes of rows and an image size of 120, needed is
    // 140 and claimed 160, so 160 bytes are requested. A stream ending at 150 is accepted, one
    // ending at 130 raises.
    const int64_t total = std::max(needed, claimed);
    // This function never frees the block, so after a later exception it remains the business of
    // whoever supplied Allocate.
    uint8_t* dib = Allocate(static_cast<size_t>(total));
    if (dib == nullptr) throw EOutOfMemory(Format("Zip decoder: no memory for a bitmap of %d bytes", total));
    // The inflater has already passed these bytes and cannot go back, so they are copied and
    // filling resumes behind them.
    std::memcpy(dib, &header, sizeof(header));
    auto filled = static_cast<int64_t>(sizeof(header));
    while (filled < total && !inflater.Ended()) {
        const size_t n = inflater.Fill(dib + filled, static_cast<size_t>(total - filled));
        if (n == 0 && !inflater.Ended()) throw Exception("The zipped bitmap is truncated");
        filled += static_cast<int64_t>(n);
    }
    if (filled < needed) throw Exception("The zipped bitmap is truncated");
    // Filling the block may stop just short of the stream's end, where zlib compares the checksum.
    // Output beyond the total is dropped, but damage there still raises.
    inflater.DrainToEnd();
    return static_cast<size_t>(total);
}

}  // namespace orbenta
