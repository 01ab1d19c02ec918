/*
 * Carries out the calls to the image-analysis service and judges their answers. PostImage and
 * RequestImageResult check the configuration and go through HttpPost or HttpGet into Send, which
 * sees to a token, repeats a call refused with 401 once and leaves the status in lastStatus_.
 * ParseToken fills the token fields, either from RequestToken's reply or from a stored reply that
 * an OnTokenNeeded handler passes in. The file upload has a connection of its own and is handed no
 * token. The Evaluate methods use no connection: they work on the status and reply given to them,
 * so a kept reply can be judged again later.
 */
#include "cloud/secondopinion/SecondOpinionApi.h"

#include "cloud/secondopinion/SoPostImageParameters.h"
#include "foundation/net/CurlSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// In days, the unit of TDateTime: 15 of 1440 minutes is about 0.0104.
constexpr TDateTime SoTokenMargin = 15.0 / (24 * 60);
constexpr const char* SoTokenPath = "/api/v1/auth/token";

// A path segment percent-encoded, so that an identifier from a reply cannot reach another path.
std::string SoPathSegment(const std::string& Text)
{
    // A "/" inside an identifier becomes "%2F", so "a/b" stays one segment, "a%2Fb". The result is
    // libcurl's own buffer, hence the copy and the release through its Free.
    char* escaped = Curl().EasyEscape(nullptr, Text.data(), static_cast<int>(Text.size()));
    if (escaped == nullptr) throw Exception("Out of memory");
    std::string segment = escaped;
    Curl().Free(escaped);
    return segment;
}

// The message of an error reply; empty when it has none or is no JSON.
std::string SoErrorReplyMessage(const TSecondOpinionJsonConvertor& Convertor, const std::string& Reply)
{
    // Every parse failure ends as an empty text, so an HTML page in place of a JSON error makes
    // the callers fall back to SoStatusMessage instead of raising.
    try {
        TSoErrorData error;
        Convertor.ParseError(Reply, error);
        return error.message.IsNull ? std::string() : error.message.Value;
    } catch (const Exception&) {
        return {};
    }
}

// Query tells the image query from the image post. 404 has a text only for the query and 409 only
// for the post; a post answered 404 therefore gives "Error code 404".
std::string SoStatusMessage(int Status, bool Query)
{
    switch (Status) {
    case 401: return "Authentication Error";
    case 403: return "The current user does not have access to this resource";
    case 404:
        if (Query) return "Could not find request with image ingestion id";
        break;
    case 409:
        if (!Query) return "Conflict while creating request";
        break;
    case 502: return "Internal server error";
    default: break;
    }
    return Format("Error code %d", Status);
}

// A null value counts as false, so a flag missing from the reply never decides an outcome.
bool SoIsTrue(const TBooleanValue& Value)
{
    return !Value.IsNull && Value.Value;
}

}  // namespace

TSecondOpinionApi::TSecondOpinionApi() = default;

TSecondOpinionApi::~TSecondOpinionApi() = default;

void TSecondOpinionApi::SetBaseUrl(const std::string& Value)
{
    if (Value == baseUrl_) return;
    // The request paths begin with "/", so a base address that kept its own would give "//" in the
    // joined address.
    baseUrl_ = !Value.empty() && Value.back() == '/' ? Value.substr(0, Value.size() - 1) : Value;
    // The token was obtained under the former address and must not be sent to the new one.
    ClearToken();
}

void TSecondOpinionApi::SetClientId(const std::string& Value)
{
    if (Value != clientId_) clientId_ = Value;
}

void TSecondOpinionApi::SetClientSecret(const std::string& Value)
{
    if (Value != clientSecret_) clientSecret_ = Value;
}

// Service calls and uploads run over separate connections, so each setting has to reach both.
void TSecondOpinionApi::SetProxy(const THttpProxyParams& Proxy)
{
    http_.Proxy = Proxy;
    upload_.Http().Proxy = Proxy;
}

void TSecondOpinionApi::SetCaFile(const std::string& CaFile)
{
    http_.CaFile = CaFile;
    upload_.Http().CaFile = CaFile;
}

// expiry_ keeps its old value, which does no harm because HasValidToken tests for an empty token
// first.
void TSecondOpinionApi::ClearToken()
{
    accessToken_.clear();
    tokenType_.clear();
    scope_.clear();
}

bool TSecondOpinionApi::HasValidToken() const
{
    // A token issued at 10:00 with 3600 seconds expires at 11:00 and is used until 10:45. One that
    // lives 900 seconds or less is never valid here, so each authorised call begins by asking for
    // another.
    return !accessToken_.empty() && expiry_ != 0 && Now() < expiry_ - SoTokenMargin;
}

