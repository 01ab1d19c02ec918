// Importing image files as a new user meets it on the real main window with a real embedded
// database: the types the dialog offers first, the date an image takes, what a new image's
// properties show, and a photo whose Exif turn cannot be done without loss. ImageMagick, dcmtk and
// isql-fb make the files and judge what was stored.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "app/images/ImageFileImport.h"
#include "app/tests/images/ImageStoreTestSupport.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "imaging/codecs/DibCompression.h"
#include "model/ui/ImagePropertiesSqlDlg.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;
namespace fs = std::filesystem;

class ImageImportFlowTest : public window_flow_test::PatientFlowsTest {
protected:
    void OpenPatient()
    {
        auto anna = NewPatient("K12", "Anna", "Berg");
        ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0)) << FirstBox();
    }
    // Sets the file's modification time (local time) as a device or a copy left it.
    static void SetFileTime(const std::string& File, const char* LocalTime)
    {
        const auto result = testing_support::RunToolCapture({"touch", "-m", "-d", LocalTime, File});
        ASSERT_EQ(0, result.ExitCode) << result.Output;
    }
    // The created time the database holds for the patient's only image (the window stops).
    std::string StoredCreatedTime()
    {
        const std::string patient = UnpadIdKey(window->CurrentPatient().PatientID);
        const std::vector<std::string> rows = Rows("select CREATEDTIME from IMAGE where PATIENTID = " + patient + ";");
        return rows.size() == 1 ? rows.front() : "rows: " + std::to_string(rows.size());
    }
};

// The single-file import keeps to the root folder of the practice's root folder settings: a file
// outside it is refused by the dialog, one inside is imported.
TEST_F(ImageImportFlowTest, TheImportDialogKeepsToTheRootFolderOfTheSettings)
{
    StartWindow();
    OpenPatient();
    const std::string root = temp.PathOf("xrays");
    fs::create_directories(root);
    const std::string inside = MakeBitmap(root + "/scan.bmp");
    const std::string outside = MakeBitmap(temp.PathOf("elsewhere.bmp"));
    {
        const std::unique_ptr<TCustomIniFile> roots = settings->OpenDbIni("rootfolders", GROUP_ROOTFOLDERS);
        roots->WriteString("rootfolders", "xrayimport", root);
        roots->UpdateFile();
    }
    // Chooses File in the import's dialog; whether the dialog stayed open.
    const auto choose = [&](const std::string& File) {
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(File));
            static_cast<QDialog*>(dialog)->accept();
            stayedOpen = dialog->isVisible();
            if (stayedOpen) static_cast<QDialog*>(dialog)->reject();
        });
        std::string start;
        ImportXrayImageFile(window->ImageHost(), start, "");
        return stayedOpen;
    };
    EXPECT_TRUE(choose(outside));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(outside + "\r\n\r\n" + GetLangStr(2059), boxes.front());
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_FALSE(choose(inside));
    EXPECT_EQ(1, window->PhotoList()->Count()) << FirstBox();
}

TEST_F(ImageImportFlowTest, TheImportDialogOffersEveryReadableTypeUntilTheUserPicksOne)
{
    StartWindow();
    OpenPatient();
    std::string filter;
    QTimer::singleShot(0, [&filter] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        filter = dialog->selectedNameFilter().toStdString();
        static_cast<QDialog*>(dialog)->reject();
    });
    std::string start;
    ImportXrayImageFile(window->ImageHost(), start, "");
    EXPECT_EQ(0u, filter.find("Known file types (*.bmp *.jpg *.jpeg *.jif *.tif *.pic *.dcm *.dic *.png *.xyz)")) << filter;
}

// A DICOM file carries dates of its own: the image keeps the time the file names for its content,
// not the time the file was written to the folder.
TEST_F(ImageImportFlowTest, ADicomFileIsDatedByTheImageTimeItNamesNotByTheFile)
{
    StartWindow();
    OpenPatient();
    const std::string bmp = MakeFile("p24.bmp", {"convert", "-size", "40x30", "gradient:black-white", "-type",
                                                 "TrueColor", "BMP3:" + temp.PathOf("p24.bmp")});
    const std::string dicom =
        MakeFile("p.dcm", {"img2dcm", "-i", "BMP", "-k", "StudyDate=20190307", "-k", "StudyTime=081500", "-k",
                           "AcquisitionDate=20190308", "-k", "AcquisitionTime=091500", "-k", "ContentDate=20190309",
                           "-k", "ContentTime=101500", bmp, temp.PathOf("p.dcm")});
    SetFileTime(dicom, "2021-05-04 10:11:12");
    Import(dicom);
    ASSERT_EQ(1, window->PhotoList()->Count());
    EXPECT_NEAR(EncodeDateTime(2019, 3, 9, 10, 15, 0, 0), Photo(0)->CreatedTime, 1.0 / 86400);
    const std::string stored = StoredCreatedTime();
    EXPECT_EQ(0u, stored.find("2019-03-09 10:15:00")) << stored;
}

