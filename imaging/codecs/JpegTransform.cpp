#include "imaging/codecs/JpegTransform.h"

#include <turbojpeg.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/codecs/MemoryPointerStream.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/Streams.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

// A JPEG file larger than this is not read (TurboJPEG sizes are unsigned long, the input is
// held in memory twice).
constexpr int64_t MaxJpegBytes = int64_t{1} << 30;

// TurboJPEG is loaded where a JPEG is first transformed: linked, it would be mapped and bound at
// every start of the program.
#define OB_TURBOJPEG_ENTRIES(X)               \
    X(InitTransform, tjInitTransform)         \
    X(DecompressHeader3, tjDecompressHeader3) \
    X(Transform, tjTransform)                 \
    X(Destroy, tjDestroy)                     \
    X(Free, tjFree)
OB_SYSTEM_LIBRARY(TTurboJpegEntries, TurboJpeg, OB_LIBTURBOJPEG_PATH, OB_TURBOJPEG_ENTRIES)

struct TjHandleFree {
    void operator()(void* h) const { TurboJpeg().Destroy(h); }
};
using TjHandle = std::unique_ptr<void, TjHandleFree>;

struct TjBufferFree {
    void operator()(unsigned char* p) const { TurboJpeg().Free(p); }
};
using TjBuffer = std::unique_ptr<unsigned char, TjBufferFree>;

std::atomic<TJpegTransformFunc> g_JpegTransform{nullptr};

bool ReadAll(TJpegTransStreamRec* Reader, std::vector<unsigned char>& Data)
{
    constexpr int32_t Chunk = 1 << 20;
    for (;;) {
        const size_t used = Data.size();
        if (static_cast<int64_t>(used) + Chunk > MaxJpegBytes) return false;
        Data.resize(used + Chunk);
        const int32_t n = Reader->Func(Reader, Data.data() + used, Chunk);
        Data.resize(used + static_cast<size_t>(n > 0 ? n : 0));
        if (n <= 0) return true;
    }
}

bool WriteAll(TJpegTransStreamRec* Writer, const unsigned char* Data, unsigned long Size)
{
    while (Size > 0) {
        const auto chunk = static_cast<int32_t>(std::min<unsigned long>(Size, 1 << 20));
        const int32_t n = Writer->Func(Writer, const_cast<unsigned char*>(Data), chunk);
        if (n <= 0 || n > chunk) return false;
        Data += n;
        Size -= static_cast<unsigned long>(n);
    }
    return true;
}

int32_t StreamRead(TJpegTransStreamRec* Rec, void* Buffer, int32_t Count)
{
    try {
        return static_cast<int32_t>(Rec->Stream->Read(Buffer, Count));
    } catch (...) {
        return 0;
    }
}

int32_t StreamWrite(TJpegTransStreamRec* Rec, void* Buffer, int32_t Count)
{
    try {
        return static_cast<int32_t>(Rec->Stream->Write(Buffer, Count));
    } catch (...) {
        return 0;
    }
}

// A new zero-filled movable block with the memory stream's bytes; nullptr when it cannot be had.
HGLOBAL StreamToBlock(TMemoryStream& Stream, size_t& Size)
{
    Size = 0;
    const auto bytes = static_cast<size_t>(Stream.Size());
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    if (block == nullptr) return nullptr;
    if (bytes > 0) {
        std::memcpy(GlobalLock(block), Stream.Memory(), bytes);
        GlobalUnlock(block);
    }
    Size = bytes;
    return block;
}

int32_t TransformToBlock(TStream& Source, HGLOBAL& NewBlock, size_t& NewSize, const int32_t (&Options)[8])
{
    NewBlock = nullptr;
    NewSize = 0;
    TMemoryStream output;
    const int32_t result = JpegTransformStream(Source, output, Options[0], Options[1], Options[2], Options[3],
                                               Options[4], Options[5], Options[6], Options[7]);
    if (result == 1) return 1;
    NewBlock = StreamToBlock(output, NewSize);
    return NewBlock == nullptr ? 1 : 0;
}

}  // namespace

