// The Kodak package's RVG sensor in the real program on a real embedded database, as an
// installation with the test component holds it (InstalledDriverFixture.h tells how): the package
// in lib/orbenta/Drivers, the fake GIP SDK in the vendor folder gip. The device dialog lists the
// package's three still-image drivers, a user adds the RVG sensor on the GIP SDK, and the X-ray
// input form acquires through it: the SDK's asymmetric picture is stored for the open patient
// upright (djpeg) with the record's pixel size (isql-fb). Without the SDK the sensor's dialog
// names the missing library and nothing is stored. The Pan/Ceph/Ct unit's "Ct" button turns the
// SDK's stitched volume into a CT recording of the open patient.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "acquisition/ct/CtViewListbox.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/util/SystemFolders.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta::window_flow_test {
namespace {

const std::string kRvgListed = "Carestream RVG (ObDrvAcqKodak.so)";

class KodakWorkstationTest : public InstalledDriverTest {
protected:
    void SetUp() override
    {
        InstalledDriverTest::SetUp();
        if (Delegated()) return;
        // The fake SDK's grab sends one intra-oral image (type 1) while it runs; the storage keeps
        // no picture of 16 pixels or less a side.
        script_ = temp.WriteFile("gip-script", "size 36 24\nimage 1\n");
        ::setenv("OB_FAKE_GIP_SCRIPT", script_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("OB_FAKE_GIP_SCRIPT");
        InstalledDriverTest::TearDown();
    }
    static std::string InstalledSdk() { return ProgramLibraryFolder() + "/vendor/gip/GIP_SDK.so"; }

    // The X-ray drivers the device dialog lists.
    std::vector<std::string> ListedXrayDrivers()
    {
        std::vector<std::string> listed;
        EXPECT_TRUE(WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); },
                                                  [&](TConfigDevForm& Form) {
                                                      for (int i = 0; i < Form.XrayDriversLb->count(); ++i)
                                                          listed.push_back(Form.XrayDriversLb->item(i)->text().toStdString());
                                                  },
                                                  "CancelBtn"));
        return listed;
    }

    // Adds the RVG sensor in the device dialog, driven through the GIP SDK.
    void AddRvgOnGip()
    {
        AddConfiguration(kRvgListed, "KodakRvgConfigForm", [](QDialog& Dialog) {
            auto* type = Dialog.findChild<QComboBox*>("KodakSdkTypeCb");
            ASSERT_NE(nullptr, type);
            EXPECT_EQ("Trophy Lite Acquisition", type->currentText().toStdString());
            type->setCurrentIndex(type->findText("GIP"));
        });
    }


    std::string script_;
};

TEST_F(KodakWorkstationTest, AnRvgExposureOnTheGipSdkIsStoredUprightWithTheRecordsPixelSize)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqKodak.so"));
    ASSERT_TRUE(fs::is_regular_file(InstalledSdk()));
    StartWindow();
    const std::vector<std::string> listed = ListedXrayDrivers();
    for (const char* name : {"Carestream RVG (ObDrvAcqKodak.so)", "Carestream Pano/Ceph/Ct (ObDrvAcqKodak.so)",
                             "Carestream Vozeduz (ObDrvAcqKodak.so)"})
        EXPECT_EQ(1, std::count(listed.begin(), listed.end(), name)) << name;
    AddRvgOnGip();
    const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
    ASSERT_EQ(1u, stored.size()) << FirstBox();
    EXPECT_EQ("KodakRVG", stored[0]->GetDriverID());
    EXPECT_EQ("ObDrvAcqKodak.so", stored[0]->GetDriverPackageFn());
    EXPECT_EQ(0, stored[0]->Values()->GetInteger("SdkUsed", -1));

    OpenNewPatient("KR-1");
    // The fake's grab exposes by itself once the sensor is armed.
    AcquireOneImage("Carestream RVG");
    if (HasFatalFailure()) return;
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    ExpectStoredUpright(0, 36, 24, 1);
    // The record's 0.02 mm wide and 0.04 mm high pixels.
    ExpectStoredPixelSize(20.0, 40.0);
}

