// The HTTP(S) client of the web-service links, on libcurl with OpenSSL: one request at a time on
// a handle kept for the client's lifetime (so connections are reused; a POST or PATCH, which must
// never be sent twice, always opens a fresh one), TLS always verifying the
// server's certificate and host name, the connect and read time-outs, and the program's proxy
// settings with basic authentication at the proxy.
//
// HTTP error statuses are replies like any other: they come back with their status and body.
// Failing to reach the server or to finish the exchange (resolving, connecting, TLS, a refused
// certificate, a time-out, a cut connection, a reply larger than MaxReplyBytes) raises
// EHttpRequestError. Redirects are not followed.
//
// Thread rules: a client is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/net/CurlSupport.h"
#include "foundation/net/HttpProxy.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

class TStream;

OB_DECLARE_EXCEPTION(EHttpRequestError, Exception);

struct THttpReply {
    long Status = 0;
    // The status line as the server sent it ("HTTP/1.1 204 No Content"), without the line end.
    std::string StatusText;
    // The body's bytes, unchanged.
    std::string Body;
};

class THttpsClient {
public:
    THttpsClient();
    ~THttpsClient();
    THttpsClient(const THttpsClient&) = delete;
    THttpsClient& operator=(const THttpsClient&) = delete;

    // The PEM file of the CA certificates to trust; empty: the system's trusted roots.
    std::string CaFile;
    // Milliseconds a connection (TLS included) may take, and how long the exchange may stall
    // without a byte moving once connected (checked about once a second).
    long ConnectTimeoutMs = 5000;
    long ReadTimeoutMs = 5000;
    // Milliseconds the whole exchange may take; 0: no limit.
    long TotalTimeoutMs = 0;
    THttpProxyParams Proxy;
    // Plain HTTP only where a service speaks nothing else: by default every request is HTTPS,
    // so that no credential or token crosses the network in the clear.
    bool AllowPlainHttp = false;
    // A longer reply body fails the request.
    int64_t MaxReplyBytes = int64_t(64) << 20;

    // Headers are "Name: value" lines; "Name:" takes away a header libcurl would send itself
    // ("Accept:", "Expect:").
    THttpReply Get(const std::string& Url, const std::vector<std::string>& Headers);
    // Posts Body from its start: its Size() is declared as the length before the first byte is
    // read, and libcurl pulls the bytes (rewinding it with Seek(0, soBeginning) where it must send
    // them again). Errors of the stream propagate.
    THttpReply Post(const std::string& Url, const std::vector<std::string>& Headers, TStream& Body);
    // As Post, with the method PATCH.
    THttpReply Patch(const std::string& Url, const std::vector<std::string>& Headers, TStream& Body);
    // As Post, with the method PUT.
    THttpReply Put(const std::string& Url, const std::vector<std::string>& Headers, TStream& Body);

    // Ends the running request (within about a second, as libcurl reports progress) and refuses
    // every later one, each with EHttpRequestError "The request was stopped". The one call that
    // another thread may make while a request runs.
    void Abort() { aborted_.store(true); }
    bool Aborted() const { return aborted_.load(); }

private:
    // Method: a request method other than GET (no body) or POST (a body); null for those.
    THttpReply Perform(const std::string& Url, const std::vector<std::string>& Headers, TStream* Body,
                       const char* Method = nullptr);

    TCurlEasy easy_;
    std::atomic<bool> aborted_{false};
};

}  // namespace orbenta
