// A camera's folder as the image import reaches it: libgphoto2's "Directory Browse" driver serves
// a folder of the test's as a camera, and the real library lists its pictures with name, date and
// size, hands one over through a private temporary file that is gone afterwards, and deletes
// another on the "camera"; a file of no bytes is no picture.
#include "acquisition/imagedevices/CameraDeviceFolders.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "foundation/system/SystemQueries.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta::testing {
namespace {

namespace fs = std::filesystem;

std::string EncodedPicture(const char* Format, QRgb Colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Colour);
    for (int y = 0; y < 3; ++y)  // a quarter that tells the rows' order
        for (int x = 0; x < 4; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, Format));
    return bytes.toStdString();
}

// The local time of a file's modification time, to the second.
TDateTime ModifiedLocal(const fs::path& File)
{
    struct stat st {};
    EXPECT_EQ(0, ::stat(File.c_str(), &st));
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    return EncodeDateTime(static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                          static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_hour),
                          static_cast<uint16_t>(local.tm_min), static_cast<uint16_t>(local.tm_sec), 0);
}

class CameraDeviceFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // The private temporary folder lies in the test's own cache folder.
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((home.Path() / "cache").string()));
        fs::create_directories(card.Path() / "DCIM" / "100TEST");
        jpeg = EncodedPicture("JPG", qRgb(200, 40, 10));
        card.WriteFile("DCIM/100TEST/IMG_0001.JPG", jpeg);
        card.WriteFile("DCIM/100TEST/IMG_0002.PNG", EncodedPicture("PNG", qRgb(10, 200, 40)));
        card.WriteFile("DCIM/100TEST/EMPTY.JPG", "");
        card.WriteFile("DCIM/100TEST/MVI_0003.AVI", "a film");
        // A time the test knows, in the past.
        fs::last_write_time(card.Path() / "DCIM/100TEST/IMG_0001.JPG",
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
        registration = RegisterDeviceFolderSource(std::make_shared<TCameraDeviceFolderSource>());
    }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    std::string DeviceId() const { return "gphoto2:Directory Browse@disk:" + card.Path().string(); }
    std::string PicturesPath() const { return CameraFolderPath(DeviceId(), "/DCIM/100TEST"); }

    static const TDeviceFileInfo* Named(const std::vector<TDeviceFileInfo>& Files, const std::string& Name)
    {
        for (const TDeviceFileInfo& file : Files)
            if (file.Name == Name) return &file;
        return nullptr;
    }

    testing_support::TTempFolder card{"camera"};
    testing_support::TTempFolder home{"camerahome"};
    std::string jpeg;
    std::unique_ptr<TDeviceFolderRegistration> registration;
};

TEST_F(CameraDeviceFoldersTest, ListsThePicturesWithNameDateAndSize)
{
    const std::unique_ptr<IDeviceFolder> folder = OpenDeviceFolder(PicturesPath());
    ASSERT_NE(nullptr, folder);
    std::vector<std::string> status;
    const std::vector<TDeviceFileInfo> pictures =
        LoadDeviceFolderItems(*folder, false, [&](const std::string& Text) { status.push_back(Text); });
    ASSERT_EQ(3u, pictures.size()) << "the film is no picture";
    const TDeviceFileInfo* first = Named(pictures, "IMG_0001.JPG");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("IMG_0001.JPG", first->Key);
    EXPECT_EQ(static_cast<int64_t>(jpeg.size()), first->Size);
    EXPECT_NEAR(ModifiedLocal(card.Path() / "DCIM/100TEST/IMG_0001.JPG"), first->Date, 1.0 / 86400);
    ASSERT_NE(nullptr, Named(pictures, "EMPTY.JPG"));
    EXPECT_EQ(0, Named(pictures, "EMPTY.JPG")->Size);
    ASSERT_NE(nullptr, Named(pictures, "IMG_0002.PNG"));

    // The user sees the work start and the count grow as the device answers.
    ASSERT_GE(status.size(), 3u);
    EXPECT_EQ("Initizaling file enumeration", status[0]);
    EXPECT_EQ("Start loading list of files (this can take a while)", status[1]);
    EXPECT_EQ("Loaded info of 4 files", status.back());

    const std::vector<TDeviceFileInfo> everything = LoadDeviceFolderItems(*folder, true, {});
    EXPECT_EQ(4u, everything.size());
    EXPECT_NE(nullptr, Named(everything, "MVI_0003.AVI"));
}

