#include "remoting/replication/ImageMaps.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/util/RecordKeys.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/dib/DibPixels.h"
#include "model/annotations/AnnotItem.h"
#include "model/records/SecondOpinionData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/GlobalMemory.h"
#include "remoting/replication/AnnotationMaps.h"
#include "remoting/replication/PatientMaps.h"

namespace orbenta {

namespace {

// A gamma this close to 0 is no gamma.
constexpr double GammaEpsilon = 1e-10;

// --- tooth codes and modality -------------------------------------------------------------------

struct TToothToken {
    const char* Token;
    const char* Modality;
    const char* Sub;  // none: no own sub item; "" the token itself
};

// Tokens compared without case. "tmj" and "large" name their modalities as the other tokens do,
// so an image keeps them when it travels.
constexpr TToothToken ToothTokens[] = {
    {"PAN", "Pan", nullptr},     {"CEPH", "Ceph", nullptr},   {"OCCLU", "Occl", "upper"}, {"OCCLL", "Occl", "lower"},
    {"TOMO", "Tomo", nullptr},   {"TMJ", "Tmj", nullptr},     {"LARGE", "Large", nullptr}, {"BWL", "Intra", ""},
    {"BWR", "Intra", ""},        {"bwL1", "Intra", ""},       {"bwR1", "Intra", ""},      {"bwL2", "Intra", ""},
    {"bwR2", "Intra", ""},       {"PAS", "pas", nullptr},     {"col", "col", nullptr},    {"colr", "col", "right"},
    {"coll", "col", "left"},     {"colm", "col", "middle"},   {"doc", "doc", nullptr},
};

bool IsWholeNumberAboveZero(const std::string& token)
{
    if (token.empty() || token.size() > 9) return false;
    for (const char c : token)
        if (c < '0' || c > '9') return false;
    return std::stol(token) > 0;
}

// The modality a token names and its own sub item (ownSub false: none); empty modality: none.
std::string ModalityOfToken(const std::string& token, std::string& sub, bool& ownSub)
{
    ownSub = false;
    for (const TToothToken& entry : ToothTokens) {
        if (!SameText(token, entry.Token)) continue;
        if (entry.Sub != nullptr) {
            ownSub = true;
            sub = *entry.Sub != '\0' ? entry.Sub : token;
        }
        return entry.Modality;
    }
    if (IsWholeNumberAboveZero(token)) {
        ownSub = true;
        sub = token;
        return "Intra";
    }
    return {};
}

std::vector<std::string> SubItems(TObImageData& imageData)
{
    std::vector<std::string> items;
    IntfPtr<IPersistentValues> subs = imageData.GetImageMeta().GetModalitySubs();
    for (int32_t i = 0; subs && i < subs->GetCount(); ++i) {
        IntfPtr<IPersistentValue> item = subs->GetItem(i);
        if (item && item->GetValueType() == VALTYPE_STRING) items.push_back(subs->GetStringAt(i, ""));
    }
    return items;
}

}  // namespace

// The modality is that of the first token that names one; every other token is kept as a sub
// item (its own sub item for a token of that modality, else the token itself), so no token is
// lost and the text comes back from ModalityToToothCodes.
void TDbImage2DMapPv::ToothCodesToModality(const std::string& toothCodes, TObImageData& imageData)
{
    TStringList tokens;
    tokens.Delimiter = ',';
    tokens.QuoteChar = '"';
    tokens.SetDelimitedText(toothCodes);
    std::string modality;
    for (int i = 0; i < tokens.Count() && modality.empty(); ++i) {
        std::string sub;
        bool ownSub = false;
        modality = ModalityOfToken(tokens[i], sub, ownSub);
    }
    TImageMeta& meta = imageData.GetImageMeta();
    meta.SetModality(modality);
    IntfPtr<IPersistentValues> subs = meta.GetModalitySubs();
    if (!subs) return;
    subs->Clear();
    for (int i = 0; i < tokens.Count(); ++i) {
        if (tokens[i].empty()) continue;
        std::string sub;
        bool ownSub = false;
        const std::string tokenModality = ModalityOfToken(tokens[i], sub, ownSub);
        if (!tokenModality.empty() && SameText(tokenModality, modality)) {
            if (ownSub) subs->AddStringItem(sub);
        } else {
            subs->AddStringItem(tokens[i]);
        }
    }
}

std::string TDbImage2DMapPv::ModalityToToothCodes(TObImageData& imageData)
{
    const std::string modality = imageData.GetImageMeta().GetModality();
    std::vector<std::string> subs = SubItems(imageData);
    std::string keyword;
    // The own sub item of an occlusal or colour image comes first; the rest are kept tokens.
    const auto takeFirst = [&](std::initializer_list<std::pair<const char*, const char*>> table, bool anyCase) {
        if (subs.empty()) return false;
        for (const auto& [sub, code] : table) {
            if (anyCase ? SameText(subs.front(), sub) : subs.front() == sub) {
                keyword = code;
                subs.erase(subs.begin());
                return true;
            }
        }
        return false;
    };
    if (SameText(modality, "Intra")) {
    } else if (SameText(modality, "Pan")) {
        keyword = "pan";
    } else if (SameText(modality, "Ceph")) {
        keyword = "ceph";
    } else if (SameText(modality, "Tomo")) {
        keyword = "tomo";
    } else if (SameText(modality, "Tmj")) {
        keyword = "tmj";
    } else if (SameText(modality, "Large")) {
        keyword = "large";
    } else if (SameText(modality, "Occl")) {
        takeFirst({{"upper", "occlu"}, {"u", "occlu"}, {"lower", "occll"}, {"l", "occll"}}, true);
    } else if (SameText(modality, "pas")) {
        keyword = "pas";
    } else if (SameText(modality, "col")) {
        if (!takeFirst({{"right", "colr"}, {"left", "coll"}, {"middle", "colm"}}, false)) keyword = "col";
    } else if (SameText(modality, "doc")) {
        keyword = "doc";
    }
    std::string text = keyword;
    for (const std::string& sub : subs) {
        if (!text.empty()) text += ' ';
        text += sub;
    }
    return text;
}

// --- blobs and cores ----------------------------------------------------------------------------

void TDbImage2DMapPv::CoreToBlob(TImageDataCore& core, bool thumbnail, TDbImageBlob& blob)
{
    blob = TDbImageBlob{};
    blob.Format = BlobFormatDib;
    const std::string format = core.GetFormat();
    if (format == ImgFormatIpp) {
        size_t size = 0;
        blob.Handle = core.ConvertToDib(size, false);
        blob.Size = static_cast<int32_t>(size);
        blob.Format = thumbnail ? BlobFormatThumbnailDib : BlobFormatDib;
        return;
    }
    int32_t code = -1;
    if (format == ImgFormatJpeg) code = BlobFormatJpeg;
    if (format == ImgFormatZip) code = BlobFormatZip;
    if (format == ImgFormatJpeg2k) code = BlobFormatJpeg2k;
    if (format == ImgFormatHdp) code = BlobFormatHdp;
    if (code < 0) return;  // a format the database does not store: no data
    blob.Format = code;
    IntfPtr<IHvxMemoryRtl> bytes = core.GetByteBuffer();
    const int32_t size = bytes ? bytes->GetSize() : 0;
    if (size <= 0 || bytes->GetData() == nullptr) return;
    blob.Handle = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(size));
    if (blob.Handle == nullptr) throw EOutOfMemory(Format("Out of memory for an image blob of %d bytes", size));
    TLockedBlock target(blob.Handle);
    std::memcpy(target.Data(), bytes->GetData(), static_cast<size_t>(size));
    blob.Size = size;
}