int32_t JpegTransform(TJpegTransStreamRec* Reader, TJpegTransStreamRec* Writer, int32_t Transform,
                      int32_t /*Option2*/, int32_t GrayOption, int32_t /*Option4*/, int32_t /*Option5*/, int32_t /*Option6*/,
                      int32_t /*Option7*/, int32_t /*Option8*/)
{
    static constexpr int Ops[] = {TJXOP_NONE,       TJXOP_HFLIP, TJXOP_VFLIP,  TJXOP_TRANSPOSE,
                                  TJXOP_TRANSVERSE, TJXOP_ROT90, TJXOP_ROT180, TJXOP_ROT270};
    if (Reader == nullptr || Reader->Func == nullptr || Writer == nullptr || Writer->Func == nullptr) return 1;
    if (Transform < 0 || Transform > 7) return 1;
    try {
        std::vector<unsigned char> input;
        if (!ReadAll(Reader, input) || input.empty()) return 1;

        // A library that does not load fails the transform like any other failure.
        const TTurboJpegEntries& turbo = TurboJpeg();
        TjHandle handle(turbo.InitTransform());
        if (!handle) return 1;
        // The transformer holds every coefficient of the image (2 bytes a sample, zero-filled for
        // progressive files): a few hundred bytes claiming a huge image would cost gigabytes and
        // minutes, so the size the header claims goes through the pixel buffer gate (raising
        // EImageTooLarge, which ends as a failure below).
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        if (turbo.DecompressHeader3(handle.get(), input.data(), static_cast<unsigned long>(input.size()), &width,
                                    &height, &subsampling, &colorspace) != 0) {
            return 1;
        }
        const int components = colorspace == TJCS_GRAY ? 1 : (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK ? 4 : 3);
        CheckedPixelBufferSize(width, height, 2 * components, "JPEG transform");
        tjtransform xform;
        std::memset(&xform, 0, sizeof(xform));
        xform.op = Ops[Transform];
        // Exact or nothing: never cropped, no edge block left where it was.
        xform.options = TJXOPT_PERFECT;
        if (GrayOption != 0) xform.options |= TJXOPT_GRAY;

        unsigned char* out = nullptr;
        unsigned long outSize = 0;
        // A warning means damaged data (a premature end fills the rest of the image with gray),
        // so it stops the transform like an error.
        const int status = turbo.Transform(handle.get(), input.data(), static_cast<unsigned long>(input.size()), 1,
                                           &out, &outSize, &xform, TJFLAG_STOPONWARNING);
        TjBuffer owned(out);
        if (status != 0 || out == nullptr || outSize == 0) return 1;
        return WriteAll(Writer, out, outSize) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

void LoadJpegTransLib()
{
    if (g_JpegTransform.load() == nullptr) g_JpegTransform.store(&JpegTransform);
}

int32_t JpegTransformStream(TStream& Source, TStream& Destination, int32_t Transform, int32_t Option2,
                            int32_t GrayOption, int32_t Option4, int32_t Option5, int32_t Option6, int32_t Option7,
                            int32_t Option8)
{
    LoadJpegTransLib();
    TJpegTransStreamRec reader{&StreamRead, &Source};
    TJpegTransStreamRec writer{&StreamWrite, &Destination};
    return g_JpegTransform.load()(&reader, &writer, Transform, Option2, GrayOption, Option4, Option5, Option6,
                                  Option7, Option8);
}

int32_t JpegTransformHandle(HGLOBAL Block, HGLOBAL& NewBlock, size_t& NewSize, int32_t Transform, int32_t Option2,
                            int32_t GrayOption, int32_t Option4, int32_t Option5, int32_t Option6, int32_t Option7,
                            int32_t Option8)
{
    NewBlock = nullptr;
    NewSize = 0;
    TMemoryStream source;
    if (void* data = GlobalLock(Block)) {
        try {
            source.WriteBuffer(data, static_cast<int64_t>(GlobalSize(Block)));
        } catch (...) {
            GlobalUnlock(Block);
            return 1;
        }
        GlobalUnlock(Block);
    }
    source.SetPosition(0);
    const int32_t options[8] = {Transform, Option2, GrayOption, Option4, Option5, Option6, Option7, Option8};
    return TransformToBlock(source, NewBlock, NewSize, options);
}

int32_t JpegTransformBuffer(const void* Data, size_t Count, HGLOBAL& NewBlock, size_t& NewSize, int32_t Transform,
                            int32_t Option2, int32_t GrayOption, int32_t Option4, int32_t Option5, int32_t Option6,
                            int32_t Option7, int32_t Option8)
{
    TMemoryPointerStream source(Data, static_cast<int64_t>(Count));
    const int32_t options[8] = {Transform, Option2, GrayOption, Option4, Option5, Option6, Option7, Option8};
    return TransformToBlock(source, NewBlock, NewSize, options);
}

int32_t JpegTransformOfOperation(int32_t Operation, bool UpsideDown)
{
    switch (Operation) {
    case 1: return 1;
    case 2: return 2;
    case 3: return UpsideDown ? 5 : 7;
    case 4: return 6;
    case 5: return UpsideDown ? 7 : 5;
    default: return 0;
    }
}

}  // namespace orbenta
