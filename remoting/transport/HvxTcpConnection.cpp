/*
 * Moves bytes between a socket channel and a protocol engine with two threads of its own, so that
 * callers can wait with time limits and report progress. The reading thread queues incoming bytes
 * in received_, or puts them straight into a buffer that ReadData has lent it; the writing thread
 * sends from the buffer of the caller blocked in WriteData. One mutex guards the state they share,
 * and it is released around channel calls and transfer callbacks. When either loop ends it records
 * why and wakes all waiters, which then throw a closed-connection error. Close stops and joins
 * both threads.
 */
#include "remoting/transport/HvxTcpConnection.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Format.h"
#include "remoting/RemotingErrors.h"

namespace orbenta {

namespace {
// The library's own exceptions carry their text in Message, so that is preferred to what().
std::string TcpMessageOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message;
    return e.what();
}

// How often a waiting engine looks at the progress of a long transfer.
constexpr std::chrono::milliseconds kProgressInterval{100};
}  // namespace

// Wakes waiters of every kind, as the end of the connection concerns readers, writers and both
// loops alike; each checks its own condition again.
void THvxTcpConnection::NotifyAll()
{
    dataArrived_.notify_all();
    spaceFreed_.notify_all();
    sendQueued_.notify_all();
    sendProgress_.notify_all();
}

THvxTcpConnection::THvxTcpConnection(std::unique_ptr<TSocketChannel> channel, std::string peerName, int32_t bufferSize,
                                     uint32_t waitForDataTimeOut, uint32_t readTimeOut, uint32_t writeTimeOut)
    : THvxConnection(waitForDataTimeOut, readTimeOut, writeTimeOut),
      channel_(std::move(channel)),
      peerName_(std::move(peerName)),
      bufferSize_(std::max<int32_t>(bufferSize, 512)),
      lastRead_(Clock::now()),
      lastWrite_(Clock::now())
{
    // Started in the body, after the initialisers, because the loops use channel_ and bufferSize_
    // at once.
    reader_ = std::thread([this] { ReadLoop(); });
    writer_ = std::thread([this] { WriteLoop(); });
}

// The loops work on this object, so both threads must be joined before its members go.
THvxTcpConnection::~THvxTcpConnection() { Close(); }

void THvxTcpConnection::Close()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so that a waiter cannot check the old value and then fall asleep
        // past the notification.
        closed_ = true;
    }
    // Comes before the joins: a loop may be inside a channel call, where no condition variable can
    // wake it.
    channel_->Shutdown();
    NotifyAll();
    // A thread cannot join itself, so a loop thread that gets here leaves its own handle alone. A
    // second Close finds nothing to join and does no harm.
    if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
    if (writer_.joinable() && writer_.get_id() != std::this_thread::get_id()) writer_.join();
}

// Ends the connection as Close does but joins no thread, so it does not wait for the loops. The
// joins are left to Close or the destructor.
void THvxTcpConnection::Interrupt()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    channel_->Shutdown();
    NotifyAll();
}

bool THvxTcpConnection::IsConnected()
{
    std::lock_guard lock(mutex_);
    return !closed_;
}

void THvxTcpConnection::ReadLoop()
{
    std::vector<uint8_t> chunk(static_cast<size_t>(bufferSize_));
    std::string error;
    try {
        for (;;) {
            uint8_t* into = chunk.data();
            int64_t room = bufferSize_;
            {
                // Back-pressure: stop taking bytes while enough wait unread; a lent buffer is
                // always taken, as its reader waits for it.
                std::unique_lock lock(mutex_);
                // True while a ReadData call waits with part of its buffer still unfilled.
                const auto lentRoom = [&] { return lent_ != nullptr && lentDone_ < lentSize_; };
                // The limit is checked before a receive, not after it, so the queue can exceed it
                // by up to one chunk.
                spaceFreed_.wait(lock, [&] {
                    return closed_ || lentRoom() || AvailableLocked() < std::max(MaxBufferedInput, waitingFor_);
                });
                if (closed_) break;
                if (lentRoom()) {
                    into = lent_ + lentDone_;
                    room = lentSize_ - lentDone_;
                    // Marks the lent buffer as in use while the mutex is released.
                    // TakeBackLentLocked waits for this flag before the caller gets its memory
                    // back.
                    lentBusy_ = true;
                }
            }
            // Never blocks: a reader that gives up can take its buffer back at once.
            const int64_t n = channel_->ReceiveReady(into, room);
            {
                std::lock_guard lock(mutex_);
                // Remembers where this receive wrote. The loan may have been withdrawn or newly
                // made meanwhile, so lent_ alone cannot tell.
                const bool intoLent = lentBusy_;
                lentBusy_ = false;
                if (n > 0) {
                    lastRead_ = Clock::now();
                    if (intoLent) lentDone_ += n;
                    else DeliverLocked(chunk.data(), n);
                }
                // Wakes the reader when its buffer is full, and also when lent_ has become null,
                // as TakeBackLentLocked is then waiting for the busy flag to drop.
                if (intoLent && (lent_ == nullptr || lentDone_ >= lentSize_)) dataArrived_.notify_all();
            }
            // Zero means the peer ended the stream. A negative count means nothing is there yet,
            // so the thread waits with the mutex free.
            if (n == 0) break;
            if (n < 0) channel_->WaitReadable();
        }
    } catch (const std::exception& e) {
        error = TcpMessageOf(e);
    }
    {
        std::lock_guard lock(mutex_);
        // Recorded on every way out. An ordinary end leaves the error text empty, and
        // ThrowClosedLocked then throws without one.
        readEnded_ = true;
        readError_ = error;
        lentBusy_ = false;
    }
    // The writer ends with the reader, as the peer is gone.
    NotifyAll();
}

