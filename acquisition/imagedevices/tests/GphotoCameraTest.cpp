// A camera through libgphoto2: its "Directory Browse" driver serves a folder of the test's as a
// camera, so the whole road (item tree, names, sizes, transfer, deletion) runs against the real
// library.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstring>
#include <ctime>
#include <filesystem>

#include "acquisition/imagedevices/DeviceLibraryReplies.h"
#include "acquisition/imagedevices/WiaManager.h"
#include "acquisition/imagedevices/tests/SaneTestConfig.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"

namespace orbenta::testing {
namespace {

std::string SmallJpeg()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 10));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPG"));
    return bytes.toStdString();
}

TEST(GphotoCameraTest, AFolderServedAsACameraTransfersItsPhotosAsTheyAre)
{
    TestApp();
    testing_support::ActivateEnglishGlobTexts();
    UseTestScanners();  // the manager lists scanners too: never the system's
    std::vector<std::string> boxes;
    auto previous = SetMessageDialogProvider([&](const TMessageDlgRequest& Request) {
        boxes.push_back(Request.Text);
        return mrOk;
    });
    testing_support::TTempFolder folder("camera");
    std::filesystem::create_directories(folder.Path() / "DCIM" / "100TEST");
    const std::string jpeg = SmallJpeg();
    folder.WriteFile("DCIM/100TEST/IMG_0001.JPG", jpeg);
    folder.WriteFile("notes.txt", "not an image");
    {
        TWiaManager manager;
        const std::string id = "gphoto2:Directory Browse@disk:" + folder.Path().string();
        ASSERT_TRUE(manager.Connect(nullptr, id)) << (boxes.empty() ? "" : boxes.front());
        EXPECT_TRUE(manager.IsCamera());
        ASSERT_EQ(manager.Info->Items.size(), 1u);
        const TWiaItem photo = manager.Info->Items[0];
        EXPECT_EQ(manager.Info->GetItemName(photo), "IMG_0001.JPG");
        std::string name;
        TDateTime time = 0;
        int32_t format = 0, size = 0;
        GetWiaItemInfo(photo, name, time, format, size);
        EXPECT_EQ(format, WiaFormatJpeg);
        EXPECT_EQ(size, static_cast<int32_t>(jpeg.size()));
        EXPECT_GT(time, EncodeDate(2020, 1, 1));

        TWiaItem found;
        manager.FindItemByName("\\root\\dcim\\100test\\img_0001.jpg", found);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found->FullItemName(), "\\Root\\DCIM\\100TEST\\IMG_0001.JPG");

        bool isJpeg = false;
        int32_t transferred = 0;
        HGLOBAL handle = nullptr;
        ASSERT_TRUE(manager.TransferImage(nullptr, photo, isJpeg, transferred, handle, false, {}));
        EXPECT_TRUE(isJpeg);
        ASSERT_EQ(transferred, static_cast<int32_t>(jpeg.size()));
        {
            TLockedBlock locked(handle);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(locked.Data()), jpeg.size()), jpeg);
        }
        GlobalFree(handle);

        ASSERT_TRUE(manager.Info->DeleteImage(photo));
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "DCIM" / "100TEST" / "IMG_0001.JPG"));
        EXPECT_TRUE(manager.Info->Items.empty());
    }
    EXPECT_TRUE(boxes.empty());
    SetMessageDialogProvider(previous);
}

TEST(GphotoCameraTest, AFileTimeIsTakenInLocalTimeAndOneBeyondTheCalendarIsNone)
{
    std::tm noon{};
    noon.tm_year = 2026 - 1900;
    noon.tm_mon = 11;
    noon.tm_mday = 28;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const std::optional<std::vector<uint16_t>> words = LocalTimeWords(std::mktime(&noon));
    ASSERT_TRUE(words);
    EXPECT_EQ((std::vector<uint16_t>{2026, 12, 1, 28, 12, 0, 0, 0}), *words);
    // Year 67000 would have been cut to 1464 in its word: a plausible date, and a wrong one.
    std::tm far{};
    far.tm_year = 67000 - 1900;
    far.tm_mday = 1;
    far.tm_isdst = -1;
    EXPECT_FALSE(LocalTimeWords(std::mktime(&far)));

    CameraFileInfo info{};
    info.file.fields = static_cast<CameraFileInfoFields>(GP_FILE_INFO_TYPE | GP_FILE_INFO_SIZE);
    std::strcpy(info.file.type, GP_MIME_JPEG);
    info.file.size = uint64_t{1} << 31;  // beyond what an item's size holds
    const TGphotoFileFacts facts = GphotoFileFactsOf(info);
    EXPECT_EQ(TImageFormat::Jpeg, facts.Format);
    EXPECT_FALSE(facts.Size);
    EXPECT_FALSE(facts.Time);
}

}  // namespace
}  // namespace orbenta::testing
