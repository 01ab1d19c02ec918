// The property record of one image (unit PhotoData): identities, times, tooth position, texts,
// display settings (pixel size, zoom, contrast window, filters), sort key and thumbnails. It
// carries no pixels of the image. The storage backends fill it, the patient's image list holds it,
// the database image record (model/records/DbImage2D.h) wraps one and the viewer shows it.
//
// It lives in the data model, not the viewer, because the patient's image list (below the viewer)
// owns these records; everything here is free of widgets.
//
// Ownership: exactly one owner frees a record; the record owns its thumbnail blocks from the moment
// they are set (every replacing operation frees the previous block) and holds a counted reference
// to its data tag. IPhotoData never frees the record. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/dib/PhotoDisplayData.h"
#include "model/records/DataTag.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Object.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class THvxLangIntf;
class TStringList;
class TAnnotations;
class TSecondOpinionData;
class TObRovuduzeInferenceData;
struct IAnnotationList;

// Flag bits of TPhotoData::Flags besides the display filters' (imaging/dib/PhotoDisplayData.h:
// invert, pseudo colour, sharpen, smooth, super filter, median, emboss, test filter, soft tissue).
inline constexpr uint32_t PhotoFlagHasNotes = 0x4;
inline constexpr uint32_t PhotoFlagRowOrder = 0x8;  // stored rows in the current order
inline constexpr uint32_t PhotoFlagIsLetter = 0x10;
inline constexpr uint32_t PhotoFlagBatchPrint = 0x100;
inline constexpr uint32_t PhotoFlagPrintWide = 0x200;
inline constexpr uint32_t PhotoFlagJpegData = 0x2000;  // the stored data is JPEG-coded
inline constexpr uint32_t PhotoFlagRotationMask = 0x1C000;  // 0 none, 1 = 90, 2 = 180, 3 = 270 degrees
inline constexpr uint32_t PhotoFlagMirrorX = 0x20000;
inline constexpr uint32_t PhotoFlagMirrorY = 0x40000;
inline constexpr uint32_t PhotoFlagSuperFilterLevelMask = 0x300000;  // level minus 1 (levels 1 to 4)
inline constexpr uint32_t PhotoFlagClaheFilter = 0x4000000;

// Format codes of the stored image and the large thumbnail.
inline constexpr int32_t PhotoFormatDib = 2;  // 0 means the same
inline constexpr int32_t PhotoFormatJpeg = 1;
inline constexpr int32_t PhotoFormatZip = 3;
inline constexpr int32_t PhotoFormatJpeg2000 = 4;  // 6 means the same

// The program settings a record reads. The application core fills them from the program settings
// (and again when they change); until then they hold the settings' defaults.
struct TPhotoDataSettings {
    // Soft-tissue filter values a new record starts with.
    int32_t StFilterThreshold = 35;
    int32_t StFilterArea = 30;
    int32_t StFilterEffect = 60;
    int32_t SmallThumbSize = 160;
    int32_t LargeThumbSize = 312;
    // 1 JPEG, 2 zlib, 3 JPEG 2000, other uncompressed; with this quality.
    int32_t IOLargeThumbCompressMode = 1;
    int32_t IOLargeThumbCompressFact = 75;
    bool DisplayAgeInImageDate = false;
    // The tooth numbering system of tooth texts typed or handed over by devices.
    int32_t ToothNumberingSystem = 0;
};
// The process's settings; change them on the main thread only.
TPhotoDataSettings& PhotoDataSettings();

// The display record: the consecutive fields the enhancement dialogs copy and restore as one unit.
struct TPhotoDisplayRecord {
    double XMuPerD = 100;  // horizontal pixel size, micrometres
    double YMuPerD = 100;
    double ZoomFactor = 1.0;
    int32_t EnhanceType = 1;
    double Shadow = 0;     // 0..1, low end of the contrast window
    double Highlight = 1;  // 0..1, high end
    double ParmC = 0;
    double Gamma = 0;  // -8..8
    int32_t StFilterThreshold = 35;
    int32_t StFilterArea = 30;
    int32_t StFilterEffect = 60;
    friend bool operator==(const TPhotoDisplayRecord&, const TPhotoDisplayRecord&) = default;
};

