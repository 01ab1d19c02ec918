/*
 * Sends an image to the inference service as a multipart form and turns the JSON reply into a
 * result object. AnalyzeCaries builds on PostCaries, which returns the status, hands back the body
 * and leaves the status line or failure text in lastStatusText_. AnalyzeCaries reads that member
 * straight afterwards, so exchanges on one object must not overlap.
 */
#include "cloud/inference/RovuduzeInferenceApi.h"

#include "cloud/secondopinion/SoAmazonMultiPartFormDataStream.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

TRovuduzeInferenceApi::TRovuduzeInferenceApi() { SetBaseUrl(RovuduzeInferenceDefaultUrl); }

TRovuduzeInferenceApi::~TRovuduzeInferenceApi() = default;

void TRovuduzeInferenceApi::SetBaseUrl(const std::string& Value)
{
    // The empty check must come first, since back() on an empty string is undefined. Only one
    // slash goes: "host/api//" becomes "host/api/".
    baseUrl_ = !Value.empty() && Value.back() == '/' ? Value.substr(0, Value.size() - 1) : Value;
}

std::string TRovuduzeInferenceApi::MakeUrl(const std::string& Path) const
{
    if (!Path.empty() && Path.front() == '/') return baseUrl_ + Path;
    return baseUrl_ + "/" + Path;
}

void TRovuduzeInferenceApi::Log(const std::string& Text) const
{
    if (OnLog)
        OnLog(Text);
    else
        LogLink(Text, llInfo);
}

int TRovuduzeInferenceApi::PostCaries(const void* Image, size_t Size, std::string& Reply)
{
    if (Image == nullptr)
        throw Exception(Format("Cannot send image to %s, because image is not assigned", RovuduzeInferenceServiceName));
    TSoAmazonMultiPartFormDataStream body;
    TSoAmazonFormDataField& model = body.AddFormField("modelName", "demo");
    model.ContentType = "text/plain";
    model.ContentTransfer = "quoted-printable";
    // The body reads the caller's bytes where they lie; nothing writes to them.
    TPointerStream imageBytes(const_cast<void*>(Image), static_cast<int64_t>(Size));
    TSoAmazonFormDataField& image = body.AddFormField("image", "", "image.jpg", "image/pjpeg");
    // The field keeps a pointer to the local stream, so the body may be sent only while this call
    // runs.
    image.FieldStream = &imageBytes;
    image.ContentTransfer = "binary";

    const std::vector<std::string> headers{"Accept: application/json", "ApiKey: " + ApiKey,
                                           "Content-Type: " + body.RequestContentType(), "Expect:"};
    int status = 0;
    lastStatusText_.clear();
    try {
        THttpReply reply = http_.Post(MakeUrl("/caries"), headers, body);
        status = static_cast<int>(reply.Status);
        // Copied, not moved, because the next line may still need the text as a substitute for an
        // empty body.
        lastStatusText_ = reply.StatusText;
        Reply = reply.Body.empty() ? reply.StatusText : std::move(reply.Body);
    } catch (const EHttpRequestError& error) {
        lastStatusText_ = error.what();
        Reply = error.what();
    }
    Log(Format("Response code: %d", status));
    Log(Format("Response: %s", Reply));
    return status;
}

std::unique_ptr<TRovuduzeInferenceCariesResult> TRovuduzeInferenceApi::AnalyzeCaries(const void* Image, size_t Size)
{
    std::string reply;
    const int status = PostCaries(Image, Size, reply);
    // A network failure arrives here with status 0 and takes the same path, and so does any other
    // success code such as 201.
    if (status != 200) throw Exception(lastStatusText_);
    // Made on the first reply with status 200, then reused by later calls.
    if (!convertor_) convertor_ = std::make_unique<TRovuduzeInferenceJsonConvertor>();
    auto result = std::make_unique<TRovuduzeInferenceCariesResult>();
    convertor_->ReadCariesResult(reply, *result);
    return result;
}

}  // namespace orbenta
