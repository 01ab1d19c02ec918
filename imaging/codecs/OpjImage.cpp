/*
 * Connects OpenJPEG's C interface to program streams and to interleaved pixel buffers, for
 * decoding and encoding. On decoding, bytes come in through the stream callbacks, the library
 * fills one plane of 32-bit samples per component, the colour step converts YCC and CMYK planes to
 * RGB, and the planes are then interleaved into a raw image with blue first. Encoding runs the
 * other way, from raw rows to planes to the output stream. The library handles are released
 * through destructors, so the function table has to outlive the adapters and images that refer to
 * it. The last part tells a JP2 file from other data by its first two boxes.
 */
#include "imaging/codecs/OpjImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

// ---- stream adapter ----------------------------------------------------------------------------

TOpenjp2Stream::TOpenjp2Stream(TOpenJp2Functions& Functions, size_t BufferSize, bool IsInput, bool OwnsStream,
                               TStream* Stream)
    : functions_(Functions), stream_(Stream), ownsStream_(OwnsStream)
{
    // A failure here (the library not loaded, a stream without a size) must not leak what the
    // adapter was given to own: the destructor does not run for a constructor that raised.
    try {
        opjStream_ = functions_.opj_stream_create(BufferSize, IsInput ? OPJ_TRUE : OPJ_FALSE);
        if (opjStream_ == nullptr) {
            throw EOpenJp2Error(Format("Failed to create opj stream with buffersize of %d", BufferSize));
        }
        // The callbacks get this pointer back as UserData, so the adapter must stay at one address
        // while the handle lives. The null free function leaves the adapter's lifetime to its C++
        // owner.
        functions_.opj_stream_set_user_data(opjStream_, this, nullptr);
        const int64_t size = stream_ != nullptr ? stream_->Size() : 0;
        // OpenJPEG uses this length to work out how many bytes are left to read. A negative size
        // is passed as 0, since the cast to unsigned would turn it into a huge one.
        functions_.opj_stream_set_user_data_length(opjStream_, static_cast<OPJ_UINT64>(size > 0 ? size : 0));
        functions_.opj_stream_set_read_function(opjStream_, &ReadCallback);
        functions_.opj_stream_set_write_function(opjStream_, &WriteCallback);
        functions_.opj_stream_set_skip_function(opjStream_, &SkipCallback);
        functions_.opj_stream_set_seek_function(opjStream_, &SeekCallback);
    } catch (...) {
        Release();
        throw;
    }
}

void TOpenjp2Stream::Release()
{
    // Clearing the marker first makes FromUserData reject a callback that arrives during or after
    // the teardown.
    magic_ = 0;
    // Once the library is unloaded its destroy function can't be called, so the handle is just
    // dropped. Both pointers are nulled below, which lets Release run a second time without
    // effect.
    if (opjStream_ != nullptr && functions_.IsLoaded()) functions_.opj_stream_destroy(opjStream_);
    opjStream_ = nullptr;
    if (ownsStream_) delete stream_;
    stream_ = nullptr;
}

TOpenjp2Stream::~TOpenjp2Stream() { Release(); }

// Gives a callback its adapter, or null when the pointer is null, the marker differs or there is
// no stream. Each callback answers null with its own failure value.
TOpenjp2Stream* TOpenjp2Stream::FromUserData(void* UserData)
{
    auto* adapter = static_cast<TOpenjp2Stream*>(UserData);
    if (adapter == nullptr || adapter->magic_ != Magic || adapter->stream_ == nullptr) return nullptr;
    return adapter;
}

// OpenJPEG repeats a read or a write that moved 0 bytes for as long as it gets 0, so the end of
// the data and every failure are reported as (OPJ_SIZE_T)-1, its end-of-stream value.
OPJ_SIZE_T TOpenjp2Stream::ReadCallback(void* Buffer, OPJ_SIZE_T Count, void* UserData)
{
    constexpr auto End = static_cast<OPJ_SIZE_T>(-1);
    TOpenjp2Stream* self = FromUserData(UserData);
    if (self == nullptr) return End;
    // The caller is C code, which a C++ exception must not cross, so every callback turns an
    // exception into a return value. A short read is fine: with 10 bytes left and 100 asked for,
    // 10 is returned, and the next call reports the end.
    try {
        const int64_t n = self->stream_->Read(Buffer, static_cast<int64_t>(Count));
        return n > 0 ? static_cast<OPJ_SIZE_T>(n) : End;
    } catch (...) {
        return End;
    }
}

OPJ_SIZE_T TOpenjp2Stream::WriteCallback(void* Buffer, OPJ_SIZE_T Count, void* UserData)
{
    constexpr auto Failed = static_cast<OPJ_SIZE_T>(-1);
    TOpenjp2Stream* self = FromUserData(UserData);
    if (self == nullptr) return Failed;
    try {
        const int64_t n = self->stream_->Write(Buffer, static_cast<int64_t>(Count));
        // A partial write returns the number of bytes moved, and OpenJPEG calls again for the
        // rest.
        return n > 0 ? static_cast<OPJ_SIZE_T>(n) : Failed;
    } catch (...) {
        return Failed;
    }
}

