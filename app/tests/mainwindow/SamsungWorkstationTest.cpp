// The Samsung package in the installed program on a real embedded database: the device dialog of
// a fresh installation lists its RayScan driver; a configuration added there stores the server's
// host and port. From the X-ray input form the driver registers the open patient with the RayScan
// server's stand-in (a loopback HTTP server, recording the requests) and starts the
// installation's stand-in RayScanS: its one image is stored upright at the output file's spacing,
// its three CT slices become a Samsung CT recording of the patient. An output file without images
// hands over nothing and leaves the dialog to be closed; a server that refuses the patient ends the
// acquisition with its reason. Closing the dialog while RayScanS works ends the acquisition (an
// output file after that is handed to nobody); an image path that is a link is not read; a port that is no number is refused and no value is written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/ct/CtViewListbox.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/util/SystemFolders.h"
#include "imaging/tests/TiffTestSupport.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"
#include "plugins/driver_packages/ObDrvAcqSamsung/tests/RayScanServer.h"

namespace orbenta::window_flow_test {
namespace {

using SamsungWorkstationTest = InstalledDriverTest;

// AddConfiguration looks for the driver under this text, library name included. The acquisition in
// the first test goes by the shorter "Samsung RayScan Alpha+", so the two are not interchangeable.
const char* const kRayScan = "Samsung RayScan Alpha+ (ObDrvAcqSamsung.so)";

// Runs as AddConfiguration's callback while the configuration dialog is open. It changes host and
// port only; the first test relies on that when it expects an empty ExeFn to be stored.
void ConfigureServer(QDialog& Dialog, int Port)
{
    // The defaults of a new configuration have to be read before the fields are overwritten below.
    EXPECT_EQ("localhost", Dialog.findChild<QLineEdit*>("ServerHostEdit")->text().toStdString());
    EXPECT_EQ("9090", Dialog.findChild<QLineEdit*>("ServerPortEdit")->text().toStdString());
    Dialog.findChild<QLineEdit*>("ServerHostEdit")->setText("127.0.0.1");
    // The port comes from the running server, so the test server has to be constructed before the
    // dialog is filled in.
    Dialog.findChild<QLineEdit*>("ServerPortEdit")->setText(QString::number(Port));
}

TEST_F(SamsungWorkstationTest, TheRegisteredPatientsImageIsStoredUprightAtTheOutputFilesSpacing)
{
    // When Delegated() answers true, this process leaves at once and checks nothing itself. It
    // therefore stands before any server, folder or window is made.
    if (Delegated()) return;
    // Both installed files are asserted first, so that an incomplete installation shows up here
    // and not as a failed acquisition further down.
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqSamsung.so"));
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/vendor/rayscan/RayScanS"));
    // With "0" as the last entry the acquisition goes on. The refusal test below differs only in
    // ending its list with "5", and there the same two requests lead to an error.
    testing_support::TRayScanServer server({"5", "--", "0"});
    const std::string record = temp.PathOf("rayscan");
    fs::create_directories(record);
    // The started program leaves argv.txt and RayScan_in.xml in this folder. The variable is
    // restored when the object goes out of scope, so it must live until the acquisition is over.
    testing_support::TScopedEnv recorded("OB_FAKE_RAYSCAN_DIR", record);
    // A 40 x 30 plate whose samples grow in reading order.
    orbenta::testing::TTiffFixture plate;
    plate.Width = 40;
    plate.Height = 30;
    // Runs from 0 at the top left to 255 * 1199 / 1199 = 255 at the bottom right. The bottom left
    // sample is 255 * 1160 / 1199 = 246, so a picture stored upside down would begin with 246
    // instead of 0.
    plate.Sample = [](uint32_t X, uint32_t Y, uint32_t) { return (255 * (Y * 40 + X)) / (40 * 30 - 1); };
    const std::string image = temp.PathOf("pano.tif");
    orbenta::testing::WriteTiffFixture(image, plate);
    testing_support::TScopedEnv images("OB_FAKE_RAYSCAN_IMAGES", image);
    StartWindow();
    AddConfiguration(kRayScan, "TRayScanAlphaPlusCfgDlg", [&](QDialog& Dialog) { ConfigureServer(Dialog, server.Port()); });
    {
        // Reads the configuration back from the store, not from the dialog. The block releases
        // these objects before the acquisition begins.
        const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
        ASSERT_EQ(1u, stored.size()) << FirstBox();
        EXPECT_EQ("SamsungRayScanAlphaPlus", stored[0]->GetDriverID());
        const IntfPtr<IPersistentValues> values = stored[0]->Values();
        // The default "unset" tells a stored empty value from a missing one: only a value that was
        // really written can come back as "".
        EXPECT_EQ("", values->GetString("ExeFn", "unset"));
        EXPECT_EQ("127.0.0.1", values->GetString("ServerHost", ""));
        EXPECT_EQ(server.Port(), values->GetInteger("ServerPort", 0));
    }

    // This number has to reappear as id in the server's query and as the ID element in the input
    // file. The name Anna Berg comes from the fixture.
    OpenNewPatient("RS-1");
    AcquireOneImage("Samsung RayScan Alpha+");
    ASSERT_EQ(1, window->PhotoList()->Count()) << AllBoxes();
    // The patient existed on the server: inserted, then changed with the same query.
    const std::vector<std::string> requests = server.Requests(2);
    ASSERT_EQ(2u, requests.size());
    // A position of 0 means that the request starts with this text, the blank in the name encoded
    // as %20. The comparison stops before the birthday's value.
    EXPECT_EQ(0u, requests[0].find("/WebAdapter.asmx/InsertPatient?id=RS-1&name=Anna%20Berg&birthday=")) << requests[0];
    EXPECT_NE(std::string::npos, requests[0].find("&sex=O")) << requests[0];
    // Everything from the question mark on is taken from the first request, so the second must
    // repeat the whole query exactly, the birthday included.
    EXPECT_EQ("/WebAdapter.asmx/EditPatient" + requests[0].substr(requests[0].find('?')), requests[1]);
    const std::vector<std::string> argv = FileLines(record + "/argv.txt");
    ASSERT_EQ(2u, argv.size());
    EXPECT_EQ(ProgramLibraryFolder() + "/vendor/rayscan/RayScanS", argv[0]);
    // The searched texts end after the value's closing quote, so further attributes or another
    // layout of the file do not fail the test.
    const std::string input = testing_support::ReadWholeFile(record + "/RayScan_in.xml");
    EXPECT_NE(std::string::npos, input.find("<Name value=\"Anna Berg\"")) << input;
    EXPECT_NE(std::string::npos, input.find("<ID value=\"RS-1\"")) << input;
    ExpectStoredUpright(0, 40, 30, 1);
    // isql-fb (the program lets the database go for it): 0.1 mm is 100 micrometres.
    ExpectStoredPixelSize(100, 100);
}

// The recording goes to the CT page's driver, so that driver is selected before the input form
// opens. The acquisition then reports success although the form shows no image and the photo list
// stays empty.
TEST_F(SamsungWorkstationTest, ThreeSlicesBecomeASamsungCtRecordingOfThePatient)
{
    if (Delegated()) return;
    testing_support::TRayScanServer server({"0"});
    const std::string record = temp.PathOf("rayscan");
    fs::create_directories(record);
    testing_support::TScopedEnv recorded("OB_FAKE_RAYSCAN_DIR", record);
    // Three slices of one series, made by dcmtk's dump2dcm.
    const std::string source = temp.PathOf("scan") + "/";
    fs::create_directories(source);
    std::string list;
    for (const char* slice : {"s1.dcm", "s2.dcm", "s3.dcm"}) {
        // The three files share study, series, orientation, date and time, which makes them one
        // recording; only their names differ. Each doubled backslash reaches the file as a single
        // one, DICOM's separator between values: the row runs along 1,0,0 and the column along
        // 0,1,0.
        CtPlugin::ct_files::MakeDicom(source + slice, {"(0008,0060) CS [CT]", "(0018,0050) DS [0.2]", "(0020,000d) UI [1.1]",
                                                       "(0020,000e) UI [1.1.1]", "(0020,0037) DS [1\\0\\0\\0\\1\\0]",
                                                       "(0008,0023) DA [20240305]", "(0008,0033) TM [101500]"});
        // The paths are joined by colons with none in front of the first, as in
        // "a/s1.dcm:a/s2.dcm:a/s3.dcm".
        list += (list.empty() ? "" : ":") + source + slice;
    }
    testing_support::TScopedEnv images("OB_FAKE_RAYSCAN_IMAGES", list);
    StartWindow();
    AddConfiguration(kRayScan, "TRayScanAlphaPlusCfgDlg", [&](QDialog& Dialog) { ConfigureServer(Dialog, server.Port()); });
    OpenNewPatient("RS-2");
    TCtViewPage* page = CtPage(*window);
    ASSERT_NE(nullptr, page);
    // findText gives -1 for a missing entry, which leaves the box without a selection; the
    // assertion below catches that.
    page->CtViewDriverCb->setCurrentIndex(page->CtViewDriverCb->findText("Samsung CT"));
    ASSERT_LE(0, page->CtViewDriverCb->currentIndex()) << "the installed Samsung CT driver is listed";
    // Starts as the opposite of the expected result, so a callback that never ran cannot pass for
    // a success. The tests that expect a failure start with true for the same reason.
    bool acquired = false;
    // The first function opens the modal input form, the second works on it while it is open. The
    // return value says whether the form appeared at all.
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        acquired = Form.DriverSourceItemClick(0);
        EXPECT_FALSE(Form.IsImageShown()) << "the slices are no still image";
    });
    ASSERT_TRUE(shown) << FirstBox();
    EXPECT_TRUE(acquired) << AllBoxes();
    ASSERT_EQ(1, page->CtViewListbox->count()) << AllBoxes();
    const std::string folder = page->CtViewListbox->GetItem(0)->GetFolder();
    EXPECT_NE(std::string::npos, folder.find("/Samsung/")) << folder;
    std::vector<std::string> names;
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".dcm") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"s1.dcm", "s2.dcm", "s3.dcm"}), names);
    EXPECT_EQ(0, window->PhotoList()->Count());
}

