// ObEmfToSvg: converts one enhanced metafile to SVG for the program's metafile loader.
//
// libemf2svg (and libuemf under it) trust the records they read: a damaged or hostile metafile
// makes them read out of bounds. The conversion therefore runs here, in a process of its own with
// limits on its address space and processor time, so that the worst a file can do is end this
// process; the program waits for it with a timeout and kills it on an overrun. The conversion
// itself is ConvertEmfToSvg (EmfToSvg.h), which the fuzz target runs in process.
//
// Usage: ObEmfToSvg <width> <height>, the metafile on standard input; the SVG on standard output
// and exit status 0, or no output and status 1 (not converted), 2 (bad arguments) or 3 (the input
// cannot be read).
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/ui/EmfToSvg.h"
#include "platform/win/HelperLimits.h"

namespace {

constexpr rlim_t kCpuSeconds = 20;
// The largest metafile read, and the address space beyond the input: the program, its libraries
// and the SVG text, which grows with the records.
constexpr size_t kMaxInput = size_t{256} << 20;
constexpr uint64_t kBaseAddressSpace = uint64_t{512} << 20;

bool ParseSize(const char* text, int32_t& value)
{
    const std::string_view s(text);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc() && end == s.data() + s.size() && value > 0;
}

bool ReadInput(std::vector<uint8_t>& bytes)
{
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof(chunk));
        if (got == 0) return true;
        if (got < 0 || bytes.size() + static_cast<size_t>(got) > kMaxInput) return false;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

bool WriteAll(const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int32_t width = 0;
    int32_t height = 0;
    if (argc != 3 || !ParseSize(argv[1], width) || !ParseSize(argv[2], height)) return 2;
    std::vector<uint8_t> emf;
    if (!ReadInput(emf)) return 3;
    orbenta::LimitHelperResources(kCpuSeconds, kBaseAddressSpace + 16 * uint64_t{emf.size()});
    const std::string svg = orbenta::ConvertEmfToSvg(emf, width, height);
    if (svg.empty()) return 1;
    return WriteAll(svg.data(), svg.size()) ? 0 : 1;
}
