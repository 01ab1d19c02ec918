// VistaSoft set up as a user does it, through the real main window on a real embedded database, as
// an installation holds the Duerr module (InstalledDriverFixture.h tells how): the installation's
// VistaSoft stand-in (test component) is
// registered for VDDS-media, the hardware dialog lists the module and adds its connection, and the
// X-ray input form's exposure opens the patient in VistaSoft, whose new image is stored for the
// open patient, upright and with its pixel size.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/config/CfgDeviceConnection.h"
#include "acquisition/config/ui/AddDeviceConnectionForm.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "acquisition/config/ui/XrayConfigSqlDlg.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/tests/mainwindow/HardwareDialogSupport.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/tests/TiffTestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

// Each test lays out its whole installation in the temporary folder: the VDDS registration under
// "common", and the picture, the image list and the call record under "vistasoft". With those
// files written, it starts the window, opens a patient and adds the module's connection, in that
// order. The input form then fetches the picture through the program named in the registration.
// The outcome is checked from both ends, by the calls that program recorded and by the picture
// decoded from the database.
class DuerrWorkstationTest : public InstalledDriverTest {
protected:
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }
    // Reads the record anew at each use, so a test that looks at several entries keeps one copy.
    std::vector<std::string> Calls() const { return FileLines(temp.PathOf("vistasoft/calls.txt")); }

    // The installation's VistaSoft stand-in (test component), registered with its "NEW" mode.
    void RegisterVistaSoft()
    {
        // The same two folders are named by the environment members of this class, so both places
        // have to change together.
        fs::create_directories(temp.PathOf("common"));
        fs::create_directories(temp.PathOf("vistasoft"));
        const std::string program = ProgramLibraryFolder() + "/vendor/duerr/ob_fake_vistasoft";
        // NAME1 has to match the section header below it. That section name, not NAME=VistaSoft,
        // is what AddVistaSoftConnection expects in the device dialog. One program serves all
        // three commands.
        temp.WriteFile("common/VDDS_MMI.INI", "[BVS]\r\nNAME1=DUERR_DENTAL_VISTASOFT\r\n[DUERR_DENTAL_VISTASOFT]\r\n"
                                              "NAME=VistaSoft\r\nPATDATIMPORT=" + program + "\r\nMMOINFEXPORT=" + program +
                                              "\r\nMMOEXPORT=" + program + "\r\nSUPPORTNEW=1\r\n");
    }
    // 40 x 24, 16 bits, 400 pixels per centimetre, bright above and dark below, each half falling
    // to the right.
    std::string WritePanoramicImage(const std::string& Name)
    {
        orbenta::testing::TTiffFixture tiff;
        tiff.Width = 40;
        tiff.Height = 24;
        tiff.BitsPerSample = 16;
        // 400 pixels per centimetre are 10,000 / 400 = 25 micrometres a pixel, the size from which
        // the first test derives its database value.
        tiff.XResolution = tiff.YResolution = 400;
        tiff.ResolutionUnit = RESUNIT_CENTIMETER;
        // At x = 39 the upper half is down to 40500 and the lower to 4400, so the unsigned
        // subtraction does not wrap, and the darkest upper pixel is still brighter than the
        // brightest lower one (20000).
        tiff.Sample = [](uint32_t x, uint32_t y, uint32_t) { return y < 12 ? 60000u - x * 500 : 20000u - x * 400; };
        const std::string image = temp.PathOf("vistasoft/" + Name);
        orbenta::testing::WriteTiffFixture(image, tiff);
        return image;
    }
    // The module's connection added in the hardware dialog, as a user does it.
    void AddVistaSoftConnection()
    {
        std::string shownId;
        answers = {mrYes};
        // The second callback works inside the open device dialog. A failed ASSERT there leaves
        // just the callback, so shownId is kept outside and compared after the call has returned.
        const THardwareDialogRun run = AddFirstConnectionOf("Duerr", [&] { Item("CfgXraySettingsItem")->trigger(); },
                                                            [&](QDialog& Device) {
                                                                auto* server = Device.findChild<QComboBox*>("cbImageServer");
                                                                ASSERT_NE(nullptr, server) << "the VistaSoft frame is not in the device dialog";
                                                                shownId = server->currentText().toStdString();
                                                                Device.findChild<QPushButton*>("OKBtn")->click();
                                                            });
        ASSERT_EQ(1u, run.Offered.size()) << "the module's one connection type";
        ASSERT_EQ(std::vector<std::string>{"Duerr"}, run.Stored) << FirstBox();
        EXPECT_EQ("DUERR_DENTAL_VISTASOFT", shownId) << "a new device's VDDS section";
        // Emptied so that FirstBox() in a later failure message does not show a box from the
        // set-up.
        boxes.clear();
        // Index 0 is the connection just added, as one name was stored.
        ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
    }
    // The one stored picture, upright (djpeg): the bright half on top, each half darker to the right.
    void ExpectStoredPanoramicImageUpright()
    {
        ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
        int32_t kind = 0;
        // The kind is filled in by the call but not checked here.
        const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
        ASSERT_FALSE(bytes.empty());
        const orbenta::testing::TPnm picture = Djpeg(bytes);
        ASSERT_EQ(40, picture.Width);
        ASSERT_EQ(24, picture.Height);
        // The source values at the four points are 59000 (2,2), 19200 (2,21), 41500 (37,2) and
        // 5200 (37,21). An upside-down picture fails the first comparison, a mirrored one the
        // other two. Just the order is compared, because conversion to JPEG does not keep exact
        // values.
        EXPECT_GT(picture.At(2, 2, 0), picture.At(2, 21, 0));
        EXPECT_GT(picture.At(2, 2, 0), picture.At(37, 2, 0));
        EXPECT_GT(picture.At(2, 21, 0), picture.At(37, 21, 0));
    }

    // Members are set up after the base class, so temp is ready here, and before the test body, so
    // both variables hold when it starts the window.
    testing_support::TScopedEnv common_{"ORBENTA_COMMON_DATA", temp.PathOf("common")};
    testing_support::TScopedEnv fake_{"OB_FAKE_VISTASOFT", temp.PathOf("vistasoft")};
};

