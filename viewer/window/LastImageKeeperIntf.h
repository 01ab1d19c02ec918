// The interfaces through which acquisition, import and scanner code, plug-ins included, hand the
// last-image keeper a copy of every new image. Both interfaces have the same operations; the
// second exists under its own id for callers that ask for it. The keeper is not reference
// counted: it lives for the whole run, and adding or releasing a reference returns -1.
//
// Images cross as bytes the caller keeps: the keeper copies what it needs during the call, so a
// plug-in with its own copy of the memory-block functions can hand over its own buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Interface.h"

namespace orbenta {

struct ISaveLastImage : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{7B265808-63E3-488D-ACE2-4C32DE3D9C10}");

    // A packed DIB (header, colour table, bits) of DibSize bytes, kept as a TIFF file dated Time.
    virtual void SaveImage(const void* Dib, size_t DibSize, TDateTime Time) = 0;
    // The same with the resolution of PixelSize micrometres written into the copy's header.
    virtual void SaveImageWithPixelSize(const void* Dib, size_t DibSize, double PixelSize, TDateTime Time) = 0;
    // 16-bit grey pixels, Width x 2 bytes a row, first row on top.
    virtual void SaveRaw16(const void* Pixels, int32_t Width, TDateTime Time, double PixelSize, int32_t Height) = 0;
    // A copy of the image file, with the file's own extension.
    virtual void CopyImageFile(const std::string& FileName) = 0;
    // 16-bit grey pixels, RowSize bytes a row, first row on top.
    virtual void SaveRawTiff(const void* Pixels, int32_t Width, TDateTime Time, double PixelSize, int32_t RowSize,
                             int32_t Height) = 0;
};

struct ISaveLastImage2 : ISaveLastImage {
    static constexpr TGUID IID = TGUID::Literal("{EAB703E8-9F23-4A08-A102-9D0EC02AE414}");
};

}  // namespace orbenta
