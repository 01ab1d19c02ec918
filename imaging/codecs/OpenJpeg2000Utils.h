// Decoding of JPEG 2000 buffers into caller-supplied pixel memory through OpenJPEG.
//
// One TOpenJpeg2000Utils serves the whole program (OpenJpeg2000Utils()); it owns the OpenJPEG
// functions holder, loads the library on first use and keeps it until asked to unload it or
// until program end. No locks: one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/codecs/OpenJp2Functions.h"
#include "platform/imglib/IppTypes.h"
#include "platform/rtl/Object.h"

namespace orbenta {

class TOpenJpeg2000Utils : public TObject {
public:
    TOpenJpeg2000Utils();
    ~TOpenJpeg2000Utils() override;

    bool IsDllLoaded();
    // Loads or unloads the library when its state differs from Value.
    void SetDllLoaded(bool Value);
    TOpenJp2Functions& Functions() { return *functions_; }

    // The argument list of the image codec library's Jpeg2kDecompress: decodes Count bytes (a JP2
    // file or a J2K codestream) and copies as many rows as the decoded image and Size both have,
    // each min(decoded row step, DestinationStep) bytes, top row first. Only 8-bit one-, three-
    // (BGR) and four-channel (BGRA) and 16-bit one-channel images can be decoded. Channels,
    // Precision and ColourCode are not used. Returns 0; failures raise EOpenJp2Error, with the
    // codec's error messages in brackets after the failure's own text. Empty data decodes nothing.
    int32_t Decompress(const void* Data, int32_t Count, void* Destination, int32_t DestinationStep, IppiSize Size,
                       int32_t Channels, int32_t Precision, int32_t ColourCode);

    // The codec's error messages of the last decoding, one per line.
    const std::string& ErrorText() const { return errorText_; }

private:
    std::unique_ptr<TOpenJp2FunctionsDll> functions_;
    std::string errorText_;
};

// The program's instance, created when missing.
TOpenJpeg2000Utils& OpenJpeg2000Utils();
// Frees the program's instance (program end); the next use creates it again.
void FreeOpenJpeg2000Utils();

// TOpenJpeg2000Utils::Decompress of the program's instance.
int32_t Jpeg2kDecompressOpj(const void* Data, int32_t Count, void* Destination, int32_t DestinationStep,
                            IppiSize Size, int32_t Channels, int32_t Precision, int32_t ColourCode);

}  // namespace orbenta
