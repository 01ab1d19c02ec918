// The automatic import through the real main window and SANE's real test scanner (enabled only in
// the test's own SANE configuration): the setting gives the window its device manager and
// command, the command connects the configured scanner and opens the auto-capture window, and a
// scan taken there reaches the open patient as a stored image; a scan dropped or not saved stores
// nothing. SANE's own front end (scanimage) judges the scanned size. A camera is a folder that
// libgphoto2's "Directory Browse" driver serves: what its delete modes leave there, the count of its
// pictures and a turned picture stored upright, as djpeg decodes it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QRadioButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/imagedevices/CameraDeviceFolders.h"
#include "acquisition/imagedevices/tests/SaneTestConfig.h"
#include "app/mainwindow/AutoCaptureForm.h"
#include "app/mainwindow/AutoImport.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "app/tests/images/ImageStoreTestSupport.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Format.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;

class AutoImportTest : public window_flow_test::PatientFlowsTest {
protected:
    void SetUp() override
    {
        // Before the database engine starts its threads.
        saneConfig = orbenta::testing::UseTestScanners("Gray", "Color pattern");
        UseResolution(200);  // large enough for the stored image's thumbnails
        PatientFlowsTest::SetUp();
    }

    void UseResolution(int Dpi)
    {
        testing_support::WriteWholeFile((saneConfig / "test.conf").string(),
                                        orbenta::testing::TestScannerOptions("Gray", "Color pattern", Dpi));
    }

    // The settings of the device settings dialog's auto-import page, read at the next start.
    void ConfigureAutoImport()
    {
        {
            const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
            computer->WriteBool("ImportExport", "AutoImportEnabled", true);
            computer->WriteString("ImportExport", "AutoImportDevice", "SANE test scanner");
            computer->WriteString("ImportExport", "AutoImportDeviceID", "sane:test:0");
            computer->UpdateFile();
        }
        RestartProgram();
    }

    // Runs Steps on the auto-capture window once Open (by default the command) has opened it;
    // true when it opened and closed again.
    bool WithCaptureWindow(const std::function<void(TAutoCaptureForm&)>& Steps,
                           const std::function<void()>& Open = {})
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* form = dynamic_cast<TAutoCaptureForm*>(QApplication::activeModalWidget());
            if (form == nullptr || ran) return;
            ran = true;
            poll.stop();
            Steps(*form);
            // A step that failed may have left the window open.
            if (form->isVisible()) form->done(QDialog::Rejected);
        });
        poll.start();
        if (Open)
            Open();
        else
            Item("AutoImportBtn")->trigger();
        const bool closed = ProcessEventsUntil([&] { return ran && QApplication::activeModalWidget() == nullptr; },
                                               std::chrono::seconds(60));
        return ran && closed;
    }

    // scanimage's size of the configured test scanner's scan: "<width>x<height>".
    std::string ScanImageSize()
    {
        const QList<QByteArray> header = orbenta::testing::ScanimagePnm(saneConfig, "test:0").split('\n');
        if (header.size() < 2) return {};
        QByteArray size = header[1];
        for (int i = 1; i < header.size() && size.startsWith('#'); ++i) size = header[i];
        return size.replace(' ', 'x').toStdString();
    }

    std::filesystem::path saneConfig;
};

