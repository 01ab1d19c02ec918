// The camera register library of a camera maker, which camera drivers use to read and set the
// registers of an intra-oral camera. It is a third party's shared library, loaded on request
// from the program's library folder only; its four entries are plain C functions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orbenta {

// The library's file name in the program's library folder.
inline constexpr const char* CameraRegisterLibName = "ZuVevazEve.so";

// The library's entries as C functions. Init gives a device handle (0: none).
extern "C" {
using TSoproInit = intptr_t (*)();
using TSoproExit = void (*)(intptr_t Device);
using TSoproGetReg = int32_t (*)(intptr_t Device, int32_t Bank, int32_t Register, int32_t* Value);
using TSoproSetReg = int32_t (*)(intptr_t Device, int32_t Bank, int32_t Register, int32_t Value);
}

// What camera drivers use; tests of drivers put a double in its place.
class ICameraRegisterLib {
public:
    virtual ~ICameraRegisterLib() = default;
    // Loads the library and opens the device: its handle, or 0 when the library is missing, does
    // not load or lacks an entry (each reported in an error box) or finds no device.
    virtual intptr_t LoadSoproLib() = 0;
    // Closes the device (when Device is not 0) and unloads the library.
    virtual void UnloadSoproLib(intptr_t Device) = 0;
    // The library's entries; nothing happens (result 0) for device 0 or without the library.
    virtual int32_t SoproGetReg(intptr_t Device, int32_t Bank, int32_t Register, int32_t* Value) = 0;
    virtual int32_t SoproSetReg(intptr_t Device, int32_t Bank, int32_t Register, int32_t Value) = 0;
    virtual bool SoproLibLoaded() const = 0;
};

// The library loaded from Folder (empty: the program's library folder) with its file name.
std::unique_ptr<ICameraRegisterLib> MakeCameraRegisterLib(const std::string& Folder = {},
                                                          const std::string& FileName = CameraRegisterLibName);

}  // namespace orbenta
