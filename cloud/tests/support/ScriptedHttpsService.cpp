#include "cloud/tests/support/ScriptedHttpsService.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <httplib.h>

#include <cstdlib>
#include <stdexcept>
#include <strings.h>

namespace orbenta::cloud_test {

namespace {

// The library reads a multipart body into parts of its own and leaves the request's body empty;
// the tests judge the body's exact bytes, so its content type is hidden from the library under
// this name until the body has been read.
constexpr const char* HiddenContentType = "X-Scripted-Service-Content-Type";

bool SameHeaderName(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && ::strncasecmp(A.data(), B.data(), A.size()) == 0;
}

uint16_t SocketPort(const sockaddr_storage& Address)
{
    if (Address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(Address).sin_port);
    if (Address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(Address).sin6_port);
    return 0;
}

// The library gives a handler no access to its connection. The service runs in this process, so
// the connection's socket is the descriptor of ours whose ends are the service's port and the
// client's port (any client's for -1); shutting it down ends the connection before any answer.
void CutConnectionOf(uint16_t ServicePort, int ClientPort)
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(folder)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLength = sizeof(local), peerLength = sizeof(peer);
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
        if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
        if (SocketPort(local) == ServicePort && (ClientPort == -1 || SocketPort(peer) == ClientPort))
            ::shutdown(static_cast<int>(fd), SHUT_RDWR);
    }
    ::closedir(folder);
}

}  // namespace

std::string TRecordedRequest::Header(std::string_view Name) const
{
    for (const auto& [name, value] : Headers)
        if (SameHeaderName(name, Name)) return value;
    return {};
}

bool TRecordedRequest::HasHeader(std::string_view Name) const
{
    for (const auto& header : Headers)
        if (SameHeaderName(header.first, Name)) return true;
    return false;
}

TScriptedHttpsService::TScriptedHttpsService(const TTestCertificates& Certificates, TServerCertificate Which)
{
    // A client that goes away while its answer is written must not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    server_ = std::make_unique<httplib::SSLServer>(Certificates.Certificate(Which), Certificates.Key(Which));
    if (!server_->is_valid()) throw std::runtime_error("the HTTPS test service has no usable certificate");
    server_->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        auto& headers = const_cast<httplib::Headers&>(request.headers);
        const auto type = headers.find("Content-Type");
        if (type != headers.end() && type->second.rfind("multipart/", 0) == 0) {
            headers.emplace(HiddenContentType, type->second);
            type->second = "application/octet-stream";
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response);
    };
    server_->Get(".*", serve);
    server_->Post(".*", serve);
    server_->Put(".*", serve);
    server_->Patch(".*", serve);
    server_->Delete(".*", serve);
    const int port = server_->bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("the HTTPS test service cannot listen on 127.0.0.1");
    port_ = static_cast<uint16_t>(port);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop that comes before the accept loop runs would not reach it: wait until it runs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server_->is_running() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
}

TScriptedHttpsService::~TScriptedHttpsService()
{
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
    }
    stopping_.notify_all();
    server_->stop();
    // Connections kept alive for a next request would hold the library's workers until their
    // idle time-out.
    CutConnectionOf(port_, -1);
    thread_.join();
}

std::string TScriptedHttpsService::BaseUrl() const
{
    return "https://127.0.0.1:" + std::to_string(port_);
}

void TScriptedHttpsService::Script(const std::string& Method, const std::string& Path, TScriptedReply Reply)
{
    std::lock_guard guard(lock_);
    scripts_[{Method, Path}].push_back(std::move(Reply));
}

std::vector<TRecordedRequest> TScriptedHttpsService::Requests() const
{
    std::lock_guard guard(lock_);
    return requests_;
}

std::vector<TRecordedRequest> TScriptedHttpsService::Requests(const std::string& Method, const std::string& Path) const
{
    std::vector<TRecordedRequest> matching;
    for (TRecordedRequest& request : Requests())
        if (request.Method == Method && request.Path == Path) matching.push_back(std::move(request));
    return matching;
}

TScriptedReply TScriptedHttpsService::NextReply(const std::string& Method, const std::string& Path)
{
    std::lock_guard guard(lock_);
    const auto found = scripts_.find({Method, Path});
    if (found == scripts_.end() || found->second.empty()) {
        TScriptedReply missing;
        missing.Status = 404;
        missing.ContentType = "text/plain";
        missing.Body = "no script for " + Method + " " + Path;
        return missing;
    }
    TReplyQueue& queue = found->second;
    TScriptedReply reply = queue.front();
    if (queue.size() > 1) queue.erase(queue.begin());
    return reply;
}

void TScriptedHttpsService::Record(const httplib::Request& Request)
{
    TRecordedRequest record;
    record.Method = Request.method;
    record.Target = Request.target;
    record.Path = Request.path;
    record.Version = Request.version;
    record.Body = Request.body;
    const auto hidden = Request.headers.find(HiddenContentType);
    for (const auto& [name, value] : Request.headers) {
        if (name == HiddenContentType) continue;
        const bool restored = hidden != Request.headers.end() && SameHeaderName(name, "Content-Type");
        record.Headers.emplace_back(name, restored ? hidden->second : value);
    }
    std::lock_guard guard(lock_);
    requests_.push_back(std::move(record));
}

void TScriptedHttpsService::Serve(const httplib::Request& Request, httplib::Response& Response)
{
    Record(Request);
    const TScriptedReply reply = NextReply(Request.method, Request.path);
    if (reply.Delay.count() > 0) {
        std::unique_lock guard(lock_);
        stopping_.wait_for(guard, reply.Delay, [this] { return stopped_; });
    }
    if (reply.CutConnection) {
        CutConnectionOf(port_, Request.remote_port);
        return;
    }
    Response.status = reply.Status;
    for (const auto& [name, value] : reply.Headers) Response.set_header(name, value);
    Response.set_content(reply.Body, reply.ContentType);
}

}  // namespace orbenta::cloud_test
