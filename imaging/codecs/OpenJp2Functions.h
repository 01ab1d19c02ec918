// The OpenJPEG entry points the image library uses, behind one holder object.
//
// TOpenJp2Functions declares one operation per OpenJPEG function, taking and returning what the
// function of the same name does. TOpenJp2FunctionsDll binds them to the OpenJPEG library, which
// Load loads on first use (OpenJp2Library): until Load (and after Unload) every operation raises
// EOpenJp2Error "<library> is not loaded", so users must ask for the library first. OpenJPEG
// truth values are 32-bit integers of which only 1 counts as true. Not thread-safe: one holder
// belongs to one thread at a time.
#pragma once

#include "platform/imglib/src/OpenJp2Library.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

namespace orbenta {

// Every failure of the JPEG 2000 binding, streams and images.
OB_DECLARE_EXCEPTION(EOpenJp2Error, Exception);

// The file name the messages give for the library.
inline constexpr char OpenJp2LibraryName[] = "libopenjp2.so.7";

// Abstract holder of the library's entry points.
class TOpenJp2Functions : public TObject {
public:
    virtual bool IsLoaded() = 0;
    // Binds the library; raises EOpenJp2Error, with the loader's reason, when it cannot.
    virtual void Load() = 0;
    virtual void Unload() = 0;

#define OB_OPENJP2_DECLARE(ret, name, params, args) virtual ret name params = 0;
    OB_OPENJP2_FUNCTIONS(OB_OPENJP2_DECLARE)
#undef OB_OPENJP2_DECLARE
};

// The holder over the OpenJPEG library loaded into the process.
class TOpenJp2FunctionsDll : public TOpenJp2Functions {
public:
    TOpenJp2FunctionsDll();
    // Unloads the library when it is loaded.
    ~TOpenJp2FunctionsDll() override;

    bool IsLoaded() override;
    void Load() override;
    void Unload() override;

#define OB_OPENJP2_OVERRIDE(ret, name, params, args) ret name params override;
    OB_OPENJP2_FUNCTIONS(OB_OPENJP2_OVERRIDE)
#undef OB_OPENJP2_OVERRIDE

private:
    void RequireLoaded() const;

    const TOpenJp2Entries* entries_ = nullptr;  // while loaded
};

// The OpenJPEG truth value: only 1 is true.
inline bool OpjTrue(OPJ_BOOL value) { return value == 1; }

}  // namespace orbenta