TEST_F(AutoImportTest, AScanTakenInTheCaptureWindowIsStoredForTheOpenPatient)
{
    StartWindow();
    // Without the setting the window keeps no device manager and offers no command.
    EXPECT_EQ(nullptr, window->Components().AutoImport().Manager());
    EXPECT_FALSE(Item("AutoImportItem")->isVisible());
    EXPECT_FALSE(Item("AutoImportItem")->isEnabled());

    ConfigureAutoImport();
    ASSERT_NE(nullptr, window->Components().AutoImport().Manager());
    const std::string patient = OpenNewPatient("K20");
    ASSERT_TRUE(Item("AutoImportItem")->isEnabled());
    EXPECT_TRUE(Item("AutoImportItem")->isVisible());
    const std::string expectedSize = ScanImageSize();
    ASSERT_FALSE(expectedSize.empty());

    std::string caption, status, count;
    bool saveOffered = false;
    ASSERT_TRUE(WithCaptureWindow([&](TAutoCaptureForm& Form) {
        caption = Form.windowTitle().toStdString();
        EXPECT_TRUE(Form.TakeBtn->isEnabled());
        EXPECT_FALSE(Form.SaveBtn->isEnabled());
        QTest::mouseClick(Form.TakeBtn, Qt::LeftButton);
        saveOffered = Form.SaveBtn->isEnabled() && Form.HasPendingImage();
        status = Form.StatusPanels[0]->text().toStdString();
        count = Form.StatusPanels[2]->text().toStdString();
        QTest::keyClick(&Form, Qt::Key_Return);  // saves
        EXPECT_FALSE(Form.HasPendingImage()) << ::testing::PrintToString(boxes);
        QTest::keyClick(&Form, Qt::Key_Escape);  // nothing pending: closes without asking
    })) << FirstBox();
    EXPECT_EQ(GetLangStr(1429) + " [Noname frontend-tester]", caption);
    EXPECT_TRUE(saveOffered) << FirstBox();
    EXPECT_TRUE(status.starts_with(expectedSize + ", 8bpp, ")) << status << " vs " << expectedSize;
    EXPECT_EQ("1 of 1 images.", count);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    ASSERT_EQ(1, window->PhotoList()->Count());
    EXPECT_EQ(10000, Photo(0)->PocketIndex);

    // Stored, not only listed: the next start finds it with the patient.
    RestartProgram();
    ASSERT_TRUE(window->OpenPatient(patient, false, true, true, true, true, true));
    EXPECT_EQ(1, window->PhotoList()->Count());
}

TEST_F(AutoImportTest, AScanDroppedOrNotSavedOnClosingStoresNothing)
{
    StartWindow();
    ConfigureAutoImport();
    OpenNewPatient("K21");
    ASSERT_TRUE(WithCaptureWindow([&](TAutoCaptureForm& Form) {
        QTest::mouseClick(Form.TakeBtn, Qt::LeftButton);
        ASSERT_TRUE(Form.HasPendingImage()) << FirstBox();
        QTest::keyClick(&Form, Qt::Key_Space);  // drops
        EXPECT_FALSE(Form.HasPendingImage());
        EXPECT_FALSE(Form.SaveBtn->isEnabled());

        QTest::keyClick(&Form, Qt::Key_F8);
        ASSERT_TRUE(Form.HasPendingImage());
        // Closing asks; Cancel keeps the window open with the scan, No gives it up.
        answers = {mrCancel};
        QTest::keyClick(&Form, Qt::Key_Escape);
        EXPECT_TRUE(Form.isVisible());
        EXPECT_TRUE(Form.HasPendingImage());
        answers = {mrNo};
        QTest::keyClick(&Form, Qt::Key_Escape);
    })) << FirstBox();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(GetLangStr(1431), boxes[0]);
    EXPECT_EQ(GetLangStr(1431), boxes[1]);
    EXPECT_EQ(0, window->PhotoList()->Count());
}

// The configured device connecting opens the window as the command does; another device does not.
TEST_F(AutoImportTest, TheConfiguredDeviceConnectingOpensTheCaptureWindow)
{
    StartWindow();
    ConfigureAutoImport();
    OpenNewPatient("K23");
    TWiaManager* manager = window->Components().AutoImport().Manager();
    ASSERT_NE(nullptr, manager);
    ASSERT_TRUE(manager->OnDeviceConnected);
    // The device service raises the event as a device appears.
    manager->OnDeviceConnected(manager, "sane:test:1", "Noname frontend-tester");
    QTest::qWait(200);
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
    std::string device;
    EXPECT_TRUE(WithCaptureWindow(
        [&](TAutoCaptureForm& Form) {
            device = manager->Info->DeviceID;
            Form.close();
        },
        [&] { manager->OnDeviceConnected(manager, "sane:test:0", "Noname frontend-tester"); }))
        << FirstBox();
    EXPECT_EQ("sane:test:0", device);
    EXPECT_FALSE(manager->Info->Connected()) << "disconnected after the window";
}

