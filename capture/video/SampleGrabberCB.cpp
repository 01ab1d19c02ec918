/*
 * Carries one camera frame per request from the capture thread to the main thread. Arm stores the
 * target under the mutex; the next BufferCB uses that request up, fills the DIB and posts the
 * event. The DIB is locked once in the constructor, so its address holds until the destructor
 * unlocks and frees it.
 */
#include "capture/video/SampleGrabberCB.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

#include "imaging/dib/DibHelpers.h"

namespace orbenta {

TSampleGrabberCB::TSampleGrabberCB(const TBitmapInfoHeader& Header)
{
    size_t size = 0;
    // A top-down header has a negative height: -480 makes a DIB of 480 rows.
    dib_ = DibCreateHandle(Header.biWidth, Header.biHeight < 0 ? -Header.biHeight : Header.biHeight, Header.biBitCount, 0,
                           size);
    if (dib_ == nullptr) return;
    header_ = static_cast<TBitmapInfoHeader*>(GlobalLock(dib_));
    bits_ = static_cast<uint8_t*>(DibGetBits(header_));
    bitsSize_ = static_cast<size_t>(DibImageSize(header_));
}

TSampleGrabberCB::~TSampleGrabberCB()
{
    if (dib_ == nullptr) return;
    GlobalUnlock(dib_);
    GlobalFree(dib_);
}

void TSampleGrabberCB::Arm(QObject* Window, QEvent::Type Message, std::shared_ptr<TTeeStreamControl> StreamControl)
{
    const std::lock_guard lock(mutex_);
    window_ = Window;
    message_ = Message;
    streamControl_ = std::move(StreamControl);
    armed_ = true;
}

HRESULT TSampleGrabberCB::BufferCB(double, const uint8_t* Buffer, size_t Length)
{
    const std::lock_guard lock(mutex_);
    if (!armed_) return S_OK;
    armed_ = false;  // one frame per arming
    if (bits_ == nullptr) return S_OK;
    const size_t count = Buffer != nullptr ? std::min(bitsSize_, Length) : 0;
    if (count > 0) std::memcpy(bits_, Buffer, count);
    if (streamControl_) streamControl_->StopNow();
    // The event queue takes ownership of the event and deletes it after delivery.
    if (window_ != nullptr) QCoreApplication::postEvent(window_, new TFrameGrabbedEvent(message_, header_));
    return S_OK;
}

}  // namespace orbenta
