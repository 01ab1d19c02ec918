#include "foundation/net/HttpProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "foundation/net/CurlSupport.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/tests/Tinyproxy.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::TScopedEnv;
using testing_support::TTinyproxy;
using testing_support::FindProgram;

// The proxy variables of the environment, all unset unless a test sets them.
struct TProxyEnvironment {
    TScopedEnv vars[8] = {{"http_proxy", std::nullopt},  {"HTTP_PROXY", std::nullopt}, {"https_proxy", std::nullopt},
                          {"HTTPS_PROXY", std::nullopt}, {"all_proxy", std::nullopt},  {"ALL_PROXY", std::nullopt},
                          {"no_proxy", std::nullopt},    {"NO_PROXY", std::nullopt}};
};

TEST(DetectProxySettings, TakesTheEnvironmentForTheUrlsScheme)
{
    struct Case {
        const char* Variable;
        const char* Value;
        const char* Url;
        int32_t ReturnCode;
        const char* Server;
        int32_t Port;
        const char* Message;
    };
    const Case cases[] = {
        {"http_proxy", "http://proxy.local:3128/", "http://example.org/", 0, "proxy.local", 3128,
         "Reading proxy settings completed"},
        {"HTTP_PROXY", "host:8080", "http://example.org/", 0, "host", 8080, "Reading proxy settings completed"},
        {"https_proxy", "http://user:secret@tls.local:443", "https://example.org/", 0, "tls.local", 443,
         "Reading proxy settings completed"},
        {"http_proxy", "host:8080", "https://example.org/", 12166, "", 0,
         "Error reading auto configuration script No proxy settings found: "},
        {"all_proxy", "any.local:1080", "https://example.org/", 0, "any.local", 1080,
         "Reading proxy settings completed"},
        {"http_proxy", "a:80;b:81", "http://x/", 0, "a", 80, "Reading proxy settings completed"},
        {"http_proxy", "hostonly", "http://x/", 12166, "", 0,
         "Error reading auto configuration script No valid proxy settings found: hostonly"},
        // What is no URL is not taken, and nothing of it is shown: it may hold a password.
        {"http_proxy", "host:port", "http://x/", 12166, "", 0,
         "Error reading auto configuration script No proxy settings found: "},
        {"http_proxy", "http://user:pa/55@proxy.local:3128", "http://x/", 12166, "", 0,
         "Error reading auto configuration script No proxy settings found: "},
        {"http_proxy", "http://user:pa%2F55@proxy.local:3128", "http://x/", 0, "proxy.local", 3128,
         "Reading proxy settings completed"},
        {"http_proxy", "", "http://x/", 12166, "", 0, "Error reading auto configuration script No proxy settings found: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Variable) + "=" + c.Value + " for " + c.Url);
        TProxyEnvironment clean;
        TScopedEnv set(c.Variable, std::string(c.Value));
        TScopedEnv bypass("no_proxy", std::string("localhost,.intern"));
        const TProxyInfo info = TDetectProxySettings().Detect(c.Url);
        EXPECT_EQ(c.ReturnCode, info.ReturnCode);
        EXPECT_EQ(c.Server, info.Server);
        EXPECT_EQ(c.Port, info.Port);
        EXPECT_EQ(c.Message, info.Message);
        EXPECT_EQ(c.Url, info.Url);
        EXPECT_FALSE(info.AutoDetected);
        EXPECT_EQ("localhost,.intern", info.ProxyBypass);
        EXPECT_EQ(std::string::npos, info.ProxyList.find("secret"));
    }
}

class HttpProxyUtilsTest : public ::testing::Test {
protected:
    HttpProxyUtilsTest()
    {
        GdCommonSettings = &settings;
        utils.OnLog = [this](TObject*, const std::string& text) { log.push_back(text); };
    }
    ~HttpProxyUtilsTest() override { GdCommonSettings = nullptr; }

    TProxyEnvironment environment;
    TGdCommonSettings settings;
    THttpProxyUtils utils;
    std::vector<std::string> log;
    THttpProxyParams http{"old", 1, true, "olduser", "oldpass", "old"};
};

TEST_F(HttpProxyUtilsTest, ModeNoneClears)
{
    utils.InitHttpProxy(http, "http://x/");
    EXPECT_EQ("", http.ProxyServer + http.ProxyUsername + http.ProxyPassword + http.NoProxy);
    EXPECT_EQ(0, http.ProxyPort);
    EXPECT_EQ(std::vector<std::string>{"Proxy mode: None"}, log);
}

TEST_F(HttpProxyUtilsTest, ModeCustomWithAndWithoutAuthentication)
{
    settings.OnlineSettings = {2, "10.1.2.3", 3128, false, "anna", "pw"};
    utils.InitHttpProxy(http, "http://x/");
    EXPECT_EQ("10.1.2.3", http.ProxyServer);
    EXPECT_EQ(3128, http.ProxyPort);
    EXPECT_FALSE(http.BasicAuthentication);
    EXPECT_EQ("", http.ProxyUsername + http.ProxyPassword);
    EXPECT_EQ((std::vector<std::string>{"Proxy mode: Custom settings", "Proxy server address: [10.1.2.3]:3128",
                                        "Proxy basic authentication disabled"}),
              log);

    log.clear();
    settings.OnlineSettings.ProxyBasicAuthentication = true;
    utils.InitHttpProxy(http, "http://x/");
    EXPECT_TRUE(http.BasicAuthentication);
    EXPECT_EQ("anna", http.ProxyUsername);
    EXPECT_EQ("pw", http.ProxyPassword);
    EXPECT_EQ("Proxy basic authentication enabled", log.back());
    for (const std::string& line : log) EXPECT_EQ(std::string::npos, line.find("pw")) << line;
}

TEST_F(HttpProxyUtilsTest, ModeEnvironment)
{
    TScopedEnv proxy("https_proxy", std::string("envproxy:8888"));
    TScopedEnv bypass("no_proxy", std::string("intern.local"));
    settings.OnlineSettings.ProxyMode = 1;
    utils.InitHttpProxy(http, "https://example.org/");
    EXPECT_EQ("envproxy", http.ProxyServer);
    EXPECT_EQ(8888, http.ProxyPort);
    EXPECT_EQ("intern.local", http.NoProxy);
    ASSERT_GE(log.size(), 7u);
    EXPECT_EQ("Return Code: 0", log[0]);
    EXPECT_EQ("Proxy Mode: Windows settings", log[2]);
    EXPECT_NE(std::string::npos, log[3].find("environment"));
    EXPECT_EQ("Proxy Auto Detect: Off", log[4]);
    EXPECT_EQ("Proxy Server Adddress: envproxy", log[5]);

    // Nothing in the environment: no proxy.
    log.clear();
    utils.InitHttpProxy(http, "http://example.org/");
    EXPECT_EQ("", http.ProxyServer);
    EXPECT_EQ(0, http.ProxyPort);
    EXPECT_EQ("Return Code: 12166", log[0]);
}

TEST_F(HttpProxyUtilsTest, OtherModesChangeNothingAndTheSettingsMustExist)
{
    settings.OnlineSettings.ProxyMode = 7;
    utils.InitHttpProxy(http, "http://x/");
    EXPECT_EQ("old", http.ProxyServer);
    EXPECT_TRUE(log.empty());
    GdCommonSettings = nullptr;
    EXPECT_EQ("THttpProxyUtils.InitHttpProxy: CommonSettings is not assigned ",
              MessageOf([&] { utils.InitHttpProxy(http, "http://x/"); }));
}

// --- Through a real proxy --------------------------------------------------------------------

// A web server on 127.0.0.1 that answers "ok" and keeps the request heads it got.
class TLocalWebServer {
public:
    TLocalWebServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(addr);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        ::listen(listener_, 8);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TLocalWebServer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    uint16_t Port() const { return port_; }
    std::vector<std::string> Requests()
    {
        std::lock_guard guard(lock_);
        return requests_;
    }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd fd{listener_, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string head;
            char chunk[1024];
            while (head.find("\r\n\r\n") == std::string::npos) {
                pollfd in{client, POLLIN, 0};
                if (::poll(&in, 1, 2000) <= 0) break;
                const ssize_t n = ::read(client, chunk, sizeof(chunk));
                if (n <= 0) break;
                head.append(chunk, static_cast<size_t>(n));
            }
            {
                std::lock_guard guard(lock_);
                requests_.push_back(head);
            }
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            [[maybe_unused]] const ssize_t written = ::write(client, answer.data(), answer.size());
            ::close(client);
        }
    }

    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> requests_;
};

