// The facade of the vendor's device-suite SDK as the Cygnus 4 module reaches it: a wrapper library
// of ours per SDK version ("ProgenySdkWrapper_<version>.so") exports one factory that hands out
// the library interface of its SDK generation, IProgenySDKWin32Library_V1 (SDK1) or
// IProgenySDKWin32Library_V2 (SDK2). Only the operations the driver calls are declared, in the
// order of the SDK's interfaces. Every operation answers a code, 0 for success; wide texts are
// UTF-16 and zero-terminated.
//
// The records are natural structs with the fields of the SDK's records in their order. Whatever a
// library writes into them is outside input: ProgenySdkRecords.h reads it within bounds.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/Interface.h"

namespace orbenta::MxSensCygnus4 {

// The SDK generations.
inline constexpr uint8_t ProgenySdk1 = 0;
inline constexpr uint8_t ProgenySdk2 = 1;

// Answer of GetServiceStatus / GetLibraryStatus. Code -10: the library caught an exception.
struct TProgenyStatusRecord {
    static constexpr int32_t TextCapacity = 4096;
    int32_t Code = 0;
    char16_t ErrorText[TextCapacity] = {};
    char16_t ExceptionText[TextCapacity] = {};
};

// The device list of SDK1, filled by GetDevices into the buffers NamePointers and Names point at
// (the record's own rooms unless the driver hands larger ones). Name i is the text at
// NamePointers[i].
struct PDK_WIN32_Devices {
    static constexpr int32_t NameRoomEntries = 10;
    static constexpr int32_t NameRoomChars = 4096;
    char16_t* NameRoom[NameRoomEntries] = {};
    char16_t NameTextRoom[NameRoomChars] = {};
    int32_t NamePointerCapacity = 0;  // entries
    int32_t NameBufferCapacity = 0;   // wide characters
    char16_t** NamePointers = nullptr;
    char16_t* Names = nullptr;
    int32_t DeviceCount = 0;
    int32_t NeededSize = 0;  // entries or wide characters, for the buffer that was too short
    int32_t ErrorCode = 0;
};

// The image information of SDK1: GetImageSize fills the size, GetImage the caller's buffer.
struct TProgenySdk1ImageInfo {
    int32_t Reserved = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t* Pixels = nullptr;
    int32_t BufferSize = 0;  // bytes
};

// An image as SDK2 hands it to the callback and as the driver hands it on: Width x Height samples
// of BitsPerPixel bits in rows of RowBytes.
struct TProgenyImageInfo {
    int32_t Reserved = 0;  // passed on unread
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t RowBytes = 0;
    int32_t BitsPerPixel = 0;
    const uint16_t* Pixels = nullptr;
    int32_t Size = 0;  // bytes of pixel data
};

// SDK2's image callback (Context: what InitializeWin32Library was given).
using TProgenyImageCallback = void (*)(void* Context, const TProgenyImageInfo* Image);

struct IProgenySDKWin32Library_V1 : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{9ABAD75B-FDCA-43D0-9B5E-BFF088C8E97D}");
    virtual int32_t InitializeWin32Library() = 0;
    virtual int32_t GetServiceStatus(TProgenyStatusRecord& Status) = 0;
    virtual int32_t GetDevices(PDK_WIN32_Devices& Devices) = 0;
    virtual int32_t SelectDevice(const char16_t* Name, int32_t Reserved) = 0;
    virtual int32_t SetDeviceOptions() = 0;
    virtual int32_t GetDeviceStatus(int32_t& Status) = 0;
    virtual int32_t StartDeviceCapture(int32_t Mode) = 0;
    virtual int32_t CancelDeviceCapture() = 0;
    virtual int32_t GetImageCompletedFlag(int32_t& Flag) = 0;
    virtual int32_t GetImageSize(TProgenySdk1ImageInfo& Info) = 0;
    virtual int32_t GetImage(TProgenySdk1ImageInfo& Info) = 0;
    virtual int32_t ApplyImageFilters(TProgenySdk1ImageInfo& Info, int32_t BitsPerPixel, int32_t Reserved) = 0;
};

struct IProgenySDKWin32Library_V2 : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{C0EDCF2A-69DE-4576-9118-DF16CA513477}");
    virtual int32_t InitializeWin32Library(void* Context, TProgenyImageCallback Callback) = 0;
    virtual int32_t GetLibraryStatus(TProgenyStatusRecord& Status) = 0;
    virtual int32_t GetDeviceCount(int32_t& Count) = 0;
    virtual int32_t GetDeviceName(std::u16string& Name, int32_t Index) = 0;
    virtual int32_t SelectDevice(const char16_t* Name, int32_t Reserved) = 0;
    virtual int32_t GetDeviceStatus(int32_t& Status) = 0;
    virtual int32_t SetDeviceOptions() = 0;
    virtual int32_t StartDeviceCapture(int32_t Mode) = 0;
    virtual int32_t CancelDeviceCapture() = 0;
    virtual int32_t ApplyImageFilters(TProgenyImageInfo& Image, int32_t BitsPerPixel) = 0;
};

// The wrapper's one export. Library receives the library interface with one reference. SdkFile is
// the full path of the SDK the driver detected: the wrapper loads the SDK from there, since the
// program puts no folder on the search path.
inline constexpr const char* ProgenyFactoryName = "CreateProgenySDKWin32Library";
using TCreateProgenySDKWin32Library = void (*)(IInterface** Library, const char* SdkFile);

}  // namespace orbenta::MxSensCygnus4