void TDbImage2DMapPv::BlobToCore(const TDbImageBlob& blob, TImageDataCore& core)
{
    core.Reset();
    if (blob.Handle == nullptr || blob.Size <= 0) return;
    const size_t count = BlobByteCount(blob);
    if (count < static_cast<size_t>(blob.Size)) {
        throw Exception(Format("Damaged image blob: %d bytes stated, %d held", blob.Size, static_cast<int64_t>(count)));
    }
    TLockedBlock bytes(blob.Handle);
    if (bytes.Data() == nullptr) return;
    switch (blob.Format) {
    case BlobFormatJpeg:
    case BlobFormatZip:
    case BlobFormatJpeg2k:
    case StoredFormatJpeg2000b:
    case BlobFormatHdp: {
        if (blob.Format == BlobFormatJpeg) core.InitJpeg();
        if (blob.Format == BlobFormatZip) core.InitZip();
        // Records carry JPEG 2000 under either code; dropping one would lose the image.
        if (blob.Format == BlobFormatJpeg2k || blob.Format == StoredFormatJpeg2000b) core.InitJpeg2k();
        if (blob.Format == BlobFormatHdp) core.InitHdp();
        IntfPtr<IHvxMemoryRtl> buffer = THvxMemoryRtl::Create();
        buffer->SetSize(static_cast<int32_t>(count));
        std::memcpy(buffer->GetData(), bytes.Data(), count);
        core.SetBuffer(buffer.get());
        return;
    }
    case BlobFormatThumbnailDib:
    case BlobFormatDib: {
        core.InitIpp();
        std::vector<uint32_t> aligned;
        const void* dib = AlignedDib(bytes.Data(), static_cast<int64_t>(count), aligned);
        try {
            CheckDibLayout(dib, static_cast<int64_t>(count), "Damaged image blob");
        } catch (...) {
            core.Reset();
            throw;
        }
        const int32_t bits = static_cast<const TBitmapInfoHeader*>(dib)->biBitCount;
        if (bits != 8 && bits != 24) return;  // other depths are not stored by the database
        core.LoadDibFromBuf(dib, count);
        return;
    }
    default:
        return;
    }
}

