/*
 * Turns a JPEG 2000 buffer into rows of pixels in the caller's memory, through one lazily created
 * object that owns the OpenJPEG function table. Decompress loads the library, wraps the input in a
 * stream adapter, decodes into a temporary raw image and copies the rows that fit. Codec messages
 * gather in errorText_ during the decoding and are added to the exception text.
 */
#include "imaging/codecs/OpenJpeg2000Utils.h"

#include <algorithm>
#include <cstring>

#include "imaging/dib/DibHelpers.h"
#include "imaging/codecs/OpjImage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

constexpr size_t StreamBufferSize = 1048576;

std::unique_ptr<TOpenJpeg2000Utils>& Instance()
{
    static std::unique_ptr<TOpenJpeg2000Utils> instance;
    return instance;
}

}  // namespace

TOpenJpeg2000Utils::TOpenJpeg2000Utils() : functions_(std::make_unique<TOpenJp2FunctionsDll>()) {}

TOpenJpeg2000Utils::~TOpenJpeg2000Utils() = default;

bool TOpenJpeg2000Utils::IsDllLoaded() { return functions_->IsLoaded(); }

void TOpenJpeg2000Utils::SetDllLoaded(bool Value)
{
    if (Value == functions_->IsLoaded()) return;
    if (Value) {
        functions_->Load();
    } else {
        functions_->Unload();
    }
}

int32_t TOpenJpeg2000Utils::Decompress(const void* Data, int32_t Count, void* Destination, int32_t DestinationStep,
                                       IppiSize Size, int32_t /*Channels*/, int32_t /*Precision*/,
                                       int32_t /*ColourCode*/)
{
    errorText_.clear();
    if (Data == nullptr || Count <= 0) return 0;
    // The stream adapter calls into the library from its constructor, so loading has to come
    // first. Empty input has already returned and loads nothing.
    SetDllLoaded(true);

    opj_dparameters_t parameters;
    std::memset(&parameters, 0, sizeof(parameters));
    parameters.cod_format = -1;
    parameters.decod_format = IsJp2Signature(Data, Count) ? 1 : 0;

    auto* memory = new TMemoryStream;
    try {
        memory->WriteBuffer(Data, Count);
        memory->SetPosition(0);
    } catch (...) {
        delete memory;
        throw;
    }
    // From here the adapter owns memory, even if its constructor raises, so the catch above must
    // not cover this line.
    TOpenjp2Stream stream(*functions_, StreamBufferSize, true, true, memory);
    TOpjImage image(*functions_);
    image.OnError = [this](TObject*, const std::string& message) {
        if (!errorText_.empty()) errorText_ += "\r\n";
        errorText_ += message;
    };
    TOpjRawImageEx raw;
    try {
        image.Decode(stream, raw, parameters);
    } catch (const Exception& e) {
        // With no codec message the original exception goes on with its own type; otherwise it
        // becomes EOpenJp2Error.
        if (errorText_.empty()) throw;
        throw EOpenJp2Error(Format("%s (%s)", e.Message, errorText_));
    }
    const int32_t rows = std::min(raw.Height(), Size.height);
    if (rows > 0 && Destination != nullptr) {
        CopyImageRows(raw.Data(), Destination, rows, raw.RowStride(), DestinationStep);
    }
    return 0;
}

TOpenJpeg2000Utils& OpenJpeg2000Utils()
{
    std::unique_ptr<TOpenJpeg2000Utils>& instance = Instance();
    if (!instance) instance = std::make_unique<TOpenJpeg2000Utils>();
    return *instance;
}

// References obtained earlier from OpenJpeg2000Utils() dangle after this call.
void FreeOpenJpeg2000Utils() { Instance().reset(); }

int32_t Jpeg2kDecompressOpj(const void* Data, int32_t Count, void* Destination, int32_t DestinationStep,
                            IppiSize Size, int32_t Channels, int32_t Precision, int32_t ColourCode)
{
    return OpenJpeg2000Utils().Decompress(Data, Count, Destination, DestinationStep, Size, Channels, Precision,
                                          ColourCode);
}

}  // namespace orbenta
