#include "foundation/net/HttpsClient.h"

#include <chrono>
#include <exception>
#include <string_view>

#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

constexpr const char* StoppedMessage = "The request was stopped";

// What one exchange collects from libcurl's callbacks. Exceptions never cross libcurl: a failing
// stream is kept here and raised again once libcurl has returned.
struct THttpExchange {
    CURL* Easy = nullptr;
    THttpReply Reply;
    int64_t MaxReplyBytes = 0;
    bool TooLarge = false;
    TStream* Body = nullptr;
    std::exception_ptr BodyError;
    // The stall check: when bytes last moved, and how many had moved then.
    std::chrono::milliseconds ReadTimeout{0};
    std::chrono::steady_clock::time_point LastMoved;
    curl_off_t MovedBytes = -1;
    bool Stalled = false;
    const std::atomic<bool>* Aborted = nullptr;
};

// libcurl's own low-speed check averages over several seconds, so a stall right after a large
// upload would pass for seconds longer than the read time-out; this one counts from the last
// byte that moved once the connection stands.
int OnHttpProgress(void* User, curl_off_t, curl_off_t DownNow, curl_off_t, curl_off_t UpNow)
{
    auto* exchange = static_cast<THttpExchange*>(User);
    if (exchange->Aborted->load()) return 1;
    const auto now = std::chrono::steady_clock::now();
    curl_off_t connected = 0;
    Curl().EasyGetinfo(exchange->Easy, CURLINFO_PRETRANSFER_TIME_T, &connected);
    if (connected == 0 || DownNow + UpNow != exchange->MovedBytes) {
        exchange->MovedBytes = connected == 0 ? -1 : DownNow + UpNow;
        exchange->LastMoved = now;
        return 0;
    }
    if (now - exchange->LastMoved < exchange->ReadTimeout) return 0;
    exchange->Stalled = true;
    return 1;
}

size_t OnHttpReplyBody(char* Data, size_t Size, size_t Count, void* User)
{
    auto* exchange = static_cast<THttpExchange*>(User);
    const size_t bytes = Size * Count;
    if (static_cast<int64_t>(exchange->Reply.Body.size() + bytes) > exchange->MaxReplyBytes) {
        exchange->TooLarge = true;
        return 0;
    }
    exchange->Reply.Body.append(Data, bytes);
    return bytes;
}

// Each status line starts the head of a new answer (a proxy's CONNECT answer and "100 Continue"
// come before the real one), so the last one seen is the reply's.
size_t OnHttpReplyHeader(char* Data, size_t Size, size_t Count, void* User)
{
    auto* exchange = static_cast<THttpExchange*>(User);
    const size_t bytes = Size * Count;
    std::string line(Data, bytes);
    if (line.rfind("HTTP/", 0) == 0) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        exchange->Reply.StatusText = line.substr(0, 1024);
    }
    return bytes;
}