OPJ_OFF_T TOpenjp2Stream::SkipCallback(OPJ_OFF_T Count, void* UserData)
{
    TOpenjp2Stream* self = FromUserData(UserData);
    if (self == nullptr) return -1;
    try {
        // Count is relative to the current position, unlike the absolute Position of SeekCallback.
        // Failure is -1, the value OpenJPEG expects from a skip function.
        self->stream_->Seek(Count, TSeekOrigin::soCurrent);
        return Count;
    } catch (...) {
        return -1;
    }
}

OPJ_BOOL TOpenjp2Stream::SeekCallback(OPJ_OFF_T Position, void* UserData)
{
    TOpenjp2Stream* self = FromUserData(UserData);
    if (self == nullptr) return OPJ_FALSE;
    try {
        // A stream that stops at another position than the one asked for counts as a failed seek,
        // because the codec would go on reading at the wrong place.
        return self->stream_->Seek(Position, TSeekOrigin::soBeginning) == Position ? OPJ_TRUE : OPJ_FALSE;
    } catch (...) {
        return OPJ_FALSE;
    }
}

// ---- raw images --------------------------------------------------------------------------------

const char* OpjRawChannelOrderName(TOpjRawChannelOrder Order)
{
    switch (Order) {
    case TOpjRawChannelOrder::coNone: return "coNone";
    case TOpjRawChannelOrder::coRgb: return "coRgb";
    case TOpjRawChannelOrder::coBGR: return "coBGR";
    case TOpjRawChannelOrder::coRgba: return "coRgba";
    case TOpjRawChannelOrder::coBgra: return "coBgra";
    }
    return "";
}

TOpjRawImageEx::~TOpjRawImageEx() { Release(); }

// Rows are packed without padding, and a sample takes whole bytes: 5 pixels of 3 channels at 8
// bits give 15 bytes, and 5 pixels of one 12-bit channel give 10. Allocate refuses rows longer
// than INT32_MAX bytes, so the product fits.
int32_t TOpjRawImageEx::RowStride() { return width_ * channels_ * ((bits_ + 7) / 8); }

// The order follows from the channel count alone. CopyToRaw compares it with the layout it is
// about to write, so the two must change together.
TOpjRawChannelOrder TOpjRawImageEx::ChannelOrder()
{
    if (channels_ == 3) return TOpjRawChannelOrder::coBGR;
    if (channels_ == 4) return TOpjRawChannelOrder::coBgra;
    return TOpjRawChannelOrder::coNone;
}

void TOpjRawImageEx::Allocate(int32_t AWidth, int32_t AHeight, int32_t ABitsPerChannel, int32_t AChannelCount)
{
    // The old buffer goes first and the fields are set last, so an Allocate that raises leaves an
    // empty image instead of sizes without a buffer.
    Release();
    if (ABitsPerChannel < 1 || ABitsPerChannel > 32 || AChannelCount < 1) {
        throw EOpenJp2Error(Format("Raw image format not supported (ChannelCnt=%d, BitsPerChannel=%d, AChannelOrder=%s)",
                                   AChannelCount, ABitsPerChannel, "coNone"));
    }
    const int64_t pixelBytes = static_cast<int64_t>(AChannelCount) * ((ABitsPerChannel + 7) / 8);
    const int64_t bytes = CheckedPixelBufferSize(AWidth, AHeight, pixelBytes, "JPEG 2000 raw image");
    // RowStride returns a 32-bit value, so a row may be too long even when the whole buffer is
    // acceptable.
    if (static_cast<int64_t>(AWidth) * pixelBytes > INT32_MAX) {
        throw EImageTooLarge(Format("JPEG 2000 raw image: rows of %d pixels are too long", AWidth));
    }
    data_ = std::calloc(static_cast<size_t>(bytes), 1);
    if (data_ == nullptr) throw EOutOfMemory();
    size_ = static_cast<size_t>(bytes);
    width_ = AWidth;
    height_ = AHeight;
    bits_ = ABitsPerChannel;
    channels_ = AChannelCount;
}

void TOpjRawImageEx::Release()
{
    std::free(data_);
    Clear();
}

// Forgets the buffer without freeing it. Release frees first and then calls this; a caller of
// Clear alone must already have taken over the pointer from Data().
void TOpjRawImageEx::Clear()
{
    data_ = nullptr;
    size_ = 0;
    width_ = height_ = channels_ = bits_ = 0;
}

// ---- colour conversions ------------------------------------------------------------------------

namespace {

// Three new planes for the converted components; all or nothing.
struct Planes {
    TOpenJp2Functions& f;
    int* p[3] = {nullptr, nullptr, nullptr};

    Planes(TOpenJp2Functions& F, size_t count) : f(F)
    {
        // The planes come from the library's allocator because the image later frees them with the
        // library's matching function. The destructor frees whatever MoveTo has not handed over.
        for (int*& plane : p) plane = static_cast<int*>(f.opj_image_data_alloc(sizeof(int) * count));
    }
    ~Planes()
    {
        for (int* plane : p) {
            if (plane != nullptr) f.opj_image_data_free(plane);
        }
    }
    bool Ok() const { return p[0] != nullptr && p[1] != nullptr && p[2] != nullptr; }
    // Hands the planes to the image's first three components, freeing their old data.
    void MoveTo(opj_image_t* image)
    {
        for (int c = 0; c < 3; ++c) {
            f.opj_image_data_free(image->comps[c].data);
            image->comps[c].data = p[c];
            // Nulling the entry passes ownership to the image; otherwise the destructor would free
            // a plane the image now uses.
            p[c] = nullptr;
        }
    }
};

// Writes converted pixels one after another through three advancing pointers, so pixels must be
// put in row order without gaps. At 8 bits offset is 128 and upb is 255: y 100, cb 128, cr 228
// centre to cb 0 and cr 100 and give red 240, green 29, blue 100.
struct SyccConverter {
    int offset;
    int upb;
    int *r, *g, *b;