TEST_F(DuerrWorkstationTest, VistaSoftsNewImageIsStoredForThePatientUprightWithItsPixelSize)
{
    if (Delegated()) return;
    // Checked first, so that a module library that is not in place shows as such and not as a
    // missing entry in the hardware dialog.
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/MxSensDuerr.so"));
    RegisterVistaSoft();
    const std::string image = WritePanoramicImage("M1.tif");
    // The MMOID comes back in the recorded call "MMOEXPORT M1", and FILE leads to the picture
    // written above.
    temp.WriteFile("vistasoft/list1.ini", "[MMOS]\r\nCOUNT=1\r\n[MMO1]\r\nMMOID=M1\r\nTYPENR=3\r\nDATE=20240301\r\n"
                                          "TIME=10:30\r\nFILE=" + image + "\r\n");
    StartWindow();
    OpenNewPatient("D-1");
    AddVistaSoftConnection();
    // An ASSERT in AddVistaSoftConnection ends that method alone, so the test has to stop here
    // itself.
    if (HasFatalFailure()) return;

    // The first callback opens the form, the second works in it while it is modal. The result
    // tells whether a form appeared at all, since the checks inside would otherwise be skipped
    // unnoticed.
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        // The picture arrives through another program, so events are processed until it shows, for
        // at most 60 seconds.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(60)))
            << FirstBox() << " / " << ::testing::PrintToString(Calls());
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    ASSERT_TRUE(shown) << "no form was shown";
    const std::vector<std::string> calls = Calls();
    // Guards the two indexes below; further calls are allowed.
    ASSERT_LE(2u, calls.size());
    // Position 0 makes this a prefix check, so the call may carry more fields after the names.
    EXPECT_EQ(0u, calls[0].find("PATDATIMPORT PATID=" + window->CurrentPatient().GetPatientIDText() +
                                " LASTNAME=Berg FIRSTNAME=Anna"))
        << calls[0];
    EXPECT_EQ("MMOEXPORT M1", calls[1]);

    ExpectStoredPanoramicImageUpright();
    // isql-fb: the file's 25 micrometres, as the panoramic position of the tooth status scales
    // them (its factor 1.3).
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    // 25 / 1.3 is about 19.231, so an unscaled 25 fails clearly. The text is trimmed because isql
    // pads its columns.
    EXPECT_NEAR(25.0 / 1.3, std::stod(Trim(rows[0])), 0.001) << rows[0];
}

