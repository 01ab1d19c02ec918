// ObHdPhotoDecoder: reads one HD Photo file for the program (see HdPhotoDecoderProtocol.h).
//
// libjxr trusts the files it reads: a damaged or hostile file makes it read and write out of
// bounds, stop on an assertion or loop. It therefore runs here, in a process of its own with
// limits on its address space and processor time, so that the worst a file can do is end this
// process; the program waits for it with a timeout and kills it on an overrun.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/codecs/HdPhotoCodec.h"
#include "imaging/codecs/HdPhotoDecoderProtocol.h"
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

bool ParseNumber(const char* text, int64_t& value)
{
    const std::string_view s(text);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc() && end == s.data() + s.size();
}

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

struct TRequest {
    bool decode = false;
    int64_t rowStep = 0;
    int64_t outputBytes = 0;
    int64_t pixelLimit = 0;
};

bool ParseRequest(int argc, char** argv, TRequest& request)
{
    if (argc == 2 && std::strcmp(argv[1], DecoderCommandProps) == 0) return true;
    request.decode = true;
    return argc == 5 && std::strcmp(argv[1], DecoderCommandDecode) == 0 && ParseNumber(argv[2], request.rowStep) &&
           ParseNumber(argv[3], request.outputBytes) && ParseNumber(argv[4], request.pixelLimit) &&
           request.rowStep > 0 && request.rowStep <= INT32_MAX && request.outputBytes >= 0 && request.pixelLimit > 0;
}

void Fail(TDecoderReply& reply, std::string& message, TDecoderOutcome outcome, const std::string& text)
{
    reply.Outcome = outcome;
    message = text.substr(0, DecoderMaxMessage);
}

int Run(int argc, char** argv)
{
    TRequest request;
    if (!ParseRequest(argc, argv, request)) return BadArguments;
    std::vector<uint8_t> holder;
    std::span<const uint8_t> input;
    try {
        input = ReadInput(holder);
    } catch (const std::exception&) {
        return CannotReadInput;
    }
    LimitResources(input.size(), request.decode ? static_cast<uint64_t>(request.outputBytes) : 0);
    if (request.decode) SetPixelBufferLimit(request.pixelLimit);

    TDecoderReply reply{};
    std::memcpy(reply.Magic, DecoderReplyMagic, sizeof(reply.Magic));
    std::string message;
    std::vector<uint8_t> rows;
    const char* failedPrefix = request.decode ? "HdPhoto Decompress failed: " : "HdGetImageProps failed: ";
    try {
        CreateCodecFactory();
        const TFileInfo info = request.decode ? DecodeRows(input.data(), input.size(), static_cast<int32_t>(request.rowStep),
                                                           static_cast<size_t>(request.outputBytes), rows)
                                              : ReadFileInfo(input.data(), input.size());
        reply.Width = info.Width;
        reply.Height = info.Height;
        reply.PixelFormat = info.PixelFormat;
        reply.ResolutionX = info.ResolutionX;
        reply.ResolutionY = info.ResolutionY;
        reply.OwnEncoder = info.OwnEncoder ? 1 : 0;
    } catch (const EImageTooLarge& e) {
        Fail(reply, message, DecoderTooLarge, e.Message);
    } catch (const Exception& e) {
        Fail(reply, message, DecoderPhotoError, e.Message);
    } catch (const std::bad_alloc&) {
        Fail(reply, message, DecoderPhotoError, failedPrefix + HdErrorText(E_OUTOFMEMORY));
    } catch (...) {
        Fail(reply, message, DecoderPhotoError, failedPrefix + HdErrorText(E_FAIL));
    }
    if (reply.Outcome != DecoderOk) rows.clear();
    reply.MessageLength = static_cast<uint32_t>(message.size());
    reply.PayloadLength = rows.size();
    const bool written = WriteAll(&reply, sizeof(reply)) && WriteAll(message.data(), message.size()) &&
                         WriteAll(rows.data(), rows.size());
    return written ? Done : CannotWriteReply;
}

}  // namespace
}  // namespace orbenta::hdphoto

int main(int argc, char** argv) { return orbenta::hdphoto::Run(argc, argv); }
