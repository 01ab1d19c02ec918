// The HTTPS client of the AI inference service: one multipart POST of a JPEG image to "/caries"
// with the practice's API key, answered in the same call with the findings as JSON.
//
// The service's address and the API key are settings the upload thread gives it; the default
// address is a placeholder that reaches no service. Connect and read time-outs are 5000 ms each;
// the server's certificate is always verified (TLS 1.2 or later); no proxy is used.
//
// Thread rules: used by one upload thread; Stop may be called from any thread while a request
// runs (the request then fails with EHttpRequestError and every later one too).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "cloud/inference/RovuduzeInferenceResult.h"
#include "foundation/net/HttpsClient.h"

namespace orbenta {

// The service's name in messages.
inline constexpr const char* RovuduzeInferenceServiceName = "Ravar UZ";
// What the settings hold until the practice enters its service's address.
inline constexpr const char* RovuduzeInferenceDefaultUrl = "https://ravar-uz.invalid/inference";

class TRovuduzeInferenceApi {
public:
    TRovuduzeInferenceApi();
    ~TRovuduzeInferenceApi();
    TRovuduzeInferenceApi(const TRovuduzeInferenceApi&) = delete;
    TRovuduzeInferenceApi& operator=(const TRovuduzeInferenceApi&) = delete;

    // Stored without one trailing "/".
    void SetBaseUrl(const std::string& Value);
    const std::string& BaseUrl() const { return baseUrl_; }
    // The base address and Path joined by exactly one "/".
    std::string MakeUrl(const std::string& Path) const;

    std::string ApiKey;
    THttpsClient& Http() { return http_; }

    // Posts the image (Size bytes of encoded JPEG at Image) and returns the HTTP status with the
    // reply's body (its status line when the body is empty) in Reply. No image raises "Cannot send
    // image to Ravar UZ, because image is not assigned"; a network failure gives the status known so
    // far (0) and the failure's text in Reply.
    int PostCaries(const void* Image, size_t Size, std::string& Reply);
    // PostCaries; a status other than 200 raises Exception with the reply's status line (its
    // failure text for a network failure). Otherwise the reply read into a new result; a reply
    // that cannot be read raises the reader's error.
    std::unique_ptr<TRovuduzeInferenceCariesResult> AnalyzeCaries(const void* Image, size_t Size);

    // Ends a running request from another thread, and every later one.
    void Stop() { http_.Abort(); }

    // Receives the log lines of each exchange (status and reply); none: the links log.
    std::function<void(const std::string& Text)> OnLog;

private:
    void Log(const std::string& Text) const;

    THttpsClient http_;
    std::string baseUrl_;
    std::string lastStatusText_;
    std::unique_ptr<TRovuduzeInferenceJsonConvertor> convertor_;
};

}  // namespace orbenta
