// Feeds arbitrary bytes as an HD Photo file to the decoder helper's work, in process, as the
// program asks it: the properties first, then the pixels for a buffer of exactly the size they
// give. Every input must end in a reply, never in a crash, a leak or a hang; a decoded reply holds
// the rows the properties promised.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/HdPhotoCodec.h"
#include "imaging/codecs/HdPhotoDecoderService.h"
#include "platform/rtl/PixelAllocGate.h"

using namespace orbenta;
using namespace orbenta::hdphoto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    const TDecoderOutput props = AnswerDecoderRequest(TDecoderRequest{}, file);
    if (props.Reply.Outcome != DecoderOk) return 0;
    const TDecoderReply& info = props.Reply;
    const int64_t rowBytes = int64_t{info.Width} * BytesPerPixel(info.PixelFormat);
    if (rowBytes <= 0 || rowBytes > INT32_MAX || info.Height <= 0) return 0;
    TDecoderRequest decode;
    decode.Decode = true;
    decode.RowStep = rowBytes;
    decode.OutputBytes = rowBytes * info.Height;
    decode.PixelLimit = PixelBufferLimit();
    const TDecoderOutput pixels = AnswerDecoderRequest(decode, file);
    const bool decoded = pixels.Reply.Outcome == DecoderOk;
    if (decoded && pixels.Rows.size() != static_cast<size_t>(decode.OutputBytes)) __builtin_trap();
    return 0;
}