void THvxTcpConnection::DeliverLocked(const uint8_t* chunk, int64_t n)
{
    // Reached when a receive into the chunk was already under way as ReadData lent its buffer.
    // These bytes come next in the stream, so they go into that buffer first and just the rest is
    // queued.
    if (lent_ != nullptr && lentDone_ < lentSize_) {
        const int64_t taken = std::min(n, lentSize_ - lentDone_);
        std::memcpy(lent_ + lentDone_, chunk, static_cast<size_t>(taken));
        lentDone_ += taken;
        chunk += taken;
        n -= taken;
        if (lentDone_ >= lentSize_) dataArrived_.notify_all();
        if (n == 0) return;
    }
    if (readOffset_ > 0 && readOffset_ == received_.size()) {
        received_.clear();
        // Drops the consumed front once it exceeds 1 MiB and is more than half of the queue. With
        // 2 MiB read of 3 MiB, 1 MiB is moved; with 2 of 5 nothing is. A move thus never copies
        // more bytes than were consumed.
        readOffset_ = 0;
    } else if (readOffset_ > (size_t(1) << 20) && readOffset_ * 2 > received_.size()) {
        received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(readOffset_));
        readOffset_ = 0;
    }
    received_.insert(received_.end(), chunk, chunk + n);
    // Spares a waiter useless wake-ups: waiting for 100000 bytes that come in chunks of 30000, it
    // is woken at the fourth chunk, with 120000 there.
    if (AvailableLocked() >= waitingFor_) dataArrived_.notify_all();
}

// Copies what is there, up to count, and returns how much; it never waits. Space is then free, so
// a paused reading thread is woken.
int64_t THvxTcpConnection::TakeReceivedLocked(uint8_t* buffer, int64_t count)
{
    const int64_t n = std::min(count, AvailableLocked());
    if (n <= 0) return 0;
    std::memcpy(buffer, received_.data() + readOffset_, static_cast<size_t>(n));
    readOffset_ += static_cast<size_t>(n);
    if (readOffset_ == received_.size()) {
        received_.clear();
        readOffset_ = 0;
    }
    spaceFreed_.notify_all();
    return n;
}

// Ends a loan after a failed read and puts the bytes received so far back in front of the unread
// ones, so the stream keeps its order. The caller must hold the lock, which is released while
// waiting.
void THvxTcpConnection::TakeBackLentLocked(std::unique_lock<std::mutex>& lock)
{
    if (lent_ == nullptr) return;
    const uint8_t* lent = lent_;
    // Cleared before the wait, so the reading thread starts no further receive into this buffer;
    // lentDone_ still counts the one in progress.
    lent_ = nullptr;
    // The reading thread never waits inside a receive, so this is short.
    dataArrived_.wait(lock, [&] { return !lentBusy_; });
    received_.insert(received_.begin() + static_cast<std::ptrdiff_t>(readOffset_), lent, lent + lentDone_);
    lentSize_ = lentDone_ = 0;
}