TEST_F(SamsungWorkstationTest, AnOutputWithoutImagesLeavesTheDialogOpenUntilItIsClosed)
{
    if (Delegated()) return;
    testing_support::TRayScanServer server({"0"});
    const std::string record = temp.PathOf("rayscan");
    fs::create_directories(record);
    testing_support::TScopedEnv recorded("OB_FAKE_RAYSCAN_DIR", record);
    testing_support::TScopedEnv images("OB_FAKE_RAYSCAN_IMAGES", "");
    StartWindow();
    AddConfiguration(kRayScan, "TRayScanAlphaPlusCfgDlg", [&](QDialog& Dialog) { ConfigureServer(Dialog, server.Port()); });
    OpenNewPatient("RS-3");
    // The output file is read (the thread found it) once the status line went back to idle after
    // "Expose now"; then the user closes the window.
    bool ready = false;
    bool closed = false;
    // DriverSourceItemClick does not return while the acquisition dialog is open, so the closing
    // has to come from a timer that the dialog's own event loop serves.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* dialog = ModalNamed("TRayScanAlphaPlusAcqDlg");
        // Once closed is set, later ticks leave the dialog alone, even if it is still the modal
        // one.
        if (dialog == nullptr || closed) return;
        const QString status = dialog->findChild<QLabel*>("pnStatusText")->text();
        // The status is compared with the program's own language text, so the test does not depend
        // on its wording.
        if (status == QString::fromStdString(GetLangStr(199))) ready = true;
        if (ready && status != QString::fromStdString(GetLangStr(199)) && fs::exists(record + "/argv.txt")) {
            closed = true;
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    watch.start(20);
    bool acquired = true;
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        acquired = Form.DriverSourceItemClick(0);
        EXPECT_FALSE(Form.IsImageShown());
    });
    // The timer's function refers to local variables of this test and has no work left once the
    // form is gone.
    watch.stop();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(ready) << AllBoxes();
    EXPECT_TRUE(closed) << AllBoxes();
    EXPECT_FALSE(acquired);
    // Closing by the user is no error: the acquisition yields false, but no message appears.
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(0, window->PhotoList()->Count());
}