    // One pixel; cb and cr as stored (offset by half the range).
    void Put(int y, int cb, int cr)
    {
        cb -= offset;
        cr -= offset;
        *r++ = std::clamp(y + static_cast<int>(1.402 * static_cast<float>(cr)), 0, upb);
        *g++ = std::clamp(y - static_cast<int>(0.344 * static_cast<float>(cb) + 0.714 * static_cast<float>(cr)), 0, upb);
        *b++ = std::clamp(y + static_cast<int>(1.772 * static_cast<float>(cb)), 0, upb);
    }
    // A pixel without a chroma sample of its own: neutral chroma.
    void PutGray(int y) { Put(y, offset, offset); }
};

// Compares a component's sampling distances. Steps of 2 and 1 mean one sample for every two
// columns and one for every row.
bool Steps(const opj_image_comp_t& c, OPJ_UINT32 dx, OPJ_UINT32 dy) { return c.dx == dx && c.dy == dy; }

// Rounds up, because an odd last column or row still needs a chroma sample: 5 gives 3.
size_t HalfUp(size_t n) { return (n + 1) / 2; }

}  // namespace

// Converts planar luma and chroma to three full-size RGB planes. It accepts 4:4:4, 4:2:2 and 4:2:0
// layouts and raises for others. The new planes are built completely before the old ones are
// freed, since one chroma sample is read for several output pixels.
void color_sycc_to_rgb(TOpenJp2Functions& Functions, opj_image_t* Image)
{
    if (Image->numcomps < 3) {
        Image->color_space = OPJ_CLRSPC_GRAY;
        return;
    }
    opj_image_comp_t* c = Image->comps;
    const bool is420 = Steps(c[0], 1, 1) && Steps(c[1], 2, 2) && Steps(c[2], 2, 2);
    const bool is422 = Steps(c[0], 1, 1) && Steps(c[1], 2, 1) && Steps(c[2], 2, 1);
    const bool is444 = Steps(c[0], 1, 1) && Steps(c[1], 1, 1) && Steps(c[2], 1, 1);
    const size_t maxw = c[0].w;
    const size_t maxh = c[0].h;
    // With an odd origin the first luma column lies before the first chroma sample and gets
    // neutral chroma. For x0 = 1 and a width of 5, offx is 1, loopw 4 and chromaW 2: column 0 is
    // grey, columns 1 and 2 use chroma 0, columns 3 and 4 use chroma 1. offy does the same for the
    // first row in 4:2:0.
    const size_t offx = is444 ? 0 : (Image->x0 & 1U);
    const size_t offy = is420 ? (Image->y0 & 1U) : 0;
    const size_t loopw = maxw > offx ? maxw - offx : 0;
    const size_t looph = maxh > offy ? maxh - offy : 0;
    // The chroma planes must hold every sample the layout reads.
    const size_t chromaW = is444 ? maxw : HalfUp(loopw);
    const size_t chromaH = is420 ? HalfUp(looph) : maxh;
    // Both chroma planes are walked with the single stride taken from component 1, hence the
    // demand for equal widths.
    const bool chromaFits = c[1].w >= chromaW && c[2].w >= chromaW && c[1].h >= chromaH && c[2].h >= chromaH &&
                            c[1].w == c[2].w;
    // A precision of at most 30 keeps 1 << prec inside a 32-bit int.
    if (!(is420 || is422 || is444) || !chromaFits || c[0].prec < 1 || c[0].prec > 30 || c[0].data == nullptr ||
        c[1].data == nullptr || c[2].data == nullptr) {
        throw EOpenJp2Error("color_sycc_to_rgb can not convert");
    }
    const size_t max = maxw * maxh;
    Planes out(Functions, max);
    if (!out.Ok()) return;  // the image stays as it was
    SyccConverter conv{1 << (c[0].prec - 1), (1 << c[0].prec) - 1, out.p[0], out.p[1], out.p[2]};
    const int* y = c[0].data;
    const size_t chromaStride = c[1].w;

    if (is444) {
        const int* cb = c[1].data;
        const int* cr = c[2].data;
        for (size_t row = 0; row < maxh; ++row) {
            for (size_t x = 0; x < maxw; ++x) conv.Put(y[x], cb[x], cr[x]);
            y += maxw;
            cb += chromaStride;
            cr += chromaStride;
        }
    } else if (is422) {
        for (size_t row = 0; row < maxh; ++row) {
            const int* cb = c[1].data + row * chromaStride;
            const int* cr = c[2].data + row * chromaStride;
            size_t x = 0;
            if (offx > 0) conv.PutGray(y[x++]);
            for (size_t j = 0; j < loopw; ++j, ++x) conv.Put(y[x], cb[j / 2], cr[j / 2]);
            y += maxw;
        }
    } else {
        // 4:2:0: one chroma pair serves a 2 x 2 block of luma samples.
        size_t row = 0;
        if (offy > 0) {
            for (size_t x = 0; x < maxw; ++x) conv.PutGray(y[x]);
            y += maxw;
            row = 1;
        }
        // i counts rows from the first one that has chroma, while row counts image rows. With offy
        // = 1, image rows 1 and 2 have i 0 and 1 and share chroma row 0.
        for (size_t i = 0; row < maxh; ++row, ++i) {
            const int* cb = c[1].data + (i / 2) * chromaStride;
            const int* cr = c[2].data + (i / 2) * chromaStride;
            size_t x = 0;
            if (offx > 0) conv.PutGray(y[x++]);
            for (size_t j = 0; j < loopw; ++j, ++x) conv.Put(y[x], cb[j / 2], cr[j / 2]);
            y += maxw;
        }
    }
    out.MoveTo(Image);
    // The chroma components now hold as many samples as luma. Without the new sizes CopyToRaw
    // would refuse them as smaller than the first component.
    for (int k = 1; k < 3; ++k) {
        c[k].w = c[0].w;
        c[k].h = c[0].h;
        c[k].dx = c[0].dx;
        c[k].dy = c[0].dy;
        c[k].x0 = c[0].x0;
        c[k].y0 = c[0].y0;
        c[k].prec = c[0].prec;
    }
    Image->color_space = OPJ_CLRSPC_SRGB;
}