size_t OnHttpRequestBody(char* Buffer, size_t Size, size_t Count, void* User)
{
    auto* exchange = static_cast<THttpExchange*>(User);
    try {
        return static_cast<size_t>(exchange->Body->Read(Buffer, static_cast<int64_t>(Size * Count)));
    } catch (...) {
        exchange->BodyError = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

int OnHttpRequestSeek(void* User, curl_off_t Offset, int Origin)
{
    auto* exchange = static_cast<THttpExchange*>(User);
    if (Offset != 0 || Origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
    try {
        return exchange->Body->Seek(0, TSeekOrigin::soBeginning) == 0 ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
    } catch (...) {
        exchange->BodyError = std::current_exception();
        return CURL_SEEKFUNC_FAIL;
    }
}

}  // namespace

THttpsClient::THttpsClient() = default;

THttpsClient::~THttpsClient() = default;

THttpReply THttpsClient::Get(const std::string& Url, const std::vector<std::string>& Headers)
{
    return Perform(Url, Headers, nullptr);
}

THttpReply THttpsClient::Post(const std::string& Url, const std::vector<std::string>& Headers, TStream& Body)
{
    return Perform(Url, Headers, &Body);
}

THttpReply THttpsClient::Patch(const std::string& Url, const std::vector<std::string>& Headers, TStream& Body)
{
    return Perform(Url, Headers, &Body, "PATCH");
}

THttpReply THttpsClient::Put(const std::string& Url, const std::vector<std::string>& Headers, TStream& Body)
{
    return Perform(Url, Headers, &Body, "PUT");
}

THttpReply THttpsClient::Perform(const std::string& Url, const std::vector<std::string>& Headers, TStream* Body,
                                 const char* Method)
{
    if (Aborted()) throw EHttpRequestError(StoppedMessage);
    // The handle comes with the first request, so that a client that never sends one (the links
    // make theirs with the main window) does not load libcurl.
    if (!easy_) easy_ = NewCurlEasy();
    CURL* easy = easy_.get();
    const TCurlEntries& curl = Curl();
    // Every request starts from libcurl's defaults; the open connections stay.
    curl.EasyReset(easy);
    THttpExchange exchange;
    exchange.Easy = easy;
    exchange.ReadTimeout = std::chrono::milliseconds(ReadTimeoutMs);
    exchange.LastMoved = std::chrono::steady_clock::now();
    exchange.MaxReplyBytes = MaxReplyBytes;
    exchange.Body = Body;
    exchange.Aborted = &aborted_;
    char errorText[CURL_ERROR_SIZE] = {};

    TCurlSlist headers;
    for (const std::string& header : Headers)
        if (!TryAppendCurlSlist(headers, header)) throw EHttpRequestError("Out of memory");

    curl.EasySetopt(easy, CURLOPT_URL, Url.c_str());
    curl.EasySetopt(easy, CURLOPT_PROTOCOLS_STR, AllowPlainHttp ? "http,https" : "https");
    curl.EasySetopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl.EasySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.EasySetopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl.EasySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
    curl.EasySetopt(easy, CURLOPT_TIMEOUT_MS, TotalTimeoutMs);
    curl.EasySetopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl.EasySetopt(easy, CURLOPT_XFERINFOFUNCTION, OnHttpProgress);
    curl.EasySetopt(easy, CURLOPT_XFERINFODATA, &exchange);
    ApplyVerifiedTls(easy, CaFile);
    ApplyHttpProxy(easy, Proxy);
    curl.EasySetopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl.EasySetopt(easy, CURLOPT_WRITEFUNCTION, OnHttpReplyBody);
    curl.EasySetopt(easy, CURLOPT_WRITEDATA, &exchange);
    curl.EasySetopt(easy, CURLOPT_HEADERFUNCTION, OnHttpReplyHeader);
    curl.EasySetopt(easy, CURLOPT_HEADERDATA, &exchange);
    if (Body != nullptr) {
        const int64_t size = Body->Size();
        if (size < 0) throw EHttpRequestError("The request body has no known size");
        Body->Seek(0, TSeekOrigin::soBeginning);
        curl.EasySetopt(easy, CURLOPT_POST, 1L);
        curl.EasySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
        curl.EasySetopt(easy, CURLOPT_READFUNCTION, OnHttpRequestBody);
        curl.EasySetopt(easy, CURLOPT_READDATA, &exchange);
        curl.EasySetopt(easy, CURLOPT_SEEKFUNCTION, OnHttpRequestSeek);
        curl.EasySetopt(easy, CURLOPT_SEEKDATA, &exchange);
    } else {
        curl.EasySetopt(easy, CURLOPT_HTTPGET, 1L);
    }
    if (Method != nullptr) curl.EasySetopt(easy, CURLOPT_CUSTOMREQUEST, Method);
    // libcurl sends a request again by itself when a reused connection dies before the answer:
    // harmless for GET and PUT, a second order for POST and PATCH. Those go on a fresh connection,
    // where it does not.
    const bool idempotent = Body == nullptr || (Method != nullptr && std::string_view(Method) == "PUT");
    curl.EasySetopt(easy, CURLOPT_FRESH_CONNECT, idempotent ? 0L : 1L);

    const CURLcode code = curl.EasyPerform(easy);
    // The list and the error buffer go with this call: libcurl must not keep pointers to them.
    curl.EasySetopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl.EasySetopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    if (exchange.BodyError) std::rethrow_exception(exchange.BodyError);
    if (code != CURLE_OK) {
        if (Aborted()) throw EHttpRequestError(StoppedMessage);
        if (exchange.Stalled)
            throw EHttpRequestError("Timeout was reached: nothing was received for " + std::to_string(ReadTimeoutMs) +
                                    " ms");
        if (exchange.TooLarge)
            throw EHttpRequestError("The reply is larger than " + std::to_string(MaxReplyBytes) + " bytes");
        std::string text = curl.EasyStrerror(code);
        if (errorText[0] != '\0' && text != errorText) text += ": " + std::string(errorText);
        throw EHttpRequestError(text);
    }
    curl.EasyGetinfo(easy, CURLINFO_RESPONSE_CODE, &exchange.Reply.Status);
    return std::move(exchange.Reply);
}

}  // namespace orbenta
