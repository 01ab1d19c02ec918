// The GxPicture control as this package reaches it: one library in the vendor folder "gxpicture"
// that creates the control and lets the caller call its members and read and set its properties
// by their dispatch ids, and that raises the control's events on the caller's thread. Events wait
// in the control until the caller dispatches them: its event descriptor is readable while one
// waits, and each GxDispatchEvent delivers the next one to the advised sink.
#pragma once

#include <cstdint>

namespace orbenta::ObDrvAcqGendex {

inline constexpr const char* GxPictureSdkFolder = "gxpicture";
inline constexpr const char* GxPictureSdkFile = "GxPicture.so";

extern "C" {

enum TGxValueKind : int32_t { gxEmpty = 0, gxInteger = 1, gxReal = 2, gxBoolean = 3, gxText = 4, gxObject = 5 };

// Texts are UTF-8 and belong to their owner: an argument's to the caller, a result's to the
// object that answered, valid until its next call.
struct TGxValue {
    int32_t Kind;
    int32_t Integer;  // also the boolean (0 false)
    double Real;
    const char* Text;
    void* Object;  // a result's object is the caller's to release
};

enum TGxInvokeKind : int32_t { gxMethod = 1, gxPropertyGet = 2, gxPropertyPut = 4 };

using TGxEventSink = void (*)(void* Context, int32_t DispId, const TGxValue* Args, int32_t Count);

// The most significant 32-bit word of the control server's fixed file version.
using TGxFileVersion = uint32_t (*)();
using TGxCreateControl = void* (*)();
using TGxRelease = void (*)(void* Object);
// 0 on success; else the object's GxErrorText tells why.
using TGxInvoke = int32_t (*)(void* Object, int32_t DispId, int32_t Kind, const TGxValue* Args, int32_t Count,
                              TGxValue* Result);
using TGxErrorText = const char* (*)(void* Object);
using TGxAdvise = int32_t (*)(void* Control, TGxEventSink Sink, void* Context);
using TGxSetParentWindow = void (*)(void* Control, uintptr_t Window);
using TGxEventDescriptor = int (*)(void* Control);
using TGxDispatchEvent = void (*)(void* Control);
}

struct TGxPictureSdk {
    TGxFileVersion FileVersion = nullptr;
    TGxCreateControl CreateControl = nullptr;
    TGxRelease Release = nullptr;
    TGxInvoke Invoke = nullptr;
    TGxErrorText ErrorText = nullptr;
    TGxAdvise Advise = nullptr;
    TGxSetParentWindow SetParentWindow = nullptr;
    TGxEventDescriptor EventDescriptor = nullptr;
    TGxDispatchEvent DispatchEvent = nullptr;
};

// Dispatch ids of the control's members.
enum TGxMember : int32_t {
    gxStartAcquisition = 1,
    gxSelect = 12,
    gxCommit = 24,
    gxSupportsStartAcquisition = 28,
    gxStopAcquisition = 31,
    gxStopDevice = 57,
    gxStartDevice = 58,
    gxDeviceList = 18,
    gxResolution = 3,
    gxMagnification = 7,
    gxMemory = 53,
    gxDenOptixAutoStart = 56,
};

// Dispatch ids of the device list's members.
enum TGxDeviceListMember : int32_t { gxListCount = 1, gxListCode = 2, gxListName = 3 };

// Dispatch ids of the control's events.
enum TGxEvent : int32_t {
    gxOnImageReady = 1,
    gxOnErrorDetected = 2,
    gxOnCarouselDetected = 3,
    gxOnStartNewImageSet = 4,
    gxOnEndNewImageSet = 5,
    gxOnControlStateChange = 6,
    gxOnStartingScan = 7,
    gxOnEndingScan = 8,
    gxOnImageReadyFile = 9,
};

}  // namespace orbenta::ObDrvAcqGendex