// Converts in place and then removes the fourth component. Pixels are matched by index, so the
// four planes must agree in size and steps; their precisions may differ.
void color_cmyk_to_rgb(TOpenJp2Functions& Functions, opj_image_t* Image)
{
    opj_image_comp_t* c = Image->comps;
    bool ok = Image->numcomps >= 4;
    for (OPJ_UINT32 k = 1; ok && k < 4; ++k) {
        ok = c[k].dx == c[0].dx && c[k].dy == c[0].dy && c[k].w == c[0].w && c[k].h == c[0].h;
    }
    for (OPJ_UINT32 k = 0; ok && k < 4; ++k) ok = c[k].data != nullptr && c[k].prec >= 1 && c[k].prec <= 30;
    if (!ok) throw EOpenJp2Error("color_cmyk_to_rgb. cannot convert");
    const size_t max = static_cast<size_t>(c[0].w) * c[0].h;
    float scale[4];
    // Each component is scaled by its own maximum, 255 at 8 bits, to the range 0 to 1. The loop
    // then inverts it: four samples of 0 give 255 in all three outputs, and a K sample at its
    // maximum gives 0.
    for (int k = 0; k < 4; ++k) scale[k] = 1.0F / static_cast<float>((1 << c[k].prec) - 1);
    for (size_t i = 0; i < max; ++i) {
        const float C = 1.0F - static_cast<float>(c[0].data[i]) * scale[0];
        const float M = 1.0F - static_cast<float>(c[1].data[i]) * scale[1];
        const float Y = 1.0F - static_cast<float>(c[2].data[i]) * scale[2];
        const float K = 1.0F - static_cast<float>(c[3].data[i]) * scale[3];
        c[0].data[i] = static_cast<int>(255.0F * C * K);
        c[1].data[i] = static_cast<int>(255.0F * M * K);
        c[2].data[i] = static_cast<int>(255.0F * Y * K);
    }
    Functions.opj_image_data_free(c[3].data);
    c[3].data = nullptr;
    // The results are already in the range 0 to 255 whatever the input depth was, and CopyToRaw
    // chooses the pixel format by this precision.
    for (int k = 0; k < 3; ++k) c[k].prec = 8;
    Image->numcomps -= 1;
    // Components after K move down one place. With five, the last one lands at index 3; with four
    // the loop does nothing.
    for (OPJ_UINT32 k = 3; k < Image->numcomps; ++k) c[k] = c[k + 1];
    c[Image->numcomps].data = nullptr;  // the vacated slot no longer owns its plane
    Image->color_space = OPJ_CLRSPC_SRGB;
}

