// What the Cygnus 3 module calls in the sensor maker's capture library and what it relies on: ten
// entry points with C linkage, each answering a result code (negative: an error, Cr3ErrorText),
// and the records they exchange, in this machine's order.
//
// The maker's library exists only for Windows. Here it is a shared library loaded by full path
// from the module's vendor folder (ModuleVendorFolder(Ccd38SdkName)/libccd38if.so); the window handle of a
// Windows message and the event object of the original are small records of ours, which the
// library posts to or signals from any thread. Image handles are blocks of the boundary library
// (HMXBLOCK), the one allocator the module and the library share in a process: the library gives
// up a handle when it hands it over, and the module takes over both the header's block and the
// pixel block the header names.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "acquisition/interfaces/MxBlock.h"

namespace orbenta::MxSensCygnus3 {

// The library's file in the module's vendor folder.
inline constexpr const char* Ccd38LibraryFileName = "libccd38if.so";
// The SDK's folder name under the installation's vendor folder, shared with the Progeny package.
inline constexpr const char* Ccd38SdkName = "ccd38if";
// Its kernel driver, whose version the settings frame also lists.
inline constexpr const char* Ccd38DriverFileName = "multiccd.sys";

// The kind of data of a raw image.
inline constexpr int32_t Ccd38RawImageDataType = 268;

// The start of the block behind an image handle.
struct TCr3CaptureHeader {
    int32_t CompletionCode;  // Cr3ErrorText; negative is an error
    int32_t DataTypeCode;    // Ccd38RawImageDataType for a raw image
    int32_t LastError;       // system error code; 0 when none
    int32_t UserData;
    int32_t Width;
    int32_t Height;
    int32_t BitsPerPixel;
    int32_t BufferSize;
    int32_t ExtraSize;
    int32_t OffsetToData;    // bytes from the start of ImageData to the first pixel
    HMXBLOCK ImageData;      // 16-bit pixels, rows of Width pixels, top row first
};
static_assert(offsetof(TCr3CaptureHeader, ImageData) == 40);

// Nine values filled by the library; SensorType is the one the module reads.
struct TCr3ExtendedParams {
    int32_t Values[7];
    int32_t SensorType;  // 0 CCD38, 1 CCD76, 2 CCD78
    int32_t Reserved;
};
static_assert(sizeof(TCr3ExtendedParams) == 36);

// Switches the sensor on; Simulation -1 chooses the library's simulated sensor.
struct TCr3TestAndSimulation {
    int32_t Command;
    int32_t Simulation;
};

// The capture parameters as the library gives them: the module sets the integration time and the
// pixel threshold and hands the rest back unchanged.
struct TCr3CaptureParams {
    int32_t Mode;
    int32_t Flags;
    int32_t IntegrationTime;  // milliseconds
    int32_t PixelThreshold;
    int32_t Values[12];
};

// The window a raw capture posts its completion to: Post(Context, Message, 0, image handle).
struct TCcd38Window {
    void* Context;
    void (*Post)(void* Context, uint32_t Message, uintptr_t WParam, intptr_t LParam);
};

// A manual-reset event: the library stores the image handle, then sets Signalled.
struct TCcd38Event {
    std::atomic<int32_t> Signalled{0};
};

extern "C" {
using TCcd38Call = int32_t (*)();
using TCcd38TestAndSimulation = int32_t (*)(TCr3TestAndSimulation* Control);
using TCcd38CaptureParameters = int32_t (*)(TCr3CaptureParams* Params);
using TCcd38ExtendedParameters = int32_t (*)(TCr3ExtendedParams* Params);
using TCcd38CaptureWithPostMessage = int32_t (*)(int32_t Reserved, TCcd38Window* Window, uint32_t Message,
                                                 int32_t UserData);
using TCcd38CaptureWithEventSignal = int32_t (*)(int32_t Reserved, TCcd38Event* Event, HMXBLOCK* ImageHandle,
                                                 int32_t UserData);
}

}  // namespace orbenta::MxSensCygnus3