// A scan too small for the store's thumbnails cannot be stored: the store asks to retry, and
// after giving up there the scan stays in the window until the user drops it.
TEST_F(AutoImportTest, AScanThatCannotBeStoredIsRetriedOnRequestAndStaysUntilDropped)
{
    UseResolution(25);
    StartWindow();
    ConfigureAutoImport();
    OpenNewPatient("K22");
    boxes.clear();
    answers = {mrYes, mrNo};
    ASSERT_TRUE(WithCaptureWindow([&](TAutoCaptureForm& Form) {
        QTest::keyClick(&Form, Qt::Key_F8);
        ASSERT_TRUE(Form.HasPendingImage()) << FirstBox();
        QTest::keyClick(&Form, Qt::Key_Return);
        EXPECT_TRUE(Form.HasPendingImage());
        EXPECT_TRUE(Form.SaveBtn->isEnabled());
        QTest::keyClick(&Form, Qt::Key_Space);
        EXPECT_FALSE(Form.HasPendingImage());
        QTest::keyClick(&Form, Qt::Key_Escape);
    })) << FirstBox();
    ASSERT_EQ(2u, boxes.size()) << FirstBox();
    for (const std::string& box : boxes) EXPECT_TRUE(box.ends_with(GetLangStr(1432))) << box;
    EXPECT_EQ(0, window->PhotoList()->Count());
}

// A camera (libgphoto2's "Directory Browse" serving a folder of the test's) in the delete mode
// "Enabled": a picture the store cannot take stays in the camera and in the window, whatever the
// retry question got; a stored one is deleted in the camera.
// The image import reaches a camera's folders through the window's start-up; a camera served
// from a folder by libgphoto2's "Directory Browse" driver stands for a real one (in this program
// for the camera library's leak suppressions).
TEST_F(AutoImportTest, TheFoldersOfCamerasAreOpenForTheImportWhileTheWindowRuns)
{
    testing_support::TTempFolder card("windowcamera");
    std::filesystem::create_directories(card.Path() / "DCIM");
    card.WriteFile("DCIM/IMG_0001.JPG", "\xFF\xD8\xFF\xE0 a camera's picture");
    const std::string path = CameraFolderPath("gphoto2:Directory Browse@disk:" + card.Path().string(), "/DCIM");
    EXPECT_EQ(nullptr, OpenDeviceFolder(path)) << "no window, no camera folders";
    StartWindow();
    const std::unique_ptr<IDeviceFolder> folder = OpenDeviceFolder(path);
    ASSERT_NE(nullptr, folder);
    const std::vector<TDeviceFileInfo> pictures = LoadDeviceFolderItems(*folder, false, {});
    ASSERT_EQ(1u, pictures.size());
    EXPECT_EQ("IMG_0001.JPG", pictures[0].Name);
    StopWindow();
    EXPECT_EQ(nullptr, OpenDeviceFolder(path));
}

