// The image data object of the database layer: the image library's image data (stored core and
// image time) extended by the image's metadata, its links into the database, its display
// operations, a decoded working copy, two thumbnails, annotation values and an open custom area,
// all nested lists of one value list. It is how an image record carries its decoded picture, how
// replication moves images and what acquisition drivers hand to the host.
//
// Ownership: one owner frees a TObImageData with all its parts (reference counting is off); the
// parts' lists are nested in its own. Not thread-safe: one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/core/ImageData.h"
#include "model/annotations/AnnotationValues.h"
#include "model/records/ObPersistentValuesClass.h"

namespace orbenta {

// The parts of a TObImageData's list (besides OBIMG_CORE and OBIMG_BASEMETA of TImageData).
inline constexpr const char* OBIMG_META = "OBIMG_META";
inline constexpr const char* OBIMG_SYSMETA = "OBIMG_SYSMETA";
inline constexpr const char* OBIMG_OPERATIONS = "OBIMG_OPERATIONS";
inline constexpr const char* OBIMG_COREIPP = "OBIMG_COREIPP";
inline constexpr const char* OBIMG_THUMBSMALL = "OBIMG_THUMBSMALL";
inline constexpr const char* OBIMG_THUMBLARGE = "OBIMG_THUMBLARGE";
inline constexpr const char* OBIMG_ANNOTATIONS = "OBIMG_ANNOTATIONS";
inline constexpr const char* OBIMG_CUSTOM = "OBIMG_CUSTOM";

// Members of the custom area that the replication client fills.
inline constexpr const char* CustomAnnotationsName = "Ob3DbAnnotations";
inline constexpr const char* CustomSecondOpinionName = "SecondOpinionData";

// "IMGMETA_POCKETINDEX" of an image without a pocket index.
inline constexpr int32_t NoPocketIndex = 2147483647;

// Descriptive metadata (sorted, not versioned).
class TImageMeta : public TObSortedPersistentValuesClass {
public:
    explicit TImageMeta(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}

    TDateTime GetChangedTime() const { return GetDate("IMGMETA_CHANGEDTIME"); }
    void SetChangedTime(TDateTime v) { SetDate("IMGMETA_CHANGEDTIME", v); }
    TDateTime GetSavedTime() const { return GetDate("IMGMETA_SAVEDTIME"); }
    void SetSavedTime(TDateTime v) { SetDate("IMGMETA_SAVEDTIME", v); }
    std::string GetDiagnose() const { return GetStr("IMGMETA_DIAGNOSE"); }
    void SetDiagnose(const std::string& v) { SetStr("IMGMETA_DIAGNOSE", v); }
    std::string GetNotes() const { return GetStr("IMGMETA_NOTES"); }
    void SetNotes(const std::string& v) { SetStr("IMGMETA_NOTES", v); }
    std::string GetModality() const { return GetStr("IMGMETA_MODALITY"); }
    void SetModality(const std::string& v) { SetStr("IMGMETA_MODALITY", v); }
    IntfPtr<IPersistentValues> GetModalitySubs() const { return GetList("IMGMETA_MODALITYSUBS"); }
    int32_t GetPocketIndex() const { return GetInt("IMGMETA_POCKETINDEX", NoPocketIndex); }
    void SetPocketIndex(int32_t v) { SetInt("IMGMETA_POCKETINDEX", v); }
    // The tooth position's status (model/fields/ToothUtils.h).
    int32_t GetStatusIndex() const { return GetInt("IMGMETA_STATUSINDEX"); }
    void SetStatusIndex(int32_t v) { SetInt("IMGMETA_STATUSINDEX", v); }
    double GetScaleFactor() const { return GetDbl("IMGMETA_SCALEFACTOR"); }
    void SetScaleFactor(double v) { SetDbl("IMGMETA_SCALEFACTOR", v); }
    void SetDevInfo(const std::string& v) { SetStr("IMGMETA_DEVINFO", v); }
    // The acquisition drivers read the name back.
    std::string GetImageName() const { return GetStr("IMGMETA_IMAGENAME"); }
    void SetImageName(const std::string& v) { SetStr("IMGMETA_IMAGENAME", v); }
    // The media link of the image record.
    void SetImageSource(const std::string& v) { SetStr("IMGMETA_IMAGESOURCE", v); }
    // Bytes of the image as stored in the database.
    void SetImageDbSize(uint32_t v) { SetCard("IMGMETA_IMAGEDBSIZE", v); }
    // Written only by the upgrade of older image data.
    void SetCalMethod(int32_t v) { SetInt("IMGMETA_CALMETHOD", v); }
    void SetCalParmA(double v) { SetDbl("IMGMETA_CALPARMA", v); }
};

// The image's links into the database (sorted, not versioned).
class TImageSysMeta : public TObSortedPersistentValuesClass {
public:
    explicit TImageSysMeta(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}