// No timer is needed here, because the refusal itself ends the acquisition. Nor are any images
// named, since RayScanS is never reached.
TEST_F(SamsungWorkstationTest, AServerThatRefusesThePatientEndsTheAcquisitionWithItsReason)
{
    if (Delegated()) return;
    testing_support::TRayScanServer server({"5", "--", "5"});
    const std::string record = temp.PathOf("rayscan");
    fs::create_directories(record);
    testing_support::TScopedEnv recorded("OB_FAKE_RAYSCAN_DIR", record);
    StartWindow();
    AddConfiguration(kRayScan, "TRayScanAlphaPlusCfgDlg", [&](QDialog& Dialog) { ConfigureServer(Dialog, server.Port()); });
    OpenNewPatient("RS-4");
    bool acquired = true;
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); },
                                                   [&](TInputFormMx& Form) { acquired = Form.DriverSourceItemClick(0); });
    ASSERT_TRUE(shown);
    EXPECT_FALSE(acquired);
    ASSERT_FALSE(boxes.empty());
    // Compared as a whole: the general text, the step that failed and the server's reason, in this
    // order.
    EXPECT_EQ("Error starting acquisition: Error modfying patient: Patient already exists", boxes[0]) << AllBoxes();
    // Both requests went out, so it is the change that was refused, not the insertion.
    EXPECT_EQ(2u, server.Requests(2).size());
    // The started program would have left this file, so its absence shows that the registration
    // comes before the start.
    EXPECT_FALSE(fs::exists(record + "/argv.txt")) << "RayScanS is not started";
    EXPECT_EQ(0, window->PhotoList()->Count());
}