TEST_F(AutoImportTest, ACameraPictureIsDeletedInTheCameraOnlyOnceItIsStored)
{
    testing_support::TTempFolder camera("camera");
    const std::filesystem::path pictures = camera.Path() / "DCIM" / "100TEST";
    std::filesystem::create_directories(pictures);
    const auto jpeg = [&](const char* Name, const char* Size) {
        const auto made = testing_support::RunToolCapture(
            {"convert", "-size", Size, "gradient:black-white", "-quality", "90", (pictures / Name).string()});
        EXPECT_EQ(0, made.ExitCode) << made.Output;
        return pictures / Name;
    };
    // Too small for the store's thumbnails.
    const std::filesystem::path tiny = jpeg("IMG_0001.JPG", "8x6");
    const std::filesystem::path photo = jpeg("IMG_0002.JPG", "320x240");
    StartWindow();
    {
        const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
        computer->WriteBool("ImportExport", "AutoImportEnabled", true);
        computer->WriteString("ImportExport", "AutoImportDevice", "Camera");
        computer->WriteString("ImportExport", "AutoImportDeviceID",
                              "gphoto2:Directory Browse@disk:" + camera.Path().string());
        computer->UpdateFile();
    }
    RestartProgram();
    OpenNewPatient("K24");
    boxes.clear();
    ASSERT_TRUE(WithCaptureWindow([&](TAutoCaptureForm& Form) {
        ASSERT_TRUE(Form.AutoDeleteButtons[1]->isChecked());
        Form.ItemCreated("\\Root\\DCIM\\100TEST\\IMG_0001.JPG");
        ASSERT_TRUE(Form.HasPendingImage()) << FirstBox();
        answers = {mrNo};
        QTest::keyClick(&Form, Qt::Key_Return);
        EXPECT_TRUE(Form.HasPendingImage());
        EXPECT_TRUE(std::filesystem::exists(tiny)) << "deleted in the camera, not stored";
        // The next picture waits for the one not stored; the store is asked again.
        answers = {mrNo};
        Form.ItemCreated("\\Root\\DCIM\\100TEST\\IMG_0002.JPG");
        EXPECT_TRUE(std::filesystem::exists(tiny));
        EXPECT_TRUE(std::filesystem::exists(photo));
        // Closing without saving gives the window's picture up; the camera keeps it.
        answers = {mrNo};
        QTest::keyClick(&Form, Qt::Key_Escape);
    })) << FirstBox();
    EXPECT_TRUE(std::filesystem::exists(tiny));
    EXPECT_EQ(0, window->PhotoList()->Count());

    ASSERT_TRUE(WithCaptureWindow([&](TAutoCaptureForm& Form) {
        Form.ItemCreated("\\Root\\DCIM\\100TEST\\IMG_0002.JPG");
        ASSERT_TRUE(Form.HasPendingImage()) << FirstBox();
        QTest::keyClick(&Form, Qt::Key_Return);
        EXPECT_FALSE(Form.HasPendingImage()) << FirstBox();
        QTest::keyClick(&Form, Qt::Key_Escape);
    })) << FirstBox();
    EXPECT_EQ(1, window->PhotoList()->Count());
    EXPECT_FALSE(std::filesystem::exists(photo)) << "stored, then deleted in the camera";
    EXPECT_TRUE(std::filesystem::exists(tiny));
}

// A camera of libgphoto2's "Directory Browse" driver on a folder of the test's, with the JPEG
// pictures Names (ImageMagick's, 320 x 240) in DCIM/100TEST; the auto-import settings name it.
class AutoCaptureCameraTest : public AutoImportTest {
protected:
    std::filesystem::path Pictures() const { return camera.Path() / "DCIM" / "100TEST"; }
    std::filesystem::path MakePicture(const std::string& Name)
    {
        std::filesystem::create_directories(Pictures());
        const auto made = testing_support::RunToolCapture(
            {"convert", "-size", "320x240", "gradient:black-white", "-quality", "90", (Pictures() / Name).string()});
        EXPECT_EQ(0, made.ExitCode) << made.Output;
        return Pictures() / Name;
    }
    static std::string ItemName(const std::string& Name) { return "\\Root\\DCIM\\100TEST\\" + Name; }
    void ConfigureCamera()
    {
        {
            const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
            computer->WriteBool("ImportExport", "AutoImportEnabled", true);
            computer->WriteString("ImportExport", "AutoImportDevice", "Camera");
            computer->WriteString("ImportExport", "AutoImportDeviceID", "gphoto2:Directory Browse@disk:" + camera.Path().string());
            computer->UpdateFile();
        }
        RestartProgram();
    }
    int32_t StoredDeleteMode()
    {
        return ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER)->ReadInteger("ImportExport", "AutoImportDeleteMode", -1);
    }

    testing_support::TTempFolder camera{"autocapture"};
};