// --- the image ----------------------------------------------------------------------------------

std::unique_ptr<TObImageData> TDbImage2DMapPv::ImageDataFromDbImage(TDbImage2D& dbImage)
{
    std::unique_ptr<TObImageData> imageData = TObImageData::Create();
    DbImageToImageData(dbImage, *imageData);
    return imageData;
}

void TDbImage2DMapPv::DbImageToImageData(TDbImage2D& dbImage, TObImageData& imageData)
{
    TPhotoData& photo = dbImage.PhotoData();
    TImageSysMeta& sys = imageData.GetSysMeta();
    sys.SetDentistLink(std::to_string(photo.ClinicId));
    sys.SetPatientLink(photo.PatientId);
    sys.SetImageGUID(photo.ImageGuid);
    sys.SetImageID(photo.ImageId);
    sys.SetImageVNum(static_cast<uint32_t>(photo.VNumber));
    sys.SetDoctorLink(photo.Doctor);
    sys.SetMediaLink(photo.SourceId);
    imageData.GetMeta().SetImageTime(photo.CreatedTime);
    TImageMeta& meta = imageData.GetImageMeta();
    meta.SetChangedTime(photo.ChangedTime);
    meta.SetDiagnose(photo.Diagnose);
    meta.SetImageName(IdKeyToStr(photo.ImageId));
    meta.SetNotes(photo.Notes);
    meta.SetPocketIndex(photo.PocketIndex);
    meta.SetSavedTime(photo.InsertedTime);
    meta.SetStatusIndex(photo.ImageStatus);
    meta.SetScaleFactor(photo.ScaleFactor);
    ToothCodesToModality(photo.ToothCodes, imageData);

    TImageOperations& ops = imageData.GetOperations();
    ops.SetRotation(0);
    ops.SetMirrorX(false);
    ops.SetMirrorY(false);
    const double shadow = photo.Display.Shadow, highlight = photo.Display.Highlight;
    ops.SetContrast(highlight - shadow);
    ops.SetBrightness(1 - (highlight + shadow));
    if (std::fabs(photo.Display.Gamma) > GammaEpsilon) ops.SetGamma(-photo.Display.Gamma);
    ops.SetEnhanceType(photo.Display.EnhanceType);
    ops.GetStFilter().SetStFilterOn(dbImage.GetStFilter());
    ops.GetClaheFilter().SetClaheFilterOn(dbImage.GetClaheFilter());
    ops.SetSuperFilter(dbImage.GetSuperFilter());
    ops.SetMedian(dbImage.GetMedianFilter());
    ops.SetEmboss(dbImage.GetEmbossFilter());
    ops.SetSharpen(dbImage.GetSharped());
    ops.SetSmoothen(dbImage.GetSmooth());
    ops.GetStFilter().SetArea(photo.Display.StFilterArea);
    ops.GetStFilter().SetEffect(photo.Display.StFilterEffect);
    ops.GetStFilter().SetThreshold(photo.Display.StFilterThreshold);
    ops.SetNegative(dbImage.GetInvert());
    ops.GetPseudoColor().SetPseudoOn(dbImage.GetPseudoColor());

    IPersistentValues& custom = *imageData.GetCustomData().Values();
    TPerValAnnotationsConvertor::AnnotationsToValues(*photo.Annotations, *custom.GetValues(CustomAnnotationsName, false));
    TPerValSecondOpinionDataConvertor::DataToValues(*photo.SecondOpinion,
                                                    *custom.GetValues(CustomSecondOpinionName, false));

    BlobToCore(dbImage.GetImageBitmap(), imageData.GetCore());
    imageData.GetCore().SetImageRes(photo.Display.XMuPerD, photo.Display.YMuPerD);
    BlobToCore(dbImage.GetThumbnail(), imageData.GetThumbSmall());
    BlobToCore(dbImage.GetLargeThumbnail(), imageData.GetThumbLarge());
}

void RequireImagePixels(const TDbImage2D& image)
{
    if (BlobByteCount(image.GetImageBitmap()) == 0)
        throw Exception(Format("Image %s has no image data", image.GetImageGuid()));
}