// Works in place, since equal plane sizes mean that each output pixel needs just the three samples
// at its own index. These are read into locals before the first is overwritten.
void color_esycc_to_rgb(TOpenJp2Functions& /*Functions*/, opj_image_t* Image)
{
    opj_image_comp_t* c = Image->comps;
    bool ok = Image->numcomps >= 3;
    for (OPJ_UINT32 k = 1; ok && k < 3; ++k) {
        ok = c[k].dx == c[0].dx && c[k].dy == c[0].dy && c[k].w == c[0].w && c[k].h == c[0].h;
    }
    for (OPJ_UINT32 k = 0; ok && k < 3; ++k) ok = c[k].data != nullptr;
    ok = ok && c[0].prec >= 1 && c[0].prec <= 30;
    if (!ok) throw EOpenJp2Error("color_esycc_to_rgb. Cannot convert");
    // The range comes from the first component: at 8 bits flip is 128 and maxValue 255. The 0.5
    // added below rounds before the cast cuts off the fraction, so y 100 with unsigned chroma of
    // 128 stays 100 in all three channels.
    const int flip = 1 << (c[0].prec - 1);
    const int maxValue = (1 << c[0].prec) - 1;
    const size_t max = static_cast<size_t>(c[0].w) * c[0].h;
    for (size_t i = 0; i < max; ++i) {
        const int y = c[0].data[i];
        int cb = c[1].data[i];
        int cr = c[2].data[i];
        // Unsigned chroma is stored with half the range added; signed chroma is centred on 0.
        if (!c[1].sgnd) cb -= flip;
        if (!c[2].sgnd) cr -= flip;
        const auto fy = static_cast<float>(y);
        const auto fcb = static_cast<float>(cb);
        const auto fcr = static_cast<float>(cr);
        c[0].data[i] = std::clamp(static_cast<int>(fy - 0.0000368F * fcb + 1.40199F * fcr + 0.5F), 0, maxValue);
        c[1].data[i] = std::clamp(static_cast<int>(1.0003F * fy - 0.344125F * fcb - 0.7141128F * fcr + 0.5F), 0, maxValue);
        c[2].data[i] = std::clamp(static_cast<int>(0.999823F * fy + 1.77204F * fcb - 0.000008F * fcr + 0.5F), 0, maxValue);
    }
    Image->color_space = OPJ_CLRSPC_SRGB;
}

void OpjApplyColorSpace(TOpenJp2Functions& Functions, opj_image_t* Image)
{
    const opj_image_comp_t* c = Image->comps;
    if (Image->color_space != OPJ_CLRSPC_SYCC && Image->numcomps == 3 && c[0].dx == c[1].dy && c[1].dx != 1) {
        Image->color_space = OPJ_CLRSPC_SYCC;
    } else if (Image->numcomps <= 2) {
        Image->color_space = OPJ_CLRSPC_GRAY;
    }
    // At most one converter runs. Images in other colour spaces keep their planes as decoded.
    if (Image->color_space == OPJ_CLRSPC_SYCC) {
        color_sycc_to_rgb(Functions, Image);
    } else if (Image->color_space == OPJ_CLRSPC_CMYK) {
        color_cmyk_to_rgb(Functions, Image);
    } else if (Image->color_space == OPJ_CLRSPC_EYCC) {
        color_esycc_to_rgb(Functions, Image);
    }
}

// ---- image object ------------------------------------------------------------------------------

namespace {

// OpenJPEG ends its messages with a line break. Removing it lets a receiver join messages with
// separators of its own; a null message becomes empty text.
std::string CodecMessage(const char* Msg)
{
    std::string_view text = Msg != nullptr ? Msg : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return std::string(text);
}

// Being noreturn, it lets CopyToRaw leave its conversion unset in the branch that ends here.
[[noreturn]] void RawFormatNotSupported(TOpjRawImage& Raw)
{
    throw EOpenJp2Error(Format("Raw image format not supported (ChannelCnt=%d, BitsPerChannel=%d, AChannelOrder=%s)",
                               Raw.ChannelCount(), Raw.BitsPerChannel(), OpjRawChannelOrderName(Raw.ChannelOrder())));
}

}  // namespace

// Installs the message callbacks on a new codec; removes them and destroys the codec on every
// path.
class TOpjImage::CodecScope {
public:
    // Owner is handed over as client data and comes back in the static callbacks, so it must
    // outlive the scope.
    CodecScope(TOpjImage& Owner, opj_codec_t* Codec) : f_(Owner.functions_), codec_(Codec)
    {
        f_.opj_set_info_handler(codec_, &TOpjImage::InfoCallback, &Owner);
        f_.opj_set_warning_handler(codec_, &TOpjImage::WarningCallback, &Owner);
        f_.opj_set_error_handler(codec_, &TOpjImage::ErrorCallback, &Owner);
    }
    ~CodecScope()
    {
        // After an unload no library function can be called any more, so the codec is left alone.
        if (!f_.IsLoaded()) return;
        f_.opj_set_info_handler(codec_, nullptr, nullptr);
        f_.opj_set_warning_handler(codec_, nullptr, nullptr);
        f_.opj_set_error_handler(codec_, nullptr, nullptr);
        f_.opj_destroy_codec(codec_);
    }
    CodecScope(const CodecScope&) = delete;
    CodecScope& operator=(const CodecScope&) = delete;
    opj_codec_t* Codec() const { return codec_; }

private:
    TOpenJp2Functions& f_;
    opj_codec_t* codec_;
};

TOpjImage::TOpjImage(TOpenJp2Functions& Functions) : functions_(Functions) {}

TOpjImage::~TOpjImage()
{
    try {
        FreeImage();
    } catch (...) {
        // The library was unloaded under the image; nothing more can be released.
    }
}

// The member is cleared before the library call, so if that call raises, a later FreeImage does
// not try the same pointer again.
void TOpjImage::FreeImage()
{
    if (image_ != nullptr) {
        opj_image_t* image = image_;
        image_ = nullptr;
        functions_.opj_image_destroy(image);
    }
}

// Runs inside a library call, with the image object as ClientData. A handler should not raise,
// because the exception would have to pass through C code.
void TOpjImage::InfoCallback(const char* Msg, void* ClientData)
{
    auto* self = static_cast<TOpjImage*>(ClientData);
    if (self != nullptr && self->OnInfo) self->OnInfo(self, CodecMessage(Msg));
}

