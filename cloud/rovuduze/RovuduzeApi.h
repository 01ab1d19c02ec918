// The HTTPS client of the osteoporosis-analysis service: the account's settings and texts, the
// session language, creating and reading an analysis, and downloading an analysis image. Each
// call blocks until the reply or a time-out (5000 ms to connect and between bytes).
//
// Addresses are "https://<host>[:<port>]<prefix><path>", the port left out when it is 80. The
// service's user name and password go with every call as HTTP Basic authentication (over TLS
// only), and to an image address only when it lies on the service's own origin.
//
// A reply with another status than the call accepts raises ERovuduzeError with the reply's
// status line; transport failures raise EHttpRequestError. Thread rules: one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/rovuduze/RovuduzeApiJsonHalConvertor.h"
#include "foundation/net/HttpsClient.h"

namespace orbenta {

class TMemoryStream;
class TRovuduzeImage;
class TRovuduzeOpAnalysis;
class TRovuduzeOpAnalysisCreate;
class TRovuduzeSettings;

// The default of the settings: a placeholder that reaches no host, so that no patient's data
// leaves the practice before the practice has entered its service's address.
inline constexpr const char* RovuduzeDefaultHost = "rovuduze.invalid";

class TRovuduzeApi {
public:
    TRovuduzeApi();
    ~TRovuduzeApi();
    TRovuduzeApi(const TRovuduzeApi&) = delete;
    TRovuduzeApi& operator=(const TRovuduzeApi&) = delete;

    // GET "/settings" (200).
    std::unique_ptr<TRovuduzeSettings> GetSettings();
    // PATCH "/settings" with the session language document (200); the reply is not read.
    void UpdateSessionLanguage(const std::string& Tag);
    // POST "/ikb$rest/opAnalyses" (201 only): the analysis the service created.
    std::unique_ptr<TRovuduzeOpAnalysis> CreateOpAnalysis(const TRovuduzeOpAnalysisCreate& Request);
    // GET "/ikb$rest/opAnalyses/<id>" (200): the analysis; none when the service answers 500.
    std::unique_ptr<TRovuduzeOpAnalysis> GetOpAnalysis(int32_t Id);
    // The bytes at the image's urlWithRoi (WithRegion) or url, used as the service gave it; any
    // 2xx status is accepted. Raises ERovuduzeError "The analysis has no image" for a null image
    // or an empty address.
    std::unique_ptr<TMemoryStream> DownloadImage(const TRovuduzeImage& Image, bool WithRegion);

    void SetUserName(const std::string& Value) { userName_ = Value; }
    void SetPassword(const std::string& Value) { password_ = Value; }
    void SetHost(const std::string& Value) { host_ = Value; }
    void SetPort(int32_t Value) { port_ = Value; }
    void SetPathPrefix(const std::string& Value) { pathPrefix_ = Value; }
    // The address of a call's path.
    std::string AddressOf(const std::string& Path) const;
    // The connection: CA file, proxy, time-outs.
    THttpsClient& Http() { return http_; }
    TRovuduzeApiJsonHalConvertor& Convertor() { return convertor_; }

private:
    // The header fields of a call to Url: Basic authentication on the service's origin, then Extra.
    std::vector<std::string> HeadersFor(const std::string& Url, std::vector<std::string> Extra) const;
    // The origin of the service's addresses: "https://<host>[:<port>]".
    std::string Origin() const;

    THttpsClient http_;
    TRovuduzeApiJsonHalConvertor convertor_;
    std::string host_ = RovuduzeDefaultHost;
    int32_t port_ = 80;
    std::string pathPrefix_;
    std::string userName_;
    std::string password_;
};

}  // namespace orbenta
