// The scripted fake vendor SDK of the tests: a shared library (libObFakeSdk.so) behind the same
// kind of facade a real vendor library has. What it delivers comes from a script file named by
// the environment variable OB_FAKESDK_SCRIPT, one step a line:
//   image <width> <height> <pixel size in micrometres>   the asymmetric test picture (FakeImages.h)
//   error <code>                                          the trigger answers the (negative) code
// Without the variable the script is one 7 x 5 image of 18.5 micrometres. Each trigger call takes
// the next step; after the last it answers FakeSdkNoMoreSteps.
#pragma once

#include <cstdint>

extern "C" {

struct TFakeSdkImage {
    int32_t Width;
    int32_t Height;
    double PixelSizeUm;
    // Width * Height samples, top row first; freed with FakeSdkFreeImage.
    uint16_t* Pixels;
};

inline constexpr int32_t FakeSdkNoMoreSteps = 1;

// 0 when the script could be read.
using TFakeSdkOpen = int32_t (*)();
// 0 and an image, FakeSdkNoMoreSteps, or a negative error code.
using TFakeSdkTrigger = int32_t (*)(TFakeSdkImage* Image);
using TFakeSdkFreeImage = void (*)(TFakeSdkImage* Image);
using TFakeSdkClose = void (*)();
}

inline constexpr const char* FakeSdkFolderName = "ObFakeSdk";
inline constexpr const char* FakeSdkFileName = "libObFakeSdk.so";
inline constexpr const char* FakeSdkScriptVariable = "OB_FAKESDK_SCRIPT";
