// The Gendex package in the installed program on a real embedded database: the device dialog lists
// its five drivers, "Gendex Denoptix" (no settings of its own) is added, and the X-ray input form
// acquires through it. The installation's stand-in for the GxPicture control server (test
// component) scans one plate, an asymmetric 8-bit TIFF picture, at 1000 dots per inch and ends the
// image set; the picture is stored for the open patient upright (djpeg) with 25.4 micrometres
// (isql-fb), and the control was told to commit it. Without the server the dialog says the suite is
// not installed, offers only Abort and nothing is stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <fstream>

#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "imaging/tests/TiffTestSupport.h"

namespace orbenta::window_flow_test {
namespace {

class GendexWorkstationTest : public InstalledDriverTest {
protected:
    void SetUp() override
    {
        InstalledDriverTest::SetUp();
        if (Delegated()) return;
        record_ = temp.PathOf("gxpicture.record");
        const std::string plate = temp.PathOf("plate.tif");
        orbenta::testing::TTiffFixture tiff;
        tiff.Width = 40;
        tiff.Height = 30;
        tiff.Sample = [](uint32_t x, uint32_t y, uint32_t) { return x + 7 * y; };
        orbenta::testing::WriteTiffFixture(plate, tiff);
        const std::string script = temp.PathOf("gxpicture.script");
        std::ofstream(script) << "device 1 DenOptix\nsupports DenOptix\nresolution 1000\n"
                              << "on StartAcquisition state 3\non StartAcquisition state 7\n"
                              << "on StartAcquisition state 9\non StartAcquisition image " << plate
                              << " 1 1 Intra\non StartAcquisition endset\n";
        ::setenv("FAKE_GXPICTURE_SCRIPT", script.c_str(), 1);
        ::setenv("FAKE_GXPICTURE_RECORD", record_.c_str(), 1);
    }
    void TearDown() override
    {
        if (!Delegated())
            for (const char* variable : {"FAKE_GXPICTURE_SCRIPT", "FAKE_GXPICTURE_RECORD"}) ::unsetenv(variable);
        InstalledDriverTest::TearDown();
    }

    static std::string Server() { return ProgramLibraryFolder() + "/vendor/gxpicture/GxPicture.so"; }

    // Adds "Gendex Denoptix" in the device dialog, which shows no settings for it; the five drivers
    // are listed there.
    void AddDenoptix()
    {
        ASSERT_TRUE(WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); }, [&](TConfigDevForm& Form) {
            Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("XrayDriversPage"));
            for (const char* listed : {"Gendex Denoptix", "Gendex QSpeed Denoptix", "Gendex Orthoralix", "Gendex GX-700",
                                       "Kavo IXS"})
                EXPECT_EQ(1, Form.XrayDriversLb->findItems(QString(listed) + " (ObDrvAcqGendex.so)", Qt::MatchExactly).size())
                    << listed;
            const QList<QListWidgetItem*> found =
                Form.XrayDriversLb->findItems("Gendex Denoptix (ObDrvAcqGendex.so)", Qt::MatchExactly);
            ASSERT_EQ(1, found.size());
            Form.XrayDriversLb->setCurrentItem(found.front());
            Form.XrayCfgAddBtn->click();
        }, "CancelBtn"));
        const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
        ASSERT_EQ(1u, stored.size()) << FirstBox();
        EXPECT_EQ("GendexDenoptix", stored[0]->GetDriverID());
        EXPECT_EQ("ObDrvAcqGendex.so", stored[0]->GetDriverPackageFn());
    }

    std::vector<std::string> Recorded() const { return FileLines(record_); }

    std::string record_;
};

TEST_F(GendexWorkstationTest, ADenOptixPlateIsStoredUprightForTheOpenPatientWithItsResolution)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqGendex.so"));
    ASSERT_TRUE(fs::is_regular_file(Server()));
    StartWindow();
    AddDenoptix();

    OpenNewPatient("GX-1");
    // The dialog takes the set's one plate and closes at its end.
    AcquireOneImage("Gendex Denoptix");
    if (HasFatalFailure()) return;

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    ExpectStoredUpright(0, 40, 30, 1);
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    EXPECT_NEAR(25.4, std::stod(rows[0]), 0.001) << rows[0];
    // The control committed the set and was freed after the acquisition.
    const std::vector<std::string> calls = Recorded();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{"StopAcquisition", "Commit"}),
              std::vector<std::string>(calls.end() - 6, calls.end() - 4));
    EXPECT_EQ("Release", calls.back());
}

TEST_F(GendexWorkstationTest, WithoutTheControlServerTheDialogSaysSoAndOffersOnlyAbort)
{
    if (Delegated()) return;
    fs::remove(Server());
    StartWindow();
    AddDenoptix();
    OpenNewPatient("GX-2");
    std::vector<std::string> buttons;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->objectName() != "GendexAcqDlg" || boxes.empty()) return;
        watch.stop();
        QWidget* frame = modal->findChild<QWidget*>("Panel1");
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (!frame->isAncestorOf(button)) buttons.push_back(button->text().toStdString());
        modal->findChild<QPushButton*>("AbortBtn")->click();
    });
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        watch.start(20);
        EXPECT_FALSE(Form.DriverSourceItemClick(0));
        EXPECT_FALSE(Form.IsImageShown());
        EXPECT_EQ(0, Form.SavedCount());
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(std::vector<std::string>{"Abort"}, buttons);
    ASSERT_EQ(1u, boxes.size()) << AllBoxes();
    EXPECT_EQ("Gendex GxPicture suite is not installed", boxes[0]);
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_FALSE(fs::exists(record_));
}

}  // namespace
}  // namespace orbenta::window_flow_test