TEST_F(SamsungWorkstationTest, AnImagePathThatIsALinkIsNotReadAndEndsTheAcquisitionWithItsName)
{
    if (Delegated()) return;
    testing_support::TRayScanServer server({"0"});
    const std::string record = temp.PathOf("rayscan");
    fs::create_directories(record);
    testing_support::TScopedEnv recorded("OB_FAKE_RAYSCAN_DIR", record);
    const std::string image = temp.PathOf("elsewhere.tif");
    // A readable image, so that the link alone can be the reason for the refusal.
    orbenta::testing::WriteTiffFixture(image, orbenta::testing::TTiffFixture{});
    testing_support::TScopedEnv images("OB_FAKE_RAYSCAN_IMAGES", image);
    // With this switch the reported image lies in the exchange folder as RayScanS/elsewhere.tif,
    // no longer at the path given above.
    testing_support::TScopedEnv links("OB_FAKE_RAYSCAN_LINKS", "1");
    StartWindow();
    AddConfiguration(kRayScan, "TRayScanAlphaPlusCfgDlg", [&](QDialog& Dialog) { ConfigureServer(Dialog, server.Port()); });
    OpenNewPatient("RS-6");
    bool acquired = true;
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        acquired = Form.DriverSourceItemClick(0);
        EXPECT_FALSE(Form.IsImageShown());
    });
    ASSERT_TRUE(shown);
    EXPECT_FALSE(acquired);
    ASSERT_EQ(1u, boxes.size()) << AllBoxes();
    // The message must name the link as the output file gave it, not the file it points to.
    const std::string link = SystemFolderPath(TSystemFolder::Temp) + "/RayScanS/elsewhere.tif";
    EXPECT_NE(std::string::npos, boxes[0].find(link)) << boxes[0];
    EXPECT_EQ(0, window->PhotoList()->Count());
}

