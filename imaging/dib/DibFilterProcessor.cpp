/*
 * Runs the display filters and intensity settings over an image held in three DIBs: OrgDib, which
 * the filters only read, RtDib, the result, and TempDib, a scratch copy of the source.
 * ApplyImageSettings drives it: StartFilter drops or keeps the last result, the pixel filters run,
 * then the intensity goes into the colour table of a gray image or the pixels of a colour one.
 * When a gray image needs nothing but new colours, RtDib stays empty and tableOnly_ says that
 * table_ holds them, until MakeResultDib builds a real DIB from both.
 */
#include "imaging/dib/DibFilterProcessor.h"

#include <array>
#include <cstring>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibFilters.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/dib/DisplayDefaults.h"
#include "imaging/dib/IntensityPalette.h"
#include "imaging/dib/PhotoDisplayData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

constexpr int32_t kSuperFilterText = 1140;
constexpr int32_t kStFilterText = 1535;

// Shows a status text for a scope and clears it on every path.
class TStatusText {
public:
    explicit TStatusText(const std::string& Text) { CoreSetStatusText(Text); }
    ~TStatusText() { CoreClearStatusText(); }
    TStatusText(const TStatusText&) = delete;
    TStatusText& operator=(const TStatusText&) = delete;
};

// A lock that must exist: the DIBs handed to the filters are allocated by then.
IntfPtr<IObDibLock> LockAllocated(TObDib& Dib)
{
    IntfPtr<IObDibLock> lock = Dib.Lock();
    if (!lock) throw Exception(Dib.Named("TObDib.Lock failed: Dib is not allocated"));
    return lock;
}

// Decides whether the mapping stage has anything to do. Inversion and pseudo colours need it even
// with EnhanceNone, since they are applied there. A linear setting is neutral only at Shadow 0,
// Highlight 1 and Gamma 0; the kinds not named here depend on a curve being given.
bool IntensityMappingNeeded(uint32_t Flags, bool Gray, const TIntensityRecord& Intensity, bool HasCurve)
{
    if ((Flags & PhotoFlagInvert) != 0 || (Gray && (Flags & PhotoFlagPseudoColor) != 0)) return true;
    switch (Intensity.EnhanceType) {
    case EnhanceNone: return false;
    case EnhanceLinear: return Intensity.Shadow != 0 || Intensity.Highlight != 1 || Intensity.Gamma != 0;
    case EnhanceBanding:
    case EnhanceDifference: return true;
    default: return HasCurve;
    }
}

void InvertTable(std::span<TRGBQuad> Table)
{
    for (TRGBQuad& entry : Table) {
        entry.rgbBlue = static_cast<uint8_t>(255 - entry.rgbBlue);
        entry.rgbGreen = static_cast<uint8_t>(255 - entry.rgbGreen);
        entry.rgbRed = static_cast<uint8_t>(255 - entry.rgbRed);
    }
}

}  // namespace

TObDibFilterProcessor::TObDibFilterProcessor()
    : orgDib_(std::make_unique<TObDib>("OrgDib")),
      rtDib_(std::make_unique<TObDib>("RtDib")),
      tempDib_(std::make_unique<TObDib>("TempDib"))
{
    tempDib_->ClearOnLastUnlock = true;
}

TObDibFilterProcessor::~TObDibFilterProcessor() = default;

void TObDibFilterProcessor::SetName(const std::string& Name)
{
    name_ = Name;
    const std::string prefix = Name.empty() ? std::string() : Name + ": ";
    orgDib_->Name = prefix + "OrgDib";
    rtDib_->Name = prefix + "RtDib";
    tempDib_->Name = prefix + "TempDib";
}

void TObDibFilterProcessor::SetDib(HGLOBAL Handle, bool Owns)
{
    // Everything derived from the old image goes first, the table-only state included; otherwise
    // table_ would be shown with the new pixels.
    ClearAll();
    orgDib_->SetHandle(Handle, Owns);
}

void TObDibFilterProcessor::ClearAll()
{
    tableOnly_ = false;
    orgDib_->Clear();
    rtDib_->Clear();
    tempDib_->Clear();
}

void TObDibFilterProcessor::ClearTemp() { tempDib_->Clear(); }

TObDib& TObDibFilterProcessor::RtDib()
{
    MakeResultDib();
    return *rtDib_;
}

// Gives the image as filtered so far, which is OrgDib itself while there is no result, so writing
// to it could change the original.
TObDib& TObDibFilterProcessor::GetCurrentDib()
{
    MakeResultDib();
    return rtDib_->Allocated() ? *rtDib_ : *orgDib_;
}