// The record's fields as a plain interface (the patient's image list hands it out). Texts are
// returned as pointers to the record's own text, valid until that field changes.
struct IPhotoData : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{1FC51639-157B-4921-A6A8-0BB518EEF475}");
    // The annotation list; none when the record has none.
    virtual IAnnotationList* GetAnnotations() = 0;
    virtual TDateTime GetChangedTime() = 0;
    virtual int32_t GetImageFormat() = 0;
    virtual TDateTime GetBirthDate() = 0;
    virtual TDateTime GetCreatedTime() = 0;
    virtual IntfPtr<IDataTag> GetDataTag() = 0;
    virtual int32_t GetClinicId() = 0;
    virtual const char* GetDiagnosePChar() = 0;
    virtual const char* GetDoctorPChar() = 0;
    virtual int32_t GetEnhanceType() = 0;
    virtual const char* GetToothCodesPChar() = 0;
    virtual int32_t GetImageStatus() = 0;
    virtual uint32_t GetFlags() = 0;
    virtual const char* GetImageGuidPChar() = 0;
    virtual const char* GetNotesPChar() = 0;
    virtual const char* GetPatientIdPChar() = 0;
    virtual double GetShadow() = 0;
    virtual double GetHighlight() = 0;
    virtual double GetParmC() = 0;
    virtual double GetGamma() = 0;
    virtual const char* GetImageIdPChar() = 0;
    virtual int32_t GetImageIndex() = 0;
    virtual int32_t GetPocketIndex() = 0;
    virtual int32_t GetPocketSeq() = 0;
    virtual int32_t GetStatusIndex() = 0;
    virtual int32_t GetStFilterThreshold() = 0;
    virtual int32_t GetStFilterArea() = 0;
    virtual int32_t GetStFilterEffect() = 0;
    virtual int32_t GetExtraValue() = 0;
    virtual HGLOBAL GetLargeThumbnailHandle() = 0;
    virtual int32_t GetLargeThumbnailSize() = 0;
    virtual int32_t GetLargeThumbnailFormat() = 0;
    virtual HGLOBAL GetThumbnailHandle() = 0;
    virtual int32_t GetThumbnailSize() = 0;
    virtual double GetPixelSizeX() = 0;
    virtual double GetPixelSizeY() = 0;
    virtual double GetZoomFactor() = 0;
    virtual const char* GetSourceIdPChar() = 0;
    virtual int32_t GetVNumber() = 0;
    virtual TSecondOpinionData* GetSecondOpinionData() = 0;
    virtual TDateTime GetInsertedTime() = 0;

    virtual void SetChangedTime(TDateTime Value) = 0;
    virtual void SetImageFormat(int32_t Value) = 0;
    virtual void SetBirthDate(TDateTime Value) = 0;
    virtual void SetCreatedTime(TDateTime Value) = 0;
    virtual void SetDataTag(IDataTag* Value) = 0;
    virtual void SetClinicId(int32_t Value) = 0;
    virtual void SetDiagnose(const char* Value) = 0;
    virtual void SetDoctor(const char* Value) = 0;
    virtual void SetEnhanceType(int32_t Value) = 0;
    // Stored as given; the pocket index is not recomputed.
    virtual void SetToothCodes(const char* Value) = 0;
    virtual void SetImageStatus(int32_t Value) = 0;
    virtual void SetFlags(uint32_t Value) = 0;
    virtual void SetImageGuid(const char* Value) = 0;
    virtual void SetNotes(const char* Value) = 0;
    virtual void SetPatientId(const char* Value) = 0;
    virtual void SetShadow(double Value) = 0;
    virtual void SetHighlight(double Value) = 0;
    virtual void SetParmC(double Value) = 0;
    virtual void SetGamma(double Value) = 0;
    virtual void SetImageId(const char* Value) = 0;
    virtual void SetImageIndex(int32_t Value) = 0;
    virtual void SetPocketIndex(int32_t Value) = 0;
    virtual void SetPocketSeq(int32_t Value) = 0;
    virtual void SetStatusIndex(int32_t Value) = 0;
    virtual void SetStFilterThreshold(int32_t Value) = 0;
    virtual void SetStFilterArea(int32_t Value) = 0;
    virtual void SetStFilterEffect(int32_t Value) = 0;
    virtual void SetExtraValue(int32_t Value) = 0;
    // The record takes the block; the previous one is freed.
    virtual void SetLargeThumbnail(HGLOBAL Handle, int32_t Size, int32_t Format) = 0;
    virtual void SetLargeThumbnailHandle(HGLOBAL Handle) = 0;
    virtual void SetLargeThumbnailFormat(int32_t Value) = 0;
    // Replaces the small thumbnail by the DIB expanded from an encoded blob of the format code,
    // oriented by the record's flags; the blob stays the caller's. No thumbnail when it cannot
    // be expanded.
    virtual void MakeThumbnail(HGLOBAL Blob, int32_t Size, int32_t Format) = 0;
    virtual void SetThumbnailHandle(HGLOBAL Handle) = 0;
    virtual void SetPixelSizeX(double Value) = 0;
    virtual void SetPixelSizeY(double Value) = 0;
    virtual void SetZoomFactor(double Value) = 0;
    virtual void SetSourceId(const char* Value) = 0;
    virtual void SetVNumber(int32_t Value) = 0;
    virtual void SetInsertedTime(TDateTime Value) = 0;
};

