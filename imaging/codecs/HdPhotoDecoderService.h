// The HD Photo decoder helper's work on one request (HdPhotoDecoderProtocol.h), apart from its
// process set-up, so that the helper program "ObHdPhotoDecoder" and the fuzz target over it run
// the same code. Like the codec under it, this runs only where a damaged file may end the process
// (the helper, or under the fuzzer).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/codecs/HdPhotoDecoderProtocol.h"

namespace orbenta::hdphoto {

// A request of the program: the properties of frame 0, or its pixels for a caller buffer of
// OutputBytes bytes with rows RowStep bytes apart and pixels allowed up to PixelLimit bytes.
struct TDecoderRequest {
    bool Decode = false;
    int64_t RowStep = 0;
    int64_t OutputBytes = 0;
    int64_t PixelLimit = 0;
};

// The request of the helper's argument vector; false for any other vector.
bool ParseDecoderRequest(int argc, char** argv, TDecoderRequest& Request);

// The answer, which the helper writes to its standard output in this order.
struct TDecoderOutput {
    TDecoderReply Reply{};
    std::string Message;        // Reply.MessageLength bytes
    std::vector<uint8_t> Rows;  // Reply.PayloadLength bytes
};

// The answer to the request over the file's bytes. A file the codec refuses gives a reply with
// that outcome, never an exception. The caller has set the pixel limit of the request.
TDecoderOutput AnswerDecoderRequest(const TDecoderRequest& Request, std::span<const uint8_t> File);

}  // namespace orbenta::hdphoto