TEST_F(KodakWorkstationTest, WithoutTheGipSdkTheSensorNamesTheMissingLibraryAndStoresNothing)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::remove(InstalledSdk()));
    StartWindow();
    AddRvgOnGip();
    OpenNewPatient("KR-2");
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        ASSERT_NE(nullptr, Form.findChild<QAction*>("DriverSourceItem0")) << FirstBox();
        EXPECT_FALSE(Form.DriverSourceItemClick(0));
        EXPECT_FALSE(Form.IsImageShown());
        EXPECT_EQ(0, Form.SavedCount());
    });
    ASSERT_TRUE(shown);
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes[0].starts_with("Error loading DLL: GIP_SDK.so")) << AllBoxes();
    EXPECT_NE(std::string::npos, boxes[0].find(InstalledSdk())) << boxes[0];
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_TRUE(Rows("select XMUPERD from IMAGE;").empty());
}

// The Pan/Ceph/Ct unit on the GIP SDK: the input form offers the driver's three buttons; "Ct" runs
// the SDK's 3D grab, whose stitched volume goes to the package's CT store and, through the CT
// page's driver, becomes a CT recording of the open patient with its slices (dcmdump reads them
// back); the SDK's volume folder is gone afterwards.
TEST_F(KodakWorkstationTest, ACtGrabOnTheGipSdkBecomesACtRecordingOfTheOpenPatient)
{
    if (Delegated()) return;
    const std::string log = temp.PathOf("gip-log");
    // The fake SDK finishes the volume before its grab returns: the wait form's first look takes
    // it, however loaded the machine is.
    const testing_support::TScopedEnv scriptEnv(
        "OB_FAKE_GIP_SCRIPT", temp.WriteFile("gip-ct-script", "ct 1 VOL_STITCH_0001\nct-finish now\n"));
    const testing_support::TScopedEnv logEnv("OB_FAKE_GIP_LOG", log);
    StartWindow();
    AddConfiguration("Carestream Pano/Ceph/Ct (ObDrvAcqKodak.so)", "KodakPanoCephCtCfgForm", [](QDialog& Dialog) {
        auto* type = Dialog.findChild<QComboBox*>("KodakSdkTypeCb");
        ASSERT_NE(nullptr, type);
        type->setCurrentIndex(type->findText("GIP"));
    });
    OpenNewPatient("KC-1");
    // The CT page's file-database driver of the test component keeps the patient's recordings.
    TCtViewPage* page = CtPage(*window);
    ASSERT_NE(nullptr, page);
    page->CtViewDriverCb->setCurrentIndex(page->CtViewDriverCb->findText("File database probe"));
    ASSERT_LE(0, page->CtViewDriverCb->currentIndex());

    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        QAction* source = Form.findChild<QAction*>("DriverSourceItem0");
        ASSERT_NE(nullptr, source) << AllBoxes();
        EXPECT_EQ("Carestream Pano/Ceph/Ct", source->text().toStdString());
        ASSERT_NE(nullptr, source->menu());
        std::vector<std::string> buttons;
        for (QAction* button : source->menu()->actions()) buttons.push_back(button->text().toStdString());
        EXPECT_EQ((std::vector<std::string>{"Pan", "Ceph", "Ct"}), buttons);
        QAction* ct = Form.findChild<QAction*>("DriverSourceItem0Ct");
        ASSERT_NE(nullptr, ct);
        // The wait form ends by itself once it sees the finished volume.
        ct->trigger();
        EXPECT_FALSE(Form.IsImageShown());
    });
    ASSERT_TRUE(shown) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // The SDK was given the patient's caption and a work folder, which no longer holds the volume.
    std::string root;
    for (const std::string& line : FileLines(log))
        if (line.starts_with("GIP_3DLaunchImageGrab ")) root = line.substr(line.rfind(' ') + 1);
    ASSERT_FALSE(root.empty()) << testing_support::ReadWholeFile(log);
    EXPECT_TRUE(fs::is_directory(root)) << root;
    EXPECT_FALSE(fs::exists(fs::path(root) / "VOL_STITCH_0001"));
    // Every grab lets the SDK go again.
    EXPECT_NE(std::string::npos, testing_support::ReadWholeFile(log).find("GIP_PANOCloseDriver"));

    // The package's store holds the recording's two slices.
    const fs::path store = fs::path(SystemFolderPath(TSystemFolder::CommonData)) / "CtStore" / "Kodak";
    std::vector<fs::path> recordings;
    for (const auto& entry : fs::directory_iterator(store)) recordings.push_back(entry.path());
    ASSERT_EQ(1u, recordings.size());
    EXPECT_EQ(32u, recordings[0].filename().string().size());

    // The CT page lists it for the patient: the slices alone, their summed size.
    ASSERT_EQ(1, page->CtViewListbox->count()) << AllBoxes();
    const IntfPtr<ICtRecording> recording = page->CtViewListbox->GetItem(0);
    const std::string folder = recording->GetFolder();
    EXPECT_EQ(0u, folder.find(page->Manager().PatientFolder())) << folder;
    std::vector<std::string> names;
    uintmax_t size = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
        size += entry.file_size();
        EXPECT_EQ(fs::file_size(recordings[0] / entry.path().filename()), entry.file_size()) << entry.path();
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"3DSlice0.dcm", "3DSlice1.dcm"}), names);
    EXPECT_EQ(static_cast<int32_t>(size), recording->GetSize());
    const auto dumped =
        testing_support::RunToolCapture({"dcmdump", "+P", "PatientName", "+P", "Modality", folder + "/3DSlice1.dcm"});
    EXPECT_EQ(0, dumped.ExitCode) << dumped.Output;
    EXPECT_NE(std::string::npos, dumped.Output.find("[Doe^Ann]")) << dumped.Output;
    EXPECT_NE(std::string::npos, dumped.Output.find("[CT]")) << dumped.Output;
}

