// The displayed form of one image: the unfiltered DIB (OrgDib), the result derived from it (RtDib)
// with the display filters and the intensity mapping that the image record asks for, and a work
// DIB (TempDib) that holds a copy of the result only while a filter step reads it. The viewer hands
// every shown image through it; printing, export and the program links render images with it as
// the viewer shows them.
//
// A gray result whose pixels are OrgDib's own (no filter changed them, only the grey levels are
// mapped) holds just its colour table: RtDib is made from OrgDib and that table only when a caller
// asks for the result DIB itself. A viewer that draws the pixels through the table itself reads
// ShownPixels and ShownColourTable and so never holds a second copy of the pixels.
//
// Used from the thread that shows or renders the image; no locks. Failures raise; locks taken by a
// step are released on every path.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "imaging/dib/IntensityPalette.h"
#include "imaging/dib/ObDib.h"
#include "platform/rtl/Object.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class IPhotoDisplayData;

class TObDibFilterProcessor : public TObject {
public:
    TObDibFilterProcessor();
    ~TObDibFilterProcessor() override;
    TObDibFilterProcessor(const TObDibFilterProcessor&) = delete;
    TObDibFilterProcessor& operator=(const TObDibFilterProcessor&) = delete;

    const std::string& Name() const { return name_; }
    // Names the DIBs "<Name>: OrgDib", "<Name>: RtDib" and "<Name>: TempDib" (without a name just
    // "OrgDib", "RtDib", "TempDib") and the filter steps' log lines "<text> (<Name>)".
    void SetName(const std::string& Name);

    TObDib& OrgDib() { return *orgDib_; }
    // Made from OrgDib and the mapped colour table first when only the table is held.
    TObDib& RtDib();
    TObDib& TempDib() { return *tempDib_; }

    // Clears the three DIBs; OrgDib then takes the handle (freed with it when Owns).
    void SetDib(HGLOBAL Handle, bool Owns);
    void ClearAll();
    void ClearTemp();
    bool HasOrgDib() const { return orgDib_->Allocated(); }
    bool HasRtDib() const { return rtDib_->Allocated() || (tableOnly_ && orgDib_->Allocated()); }
    // RtDib when there is a result, else OrgDib.
    TObDib& GetCurrentDib();
    // The DIB whose pixels are shown (RtDib when allocated, else OrgDib), never a new copy; shown
    // through ShownColourTable when that is not empty, else through the DIB's own table.
    TObDib& ShownPixels() { return rtDib_->Allocated() ? *rtDib_ : *orgDib_; }
    // The mapped colour table of a result that holds only its table (256 entries), else empty.
    std::span<const TRGBQuad> ShownColourTable() const;
    // Raises "Error in TObDibFilterProcessor: Image is not allocated" without OrgDib.
    void CheckAllocated() const;
    // RtDib, made an owned copy of OrgDib when empty.
    TObDib& GetResult();
    // OrgDib while RtDib is empty; else TempDib holding a copy of RtDib (cleared when its lock goes).
    TObDib& GetSourceCopy();

    // With Reuse, and RtDib and a normal gray OrgDib allocated, RtDib gets OrgDib's colour table back
    // (its filtered pixels stay); without Reuse RtDib is cleared. TempDib is cleared.
    void StartFilter(bool Reuse);
    // RtDib becomes the current DIB turned or mirrored (imaging/dib/DibGeometry.h codes 1-5).
    // Raises "TObDibFilterProcessor.RotateMirror failed" when the DIB cannot be turned.
    void RotateMirror(int32_t Code);
    // Normalises the current DIB into RtDib unless it is normal (24-bit, or 8-bit gray identity).
    void EnsureNormalized();

    // --- filter steps, each on the current DIB into RtDib ---
    void MedianFilter();
    void EmbossFilter(int32_t Strength);
    // Shows " <text 1140>..." as status text while it runs.
    void SuperFilter(double Sigma, double Amount, int32_t Threshold);
    void SmoothingFilter();
    // Shows " <text 1535>" as status text while it runs.
    void StFilter(int32_t Threshold, int32_t Area, int32_t Effect);
    // RtDib becomes the adaptive equalisation of the current DIB; raises
    // "TObDibFilterProcessor.ApplyTestFilter failed" when none results.
    void ApplyTestFilter();
    void SharpenFilter();
    // The colour table of the result inverted, or pseudo-coloured; OrgDib must be gray ("Error in
    // TObDibFilterProcessor.InvertPalette: Color image not supported", and the same for
    // ApplyPseudoColorFilter).
    void InvertPalette();
    void ApplyPseudoColorFilter();

    // Rebuilds RtDib from OrgDib with the record's display filters, then maps the intensities
    // (window, curve, gamma, inversion, pseudo colour). With KeepResult, a normal gray image (or any
    // image with ForceKeep) keeps its filtered pixels and only gets its colour table mapped again.
    // Curve: the viewer's levels table (one value 0..1 per level), or empty. True when the
    // current DIB kept its pixels and only its colour table was mapped again.
    bool ApplyImageSettings(const IPhotoDisplayData& ImageRecord, std::span<const double> Curve, bool KeepResult,
                            bool ForceKeep);

private:
    void LogStep(const char* Text) const;
    void RequireGray(const char* Operation);
    // RtDib becomes OrgDib with the held table when only the table is held.
    void MakeResultDib();
    // Maps the grey levels of a result that keeps OrgDib's pixels into the held table; false
    // (nothing done) when the result has pixels of its own or OrgDib is no normal gray DIB.
    bool MapTableOnly(uint32_t Flags, std::span<const double> Curve, const TIntensityRecord& Intensity);

    std::string name_;
    std::unique_ptr<TObDib> orgDib_;
    std::unique_ptr<TObDib> rtDib_;
    std::unique_ptr<TObDib> tempDib_;
    bool tableOnly_ = false;
    std::array<TRGBQuad, 256> table_{};
};

}  // namespace orbenta
