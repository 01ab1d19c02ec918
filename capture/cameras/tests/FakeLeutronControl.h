// What the tests script in the stand-in frame-grabber library: its status, its picture
// parameters, its image, its connection dialog's answer, and the calls it received. Reached
// through the library's FakeLeutronControl.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Dib.h"

namespace orbenta::testing {

struct TFakeLeutronState {
    int32_t Task = 0;           // 0: no task open
    int32_t Status = 0;         // what GetLastStatus answers
    std::string ShortMessage;
    std::string LongMessage;
    // A Set... of this name fails (status 17).
    std::string FailingName;
    std::string Grabber, Camera, Connector;
    int32_t LiveMode = 0;
    bool Live = false;
    bool Active = true;
    int32_t Contrast = 50, Brightness = 50, Hue = 50, Saturation = 50;
    int32_t MaxWidth = 640, MaxHeight = 480;
    bool HorizontalMirror = false, VerticalMirror = false, Scaling = false;
    uint64_t DisplayWindow = 0;
    // The last image: header and colour table, and the pixel bits (empty: none).
    std::string ImageInfo, ImageBits;
    // The dialog's answer and the names it chooses.
    bool DialogConfirms = false;
    std::string DialogGrabber, DialogCamera, DialogConnector;
    std::vector<std::string> Calls;
};

using TFakeLeutronControlEntry = TFakeLeutronState* (*)();

// The bitmap header of an image the grabber hands out, its colour count and image size left at 0
// as the grabber may leave them.
inline std::string GrabberImageHeader(int32_t Width, int32_t Height, uint16_t BitCount)
{
    TBitmapInfoHeader header{};
    header.biSize = sizeof header;
    header.biWidth = Width;
    header.biHeight = Height;
    header.biPlanes = 1;
    header.biBitCount = BitCount;
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

}  // namespace orbenta::testing