void TOpjImage::WarningCallback(const char* Msg, void* ClientData)
{
    auto* self = static_cast<TOpjImage*>(ClientData);
    if (self != nullptr && self->OnWarning) self->OnWarning(self, CodecMessage(Msg));
}

void TOpjImage::ErrorCallback(const char* Msg, void* ClientData)
{
    auto* self = static_cast<TOpjImage*>(ClientData);
    if (self != nullptr && self->OnError) self->OnError(self, CodecMessage(Msg));
}

// Reads one image from Stream into Raw. The order is fixed by the library: set up, read the
// header, set the area, decode, end. A failing step raises, and the scope then destroys the codec.
// The decoded planes stay in image_ until the next Decode or BuildImage, or until destruction.
void TOpjImage::Decode(TOpenjp2Stream& Stream, TOpjRawImage& Raw, opj_dparameters_t& Parameters)
{
    FreeImage();
    OPJ_CODEC_FORMAT format;
    switch (Parameters.decod_format) {
    case 0: format = OPJ_CODEC_J2K; break;
    case 1: format = OPJ_CODEC_JP2; break;
    case 2: format = OPJ_CODEC_JPT; break;
    default: throw EOpenJp2Error(Format("decompress format is not set or invalid (%d)", Parameters.decod_format));
    }
    opj_codec_t* codec = functions_.opj_create_decompress(format);
    if (codec == nullptr) throw EOpenJp2Error("Creating decompress codec failed");
    CodecScope scope(*this, codec);

    if (!OpjTrue(functions_.opj_setup_decoder(codec, &Parameters))) throw EOpenJp2Error("failed to setup the decoder");
    // The library creates the image here and stores it in image_, which FreeImage has just nulled.
    // From then on this object has to free it.
    if (!OpjTrue(functions_.opj_read_header(Stream.OpjStream(), codec, &image_))) {
        throw EOpenJp2Error("failed to read the header");
    }
    // The decoder holds every component as 32-bit samples: check the declared size first.
    CheckedPixelBufferSize(static_cast<int64_t>(image_->x1) - image_->x0, static_cast<int64_t>(image_->y1) - image_->y0,
                           4 * static_cast<int64_t>(std::max<OPJ_UINT32>(image_->numcomps, 1)), "JPEG 2000 decoder");
    // Four zeros select the whole image.
    if (!OpjTrue(functions_.opj_set_decode_area(codec, image_, 0, 0, 0, 0))) {
        throw EOpenJp2Error("failed to set the decoded area");
    }
    if (!OpjTrue(functions_.opj_decode(codec, Stream.OpjStream(), image_)) ||
        !OpjTrue(functions_.opj_end_decompress(codec, Stream.OpjStream()))) {
        throw EOpenJp2Error("failed to decode image");
    }
    // Must come before CopyToRaw, which wants planes of equal size: the YCC conversion is what
    // brings subsampled chroma up to the size of luma.
    OpjApplyColorSpace(functions_, image_);
    CopyToRaw(Raw);
}

