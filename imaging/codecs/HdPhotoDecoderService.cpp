/*
 * Turns the helper's argument vector into a request and answers that request with a reply header,
 * an error text and pixel rows. Parsing checks the ranges that the later narrowing of the row step
 * relies on. Answering calls the codec and converts whatever it throws into an outcome, so the
 * lengths in the header describe the text and rows beside it.
 */
#include "imaging/codecs/HdPhotoDecoderService.h"

#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "imaging/codecs/HdPhotoCodec.h"
#include "platform/rtl/PixelAllocGate.h"

namespace orbenta::hdphoto {

namespace {

bool ParseNumber(const char* text, int64_t& value)
{
    const std::string_view s(text);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be consumed: "12" passes, while "12x" stops at the x and an empty text
    // reports an error.
    return error == std::errc() && end == s.data() + s.size();
}

void Fail(TDecoderReply& reply, std::string& message, TDecoderOutcome outcome, const std::string& text)
{
    reply.Outcome = outcome;
    // The cut keeps MessageLength within DecoderMaxMessage; a shorter text is kept whole.
    message = text.substr(0, DecoderMaxMessage);
}

}  // namespace

bool ParseDecoderRequest(int argc, char** argv, TDecoderRequest& Request)
{
    Request = {};
    if (argc == 2 && std::strcmp(argv[1], DecoderCommandProps) == 0) return true;
    Request.Decode = true;
    return argc == 5 && std::strcmp(argv[1], DecoderCommandDecode) == 0 && ParseNumber(argv[2], Request.RowStep) &&
           ParseNumber(argv[3], Request.OutputBytes) && ParseNumber(argv[4], Request.PixelLimit) &&
           Request.RowStep > 0 && Request.RowStep <= INT32_MAX && Request.OutputBytes >= 0 && Request.PixelLimit > 0;
}

TDecoderOutput AnswerDecoderRequest(const TDecoderRequest& Request, std::span<const uint8_t> File)
{
    TDecoderOutput out;
    TDecoderReply& reply = out.Reply;
    std::memcpy(reply.Magic, DecoderReplyMagic, sizeof(reply.Magic));
    std::string& message = out.Message;
    std::vector<uint8_t>& rows = out.Rows;
    const char* failedPrefix = Request.Decode ? "HdPhoto Decompress failed: " : "HdGetImageProps failed: ";
    try {
        CreateCodecFactory();
        const TFileInfo info =
            Request.Decode ? DecodeRows(File.data(), File.size(), static_cast<int32_t>(Request.RowStep),
                                        static_cast<size_t>(Request.OutputBytes), rows)
                           : ReadFileInfo(File.data(), File.size());
        // Reached only when the codec returned normally, so a failed reply keeps zeros in these
        // fields.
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
    // A decode that fails midway may have left rows behind; clearing them makes PayloadLength 0
    // for every outcome but DecoderOk.
    if (reply.Outcome != DecoderOk) rows.clear();
    reply.MessageLength = static_cast<uint32_t>(message.size());
    reply.PayloadLength = rows.size();
    return out;
}

}  // namespace orbenta::hdphoto
