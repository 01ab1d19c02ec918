// The abstract byte connection under the remote-object engine, and the stream the persistent
// values are read from and written to.
//
// One engine thread uses a connection at a time (the transport below has its own threads and
// locks). Reads return all bytes asked for or raise: EHvxReadWriteTimeOut when they do not come in
// time, EConnectionClosed when the peer is gone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/Streams.h"

namespace orbenta {

enum class TTransferDirection : int32_t { Receive = 0, Send = 1 };

class THvxConnection {
public:
    // Time-outs in milliseconds: for the first byte of a read, for a read that stalls part-way,
    // and for a write that the peer does not take.
    THvxConnection(uint32_t waitForDataTimeOut, uint32_t readTimeOut, uint32_t writeTimeOut);
    virtual ~THvxConnection() = default;
    THvxConnection(const THvxConnection&) = delete;
    THvxConnection& operator=(const THvxConnection&) = delete;

    // Returns once count bytes are in buffer.
    virtual void ReadData(void* buffer, int64_t count) = 0;
    // Returns once the bytes were handed to the transport and taken by the peer's side.
    virtual void WriteData(const void* buffer, int64_t count) = 0;
    // Drops what was received and not yet read.
    virtual void ClearInput() = 0;
    virtual std::string GetPeerName() = 0;
    virtual bool IsConnected() = 0;
    // After Close every operation fails with EConnectionClosed.
    virtual void Close() = 0;
    // Any thread: the transport stops at once, so that a wait in progress on the connection's own
    // thread ends with EConnectionClosed; that thread then closes it. Nothing by default.
    virtual void Interrupt() {}
    // At least count unread bytes wait; raises EConnectionClosed when fewer wait and the peer is gone.
    virtual bool DataAvailable(int64_t count) = 0;
    // Blocks until count unread bytes wait or timeout passed (no polling: the transport wakes it);
    // true when they wait. Raises EConnectionClosed as DataAvailable does.
    virtual bool WaitForData(int64_t count, std::chrono::milliseconds timeout) = 0;

    // ReadData, counted in BytesRead.
    void ReadFromConnection(void* buffer, int64_t count);
    // Appended to the output buffer while Buffering is set; otherwise the buffer goes first, then
    // the bytes. Counted in BytesWritten.
    void WriteToConnection(const void* buffer, int64_t count);
    void FlushConnectionBuffer();
    void ResetConnectionBuffer() { outputBuffer_.clear(); }

    bool Buffering = false;
    int64_t BytesWritten = 0;
    int64_t BytesRead = 0;
    uint32_t WaitForDataTimeOut;
    uint32_t ReadTimeOut;
    uint32_t WriteTimeOut;

    // Set while a reader above reports one long transfer itself (a value read in steps): the
    // transport then reports none of the steps.
    bool HoldTransferReports = false;
    // Progress of long transfers (sender is this connection); each only when assigned.
    std::function<void(TTransferDirection, int64_t total)> OnBeginTransfer;
    std::function<void(TTransferDirection, int64_t done, bool& abort, int64_t total)> OnTransferProgress;
    std::function<void(TTransferDirection)> OnEndTransfer;

private:
    std::string outputBuffer_;
};

// A stream over a connection it does not own. Its size is unknown (-1): the value readers then
// grow their buffers as bytes arrive instead of trusting a length.
class TIOHandlerStream : public TStream {
public:
    explicit TIOHandlerStream(THvxConnection& connection) : connection_(connection) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return -1; }
    void SetSize(int64_t size) override;

private:
    THvxConnection& connection_;
};

}  // namespace orbenta
