// JPEG 2000 through OpenJPEG: a stream adapter over the program's streams, raw images as the
// source of encoding and the target of decoding, and the image object that decodes (with the
// colour conversions OpenJPEG leaves to its callers) and encodes.
//
// Every failure raises EOpenJp2Error (imaging/codecs/OpenJp2Functions.h). The objects here live for one
// decoding or encoding and belong to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "imaging/codecs/OpenJp2Functions.h"
#include "platform/rtl/Object.h"

namespace orbenta {

class TStream;

// An OpenJPEG stream over one of the program's streams. The user data length is the program
// stream's size. Reads, writes, skips and seeks go to the program stream; a failure inside them
// never reaches OpenJPEG as an exception (a read or write then reports the end of the stream, a
// skip -1 and a seek false).
class TOpenjp2Stream : public TObject {
public:
    // Raises "Failed to create opj stream with buffersize of %d" when OpenJPEG gives no stream.
    TOpenjp2Stream(TOpenJp2Functions& Functions, size_t BufferSize, bool IsInput, bool OwnsStream, TStream* Stream);
    // Destroys the OpenJPEG stream, and frees the program stream when owned.
    ~TOpenjp2Stream() override;
    TOpenjp2Stream(const TOpenjp2Stream&) = delete;
    TOpenjp2Stream& operator=(const TOpenjp2Stream&) = delete;

    opj_stream_t* OpjStream() const { return opjStream_; }
    TStream* Stream() const { return stream_; }

private:
    static OPJ_SIZE_T ReadCallback(void* Buffer, OPJ_SIZE_T Count, void* UserData);
    static OPJ_SIZE_T WriteCallback(void* Buffer, OPJ_SIZE_T Count, void* UserData);
    static OPJ_OFF_T SkipCallback(OPJ_OFF_T Count, void* UserData);
    static OPJ_BOOL SeekCallback(OPJ_OFF_T Position, void* UserData);
    static TOpenjp2Stream* FromUserData(void* UserData);
    // Destroys the OpenJPEG stream and frees the program stream when owned.
    void Release();

    static constexpr uint32_t Magic = 0x4F4A3253;  // tells an adapter from foreign user data
    uint32_t magic_ = Magic;
    TOpenJp2Functions& functions_;
    opj_stream_t* opjStream_ = nullptr;
    TStream* stream_ = nullptr;
    bool ownsStream_ = false;
};

// Sample order of a raw pixel.
enum class TOpjRawChannelOrder { coNone, coRgb, coBGR, coRgba, coBgra };
const char* OpjRawChannelOrderName(TOpjRawChannelOrder Order);

// Abstract raw image: rows top row first at Data, RowStride bytes apart.
class TOpjRawImage : public TObject {
public:
    virtual void* Data() = 0;
    virtual int32_t Width() = 0;
    virtual int32_t Height() = 0;
    virtual int32_t RowStride() = 0;
    virtual int32_t BitsPerChannel() = 0;
    virtual int32_t ChannelCount() = 0;
    virtual int32_t Precision() = 0;
    virtual TOpjRawChannelOrder ChannelOrder() = 0;
    virtual bool HasData() = 0;
    virtual void Allocate(int32_t AWidth, int32_t AHeight, int32_t ABitsPerChannel, int32_t AChannelCount) = 0;
    // Frees owned pixel memory and empties the image.
    virtual void Release() = 0;
    // Empties the image without freeing anything.
    virtual void Clear() = 0;
};

// A raw image with pixel memory of its own: width x channels x bytes per sample per row, bytes
// per sample (bits + 7) div 8. Order: coBGR for 3 channels, coBgra for 4, coNone otherwise.
class TOpjRawImageEx : public TOpjRawImage {
public:
    ~TOpjRawImageEx() override;
    void* Data() override { return data_; }
    int32_t Width() override { return width_; }
    int32_t Height() override { return height_; }
    int32_t RowStride() override;
    int32_t BitsPerChannel() override { return bits_; }
    int32_t ChannelCount() override { return channels_; }
    int32_t Precision() override { return bits_; }
    TOpjRawChannelOrder ChannelOrder() override;
    bool HasData() override { return data_ != nullptr; }
    // Frees what it holds and allocates through the pixel buffer gate (EImageTooLarge beyond it).
    void Allocate(int32_t AWidth, int32_t AHeight, int32_t ABitsPerChannel, int32_t AChannelCount) override;
    void Release() override;
    void Clear() override;
    size_t ByteSize() const { return size_; }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t channels_ = 0;
    int32_t bits_ = 0;
};

// One OpenJPEG image with its codec use. The held image is destroyed when replaced or with the
// object. The events receive the codec's messages (without their trailing line break).
class TOpjImage : public TObject {
public:
    using TMessageEvent = std::function<void(TObject* Sender, const std::string& Message)>;