// A new image was never changed, and this database keeps no image tables: its properties show no
// change date and no image database, as they do once it is read back.
TEST_F(ImageImportFlowTest, ANewImagesPropertiesShowNoChangeDateAndNoImageDatabase)
{
    StartWindow();
    OpenPatient();
    const std::string jpeg =
        MakeFile("p.jpg", {"convert", "-size", "40x30", "gradient:black-white", temp.PathOf("p.jpg")});
    Import(jpeg);
    for (const bool readBack : {false, true}) {
        SCOPED_TRACE(readBack ? "read back" : "new");
        if (readBack) {
            const std::string id = window->CurrentPatient().PatientID;
            window->ClosePatient(false);
            ASSERT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
        }
        ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
        std::vector<std::string> shown;
        QTimer::singleShot(0, [&shown] {
            auto* form = dynamic_cast<TImagePropertiesForm*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, form);
            for (QLineEdit* edit : {form->CreatedDateEdit, form->ChangedDateEdit, form->PhotoDbEdit})
                shown.push_back(edit->text().toStdString());
            form->CancelBtn->click();
        });
        Item("PhotoPropItem")->trigger();
        ASSERT_EQ(3u, shown.size());
        EXPECT_NE("", shown[0]);
        EXPECT_EQ("", shown[1]) << "never changed";
        EXPECT_EQ("-", shown[2]);
    }
}

// A photo whose size is no whole number of JPEG blocks cannot be turned without loss: the box says
// so, and the photo is stored upright, as ImageMagick shows the file.
TEST_F(ImageImportFlowTest, APhotoWhoseExifTurnFailsIsStoredUprightAfterSayingWhy)
{
    StartWindow();
    OpenPatient();
    HGLOBAL source = imagetest::ColourDib(60, 44);
    size_t size = 0;
    HGLOBAL jpeg = CompressDibToJpeg(source, 95, size, 1);
    const std::string photo =
        temp.WriteFile("photo.jpg", imagetest::JpegWithOrientation(imagetest::BlockBytes(jpeg, size), 6));
    GlobalFree(jpeg);
    GlobalFree(source);
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> upright =
        imagetest::ImageMagickUprightPixels(photo, temp.PathOf("upright.ppm"), width, height);
    ASSERT_EQ(std::make_pair(44, 60), std::make_pair(width, height));

    Import(photo);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(0u, boxes.back().find("Exif: Error rotating JPEG image.\r\n\r\n" + photo + "\r\n\r\n")) << boxes.back();
    EXPECT_NE(std::string::npos, boxes.back().find("orientation (6) without loss")) << boxes.back();
    EXPECT_EQ(std::make_pair(44, 60), ShownSize());
    HGLOBAL shown = window->CompareArea()->CurrentWindow()->GetOrgDibHandle();
    EXPECT_GE(6, imagetest::MaxDifference(upright, imagetest::DibPixels(shown)));
}

// A file taken from the direct-import folder is dated by the file, as an imported one is.
TEST_F(ImageImportFlowTest, AFileOfTheDirectImportFolderIsDatedByTheFile)
{
    StartWindow();
    QTimer::singleShot(0, [] { static_cast<QDialog*>(QApplication::activeModalWidget())->accept(); });
    Item("ImportFilesSetPathItem")->trigger();
    Item("ImportFilesAutomaticItem")->trigger();
    const std::string folder = temp.PathOf("data") + "/Orbenta/DirectImport";
    const std::string scan = MakeFile("scan.bmp", {"convert", "-size", "40x30", "gradient:black-white", "-type",
                                                   "Grayscale", "BMP3:" + temp.PathOf("scan.bmp")});
    SetFileTime(scan, "2022-11-12 13:14:15");
    fs::rename(scan, folder + "/scan.bmp");
    OpenPatient();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == 1; }, std::chrono::seconds(20)))
        << FirstBox();
    EXPECT_NEAR(EncodeDateTime(2022, 11, 12, 13, 14, 15, 0), Photo(0)->CreatedTime, 1.0 / 86400);
    const std::string stored = StoredCreatedTime();
    EXPECT_EQ(0u, stored.find("2022-11-12 13:14:15")) << stored;
}

}  // namespace
}  // namespace orbenta
