/*
 * Checks TObImageData, whose parts, such as pixels, thumbnails, meta data and operations, are kept
 * as nested lists of one value record. The tests write through the part getters and read back
 * through the list, feed in lists of older and foreign versions, and follow copying, rotation,
 * sorting by time and the notice given on destruction. Each test opens a TProgramVersionScope
 * before it creates an image, and the version tests expect new or upgraded data to carry 1.101.
 */
#include "model/records/ObImageData.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imaging/tests/ImageDataTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/Dib.h"

namespace orbenta {
namespace {

using testing::MakeBuffer;
using testing::TProgramVersionScope;

// The major number sits in the high 16 bits and the minor in the low 16, so 1.100 is 65536 + 100 =
// 65636 and 1.101 is 65637.
constexpr int32_t kVersion100 = (1 << 16) | 100;
constexpr int32_t kVersion101 = (1 << 16) | 101;

// An image data object whose stored core holds a gray image of width x height.
std::unique_ptr<TObImageData> ImageWithPixels(int width, int height, TDateTime time = 0)
{
    auto image = TObImageData::Create();
    // Pixel (2, 1) gets 2 * 7 + 13 = 27; the mask keeps larger sums within one byte. The pointer
    // from MakeBuffer is a temporary that ends with this statement, so SetBuffer cannot count on
    // the caller to keep it.
    image->GetCore().SetBuffer(MakeBuffer(IppFormat8uC1, width, height, [](int x, int row, int) {
        return (x * 7 + row * 13) & 0xFF;
    }).get());
    image->GetMeta().SetImageTime(time);
    return image;
}

TEST(ObImageDataTest, GettersGiveTheirDefaults)
{
    TProgramVersionScope version;
    auto image = TObImageData::Create();
    EXPECT_EQ(2147483647, image->GetImageMeta().GetPocketIndex());
    EXPECT_EQ(0, image->GetImageMeta().GetStatusIndex());
    EXPECT_EQ(0.0, image->GetImageMeta().GetScaleFactor());
    EXPECT_EQ(1.0, image->GetOperations().GetContrast());
    EXPECT_EQ(1, image->GetOperations().GetEnhanceType());
    EXPECT_EQ(0.0, image->GetOperations().GetBrightness());
    EXPECT_FALSE(image->GetOperations().GetStFilter().GetStFilterOn());
    EXPECT_EQ(0u, image->GetSysMeta().GetImageVNum());
    EXPECT_EQ("", image->GetSysMeta().GetImageGUID());
}

TEST(ObImageDataTest, EveryPartIsANestedListOfTheRecord)
{
    TProgramVersionScope version;
    auto image = TObImageData::Create();
    image->GetImageMeta().SetNotes("n");
    image->GetSysMeta().SetImageID("v17");
    image->GetOperations().GetStFilter().SetThreshold(35);
    IPersistentValues& values = *image->Values();
    for (const char* name : {OBIMG_CORE, OBIMG_BASEMETA, OBIMG_META, OBIMG_SYSMETA, OBIMG_OPERATIONS, OBIMG_COREIPP,
                             OBIMG_THUMBSMALL, OBIMG_THUMBLARGE, OBIMG_ANNOTATIONS, OBIMG_CUSTOM}) {
        EXPECT_TRUE(values.HasValue(name)) << name;
    }
    EXPECT_EQ("n", values.GetValues(OBIMG_META, false)->GetString("IMGMETA_NOTES", ""));
    EXPECT_EQ("v17", values.GetValues(OBIMG_SYSMETA, false)->GetString("IMGSYSMETA_IMAGEID", ""));
    EXPECT_EQ(35, values.GetValues(OBIMG_OPERATIONS, false)
                      ->GetValues("IMGOPS_STFILTER", false)
                      ->GetInteger("IMGSTF_THRESHOLD", 0));
    EXPECT_EQ(kVersion101, values.GetInteger("Version", 0));
    // The side cores are versioned, the stored core is not.
    EXPECT_EQ(kVersion101, values.GetValues(OBIMG_THUMBSMALL, false)->GetInteger("Version", 0));
    EXPECT_FALSE(values.GetValues(OBIMG_CORE, false)->HasValue("Version"));
}

// A received image list as data of the given version would have it.
IntfPtr<IPersistentValues> ReceivedList(int32_t storedVersion)
{
    // The sender ends with this function; the counted pointer that is returned keeps its list
    // alive for the caller.
    auto sender = TObImageData::Create();
    IPersistentValues& values = *sender->Values();
    // This flag lies directly in the operations list. GetClaheFilter reports it after an upgrade
    // from 1.100 but not for data already at 1.101, so it shows whether the upgrade ran.
    values.GetValues(OBIMG_OPERATIONS, false)->SetBoolean("IMGOPS_CLAHEFILTERON", true);
    values.SetInteger("Version", storedVersion);
    for (const char* core : {OBIMG_COREIPP, OBIMG_THUMBSMALL, OBIMG_THUMBLARGE})
        values.GetValues(core, false)->SetInteger("Version", storedVersion);
    return sender->Values();
}

TEST(ObImageDataTest, DataOfVersion100IsUpgraded)
{
    TProgramVersionScope version;
    IntfPtr<IPersistentValues> list = ReceivedList(kVersion100);
    auto image = TObImageData::CreateFromValues(list.get());
    EXPECT_TRUE(image->GetOperations().GetClaheFilter().GetClaheFilterOn());
    IntfPtr<IPersistentValues> meta = list->GetValues(OBIMG_META, false);
    // Presence is checked first because a getter returns its default for a missing value; the
    // upgrade must really store the zeros. It works on the received list in place, so they show up
    // in list itself.
    ASSERT_TRUE(meta->HasValue("IMGMETA_CALMETHOD"));
    EXPECT_EQ(0, meta->GetInteger("IMGMETA_CALMETHOD", -1));
    ASSERT_TRUE(meta->HasValue("IMGMETA_CALPARMA"));
    EXPECT_EQ(0.0, meta->GetDouble("IMGMETA_CALPARMA", -1));
    EXPECT_EQ(kVersion101, list->GetInteger("Version", 0));
    for (const char* core : {OBIMG_COREIPP, OBIMG_THUMBSMALL, OBIMG_THUMBLARGE})
        EXPECT_EQ(kVersion101, list->GetValues(core, false)->GetInteger("Version", 0)) << core;
}

TEST(ObImageDataTest, DataOfVersion101IsLeftAsItIs)
{
    TProgramVersionScope version;
    IntfPtr<IPersistentValues> list = ReceivedList(kVersion101);
    auto image = TObImageData::CreateFromValues(list.get());
    EXPECT_FALSE(image->GetOperations().GetClaheFilter().GetClaheFilterOn());
    EXPECT_FALSE(list->GetValues(OBIMG_META, false)->HasValue("IMGMETA_CALMETHOD"));
}

TEST(ObImageDataTest, AnotherMajorVersionIsRefused)
{
    TProgramVersionScope version;
    // This is 2.1: the minor number is below 101, but the foreign major number makes
    // CreateFromValues throw.
    IntfPtr<IPersistentValues> list = ReceivedList((2 << 16) | 1);
    EXPECT_THROW(TObImageData::CreateFromValues(list.get()), Exception);
}

// The parts Assign copies, filled on a source.
std::unique_ptr<TObImageData> FilledSource()
{
    auto source = ImageWithPixels(8, 4, 45000);
    source->GetImageMeta().SetDiagnose("caries");
    source->GetSysMeta().SetImageGUID("G1");
    source->GetOperations().SetGamma(0.5);
    source->GetOperations().GetPseudoColor().SetPseudoOn(true);
    IntfPtr<IPersistentValues> line = source->GetAnnotations().Values()->AddValuesItem();
    line->SetInteger("AO_BASE_KIND", 1);
    source->GetAnnotations().SetValues(source->GetAnnotations().Values().get(), false);
    source->GetCustomData().Values()->GetValues("SecondOpinionData", false)->SetString("state", "sent");
    source->GetThumbSmall().SetBuffer(MakeBuffer(IppFormat8uC1, 2, 1, [](int, int, int) { return 1; }).get());
    source->GetThumbLarge().SetBuffer(MakeBuffer(IppFormat8uC3, 2, 1, [](int, int, int) { return 2; }).get());
    return source;
}

TEST(ObImageDataTest, AssignCopiesThePartsAndTheImageOnlyWhenAsked)
{
    TProgramVersionScope version;
    auto source = FilledSource();
    for (const bool withImage : {false, true}) {
        SCOPED_TRACE(withImage);
        auto target = TObImageData::Create();
        // FilledSource sets no decoded copy, so the target gets one beforehand; if Assign cleared
        // this part, the check further down would fail.
        target->GetCoreIpp().SetBuffer(MakeBuffer(IppFormat8uC1, 3, 3, [](int, int, int) { return 9; }).get());
        target->Assign(*source, withImage);
        EXPECT_EQ("caries", target->GetImageMeta().GetDiagnose());
        EXPECT_EQ("G1", target->GetSysMeta().GetImageGUID());
        EXPECT_EQ(0.5, target->GetOperations().GetGamma());
        EXPECT_TRUE(target->GetOperations().GetPseudoColor().GetPseudoOn());
        EXPECT_EQ(1, target->GetAnnotations().Count());
        EXPECT_EQ("sent", target->GetCustomData().Values()->GetValues("SecondOpinionData", false)->GetString("state", ""));
        // The time is copied either way, while the flag decides about the stored core and both
        // thumbnails together.
        EXPECT_EQ(45000, target->GetMeta().GetImageTime());
        EXPECT_EQ(withImage, target->GetCore().HasData());
        EXPECT_EQ(withImage, target->GetThumbSmall().HasData());
        EXPECT_EQ(withImage, target->GetThumbLarge().HasData());
        // The decoded copy is the target's own.
        EXPECT_TRUE(target->GetCoreIpp().HasData());
        // Copies, not shared lists: the source stays as it was.
        target->GetImageMeta().SetDiagnose("changed");
        EXPECT_EQ("caries", source->GetImageMeta().GetDiagnose());
    }
}

TEST(ObImageDataTest, RotatingClearsTheDecodedCore)
{
    TProgramVersionScope version;
    auto image = ImageWithPixels(8, 4);
    image->GetCoreIpp().SetBuffer(MakeBuffer(IppFormat8uC1, 8, 4, [](int, int, int) { return 5; }).get());
    size_t size = 0;
    HGLOBAL before = image->GetActiveCoreData(size);
    ASSERT_NE(nullptr, before);
    // The caller owns the returned handle and has to free it.
    GlobalFree(before);

    // A quarter turn makes 4 x 8 out of 8 x 4. The decoded copy still has the old layout, so it
    // has to go, or its readers would see the unturned picture.
    ASSERT_TRUE(image->RotateMirror(90, false, false, false));
    EXPECT_FALSE(image->GetCoreIpp().HasData());
    HGLOBAL dib = image->GetActiveCoreData(size);
    ASSERT_NE(nullptr, dib);
    const auto* header = static_cast<const TBitmapInfoHeader*>(GlobalLock(dib));
    EXPECT_EQ(4, header->biWidth);
    // A DIB with its top row first has a negative height, so the sign is dropped before comparing.
    EXPECT_EQ(8, std::abs(header->biHeight));
    GlobalUnlock(dib);
    GlobalFree(dib);

    auto empty = TObImageData::Create();
    // Without pixels there is no handle, so callers must be ready for null.
    EXPECT_EQ(nullptr, empty->GetActiveCoreData(size));
}

// Reduces a result to -1, 0 or 1, so that the symmetry check compares direction and not size.
int Sign(int32_t v) { return (v > 0) - (v < 0); }

// Sorting with std::sort needs a strict weak order; without one its behaviour is undefined. The
// loops check that an image equals itself, that swapping sides flips the sign, and that both less
// and equivalent carry over from a through b to c.
TEST(ObImageDataTest, CompareImageTimeIsAStrictWeakOrder)
{
    TProgramVersionScope version;
    // The fixed seed gives the same images in each run, so a failure can be repeated.
    std::mt19937 random(24);
    std::vector<std::unique_ptr<TObImageData>> images;
    const char* ids[] = {"", "v1", "v2", "v10"};
    // There are at most 3 times x 4 ids with pixels plus 4 ids without, 16 combinations, so 40
    // images are bound to contain duplicates for the equivalence checks.
    for (int i = 0; i < 40; ++i) {
        const bool withData = random() % 3 != 0;
        auto image = withData ? ImageWithPixels(1, 1, 45000 + random() % 3) : TObImageData::Create();
        image->GetSysMeta().SetImageID(ids[random() % 4]);
        images.push_back(std::move(image));
    }
    const auto less = [](TObImageData& a, TObImageData& b) { return a.CompareImageTime(b) < 0; };
    const auto equivalent = [&](TObImageData& a, TObImageData& b) { return !less(a, b) && !less(b, a); };
    for (auto& a : images) {
        EXPECT_EQ(0, a->CompareImageTime(*a));
        for (auto& b : images) {
            ASSERT_EQ(Sign(a->CompareImageTime(*b)), -Sign(b->CompareImageTime(*a)));
            for (auto& c : images) {
                if (less(*a, *b) && less(*b, *c)) {
                    ASSERT_TRUE(less(*a, *c));
                }
                if (equivalent(*a, *b) && equivalent(*b, *c)) {
                    ASSERT_TRUE(equivalent(*a, *c));
                }
            }
        }
    }
    // Newest first; images without data last; then the greater id first.
    auto newer = ImageWithPixels(1, 1, 45002);
    auto older = ImageWithPixels(1, 1, 45001);
    auto none = TObImageData::Create();
    EXPECT_EQ(-1, newer->CompareImageTime(*older));
    EXPECT_EQ(-1, older->CompareImageTime(*none));
    EXPECT_EQ(1, none->CompareImageTime(*older));
    auto twin = ImageWithPixels(1, 1, 45002);
    // Both images have the time 45002, so the id decides: v2 goes before v1.
    newer->GetSysMeta().SetImageID("v2");
    twin->GetSysMeta().SetImageID("v1");
    EXPECT_EQ(-1, newer->CompareImageTime(*twin));
    EXPECT_EQ(1, twin->CompareImageTime(*newer));
}

// Does no reference counting, so the image does not own it; it has to outlive the image or be
// removed first.
struct TRecordingObserver : IImageDataObserver {
    HRESULT QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    // A dynamic_cast to a reference throws std::bad_cast once the derived part is destroyed, so
    // the notice has to be sent before the TImageData base destructor takes over.
    void ImageDataDestroying(TImageData& image) override
    {
        ++calls;
        // The parts are still there when the observer is told.
        notes = dynamic_cast<TObImageData&>(image).GetImageMeta().GetNotes();
    }
    int calls = 0;
    std::string notes;
};

TEST(ObImageDataTest, ObserversAreToldOnceBeforeTheImageGoes)
{
    TProgramVersionScope version;
    TRecordingObserver told, removed;
    {
        auto image = TObImageData::Create();
        image->GetImageMeta().SetNotes("last words");
        image->AddObserver(&told);
        // Adding the same observer twice still leads to one call.
        image->AddObserver(&told);
        image->AddObserver(&removed);
        image->RemoveObserver(&removed);
    }
    EXPECT_EQ(1, told.calls);
    EXPECT_EQ("last words", told.notes);
    EXPECT_EQ(0, removed.calls);
}

}  // namespace
}  // namespace orbenta
