// The HTTPS client of the cloud image-analysis service: the access token and its renewal, the
// image post (which gives an upload slot), the upload of the image file to the pre-signed address,
// the image query, and the judging of each call's status and reply into an outcome and a message.
// It holds no per-image state: the link passes everything in and keeps what comes out.
//
// The service's address, the organisation, the client identifier and secret are settings the
// link gives it (none is built in); so are the program's proxy settings and, where the practice
// uses its own, the CA file.
//
// HTTP error statuses never raise: the calls return them with the reply text. Network failures
// raise EHttpRequestError, token failures Exception (see RequestToken and ParseToken).
//
// Thread rules: used by one thread at a time; OnTokenNeeded and OnTokenReceived run on the
// calling thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cloud/documents/SecondOpinionJsonConvertor.h"
#include "cloud/secondopinion/SecondOpinionAmazonUpload.h"
#include "foundation/net/HttpsClient.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

class TSoPostImageParameters;
class TStringList;

enum class TSoImageResultOutcome { NotProcessed, Duplicate, Completed, NotReady, Rejected, Error };

class TSecondOpinionApi {
public:
    TSecondOpinionApi();
    ~TSecondOpinionApi();
    TSecondOpinionApi(const TSecondOpinionApi&) = delete;
    TSecondOpinionApi& operator=(const TSecondOpinionApi&) = delete;

    // When it differs: stores it without one trailing "/" and drops the token.
    void SetBaseUrl(const std::string& Value);
    const std::string& BaseUrl() const { return baseUrl_; }
    // Stored when they differ; the token is kept.
    void SetClientId(const std::string& Value);
    void SetClientSecret(const std::string& Value);
    std::string OrganizationId;

    // The connections: the service's calls and the upload to the storage service.
    void SetProxy(const THttpProxyParams& Proxy);
    // The CA certificates to trust (a PEM file); empty: the system's roots.
    void SetCaFile(const std::string& CaFile);
    THttpsClient& Http() { return http_; }
    TSecondOpinionAmazonUpload& AmazonUpload() { return upload_; }

    // Empties access token, token type and scope.
    void ClearToken();
    // A token is used until 15 minutes before its expiry.
    bool HasValidToken() const;
    // Fires OnTokenNeeded (which may give a stored token to ParseToken), then asks the service
    // when there is still no valid token.
    void EnsureToken();
    // Posts the token request. A status other than 200 raises "<error>: <message>" of the error
    // reply; the reply is then read by ParseToken and handed to OnTokenReceived.
    void RequestToken();
    // Reads a token reply issued at IssueTime (0: now). A token type other than "Bearer" (any
    // case) raises "Expected token type 'Bearer', but present '<type>'" and leaves no token. A
    // reply without "expires_in" gives expiry 0: such a token is never valid.
    void ParseToken(std::string_view Reply, TDateTime IssueTime = 0);
    const std::string& AccessToken() const { return accessToken_; }
    const std::string& TokenType() const { return tokenType_; }
    const std::string& Scope() const { return scope_; }
    TDateTime TokenExpiry() const { return expiry_; }

    // Raises "Error validating Zezora Vidiviv configuration: " and "Base URL is not set",
    // "Client ID is not set" or "Client secret key is not set".
    void ValidateConfig() const;

    // The image post with the client's organisation; the HTTP status, the reply text in Reply.
    // Invalid parameters raise before anything is sent.
    int PostImage(TSoPostImageParameters& Parameters, std::string& Reply);
    // The image query of an ingestion identifier; the HTTP status, the reply text in Reply.
    int RequestImageResult(const std::string& IngestionId, std::string& Reply);
    // The upload of the file to the pre-signed address with the form fields ("name=value"
    // lines); the HTTP status (0 when the exchange failed), its status line in StatusText.
    int UploadToPresignedUrl(const std::string& FileName, const std::string& Address, TStream* Copy,
                             const TStringList& Fields, std::string& StatusText);

    // 200: the pre-signed fields, the upload address and the ingestion identifier of the reply,
    // true. Otherwise false with the reply's message or the status's (401, 403, 409, 502, any
    // other "Error code <n>"), Fields and both texts emptied. A 200 reply that is not JSON
    // raises the reader's error.
    bool EvaluateImageResponse(int Status, const std::string& Reply, TStringList& Fields, std::string& UploadUrl,
                               std::string& IngestionId, std::string& Message) const;
    // True for a status from 200 to 299; else false with "Error code <n>".
    bool EvaluateUploadResponse(int Status, const std::string& Reply, std::string& Message) const;
    // The query's outcome; Result receives the parsed reply of a 200 (without findings) and is
    // emptied otherwise. A 200 reply that cannot be read raises the reader's error.
    TSoImageResultOutcome EvaluateImageResult(int Status, const std::string& Reply,
                                              std::unique_ptr<TSoImageResponseGetEndpoints>& Result,
                                              std::string& Message) const;

    // The base address followed by Path; with Authorize, the token is made sure of first and an
    // answer 401 brings a new token and one more attempt. The reply text is the body's bytes, or
    // the status line when the body is empty; the status is LastStatus().
    std::string HttpGet(const std::string& Path, bool Authorize);
    // As HttpGet; Body (JSON) is sent with each CR LF pair turned into one LF.
    std::string HttpPost(const std::string& Path, const std::string& Body, bool Authorize);
    int LastStatus() const { return lastStatus_; }

    std::function<void(TSecondOpinionApi& Sender)> OnTokenNeeded;
    std::function<void(TSecondOpinionApi& Sender, const std::string& Reply)> OnTokenReceived;

private:
    std::string Send(const std::string& Path, const std::string* Body, bool Authorize);

    std::string baseUrl_;
    std::string clientId_;
    std::string clientSecret_;
    THttpsClient http_;
    TSecondOpinionJsonConvertor convertor_;
    TSecondOpinionAmazonUpload upload_;
    TMemoryStream requestBody_;
    std::string accessToken_;
    std::string tokenType_;
    std::string scope_;
    TDateTime expiry_ = 0;
    int lastStatus_ = 0;
};

}  // namespace orbenta