void THvxTcpConnection::WriteLoop()
{
    std::string error;
    try {
        for (;;) {
            const uint8_t* data = nullptr;
            int64_t n = 0;
            {
                std::unique_lock lock(mutex_);
                // Also wakes when reading has ended: with the peer gone, queued bytes are not sent
                // any more.
                sendQueued_.wait(lock, [&] { return closed_ || readEnded_ || (sendData_ && sendDone_ < sendSize_); });
                if (closed_ || readEnded_) break;
                data = sendData_ + sendDone_;
                // Sends in pieces of at most bufferSize_: 70000 bytes at 30000 go as 30000, 30000
                // and 10000. After each piece progress is visible and the idle time starts afresh.
                n = std::min(bufferSize_, sendSize_ - sendDone_);
                inFlight_ = n;
            }
            channel_->SendAll(data, n);
            std::lock_guard lock(mutex_);
            sendDone_ += n;
            inFlight_ = 0;
            lastWrite_ = Clock::now();
            // Wakes the writer at the end of its data. Once reading has ended it is woken after
            // any piece, since it may be waiting just for the piece in flight.
            if (sendDone_ >= sendSize_ || readEnded_) sendProgress_.notify_all();
        }
    } catch (const std::exception& e) {
        error = TcpMessageOf(e);
    }
    {
        std::lock_guard lock(mutex_);
        writeEnded_ = true;
        writeError_ = error;
        inFlight_ = 0;
    }
    NotifyAll();
}

// The reading side's error is preferred, then the writing side's; with neither the plain closed
// error is thrown.
void THvxTcpConnection::ThrowClosedLocked() const
{
    if (!readError_.empty()) throw EConnectionClosed(readError_);
    if (!writeError_.empty()) throw EConnectionClosed(writeError_);
    throw EConnectionClosed();
}

bool THvxTcpConnection::DataAvailable(int64_t count)
{
    std::lock_guard lock(mutex_);
    // Bytes that came before the peer left can still be read, so they are checked before the ended
    // state. After a local Close they no longer count.
    if (AvailableLocked() >= count && !closed_) return true;
    if (EndedLocked()) ThrowClosedLocked();
    return false;
}

// Consumes nothing: true means that count bytes are queued, false that the time ran out. An ended
// connection with too few bytes throws at once instead of using up the timeout.
bool THvxTcpConnection::WaitForData(int64_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    waitingFor_ = count;
    dataArrived_.wait_for(lock, timeout, [&] { return AvailableLocked() >= count || EndedLocked(); });
    waitingFor_ = 0;
    if (AvailableLocked() >= count && !closed_) return true;
    if (EndedLocked()) ThrowClosedLocked();
    return false;
}

void THvxTcpConnection::ClearInput()
{
    std::lock_guard lock(mutex_);
    received_.clear();
    readOffset_ = 0;
    // The queue is empty now, so a reading thread paused by the limit can go on.
    spaceFreed_.notify_all();
}

void THvxTcpConnection::ReadData(void* buffer, int64_t count)
{
    if (count <= 0) return;
    const bool report = !HoldTransferReports;
    if (report && OnBeginTransfer) OnBeginTransfer(TTransferDirection::Receive, count);
    // Declared before the lock and so destroyed after it: the end callback runs with the mutex
    // free, and also when the read throws.
    struct TEnd {
        THvxTcpConnection& self;
        bool report;
        ~TEnd()
        {
            if (report && self.OnEndTransfer) self.OnEndTransfer(TTransferDirection::Receive);
        }
    } end{*this, report};

    std::unique_lock lock(mutex_);
    const Clock::time_point start = Clock::now();
    {
        // The reading thread goes on taking bytes even when more than it would keep wait unread.
        waitingFor_ = 1;
        spaceFreed_.notify_all();
        // Two limits apply: WaitForDataTimeOut until the first byte, then ReadTimeOut for each
        // pause between bytes. A long transfer that keeps moving does not time out.
        const auto firstByteDeadline = start + std::chrono::milliseconds(WaitForDataTimeOut);
        const bool arrived =
            dataArrived_.wait_until(lock, firstByteDeadline, [&] { return AvailableLocked() > 0 || EndedLocked(); });
        waitingFor_ = 0;
        if (!arrived) throw EHvxReadWriteTimeOut("Timeout waiting for data from socket");
    }
    // What has come is taken now; the rest arrives straight into the caller's buffer. A read that
    // fails leaves every byte it had unread, as if it had not begun.
    auto* bytes = static_cast<uint8_t*>(buffer);
    const int64_t taken = TakeReceivedLocked(bytes, count);
    // Everything was queued already, so no loan is needed. On a closed connection it goes on, so
    // that the bytes taken are put back before the error leaves.
    if (taken == count && !closed_) return;
    lent_ = bytes;
    lentSize_ = count;
    // Filling goes on behind the bytes just copied. For a read of 1000 with 300 queued, the
    // reading thread continues at offset 300; if the read fails at 800, all 800 return to the
    // queue.
    lentDone_ = taken;
    struct TTakeBack {
        THvxTcpConnection& self;
        std::unique_lock<std::mutex>& lock;
        ~TTakeBack()
        {
            // Runs on every exit, before the lock itself is destroyed. A progress callback that
            // throws leaves the mutex released, so it is taken again first.
            if (!lock.owns_lock()) lock.lock();
            self.TakeBackLentLocked(lock);
        }
    } takeBack{*this, lock};
    spaceFreed_.notify_all();
    // Starts at -1 so that even a transfer still at 0 bytes is reported once.
    int64_t reported = -1;
    while (lentDone_ < count) {
        if (EndedLocked()) ThrowClosedLocked();
        // Idle since the last byte came, or since this read began when its bytes came before.
        const auto idleDeadline = std::max(lastRead_, start) + std::chrono::milliseconds(ReadTimeOut);
        if (Clock::now() >= idleDeadline)
            throw EHvxReadWriteTimeOut(Format("Timeout reading data from socket %d/%d", lentDone_, count));
        // Wakes at least every 100 ms to report progress, or earlier when the idle limit comes
        // first.
        dataArrived_.wait_until(lock, std::min(idleDeadline, Clock::now() + kProgressInterval),
                                [&] { return lentDone_ >= count || EndedLocked(); });
        const int64_t now = lentDone_;
        if (report && now != reported && now < count && OnTransferProgress) {
            reported = now;
            bool abort = false;
            // The callback runs without the mutex, so the reading thread keeps filling the buffer
            // meanwhile.
            lock.unlock();
            OnTransferProgress(TTransferDirection::Receive, now, abort, count);
            lock.lock();
            if (abort) throw EHvxReadWriteTimeOut("Aborted reading data from socket");
        }
    }
    if (closed_) ThrowClosedLocked();
    // Filled: the reading thread no longer touches it.
    lent_ = nullptr;
    // With lent_ null, takeBack finds nothing to return when it runs.
    lentSize_ = lentDone_ = 0;
}

