// A connection over a TCP (or TLS) channel: a reading thread fills the receive buffer, a writing
// thread sends what the engine hands over, and the engine's thread waits on condition variables
// for either (no polling). While a read waits for bytes that have not come yet, the engine lends
// its own buffer to the reading thread, which receives straight into it: a large value is then
// copied once, by the socket.
//
// Time-outs: the first byte of a read within WaitForDataTimeOut; a read that stalls part-way for
// ReadTimeOut; a write the peer does not take for WriteTimeOut. When the peer closes or a socket
// call fails, the threads end; bytes received before that can still be read, and every operation
// that needs more raises EConnectionClosed with the error that ended the thread ("Connection
// closed" when the peer closed).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "remoting/protocol/HvxConnection.h"
#include "remoting/transport/SocketChannel.h"

namespace orbenta {

class THvxTcpConnection final : public THvxConnection {
public:
    // bufferSize: the most bytes one socket call moves (30000 in the programs).
    THvxTcpConnection(std::unique_ptr<TSocketChannel> channel, std::string peerName, int32_t bufferSize,
                      uint32_t waitForDataTimeOut, uint32_t readTimeOut, uint32_t writeTimeOut);
    ~THvxTcpConnection() override;

    void ReadData(void* buffer, int64_t count) override;
    void WriteData(const void* buffer, int64_t count) override;
    void ClearInput() override;
    std::string GetPeerName() override { return peerName_; }
    bool IsConnected() override;
    void Close() override;
    void Interrupt() override;
    bool DataAvailable(int64_t count) override;
    bool WaitForData(int64_t count, std::chrono::milliseconds timeout) override;

    // Unread bytes the reading thread keeps at most before it stops taking more from the socket
    // (the peer then waits): a peer cannot fill the memory faster than the engine reads.
    static constexpr int64_t MaxBufferedInput = int64_t(64) << 20;

private:
    using Clock = std::chrono::steady_clock;

    void ReadLoop();
    // Under the lock: n bytes the reading thread received into chunk go to the lent buffer
    // first, the rest to the receive buffer.
    void DeliverLocked(const uint8_t* chunk, int64_t n);
    // Under the lock, on leaving a read that failed: the lent buffer is taken back, and its bytes
    // become unread input again, ahead of what came after them.
    void TakeBackLentLocked(std::unique_lock<std::mutex>& lock);
    int64_t TakeReceivedLocked(uint8_t* buffer, int64_t count);
    void WriteLoop();
    int64_t AvailableLocked() const { return static_cast<int64_t>(received_.size() - readOffset_); }
    [[noreturn]] void ThrowClosedLocked() const;
    bool EndedLocked() const { return readEnded_ || writeEnded_ || closed_; }
    // No more of a write can leave: the connection is closed, the writing thread ended, or the
    // reading thread ended while the writing thread is not handing bytes to the socket.
    bool WriteStoppedLocked() const { return closed_ || writeEnded_ || (readEnded_ && inFlight_ == 0); }
    void NotifyAll();

    std::unique_ptr<TSocketChannel> channel_;
    std::string peerName_;
    int64_t bufferSize_;

    // Each side wakes the other only when what it waits for is there (or the connection ended);
    // the waiting side wakes on its own now and then to report progress and check its time-out.
    mutable std::mutex mutex_;
    std::condition_variable dataArrived_;   // reading thread -> engine
    std::condition_variable spaceFreed_;    // engine -> reading thread (back-pressure)
    std::condition_variable sendQueued_;    // engine -> writing thread
    std::condition_variable sendProgress_;  // writing thread -> engine
    // Receive side.
    std::vector<uint8_t> received_;
    size_t readOffset_ = 0;
    // The buffer of a waiting ReadData (nullptr: none); lentDone_ of its lentSize_ bytes are in.
    // While it is lent, received_ holds no unread bytes: every byte arriving belongs to it first.
    uint8_t* lent_ = nullptr;
    int64_t lentSize_ = 0;
    int64_t lentDone_ = 0;
    // The reading thread receives into the lent buffer just now (without the lock).
    bool lentBusy_ = false;
    // Unread bytes the engine waits for (0: it does not wait).
    int64_t waitingFor_ = 0;
    bool readEnded_ = false;
    std::string readError_;
    Clock::time_point lastRead_;
    // Send side: the engine's bytes, sent straight from its buffer while WriteData waits.
    const uint8_t* sendData_ = nullptr;
    int64_t sendSize_ = 0;
    int64_t sendDone_ = 0;
    // Bytes the writing thread is handing to the socket just now: they may reach the peer even
    // when the reading thread sees the peer close meanwhile.
    int64_t inFlight_ = 0;
    bool writeEnded_ = false;
    std::string writeError_;
    Clock::time_point lastWrite_;
    bool closed_ = false;

    std::thread reader_;
    std::thread writer_;
};

}  // namespace orbenta