size_t Collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// The status of a GET of Url with the proxy parameters (0 when the request failed outright).
long Get(const std::string& Url, const THttpProxyParams& Params, std::string& Body)
{
    const TCurlEntries& curl = Curl();
    const TCurlEasy handle = NewCurlEasy();
    curl.EasySetopt(handle.get(), CURLOPT_URL, Url.c_str());
    curl.EasySetopt(handle.get(), CURLOPT_WRITEFUNCTION, &Collect);
    curl.EasySetopt(handle.get(), CURLOPT_WRITEDATA, &Body);
    curl.EasySetopt(handle.get(), CURLOPT_TIMEOUT, 20L);
    ApplyHttpProxy(handle.get(), Params);
    long status = 0;
    if (curl.EasyPerform(handle.get()) == CURLE_OK) curl.EasyGetinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

class RealProxyTest : public HttpProxyUtilsTest {
protected:
    testing_support::TTempFolder folder{"proxy"};
    TLocalWebServer web;
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(web.Port()) + "/page"; }
};

TEST_F(RealProxyTest, RequestsGoThroughTheConfiguredProxy)
{
    if (FindProgram("tinyproxy").empty()) GTEST_SKIP() << "tinyproxy is not installed";
    TTinyproxy proxy(folder, false);
    ASSERT_TRUE(proxy.Running());

    // No proxy: straight to the server, whatever the environment says.
    TScopedEnv env("http_proxy", "127.0.0.1:" + std::to_string(proxy.Port()));
    std::string body;
    utils.InitHttpProxy(http, Url());
    EXPECT_EQ(200, Get(Url(), http, body));
    ASSERT_EQ(1u, web.Requests().size());
    EXPECT_EQ(std::string::npos, web.Requests()[0].find("tinyproxy"));

    // Custom: through the proxy, which names itself in the Via header.
    settings.OnlineSettings = {2, "127.0.0.1", proxy.Port(), false, "", ""};
    utils.InitHttpProxy(http, Url());
    EXPECT_EQ(200, Get(Url(), http, body));
    ASSERT_EQ(2u, web.Requests().size());
    EXPECT_NE(std::string::npos, web.Requests()[1].find("tinyproxy")) << web.Requests()[1];

    // The environment's proxy, bypassed for the hosts in no_proxy.
    settings.OnlineSettings.ProxyMode = 1;
    utils.InitHttpProxy(http, Url());
    EXPECT_EQ(200, Get(Url(), http, body));
    ASSERT_EQ(3u, web.Requests().size());
    EXPECT_NE(std::string::npos, web.Requests()[2].find("tinyproxy"));
    {
        TScopedEnv bypass("no_proxy", std::string("127.0.0.1"));
        utils.InitHttpProxy(http, Url());
        EXPECT_EQ(200, Get(Url(), http, body));
        ASSERT_EQ(4u, web.Requests().size());
        EXPECT_EQ(std::string::npos, web.Requests()[3].find("tinyproxy"));
    }
    EXPECT_EQ("okokokok", body);
}

