#include "acquisition/inform/BrightnessOffset.h"

#include "acquisition/inform/InformOptions.h"

namespace orbenta {

std::string TBrightnessOffsetSender::PositionChanged(int32_t Position)
{
    // A running delay is not started again: the first move decides when the offset goes out.
    if (!timer_.IsActive()) timer_.Start();
    offset_ = -Position;
    return BrightnessOffsetLabel(offset_);
}

void TBrightnessOffsetSender::TimerElapsed(int32_t Position)
{
    timer_.Stop();
    offset_ = -Position;
    if (Send) Send("BrOffset=" + std::to_string(offset_));
    if (Apply) Apply();
}

}  // namespace orbenta
