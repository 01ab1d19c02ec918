/*
 * Ties the parts of an image record to nested lists of one value list and keeps them in step with
 * it. When the list is attached or dropped, AttachSubValues passes the change to each part, and
 * TImageOperations does the same one level down for its filters. The operations above that work
 * through these parts: filling in versions, upgrading older data, copying, comparing and turning.
 * The decoded core is a side copy that takes precedence over the stored core when pixels are
 * requested, so it must be cleared once the stored one is turned.
 */
#include "model/records/ObImageData.h"

namespace orbenta {

namespace {

// Data written before the calibration values and the CLAHE sub-record existed.
constexpr uint16_t kCalibrationMinorVersion = 101;

// A nested list of the record's list, created when missing.
IntfPtr<IPersistentValues> Part(IPersistentValues& values, const char* name) { return values.GetValues(name, false); }

// A core kept beside the stored one: versioned, and free to change its format.
std::unique_ptr<TImageDataCore> MakeSideCore()
{
    auto core = MakeOwned<TImageDataCore>(true);
    core->FormatChangeAllowed = true;
    return core;
}

}  // namespace

// --- TImageOperations ---------------------------------------------------------------------------

TImageOperations::TImageOperations(bool versioned)
    : TObSortedPersistentValuesClass(versioned),
      pseudoColor_(MakeOwned<TPseudoColor>(false)),
      stFilter_(MakeOwned<TStFilter>(false)),
      claheFilter_(MakeOwned<TClaheFilter>(false))
{
}

TImageOperations::~TImageOperations() = default;

// Keeps the three sub-records on the same list as this object. Without this step they would go on
// reading and writing the nested lists of the previous one.
void TImageOperations::ValuesChanged()
{
    TObSortedPersistentValuesClass::ValuesChanged();
    if (Values()) {
        pseudoColor_->SetValues(Part(*Values(), "IMGOPS_PSEUDOCOLOR").get(), false);
        stFilter_->SetValues(Part(*Values(), "IMGOPS_STFILTER").get(), false);
        claheFilter_->SetValues(Part(*Values(), "IMGOPS_CLAHEFILTER").get(), false);
    } else {
        pseudoColor_->ReleaseValues();
        stFilter_->ReleaseValues();
        claheFilter_->ReleaseValues();
    }
}

void TImageOperations::StoreVersion()
{
    TObSortedPersistentValuesClass::StoreVersion();
    pseudoColor_->StoreVersion();
    stFilter_->StoreVersion();
    claheFilter_->StoreVersion();
}

// --- TObImageData -------------------------------------------------------------------------------

TObImageData::TObImageData(bool versioned)
    : TImageData(versioned),
      meta_(MakeOwned<TImageMeta>(false)),
      sysMeta_(MakeOwned<TImageSysMeta>(false)),
      operations_(MakeOwned<TImageOperations>(false)),
      coreIpp_(MakeSideCore()),
      thumbSmall_(MakeSideCore()),
      thumbLarge_(MakeSideCore()),
      annotations_(MakeOwned<pv::TAnnotations>(false)),
      custom_(MakeOwned<TImageCustomData>(false))
{
}

TObImageData::~TObImageData()
{
    // Observers may still look at the parts, which go before the base's own notice.
    NotifyDestroying();
}

void TObImageData::AttachSubValues()
{
    // The base attaches its own parts first; the ones added by this class follow.
    TImageData::AttachSubValues();
    if (Values()) {
        IPersistentValues& values = *Values();
        meta_->SetValues(Part(values, OBIMG_META).get(), false);
        sysMeta_->SetValues(Part(values, OBIMG_SYSMETA).get(), false);
        operations_->SetValues(Part(values, OBIMG_OPERATIONS).get(), false);
        coreIpp_->SetValues(Part(values, OBIMG_COREIPP).get(), false);
        thumbSmall_->SetValues(Part(values, OBIMG_THUMBSMALL).get(), false);
        thumbLarge_->SetValues(Part(values, OBIMG_THUMBLARGE).get(), false);
        annotations_->SetValues(Part(values, OBIMG_ANNOTATIONS).get(), false);
        custom_->SetValues(Part(values, OBIMG_CUSTOM).get(), false);
    } else {
        meta_->ReleaseValues();
        sysMeta_->ReleaseValues();
        operations_->ReleaseValues();
        coreIpp_->ReleaseValues();
        thumbSmall_->ReleaseValues();
        thumbLarge_->ReleaseValues();
        annotations_->ReleaseValues();
        custom_->ReleaseValues();
    }
}

void TObImageData::SetDefaults()
{
    TImageData::SetDefaults();
    sysMeta_->StoreVersion();
    meta_->StoreVersion();
    operations_->StoreVersion();
    // The thumbnails and the decoded core are complete image cores, so they go through SetDefaults
    // where the plain value parts only store a version.
    thumbSmall_->SetDefaults();
    thumbLarge_->SetDefaults();
    annotations_->StoreVersion();
    custom_->StoreVersion();
    coreIpp_->SetDefaults();
}

void TObImageData::UpgradeData()
{
    // Data at minor version 100 passes on to the upgrade, data at 101 returns here, so a second
    // call changes nothing.
    if (GetMinorVersion() >= kCalibrationMinorVersion) return;
    // Reads the switch from the old key directly in the operations list and writes it to the
    // sub-record, where current code looks for it.
    operations_->GetClaheFilter().SetClaheFilterOn(operations_->GetClaheFilterOn());
    meta_->SetCalMethod(0);
    meta_->SetCalParmA(0.0);
    // Stamped after the values are written: if one of those writes raises, the record keeps its
    // old version and the upgrade can run again.
    SetMinorVersion(kCalibrationMinorVersion);
    coreIpp_->SetMinorVersion(kCalibrationMinorVersion);
    thumbSmall_->SetMinorVersion(kCalibrationMinorVersion);
    thumbLarge_->SetMinorVersion(kCalibrationMinorVersion);
}

HGLOBAL TObImageData::GetActiveCoreData(size_t& size)
{
    // Set before any return, so a null result comes with size 0.
    size = 0;
    TImageDataCore& core = coreIpp_->HasData() ? *coreIpp_ : GetCore();
    if (!core.HasData()) return nullptr;
    return core.ConvertToDib(size, false);
}

void TObImageData::Assign(TImageData& source, bool withCore)
{
    TImageData::Assign(source, withCore);
    auto* other = dynamic_cast<TObImageData*>(&source);
    // A plain TImageData has none of the parts below, so the base copy is all it can give.
    // Stopping on self-assignment also keeps the thumbnails from being reset when withCore is
    // false.
    if (other == nullptr || other == this) return;
    meta_->AssignValues(other->meta_->Values().get());
    sysMeta_->AssignValues(other->sysMeta_->Values().get());
    operations_->AssignValues(other->operations_->Values().get());
    annotations_->AssignValues(other->annotations_->Values().get());
    if (withCore) {
        thumbSmall_->AssignValues(other->thumbSmall_->Values().get());
        thumbLarge_->AssignValues(other->thumbLarge_->Values().get());
    } else {
        // Thumbnails left from the previous image would otherwise stand beside the metadata of the
        // new one.
        thumbSmall_->Reset();
        thumbLarge_->Reset();
    }
    custom_->AssignValues(other->custom_->Values().get());
}

int32_t TObImageData::CompareImageTime(TImageData& other)
{
    // The stored comparison gave 0 whenever one side had no data and broke ties one-sidedly, so
    // sorting with it was undefined; this order is total and keeps "newest first".
    const bool mine = HasData();
    const bool theirs = other.HasData();
    // Negative means this image sorts first. Deciding this here means the base comparison below
    // runs only when both sides have data.
    if (mine != theirs) return mine ? -1 : 1;
    if (mine) {
        if (const int32_t byTime = TImageData::CompareImageTime(other); byTime != 0) return byTime;
    }
    auto* ob = dynamic_cast<TObImageData*>(&other);
    const std::string myId = sysMeta_->GetImageID();
    // An object without system metadata counts as having an empty id, so on a tie it sorts after
    // one with an id.
    const std::string otherId = ob != nullptr ? ob->sysMeta_->GetImageID() : std::string();
    // Ids compare as text, not as numbers: for "12" against "9" cmp is negative and the result 1,
    // so "9" comes first.
    const int cmp = myId.compare(otherId);
    if (cmp > 0) return -1;
    if (cmp < 0) return 1;
    return 0;
}

bool TObImageData::RotateMirror(int32_t angle, bool mirrorX, bool mirrorY, bool recompress)
{
    const bool done = TImageData::RotateMirror(angle, mirrorX, mirrorY, recompress);
    // Cleared whatever the base returned, so after any call the decoded copy has to be made again
    // before it can be used.
    coreIpp_->Reset();
    return done;
}

}  // namespace orbenta
