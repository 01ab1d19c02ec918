// How the program and its HD Photo decoder helper (ObHdPhotoDecoder) talk.
//
// The program starts the helper with one of these argument vectors and the file's bytes as its
// standard input:
//   props                                         the properties of frame 0
//   decode <row step> <output bytes> <pixel limit> frame 0's pixels, for a caller buffer of
//                                                 <output bytes> with rows <row step> apart
// The helper answers on its standard output with one TDecoderReply, MessageLength bytes of error
// text and PayloadLength bytes of pixels (rows of Width pixels without padding, top row first),
// and exits with 0. Anything else (another exit, a signal, a reply of the wrong size or shape)
// tells the program that the file brought the decoder down.
#pragma once

#include <cstdint>
#include <type_traits>

namespace orbenta::hdphoto {

inline constexpr char DecoderProgramName[] = "ObHdPhotoDecoder";
inline constexpr char DecoderCommandProps[] = "props";
inline constexpr char DecoderCommandDecode[] = "decode";

enum TDecoderOutcome : uint32_t {
    DecoderOk = 0,
    DecoderPhotoError = 1,  // EHdPhotoError with the message
    DecoderTooLarge = 2,    // EImageTooLarge with the message
};

inline constexpr char DecoderReplyMagic[4] = {'O', 'B', 'H', 'D'};
inline constexpr uint32_t DecoderMaxMessage = 1024;

struct TDecoderReply {
    char Magic[4];
    uint32_t Outcome;
    uint32_t MessageLength;
    int32_t Width;
    int32_t Height;
    int32_t PixelFormat;
    float ResolutionX;  // dots per inch
    float ResolutionY;
    uint32_t OwnEncoder;
    uint32_t Reserved;
    uint64_t PayloadLength;
};
static_assert(std::is_trivially_copyable_v<TDecoderReply> && sizeof(TDecoderReply) == 48);

}  // namespace orbenta::hdphoto