std::span<const TRGBQuad> TObDibFilterProcessor::ShownColourTable() const
{
    return tableOnly_ ? std::span<const TRGBQuad>(table_) : std::span<const TRGBQuad>();
}

void TObDibFilterProcessor::MakeResultDib()
{
    if (!tableOnly_) return;
    tableOnly_ = false;
    // OrgDib may have been taken away by its caller since; then there is no result either.
    if (!orgDib_->Allocated()) return;
    rtDib_->CopyFrom(*orgDib_);
    const IntfPtr<IObDibLock> result = LockAllocated(*rtDib_);
    // The sizes match because MapTableOnly enters this state only for an OrgDib of 256 colours
    // without a core header.
    std::memcpy(DibGetPalette(result->Dib()), table_.data(), sizeof(table_));
}

void TObDibFilterProcessor::CheckAllocated() const
{
    if (!orgDib_->Allocated()) throw Exception("Error in TObDibFilterProcessor: Image is not allocated");
}

// Gives the DIB to write to. An empty RtDib is first filled with a copy of OrgDib, so in-place
// filters start from the current pixels and leave the original alone.
TObDib& TObDibFilterProcessor::GetResult()
{
    MakeResultDib();
    if (!rtDib_->Allocated()) rtDib_->CopyFrom(*orgDib_);
    return *rtDib_;
}

// Gives a source that stays unchanged while RtDib is written. Without a result that is OrgDib, and
// nothing is copied; otherwise RtDib is copied to TempDib. Call it before GetResult, which would
// fill RtDib and so force the copy.
TObDib& TObDibFilterProcessor::GetSourceCopy()
{
    MakeResultDib();
    if (!rtDib_->Allocated()) return *orgDib_;
    tempDib_->CopyFrom(*rtDib_);
    return *tempDib_;
}

// With Reuse the filtered pixels stay and a normal gray image gets the colour table of OrgDib
// back, so that a new intensity is not mapped on top of the last one. Without Reuse the result is
// dropped, whether it is a DIB or only a table.
void TObDibFilterProcessor::StartFilter(bool Reuse)
{
    if (Reuse) {
        if (tableOnly_ && !orgDib_->Allocated()) {
            tableOnly_ = false;  // OrgDib was taken away by its caller
        } else if (tableOnly_) {
            // Only held for a normal gray OrgDib: its own table is the identity ramp.
            const IntfPtr<IObDibLock> org = LockAllocated(*orgDib_);
            std::memcpy(table_.data(), DibGetPalette(org->Dib()), sizeof(table_));
        } else if (rtDib_->Allocated() && orgDib_->Allocated()) {
            const IntfPtr<IObDibLock> org = orgDib_->Lock();
            if (org->IsNormal() && !org->IsColor()) rtDib_->CopyPaletteFrom(*orgDib_);
        }
    } else {
        tableOnly_ = false;
        rtDib_->Clear();
    }
    tempDib_->Clear();
}

void TObDibFilterProcessor::RotateMirror(int32_t Code)
{
    CheckAllocated();
    // GetCurrentDib makes a table-only result real first, so the turned copy takes its colours
    // along. RtDib is replaced only after the turn has succeeded, and then owns the new handle.
    HGLOBAL turned = RotateMirrorDib(GetCurrentDib().Handle(), Code, false);
    if (turned == nullptr) throw Exception("TObDibFilterProcessor.RotateMirror failed");
    rtDib_->SetHandle(turned, true);
}

void TObDibFilterProcessor::EnsureNormalized()
{
    CheckAllocated();
    {
        const IntfPtr<IObDibLock> current = LockAllocated(GetCurrentDib());
        if (current->IsNormal()) return;
    }
    TObDib& source = GetSourceCopy();
    const IntfPtr<IObDibLock> hold = LockAllocated(source);
    source.NormalizeTo(*rtDib_);
}

void TObDibFilterProcessor::LogStep(const char* Text) const
{
    LogImage(name_.empty() ? std::string(Text) : Format("%s (%s)", Text, name_), llTrace);
}

void TObDibFilterProcessor::MedianFilter()
{
    CheckAllocated();
    LogStep("Processing MedianFilter");
    const IntfPtr<IObDibLock> source = LockAllocated(GetSourceCopy());
    const IntfPtr<IObDibLock> dest = LockAllocated(GetResult());
    DibMedianFilter(source->Dib(), dest->Dib(), 3);
}

