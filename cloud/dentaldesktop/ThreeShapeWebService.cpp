/*
 * Calls the web service over HTTPS and turns its replies into objects the caller owns. In each
 * call Url and Headers build the request, http_ sends it, and the status is checked before
 * anything reads the body as a result. Host, Port, PathPrefix and the credentials are read anew
 * for every request, so a change takes effect with the next call. The XML itself is left to
 * convertor_.
 */
#include "cloud/dentaldesktop/ThreeShapeWebService.h"

#include "cloud/dentaldesktop/ThreeShapeXmlConvertor.h"
#include "foundation/net/CurlSupport.h"
#include "foundation/util/Base64.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

constexpr size_t MinUserNameLength = 6;
constexpr size_t MinPasswordLength = 12;

// Every byte but the unreserved characters of a URI as "%" and two hexadecimal digits.
std::string QueryValueEncoded(const std::string& Value)
{
    InitCurlOnce();
    // The text is allocated by curl and must go back through curl's own free function, hence the
    // deleter. An id "a b&c" becomes "a%20b%26c", so it cannot end the parameter or start another.
    std::unique_ptr<char, decltype(Curl().Free)> escaped(
        Curl().EasyEscape(nullptr, Value.data(), static_cast<int>(Value.size())), Curl().Free);
    if (!escaped) throw Exception("Out of memory");
    return escaped.get();
}

// A reply with another status than 200 fails with its status line.
void CheckReplyStatus(const THttpReply& Reply)
{
    if (Reply.Status != 200) throw EHttpRequestError(Reply.StatusText);
}

// As CheckReplyStatus, the message followed by the service's account of the failure.
void CheckReplyStatusWithFault(const THttpReply& Reply)
{
    if (Reply.Status != 200) throw EHttpRequestError(ThreeShapeHttpErrorText(Reply.StatusText, Reply.Body));
}

}  // namespace

void TThreeShapeWebServiceDateTime::SetDateTime(TDateTime Value, bool Utc)
{
    // With every field 0, IsEmpty() is true and the XML writer leaves the element out.
    if (Value == 0) {
        *this = TThreeShapeWebServiceDateTime{};
        return;
    }
    uint16_t milliseconds = 0;
    DecodeDateTime(Value, Year, Month, Day, Hour, Minute, Second, milliseconds);
    IsUtc = Utc;
}

TThreeShapeWebService::TThreeShapeWebService(const std::string& ProgramName, const std::string& ProgramVersion)
    : userAgent_(ProgramName + "/" + ProgramVersion), convertor_(std::make_unique<TThreeShapeXmlConvertor>())
{
    http_.ConnectTimeoutMs = 5000;
    http_.ReadTimeoutMs = 5000;
}

// Defined here, where TThreeShapeXmlConvertor is complete, as the unique_ptr member needs it for
// deletion.
TThreeShapeWebService::~TThreeShapeWebService() = default;

void TThreeShapeWebService::SetCaFile(const std::string& CaFile) { http_.CaFile = CaFile; }

void TThreeShapeWebService::SetUserName(const std::string& Text)
{
    // The length counts bytes, so a non-ASCII letter in UTF-8 counts more than once. A refused
    // text leaves the former name in place.
    if (!Text.empty() && Text.size() < MinUserNameLength)
        throw Exception("Three shape username must be at lease " + std::to_string(MinUserNameLength) + " characters long");
    userName_ = Text;
}

void TThreeShapeWebService::SetPassword(const std::string& Text)
{
    if (!Text.empty() && Text.size() < MinPasswordLength)
        throw Exception("Three shape password must be at lease " + std::to_string(MinPasswordLength) + " characters long");
    password_ = Text;
}

std::string TThreeShapeWebService::Url(const std::string& Path) const
{
    return "https://" + Host + ":" + std::to_string(Port) + PathPrefix + Path;
}

std::vector<std::string> TThreeShapeWebService::Headers(bool XmlBody) const
{
    std::vector<std::string> headers{"User-Agent: " + userAgent_};
    // The user name starts out non-empty, so the header is left out only after both texts have
    // been set to empty.
    if (!userName_.empty() || !password_.empty())
        headers.push_back("Authorization: Basic " + EncodeBase64(userName_ + ":" + password_));
    if (XmlBody) {
        headers.emplace_back("Accept: application/xml");
        headers.emplace_back("Content-Type: application/xml");
    }
    return headers;
}

std::unique_ptr<TClientInfoList> TThreeShapeWebService::GetAvailableClientList()
{
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    const THttpReply reply = http_.Get(Url("/GetAvailableClientList"), Headers(false));
    CheckReplyStatus(reply);
    auto list = std::make_unique<TClientInfoList>();
    convertor_->LoadClientInfoList(reply.Body, *list);
    return list;
}

std::unique_ptr<TRequestStatus> TThreeShapeWebService::GetRequestStatusById(const std::string& RequestId)
{
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    const THttpReply reply = http_.Get(Url("/GetRequestStatusById?id=" + QueryValueEncoded(RequestId)), Headers(false));
    CheckReplyStatusWithFault(reply);
    auto status = std::make_unique<TRequestStatus>();
    convertor_->LoadRequestStatus(reply.Body, *status);
    return status;
}

void TThreeShapeWebService::RequestProcessPatient(const TProcessPatientRequest& Request)
{
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    // Built before the post, so a RequestType that cannot be written throws before anything is
    // sent.
    TStringStream body(convertor_->ProcessPatientRequestXml(Request));
    const THttpReply reply = http_.Post(Url("/RequestProcessPatient"), Headers(true), body);
    CheckReplyStatusWithFault(reply);
}

std::string ThreeShapeHttpErrorText(const std::string& Message, const std::string& Body)
{
    const std::string detail = ThreeShapeFaultDetail(Body);
    // An empty body gives an empty detail, and Message then stays without trailing line breaks.
    return detail.empty() ? Message : Message + "\r\n\r\n" + detail;
}

}  // namespace orbenta
