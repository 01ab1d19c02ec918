// The brightness-offset track bar of the X-ray input form: a move shows the offset at once, and
// the offset that holds half a second after the first move is sent to the practice program's
// link ("BrOffset=<n>") and handed on to the module. Moves meanwhile do not delay the sending.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orbenta {

// The delay of the form's timer (DigoraBrOfsTimer), replaceable in tests.
class IBrightnessOffsetTimer {
public:
    virtual ~IBrightnessOffsetTimer() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

class TBrightnessOffsetSender {
public:
    // Timer (not owned) calls TimerElapsed when it fires.
    explicit TBrightnessOffsetSender(IBrightnessOffsetTimer& Timer) : timer_(Timer) {}

    // The message for the link ("BrOffset=-25").
    std::function<void(const std::string& Message)> Send;
    // Stores and hands on the offset (ApplyBrightnessOffset).
    std::function<void()> Apply;

    // The bar moved to Position: the offset is its negation; the label's text is returned.
    std::string PositionChanged(int32_t Position);
    // The timer fired with the bar at Position.
    void TimerElapsed(int32_t Position);
    int32_t Offset() const { return offset_; }
    void SetOffset(int32_t Offset) { offset_ = Offset; }

private:
    IBrightnessOffsetTimer& timer_;
    int32_t offset_ = 0;
};

}  // namespace orbenta
