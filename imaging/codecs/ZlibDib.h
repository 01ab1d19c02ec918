// zlib streams of packed DIBs: the "Zip" form of stored images and image cores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace orbenta {

// A zlib stream (with header) of Count bytes at the best compression (level 9). Raises Exception
// with zlib's status when zlib fails.
std::vector<uint8_t> DeflateBest(const void* Data, size_t Count);

// Inflates a zlib stream that holds a packed DIB. The DIB's info header is inflated and checked
// first (size 40 to 1024, width above 0, height not 0, bit count 1, 4, 8, 16, 24 or 32, at most
// 256 colours, rows within the pixel buffer limit), then Allocate is asked once for the DIB's
// total size (header, colour table and rows, or more when the header's image size says so) and
// the DIB is inflated into it. The stream must hold at least header, table and rows and must end
// with a valid checksum. Raises Exception naming what is wrong; Allocate's memory is then the
// caller's to release. Returns the total size.
size_t InflatePackedDib(const void* Data, size_t Count, const std::function<uint8_t*(size_t Total)>& Allocate);

}  // namespace orbenta
