// The fuzz input as the bytes a connection receives, for the readers of a peer's commands and
// replies; what the engine sends is dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "remoting/RemotingErrors.h"
#include "remoting/protocol/HvxConnection.h"

namespace orbenta::fuzzing {

// Serves reads from its own copy of the input through a single cursor. Running out of bytes counts
// as the peer hanging up, so it surfaces as EConnectionClosed, not as a wait.
class TInputConnection final : public THvxConnection {
public:
    TInputConnection(const uint8_t* data, size_t size)
        : THvxConnection(0, 0, 0), data_(reinterpret_cast<const char*>(data), size)
    {
    }
    void ReadData(void* buffer, int64_t count) override
    {
        // All or nothing: with 3 bytes left, a request for 4 throws and leaves at_ unmoved.
        if (closed_ || count > static_cast<int64_t>(data_.size() - at_)) throw EConnectionClosed();
        std::memcpy(buffer, data_.data() + at_, static_cast<size_t>(count));
        at_ += static_cast<size_t>(count);
    }
    void WriteData(const void*, int64_t) override
    {
        if (closed_) throw EConnectionClosed();
    }
    void ClearInput() override { at_ = data_.size(); }
    std::string GetPeerName() override { return "fuzz"; }
    bool IsConnected() override { return !closed_; }
    void Close() override { closed_ = true; }
    bool DataAvailable(int64_t count) override
    {
        // Throws where false might be expected: no further bytes can arrive, so a caller polling
        // for them would never finish.
        if (count <= static_cast<int64_t>(data_.size() - at_)) return true;
        throw EConnectionClosed();
    }
    bool WaitForData(int64_t count, std::chrono::milliseconds) override { return DataAvailable(count); }

private:
    std::string data_;
    // Must not pass data_.size(): the remaining length is an unsigned subtraction and would wrap.
    size_t at_ = 0;
    bool closed_ = false;
};

}  // namespace orbenta::fuzzing
