// The Acteon package in the installed program on a real embedded database: the device dialog
// lists its PSPIX2 driver, a configuration is added through the driver's settings dialog, and the
// X-ray input form acquires through it. The installation's stand-in for MAP2W (test component) is
// started with the open patient, the clinic's dentist and the image folder in the user's data
// folder, and scans a plate into that folder: a 16-bit TIFF picture with its information file.
// The picture is stored for the patient upright with the information file's pixel size (djpeg,
// isql-fb). Without MAP2W in the installation the driver names the program it misses, opens no
// dialog and nothing is stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QTimer>

#include <fstream>

#include "app/tests/mainwindow/InstalledDriverFixture.h"

namespace orbenta::window_flow_test {
namespace {

class ActeonWorkstationTest : public InstalledDriverTest {
protected:
    void SetUp() override
    {
        InstalledDriverTest::SetUp();
        if (Delegated()) return;
        record_ = temp.PathOf("map2w.argv");
        const std::string plates = temp.PathOf("map2w.plates");
        std::ofstream(plates) << "plate scan1 40 30 25.5 25.5\n";
        ::setenv("FAKE_MAP2W_RECORD", record_.c_str(), 1);
        ::setenv("FAKE_MAP2W_PLATES", plates.c_str(), 1);
    }
    void TearDown() override
    {
        if (!Delegated())
            for (const char* variable : {"FAKE_MAP2W_RECORD", "FAKE_MAP2W_PLATES"}) ::unsetenv(variable);
        InstalledDriverTest::TearDown();
    }

    static std::string Program() { return ProgramLibraryFolder() + "/vendor/map2w/MAP2W"; }

    // Adds the PSPIX2 driver in the device dialog as it comes: 16-bit images.
    void AddPspix2()
    {
        AddConfiguration("Acteon PSPIX2 (ObDrvAcqActeon.so)", "PsPix2CfgDlg", [](QDialog& Dialog) {
            EXPECT_EQ("16-bits", Dialog.findChild<QComboBox*>("BitsCb")->currentText().toStdString());
        });
        const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
        ASSERT_EQ(1u, stored.size()) << FirstBox();
        EXPECT_EQ("ActeonPspix2", stored[0]->GetDriverID());
        EXPECT_EQ("ObDrvAcqActeon.so", stored[0]->GetDriverPackageFn());
        EXPECT_EQ(2, stored[0]->Values()->GetInteger("ImgBitsMode", -1));
    }

    std::vector<std::string> Recorded() const { return FileLines(record_); }

    std::string record_;
};

TEST_F(ActeonWorkstationTest, APlateScannedByMap2wIsStoredUprightForTheOpenPatient)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqActeon.so"));
    ASSERT_TRUE(fs::is_regular_file(Program()));
    StartWindow();
    AddPspix2();

    OpenNewPatient("DP-A1");
    // The dialog takes MAP2W's one plate and closes itself.
    AcquireOneImage("Acteon PSPIX2");
    if (HasFatalFailure()) return;

    // MAP2W was told the image folder in the user's data folder, the language, the clinic, the
    // patient and the depth.
    const std::vector<std::string> arguments = Recorded();
    std::string all;
    for (const std::string& argument : arguments) all += "[" + argument + "]";
    EXPECT_EQ("[/image_path][" + temp.PathOf("data") + "/Orbenta/Acteon/PsPix-2/][/lang][409][/doctor][" +
                  window->CurrentClinic().ClinicName + "][/patient][Anna Berg][/output16]",
              all);
    EXPECT_FALSE(window->CurrentClinic().ClinicName.empty());

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    ExpectStoredUpright(0, 40, 30, 1);
    // isql-fb: the pixel size of the plate's information file (kept through the DIB's pixels per
    // metre).
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    EXPECT_NEAR(25.5, std::stod(rows[0]), 0.001) << rows[0];
}

TEST_F(ActeonWorkstationTest, WithoutMap2wTheDriverNamesTheMissingProgramAndStoresNothing)
{
    if (Delegated()) return;
    fs::remove(Program());
    StartWindow();
    AddPspix2();
    OpenNewPatient("DP-A2");
    bool dialogShown = false;
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != nullptr &&
                QApplication::activeModalWidget()->objectName() == "ActeonAcqDlg")
                dialogShown = true;
        });
        watch.start(5);
        EXPECT_FALSE(Form.DriverSourceItemClick(0));
        EXPECT_FALSE(Form.IsImageShown());
        EXPECT_EQ(0, Form.SavedCount());
    });
    ASSERT_TRUE(shown);
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(1u, boxes.size()) << AllBoxes();
    EXPECT_NE(std::string::npos, boxes[0].find("Acteon PSPIX-2 SDK not found (" + Program() + ").")) << boxes[0];
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_FALSE(fs::exists(record_));
}

}  // namespace
}  // namespace orbenta::window_flow_test
