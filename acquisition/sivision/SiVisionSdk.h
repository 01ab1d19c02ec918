// The intra-oral camera server's client as the program sees it: the wrapper library
// SiVisionWrapperLibraryName with its one factory, the wrapper object's calls and the events it
// raises. The wrapper exists only for the camera vendor's platform; here it is loaded from the
// program's library folder when installed there, and tests load a stand-in of their own.
//
// Results are COM-style codes: non-negative means success. Wide texts are UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/Interface.h"

namespace orbenta {

inline constexpr const char* SiVisionWrapperLibraryName = "libSironaCamBridge.so";
inline constexpr const char* SiVisionWrapperFactoryName = "CreateSiVisionWrapper";

// Mount states of MountDevice and of the mount event.
inline constexpr int32_t SiVisionNotMounted = 0;
inline constexpr int32_t SiVisionMounting = 1;
inline constexpr int32_t SiVisionMounted = 2;
inline constexpr int32_t SiVisionUnmounting = 3;

// Called by the wrapper on threads of its own; an implementation only hands the calls on.
struct ISiVisionEvents : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{E647D209-D180-446E-847C-464CBA775681}");
    virtual HRESULT DeviceCollectionChanged() = 0;
    virtual HRESULT MountStateChanged(const std::u16string& ClientId, const std::u16string& DeviceId,
                                      int32_t MountState) = 0;
    virtual HRESULT OperationStateChanged(const std::u16string& DeviceId, int32_t IsActivated, int32_t IsPickedUp) = 0;
    virtual HRESULT FootControllerPressed(int32_t Command) = 0;
    virtual HRESULT Connected() = 0;
    virtual HRESULT Disconnected() = 0;
};

// The wrapper object. Calls come from one thread at a time.
struct ISiVisionSdk : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{5B0E7C51-3D2A-4F38-9C1E-6A4D2B7F8E10}");
    // Whether the vendor's client can be created.
    virtual bool IsInstalled() = 0;
    // Creates the client, names it and subscribes Events (which the wrapper holds a reference to
    // until FreeSdk).
    virtual HRESULT InitSdk(const std::u16string& ClientId, const std::u16string& ClientName,
                            ISiVisionEvents* Events) = 0;
    virtual HRESULT FreeSdk() = 0;
    // ErrorText: the server's reason on failure, possibly empty.
    virtual HRESULT Connect(std::u16string& ErrorText) = 0;
    virtual HRESULT Disconnect() = 0;
    virtual HRESULT SetClientConfiguration(int32_t Value1, int32_t AutoActivate, int32_t AutoDeactivate) = 0;
    virtual HRESULT MountDevice(const std::u16string& DeviceId, int32_t& MountState) = 0;
    virtual HRESULT UnmountDevice(const std::u16string& DeviceId, int32_t& Value) = 0;
    virtual HRESULT GetOperationState(const std::u16string& DeviceId, int32_t& IsActivated, int32_t& IsPickedUp) = 0;
    virtual HRESULT ActivateDevice(const std::u16string& DeviceId) = 0;
    virtual HRESULT DeactivateDevice(const std::u16string& DeviceId) = 0;
    // Fills Buffer (MaxCount entries of SiVisionDeviceEntryBytes) and says in Count how many.
    virtual HRESULT GetDeviceInfoList(uint8_t* Buffer, int32_t MaxCount, int32_t& Count) = 0;
};

// The factory: a new wrapper object with one reference for the caller.
using TCreateSiVisionWrapper = HRESULT (*)(ISiVisionSdk** Sdk);

// One device-list entry: SiVisionTextChars UTF-16 units of identifier, then as many of name, each
// zero-terminated within its field (a full field has no terminator).
inline constexpr size_t SiVisionTextChars = 50;
inline constexpr size_t SiVisionDeviceEntryBytes = 2 * 2 * SiVisionTextChars;
inline constexpr int32_t SiVisionMaxDevices = 25;

inline bool Succeeded(HRESULT Result) { return Result >= 0; }

}  // namespace orbenta
