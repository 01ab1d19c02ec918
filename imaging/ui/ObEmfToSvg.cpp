// ObEmfToSvg: converts one enhanced metafile to SVG for the program's metafile loader.
//
// libemf2svg (and libuemf under it) trust the records they read: a damaged or hostile metafile
// makes them read out of bounds. The conversion therefore runs here, in a process of its own with
// limits on its address space and processor time, so that the worst a file can do is end this
// process; the program waits for it with a timeout and kills it on an overrun.
//
// Usage: ObEmfToSvg <width> <height>, the metafile on standard input; the SVG on standard output
// and exit status 0, or no output and status 1 (not converted), 2 (bad arguments) or 3 (the input
// cannot be read).
#include <emf2svg.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/win/HelperLimits.h"

namespace {

constexpr rlim_t kCpuSeconds = 20;
// The largest metafile read, and the address space beyond the input: the program, its libraries
// and the SVG text, which grows with the records.
constexpr size_t kMaxInput = size_t{256} << 20;
constexpr uint64_t kBaseAddressSpace = uint64_t{512} << 20;

bool ParseSize(const char* text, double& value)
{
    const std::string_view s(text);
    int number = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), number);
    value = number;
    return error == std::errc() && end == s.data() + s.size() && number > 0;
}

bool ReadInput(std::vector<char>& bytes)
{
    char chunk[65536];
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
    generatorOptions options{};
    if (argc != 3 || !ParseSize(argv[1], options.imgWidth) || !ParseSize(argv[2], options.imgHeight)) return 2;
    std::vector<char> emf;
    if (!ReadInput(emf)) return 3;
    orbenta::LimitHelperResources(kCpuSeconds, kBaseAddressSpace + 16 * uint64_t{emf.size()});
    // No namespace prefix: the library leaks the prefix text it makes for one.
    options.nameSpace = const_cast<char*>("");
    options.emfplus = true;
    options.svgDelimiter = true;
    char* svg = nullptr;
    size_t length = 0;
    if (emf2svg(emf.data(), emf.size(), &svg, &length, &options) == 0 || svg == nullptr || length == 0) return 1;
    const bool written = WriteAll(svg, length);
    std::free(svg);
    return written ? 0 : 1;
}
