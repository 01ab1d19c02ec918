// The Vatech package in the installed program on a real embedded database: the device dialog
// lists its three drivers. The VSP scanner in demo mode, added there, gives a fresh installation
// its first image from the X-ray input form (the demo's picture, upright, 25 micrometres, its
// text at the top left) and a buffered image downloaded from the scanner's list (50 micrometres,
// the list's time). The acquisition program driver runs the installation's stand-in program,
// which writes a BMP with its tag file and a CT series: the picture is stored at the tag file's
// size, the series as a CT recording of the patient. Without the scanner library the driver says
// which library is missing and offers no scan.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/mainwindow/CtViewPage.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/tests/TestSupport.h"

namespace orbenta::window_flow_test {
namespace {

using VatechWorkstationTest = InstalledDriverTest;

const char* const kVsp = "Vatech VSP Scanner (ObDrvAcqVatech.so)";

std::vector<std::string> ListedXrayDrivers(TConfigDevForm& Form)
{
    std::vector<std::string> names;
    for (int i = 0; i < Form.XrayDriversLb->count(); ++i) names.push_back(Form.XrayDriversLb->item(i)->text().toStdString());
    return names;
}

TEST_F(VatechWorkstationTest, TheDemoScannerGivesAFreshInstallationItsFirstImageAndABufferedOne)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqVatech.so"));
    StartWindow();
    std::vector<std::string> listed;
    ASSERT_TRUE(WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); },
                                              [&](TConfigDevForm& Form) { listed = ListedXrayDrivers(Form); }, "CancelBtn"));
    for (const char* name : {"Vatech device (ObDrvAcqVatech.so)", kVsp, "TriDent I-View Gold sensor (VADAV SDK) (ObDrvAcqVatech.so)"})
        EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), name)) << name;

    AddConfiguration(kVsp, "VatechVspDeviceCfgDlg", [](QDialog& Dialog) {
        auto* demo = Dialog.findChild<QCheckBox*>("DemoModeCk");
        ASSERT_NE(nullptr, demo);
        EXPECT_EQ("Demo mode", demo->text().toStdString());
        demo->setChecked(true);
    });
    {
        const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
        ASSERT_EQ(1u, stored.size()) << FirstBox();
        EXPECT_EQ("VspScanner", stored[0]->GetDriverID());
        EXPECT_TRUE(stored[0]->Values()->GetBoolean("DemoMode", false));
    }

    OpenNewPatient("VSP-1");
    // The demo scans a plate by itself once it is opened; its dialog closes after the image.
    AcquireOneImage("Vatech VSP Scanner");
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();

    // The second time, the buffered image 1 is downloaded from the scanner's list.
    QTimer drive;
    bool listShown = false;
    bool downloaded = false;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        if (QWidget* cached = ModalNamed("VspCachedImagesForm")) {
            auto* list = cached->findChild<QTreeWidget*>("ImagesList");
            if (!list->isVisible() || list->topLevelItemCount() == 0 || downloaded) return;
            downloaded = true;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0) == "1") list->setCurrentItem(list->topLevelItem(i));
            ASSERT_NE(nullptr, list->currentItem());
            EXPECT_EQ("HR", list->currentItem()->text(2).toStdString());
            EXPECT_EQ("size 2", list->currentItem()->text(3).toStdString());
            cached->findChild<QPushButton*>("DownloadBtn")->click();
            cached->findChild<QPushButton*>("CloseBtn")->click();
        } else if (QWidget* dialog = ModalNamed("VspScannerAcqForm"); dialog != nullptr && !listShown) {
            // Once the scanner reports its progress it is open and its list can be asked for.
            if (!dialog->findChild<QLabel*>("StatusPanel")->text().contains('%')) return;
            // The list opens modally: clicked once this handler has returned.
            QToolButton* buffer = dialog->findChild<QToolButton*>("ImagesBufferBtn");
            QTimer::singleShot(0, buffer, [buffer] { buffer->click(); });
            listShown = true;
        }
    });
    drive.start(50);
    AcquireOneImage("Vatech VSP Scanner");
    drive.stop();
    EXPECT_TRUE(downloaded);
    ASSERT_EQ(2, window->PhotoList()->Count()) << FirstBox();

    // The demo's picture read back by djpeg: 1020 x 1220, inverted: white with dark text at the
    // top left.
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
    const orbenta::testing::TPnm picture = Djpeg(bytes);
    ASSERT_EQ(1020, picture.Width);
    ASSERT_EQ(1220, picture.Height);
    const auto darkIn = [&](int Top) {
        int dark = 0;
        for (int y = Top; y < Top + 60; ++y)
            for (int x = 0; x < 400; ++x) dark += picture.At(x, y, 0) < 200 ? 1 : 0;
        return dark;
    };
    EXPECT_GT(darkIn(0), 50) << "the text stands at the top left; bottom left: " << darkIn(1220 - 60)
                             << ", centre " << picture.At(510, 610, 0) << ", corner " << picture.At(0, 0, 0);
    EXPECT_GT(picture.At(1000, 1200, 0), 240);
    EXPECT_GT(picture.At(1000, 10, 0), 240);
    EXPECT_GT(picture.At(10, 1200, 0), 240);
    // isql-fb (the program lets the database go for it): the scan at 25 micrometres taken now, the buffered one at 50 with the list's time
    // (the demo lists it a day after its start).
    const std::vector<std::string> rows =
        Rows("select XMUPERD || ' ' || cast(CREATEDTIME as date) from IMAGE order by IMAGEID;");
    ASSERT_EQ(2u, rows.size());
    const std::string today = FormatDateTime("yyyy-mm-dd", Now());
    const std::string tomorrow = FormatDateTime("yyyy-mm-dd", Now() + 1);
    EXPECT_EQ(0u, rows[0].find("25")) << rows[0];
    EXPECT_NE(std::string::npos, rows[0].find(today)) << rows[0];
    EXPECT_EQ(0u, rows[1].find("50")) << rows[1];
    EXPECT_NE(std::string::npos, rows[1].find(tomorrow)) << rows[1];
}

