// Feeds arbitrary bytes to the Digora package's conversion of the file a DSD scanner leaves: the
// first five bytes are what the control reports (width and height, 16 bits each, little-endian,
// and the format: its top bit a bitmap, else 12-bit raw), the rest is the file. Every input must
// end in image data or a refusal, never in a read past the file's end, a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "plugins/driver_packages/ObDrvAcqDigora/DsdImageData.h"

namespace {

// A regular file of its own for one input (the conversion reads no link), gone afterwards.
struct TInputFile {
    TInputFile(const uint8_t* Data, size_t Size)
    {
        char name[] = "/tmp/fuzz-dsd-image-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) return;
        Path = name;
        for (size_t done = 0; done < Size;) {
            const ssize_t n = ::write(fd, Data + done, Size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
    }
    ~TInputFile()
    {
        if (!Path.empty()) ::unlink(Path.c_str());
    }
    std::string Path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5) return 0;
    orbenta::MxSensDigora::TDsdImageParms parms;
    parms.Width = data[0] | (data[1] << 8);
    parms.Height = data[2] | (data[3] << 8);
    parms.Bits = (data[4] & 0x80) ? 8 : 12;
    parms.Format = (data[4] & 0x80) ? orbenta::MxSensDigora::DsdFormatBitmap : orbenta::MxSensDigora::DsdFormatRaw;
    parms.PixelSizeH = 30;
    parms.PixelSizeV = 40;
    parms.ImageType = data[4] & 0x07;
    const TInputFile file(data + 5, size - 5);
    if (file.Path.empty()) return 0;
    parms.FileName = file.Path;
    try {
        const std::unique_ptr<orbenta::TObImageData> image = orbenta::TObImageData::Create();
        orbenta::ObDrvAcqDigora::DsdImageToImageData(parms, *image);
    } catch (const std::exception&) {
        // The refusals of the conversion and of the image library.
    }
    return 0;
}