TEST_F(RealProxyTest, BasicAuthenticationAcceptedAndRefused)
{
    if (FindProgram("tinyproxy").empty()) GTEST_SKIP() << "tinyproxy is not installed";
    TTinyproxy proxy(folder, true);
    ASSERT_TRUE(proxy.Running());
    std::string body;
    struct Case {
        bool Auth;
        const char* User;
        const char* Password;
        bool Passes;
    };
    for (const Case& c : {Case{true, "proxyuser", "s3cret", true}, Case{true, "proxyuser", "wrong", false},
                          Case{false, "proxyuser", "s3cret", false}}) {
        SCOPED_TRACE(std::string(c.User) + ":" + c.Password + (c.Auth ? " with" : " without") + " authentication");
        settings.OnlineSettings = {2, "127.0.0.1", proxy.Port(), c.Auth, c.User, c.Password};
        utils.InitHttpProxy(http, Url());
        const size_t before = web.Requests().size();
        const long status = Get(Url(), http, body);
        if (c.Passes) {
            EXPECT_EQ(200, status);
            EXPECT_EQ(before + 1, web.Requests().size());
        } else {
            EXPECT_TRUE(status == 401 || status == 407) << status;
            EXPECT_EQ(before, web.Requests().size());
        }
    }
}

}  // namespace
}  // namespace orbenta