// The input form's images command opens VistaSoft's list of the patient's X-ray images; the one
// chosen is fetched and stored like a new exposure.
TEST_F(DuerrWorkstationTest, TheInputFormsImagesCommandFetchesTheChosenVistaSoftImageForThePatient)
{
    if (Delegated()) return;
    RegisterVistaSoft();
    const std::string image = WritePanoramicImage("P1.tif");
    // The photo F1 is listed first, is the newer one and has no FILE, so a list that let it
    // through would show up in the check of the listed types.
    temp.WriteFile("vistasoft/list1.ini", "[MMOS]\r\nCOUNT=2\r\n"
                                          "[MMO1]\r\nMMOID=F1\r\nTYPE=Photo\r\nTYPENR=10\r\nDATE=20240601\r\n"
                                          "[MMO2]\r\nMMOID=P1\r\nTYPE=Panoramic\r\nTYPENR=3\r\nDATE=20240510\r\n"
                                          "TIME=10:30\r\nFILE=" + image + "\r\n");
    StartWindow();
    OpenNewPatient("D-2");
    AddVistaSoftConnection();
    if (HasFatalFailure()) return;

    std::vector<std::string> listed;
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        QAction* reload = Form.findChild<QAction*>("ReloadImageBtn");
        ASSERT_NE(nullptr, reload);
        ASSERT_TRUE(reload->isVisible()) << "the connection offers the images command";
        // Queued before the command is triggered, because trigger() does not return while the
        // images dialog is modal; the timer fires inside that dialog's event loop.
        QTimer::singleShot(0, [&] {
            QDialog* images = nullptr;
            // The dialog can be open before its list is ready, so the wait also asks for MainPanel
            // to be visible.
            orbenta::testing::ProcessEventsUntil([&] {
                images = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                return images != nullptr && images->objectName() == "DuerrVddsImagesForm" &&
                       images->findChild<QWidget*>("MainPanel")->isVisible();
            }, std::chrono::seconds(30));
            ASSERT_TRUE(images != nullptr && images->objectName() == "DuerrVddsImagesForm") << FirstBox();
            auto* tree = images->findChild<QTreeWidget*>("ImagesListView");
            // Column 1 holds the type text that is compared with "Panoramic" after the form has
            // closed.
            for (int i = 0; i < tree->topLevelItemCount(); ++i) listed.push_back(tree->topLevelItem(i)->text(1).toStdString());
            if (tree->topLevelItemCount() > 0) tree->setCurrentItem(tree->topLevelItem(0));
            images->findChild<QPushButton*>("DownloadBtn")->click();
            // Ends the modal loop, which lets reload->trigger() below return.
            images->findChild<QPushButton*>("CloseBtn")->click();
        });
        reload->trigger();
        // Either outcome is accepted: the image waits in the form, or it is already saved. Insert
        // is clicked just in the first case, and one saved image is expected in both.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown() || Form.SavedCount() > 0; }, std::chrono::seconds(30)))
            << FirstBox() << " / " << ::testing::PrintToString(Calls());
        if (Form.SavedCount() == 0) Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    ASSERT_TRUE(shown) << "no form was shown";
    EXPECT_EQ(std::vector<std::string>{"Panoramic"}, listed) << "X-ray images only";
    const std::vector<std::string> calls = Calls();
    // Searched for at any position, as the place of the export among the recorded calls is not
    // fixed here.
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "MMOEXPORT P1")) << ::testing::PrintToString(calls);
    ExpectStoredPanoramicImageUpright();
}

}  // namespace
}  // namespace orbenta::window_flow_test