// Each delete mode with each way a picture leaves the window: a stored one and one the user drops
// are deleted in the camera in "Enabled", after a Yes in "Ask before", never in "Disabled"; the
// mode chosen is the user's setting at once.
TEST_F(AutoCaptureCameraTest, TheDeleteModeDecidesWhatTheCameraKeeps)
{
    struct Case {
        int Mode;
        Qt::Key Key;  // Enter saves, Space drops
        TModalResult Answer;  // to "Delete image in camera?" (mode 2 only)
        bool KeptInCamera;
    };
    const Case cases[] = {
        {0, Qt::Key_Return, mrNone, true}, {0, Qt::Key_Space, mrNone, true},
        {1, Qt::Key_Return, mrNone, false}, {1, Qt::Key_Space, mrNone, false},
        {2, Qt::Key_Return, mrYes, false}, {2, Qt::Key_Return, mrNo, true},
        {2, Qt::Key_Space, mrYes, false}, {2, Qt::Key_Space, mrNo, true},
    };
    std::vector<std::filesystem::path> files;
    for (size_t i = 0; i < std::size(cases); ++i) files.push_back(MakePicture(Format("IMG_%.4d.JPG", int(i + 1))));
    StartWindow();
    ConfigureCamera();
    OpenNewPatient("K30");
    int stored = 0;
    ASSERT_TRUE(WithCaptureWindow([&](TAutoCaptureForm& Form) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(files[i].filename().string());
            QTest::mouseClick(Form.AutoDeleteButtons[c.Mode], Qt::LeftButton);
            EXPECT_EQ(c.Mode, StoredDeleteMode());
            Form.ItemCreated(ItemName(files[i].filename().string()));
            ASSERT_TRUE(Form.HasPendingImage()) << FirstBox();
            boxes.clear();
            if (c.Answer != mrNone) answers = {c.Answer};
            QTest::keyClick(&Form, c.Key);
            EXPECT_FALSE(Form.HasPendingImage());
            EXPECT_EQ(c.KeptInCamera, std::filesystem::exists(files[i]));
            EXPECT_EQ(c.Mode == 2 ? std::vector<std::string>{GetLangStr(1430)} : std::vector<std::string>{}, boxes);
            if (c.Key == Qt::Key_Return) ++stored;
        }
        QTest::keyClick(&Form, Qt::Key_Escape);
    })) << FirstBox();
    EXPECT_EQ(stored, window->PhotoList()->Count());
    // The next window starts in the mode chosen last.
    ASSERT_TRUE(WithCaptureWindow([&](TAutoCaptureForm& Form) { EXPECT_TRUE(Form.AutoDeleteButtons[2]->isChecked()); }));
}

// With 12 pictures the count reads "12 images." until one is taken over, then its place.
TEST_F(AutoCaptureCameraTest, TheCountPanelNamesThePictureAmongTheCamerasPictures)
{
    for (int i = 1; i <= 12; ++i) MakePicture(Format("IMG_%.4d.JPG", i));
    StartWindow();
    ConfigureCamera();
    OpenNewPatient("K31");
    std::string before, after, afterDrop;
    ASSERT_TRUE(WithCaptureWindow([&](TAutoCaptureForm& Form) {
        before = Form.StatusPanels[2]->text().toStdString();
        QTest::mouseClick(Form.AutoDeleteButtons[0], Qt::LeftButton);
        Form.ItemCreated(ItemName("IMG_0003.JPG"));
        after = Form.StatusPanels[2]->text().toStdString();
        QTest::keyClick(&Form, Qt::Key_Space);
        afterDrop = Form.StatusPanels[2]->text().toStdString();
    })) << FirstBox();
    EXPECT_EQ("12 images.", before);
    EXPECT_EQ("3 of 12 images.", after);
    EXPECT_EQ("12 images.", afterDrop);
}

// A camera picture taken turned (Exif orientation 6: the top on the right) is stored upright, as
// djpeg decodes the stored file.
TEST_F(AutoCaptureCameraTest, ATurnedPictureIsStoredUpright)
{
    const std::filesystem::path file = MakePicture("IMG_0001.JPG");
    testing_support::WriteWholeFile(file.string(), imagetest::JpegWithOrientation(testing_support::ReadWholeFile(file), 6));
    StartWindow();
    ConfigureCamera();
    OpenNewPatient("K32");
    std::string status;
    ASSERT_TRUE(WithCaptureWindow([&](TAutoCaptureForm& Form) {
        QTest::mouseClick(Form.AutoDeleteButtons[0], Qt::LeftButton);
        Form.ItemCreated(ItemName("IMG_0001.JPG"));
        status = Form.StatusPanels[0]->text().toStdString();
        QTest::keyClick(&Form, Qt::Key_Return);
    })) << FirstBox();
    EXPECT_TRUE(status.starts_with("240x320, 8bpp, ")) << status;
    ASSERT_EQ(1, window->PhotoList()->Count());
    int32_t kind = 0;
    const orbenta::testing::TPnm stored = Djpeg(StoredBytes(*Photo(0), kind));
    EXPECT_EQ(240, stored.Width);
    EXPECT_EQ(320, stored.Height);
}

}  // namespace
}  // namespace orbenta