    // The clinic id as decimal text.
    std::string GetDentistLink() const { return GetStr("IMGSYSMETA_DENTISTLINK"); }
    void SetDentistLink(const std::string& v) { SetStr("IMGSYSMETA_DENTISTLINK", v); }
    std::string GetPatientLink() const { return GetStr("IMGSYSMETA_PATIENTLINK"); }
    void SetPatientLink(const std::string& v) { SetStr("IMGSYSMETA_PATIENTLINK", v); }
    std::string GetImageID() const { return GetStr("IMGSYSMETA_IMAGEID"); }
    void SetImageID(const std::string& v) { SetStr("IMGSYSMETA_IMAGEID", v); }
    std::string GetImageGUID() const { return GetStr("IMGSYSMETA_IMAGEGUID"); }
    void SetImageGUID(const std::string& v) { SetStr("IMGSYSMETA_IMAGEGUID", v); }
    std::string GetDoctorLink() const { return GetStr("IMGSYSMETA_DOCTORLINK"); }
    void SetDoctorLink(const std::string& v) { SetStr("IMGSYSMETA_DOCTORLINK", v); }
    std::string GetMediaLink() const { return GetStr("IMGSYSMETA_MEDIALINK"); }
    void SetMediaLink(const std::string& v) { SetStr("IMGSYSMETA_MEDIALINK", v); }
    uint32_t GetImageVNum() const { return GetCard("IMGSYSMETA_IMAGEVNUM"); }
    void SetImageVNum(uint32_t v) { SetCard("IMGSYSMETA_IMAGEVNUM", v); }
};

// Sub-records of the display operations (sorted, not versioned).
class TPseudoColor : public TObSortedPersistentValuesClass {
public:
    explicit TPseudoColor(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    bool GetPseudoOn() const { return GetBool("IMGPSC_PSEUDOON"); }
    void SetPseudoOn(bool v) { SetBool("IMGPSC_PSEUDOON", v); }
};

// The soft-tissue filter.
class TStFilter : public TObSortedPersistentValuesClass {
public:
    explicit TStFilter(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    bool GetStFilterOn() const { return GetBool("IMGSTF_STFILTERON"); }
    void SetStFilterOn(bool v) { SetBool("IMGSTF_STFILTERON", v); }
    int32_t GetArea() const { return GetInt("IMGSTF_AREA"); }
    void SetArea(int32_t v) { SetInt("IMGSTF_AREA", v); }
    int32_t GetEffect() const { return GetInt("IMGSTF_EFFECT"); }
    void SetEffect(int32_t v) { SetInt("IMGSTF_EFFECT", v); }
    int32_t GetThreshold() const { return GetInt("IMGSTF_THRESHOLD"); }
    void SetThreshold(int32_t v) { SetInt("IMGSTF_THRESHOLD", v); }
};

class TClaheFilter : public TObSortedPersistentValuesClass {
public:
    explicit TClaheFilter(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    // The acquisition drivers read the switch back.
    bool GetClaheFilterOn() const { return GetBool("IMGCLF_CLAHEFILTERON"); }
    void SetClaheFilterOn(bool v) { SetBool("IMGCLF_CLAHEFILTERON", v); }
};

// The display operations saved with the image (sorted); owns its three sub-records, attached to
// nested lists of its own list.
class TImageOperations : public TObSortedPersistentValuesClass {
public:
    explicit TImageOperations(bool versioned = false);
    ~TImageOperations() override;

    double GetBrightness() const { return GetDbl("IMGOPS_BRIGHTNESS", 0.0); }
    void SetBrightness(double v) { SetDbl("IMGOPS_BRIGHTNESS", v); }
    double GetContrast() const { return GetDbl("IMGOPS_CONTRAST", 1.0); }
    void SetContrast(double v) { SetDbl("IMGOPS_CONTRAST", v); }
    double GetGamma() const { return GetDbl("IMGOPS_GAMMA", 0.0); }
    void SetGamma(double v) { SetDbl("IMGOPS_GAMMA", v); }
    // The curve's gain of the video drivers' pipeline.
    double GetSGain() const { return GetDbl("IMGOPS_SGAIN", 0.0); }
    void SetSGain(double v) { SetDbl("IMGOPS_SGAIN", v); }
    int32_t GetEnhanceType() const { return GetInt("IMGOPS_ENHANCETYPE", 1); }
    void SetEnhanceType(int32_t v) { SetInt("IMGOPS_ENHANCETYPE", v); }
    int32_t GetSuperFilter() const { return GetInt("IMGOPS_SUPERFILTER", 0); }
    void SetSuperFilter(int32_t v) { SetInt("IMGOPS_SUPERFILTER", v); }
    bool GetEmboss() const { return GetBool("IMGOPS_EMBOSS"); }
    void SetEmboss(bool v) { SetBool("IMGOPS_EMBOSS", v); }
    bool GetMedian() const { return GetBool("IMGOPS_MEDIAN"); }
    void SetMedian(bool v) { SetBool("IMGOPS_MEDIAN", v); }
    bool GetNegative() const { return GetBool("IMGOPS_NEGATIVE"); }
    void SetNegative(bool v) { SetBool("IMGOPS_NEGATIVE", v); }
    bool GetSharpen() const { return GetBool("IMGOPS_SHARPEN"); }
    void SetSharpen(bool v) { SetBool("IMGOPS_SHARPEN", v); }
    bool GetSmoothen() const { return GetBool("IMGOPS_SMOOTHEN"); }
    void SetSmoothen(bool v) { SetBool("IMGOPS_SMOOTHEN", v); }
    // Read back by the video drivers' pipeline.
    bool GetMirrorX() const { return GetBool("IMGOPS_MIRRORX"); }
    void SetMirrorX(bool v) { SetBool("IMGOPS_MIRRORX", v); }
    bool GetMirrorY() const { return GetBool("IMGOPS_MIRRORY"); }
    void SetMirrorY(bool v) { SetBool("IMGOPS_MIRRORY", v); }
    int32_t GetRotation() const { return GetInt("IMGOPS_ROTATION", 0); }
    void SetRotation(int32_t v) { SetInt("IMGOPS_ROTATION", v); }
    // Where data of minor version 100 and older kept the CLAHE switch.
    bool GetClaheFilterOn() const { return GetBool("IMGOPS_CLAHEFILTERON"); }