void TObDibFilterProcessor::EmbossFilter(int32_t Strength)
{
    CheckAllocated();
    LogStep("Processing EmbossFilter");
    const IntfPtr<IObDibLock> dib = LockAllocated(GetResult());
    DibEmboss(dib->Dib(), Strength);
}

void TObDibFilterProcessor::SuperFilter(double Sigma, double Amount, int32_t Threshold)
{
    CheckAllocated();
    LogStep("Processing SuperFilter");
    const TStatusText status(" " + GetLangStrDots(kSuperFilterText));
    // The current image is the source; the result holds the same pixels (a copy of OrgDib when
    // it was empty), so it is sharpened in place without a copy of its own.
    const IntfPtr<IObDibLock> dib = LockAllocated(GetResult());
    DibLoGFilter(dib->Dib(), dib->Dib(), Sigma, Amount, Threshold);
}

void TObDibFilterProcessor::SmoothingFilter()
{
    CheckAllocated();
    LogStep("Processing SmoothingFilter");
    const IntfPtr<IObDibLock> dib = LockAllocated(GetResult());
    DibBoxBlurInPlace(dib->Dib(), 3);
}

void TObDibFilterProcessor::StFilter(int32_t Threshold, int32_t Area, int32_t Effect)
{
    CheckAllocated();
    LogStep("Processing StFilter");
    const TStatusText status(" " + GetLangStr(kStFilterText));
    const IntfPtr<IObDibLock> source = LockAllocated(GetSourceCopy());
    const IntfPtr<IObDibLock> dest = LockAllocated(GetResult());
    DibStFilter(source->Dib(), dest->Dib(), Threshold, Area, Effect);
}

void TObDibFilterProcessor::ApplyTestFilter()
{
    CheckAllocated();
    LogStep("Processing TestFiltering");
    HGLOBAL equalised = DibAdaptiveEqualize(GetCurrentDib().Handle(), 8, 0.1);
    if (equalised == nullptr) throw Exception("TObDibFilterProcessor.ApplyTestFilter failed");
    rtDib_->SetHandle(equalised, true);
}

void TObDibFilterProcessor::SharpenFilter()
{
    CheckAllocated();
    LogStep("Processing SharpenFilter");
    const IntfPtr<IObDibLock> dib = LockAllocated(GetResult());  // in place, as SuperFilter
    DibSharpen(dib->Dib(), dib->Dib());
}

void TObDibFilterProcessor::RequireGray(const char* Operation)
{
    CheckAllocated();
    // OrgDib decides, not the result, so colours that an earlier filter put into the table of
    // RtDib do not count.
    const IntfPtr<IObDibLock> org = LockAllocated(*orgDib_);
    if (org->IsColor()) {
        throw Exception(Format("Error in TObDibFilterProcessor.%s: Color image not supported", Operation));
    }
}

void TObDibFilterProcessor::InvertPalette()
{
    RequireGray("InvertPalette");
    const IntfPtr<IObDibLock> dib = LockAllocated(GetResult());
    DibInvertPalette(dib->Dib(), dib->ColorCount());
}

void TObDibFilterProcessor::ApplyPseudoColorFilter()
{
    RequireGray("ApplyPseudoColorFilter");
    const IntfPtr<IObDibLock> dib = LockAllocated(GetResult());
    // A core header has colour entries of three bytes, which do not fit TRGBQuad, so such a DIB
    // keeps its table.
    if (DibIsCoreHeader(dib->Dib())) return;
    PseudoColorPalette(static_cast<TRGBQuad*>(DibGetPalette(dib->Dib())), dib->ColorCount());
}

