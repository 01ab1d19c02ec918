// An HTTPS service inside the test process for the clients of the cloud services: cpp-httplib with
// OpenSSL on 127.0.0.1 and an ephemeral port, presenting one of the test certificates. Each method
// and path answers from its own script (status, headers, body, a delay, or a cut connection);
// every request that arrives is recorded with its method, target, headers and exact body bytes.
//
// Thread rules: scripts may be added and the record read from any thread while the service runs;
// requests are served on the library's worker threads. The destructor stops the service, cutting
// short any scripted delay.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "cloud/tests/support/TestCertificates.h"

namespace httplib {
class SSLServer;
struct Request;
struct Response;
}  // namespace httplib

namespace orbenta::cloud_test {

using THeaderList = std::vector<std::pair<std::string, std::string>>;

struct TScriptedReply {
    int Status = 200;
    std::string Body;
    std::string ContentType = "application/json";
    THeaderList Headers;
    // Waited before answering (or cutting); a stopping service ends the wait at once.
    std::chrono::milliseconds Delay{0};
    // Closes the connection without sending a byte of an answer.
    bool CutConnection = false;
};

struct TRecordedRequest {
    std::string Method;
    std::string Target;  // path and query as the request line had them
    std::string Path;    // the path alone, decoded
    std::string Version;
    THeaderList Headers;
    std::string Body;  // the bytes after the head, exactly as sent (chunks joined)

    // The first value of the header (names compared without case); empty when absent.
    std::string Header(std::string_view Name) const;
    bool HasHeader(std::string_view Name) const;
};

class TScriptedHttpsService {
public:
    explicit TScriptedHttpsService(const TTestCertificates& Certificates,
                                   TServerCertificate Which = TServerCertificate::Trusted);
    ~TScriptedHttpsService();
    TScriptedHttpsService(const TScriptedHttpsService&) = delete;
    TScriptedHttpsService& operator=(const TScriptedHttpsService&) = delete;

    uint16_t Port() const { return port_; }
    // "https://127.0.0.1:<port>"
    std::string BaseUrl() const;

    // Queues a reply for requests of Method to Path: the replies of one method and path are given
    // in the order they were scripted, the last one again for every further request. A request
    // without a script gets 404 with the body "no script for <method> <path>".
    void Script(const std::string& Method, const std::string& Path, TScriptedReply Reply);

    std::vector<TRecordedRequest> Requests() const;
    // The recorded requests of one method and path.
    std::vector<TRecordedRequest> Requests(const std::string& Method, const std::string& Path) const;

private:
    using TReplyQueue = std::vector<TScriptedReply>;

    TScriptedReply NextReply(const std::string& Method, const std::string& Path);
    void Serve(const httplib::Request& Request, httplib::Response& Response);
    void Record(const httplib::Request& Request);

    std::unique_ptr<httplib::SSLServer> server_;
    uint16_t port_ = 0;
    std::thread thread_;

    mutable std::mutex lock_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    std::map<std::pair<std::string, std::string>, TReplyQueue> scripts_;
    std::vector<TRecordedRequest> requests_;
};

}  // namespace orbenta::cloud_test