// The unit's Pan and Ceph buttons of the input form run the SDK's grab of their kind, whose image
// is stored for the open patient.
TEST_F(KodakWorkstationTest, ThePanAndCephButtonsRunTheirGrabAndStoreItsImage)
{
    if (Delegated()) return;
    const std::string log = temp.PathOf("gip-log");
    const testing_support::TScopedEnv logEnv("OB_FAKE_GIP_LOG", log);
    StartWindow();
    AddConfiguration("Carestream Pano/Ceph/Ct (ObDrvAcqKodak.so)", "KodakPanoCephCtCfgForm", [](QDialog& Dialog) {
        auto* type = Dialog.findChild<QComboBox*>("KodakSdkTypeCb");
        ASSERT_NE(nullptr, type);
        type->setCurrentIndex(type->findText("GIP"));
    });
    OpenNewPatient("KP-1");
    struct TCase {
        const char* Button;
        const char* Script;
        const char* Grab;
        const char* Filter;
    };
    const TCase cases[] = {
        {"Pan", "size 36 24\nimage 3\n", "GIP_PANOLaunchImageGrab2 ", "GIP_FilterPANOImage2 "},
        {"Ceph", "size 36 24\nimage 6\n", "GIP_CEPHLaunchImageGrab2 ", "GIP_FilterCEPHImage2 "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button);
        std::filesystem::remove(log);
        const testing_support::TScopedEnv scriptEnv("OB_FAKE_GIP_SCRIPT", temp.WriteFile("gip-script", c.Script));
        const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
            QAction* button = Form.findChild<QAction*>(QString("DriverSourceItem0") + c.Button);
            ASSERT_NE(nullptr, button) << AllBoxes();
            button->trigger();
            ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(30))) << AllBoxes();
            Form.findChild<QPushButton*>("InsertBtn")->click();
            EXPECT_EQ(1, Form.SavedCount()) << AllBoxes();
        });
        ASSERT_TRUE(shown) << AllBoxes();
        std::vector<std::string> calls;
        for (const std::string& line : FileLines(log))
            if (line.starts_with(c.Grab) || line.starts_with(c.Filter) || line.starts_with("GIP_PANOCloseDriver"))
                calls.push_back(line.substr(0, line.find(' ')));
        EXPECT_EQ((std::vector<std::string>{std::string(c.Grab, std::strlen(c.Grab) - 1),
                                            std::string(c.Filter, std::strlen(c.Filter) - 1), "GIP_PANOCloseDriver"}),
                  calls)
            << testing_support::ReadWholeFile(log);
    }
    ASSERT_EQ(2, window->PhotoList()->Count()) << AllBoxes();
    ExpectStoredUpright(1, 36, 24, 1);
}

