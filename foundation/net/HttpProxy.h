// Applying the program's online settings to an HTTP client before a request: no proxy, the
// proxy of the environment, or the configured proxy with optional basic authentication. Each
// step is logged for diagnosis; a password never is.
//
// "The proxy of the environment" stands for what the desktop would use: http_proxy (or
// HTTP_PROXY) for http URLs, https_proxy (HTTPS_PROXY) for https URLs, all_proxy (ALL_PROXY) when
// that is not set, and no_proxy (NO_PROXY) for the hosts to reach directly. No automatic
// discovery is done and no proxy script is run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/Object.h"

typedef void CURL;

namespace orbenta {

// The outcome of a proxy detection. ReturnCode 0 is success; 12166 means that no usable proxy
// was found (Message says why).
struct TProxyInfo {
    std::string Message;
    int32_t ReturnCode = 0;
    std::string Url;
    std::string ProxyList;    // "host:port" pieces separated by ";"
    std::string ProxyBypass;  // the hosts to reach directly
    bool AutoDetected = false;
    std::string Server;
    int32_t Port = 0;
};

class TDetectProxySettings {
public:
    // Never raises.
    TProxyInfo Detect(const std::string& Url);
};

// The proxy parameters of an HTTP client.
struct THttpProxyParams {
    std::string ProxyServer;
    int32_t ProxyPort = 0;
    bool BasicAuthentication = false;
    std::string ProxyUsername;
    std::string ProxyPassword;
    std::string NoProxy;  // hosts reached directly (comma-separated, as no_proxy)

    void Clear() { *this = THttpProxyParams{}; }
};

// Gives a libcurl handle these parameters: no proxy at all for an empty server (also none from
// the environment), else the server and port, the bypass list and, with BasicAuthentication,
// the user name and password for basic authentication at the proxy.
void ApplyHttpProxy(CURL* Handle, const THttpProxyParams& Params);

class THttpProxyUtils : public TObject {
public:
    // Receives each log line.
    std::function<void(TObject* Sender, const std::string& Text)> OnLog;

    // Fills Http from the online settings of the global common settings object for a request to
    // Url; raises "THttpProxyUtils.InitHttpProxy: CommonSettings is not assigned " without it.
    void InitHttpProxy(THttpProxyParams& Http, const std::string& Url);

private:
    void Log(const std::string& Text);
    void ApplyAuthentication(THttpProxyParams& Http);
};

}  // namespace orbenta
