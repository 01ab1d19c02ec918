// The Scanora 3D driver of the installation: enabled and set up in its own settings dialog from
// the CT page, its settings read back after a restart, and a new acquisition started for the open
// patient through the Scanora program the administrator listed, with the patient's data as its argument.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/mainwindow/CtViewPage.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/tests/TestSupport.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"

namespace orbenta::window_flow_test {
namespace {

class InstalledScanora3DTest : public InstalledDriverTest {
protected:
    TCtViewPage* ScanoraPage()
    {
        TCtViewPage* page = CtPage(*window);
        EXPECT_NE(nullptr, page);
        if (page == nullptr) return nullptr;
        const int driver = page->CtViewDriverCb->findText("Scanora3D");
        EXPECT_LE(0, driver) << "the page lists the installed driver";
        page->CtViewDriverCb->setCurrentIndex(driver);
        return page;
    }
    // The settings dialog of the page's driver: Body on it, then the button Close.
    bool WithSettings(TCtViewPage& Page, const std::function<void(QDialog&)>& Body, const char* Close)
    {
        return ObDrvAcqBase::testing::WithModalDialog([&] { Page.CtPlugConfigurationItem->trigger(); }, "Scanora3DCfgForm",
                                                      Body, Close);
    }
    std::vector<std::vector<std::string>> RunsAfterAWhile() const
    {
        for (int i = 0; i < 100 && CtPlugin::ct_files::RecordedRuns(record).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return CtPlugin::ct_files::RecordedRuns(record);
    }

    std::string record = temp.PathOf("scanora-record.txt");
};

TEST_F(InstalledScanora3DTest, TheDriverIsSetUpInItsDialogAndStartsTheListedScanoraProgramForTheOpenPatient)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/CtPlugScanora3D.so"));
    fs::create_directories(temp.PathOf("scanora"));
    const std::string scanora = temp.PathOf("scanora") + "/Scanora";
    fs::copy_file(ProgramLibraryFolder() + "/vendor/ctviewer/ObFakeCtViewer", scanora);
    fs::permissions(scanora, fs::perms(0755));
    testing_support::TScopedEnv recorded("OB_FAKE_CT_VIEWER_RECORD", record);
    testing_support::TScopedProgramList programs(temp.PathOf("admin"), {});
    StartWindow();
    TCtViewPage* page = ScanoraPage();
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(WithSettings(*page, [&](QDialog& Settings) {
        Settings.findChild<QCheckBox*>("EnabledCk")->setChecked(true);
        Settings.findChild<QLineEdit*>("Scanora3DEdit")->setText(QString::fromStdString(scanora));
        Settings.findChild<QLineEdit*>("DatabaseEdit")->setText("PIDB");
        Settings.findChild<QLineEdit*>("FixedSizeEdit")->setText("8");
    }, "OKBtn")) << FirstBox();

    RestartProgram();
    OpenNewPatient("1234");
    page = ScanoraPage();
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(WithSettings(*page, [&](QDialog& Settings) {
        EXPECT_TRUE(Settings.findChild<QCheckBox*>("EnabledCk")->isChecked());
        EXPECT_EQ(scanora, Settings.findChild<QLineEdit*>("Scanora3DEdit")->text().toStdString());
        EXPECT_EQ("PIDB", Settings.findChild<QLineEdit*>("DatabaseEdit")->text().toStdString());
        EXPECT_EQ("8", Settings.findChild<QLineEdit*>("FixedSizeEdit")->text().toStdString());
    }, "CancelBtn")) << FirstBox();

    // Not on the administrator's list: refused, nothing started.
    boxes.clear();
    ASSERT_TRUE(page->AcquireCtBtn->isEnabled());
    page->AcquireCtBtn->click();
    // The page then looks for the driver's 2D images: without server nothing can be listed.
    const std::string unconfigured = "Scanora3D: server or database not configured";
    EXPECT_EQ((std::vector<std::string>{"Error linking to Scanora program: Scanora program not found", unconfigured}), boxes);
    EXPECT_TRUE(CtPlugin::ct_files::RecordedRuns(record).empty());

    programs.Allow(scanora);
    boxes.clear();
    page->AcquireCtBtn->click();
    EXPECT_EQ((std::vector<std::string>{unconfigured}), boxes);
    const auto runs = RunsAfterAWhile();
    ASSERT_EQ(1u, runs.size());
    ASSERT_EQ(2u, runs[0].size());
    EXPECT_EQ(scanora, runs[0][0]);
    // The patient's ID as the host hands it to drivers, padded to the eight digits set; no birth date.
    std::string id = window->CurrentPatient().GetPatientIDText();
    id.insert(0, id.size() < 8 ? 8 - id.size() : 0, '0');
    EXPECT_EQ("-" + id + ";Anna;Berg;;", runs[0][1]);
}

}  // namespace
}  // namespace orbenta::window_flow_test