void TSecondOpinionApi::EnsureToken()
{
    if (OnTokenNeeded) OnTokenNeeded(*this);
    // Tested again because the handler may have had no stored token, or one already too old.
    if (!HasValidToken()) RequestToken();
}

void TSecondOpinionApi::RequestToken()
{
    TSoTokenRequestData request;
    request.client_id = clientId_;
    request.client_secret = clientSecret_;
    // The false matters: with authorisation Send would call EnsureToken, which leads back here.
    // This call also overwrites lastStatus_, which Send sets again once its own attempts are over.
    const std::string reply = HttpPost(SoTokenPath, convertor_.TokenRequestToJson(request), false);
    if (lastStatus_ != 200) {
        TSoErrorData error;
        convertor_.ParseError(reply, error);
        throw Exception(Format("%s: %s", error.error.Value, error.message.Value));
    }
    ParseToken(reply, 0);
    // The handler gets the raw reply, only after ParseToken has accepted it, so it can be stored
    // and given to ParseToken again with its time of issue.
    if (OnTokenReceived) OnTokenReceived(*this, reply);
}

void TSecondOpinionApi::ParseToken(std::string_view Reply, TDateTime IssueTime)
{
    TSoTokenResponseData data;
    convertor_.ParseTokenResponse(Reply, data);
    accessToken_ = data.access_token.Value;
    tokenType_ = data.token_type.Value;
    if (!SameText(tokenType_, "Bearer")) {
        // Copied before ClearToken empties tokenType_; otherwise the message would show no type.
        const std::string type = tokenType_;
        // A token the calls would not send must not pass for a valid one.
        ClearToken();
        expiry_ = 0;
        throw Exception(Format("Expected token type 'Bearer', but present '%s'", type));
    }
    if (data.expires_in.IsNull) {
        expiry_ = 0;
    } else {
        // The lifetime counts from the issue, not from the reading: a stored reply of 3600 seconds
        // issued 50 minutes ago has 10 minutes left, which is inside the margin and so not valid.
        const TDateTime issued = IssueTime == 0 ? Now() : IssueTime;
        expiry_ = issued + static_cast<double>(data.expires_in.Value) / (24.0 * 60 * 60);
    }
    scope_ = data.scope.Value;
}

void TSecondOpinionApi::ValidateConfig() const
{
    // Only emptiness is tested and the first gap found is reported. An empty OrganizationId
    // passes.
    const char* problem = baseUrl_.empty()        ? "Base URL is not set"
                          : clientId_.empty()     ? "Client ID is not set"
                          : clientSecret_.empty() ? "Client secret key is not set"
                                                  : nullptr;
    if (problem != nullptr) throw Exception(std::string("Error validating Zezora Vidiviv configuration: ") + problem);
}

int TSecondOpinionApi::PostImage(TSoPostImageParameters& Parameters, std::string& Reply)
{
    // Overwrites whatever organisation the caller had put in, and must come before ToJson builds
    // the body from it.
    Parameters.OrganizationId = OrganizationId;
    ValidateConfig();
    const std::string body = Parameters.ToJson();
    Reply = HttpPost("/api/v1/image", body, true);
    return lastStatus_;
}

int TSecondOpinionApi::RequestImageResult(const std::string& IngestionId, std::string& Reply)
{
    ValidateConfig();
    Reply = HttpGet("/api/v1/image/" + SoPathSegment(OrganizationId) + "/byImageIngestionId/" +
                        SoPathSegment(IngestionId),
                    true);
    return lastStatus_;
}

int TSecondOpinionApi::UploadToPresignedUrl(const std::string& FileName, const std::string& Address, TStream* Copy,
                                            const TStringList& Fields, std::string& StatusText)
{
    return upload_.Upload(FileName, Address, Copy, Fields, StatusText);
}

bool TSecondOpinionApi::EvaluateImageResponse(int Status, const std::string& Reply, TStringList& Fields,
                                              std::string& UploadUrl, std::string& IngestionId,
                                              std::string& Message) const
{
    Message.clear();
    // Only 200 will do here, because the upload slot has to be read from the body.
    // EvaluateUploadResponse accepts the whole 2xx range, such as 204 without a body.
    if (Status == 200) {
        TSoImageResponseData data;
        convertor_.ParseImageResponse(Reply, data);
        data.presigned_url.fields.ToStrings(Fields);
        UploadUrl = data.presigned_url.url.Value;
        IngestionId = data.image_ingestion_id.Value;
        return true;
    }
    // Emptied so that a failed post cannot leave the slot of an earlier image in the caller's
    // variables.
    Fields.Clear();
    UploadUrl.clear();
    IngestionId.clear();
    Message = SoErrorReplyMessage(convertor_, Reply);
    if (Message.empty()) Message = SoStatusMessage(Status, false);
    return false;
}

