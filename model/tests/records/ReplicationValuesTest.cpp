#include "model/records/ReplicationValues.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imaging/tests/ImageDataTestSupport.h"
#include "model/records/AcquisitionValues.h"
#include "model/records/WindowPositions.h"

namespace orbenta {
namespace {

using testing::TProgramVersionScope;

TEST(ReplicationValuesTest, ImageEntriesAreFoundByTheirLastName)
{
    TProgramVersionScope version;
    auto info = TReplicatePatientInfoExt::Create();
    EXPECT_TRUE(info->GetPatientExists());
    info->AddImage("v1", "GUID-A", 111, 45000);
    info->AddImage("v2", "GUID-B", 222, 45001);
    IntfPtr<IPersistentValues> entry = info->AddImage("v3", "GUID-A", 333, 45002);
    ASSERT_EQ(3, info->GetImageCount());
    EXPECT_EQ("GUID-A", entry->GetName());
    auto third = TPersistentValuesClass::CreateFrom<TReplicateImageInfo>(info->GetImage(2).get(), false, false);
    EXPECT_EQ("v3", third->GetImageID());
    EXPECT_EQ(333u, third->GetImageCrc());
    EXPECT_EQ(45002, third->GetChangedDate());

    EXPECT_EQ("v3", info->FindImageInfo("GUID-A"));
    EXPECT_TRUE(info->ContainsImage("GUID-B"));
    EXPECT_FALSE(info->ContainsImage("guid-b"));  // case-sensitive
    EXPECT_EQ("", info->FindImageInfo("GUID-C"));

    info->RemoveImageInfo("GUID-A");
    ASSERT_EQ(1, info->GetImageCount());
    EXPECT_EQ("v2", info->FindImageInfo("GUID-B"));
    EXPECT_FALSE(info->ContainsImage("GUID-A"));
}

TEST(ReplicationValuesTest, AnEmptyNameNeitherFindsNorTouchesTheImages)
{
    TProgramVersionScope version;
    auto info = TReplicatePatientInfoExt::Create();
    EXPECT_EQ("", info->FindImageInfo(""));
    EXPECT_FALSE(info->ContainsImage(""));
    info->RemoveImageInfo("");
    EXPECT_FALSE(info->Values()->HasValue("Images"));
    info->AddImage("v1", "", 1, 0);
    EXPECT_FALSE(info->ContainsImage(""));
    info->RemoveImageInfo("");
    EXPECT_EQ(1, info->GetImageCount());
}

TEST(AcquisitionValuesTest, ButtonImagesAreFoundByWidth)
{
    auto button = TVideoButtonDef::Create();
    IntfPtr<IPersistentValues> images = button->GetButtonImages();
    const auto addImage = [&](int32_t width, uint8_t fill) {
        IntfPtr<IPersistentValues> entry = images->AddValuesItem();
        entry->SetInteger("ImageWidth", width);
        IntfPtr<IHvxMemoryRtl> memory = THvxMemoryRtl::Create();
        memory->Allocate(4);
        std::memset(memory->GetData(), fill, 4);
        entry->SetMemory("ImageData", memory.get());
    };
    addImage(24, 0xAA);
    addImage(20, 0xBB);
    addImage(20, 0xCC);
    IntfPtr<IHvxMemory> twenty = button->GetButtonImage(20);
    ASSERT_TRUE(twenty);
    EXPECT_EQ(0xBB, static_cast<uint8_t*>(twenty->GetData())[0]);
    EXPECT_EQ(0xAA, static_cast<uint8_t*>(button->GetButtonImage(24)->GetData())[0]);
    EXPECT_FALSE(button->GetButtonImage(16));

    TDriverSettings unattached(true);
    unattached.SetDriverID("lost");
    EXPECT_EQ("", unattached.GetDriverID());
}

TFormPositionInfo Form(TWindowState state)
{
    TFormPositionInfo form;
    form.Name = "TImagePropertiesForm";
    form.Left = 2000;
    form.Top = 100;
    form.Width = 640;
    form.Height = 480;
    form.WindowState = state;
    form.MonitorLeft = 1920;
    return form;
}

TEST(WindowPositionsTest, StoresTheRectangleRelativeToItsMonitor)
{
    TProgramVersionScope version;
    IntfPtr<IPersistentValues> settings = PvFactory().CreateValues("TImagePropertiesForm");
    const TFormPositionInfo normal = Form(TWindowState::wsNormal);
    StoreFormPosition(&normal, settings.get());
    IntfPtr<IPersistentValues> entry = settings->GetValues("Pos_TImagePropertiesForm", false);
    EXPECT_EQ((TRect{80, 100, 720, 580}), entry->GetRect("Rect"));
    EXPECT_EQ(0, entry->GetInteger("WindowStates", -1));
    EXPECT_EQ((1 << 16) | 101, entry->GetInteger("Version", 0));

    // Maximised: the state changes, the rectangle stays.
    TFormPositionInfo maximised = Form(TWindowState::wsMaximized);
    maximised.Left = 1920;
    StoreFormPosition(&maximised, settings.get());
    EXPECT_EQ((TRect{80, 100, 720, 580}), entry->GetRect("Rect"));
    EXPECT_EQ(2, entry->GetInteger("WindowStates", -1));

    TFormPositionInfo child = Form(TWindowState::wsNormal);
    child.IsChildWithParent = true;
    child.ParentClientOrigin = {10, 20};
    StoreFormPosition(&child, settings.get());
    EXPECT_EQ((TRect{90, 120, 730, 600}), entry->GetRect("Rect"));

    StoreFormPosition(nullptr, settings.get());
    StoreFormPosition(&child, nullptr);
}

TEST(WindowPositionsTest, ADamagedEntryIsReplaced)
{
    TProgramVersionScope version;
    const TFormPositionInfo normal = Form(TWindowState::wsNormal);
    for (const bool textEntry : {true, false}) {
        SCOPED_TRACE(textEntry);
        IntfPtr<IPersistentValues> settings = PvFactory().CreateValues("set");
        if (textEntry) {
            settings->SetString("Pos_TImagePropertiesForm", "100 100");
        } else {
            settings->GetValues("Pos_TImagePropertiesForm", false)->SetInteger("Version", (7 << 16) | 1);
        }
        StoreFormPosition(&normal, settings.get());
        IntfPtr<IPersistentValues> entry = settings->GetValues("Pos_TImagePropertiesForm", false);
        EXPECT_EQ((TRect{80, 100, 720, 580}), entry->GetRect("Rect"));
        EXPECT_EQ(0, entry->GetInteger("WindowStates", -1));
        EXPECT_EQ((1 << 16) | 101, entry->GetInteger("Version", 0));
    }
}

}  // namespace
}  // namespace orbenta
