// The one-shot frame grabber behind the capture output of the tee: armed by the main thread for
// one frame, it copies the next frame that the capture thread hands it into a DIB of its own,
// stops the tee's capture output again and posts an event to the window that asked.
//
// Thread rules: Arm and the reading of the DIB belong to the main thread; BufferCB runs on the
// capture thread. The DIB is written only while armed; the receiver of the event copies it before
// it arms the grabber again. The armed window must outlive the grabber's capture (the owner stops
// the capture before the window goes).
#pragma once

#include <QEvent>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/rtl/Interface.h"
#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"

class QObject;

namespace orbenta {

// The stream control of the tee's capture output: frames reach the grabber only while started.
// Any thread may start, stop and ask.
class TTeeStreamControl {
public:
    void StartNow() { flowing_.store(true, std::memory_order_release); }
    void StopNow() { flowing_.store(false, std::memory_order_release); }
    bool Flowing() const { return flowing_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> flowing_{false};
};

// The event a grab posts: Dib is the address of the grabber's locked DIB (header followed by the
// pixels), valid while the grabber lives and until it is armed again. The address is handed over
// with release and acquire, so that the frame copied before the event was made is seen whole by
// the receiver whatever the event queue's own locking.
class TFrameGrabbedEvent : public QEvent {
public:
    TFrameGrabbedEvent(QEvent::Type Message, const void* Dib) : QEvent(Message) { dib_.store(Dib, std::memory_order_release); }
    const void* Dib() const { return dib_.load(std::memory_order_acquire); }

private:
    std::atomic<const void*> dib_;
};

class TSampleGrabberCB {
public:
    // A DIB of the header's width, height and bit count, locked for the grabber's life. Without
    // memory for it the grabber has no bits and delivers nothing.
    explicit TSampleGrabberCB(const TBitmapInfoHeader& Header);
    ~TSampleGrabberCB();
    TSampleGrabberCB(const TSampleGrabberCB&) = delete;
    TSampleGrabberCB& operator=(const TSampleGrabberCB&) = delete;

    // Wants the next frame: it goes to Window as an event of type Message, and StreamControl (may
    // be empty) is stopped once it is copied.
    void Arm(QObject* Window, QEvent::Type Message, std::shared_ptr<TTeeStreamControl> StreamControl);
    // A frame of Length bytes (DIB rows) on the capture thread: not armed, it is ignored; armed,
    // min(bits size, Length) bytes are copied, the stream control is stopped, the event posted.
    // Always S_OK, as the capture thread does not stop for a grab.
    HRESULT BufferCB(double SampleTime, const uint8_t* Buffer, size_t Length);

    // The locked DIB (nullptr without memory) and the byte size of its pixels.
    const void* Dib() const { return header_; }
    size_t BitsSize() const { return bitsSize_; }

private:
    HGLOBAL dib_ = nullptr;
    TBitmapInfoHeader* header_ = nullptr;
    uint8_t* bits_ = nullptr;
    size_t bitsSize_ = 0;

    std::mutex mutex_;  // the armed state and its target, between Arm and BufferCB
    bool armed_ = false;
    QObject* window_ = nullptr;
    QEvent::Type message_ = QEvent::None;
    std::shared_ptr<TTeeStreamControl> streamControl_;
};

}  // namespace orbenta