// KeepResult alone keeps the pixels of a normal gray image, whose intensity acts on the table;
// other images need ForceKeep as well, and ForceKeep without KeepResult has no effect. With kept
// pixels the pixel filter flags are not looked at, so a change of filters needs a call with
// KeepResult false. Returns true when a gray image kept its pixels and at most its colours
// changed; a first call without KeepResult returns false even if it set nothing but table_.
bool TObDibFilterProcessor::ApplyImageSettings(const IPhotoDisplayData& ImageRecord, std::span<const double> Curve,
                                               bool KeepResult, bool ForceKeep)
{
    CheckAllocated();
    const IntfPtr<IObDibLock> org = LockAllocated(*orgDib_);
    const bool gray = !org->IsColor();
    const bool normal = org->IsNormal();
    const uint32_t flags = ImageRecord.GetFlags();
    const bool reuse = KeepResult && ((gray && normal) || ForceKeep);
    StartFilter(reuse);

    if (!reuse) {
        if (gray && (flags & PhotoFlagStFilter) != 0) {
            StFilter(ImageRecord.GetStFilterThreshold(), ImageRecord.GetStFilterArea(), ImageRecord.GetStFilterEffect());
        }
        if ((flags & PhotoFlagMedian) != 0) MedianFilter();
        if (gray && (flags & PhotoFlagTestFilter) != 0) ApplyTestFilter();
        if ((flags & PhotoFlagEmboss) != 0) EmbossFilter(2);
        const TDisplayDefaults defaults;
        const TDisplayDefaults& settings = GdDisplayDefaults ? *GdDisplayDefaults : defaults;
        // At most one of these three runs, in this order of preference. Two bits of the flags pick
        // the preset, 0 to 3. A sharpen factor below 1 lets the smooth flag have its turn.
        if ((flags & PhotoFlagSuperFilter) != 0) {
            const TSuperFilterPreset& preset = settings.SuperFilter[(flags >> PhotoFlagSuperFilterLevelShift) & 3];
            SuperFilter(preset.Sigma, preset.Amount, preset.Threshold);
        } else if ((flags & PhotoFlagSharpen) != 0 && settings.DefSharpenFactor >= 1) {
            if (gray) SharpenFilter();
        } else if ((flags & PhotoFlagSmooth) != 0 && settings.DefSmoothFactor >= 0) {
            SmoothingFilter();
        }
    }

    const TIntensityRecord intensity = ImageRecord.GetIntensity();
    if (IntensityMappingNeeded(flags, gray, intensity, !Curve.empty())) {
        if (!gray) {
            std::array<TRGBQuad, 256> table;
            // Begins as the identity ramp, so after the mapping entry v holds the new value of
            // byte v; where that is 100, inversion makes it 155.
            for (int32_t i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
            ApplyIntensityToPalette(Curve, table.data(), 256, intensity);
            if ((flags & PhotoFlagInvert) != 0) InvertTable(table);
            const IntfPtr<IObDibLock> result = LockAllocated(GetResult());
            // Only 24-bit pixels are bytes of blue, green and red; other colour DIBs are mapped once
            // EnsureNormalized has made them 24-bit.
            if (DibBitCount(result->Dib()) == 24) {
                const TDibSize size = DibGetSize(result->Dib());
                Dib24ApplyByteTable(result->Bits(), size.Width, size.Height,
                                    static_cast<int32_t>(DibRowBytes(result->Dib())), table.data());
            }
        } else if (!MapTableOnly(flags, Curve, intensity)) {
            {
                // When table_ alone will not do, the same steps are carried out on the colour
                // table of RtDib; the gray pixels stay as they are.
                const IntfPtr<IObDibLock> result = LockAllocated(GetResult());
                if (!DibIsCoreHeader(result->Dib())) {
                    ApplyIntensityToPalette(Curve, static_cast<TRGBQuad*>(DibGetPalette(result->Dib())),
                                            result->ColorCount(), intensity);
                }
            }
            if ((flags & PhotoFlagInvert) != 0) InvertPalette();
            if ((flags & PhotoFlagPseudoColor) != 0) ApplyPseudoColorFilter();
        }
    }
    tempDib_->Clear();
    // Colour pixels are mapped themselves; gray ones only through their colour table.
    return reuse && gray;
}

// Maps the intensity without copying pixels: OrgDib is shown through table_. False leaves the work
// to the caller, either because RtDib has pixels of its own or because OrgDib is not a normal gray
// DIB with 256 four-byte entries.
bool TObDibFilterProcessor::MapTableOnly(uint32_t Flags, std::span<const double> Curve,
                                         const TIntensityRecord& Intensity)
{
    if (rtDib_->Allocated()) return false;
    // If the state was kept, StartFilter has already reset table_ from OrgDib; otherwise the table
    // is loaded here.
    if (!tableOnly_) {
        const IntfPtr<IObDibLock> org = LockAllocated(*orgDib_);
        if (org->IsColor() || !org->IsNormal() || DibIsCoreHeader(org->Dib()) || org->ColorCount() != 256) {
            return false;
        }
        std::memcpy(table_.data(), DibGetPalette(org->Dib()), sizeof(table_));
        tableOnly_ = true;
    }
    ApplyIntensityToPalette(Curve, table_.data(), static_cast<int32_t>(table_.size()), Intensity);
    // Inversion comes before pseudo colours; the other way round it would complement the colours
    // themselves.
    if ((Flags & PhotoFlagInvert) != 0) InvertTable(table_);
    if ((Flags & PhotoFlagPseudoColor) != 0) PseudoColorPalette(table_.data(), static_cast<int32_t>(table_.size()));
    return true;
}

}  // namespace orbenta
