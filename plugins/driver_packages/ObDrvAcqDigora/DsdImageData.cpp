/*
 * Turns the file named in a scanner's image parameters into host image data. DsdImageToImageData
 * picks one of two paths by bit count and format: a bitmap goes to the image library as it is, a
 * raw image is checked, read, widened by ExpandDsdRaw12 and loaded from the buffer. Both paths
 * read through ReadRegularFile and meet again where pixel size, scale, notes and modality are set.
 */
#include "plugins/driver_packages/ObDrvAcqDigora/DsdImageData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageDataCore.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta::ObDrvAcqDigora {
namespace {

// A bitmap the control writes is far below this; anything larger is not read into memory.
constexpr int64_t kMaxFileBytes = int64_t(1) << 31;

// Closes the descriptor on each way out of ReadRegularFile, the throws included; a failed open
// leaves -1, which is not closed.
struct TFd {
    int Fd;
    ~TFd()
    {
        if (Fd >= 0) ::close(Fd);
    }
};

// The file's first Limit bytes (all of it when shorter), with its full size; a link or anything
// but a regular file raises.
std::vector<uint8_t> ReadRegularFile(const std::string& File, int64_t Limit, int64_t& Size)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and
    // O_NONBLOCK keeps a named pipe from holding the call until a writer comes. Type and size are
    // then taken from the open descriptor, so they belong to the very file that is read.
    const TFd file{::open(File.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    struct stat st {};
    if (file.Fd < 0 || ::fstat(file.Fd, &st) != 0)
        throw Exception("Cannot open the DSD image file " + File + ": " + SysErrorMessage(errno));
    if (!S_ISREG(st.st_mode)) throw Exception("The DSD image file " + File + " is not a regular file");
    Size = st.st_size;
    const int64_t wanted = std::min<int64_t>(Size, Limit);
    std::vector<uint8_t> bytes(static_cast<size_t>(wanted));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.Fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A read may deliver less than asked, hence the loop. Zero bytes at this point mean that
        // the file ended before the size fstat gave, which raises as well.
        if (n <= 0) throw Exception("Cannot read the DSD image file " + File);
        done += static_cast<size_t>(n);
    }
    return bytes;
}

// Null for the other types; the caller then leaves the modality of the image untouched.
const char* ModalityOf(int32_t ImageType)
{
    switch (ImageType) {
    case 1: return "Intra";
    case 2: return "Pan";
    case 3: return "Ceph";
    case 4: return "Tomo";
    case 5: return "Occl";
    default: return nullptr;
    }
}

}  // namespace

// With Width 7 and Height 5, row 0 of Raw goes to row 4 of Out. A sample 0x0ABC becomes 0xABC0 and
// the largest, 4095, becomes 65520. The buffers must not overlap.
void ExpandDsdRaw12(const uint8_t* Raw, int32_t Width, int32_t Height, uint16_t* Out)
{
    const size_t width = static_cast<size_t>(Width);
    for (int32_t row = 0; row < Height; ++row) {
        const uint8_t* in = Raw + static_cast<size_t>(row) * width * 2;
        uint16_t* out = Out + static_cast<size_t>(Height - 1 - row) * width;
        if constexpr (std::endian::native == std::endian::little) {
            // The file's samples are the machine's own: a row copy and a shift the compiler
            // vectorises.
            std::memcpy(out, in, width * 2);
            for (size_t x = 0; x < width; ++x) out[x] = static_cast<uint16_t>(out[x] << 4);
        } else {
            for (size_t x = 0; x < width; ++x)
                out[x] = static_cast<uint16_t>(static_cast<uint16_t>(in[2 * x] | (in[2 * x + 1] << 8)) << 4);
        }
    }
}

void DsdImageToImageData(const MxSensDigora::TDsdImageParms& Parms, TObImageData& Image)
{
    LogDevice(Format("BitCnt: %d", Parms.Bits), llTrace);
    LogDevice(Format("ImgFmt: %d", Parms.Format), llTrace);
    LogDevice(Format("Imgw/ImgH: %d/%d", Parms.Width, Parms.Height), llTrace);
    int64_t size = 0;
    // Format 0 takes this path whatever its bit count; format bitmap does so only with 8 bits.
    if ((Parms.Bits == 8 && Parms.Format == MxSensDigora::DsdFormatBitmap) || Parms.Format == 0) {
        const std::vector<uint8_t> bytes = ReadRegularFile(Parms.FileName, kMaxFileBytes, size);
        if (size > kMaxFileBytes) throw Exception("The DSD image file " + Parms.FileName + " is too large");
        Image.LoadFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
    } else {
        if (Parms.Bits != 12 || Parms.Format != MxSensDigora::DsdFormatRaw || Parms.Width < 1 || Parms.Height < 1 ||
            Parms.Width > DsdMaxImageSide || Parms.Height > DsdMaxImageSide)
            throw Exception(Format("Digora image has wrong format: BitCnt=%d, ImgFmt=%d", Parms.Bits, Parms.Format));
        // Counted in 64 bits, as 65535 pixels a side need 8589672450 bytes. An image of 7 by 5
        // needs 70, and bytes beyond those are not read.
        const int64_t needed = int64_t(Parms.Width) * 2 * int64_t(Parms.Height);
        const std::vector<uint8_t> raw = ReadRegularFile(Parms.FileName, needed, size);
        if (size < needed)
            throw Exception(Format("Dsd 16-bits ImageData size is too small (filesize:%d, should be: %d)", size, needed));
        std::vector<uint16_t> samples(static_cast<size_t>(Parms.Width) * static_cast<size_t>(Parms.Height));
        ExpandDsdRaw12(raw.data(), Parms.Width, Parms.Height, samples.data());
        // The samples are top row first; the image library keeps its rows bottom first.
        Image.LoadRawFromBuffer(samples.data(), IppFormat16uC1, Parms.Width, Parms.Height, Parms.Width * 2, 15, true);
        TImageDataCore& core = Image.GetCore();
        // The samples now fill the 16 bits from the top, so the image is declared with 16 bits and
        // not with the scanner's 12.
        core.SetPrecision(16);
        core.SetOrgPrecision(16);
    }
    Image.GetCore().SetImageRes(Parms.PixelSizeH, Parms.PixelSizeV);
    TImageMeta& meta = Image.GetImageMeta();
    meta.SetScaleFactor(Parms.MagFactor);
    std::string notes;
    // CR LF goes between the lines only: "A" and "B" give "A\r\nB", and no lines give empty notes.
    for (const std::string& line : Parms.Params) notes += (notes.empty() ? "" : "\r\n") + line;
    meta.SetNotes(notes);
    if (const char* modality = ModalityOf(Parms.ImageType)) meta.SetModality(modality);
}

}  // namespace orbenta::ObDrvAcqDigora
