// The patient stamp of images that leave the program: a black band of a fifth of the image's
// height above the image, with white text lines made from a macro pattern (patient name, image
// time, ...). The stamped image is a new DIB; the source is never changed.
//
// Main thread only (text is drawn with Qt's painter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "acquisition/ct/RootFolders.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TObDibFilterProcessor;
class TPatientData;
class TPhotoData;
struct TExportImageParams;

// The stamp pattern of a new stamper and the default of the image settings.
inline constexpr const char* DefaultStampPattern = "[%PATSSN%: ]%PATFNAME% %PATLNAME%\r\n%IMGTIME%";

// The macro resolver of the stamp pattern. The patient macros read Patient, the image macros the
// image of the Stamp call in progress; both may be none (empty values). Not reference counted: the
// creator frees it.
class TImageStamperBase : public IExpandEnvars {
public:
    explicit TImageStamperBase(int32_t ToothNumbering);
    virtual ~TImageStamperBase() = default;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IExpandEnvars>(this, iid, obj); }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    // PATFNAME, PATLNAME, PATBDATE, PATSSN, PATID, IMGTIME, MODALITY, IMGNOTES (any case); any
    // other name is empty.
    void GetValue(const std::string& Name, std::string& Value) override;

    std::string Pattern = DefaultStampPattern;
    int32_t BandPercent = 20;
    int32_t ToothNumbering = 0;
    const TPatientData* Patient = nullptr;

protected:
    const TPhotoData* image_ = nullptr;
};

class TImageStamper : public TImageStamperBase {
public:
    explicit TImageStamper(int32_t ToothNumbering);
    // The user's tooth numbering of the program settings (0 without them).
    TImageStamper();

    // A new DIB (the caller's) of the image with the band and the text above it; 8-bit gray stays
    // 8-bit gray, any other depth becomes 24-bit; the resolution is kept. OutSize its byte count.
    // None for no or an unusable block. Dib stays the caller's, unchanged.
    HGLOBAL Stamp(HGLOBAL Dib, const TPhotoData* Image, size_t& OutSize);
};

// Expands Pattern for the stamp of Image of Patient: its lines, as the stamper draws them.
std::string ExpandStampPattern(const std::string& Pattern, const TPatientData* Patient, const TPhotoData* Image,
                               int32_t ToothNumbering);

// The stamp of an export: the configured pattern ("StampImages" of the image settings, the
// default without them), the user's tooth numbering, the record's patient and image.
HGLOBAL StampImage(HGLOBAL Dib, size_t Size, size_t& OutSize, const TExportImageParams& Params);

// Stamps the processor's current DIB (its result when it has one, else the original) with Pattern
// and makes the stamped DIB the processor's result. Raises "Error in TObDibFilterProcessor: Image
// is not allocated" without an image.
void StampImageForLink(TObDibFilterProcessor& Processor, const TPatientData* Patient, const TPhotoData& Image,
                       const std::string& Pattern);

}  // namespace orbenta