bool TSecondOpinionApi::EvaluateUploadResponse(int Status, const std::string&, std::string& Message) const
{
    Message.clear();
    if (Status >= 200 && Status <= 299) return true;
    Message = Format("Error code %d", Status);
    return false;
}

TSoImageResultOutcome TSecondOpinionApi::EvaluateImageResult(int Status, const std::string& Reply,
                                                             std::unique_ptr<TSoImageResponseGetEndpoints>& Result,
                                                             std::string& Message) const
{
    Result.reset();
    Message.clear();
    switch (Status) {
    case 200: {
        // Parsed into a local object first: if the reader raises, Result stays empty rather than
        // half filled.
        auto reply = std::make_unique<TSoImageResponseGetEndpoints>();
        convertor_.ParseGetImageResponse(Reply, *reply, false);
        const TSoImageResponseGetEndpointsResult* result = reply->result.get();
        // Completed is tested first and wins if both flags are set. A reply without a result, or
        // with neither flag true, is NotReady.
        const TSoImageResultOutcome outcome = result != nullptr && SoIsTrue(result->is_completed)  ? TSoImageResultOutcome::Completed
                                              : result != nullptr && SoIsTrue(result->is_rejected) ? TSoImageResultOutcome::Rejected
                                                                                                    : TSoImageResultOutcome::NotReady;
        Result = std::move(reply);
        return outcome;
    }
    // 202 and 409 are answers about the image rather than errors, so they get fixed texts and the
    // reply is not read.
    case 202: Message = "Image not processed"; return TSoImageResultOutcome::NotProcessed;
    case 409: Message = "Image duplicated"; return TSoImageResultOutcome::Duplicate;
    default:
        Message = SoErrorReplyMessage(convertor_, Reply);
        if (Message.empty()) Message = SoStatusMessage(Status, true);
        return TSoImageResultOutcome::Error;
    }
}

std::string TSecondOpinionApi::HttpGet(const std::string& Path, bool Authorize)
{
    return Send(Path, nullptr, Authorize);
}

std::string TSecondOpinionApi::HttpPost(const std::string& Path, const std::string& Body, bool Authorize)
{
    return Send(Path, &Body, Authorize);
}

// A null Body makes a GET, any other a POST, even when the text is empty.
std::string TSecondOpinionApi::Send(const std::string& Path, const std::string* Body, bool Authorize)
{
    if (Authorize && !HasValidToken()) EnsureToken();
    std::string reply;
    int status = 0;
    // A second attempt follows only an authorised call answered 401, with the new token. The
    // token request itself is not authorised: its 401 is its answer (asking for a token again
    // there would never end).
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Built anew for each attempt, since accessToken_ changes between the first and the
        // second.
        std::vector<std::string> headers{"Accept: application/json"};
        if (Body != nullptr) headers.push_back("Content-Type: application/json");
        if (Authorize && SameText(tokenType_, "Bearer")) headers.push_back("Authorization: Bearer " + accessToken_);
        THttpReply answer;
        if (Body != nullptr) {
            const std::string text = StringReplace(*Body, "\r\n", "\n", rfReplaceAll);
            // The size is that of the converted text: "a\r\nb" has 4 bytes and is sent as 3.
            // SetSize also cuts off what a longer earlier body left in the shared stream.
            requestBody_.SetSize(static_cast<int64_t>(text.size()));
            requestBody_.Seek(0, TSeekOrigin::soBeginning);
            requestBody_.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
            // Writing leaves the position at the end; the post has to read from the start.
            requestBody_.Seek(0, TSeekOrigin::soBeginning);
            answer = http_.Post(baseUrl_ + Path, headers, requestBody_);
        } else {
            answer = http_.Get(baseUrl_ + Path, headers);
        }
        status = static_cast<int>(answer.Status);
        // A reply without a body still gives the caller some text, the status line.
        reply = answer.Body.empty() ? answer.StatusText : std::move(answer.Body);
        if (status != 401 || !Authorize) break;
        // RequestToken and not EnsureToken: by its expiry the refused token may still look valid,
        // and EnsureToken would then keep it.
        RequestToken();
    }
    // The status of the call's own last attempt, not that of a token request after it.
    lastStatus_ = status;
    return reply;
}

}  // namespace orbenta
