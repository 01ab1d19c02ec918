// The Kodak CT driver in the installed program: the CT page of a fresh installation lists it, its
// settings dialog enables it (read back after a restart), and a raw acquisition imported on the
// page is reconstructed by the installed fake task queue and listed as a volume; without the
// queue library nothing is imported and the raw folder stays as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/ct/CtViewListbox.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/tests/TestSupport.h"

namespace orbenta::window_flow_test {
namespace {

class InstalledKodakCtTest : public InstalledDriverTest {
protected:
    TCtViewPage* Page() const { return window_flow_test::CtPage(*window); }
    // The page with the Kodak driver chosen.
    TCtViewPage* KodakPage()
    {
        TCtViewPage* page = Page();
        if (page == nullptr) return nullptr;
        const int driver = page->CtViewDriverCb->findText("Kodak 3D");
        if (driver < 0) return nullptr;
        page->CtViewDriverCb->setCurrentIndex(driver);
        return page;
    }
    void Enable(TCtViewPage& Page)
    {
        // The button's menu offers the driver's own settings.
        Page.CtPlugConfigurationBtn->click();
        ASSERT_TRUE(Page.CtPropertiesPopupMenu->actions().contains(Page.CtPlugConfigurationItem));
        Page.CtPropertiesPopupMenu->hide();
        ASSERT_TRUE(WithModalForm<QDialog>([&] { Page.CtPlugConfigurationItem->trigger(); }, [&](QDialog& Form) {
            ASSERT_EQ("KodakCtCfgForm", Form.objectName().toStdString());
            Form.findChild<QCheckBox*>("EnabledCk")->setChecked(true);
            Form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        })) << FirstBox();
    }
    // A raw acquisition with only "TaskInfoMar.xml" and one projection file, imported on the page.
    std::string ImportRaw(TCtViewPage& Page)
    {
        const std::string source = temp.PathOf("raw") + "/";
        fs::create_directories(source);
        std::ofstream(source + "TaskInfoMar.xml") << "<TaskInfo/>";
        std::ofstream(source + "p1.dcm") << "projection";
        Page.CtViewPackNewCk->setChecked(false);
        answers = {mrNo};  // the sources stay
        EXPECT_TRUE(WithModalForm<QFileDialog>([&] { Page.CtViewImportBtn->click(); }, [&](QFileDialog& Files) {
            Files.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(source + "TaskInfoMar.xml"));
            static_cast<QDialog&>(Files).accept();
        }));
        return source;
    }
};

TEST_F(InstalledKodakCtTest, ARawAcquisitionIsReconstructedByTheInstalledQueueAndListed)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/CtPlugKodak.so"));
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/vendor/trophy/TaskQueue.so"));
    const std::string script = temp.PathOf("taskqueue-script");
    std::ofstream(script) << "volume VOL_1\nslices\nstatus 0 1\nprogress 0.5\n";
    const testing_support::TScopedEnv scriptEnv("OB_FAKE_TASKQUEUE_SCRIPT", script);
    const testing_support::TScopedEnv recordEnv("OB_FAKE_TASKQUEUE_RECORD", temp.PathOf("taskqueue-calls"));
    StartWindow();
    OpenNewPatient("KODAK-1");
    TCtViewPage* page = KodakPage();
    ASSERT_NE(nullptr, page) << "the page lists the installed driver";
    Enable(*page);

    RestartProgram();
    OpenNewPatient("KODAK-2");
    page = KodakPage();
    ASSERT_NE(nullptr, page);
    const std::string source = ImportRaw(*page);
    ASSERT_EQ(1, page->CtViewListbox->count()) << FirstBox() << " (an enabled driver after the restart)";
    const std::string folder = page->CtViewListbox->GetItem(0)->GetFolder();
    EXPECT_EQ(0u, folder.find(page->Manager().PatientFolder() + "Kodak/")) << folder;
    EXPECT_TRUE(fs::is_regular_file(folder + "p1.dcm"));
    EXPECT_TRUE(fs::is_regular_file(source + "TaskInfo.xml"));
    EXPECT_TRUE(fs::is_regular_file(source + "p1.dcm"));
}

TEST_F(InstalledKodakCtTest, WithoutTheQueueLibraryNothingIsImportedAndTheRawFolderStays)
{
    if (Delegated()) return;
    // The installed file is shared with the other tests: only this prefix's link goes.
    fs::remove(ProgramLibraryFolder() + "/vendor/trophy/TaskQueue.so");
    StartWindow();
    OpenNewPatient("KODAK-3");
    TCtViewPage* page = KodakPage();
    ASSERT_NE(nullptr, page);
    Enable(*page);
    const std::string source = ImportRaw(*page);
    EXPECT_EQ(0, page->CtViewListbox->count());
    EXPECT_TRUE(std::ranges::any_of(boxes, [](const std::string& Box) {
        return Box.find("Kodak Task Queue library could not be loaded") != std::string::npos;
    })) << FirstBox();
    EXPECT_TRUE(fs::is_regular_file(source + "p1.dcm"));
    EXPECT_TRUE(fs::is_regular_file(source + "TaskInfoMar.xml"));
}

}  // namespace
}  // namespace orbenta::window_flow_test