// A bare base with no fields of its own.
class TPhotoDataBase : public TObject {};

class TPhotoData : public TPhotoDataBase, public IPhotoData, public IPhotoDisplayData {
public:
    // Flags of a new record: the stored rows are in the current order (0x8) and the stored data is
    // JPEG-coded (0x2000).
    static constexpr uint32_t DefaultFlags = 0x2008;

    ~TPhotoData() override;
    TPhotoData(const TPhotoData&) = delete;
    // The records alive in this process (0 at start); records may be made and freed on any thread.
    static int32_t LiveCount();
    TPhotoData& operator=(const TPhotoData&) = delete;

    // A record for the patient and image with the defaults (the soft-tissue values from
    // PhotoDataSettings()); Lang (not owned) is the owner context whose texts the record's
    // messages use.
    static std::unique_ptr<TPhotoData> CreateFor(const std::string& PatientId, const std::string& ImageId,
                                                 int32_t VNumber, const THvxLangIntf* Lang);
    // CreateFor, then the patient's birth date and names.
    static std::unique_ptr<TPhotoData> CreateFull(const std::string& PatientId, TDateTime BirthDate,
                                                  const std::string& FirstName, const std::string& LastName,
                                                  const std::string& ImageId, int32_t VNumber,
                                                  const THvxLangIntf* Lang);
    // CreateFor with empty ids and image number 0.
    static std::unique_ptr<TPhotoData> CreateEmpty(const THvxLangIntf* Lang);
    // A copy of Source (Assign) for the caller, with an empty image id when ClearImageId.
    static std::unique_ptr<TPhotoData> Clone(const TPhotoData& Source, bool ClearImageId);

    // Copies what a copy for another image keeps: ids, times but the insertion time, texts,
    // flags, the display record, pocket index and sequence, GUID, format, extra value, source id,
    // the annotations (through their stored form, so the copy owns new items), the
    // cloud-analysis state and the inference outcome. Not the image number, table, insertion time, patient's birth date and
    // names, Listed, thumbnails, data tag, scale factor or Lang.
    void Assign(const TPhotoData& Source);

