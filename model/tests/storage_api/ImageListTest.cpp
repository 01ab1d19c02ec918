// The CT drivers' list of 2D images: items are held by reference, handed back as 2D images only
// when they are ones, and an index outside the list is an error.
#include "model/storage_api/ImageList.h"

#include <gtest/gtest.h>

namespace orbenta {
namespace {

// The identifier is the one settable value. The image file name is derived from it, so "a" gives
// "a.dcm", while the modality, date and remaining texts are fixed answers.
class TTest2DImage : public THvxInterfacedObject, public I2DImage {
public:
    explicit TTest2DImage(std::string Id) : id_(std::move(Id)) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<I2DImage>(this, iid, obj); }
    std::string GetIdentifier() override { return id_; }
    std::string GetModality() override { return "PX"; }
    std::string GetPreviewFileName() override { return {}; }
    std::string GetImageFileName() override { return id_ + ".dcm"; }
    TDateTime GetDate() override { return 0; }
    std::string GetNotes() override { return {}; }

private:
    std::string id_;
};

// Does not implement I2DImage, so the list accepts it as an item but cannot hand it out as an
// image.
class TOtherItem : public THvxInterfacedObject {};

TEST(T2DImagesTest, HoldsItemsAndHandsOutOnlyTwoDImages)
{
    IntfPtr<I2DImages> list = MakeIntf<T2DImages>();
    IntfPtr<I2DImage> first = MakeIntf<TTest2DImage>("a");
    EXPECT_EQ(0, list->Add(first));
    EXPECT_EQ(1, list->Add(MakeIntf<TOtherItem>()));
    EXPECT_EQ(2, list->Add(MakeIntf<TTest2DImage>("b")));
    EXPECT_EQ(3, list->GetCount());

    IntfPtr<I2DImage> image;
    // The temporary passed to Add is gone by now, so the object behind index 2 lives on the list's
    // own reference.
    list->GetImage(2, image);
    ASSERT_TRUE(image);
    EXPECT_EQ("b", image->GetIdentifier()) << "the list keeps the item alive";
    // image still holds "b" here, so an empty result also proves that GetImage resets its out
    // argument when it finds no 2D image.
    list->GetImage(1, image);
    EXPECT_FALSE(image) << "an item that is no 2D image is handed out as none";
    // With three items the valid range is 0 to 2, so 3 and -1 are the nearest indexes outside it.
    EXPECT_THROW(list->GetImage(3, image), EListError);
    EXPECT_THROW(list->GetImage(-1, image), EListError);

    // The cast goes down to the concrete class first, because I2DImage itself is not derived from
    // the class that counts references.
    const int32_t before = static_cast<THvxInterfacedObject*>(static_cast<TTest2DImage*>(first.get()))->RefCount();
    list->Clear();
    EXPECT_EQ(0, list->GetCount());
    EXPECT_EQ(before - 1, static_cast<THvxInterfacedObject*>(static_cast<TTest2DImage*>(first.get()))->RefCount())
        << "clearing releases the items";
}

}  // namespace
}  // namespace orbenta