    TPseudoColor& GetPseudoColor() const { return *pseudoColor_; }
    TStFilter& GetStFilter() const { return *stFilter_; }
    TClaheFilter& GetClaheFilter() const { return *claheFilter_; }

    // Its own version (when versioned), then the sub-records'.
    void StoreVersion() override;

protected:
    // Attaches "IMGOPS_PSEUDOCOLOR", "IMGOPS_STFILTER" and "IMGOPS_CLAHEFILTER" (created when
    // missing) without a version check, or detaches the three.
    void ValuesChanged() override;

private:
    std::unique_ptr<TPseudoColor> pseudoColor_;
    std::unique_ptr<TStFilter> stFilter_;
    std::unique_ptr<TClaheFilter> claheFilter_;
};

// An open area of named nested lists that other subsystems fill (unsorted, not versioned).
class TImageCustomData : public TObPersistentValuesClass {
public:
    explicit TImageCustomData(bool versioned = false) : TObPersistentValuesClass(versioned) {}
};

class TObImageData : public TImageData {
public:
    explicit TObImageData(bool versioned = true);
    ~TObImageData() override;

    // A versioned image data object with a fresh list and all parts.
    static std::unique_ptr<TObImageData> Create() { return CreateNew<TObImageData>(true); }
    // Over a received list (shared): the version check runs and upgrades data of minor version
    // 100 and older; another major version raises the version message.
    static std::unique_ptr<TObImageData> CreateFromValues(IPersistentValues* values)
    {
        return CreateFrom<TObImageData>(values, true, true);
    }

    TImageMeta& GetImageMeta() const { return *meta_; }
    TImageSysMeta& GetSysMeta() const { return *sysMeta_; }
    TImageOperations& GetOperations() const { return *operations_; }
    // The decoded working copy beside the stored core ("Ipp").
    TImageDataCore& GetCoreIpp() const { return *coreIpp_; }
    TImageDataCore& GetThumbSmall() const { return *thumbSmall_; }
    TImageDataCore& GetThumbLarge() const { return *thumbLarge_; }
    pv::TAnnotations& GetAnnotations() const { return *annotations_; }
    TImageCustomData& GetCustomData() const { return *custom_; }

    // A packed DIB of the decoded core when it holds pixels, else of the stored core (rows not
    // flipped); a new movable block the caller owns, none when neither holds an image.
    HGLOBAL GetActiveCoreData(size_t& size);

    // The base copy, then (from a TObImageData) metadata, links, operations, annotations and
    // custom data; the thumbnails with withCore, else they are cleared. The decoded core stays.
    void Assign(TImageData& source, bool withCore) override;
    // A total order for sorting, newest first: images with data before those without; among
    // images with data the later image time first; then (and among images without data) the
    // greater "IMGSYSMETA_IMAGEID" (bytes, case-sensitive) first. 0 only for equal time and id.
    int32_t CompareImageTime(TImageData& other) override;
    // The stored core's rotation and mirroring, then the decoded core is cleared so that
    // GetActiveCoreData uses the turned stored core until a new decoded copy is made.
    bool RotateMirror(int32_t angle, bool mirrorX, bool mirrorY, bool recompress) override;

    // The base's version store, then system metadata, metadata, operations, both thumbnails,
    // annotations, custom data and decoded core (a core re-initialises itself when it does).
    void SetDefaults() override;

protected:
    void AttachSubValues() override;
    // Data of minor version 100 and older: the CLAHE switch moves into its sub-record, the
    // calibration values are written as 0, and the record, the decoded core and the thumbnails
    // are stamped minor version 101.
    void UpgradeData() override;

private:
    std::unique_ptr<TImageMeta> meta_;
    std::unique_ptr<TImageSysMeta> sysMeta_;
    std::unique_ptr<TImageOperations> operations_;
    std::unique_ptr<TImageDataCore> coreIpp_;
    std::unique_ptr<TImageDataCore> thumbSmall_;
    std::unique_ptr<TImageDataCore> thumbLarge_;
    std::unique_ptr<pv::TAnnotations> annotations_;
    std::unique_ptr<TImageCustomData> custom_;
};

}  // namespace orbenta