TEST_F(CameraDeviceFoldersTest, APictureIsReadThroughAPrivateTemporaryFileThatIsGoneAfterwards)
{
    const std::unique_ptr<IDeviceFolder> folder = OpenDeviceFolder(PicturesPath());
    ASSERT_NE(nullptr, folder);
    const std::vector<TDeviceFileInfo> pictures = LoadDeviceFolderItems(*folder, false, {});
    const TDeviceFileInfo* first = Named(pictures, "IMG_0001.JPG");
    ASSERT_NE(nullptr, first);

    std::string copy;
    QImage read;
    ASSERT_TRUE(ReadDeviceFileThroughTemp(*folder, *first, [&](const std::string& TempFile) {
        copy = TempFile;
        struct stat st {};
        ASSERT_EQ(0, ::lstat(TempFile.c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(0600u, st.st_mode & 0777u) << "nobody else reads the patient's picture";
        EXPECT_EQ("jpg", GetImageFileExtension(TempFile)) << "by its content";
        read.load(QString::fromStdString(TempFile));
    }));
    EXPECT_EQ(fs::path(GetTempDir()) / "IMG_0001.JPG", fs::path(copy));
    EXPECT_FALSE(fs::exists(copy));
    ASSERT_EQ(QSize(8, 6), read.size());
    EXPECT_GT(qBlue(read.pixel(0, 0)), 150) << "the picture as the camera holds it";
    EXPECT_GT(qRed(read.pixel(7, 5)), 150);

    // A reader that fails leaves no copy behind either.
    EXPECT_THROW(ReadDeviceFileThroughTemp(*folder, *first,
                                           [](const std::string&) { throw std::runtime_error("damaged"); }),
                 std::runtime_error);
    EXPECT_FALSE(fs::exists(copy));

    // A file of no bytes is no picture: nothing is read.
    bool called = false;
    EXPECT_FALSE(ReadDeviceFileThroughTemp(*folder, *Named(pictures, "EMPTY.JPG"),
                                           [&](const std::string&) { called = true; }));
    EXPECT_FALSE(called);
    // ... also when the listing did not say so.
    TDeviceFileInfo unsized = *Named(pictures, "EMPTY.JPG");
    unsized.Size = -1;
    EXPECT_FALSE(ReadDeviceFileThroughTemp(*folder, unsized, [&](const std::string&) { called = true; }));
    EXPECT_FALSE(called);
}

TEST_F(CameraDeviceFoldersTest, APictureIsDeletedOnTheCameraWithoutAQuestion)
{
    const std::unique_ptr<IDeviceFolder> folder = OpenDeviceFolder(PicturesPath());
    ASSERT_NE(nullptr, folder);
    const std::vector<TDeviceFileInfo> pictures = LoadDeviceFolderItems(*folder, false, {});
    const TDeviceFileInfo* second = Named(pictures, "IMG_0002.PNG");
    ASSERT_NE(nullptr, second);
    ASSERT_TRUE(folder->DeleteFile(*second));
    EXPECT_FALSE(fs::exists(card.Path() / "DCIM/100TEST/IMG_0002.PNG"));
    EXPECT_TRUE(fs::exists(card.Path() / "DCIM/100TEST/IMG_0001.JPG"));
    const std::vector<TDeviceFileInfo> left = LoadDeviceFolderItems(*folder, false, {});
    EXPECT_EQ(2u, left.size());
    EXPECT_EQ(nullptr, Named(left, "IMG_0002.PNG"));
    EXPECT_FALSE(folder->DeleteFile(*second)) << "gone already";
}

TEST_F(CameraDeviceFoldersTest, TheCamerasFoldersAreOfferedAndAFolderThatIsGoneIsReported)
{
    const std::vector<TDeviceFolderEntry> top = DeviceSubFolders(CameraFolderPath(DeviceId(), "/"));
    ASSERT_EQ(1u, top.size());
    EXPECT_EQ("DCIM", top[0].Caption);
    const std::vector<TDeviceFolderEntry> inner = DeviceSubFolders(top[0].Path);
    ASSERT_EQ(1u, inner.size());
    EXPECT_EQ("100TEST", inner[0].Caption);
    EXPECT_EQ(PicturesPath(), inner[0].Path);

    try {
        OpenDeviceFolder(CameraFolderPath(DeviceId(), "/DCIM/999GONE"));
        ADD_FAILURE() << "a folder that is not on the camera opened";
    } catch (const Exception& error) {
        EXPECT_EQ("Error parsing path: the camera has no folder /DCIM/999GONE", error.Message);
    }
    // Paths of the file system are no device folders.
    EXPECT_EQ(nullptr, OpenDeviceFolder(card.Path().string()));
}

}  // namespace
}  // namespace orbenta::testing