    // --- filling and DIB helpers ---
    // Sets the image id, creation time, notes (with bit 2), bit 3, doctor and source id, then the
    // tooth codes (converted from the configured numbering system to FDI) and pocket index from
    // the tooth text and the DIB.
    void SetFromAcquisition(const std::string& ImageId, const std::string& ToothText, TDateTime CreatedTime,
                            const std::string& Doctor, HGLOBAL Dib, const TStringList& Notes,
                            const std::string& SourceId);
    // The pixel size from the DIB header's resolution; without one in either direction both
    // become 100 micrometres, the header gets 10000 pixels per metre and (unless Quiet) the warning
    // "Warning: Image pixel dimension is not defined." is shown; false then.
    bool ReadPixelSizeFromDib(HGLOBAL Dib, bool Quiet);
    // Writes the pixel size into the DIB header (a missing one becomes 100 micrometres first, with
    // the warning). Always true.
    bool WritePixelSizeToDib(HGLOBAL Dib);

    // --- pocket index and tooth codes ---
    // PocketIndex := Index resolved against the thumbnail (2147483647 takes the thumbnail's
    // class); bit 4 set for letters (20000..20999), else cleared; with RewriteToothCodes the
    // tooth codes become the position text of the index.
    void ApplyPocketIndex(int32_t Index, bool RewriteToothCodes);
    // The pocket index of the lower-cased codes with the class of Dib (or of the thumbnail without
    // one) as default, then the codes stored in lower case.
    void SetToothCodesAndIndex(const std::string& Codes, HGLOBAL Dib);

    // --- thumbnails ---
    // Frees both thumbnails, builds the small one from the DIB and, for a colour image with an
    // intra-oral colour pocket index (10000..19999), the large one. A failed resampling shows
    // "Unexpected error: image resize Failed" and leaves that thumbnail empty.
    static void BuildThumbnails(TPhotoData& Record, HGLOBAL Dib);
    void SetThumbnail(HGLOBAL Handle, int32_t Size);
    void FreeThumbnail();
    void FreeLargeThumbnail();

    // --- display helpers ---
    // "v" and VNumber when it is not 0, else the image id without its key padding.
    std::string GetDisplayId() const;
    // The creation time as a short date; with DisplayAgeInImageDate and a birth date, followed by
    // " (<years>-<months>)", the patient's age then. Empty without a creation time.
    std::string GetCreatedDateText() const;
    bool HasNotes() const { return !Notes.empty(); }
    std::string GetNotesFirstLine() const;
    // Newest first: -1 when A is later, 1 when earlier; at equal times the greater image id (bytes)
    // first; 0 for equal time and id.
    static int32_t ComparePhotoDataByTime(const TPhotoData& A, const TPhotoData& B);

    // Superfilter level: 0 off, else 1..4.
    int32_t GetSuperFilter() const;
    void SetSuperFilterLevel(int32_t Level);
    bool GetFlag(uint32_t Bit) const { return (Flags & Bit) != 0; }
    void SetFlag(uint32_t Bit, bool On) { Flags = On ? (Flags | Bit) : (Flags & ~Bit); }

    // --- IPhotoDisplayData: what the DIB filter processor reads ---
    uint32_t GetFlags() const override { return Flags; }
    int32_t GetStFilterThreshold() const override { return Display.StFilterThreshold; }
    int32_t GetStFilterArea() const override { return Display.StFilterArea; }
    int32_t GetStFilterEffect() const override { return Display.StFilterEffect; }
    TIntensityRecord GetIntensity() const override;