// Interleaves the component planes into Raw's rows. Raw allocates itself first and is then asked
// for its format, so the copy follows what the buffer really holds and not what was requested.
void TOpjImage::CopyToRaw(TOpjRawImage& Raw)
{
    const opj_image_comp_t* c = image_->comps;
    if (image_->numcomps == 0 || c[0].data == nullptr) throw EOpenJp2Error("failed to decode image");
    // The planes are read at the size of the first component; every component copied must have it.
    const auto width = static_cast<int32_t>(c[0].w);
    const auto height = static_cast<int32_t>(c[0].h);
    for (OPJ_UINT32 k = 0; k < image_->numcomps; ++k) {
        if (c[k].w != c[0].w || c[k].h != c[0].h || c[k].data == nullptr) {
            throw EOpenJp2Error(Format("Component %d has %d x %d samples for an image of %d x %d", k, c[k].w, c[k].h,
                                       width, height));
        }
    }
    Raw.Allocate(width, height, static_cast<int32_t>(c[0].prec), static_cast<int32_t>(image_->numcomps));
    const int32_t channels = Raw.ChannelCount();
    const int32_t bits = Raw.BitsPerChannel();
    const TOpjRawChannelOrder order = Raw.ChannelOrder();
    enum class Conv { Gray8, Gray16, Bgr8, Bgra8 } conv;
    if (channels == 1 && bits == 8) {
        conv = Conv::Gray8;
    } else if (channels == 1 && bits == 16) {
        conv = Conv::Gray16;
    } else if (channels == 3 && bits == 8 && order == TOpjRawChannelOrder::coBGR) {
        conv = Conv::Bgr8;
    } else if (channels == 4 && bits == 8 && order == TOpjRawChannelOrder::coBgra) {
        conv = Conv::Bgra8;
    } else {
        RawFormatNotSupported(Raw);
    }
    // Nothing has been written yet. The loops below rely on Raw having exactly this size and on
    // one decoded plane for each channel.
    if (Raw.Width() != width || Raw.Height() != height || static_cast<OPJ_UINT32>(channels) > image_->numcomps) {
        RawFormatNotSupported(Raw);
    }
    auto* row = static_cast<uint8_t*>(Raw.Data());
    const int32_t stride = Raw.RowStride();
    for (int32_t y = 0; y < height; ++y, row += stride) {
        // Planes have no row padding, so a row starts at y * width samples; the cast keeps the
        // product from overflowing 32 bits. The output advances by its own stride in bytes.
        const size_t base = static_cast<size_t>(y) * width;
        switch (conv) {
        case Conv::Gray8:
            for (int32_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(c[0].data[base + x]);
            break;
        case Conv::Gray16: {
            auto* out = reinterpret_cast<uint16_t*>(row);
            for (int32_t x = 0; x < width; ++x) out[x] = static_cast<uint16_t>(c[0].data[base + x]);
            break;
        }
        case Conv::Bgr8:
            for (int32_t x = 0; x < width; ++x) {
                // Component 0 is red and memory order is blue first, so the first and third planes
                // swap places.
                row[3 * x] = static_cast<uint8_t>(c[2].data[base + x]);
                row[3 * x + 1] = static_cast<uint8_t>(c[1].data[base + x]);
                row[3 * x + 2] = static_cast<uint8_t>(c[0].data[base + x]);
            }
            break;
        case Conv::Bgra8:
            for (int32_t x = 0; x < width; ++x) {
                row[4 * x] = static_cast<uint8_t>(c[2].data[base + x]);
                row[4 * x + 1] = static_cast<uint8_t>(c[1].data[base + x]);
                row[4 * x + 2] = static_cast<uint8_t>(c[0].data[base + x]);
                row[4 * x + 3] = static_cast<uint8_t>(c[3].data[base + x]);
            }
            break;
        }
    }
}

// Makes the planar image that the encoder reads. It accepts one channel of 8 or 16 bits, or three
// 8-bit channels in BGR order, and raises for the rest before the library allocates anything.
void TOpjImage::BuildImage(TOpjRawImage& Raw, opj_cparameters_t& Parameters)
{
    FreeImage();
    const int32_t channels = Raw.ChannelCount();
    // 255 marks the component transform as not chosen; it is then switched on for three or more
    // channels. The cast matters because where char is signed the stored value reads as -1 and
    // would never equal the int 255.
    if (Parameters.tcp_mct == static_cast<char>(255)) Parameters.tcp_mct = channels >= 3 ? 1 : 0;
    const int64_t dx = Parameters.subsampling_dx > 0 ? Parameters.subsampling_dx : 1;
    const int64_t dy = Parameters.subsampling_dy > 0 ? Parameters.subsampling_dy : 1;
    const int64_t x0 = Parameters.image_offset_x0;
    const int64_t y0 = Parameters.image_offset_y0;
    // The right edge lies one past the last sample: 100 columns from x0 = 0 give 100 with a step
    // of 1 and 199 with a step of 2. A width of 0 gives x1 <= x0 and is refused below.
    const int64_t x1 = x0 + (static_cast<int64_t>(Raw.Width()) - 1) * dx + 1;
    const int64_t y1 = y0 + (static_cast<int64_t>(Raw.Height()) - 1) * dy + 1;
    if (x1 <= x0 || x1 > UINT32_MAX) throw EOpenJp2Error(Format("Bad value for img.x1(%d) vs. img.x0(%d)", x1, x0));
    if (y1 <= y0 || y1 > UINT32_MAX) throw EOpenJp2Error(Format("Bad value for img.y1(%d) vs. img.y0(%d)", y1, y0));

    const bool gray8or16 = channels == 1 && (Raw.BitsPerChannel() == 8 || Raw.BitsPerChannel() == 16);
    const bool bgr8 = channels == 3 && Raw.BitsPerChannel() == 8 && Raw.ChannelOrder() == TOpjRawChannelOrder::coBGR;
    if (!gray8or16 && !bgr8) RawFormatNotSupported(Raw);

    opj_image_cmptparm_t params[4];
    std::memset(params, 0, sizeof(params));
    for (int32_t k = 0; k < channels; ++k) {
        params[k].dx = static_cast<OPJ_UINT32>(dx);
        params[k].dy = static_cast<OPJ_UINT32>(dy);
        params[k].w = static_cast<OPJ_UINT32>(Raw.Width());
        params[k].h = static_cast<OPJ_UINT32>(Raw.Height());
        params[k].prec = static_cast<OPJ_UINT32>(Raw.Precision());
        params[k].sgnd = 0;
    }
    image_ = functions_.opj_image_create(static_cast<OPJ_UINT32>(channels), params,
                                         channels == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (image_ == nullptr) throw EOpenJp2Error(Format("Failed creating opj_image with %d channels", channels));
    // opj_image_create gets only the component descriptions, so the image area on the reference
    // grid is set here by hand.
    image_->x0 = static_cast<OPJ_UINT32>(x0);
    image_->y0 = static_cast<OPJ_UINT32>(y0);
    image_->x1 = static_cast<OPJ_UINT32>(x1);
    image_->y1 = static_cast<OPJ_UINT32>(y1);
    if (channels >= 4) image_->comps[3].alpha = 1;

    const int32_t width = Raw.Width();
    const auto* row = static_cast<const uint8_t*>(Raw.Data());
    for (int32_t y = 0; y < Raw.Height(); ++y, row += Raw.RowStride()) {
        const size_t base = static_cast<size_t>(y) * width;
        if (bgr8) {
            for (int32_t x = 0; x < width; ++x) {
                // Reverses the order used by CopyToRaw: the third byte of a pixel is red and goes
                // to component 0.
                image_->comps[0].data[base + x] = row[3 * x + 2];
                image_->comps[1].data[base + x] = row[3 * x + 1];
                image_->comps[2].data[base + x] = row[3 * x];
            }
        } else if (Raw.BitsPerChannel() == 8) {
            for (int32_t x = 0; x < width; ++x) image_->comps[0].data[base + x] = row[x];
        } else {
            const auto* in = reinterpret_cast<const uint16_t*>(row);
            for (int32_t x = 0; x < width; ++x) image_->comps[0].data[base + x] = in[x];
        }
    }
}

void TOpjImage::Encode(TOpenjp2Stream& Stream, TOpjRawImage& Raw, opj_cparameters_t& Parameters)
{
    // The image has to exist before the codec is set up, because opj_setup_encoder and
    // opj_start_compress both take it. It also settles tcp_mct in Parameters, which the encoder
    // reads afterwards.
    BuildImage(Raw, Parameters);
    OPJ_CODEC_FORMAT format;
    switch (Parameters.cod_format) {
    case 0: format = OPJ_CODEC_J2K; break;
    case 1: format = OPJ_CODEC_JP2; break;
    case 2: format = OPJ_CODEC_JPT; break;
    default: throw EOpenJp2Error(Format("compress format is not set or invalid (%d)", Parameters.cod_format));
    }
    opj_codec_t* codec = functions_.opj_create_compress(format);
    if (codec == nullptr) throw EOpenJp2Error("Creating compress codec failed");
    CodecScope scope(*this, codec);
    if (!OpjTrue(functions_.opj_setup_encoder(codec, &Parameters, image_))) {
        throw EOpenJp2Error("failed to encode image: opj_setup_encoder");
    }
    if (!OpjTrue(functions_.opj_start_compress(codec, image_, Stream.OpjStream()))) {
        throw EOpenJp2Error("failed to encode image: opj_start_compress");
    }
    if (!OpjTrue(functions_.opj_encode(codec, Stream.OpjStream()))) {
        throw EOpenJp2Error("failed to encode image: opj_encode");
    }
    // The output is complete only after this call succeeds, so a failure here means the whole
    // encoding failed, even though opj_encode went well.
    if (!OpjTrue(functions_.opj_end_compress(codec, Stream.OpjStream()))) {
        throw EOpenJp2Error("failed to encode image: opj_end_compress");
    }
}

// ---- JP2 signature -----------------------------------------------------------------------------

namespace {

struct BoxHeader {
    uint64_t length;
    std::string type;
};

// Reads the 8-byte header of the box at pos: a big-endian length, then a four-character type. The
// bytes 00 00 00 0C give length 12. Comparing count - pos, not pos + 8, keeps the check free of
// overflow for a large pos. Padding is trimmed from the type, so "jP" followed by two spaces
// compares as "jP".
bool ReadBox(const uint8_t* data, int64_t count, int64_t pos, BoxHeader& box)
{
    if (pos < 0 || count - pos < 8) return false;
    const uint8_t* p = data + pos;
    box.length = static_cast<uint64_t>(p[0]) << 24 | static_cast<uint64_t>(p[1]) << 16 |
                 static_cast<uint64_t>(p[2]) << 8 | p[3];
    std::string type(reinterpret_cast<const char*>(p + 4), 4);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\0')) type.pop_back();
    while (!type.empty() && type.front() == ' ') type.erase(type.begin());
    box.type = type;
    return true;
}

}  // namespace

// Wants a signature box, then directly a file type box whose brand is jp2. With a first box of 12
// bytes, the second header is at 12 and the brand at 20, so 24 bytes are needed. Decompress
// decodes as a plain codestream when this returns false.
bool IsJp2Signature(const void* Data, int64_t Count)
{
    if (Data == nullptr || Count < 8) return false;
    const auto* data = static_cast<const uint8_t*>(Data);
    BoxHeader box;
    // The length counts the header itself, so less than 8 can't lead to the next box. This also
    // turns down 0 and 1, which the format reserves for a box running to the end of the file and
    // for an extended length.
    if (!ReadBox(data, Count, 0, box) || box.length < 8 || box.type != "jP") return false;
    // Checked while still unsigned, so the cast below can't change the value and next stays within
    // the data.
    if (box.length > static_cast<uint64_t>(Count)) return false;
    const auto next = static_cast<int64_t>(box.length);
    if (!ReadBox(data, Count, next, box) || box.length < 8 || box.type != "ftyp") return false;
    // The brand: 4 bytes after the box header, read up to the first zero byte and trimmed.
    const int64_t brandPos = next + 8;
    if (Count - brandPos < 4) return false;
    std::string brand;
    for (int64_t i = brandPos; i < brandPos + 4 && data[i] != 0; ++i) brand += static_cast<char>(data[i]);
    while (!brand.empty() && brand.back() == ' ') brand.pop_back();
    while (!brand.empty() && brand.front() == ' ') brand.erase(brand.begin());
    return brand == "jp2";
}

}  // namespace orbenta
