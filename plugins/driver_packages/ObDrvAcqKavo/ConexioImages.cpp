/*
 * Turns a stored file into image data and prepares the texts that travel with a transfer.
 * LoadConexioImage checks the size, tells TIFF from other formats by the leading bytes, loads by
 * file or from memory, and then consults the content type just to decide on mirroring. The two
 * text functions work on UTF-8 bytes without decoding them.
 */
#include "plugins/driver_packages/ObDrvAcqKavo/ConexioImages.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/system/SystemQueries.h"
#include "foundation/values/HvxMemory.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqKavo {

namespace {

bool IsTiffBytes(const std::string& Bytes)
{
    // The length 4 is given because the marks contain a zero byte, which would otherwise end or
    // cut the literal. Data shorter than four bytes compares unequal.
    return Bytes.compare(0, 4, std::string("II*\0", 4)) == 0 || Bytes.compare(0, 4, std::string("MM\0*", 4)) == 0;
}

// The image library reads TIFF from files only: the bytes go through a file of the user's own
// private temporary folder, removed again at once.
void LoadTiffBytes(const std::string& Bytes, TObImageData& Image)
{
    const std::string file = GetTempFileNameInTemp();
    struct TRemove {
        const std::string& File;
        ~TRemove()
        {
            std::error_code ignored;
            std::filesystem::remove(File, ignored);
        }
    } remove{file};
    {
        // The inner block closes the stream before the image library opens the file; the guard
        // above deletes it even when writing or loading throws.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        if (!out.flush()) throw Exception("The image from Conexio cannot be written to " + file);
    }
    Image.LoadFromFile(file);
}

}  // namespace

int64_t MaxConexioImageBytes() { return HvxIppMaxBytes; }

void LoadConexioImage(const std::string& ContentType, const std::string& Bytes, TObImageData& Image)
{
    if (static_cast<int64_t>(Bytes.size()) > MaxConexioImageBytes())
        throw Exception(Format("The image from Conexio is too large (%d bytes)", static_cast<int64_t>(Bytes.size())));
    if (IsTiffBytes(Bytes)) {
        LoadTiffBytes(Bytes, Image);
    } else {
        Image.LoadFromMemory(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    }
    Image.GetImageMeta().SetModality("Intra");
    const std::string type = LowerCase(ContentType);
    if ((type == "image/jpeg" || type == "image/pjpeg") && !Image.RotateMirror(0, false, true, true))
        throw Exception("The JPEG image from Conexio cannot be mirrored");
}

std::string ConexioTempPatientId(const std::string& HostName)
{
    size_t end = 0;
    for (int characters = 0; end < HostName.size() && characters < 16; ++characters) {
        ++end;
        // Continuation bytes belong to the character before them.
        while (end < HostName.size() && (static_cast<unsigned char>(HostName[end]) & 0xC0) == 0x80) ++end;
    }
    return HostName.substr(0, end);
}

std::string VddsPatientText(const std::string& Text)
{
    std::string kept;
    // The cast matters: as a signed char, a byte of 0x80 or more would be negative and umlauts
    // would be dropped.
    for (const char c : Text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) kept += c;
    return Trim(kept);
}

}  // namespace orbenta::ObDrvAcqKavo