    // --- IInterface: answers IPhotoData and IUnknown; no reference counting ---
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // --- IPhotoData ---
    IAnnotationList* GetAnnotations() override;
    TDateTime GetChangedTime() override { return ChangedTime; }
    int32_t GetImageFormat() override { return ImageFormat; }
    TDateTime GetBirthDate() override { return BirthDate; }
    TDateTime GetCreatedTime() override { return CreatedTime; }
    IntfPtr<IDataTag> GetDataTag() override { return DataTag; }
    int32_t GetClinicId() override { return ClinicId; }
    const char* GetDiagnosePChar() override { return Diagnose.c_str(); }
    const char* GetDoctorPChar() override { return Doctor.c_str(); }
    int32_t GetEnhanceType() override { return Display.EnhanceType; }
    const char* GetToothCodesPChar() override { return ToothCodes.c_str(); }
    int32_t GetImageStatus() override { return ImageStatus; }
    uint32_t GetFlags() override { return Flags; }
    const char* GetImageGuidPChar() override { return ImageGuid.c_str(); }
    const char* GetNotesPChar() override { return Notes.c_str(); }
    const char* GetPatientIdPChar() override { return PatientId.c_str(); }
    double GetShadow() override { return Display.Shadow; }
    double GetHighlight() override { return Display.Highlight; }
    double GetParmC() override { return Display.ParmC; }
    double GetGamma() override { return Display.Gamma; }
    const char* GetImageIdPChar() override { return ImageId.c_str(); }
    int32_t GetImageIndex() override { return ImageIndex; }
    int32_t GetPocketIndex() override { return PocketIndex; }
    int32_t GetPocketSeq() override { return PocketSeq; }
    int32_t GetStatusIndex() override { return ImageStatus; }
    int32_t GetStFilterThreshold() override { return Display.StFilterThreshold; }
    int32_t GetStFilterArea() override { return Display.StFilterArea; }
    int32_t GetStFilterEffect() override { return Display.StFilterEffect; }
    int32_t GetExtraValue() override { return ExtraValue; }
    HGLOBAL GetLargeThumbnailHandle() override { return LargeThumbnail; }
    int32_t GetLargeThumbnailSize() override { return LargeThumbnailSize; }
    int32_t GetLargeThumbnailFormat() override { return LargeThumbnailFormat; }
    HGLOBAL GetThumbnailHandle() override { return Thumbnail; }
    int32_t GetThumbnailSize() override { return ThumbnailSize; }
    double GetPixelSizeX() override { return Display.XMuPerD; }
    double GetPixelSizeY() override { return Display.YMuPerD; }
    double GetZoomFactor() override { return Display.ZoomFactor; }
    const char* GetSourceIdPChar() override { return SourceId.c_str(); }
    int32_t GetVNumber() override { return VNumber; }
    TSecondOpinionData* GetSecondOpinionData() override { return SecondOpinion.get(); }
    TDateTime GetInsertedTime() override { return InsertedTime; }

    void SetChangedTime(TDateTime Value) override { ChangedTime = Value; }
    void SetImageFormat(int32_t Value) override { ImageFormat = Value; }
    void SetBirthDate(TDateTime Value) override { BirthDate = Value; }
    void SetCreatedTime(TDateTime Value) override { CreatedTime = Value; }
    void SetDataTag(IDataTag* Value) override { DataTag = IntfPtr<IDataTag>(Value); }
    void SetClinicId(int32_t Value) override { ClinicId = Value; }
    void SetDiagnose(const char* Value) override { Diagnose = Value ? Value : ""; }
    void SetDoctor(const char* Value) override { Doctor = Value ? Value : ""; }
    void SetEnhanceType(int32_t Value) override { Display.EnhanceType = Value; }
    void SetToothCodes(const char* Value) override { ToothCodes = Value ? Value : ""; }
    void SetImageStatus(int32_t Value) override { ImageStatus = Value; }
    void SetFlags(uint32_t Value) override { Flags = Value; }
    void SetImageGuid(const char* Value) override { ImageGuid = Value ? Value : ""; }
    void SetNotes(const char* Value) override { Notes = Value ? Value : ""; }
    void SetPatientId(const char* Value) override { PatientId = Value ? Value : ""; }
    void SetShadow(double Value) override { Display.Shadow = Value; }
    void SetHighlight(double Value) override { Display.Highlight = Value; }
    void SetParmC(double Value) override { Display.ParmC = Value; }
    void SetGamma(double Value) override { Display.Gamma = Value; }
    void SetImageId(const char* Value) override { ImageId = Value ? Value : ""; }
    void SetImageIndex(int32_t Value) override { ImageIndex = Value; }
    void SetPocketIndex(int32_t Value) override { PocketIndex = Value; }
    void SetPocketSeq(int32_t Value) override { PocketSeq = Value; }
    void SetStatusIndex(int32_t Value) override { ImageStatus = Value; }
    void SetStFilterThreshold(int32_t Value) override { Display.StFilterThreshold = Value; }
    void SetStFilterArea(int32_t Value) override { Display.StFilterArea = Value; }
    void SetStFilterEffect(int32_t Value) override { Display.StFilterEffect = Value; }
    void SetExtraValue(int32_t Value) override { ExtraValue = Value; }
    void SetLargeThumbnail(HGLOBAL Handle, int32_t Size, int32_t Format) override;
    void SetLargeThumbnailHandle(HGLOBAL Handle) override;
    void SetLargeThumbnailFormat(int32_t Value) override { LargeThumbnailFormat = Value; }
    void MakeThumbnail(HGLOBAL Blob, int32_t Size, int32_t Format) override;
    void SetThumbnailHandle(HGLOBAL Handle) override;
    void SetPixelSizeX(double Value) override { Display.XMuPerD = Value; }
    void SetPixelSizeY(double Value) override { Display.YMuPerD = Value; }
    void SetZoomFactor(double Value) override { Display.ZoomFactor = Value; }
    void SetSourceId(const char* Value) override { SourceId = Value ? Value : ""; }
    void SetVNumber(int32_t Value) override { VNumber = Value; }
    void SetInsertedTime(TDateTime Value) override { InsertedTime = Value; }

