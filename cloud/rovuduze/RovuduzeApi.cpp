/*
 * Turns each call into one blocking HTTPS request and its reply into a record. Calls to the
 * service build their address with AddressOf, while DownloadImage takes it from the image record;
 * in both cases HeadersFor decides from the finished address which header fields go along. The
 * status is checked before a body is used, so an error page never reaches the convertor. Address
 * and headers are built anew from the current members, so a changed host or password takes effect
 * with the next call.
 */
#include "cloud/rovuduze/RovuduzeApi.h"

#include "cloud/rovuduze/RovuduzeApiData.h"
#include "foundation/util/Base64.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

constexpr const char* SettingsPath = "/settings";
constexpr const char* OpAnalysesPath = "/ikb$rest/opAnalyses";

// Raises the reply's status line unless the status is the accepted one.
void RequireStatus(const THttpReply& Reply, long Accepted)
{
    if (Reply.Status != Accepted) throw ERovuduzeError(Reply.StatusText);
}

}  // namespace

TRovuduzeApi::TRovuduzeApi()
{
    http_.ConnectTimeoutMs = 5000;
    http_.ReadTimeoutMs = 5000;
}

TRovuduzeApi::~TRovuduzeApi() = default;

std::string TRovuduzeApi::Origin() const
{
    return "https://" + host_ + (port_ == 80 ? std::string() : ":" + std::to_string(port_));
}

std::string TRovuduzeApi::AddressOf(const std::string& Path) const { return Origin() + pathPrefix_ + Path; }

std::vector<std::string> TRovuduzeApi::HeadersFor(const std::string& Url, std::vector<std::string> Extra) const
{
    // An image address comes from the reply: the account's password goes to the service alone.
    const std::string origin = Origin();
    const bool ownOrigin = Url.compare(0, origin.size(), origin) == 0 &&
                           (Url.size() == origin.size() || Url[origin.size()] == '/' || Url[origin.size()] == '?');
    if (ownOrigin && !(userName_.empty() && password_.empty()))
        Extra.insert(Extra.begin(), "Authorization: Basic " + EncodeBase64(userName_ + ":" + password_));
    return Extra;
}

std::unique_ptr<TRovuduzeSettings> TRovuduzeApi::GetSettings()
{
    const std::string url = AddressOf(SettingsPath);
    const THttpReply reply = http_.Get(url, HeadersFor(url, {}));
    RequireStatus(reply, 200);
    auto settings = std::make_unique<TRovuduzeSettings>();
    convertor_.ReadSettings(reply.Body, *settings);
    return settings;
}

void TRovuduzeApi::UpdateSessionLanguage(const std::string& Tag)
{
    const std::string url = AddressOf(SettingsPath);
    TStringStream body(convertor_.SessionLanguageDocument(Tag));
    const THttpReply reply =
        http_.Patch(url, HeadersFor(url, {"Content-Type: application/json", "Accept: application/json"}), body);
    RequireStatus(reply, 200);
}

std::unique_ptr<TRovuduzeOpAnalysis> TRovuduzeApi::CreateOpAnalysis(const TRovuduzeOpAnalysisCreate& Request)
{
    const std::string url = AddressOf(OpAnalysesPath);
    TStringStream body(convertor_.OpAnalysisCreateDocument(Request));
    const THttpReply reply = http_.Post(
        url, HeadersFor(url, {"Content-Type: application/hal+json", "Accept: application/hal+json", "Expect:"}), body);
    RequireStatus(reply, 201);
    auto analysis = std::make_unique<TRovuduzeOpAnalysis>();
    convertor_.ReadOpAnalysis(reply.Body, *analysis);
    return analysis;
}

std::unique_ptr<TRovuduzeOpAnalysis> TRovuduzeApi::GetOpAnalysis(int32_t Id)
{
    const std::string url = AddressOf(std::string(OpAnalysesPath) + "/" + std::to_string(Id));
    const THttpReply reply = http_.Get(url, HeadersFor(url, {}));
    // Has to come before RequireStatus, which would raise for 500. Callers must be ready for a
    // null pointer.
    if (reply.Status == 500) return nullptr;
    RequireStatus(reply, 200);
    auto analysis = std::make_unique<TRovuduzeOpAnalysis>();
    convertor_.ReadOpAnalysis(reply.Body, *analysis);
    return analysis;
}

std::unique_ptr<TMemoryStream> TRovuduzeApi::DownloadImage(const TRovuduzeImage& Image, bool WithRegion)
{
    const TStringValue& address = WithRegion ? Image.urlWithRoi : Image.url;
    if (Image.IsNull || address.IsNull || address.Value.empty()) throw ERovuduzeError("The analysis has no image");
    const THttpReply reply = http_.Get(address.Value, HeadersFor(address.Value, {}));
    if (reply.Status < 200 || reply.Status > 299) throw ERovuduzeError(reply.StatusText);
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(reply.Body.data(), static_cast<int64_t>(reply.Body.size()));
    // Writing leaves the position at the end; without going back, a caller would read nothing.
    stream->Seek(0, TSeekOrigin::soBeginning);
    return stream;
}

}  // namespace orbenta
