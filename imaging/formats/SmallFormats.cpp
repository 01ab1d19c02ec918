/*
 * Decodes raw gray images and text-headed metafile pages from a stream, and passes LEAD files on
 * as a block of memory. Each loader reads strictly forward from the current position, so the
 * header reads must happen in file order. The raw loader builds the pixel buffer itself and stores
 * it in the image's core, while the other two end in a call through the shared loader table.
 * Failures leave as exceptions, and the image is touched only in the last steps.
 */
#include "imaging/formats/SmallFormats.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/util/GlobalMem.h"
#include "foundation/util/NumberTexts.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr int kRawIIHeaderBytes = 44;
constexpr char kDsemfSignature[] = "***DSEMF***|";

// Shifts as unsigned so that a set top bit is no signed overflow. Bytes 00 02 00 00 give 512, and
// four FF bytes give -1.
int32_t ReadLe32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

// Bytes up to one of the two stop bytes (not kept); the stop byte found goes to stop.
std::string ReadUntil(TStream& stream, char end, char& stop)
{
    std::string text;
    for (;;) {
        char c = 0;
        stream.ReadBuffer(&c, 1);
        if (c == end || c == '\0') {
            stop = c;
            return text;
        }
        text += c;
    }
}

}  // namespace

// --- raw 16-bit gray ----------------------------------------------------------------------------

void LoadRawIIImage(TImageData& image, TStream& stream)
{
    uint8_t header[kRawIIHeaderBytes];
    stream.ReadBuffer(header, sizeof(header));
    const int32_t rows = ReadLe32(header + 32);
    const int32_t columns = ReadLe32(header + 36);
    const int32_t bits = header[40] | header[41] << 8;
    const int32_t format = bits >= 9 ? IppFormat16uC1 : IppFormat8uC1;

    // The samples must be there before anything is allocated for them.
    const int64_t sourceStep = CheckedPixelBufferSize(columns, 1, 2, "LoadRawIIImage");
    // Samples take two bytes in the file even when the result is 8-bit: 512 x 512 needs 524288
    // bytes.
    const int64_t size = CheckedPixelBufferSize(columns, rows, 2, "LoadRawIIImage");
    const int64_t left = StreamBytesLeft(stream);
    // A negative count skips this check; short data then shows up in the ReadBuffer below.
    if (left >= 0 && left < size) throw EReadError();
    std::vector<uint8_t> samples(static_cast<size_t>(size));
    stream.ReadBuffer(samples.data(), size);

    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(format, columns, rows);
    auto* out = static_cast<uint8_t*>(buffer->GetData());
    const int64_t step = buffer->GetStep();
    // Buffers hold the bottom row first: the file's first row lands there as it is.
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* in = samples.data() + y * sourceStep;
        // Source and target rows are located separately, since the buffer's step can be longer
        // than the packed row of the file.
        uint8_t* row = out + y * step;
        if (format == IppFormat16uC1) {
            std::memcpy(row, in, static_cast<size_t>(sourceStep));
        } else {
            // Samples of 8 bits or fewer sit in the low byte of their 16 bits.
            for (int64_t x = 0; x < columns; ++x) row[x] = in[2 * x];
        }
    }
    TImageDataCore& core = image.GetCore();
    core.InitIpp();
    core.SetBuffer(buffer.get());
}

// --- DSEMF --------------------------------------------------------------------------------------

std::string DsemfReadArg(TStream& stream, const std::string& expected)
{
    char stop = 0;
    const std::string name = ReadUntil(stream, '=', stop);
    // The checks run from the name to its separator: "=5|" reports a missing name, "XDPI=5|" a
    // wrong one when PAGENR is expected, and PAGENR ended by a zero byte a missing separator.
    if (name.empty()) throw Exception(Format("DSEMF: missing argname \"%s\"", expected));
    if (!SameText(name, expected))
        throw Exception(Format("DSEMF: expected argname \"%s\" but found \"%s\"", expected, name));
    if (stop != '=') throw Exception("DSEMF: missing = seperator");
    return ReadUntil(stream, '|', stop);
}

int32_t DsemfReadInt(TStream& stream, const std::string& expected) { return StrToInt(DsemfReadArg(stream, expected)); }

// Unlike the integer arguments, text that is no number does not raise here but counts as 0.
double DsemfReadFloat(TStream& stream, const std::string& expected)
{
    return StrToFloatDotDef(DsemfReadArg(stream, expected), 0);
}

void LoadDsemf(TImageData& image, TStream& stream, int32_t dpi)
{
    // The array leaves out the literal's terminating zero, so exactly the 12 signature characters
    // are consumed.
    char signature[sizeof(kDsemfSignature) - 1];
    stream.ReadBuffer(signature, sizeof(signature));
    if (std::memcmp(signature, kDsemfSignature, sizeof(signature)) != 0)
        throw Exception("DSEMF: missing DSEMF signature");
    // Checked and converted, never used: the page is rendered at the image data's resolution and
    // the metafile runs to the end of the stream whatever EMFSIZE says.
    DsemfReadInt(stream, "PAGENR");
    DsemfReadInt(stream, "PAGECOUNT");
    DsemfReadFloat(stream, "PAGEWIDTH");
    DsemfReadFloat(stream, "PAGEHEIGHT");
    DsemfReadInt(stream, "PORTRAIT");
    DsemfReadInt(stream, "XDPI");
    DsemfReadInt(stream, "YDPI");
    // The arguments are accepted in this order only. Reading the last one leaves the stream at the
    // first byte of the metafile.
    DsemfReadInt(stream, "EMFSIZE");
    ImageDataLoaders().LoadEmfStream(image, stream, dpi);
}

// --- LEAD ---------------------------------------------------------------------------------------

void LoadLeadFromFile(TImageData& image, const std::string& fileName, int32_t options)
{
    int64_t size = 0;
    TDateTime fileDate = 0;
    HGLOBAL file = LoadFileToGlobalMem(fileName, size, fileDate);
    if (!file) throw Exception(Format("LoadLeadFromFile: unable to read file: %s", fileName));
    struct TFreeBlock {
        HGLOBAL& block;
        ~TFreeBlock() { FreeGlobalMem(block); }
    } freeFile{file};
    const void* bytes = GlobalLock(file);
    // Declared after freeFile and so destroyed before it: the block is unlocked first and freed
    // second, also when the loader raises.
    struct TUnlock {
        HGLOBAL block;
        ~TUnlock() { GlobalUnlock(block); }
    } unlock{file};
    ImageDataLoaders().DoLoadLeadFromBuf(image, bytes, size, options);
}

void InstallSmallFormatImageDataLoaders()
{
    TImageDataLoaders& loaders = ImageDataLoaders();
    loaders.LoadRawIIImage = &LoadRawIIImage;
    loaders.LoadDsemf = &LoadDsemf;
}

}  // namespace orbenta
