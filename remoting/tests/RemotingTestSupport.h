// Shared pieces of the remoting tests: connections on a socket pair, a raw end to write and read
// bytes by hand, a serving engine on its own thread, the Python wire peer and the peer programs.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/tests/ChildProcess.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "remoting/RemotingErrors.h"
#include "remoting/protocol/ConnectionProtocol.h"
#include "remoting/transport/HvxTcpConnection.h"

namespace orbenta::remoting_test {

inline std::pair<TUniqueFd, TUniqueFd> SocketPair()
{
    int fds[2] = {-1, -1};
    EXPECT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
    return {TUniqueFd(fds[0]), TUniqueFd(fds[1])};
}

struct TTimeOuts {
    uint32_t WaitForData = 3000, Read = 3000, Write = 3000;
};

inline std::unique_ptr<THvxTcpConnection> NewConnection(TUniqueFd fd, TTimeOuts t = {})
{
    return std::make_unique<THvxTcpConnection>(NewPlainChannel(std::move(fd)), "peer:1", 30000, t.WaitForData, t.Read,
                                               t.Write);
}

// The other end of a connection, driven byte by byte.
class TRawEnd {
public:
    explicit TRawEnd(TUniqueFd fd) : fd_(std::move(fd)) {}
    void Write(const std::string& bytes)
    {
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL));
    }
    // What arrives until nothing more comes for quiet.
    std::string ReadAll(std::chrono::milliseconds quiet = std::chrono::milliseconds(300))
    {
        std::string bytes;
        char chunk[65536];
        pollfd entry{fd_.Get(), POLLIN, 0};
        while (::poll(&entry, 1, static_cast<int>(quiet.count())) > 0) {
            const ssize_t n = ::recv(fd_.Get(), chunk, sizeof chunk, 0);
            if (n <= 0) break;
            bytes.append(chunk, static_cast<size_t>(n));
        }
        return bytes;
    }
    void Close() { fd_ = TUniqueFd(); }

private:
    TUniqueFd fd_;
};

inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

inline std::string Unhex(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

// Little-endian building blocks for hand-made commands.
inline std::string Int32(int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }
inline std::string Word(uint16_t value) { return std::string(reinterpret_cast<const char*>(&value), 2); }
inline std::string Text(const std::string& text) { return Int32(static_cast<int32_t>(text.size())) + text; }
inline std::string Header(int32_t code, int32_t id, int32_t count, int32_t version = 100)
{
    return Int32(version) + Int32(code) + Int32(id) + Int32(100) + Int32(count);
}
inline std::string StringValue(const std::string& name, const std::string& text)
{
    return Word(VALTYPE_STRING) + Text(name) + Text(text);
}
inline std::string ListHeader(const std::string& name, int32_t count) { return Word(VALTYPE_VALUES) + Text(name) + Int32(count); }
inline std::string MethodInfo(const std::string& object, const std::string& method)
{
    return ListHeader("MethodInfo", 2) + StringValue("ObjectName", object) + StringValue("MethodName", method);
}

// The Python peer's one line of output for these arguments.
inline std::string RunWirePeer(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{OB_REMOTING_WIRE_PEER};
    all.insert(all.end(), arguments.begin(), arguments.end());
    testing_support::TChildProcess python("/usr/bin/python3", all, true);
    EXPECT_TRUE(python.Started());
    const std::optional<std::string> line = python.ReadLine();
    EXPECT_EQ(0, python.Wait());
    return line.value_or("");
}

// An object whose methods the test supplies.
class TScriptedObject final : public TServerObject {
public:
    using THandler = std::function<IntfPtr<IPersistentValues>(TConnectionProtocol&, const std::string& method,
                                                              IPersistentValues* parameters)>;
    TScriptedObject(const std::string& name, THandler handler) : TServerObject(name), handler_(std::move(handler)) {}
    void ExecMethod(const TCommandHeader& header, const std::string& method, int32_t,
                    IPersistentValues* parameters) override
    {
        IntfPtr<IPersistentValues> result = handler_(*Protocol(), method, parameters);
        Protocol()->SendFunctionResult(header.CommandId, result.get(), method, Name(), 0);
    }

private:
    THandler handler_;
};

// A host that counts the objects it was asked to create and creates none.
class TCountingHost final : public THvxInterfacedObject, public virtual IHvxConnectionHost {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IHvxConnectionHost>(this, iid, obj);
    }
    std::unique_ptr<TServerObject> CreateObject(TConnectionProtocol&, const std::string&) override
    {
        ++CreateRequests;
        return nullptr;
    }
    void ShowError(TConnectionProtocol&, const std::string&) override {}
    void LogMessage(TConnectionProtocol&, const std::string& text) override { Lines.push_back(text); }
    std::atomic<int> CreateRequests{0};
    std::vector<std::string> Lines;
};

// A call and its result in one step.
inline IntfPtr<IPersistentValues> Call(TConnectionProtocol& protocol, const std::string& object,
                                       const std::string& method, IPersistentValues* parameters = nullptr)
{
    const TCommandHeader call = protocol.CallFunction(object, method, 0, parameters);
    TCommandHeader resultHeader;
    int32_t largeCount = 0;
    return protocol.WaitForFunctionResult(call, false, object, method, resultHeader, largeCount);
}

// Runs an engine's incoming commands on its own thread until its connection ends; the last error
// that ended it is kept.
class TServingThread {
public:
    explicit TServingThread(TConnectionProtocol& protocol)
        : thread_([this, &protocol] {
              try {
                  for (;;) {
                      if (protocol.WaitForCommand(std::chrono::milliseconds(100)))
                          protocol.ProcessData(protocol.ReadHeader());
                      if (stop_) return;
                  }
              } catch (const std::exception& e) {
                  error_ = e.what();
              }
          })
    {
    }
    ~TServingThread() { Stop(); }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    const std::string& Error() const { return error_; }

private:
    std::atomic<bool> stop_{false};
    std::string error_;
    std::thread thread_;
};

inline IntfPtr<IPersistentValues> NewValues() { return PvFactory().CreateValues(std::string()); }

// A peer program of the test tree: started, its "PORT <n>" read.
class TPeerProgram {
public:
    TPeerProgram(const std::string& program, const std::vector<std::string>& arguments) : process_(program, arguments)
    {
        const std::optional<std::string> line = process_.ReadLine();
        if (line && line->rfind("PORT ", 0) == 0) port_ = std::stoi(line->substr(5));
    }
    int Port() const { return port_; }
    void Kill() { process_.Kill(); }
    std::optional<std::string> ReadLine() { return process_.ReadLine(); }

private:
    testing_support::TChildProcess process_;
    int port_ = 0;
};

}  // namespace orbenta::remoting_test