// Returns once the writing thread has handed all bytes to the channel, without copying them, so
// the buffer must stay unchanged until then. There is one slot for pending data, so writes must
// not overlap.
void THvxTcpConnection::WriteData(const void* buffer, int64_t count)
{
    if (count <= 0) return;
    std::unique_lock lock(mutex_);
    if (EndedLocked()) ThrowClosedLocked();
    sendData_ = static_cast<const uint8_t*>(buffer);
    sendSize_ = count;
    sendDone_ = 0;
    // Restarts the idle clock, or the quiet time since the previous write would count against this
    // one.
    lastWrite_ = Clock::now();
    sendQueued_.notify_all();
    lock.unlock();
    if (OnBeginTransfer) OnBeginTransfer(TTransferDirection::Send, count);
    lock.lock();
    bool timedOut = false;
    std::string failure;
    int64_t reported = 0;
    while (sendDone_ < sendSize_) {
        // Bytes being handed to the socket when the peer closed may have reached it: the write
        // waits for them, so that a call is never reported unsent when it left.
        if (WriteStoppedLocked()) break;
        const auto idleDeadline = lastWrite_ + std::chrono::milliseconds(WriteTimeOut);
        if (Clock::now() >= idleDeadline) {
            timedOut = true;
            break;
        }
        sendProgress_.wait_until(lock, std::min(idleDeadline, Clock::now() + kProgressInterval),
                                 [&] { return sendDone_ >= sendSize_ || WriteStoppedLocked(); });
        if (sendDone_ != reported && sendDone_ < sendSize_ && OnTransferProgress) {
            reported = sendDone_;
            bool abort = false;
            lock.unlock();
            OnTransferProgress(TTransferDirection::Send, reported, abort, count);
            lock.lock();
            if (abort) {
                failure = "Aborted writing data to socket";
                break;
            }
        }
    }
    const bool sent = sendDone_ >= sendSize_;
    lock.unlock();
    if (!sent) {
        // The writing thread may still hold the caller's buffer: it is stopped before we return.
        Close();
        {
            std::lock_guard guard(mutex_);
            sendData_ = nullptr;
            sendSize_ = sendDone_ = 0;
        }
        if (OnEndTransfer) OnEndTransfer(TTransferDirection::Send);
        if (timedOut) throw EHvxReadWriteTimeOut("Timeout waiting for data to be written to socket");
        if (!failure.empty()) throw EHvxReadWriteTimeOut(failure);
        std::lock_guard guard(mutex_);
        ThrowClosedLocked();
    }
    lock.lock();
    // Emptied before the end callback, so the writing thread no longer refers to the caller's
    // buffer when that callback runs.
    sendData_ = nullptr;
    sendSize_ = sendDone_ = 0;
    lock.unlock();
    if (OnEndTransfer) OnEndTransfer(TTransferDirection::Send);
}

}  // namespace orbenta