// The Io/Pan/Ceph units over the Trophy acquisition library, as the test component installs its
// fakes in the vendor folder trophy: the device dialog lists both Trophy drivers, a user adds the
// Io/Pan/Ceph one, and the input form's acquisition goes to the inventory's unit for intra-oral
// images; the library's image, run through the vendor's 2D processing, is stored upright with the
// spacing "0.02\0.04" (40 micrometres across, 20 down).
TEST_F(KodakWorkstationTest, AnIntraImageOfTheTrophyLibraryIsProcessedAndStoredUprightWithItsSpacing)
{
    if (Delegated()) return;
    for (const char* file : {"acquisition.so", "processings2D.so", "presets.so"})
        ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/vendor/trophy/" + file)) << file;
    fs::create_directories(temp.PathOf("trophy-requests"));
    const std::string script = temp.WriteFile("trophy-script", "device D1 IO PANO CEPH\nline D1 L1 IO PANO CEPH\n"
                                                               "image IM000001.dcm info=0.02\\0.04\n");
    // 35 x 25, growing to the right and more so downwards.
    std::string pixels;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 35; ++x) pixels += (pixels.empty() ? "" : ",") + std::to_string(x + y * 8);
    const std::string image = temp.WriteFile("raw.txt", "TypeId=RVG_6\nTypeNumber=16\nWidth=35\nHeight=25\nPixels=" + pixels + "\n");
    const testing_support::TScopedEnv scriptEnv("OB_FAKE_TROPHY_SCRIPT", script);
    const testing_support::TScopedEnv recordEnv("OB_FAKE_TROPHY_RECORD", temp.PathOf("trophy-requests"));
    const testing_support::TScopedEnv imageEnv("FAKE_TROPHY_IMAGE", image);
    const testing_support::TScopedEnv journalEnv("FAKE_TROPHY_JOURNAL", temp.PathOf("trophy-journal"));

    StartWindow();
    const std::vector<std::string> listed = ListedXrayDrivers();
    for (const char* name : {"CareStream Io/Pan/Ceph (Trophy Acquisition) (ObDrvAcqKodak.so)",
                             "CareStream CR (Trophy Acquisition) (ObDrvAcqKodak.so)"})
        EXPECT_EQ(1, std::count(listed.begin(), listed.end(), name)) << name;
    AddConfiguration("CareStream Io/Pan/Ceph (Trophy Acquisition) (ObDrvAcqKodak.so)", "TrophyAcqConfigForm", [](QDialog&) {});
    const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
    ASSERT_EQ(1u, stored.size()) << FirstBox();
    EXPECT_EQ("TrophyAcq", stored[0]->GetDriverID());

    OpenNewPatient("KT-1");
    AcquireOneImage("CareStream Io/Pan/Ceph (Trophy Acquisition)");
    if (HasFatalFailure()) return;
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    ExpectStoredUpright(0, 35, 25, 1);
    ExpectStoredPixelSize(40.0, 20.0);
    // The library was asked for the inventory's unit and the processing loaded its image.
    EXPECT_NE(std::string::npos, testing_support::ReadWholeFile(temp.PathOf("trophy-journal")).find("LoadImage "));
}

}  // namespace
}  // namespace orbenta::window_flow_test