    const THvxLangIntf* Lang = nullptr;
    int32_t ClinicId = 0;
    std::string PatientId;
    std::string ImageId;  // padded key form
    int32_t VNumber = 0;
    // The storage table of the file-table store; -1 where the store has none.
    int32_t ImageIndex = 0;
    TDateTime CreatedTime = 0;
    TDateTime InsertedTime = 0;
    TDateTime ChangedTime = 0;
    std::string ToothCodes;  // FDI codes and position keywords, lower case
    // 0 undefined, 100 treated, 200 diagnosed, 300 untreated, 400 undiagnosed, 500 attention,
    // 600 casus. Also called the status index.
    int32_t ImageStatus = 0;
    std::string Doctor;
    std::string Notes;
    std::string Diagnose;
    // Measurements and drawings on the image; never none.
    std::unique_ptr<TAnnotations> Annotations;
    uint32_t Flags = DefaultFlags;
    TPhotoDisplayRecord Display;
    int32_t PocketIndex = 0;  // 2147483647: not computed
    int32_t PocketSeq = 0;
    std::string ImageGuid;
    TDateTime BirthDate = 0;
    std::string FirstName;
    std::string LastName;
    // Cleared and set again while the open patient's image list is reloaded.
    bool Listed = true;
    int32_t ImageFormat = PhotoFormatDib;
    HGLOBAL Thumbnail = nullptr;  // an uncompressed packed DIB, owned
    int32_t ThumbnailSize = 0;
    HGLOBAL LargeThumbnail = nullptr;  // owned, coded as LargeThumbnailFormat
    int32_t LargeThumbnailSize = 0;
    int32_t LargeThumbnailFormat = 0;
    // Carried only: readable, writable and copied.
    int32_t ExtraValue = 0;
    IntfPtr<IDataTag> DataTag;
    // Read and written only by the database image record.
    double ScaleFactor = 0;
    std::string SourceId;  // the image's id in the program or device it came from
    // The cloud-analysis state of the image; never none.
    std::unique_ptr<TSecondOpinionData> SecondOpinion;
    // The AI inference outcome of the image, in memory only; never none.
    std::unique_ptr<TObRovuduzeInferenceData> Inference;
    // Set on a record made for the open patient and not yet shown: the main window adds such a
    // record to its thumbnail list.
    bool IsNewRecord = false;

private:
    TPhotoData();
};

}  // namespace orbenta
