#include "foundation/net/HttpProxy.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/net/CurlSupport.h"
#include "foundation/settings/GdCommonSettings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr int32_t ErrorAutoConfigScript = 12166;

std::string Environment(const char* Lower, const char* Upper)
{
    if (const char* value = std::getenv(Lower); value != nullptr && *value != '\0') return value;
    if (const char* value = std::getenv(Upper); value != nullptr && *value != '\0') return value;
    return {};
}

// One proxy URL's address alone ("host:port", "host" without a port), read by libcurl's URL
// parser before anything of it is used, so that credentials never pass on (nor into a log), also
// ones holding "/", which end the authority for a parser; empty for a text that is no URL.
std::string AddressOfUrl(const std::string& Text)
{
    std::string address;
    CURLU* url = Curl().Url();
    if (url == nullptr) return address;
    if (Curl().UrlSet(url, CURLUPART_URL, Text.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* host = nullptr;
        char* port = nullptr;
        if (Curl().UrlGet(url, CURLUPART_HOST, &host, 0) == CURLUE_OK && host != nullptr) {
            address = host;
            if (Curl().UrlGet(url, CURLUPART_PORT, &port, 0) == CURLUE_OK && port != nullptr)
                address += std::string(":") + port;
        }
        Curl().Free(host);
        Curl().Free(port);
    }
    Curl().UrlCleanup(url);
    return address;
}

// "http://user:secret@host:3128/" -> "host:3128" for each piece of a ";" list: the proxies'
// addresses alone; credentials in the variable are never taken over (nor logged).
std::string ProxyAddress(const std::string& Value)
{
    std::string list;
    size_t start = 0;
    while (start <= Value.size()) {
        const size_t end = std::min(Value.find(';', start), Value.size());
        const std::string address = AddressOfUrl(Trim(Value.substr(start, end - start)));
        if (!address.empty()) list += (list.empty() ? "" : ";") + address;
        start = end + 1;
    }
    return list;
}

std::string MessageOfCode(int32_t Code)
{
    switch (Code) {
    case 0: return "Reading proxy settings completed";
    case 12166: return "Error reading auto configuration script";
    case 12167: return "Unable to download PAC script";
    case 12180: return "Windows Proxy Auto Detect fails";
    default: return "Unknown error reading Windows proxy settings " + std::to_string(Code);
    }
}

// The first piece of the list as server and port.
void ParseProxyList(TProxyInfo& Info)
{
    const std::string list = Trim(Info.ProxyList);
    if (list.empty()) {
        Info.Message = "Error reading auto configuration script No proxy settings found: " + list;
        Info.ReturnCode = ErrorAutoConfigScript;
        return;
    }
    const std::string first = list.substr(0, list.find(';'));
    const size_t colon = first.find(':');
    if (colon == std::string::npos || first.find(':', colon + 1) != std::string::npos) {
        Info.Message = "Error reading auto configuration script No valid proxy settings found: " + first;
        Info.ReturnCode = ErrorAutoConfigScript;
        return;
    }
    Info.Server = first.substr(0, colon);
    const std::string port = first.substr(colon + 1);
    int32_t value = 0;
    if (TryStrToInt(port, value)) {
        Info.Port = value;
    } else {
        Info.Message = "Error reading auto configuration script No valid port: " + port;
        Info.ReturnCode = ErrorAutoConfigScript;
    }
}

}  // namespace

TProxyInfo TDetectProxySettings::Detect(const std::string& Url)
{
    TProxyInfo info;
    info.Url = Url;
    const bool https = LowerCase(Url.substr(0, 8)) == "https://";
    std::string proxy = https ? Environment("https_proxy", "HTTPS_PROXY") : Environment("http_proxy", "HTTP_PROXY");
    if (proxy.empty()) proxy = Environment("all_proxy", "ALL_PROXY");
    info.ProxyList = ProxyAddress(proxy);
    info.ProxyBypass = Environment("no_proxy", "NO_PROXY");
    info.Message = MessageOfCode(info.ReturnCode);
    ParseProxyList(info);
    return info;
}

void ApplyHttpProxy(CURL* Handle, const THttpProxyParams& Params)
{
    // An empty proxy text switches off every proxy, also the one libcurl would take from the
    // environment by itself.
    Curl().EasySetopt(Handle, CURLOPT_PROXY, Params.ProxyServer.c_str());
    Curl().EasySetopt(Handle, CURLOPT_PROXYPORT, static_cast<long>(Params.ProxyPort));
    Curl().EasySetopt(Handle, CURLOPT_NOPROXY, Params.NoProxy.empty() ? nullptr : Params.NoProxy.c_str());
    if (Params.BasicAuthentication) {
        Curl().EasySetopt(Handle, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        Curl().EasySetopt(Handle, CURLOPT_PROXYUSERNAME, Params.ProxyUsername.c_str());
        Curl().EasySetopt(Handle, CURLOPT_PROXYPASSWORD, Params.ProxyPassword.c_str());
    } else {
        Curl().EasySetopt(Handle, CURLOPT_PROXYUSERNAME, nullptr);
        Curl().EasySetopt(Handle, CURLOPT_PROXYPASSWORD, nullptr);
    }
}

void THttpProxyUtils::Log(const std::string& Text)
{
    if (OnLog) OnLog(this, Text);
}

void THttpProxyUtils::ApplyAuthentication(THttpProxyParams& Http)
{
    const TOnlineSettings& s = GdCommonSettings->OnlineSettings;
    Http.BasicAuthentication = s.ProxyBasicAuthentication;
    if (!s.ProxyBasicAuthentication) {
        Log("Proxy basic authentication disabled");
        return;
    }
    Http.ProxyUsername = s.ProxyUserName;
    Http.ProxyPassword = s.ProxyPassword;
    Log("Proxy basic authentication enabled");
}

void THttpProxyUtils::InitHttpProxy(THttpProxyParams& Http, const std::string& Url)
{
    if (GdCommonSettings == nullptr) throw Exception(ClassName() + ".InitHttpProxy: CommonSettings is not assigned ");
    const TOnlineSettings& s = GdCommonSettings->OnlineSettings;
    switch (s.ProxyMode) {
    case 0:
        Http.Clear();
        Log("Proxy mode: None");
        break;
    case 1: {
        Http.Clear();
        const TProxyInfo info = TDetectProxySettings().Detect(Url);
        Log("Return Code: " + std::to_string(info.ReturnCode));
        Log("Return Message: " + info.Message);
        Log("Proxy Mode: Windows settings");
        Log("Proxy settings are taken from the environment (http_proxy, https_proxy, no_proxy); "
            "no automatic discovery");
        Log(std::string("Proxy Auto Detect: ") + (info.AutoDetected ? "On" : "Off"));
        Log("Proxy Server Adddress: " + info.Server);
        Log("Proxy Server Port: " + std::to_string(info.Port));
        ApplyAuthentication(Http);
        Http.ProxyServer = info.Server;
        Http.ProxyPort = info.Port;
        Http.NoProxy = info.ProxyBypass;
        break;
    }
    case 2:
        Http.Clear();
        Http.ProxyServer = s.ProxyServer;
        Http.ProxyPort = s.ProxyPort;
        Log("Proxy mode: Custom settings");
        Log("Proxy server address: [" + s.ProxyServer + "]:" + std::to_string(s.ProxyPort));
        ApplyAuthentication(Http);
        break;
    default:
        break;
    }
}

}  // namespace orbenta
