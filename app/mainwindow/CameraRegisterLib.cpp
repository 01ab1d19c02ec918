/*
 * Loads the camera's register library at run time and passes register reads and writes on to its
 * entry points. LoadSoproLib opens the library, binds four functions and returns what the
 * library's init gives, which callers then pass as Device. UnloadSoproLib ends that device and
 * closes the library. Until loading succeeds, and again after unloading, register calls return 0
 * without reaching the library.
 */
#include "app/mainwindow/CameraRegisterLib.h"

#include <dlfcn.h>

#include "foundation/base/AppMessageDlg.h"
#include "platform/rtl/Format.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

void ShowError(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

class TCameraRegisterLib : public ICameraRegisterLib {
public:
    TCameraRegisterLib(std::string Folder, std::string FileName)
        : folder_(std::move(Folder)), fileName_(std::move(FileName))
    {
    }
    // Closes the library without calling exit_; only UnloadSoproLib ends a device.
    ~TCameraRegisterLib() override { Free(); }

    intptr_t LoadSoproLib() override
    {
        // A library already open is used again, but the entries are bound and init_ is called on
        // each call.
        if (library_ == nullptr) {
            std::string error;
            library_ = LoadProgramLibrary(fileName_, folder_, error);
            if (library_ == nullptr) {
                ShowError("Error loading DLL: " + fileName_ + "\r\n\r\n" + error);
                return 0;
            }
        }
        bool complete = true;
        auto bind = [&](const char* Name, auto& Entry) {
            // The member passed in supplies the function type for the cast, so the name and the
            // member in each call below must belong together.
            Entry = reinterpret_cast<std::remove_reference_t<decltype(Entry)>>(dlsym(library_, Name));
            if (Entry != nullptr) return;
            complete = false;
            ShowError(Format("Missing entry point %s in DLL %s.", Name, fileName_));
        };
        bind("SoproInit", init_);
        bind("SoproExit", exit_);
        bind("SoproGetReg", getReg_);
        bind("SoproSetReg", setReg_);
        // Checked after all four, so each missing entry has had its own message: two missing give
        // two messages, then one return of 0.
        if (!complete) {
            Free();
            return 0;
        }
        return init_();
    }

    void UnloadSoproLib(intptr_t Device) override
    {
        if (library_ == nullptr) return;
        // The library's exit runs first, as its code is no longer callable once Free has closed
        // it.
        if (Device != 0 && exit_ != nullptr) exit_(Device);
        Free();
    }

    int32_t SoproGetReg(intptr_t Device, int32_t Bank, int32_t Register, int32_t* Value) override
    {
        // Without a device or a bound entry the result is 0 and Value is left untouched.
        return Device != 0 && getReg_ != nullptr ? getReg_(Device, Bank, Register, Value) : 0;
    }
    int32_t SoproSetReg(intptr_t Device, int32_t Bank, int32_t Register, int32_t Value) override
    {
        return Device != 0 && setReg_ != nullptr ? setReg_(Device, Bank, Register, Value) : 0;
    }
    bool SoproLibLoaded() const override { return library_ != nullptr; }

private:
    // Clears the entries along with the handle, since the register calls test only the entries and
    // would otherwise jump into a closed library.
    void Free()
    {
        if (library_ != nullptr) dlclose(library_);
        library_ = nullptr;
        init_ = nullptr;
        exit_ = nullptr;
        getReg_ = nullptr;
        setReg_ = nullptr;
    }

    std::string folder_;
    std::string fileName_;
    void* library_ = nullptr;
    TSoproInit init_ = nullptr;
    TSoproExit exit_ = nullptr;
    TSoproGetReg getReg_ = nullptr;
    TSoproSetReg setReg_ = nullptr;
};

}  // namespace

// Nothing is loaded yet; a missing library shows only at LoadSoproLib.
std::unique_ptr<ICameraRegisterLib> MakeCameraRegisterLib(const std::string& Folder, const std::string& FileName)
{
    return std::make_unique<TCameraRegisterLib>(Folder, FileName);
}

}  // namespace orbenta