    explicit TOpjImage(TOpenJp2Functions& Functions);
    ~TOpjImage() override;
    TOpjImage(const TOpjImage&) = delete;
    TOpjImage& operator=(const TOpjImage&) = delete;

    // Decodes the stream (decod_format 0 J2K, 1 JP2, 2 JPT) into the raw image, converting sYCC,
    // CMYK and e-sYCC to RGB.
    void Decode(TOpenjp2Stream& Stream, TOpjRawImage& Raw, opj_dparameters_t& Parameters);
    // Encodes the raw image (1 channel of 8 or 16 bits, or 3 channels of 8 bits in BGR order)
    // into the stream (cod_format 0 J2K, 1 JP2, 2 JPT).
    void Encode(TOpenjp2Stream& Stream, TOpjRawImage& Raw, opj_cparameters_t& Parameters);

    opj_image_t* Image() const { return image_; }

    TMessageEvent OnInfo;
    TMessageEvent OnWarning;
    TMessageEvent OnError;

private:
    class CodecScope;
    void FreeImage();
    void BuildImage(TOpjRawImage& Raw, opj_cparameters_t& Parameters);
    void CopyToRaw(TOpjRawImage& Raw);
    static void InfoCallback(const char* Msg, void* ClientData);
    static void WarningCallback(const char* Msg, void* ClientData);
    static void ErrorCallback(const char* Msg, void* ClientData);

    TOpenJp2Functions& functions_;
    opj_image_t* image_ = nullptr;
};

// True when the data starts as a JP2 file: a signature box ("jP") and a file type box whose
// brand is "jp2". False below 8 bytes or when a box or the brand would lie beyond the data.
bool IsJp2Signature(const void* Data, int64_t Count);

// The colour conversions OpenJPEG leaves to its callers; each writes back into the image's
// components and marks the image sRGB. Components are replaced through the holder's
// opj_image_data_alloc and opj_image_data_free.
// sYCC 4:2:0, 4:2:2 or 4:4:4 to RGB; fewer than 3 components only mark the image gray; another
// layout raises "color_sycc_to_rgb can not convert". A first column (odd x0) or row (odd y0)
// without a chroma sample of its own is converted with neutral chroma.
void color_sycc_to_rgb(TOpenJp2Functions& Functions, opj_image_t* Image);
// At least 4 components with equal steps, else "color_cmyk_to_rgb. cannot convert"; the fourth
// component goes and later ones move down.
void color_cmyk_to_rgb(TOpenJp2Functions& Functions, opj_image_t* Image);
// At least 3 components with equal steps, else "color_esycc_to_rgb. Cannot convert".
void color_esycc_to_rgb(TOpenJp2Functions& Functions, opj_image_t* Image);
// Step 6 of decoding: marks a three-component image with subsampled chroma as sYCC (when the
// first component's horizontal step equals the second's vertical step and the second's
// horizontal step is not 1) or an image of 2 components or fewer as gray, then converts.
void OpjApplyColorSpace(TOpenJp2Functions& Functions, opj_image_t* Image);

}  // namespace orbenta