TEST_F(SamsungWorkstationTest, ClosingTheDialogWhileRayScanSWorksEndsTheAcquisition)
{
    if (Delegated()) return;
    testing_support::TRayScanServer server({"0"});
    const std::string record = temp.PathOf("rayscan");
    fs::create_directories(record);
    testing_support::TScopedEnv recorded("OB_FAKE_RAYSCAN_DIR", record);
    testing_support::TScopedEnv noOutput("OB_FAKE_RAYSCAN_OUTPUT", "none");
    const std::string image = temp.PathOf("late.tif");
    // The image really exists, so a late output file that was still picked up would have something
    // to deliver.
    orbenta::testing::WriteTiffFixture(image, orbenta::testing::TTiffFixture{});
    StartWindow();
    AddConfiguration(kRayScan, "TRayScanAlphaPlusCfgDlg", [&](QDialog& Dialog) { ConfigureServer(Dialog, server.Port()); });
    OpenNewPatient("RS-5");
    // Closed once RayScanS runs and the status line says to expose.
    bool closed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* dialog = ModalNamed("TRayScanAlphaPlusAcqDlg");
        // Both signs are required, the recorded start and the expose text; either one alone would
        // not show that the dialog is waiting for a running RayScanS.
        if (dialog == nullptr || closed || !fs::exists(record + "/argv.txt")) return;
        if (dialog->findChild<QLabel*>("pnStatusText")->text() != QString::fromStdString(GetLangStr(199))) return;
        closed = true;
        dialog->close();
    });
    watch.start(20);
    bool acquired = true;
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        acquired = Form.DriverSourceItemClick(0);
        // An output file that comes after the close is nobody's any more.
        const std::string exchange = SystemFolderPath(TSystemFolder::Temp) + "/RayScanS";
        // Written after the acquisition has returned but with the input form still open, where a
        // forgotten watcher could still deliver. It announces one image and names the existing
        // file.
        testing_support::WriteWholeFile(exchange + "/RayScan_out.xml",
                                        "<RAYSCAN><AcquisitionInfo/><ImageInfo><ImageCount value=\"1\"/><ImageList><ImagePath value=\"" +
                                            image + "\"/></ImageList></ImageInfo></RAYSCAN>");
        // The condition is never met, so the full 1.5 seconds pass with events being processed. A
        // late delivery would have that time to reach the form before it is checked.
        ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(1500));
        EXPECT_FALSE(Form.IsImageShown());
    });
    watch.stop();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(closed) << AllBoxes();
    EXPECT_FALSE(acquired);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(0, window->PhotoList()->Count());
}

TEST_F(SamsungWorkstationTest, APortThatIsNoNumberIsRefusedAndNoneOfTheValuesIsStored)
{
    if (Delegated()) return;
    StartWindow();
    AddConfiguration(kRayScan, "TRayScanAlphaPlusCfgDlg",
                     [&](QDialog& Dialog) {
                         // The host is acceptable and only the port is wrong, which shows that a
                         // bad port keeps the host from being stored too.
                         Dialog.findChild<QLineEdit*>("ServerHostEdit")->setText("ray.example");
                         Dialog.findChild<QLineEdit*>("ServerPortEdit")->setText("ninety");
                     });
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ("'ninety' is not a valid integer value", boxes[0]);
    // The device dialog keeps the configuration it added; its values stay unwritten.
    const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
    ASSERT_EQ(1u, stored.size());
    const IntfPtr<IPersistentValues> values = stored[0]->Values();
    // The defaults come back only where nothing is stored. Neither matches what was typed, and -1
    // could not be taken for a port.
    EXPECT_EQ("unset", values->GetString("ServerHost", "unset"));
    EXPECT_EQ(-1, values->GetInteger("ServerPort", -1));
}

}  // namespace
}  // namespace orbenta::window_flow_test
