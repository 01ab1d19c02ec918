// The VistaScan (Direct) module in the real program on a real embedded database, as an installation
// with the test component holds it (InstalledDriverFixture.h tells how): the module in the
// installation's module folder, the scripted stand-in of the scanner library in its vendor folder
// and the scanner software as the test component installs it (the registry stand-in naming the
// scanner ini file). A plate scanned from the X-ray input form is stored for the open patient,
// upright and with the scanner's pixel size; without the scanner library the module names it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/images/ImageStoreHost.h"
#include "app/images/StoredImageOps.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/tests/mainwindow/HardwareDialogSupport.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/tests/CodecTestSupport.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

class VistaScanWorkstationTest : public InstalledDriverTest {
protected:
    // The installed module (and, WithLibrary, the installed scanner library), the program started
    // again, a patient opened.
    void StartWorkstation(bool WithLibrary = true)
    {
        StartWindow();
        if (!WithLibrary) {
            ASSERT_TRUE(fs::is_regular_file(ScannerLibrary()));
            fs::remove(ScannerLibrary());
        }
        // A 64 x 32 plate from slot 2, scanned 40 um square.
        std::ofstream(temp.PathOf("script.txt")) << "status 04000000 2\nstatus 06000000 3\nstatus 0E000000 3\n"
                                                    "status 04000001 2\nstatus 04000000\n"
                                                    "plate p1 64 32 1 40000 40000 2 2026 11 5 9 30 0\n";
        RestartProgram();
        OpenNewPatient("V-1");
    }
    static std::string ScannerLibrary() { return ProgramLibraryFolder() + "/vendor/vistascan/libVistaScan.so"; }
    // Where the test component installs the scanner software.
    static std::string ScannerSoftware()
    {
        return (fs::path(ExecutableFolder()).parent_path() / "share/orbenta/testfakes/vistascan").string();
    }
    // The scanner added in the hardware dialog, set up in its device dialog by Configure when given.
    void AddScanner(const std::function<void(QDialog&)>& Configure = {})
    {
        answers = {mrYes};
        const THardwareDialogRun run =
            AddConnectionOf("VistaScan (Direct)", "VistaScan", [&] { Item("CfgXraySettingsItem")->trigger(); }, Configure);
        ASSERT_EQ(std::vector<std::string>{"VistaScan (Direct)"}, run.Stored) << FirstBox();
        boxes.clear();
    }
    // Unfiltered, so that the stored picture can be compared with the plate's.
    static void Unfiltered(QDialog& Device)
    {
        const QList<QCheckBox*> filters = Device.findChildren<QCheckBox*>(QRegularExpression("^NoiseFilterCk"));
        ASSERT_FALSE(filters.isEmpty()) << "the scanner frame is not in the device dialog";
        for (QCheckBox* filter : filters) filter->setChecked(false);
        Device.findChild<QPushButton*>("OKBtn")->click();
    }
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }
    std::vector<std::string> Calls() const { return FileLines(temp.PathOf("calls.log")); }
    std::string Diagnosis()
    {
        TMxXRayModuleManager& modules = *Xray().ModuleManager();
        std::string text;
        for (int i = 0; i < modules.GetModuleCount(); ++i) {
            IXRayModule* module = modules.GetModule(i);
            text += module->GetModuleName() + (module->IsModuleOpen() ? " open" : " closed") + " instances " +
                    std::to_string(module->GetDeviceInstanceCount()) + "; ";
        }
        return text + ::testing::PrintToString(Calls());
    }

    // A plate scanned from the X-ray input form, stored for the patient and judged as stored;
    // Tolerance: the levels the stored picture may differ by (more where the noise filter blurs).
    void ScanAPlateAndCheckWhatIsStored(double Tolerance = 12)
    {
        const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
            // The X-ray command runs the scan; the scanning dialog closes itself after the plate.
            Form.findChild<QAction*>("XrayNormalItem")->trigger();
            ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(60)))
                << FirstBox() << " / " << Diagnosis();
            Form.findChild<QPushButton*>("InsertBtn")->click();
            EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
        });
        ASSERT_TRUE(shown) << "no form was shown";

        ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
        int32_t kind = 0;
        const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
        ASSERT_FALSE(bytes.empty());
        // djpeg shows the plate upright: its samples rise left to right and top to bottom.
        const orbenta::testing::TPnm picture = Djpeg(bytes);
        ASSERT_EQ(64, picture.Width);
        ASSERT_EQ(32, picture.Height);
        // (The automatic window may clip a few levels at either end.)
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {63, 0}, {0, 16}, {63, 16}, {0, 31}, {63, 31}})
            EXPECT_NEAR(255.0 * (y * 64 + x) / 2047, picture.At(x, y, 0), Tolerance) << x << "," << y;
        // Not mirrored: each row is lighter at its right end.
        for (const int y : {8, 16, 24}) EXPECT_GT(picture.At(63, y, 0), picture.At(0, y, 0) + 3) << y;
        // isql-fb: the scanner's 40000 nm pixels, 25000 per metre.
        const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(0u, rows[0].find("40")) << rows[0];
        // The plate was deleted from the scanner once it was handed over.
        const std::vector<std::string> calls = Calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "Delete_Image p1"), calls.end()) << Diagnosis();
    }

    testing_support::TScopedEnv registry_{"ORBENTA_REGISTRY_DIR", ScannerSoftware() + "/registry"};
    testing_support::TScopedEnv script_{"FAKE_VISTASCAN_SCRIPT", temp.PathOf("script.txt")};
    testing_support::TScopedEnv log_{"FAKE_VISTASCAN_LOG", temp.PathOf("calls.log")};
};

TEST_F(VistaScanWorkstationTest, AScannedPlateIsStoredUprightForThePatient)
{
    if (Delegated()) return;
    StartWorkstation();
    AddScanner(Unfiltered);
    ScanAPlateAndCheckWhatIsStored();
}

// The hardware dialog offers the module's connection type; the scanner added with it is bound to
// this workstation and scans.
TEST_F(VistaScanWorkstationTest, TheHardwareDialogAddsTheScannerAndItScans)
{
    if (Delegated()) return;
    StartWorkstation();
    ASSERT_FALSE(Xray().IsInformAvailable(0)) << "no device is set up yet";
    AddScanner();
    ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
    // A scanner added so filters its images: the corners of the blurred picture are a little off.
    ScanAPlateAndCheckWhatIsStored(20);
}

TEST_F(VistaScanWorkstationTest, WithoutTheScannerLibraryTheModuleNamesItAndScansNothing)
{
    if (Delegated()) return;
    StartWorkstation(false);
    AddScanner(Unfiltered);
    const std::string missing = ScannerLibrary();
    EXPECT_TRUE(WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        if (boxes.empty()) Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }, std::chrono::seconds(30))) << Diagnosis();
        EXPECT_NE(std::string::npos, boxes.front().find(missing)) << boxes.front();
        EXPECT_FALSE(Form.IsImageShown());
    })) << "no form was shown";
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace orbenta::window_flow_test
