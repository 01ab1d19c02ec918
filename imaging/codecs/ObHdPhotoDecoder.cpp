// ObHdPhotoDecoder: reads one HD Photo file for the program (see HdPhotoDecoderProtocol.h).
//
// libjxr trusts the files it reads: a damaged or hostile file makes it read and write out of
// bounds, stop on an assertion or loop. It therefore runs here, in a process of its own with
// limits on its address space and processor time, so that the worst a file can do is end this
// process; the program waits for it with a timeout and kills it on an overrun. The work on the
// request itself is AnswerDecoderRequest (HdPhotoDecoderService.h), which the fuzz target runs in
// process.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "imaging/codecs/HdPhotoDecoderService.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/win/HelperLimits.h"

namespace orbenta::hdphoto {
namespace {

// Processor time for one file: far beyond what decoding the largest image takes.
constexpr rlim_t kCpuSeconds = 20;
// Address space beyond the input and the pixels: the program, its libraries and the codec's
// working rows.
constexpr uint64_t kBaseAddressSpace = uint64_t{384} << 20;

enum ExitCode { Done = 0, BadArguments = 2, CannotReadInput = 3, CannotWriteReply = 4 };

void LimitResources(uint64_t inputBytes, uint64_t outputBytes)
{
    // The input is read once, the pixels are decoded once and the codec keeps a few rows.
    LimitHelperResources(kCpuSeconds, kBaseAddressSpace + inputBytes + 2 * outputBytes);
}

// The file: the program hands it over as a memory file, which is mapped; anything else is read.
std::span<const uint8_t> ReadInput(std::vector<uint8_t>& holder)
{
    struct stat info {};
    if (fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
        if (info.st_size == 0) return {};
        void* mapped = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, STDIN_FILENO, 0);
        if (mapped != MAP_FAILED) return {static_cast<const uint8_t*>(mapped), static_cast<size_t>(info.st_size)};
    }
    uint8_t chunk[65536];
    while (true) {
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("cannot read the file");
        if (n == 0) return holder;
        holder.insert(holder.end(), chunk, chunk + n);
    }
}

bool WriteAll(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int Run(int argc, char** argv)
{
    TDecoderRequest request;
    if (!ParseDecoderRequest(argc, argv, request)) return BadArguments;
    std::vector<uint8_t> holder;
    std::span<const uint8_t> input;
    try {
        input = ReadInput(holder);
    } catch (const std::exception&) {
        return CannotReadInput;
    }
    LimitResources(input.size(), request.Decode ? static_cast<uint64_t>(request.OutputBytes) : 0);
    if (request.Decode) SetPixelBufferLimit(request.PixelLimit);

    const TDecoderOutput answer = AnswerDecoderRequest(request, input);
    const bool written = WriteAll(&answer.Reply, sizeof(answer.Reply)) &&
                         WriteAll(answer.Message.data(), answer.Message.size()) &&
                         WriteAll(answer.Rows.data(), answer.Rows.size());
    return written ? Done : CannotWriteReply;
}

}  // namespace
}  // namespace orbenta::hdphoto

int main(int argc, char** argv) { return orbenta::hdphoto::Run(argc, argv); }
