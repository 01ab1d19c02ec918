// The Morita CTP package in the installed program on a real embedded database, with a session bus
// of the test's own (dbus-daemon): the device dialog lists "Morita CTP", which is added (it has
// no settings), and the X-ray input form acquires through it. The stand-in for the CTP daemon
// reports one asymmetric 8-bit TIFF picture with "Pixel-XSize: 96,5" in the image folder it was
// given, the private temporary folder's MoritaCtpImages; the picture is stored for the open
// patient upright (djpeg) with 96.5 micrometres (isql-fb) and the daemon is asked to discard it.
// Without the daemon the dialog says it is not running and nothing is stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <fstream>

#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/util/SystemFolders.h"
#include "imaging/tests/TiffTestSupport.h"

namespace orbenta::window_flow_test {
namespace {

class MoritaCtpWorkstationTest : public InstalledDriverTest {
protected:
    void SetUp() override
    {
        InstalledDriverTest::SetUp();
        if (Delegated()) return;
        bus_.start("dbus-daemon", {"--config-file=" + QString::fromStdString(WriteBusConfiguration()), "--nofork",
                                   "--print-address=1"});
        ASSERT_TRUE(bus_.waitForStarted()) << "dbus-daemon is needed";
        ASSERT_TRUE(bus_.waitForReadyRead(10000));
        const QByteArray address = bus_.readLine().trimmed();
        previousBus_ = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
        record_ = temp.PathOf("ctp.record");
    }
    void TearDown() override
    {
        if (!Delegated()) {
            if (daemon_.state() != QProcess::NotRunning) {
                daemon_.kill();
                daemon_.waitForFinished();
            }
            InstalledDriverTest::TearDown();
            bus_.kill();
            bus_.waitForFinished();
            if (previousBus_.empty())
                ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            else
                ::setenv("DBUS_SESSION_BUS_ADDRESS", previousBus_.c_str(), 1);
            return;
        }
        InstalledDriverTest::TearDown();
    }

    // The session bus's settings, but for the check of who connects: dbus-daemon looks a
    // connecting user up in the password database, which has no entry for the user the tests
    // run the installed copy as. The bus's socket lies in the test's own folder, which no other
    // user can enter, so no one else connects to it.
    std::string WriteBusConfiguration() const
    {
        return temp.WriteFile("session-bus.conf",
                              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n"
                              "  <type>session</type>\n"
                              "  <listen>unix:dir=" + temp.Path().string() + "</listen>\n"
                              "  <auth>ANONYMOUS</auth>\n"
                              "  <allow_anonymous/>\n"
                              "  <policy context=\"default\">\n"
                              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n"
                              "    <allow own=\"*\"/>\n"
                              "  </policy>\n"
                              "</busconfig>\n");
    }

    void StartDaemon()
    {
        const std::string picture = temp.PathOf("ctp-scan.tif");
        orbenta::testing::TTiffFixture tiff;
        tiff.Width = 40;
        tiff.Height = 30;
        tiff.Sample = [](uint32_t x, uint32_t y, uint32_t) { return x + 7 * y; };
        orbenta::testing::WriteTiffFixture(picture, tiff);
        std::ofstream(temp.PathOf("ctp.info")) << "Width: 40\r\nHeight: 30\r\nPixel-XSize: 96,5\r\n";
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(OB_FAKE_MORITA_DAEMON, {"--record", QString::fromStdString(record_), "--image",
                                              QString::fromStdString(picture), "--info",
                                              QString::fromStdString(temp.PathOf("ctp.info"))});
        ASSERT_TRUE(daemon_.waitForStarted());
        ASSERT_TRUE(daemon_.waitForReadyRead(10000));
        ASSERT_EQ("ready", daemon_.readLine().trimmed().toStdString());
    }

    // Adds "Morita CTP" in the device dialog, which shows no settings for it.
    void AddMoritaCtp()
    {
        AddConfiguration("Morita CTP (ObDrvAcqMoritaCtp.so)", nullptr, {});
        if (HasFatalFailure()) return;
        const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
        ASSERT_EQ(1u, stored.size()) << FirstBox();
        EXPECT_EQ("MoritaCtp", stored[0]->GetDriverID());
        EXPECT_EQ("ObDrvAcqMoritaCtp.so", stored[0]->GetDriverPackageFn());
    }

    std::vector<std::string> Recorded() const { return FileLines(record_); }

    QProcess bus_;
    QProcess daemon_;
    std::string previousBus_;
    std::string record_;
};

TEST_F(MoritaCtpWorkstationTest, TheDaemonsImageIsStoredUprightForTheOpenPatientWithItsPixelSize)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqMoritaCtp.so"));
    StartDaemon();
    if (HasFatalFailure()) return;
    StartWindow();
    AddMoritaCtp();

    OpenNewPatient("CTP-1");
    AcquireOneImage("Morita CTP");
    if (HasFatalFailure()) return;

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    ExpectStoredUpright(0, 40, 30, 1);
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    // Kept through the DIB's whole pixels per metre (10363 for 96.5 micrometres).
    EXPECT_NEAR(1e6 / 10363, std::stod(rows[0]), 0.0001) << rows[0];
    const std::string folder = SystemFolderPath(TSystemFolder::Temp) + "/MoritaCtpImages";
    EXPECT_EQ((std::vector<std::string>{"GetVersionInfo", "GetDriverStatus", "SetImageDestinationFolder " + folder,
                                        "OnImageExist " + folder + "/ctp-scan.tif",
                                        "DiscardImage " + folder + "/ctp-scan.tif"}),
              Recorded());
}

TEST_F(MoritaCtpWorkstationTest, WithoutTheDaemonTheDialogSaysItIsNotRunningAndStoresNothing)
{
    if (Delegated()) return;
    StartWindow();
    AddMoritaCtp();
    OpenNewPatient("CTP-2");
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->objectName() != "MoritaCtpAcqDlg" || boxes.empty()) return;
        watch.stop();
        modal->findChild<QPushButton*>("AbortBtn")->click();
    });
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        watch.start(20);
        EXPECT_FALSE(Form.DriverSourceItemClick(0));
        EXPECT_FALSE(Form.IsImageShown());
        EXPECT_EQ(0, Form.SavedCount());
    });
    ASSERT_TRUE(shown);
    ASSERT_EQ(1u, boxes.size()) << AllBoxes();
    EXPECT_EQ("Morita driver is not running.", boxes[0]);
    EXPECT_EQ(0, window->PhotoList()->Count());
}

}  // namespace
}  // namespace orbenta::window_flow_test