TEST_F(VatechWorkstationTest, WithoutTheScannerLibraryTheDriverNamesItAndOffersNoScan)
{
    if (Delegated()) return;
    fs::remove_all(ProgramLibraryFolder() + "/vendor/vsp");
    StartWindow();
    AddConfiguration(kVsp, "VatechVspDeviceCfgDlg", [](QDialog&) {});
    OpenNewPatient("VSP-2");
    const std::string status = AcquireRefused("VspScannerAcqForm");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(0u, boxes[0].find("VSP SDK DLL not found or error loading: VSP_sdk.dll")) << boxes[0];
    EXPECT_NE("Expose now....!", status);
    EXPECT_EQ(0, window->PhotoList()->Count());
}

TEST_F(VatechWorkstationTest, TheAcquisitionProgramsImageAndCtSeriesAreStoredForTheOpenPatient)
{
    if (Delegated()) return;
    const std::string program = ProgramLibraryFolder() + "/vendor/vatech/VatechAcquisition";
    ASSERT_TRUE(fs::is_regular_file(program));
    const std::string work = temp.PathOf("vatech");
    fs::create_directories(work + "/ct");
    testing_support::TScopedEnv dir("OB_FAKE_VATECH_DIR", work);
    const std::string image = work + "/image.bmp";
    StartWindow();
    // The installation lists the program among those it may start.
    testing_support::TScopedProgramList programs(temp.PathOf("admin"), {});
    programs.Allow(program);
    AddConfiguration("Vatech device (ObDrvAcqVatech.so)", "VatechDeviceCfgDlg", [&](QDialog& Dialog) {
        const auto edit = [&](const char* Name) { return Dialog.findChild<QLineEdit*>(Name); };
        edit("ExeFnEdit")->setText(QString::fromStdString(program));
        edit("ImageFnEdit")->setText(QString::fromStdString(image));
        edit("CtPathEdit")->setText(QString::fromStdString(work + "/ct"));
        edit("PatInfoFnEdit")->setText(QString::fromStdString(work + "/patient.ini"));
        Dialog.findChild<QWidget*>("ModalityFrameIntra")->findChild<QLineEdit*>("CmdParametersEdit")->setText(
            QString::fromStdString("bmp \"" + image + "\" 40 30 0.0185 ct \"" + work + "/ct\" 2"));
    });
    {
        const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
        ASSERT_EQ(1u, stored.size()) << FirstBox();
        EXPECT_EQ("VatechDevice", stored[0]->GetDriverID());
    }

    OpenNewPatient("VT-1");
    // The CT page's file-database driver of the test component keeps the recordings.
    TCtViewPage* page = CtPage(*window);
    ASSERT_NE(nullptr, page);
    page->CtViewDriverCb->setCurrentIndex(page->CtViewDriverCb->findText("File database probe"));
    ASSERT_LE(0, page->CtViewDriverCb->currentIndex());
    AcquireOneImage("Vatech device");
    ASSERT_EQ(1, window->PhotoList()->Count()) << AllBoxes();
    ExpectStoredUpright(0, 40, 30, 1);
    // The patient went to the program in its ini file.
    const std::string ini = testing_support::ReadWholeFile(work + "/patient.ini");
    EXPECT_NE(std::string::npos, ini.find("FNAME=Anna")) << ini;
    EXPECT_NE(std::string::npos, ini.find("LNAME=Berg")) << ini;
    // The new series is a CT recording of the patient with just its files.
    ASSERT_EQ(1, page->CtViewListbox->count()) << AllBoxes();
    const std::string folder = page->CtViewListbox->GetItem(0)->GetFolder();
    EXPECT_EQ(0u, folder.find(page->Manager().PatientFolder())) << folder;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"slice0.dcm", "slice1.dcm"}), names);
    // isql-fb (the program lets the database go for it): the tag file's size.
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    EXPECT_NEAR(18.5, std::stod(rows[0]), 0.001) << rows[0];
}

}  // namespace
}  // namespace orbenta::window_flow_test