std::unique_ptr<TDbImage2D> TDbImage2DMapPv::DbImageFromImageData(TObImageData& imageData, const THvxLangIntf* lang)
{
    auto dbImage = std::make_unique<TDbImage2D>(lang);
    ImageDataToDbImage(imageData, *dbImage);
    return dbImage;
}

void TDbImage2DMapPv::ImageDataToDbImage(TObImageData& imageData, TDbImage2D& dbImage)
{
    dbImage.Clear();
    TPhotoData& photo = dbImage.PhotoData();
    TImageSysMeta& sys = imageData.GetSysMeta();
    TImageMeta& meta = imageData.GetImageMeta();
    TImageOperations& ops = imageData.GetOperations();
    photo.ClinicId = TDbPatientMapPv::ClinicIdOfText(sys.GetDentistLink());
    photo.PatientId = sys.GetPatientLink();
    photo.ImageGuid = sys.GetImageGUID();
    photo.ImageId = sys.GetImageID();
    photo.VNumber = static_cast<int32_t>(sys.GetImageVNum());
    if (photo.VNumber == 0) photo.VNumber = IdKeyToInt(photo.ImageId);
    photo.SourceId = sys.GetMediaLink();
    photo.CreatedTime = imageData.GetMeta().GetImageTime();
    photo.InsertedTime = meta.GetSavedTime();
    photo.ChangedTime = meta.GetChangedTime();
    photo.Diagnose = meta.GetDiagnose();
    photo.ToothCodes = ModalityToToothCodes(imageData);
    photo.Notes = meta.GetNotes();
    photo.PocketIndex = meta.GetPocketIndex();
    photo.ImageStatus = meta.GetStatusIndex();
    photo.ScaleFactor = meta.GetScaleFactor();
    const TDPoint res = imageData.GetCore().GetImageRes();
    photo.Display.XMuPerD = res.X;
    photo.Display.YMuPerD = res.Y;
    photo.Doctor = sys.GetDoctorLink();
    dbImage.SetStFilter(ops.GetStFilter().GetStFilterOn());
    photo.Display.StFilterArea = ops.GetStFilter().GetArea();
    photo.Display.StFilterEffect = ops.GetStFilter().GetEffect();
    photo.Display.StFilterThreshold = ops.GetStFilter().GetThreshold();
    const double contrast = ops.GetContrast(), brightness = ops.GetBrightness();
    photo.Display.Highlight = (contrast + 1 - brightness) / 2;
    photo.Display.Shadow = photo.Display.Highlight - contrast;
    photo.Display.Gamma = -ops.GetGamma();
    photo.Display.EnhanceType = ops.GetEnhanceType();
    dbImage.SetSharped(ops.GetSharpen());
    dbImage.SetSmooth(ops.GetSmoothen());
    dbImage.SetInvert(ops.GetNegative());
    dbImage.SetPseudoColor(ops.GetPseudoColor().GetPseudoOn());
    dbImage.SetSuperFilter(ops.GetSuperFilter());
    dbImage.SetMedianFilter(ops.GetMedian());
    dbImage.SetEmbossFilter(ops.GetEmboss());
    dbImage.SetClaheFilter(ops.GetClaheFilter().GetClaheFilterOn());

    IPersistentValues& custom = *imageData.GetCustomData().Values();
    IntfPtr<IPersistentValue> member;
    if (custom.FindValue(CustomAnnotationsName, member) && member && member->GetValueType() == VALTYPE_VALUES) {
        TPerValAnnotationsConvertor::ValuesToAnnotations(*custom.GetValues(CustomAnnotationsName, false),
                                                         *photo.Annotations);
    } else {
        photo.Annotations->ClearItems();
    }
    TPerValSecondOpinionDataConvertor::ValuesToData(*custom.GetValues(CustomSecondOpinionName, false),
                                                    *photo.SecondOpinion);

    const auto storeBlob = [&](TImageDataCore& core, bool thumbnail, uint8_t kind) {
        TDbImageBlob blob;
        CoreToBlob(core, thumbnail, blob);
        blob.Kind = kind;
        if (blob.Handle == nullptr) return;
        if (kind == DbBlobImage) {
            dbImage.SetImageBitmap(blob);
        } else {
            dbImage.SetBitmap(kind, blob);
        }
    };
    storeBlob(imageData.GetCore(), false, DbBlobImage);
    storeBlob(imageData.GetThumbSmall(), true, DbBlobThumbnail);
    storeBlob(imageData.GetThumbLarge(), false, DbBlobLargeThumbnail);
}

}  // namespace orbenta
