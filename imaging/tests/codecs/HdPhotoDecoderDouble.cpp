// A stand-in for the HD Photo decoder helper that misbehaves as the environment variable
// OB_HDPHOTO_DOUBLE asks, so that the tests can show the program survives every way the real
// helper could fail on a hostile file.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/codecs/HdPhotoDecoderProtocol.h"

namespace {

using namespace orbenta::hdphoto;

void WriteAll(const void* data, size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, p, size);
        if (n <= 0) std::exit(3);
        p += n;
        size -= static_cast<size_t>(n);
    }
}

TDecoderReply Reply(int32_t width, int32_t height, uint64_t payload)
{
    TDecoderReply reply{};
    std::memcpy(reply.Magic, DecoderReplyMagic, sizeof(reply.Magic));
    reply.Width = width;
    reply.Height = height;
    reply.PixelFormat = 1;  // 16-bit gray
    reply.PayloadLength = payload;
    return reply;
}

}  // namespace

int main()
{
    const char* mode = std::getenv("OB_HDPHOTO_DOUBLE");
    const std::string m = mode != nullptr ? mode : "";
    if (m == "abort") std::abort();
    if (m == "hang") {
        while (true) pause();
    }
    if (m == "garbage") {  // text where the reply belongs
        const std::string text(300, 'x');
        WriteAll(text.data(), text.size());
        return 0;
    }
    if (m == "exit-1") return 1;
    if (m == "claim-huge") {  // a reply announcing a terabyte of pixels, then nothing
        const TDecoderReply reply = Reply(1 << 20, 1 << 19, uint64_t{1} << 40);
        WriteAll(&reply, sizeof(reply));
        return 0;
    }
    if (m == "claim-wider") {  // a well-formed reply for an image wider than the caller's rows
        const TDecoderReply reply = Reply(64, 2, 256);
        WriteAll(&reply, sizeof(reply));
        const std::vector<char> rows(256, 'p');
        WriteAll(rows.data(), rows.size());
        return 0;
    }
    if (m == "flood") {  // a reply followed by endless pixels
        const TDecoderReply reply = Reply(8, 8, 128);
        WriteAll(&reply, sizeof(reply));
        static const char block[65536] = {};
        while (true) WriteAll(block, sizeof(block));
    }
    return 2;
}
