// The Palodex NCI CT driver in the installed program: the installation carries it in lib/orbenta,
// the CT page lists it, its configuration (a viewer and that viewer's program) is kept over a
// restart, a TIFF stack imported on the page is converted, listed with its date, opened in the
// configured viewer and exported as one classic CT file per slice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/ct/CtViewListbox.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/tests/TestSupport.h"
#include "plugins/ct_drivers/common/tests/TiffStackFiles.h"

namespace orbenta::window_flow_test {
namespace {

using InstalledPalodexNciCtTest = InstalledDriverTest;
using ::testing::HasSubstr;

// The driver's configuration dialog opened from the page's configuration menu.
bool Configure(TCtViewPage& Page, const std::function<void(QDialog&)>& Body)
{
    // A Body that wants its changes kept clicks OkBtn itself. One that merely reads, like the
    // check after the restart, clicks nothing.
    return WithModalForm<QDialog>([&] { Page.CtPlugConfigurationItem->trigger(); }, Body, "CancelBtn");
}

// Serves both the import, where Path is a file, and the export, where it is a folder. The name
// field is found by the object name Qt gives it in its own, non-native dialog.
void ChooseFile(QFileDialog& Files, const std::string& Path)
{
    Files.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(Path));
    // The cast reaches QDialog's public accept(). QFileDialog declares its override protected, yet
    // it is the one that runs, as the call is virtual.
    static_cast<QDialog&>(Files).accept();
}

TEST_F(InstalledPalodexNciCtTest, ATiffStackIsImportedConvertedOpenedAndExportedSliceBySlice)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/CtPlugPalodexNci.so"));
    const std::string record = temp.PathOf("viewer-runs.txt");
    testing_support::TScopedEnv recordRuns("OB_FAKE_CT_VIEWER_RECORD", record);
    // The list starts empty and gets the fake viewer before the window opens.
    testing_support::TScopedProgramList programs(temp.PathOf("admin"), {});
    programs.Allow(OB_FAKE_CT_VIEWER);

    StartWindow();
    OpenNewPatient("CT-7");
    TCtViewPage* page = CtPage(*window);
    ASSERT_NE(nullptr, page);
    int driver = page->CtViewDriverCb->findText("Palodex NCI CT");
    // findText returns -1 for a missing entry, so an index of 0 or more proves the driver is
    // listed.
    ASSERT_LE(0, driver) << "the page lists the installed driver";
    page->CtViewDriverCb->setCurrentIndex(driver);

    // Blue Sky Plan as the viewer, the fake viewer as its program, an image type of its own.
    ASSERT_TRUE(Configure(*page, [&](QDialog& Dialog) {
        EXPECT_EQ("Kavo CT configuration", Dialog.windowTitle().toStdString());
        // Opens on top of the configuration dialog and is accepted by its own OkBtn before the
        // outer dialog goes on.
        ASSERT_TRUE(WithModalForm<QDialog>([&] { Dialog.findChild<QPushButton*>("CtImportSettingsBtn")->click(); },
                                           [&](QDialog& Import) {
                                               EXPECT_EQ("CT import settings", Import.windowTitle().toStdString());
                                               auto* type = Import.findChild<QLineEdit*>("ImageTypeEdit");
                                               // The field itself is empty and the default shows as
                                               // placeholder text. Each doubled backslash is one
                                               // character in the string, the separator DICOM uses
                                               // between values.
                                               EXPECT_EQ("(empty = use default): ORIGINAL\\PRIMARY\\AXIAL",
                                                         type->placeholderText().toStdString());
                                               // Differs from the default in its first value, so
                                               // the exported slice shows which of the two was
                                               // used.
                                               type->setText("DERIVED\\PRIMARY\\AXIAL");
                                               Import.findChild<QPushButton*>("OkBtn")->click();
                                           },
                                           "CancelBtn"));
        auto* viewers = Dialog.findChild<QComboBox*>("ViewerComboBox");
        ASSERT_NE(nullptr, viewers);
        viewers->setCurrentIndex(viewers->findText("Blue Sky Plan"));
        ASSERT_TRUE(WithModalForm<QDialog>([&] { Dialog.findChild<QPushButton*>("CfgBtn")->click(); },
                                           [&](QDialog& Settings) {
                                               Settings.findChild<QLineEdit*>("ExeFnEdit")->setText(OB_FAKE_CT_VIEWER);
                                               Settings.findChild<QPushButton*>("OkBtn")->click();
                                           },
                                           "CancelBtn"));
        // Accepts the outer dialog after both nested ones, so the image type, viewer and program
        // are all in place by then.
        Dialog.findChild<QPushButton*>("OkBtn")->click();
    }));

    RestartProgram();
    OpenNewPatient("CT-8");
    // The page is looked up again because the restart replaced the window. The selection of the
    // driver is repeated too.
    page = CtPage(*window);
    ASSERT_NE(nullptr, page);
    driver = page->CtViewDriverCb->findText("Palodex NCI CT");
    page->CtViewDriverCb->setCurrentIndex(driver);
    ASSERT_TRUE(Configure(*page, [&](QDialog& Dialog) {
        EXPECT_EQ("Blue Sky Plan", Dialog.findChild<QComboBox*>("ViewerComboBox")->currentText().toStdString());
        // The first visit to the dialog did not touch this check box, yet the driver is expected
        // to be enabled.
        EXPECT_TRUE(Dialog.findChild<QCheckBox*>("EnabledCk")->isChecked());
    }));

    // An asymmetric stack whose description tiffset writes into its first page.
    const std::string acquired = temp.PathOf("acquired") + "/";
    fs::create_directories(acquired);
    tiffstack_files::TNciVolume volume;
    // Three different sizes, so swapped columns, rows or slices cannot go unnoticed. WriteStack
    // below must be given the same 37, 23 and 3, or the description would not fit the pixels.
    volume.Columns = 37;
    volume.Rows = 23;
    volume.Depth = 3;
    tiffstack_files::WriteStack(acquired + "scan.tif", {37, 23, 3, 16, false, ""});
    testing_support::WriteWholeFile(acquired + "scan.xml", tiffstack_files::NciDescription(volume));
    // Starts at -1 so that a tool which did not run cannot pass for a success.
    int code = -1;
    // Tag 270 is TIFF's ImageDescription, and -sf takes its value from a file, which is why the
    // XML is first written to disk.
    tiffstack_files::RunTool("tiffset -sf 270 " + tiffstack_files::Quote(acquired + "scan.xml") + " " +
                                 tiffstack_files::Quote(acquired + "scan.tif"),
                             &code);
    ASSERT_EQ(0, code);
    // From here on the description exists only inside the TIFF, so the import has to read it
    // there.
    fs::remove(acquired + "scan.xml");
    page->CtViewPackNewCk->setChecked(false);
    answers = {mrNo};  // "Delete CT files after importing?"
    ASSERT_TRUE(WithModalForm<QFileDialog>([&] { page->CtViewImportBtn->click(); },
                                           [&](QFileDialog& Files) { ChooseFile(Files, acquired + "scan.tif"); }));
    ASSERT_EQ(1, page->CtViewListbox->count()) << FirstBox();
    const IntfPtr<ICtRecording> recording = page->CtViewListbox->GetItem(0);
    EXPECT_EQ("Palodex NCI CT", recording->GetDescription());
    // Dated by its converted volume: the acquisition's day.
    EXPECT_EQ(EncodeDate(2019, 3, 7), DateOf(recording->GetDateTime())) << recording->GetDateTime();
    const std::string folder = recording->GetFolder();
    // The whole folder listing is compared: the three slices become one "scan.dcm", and neither
    // the TIFF nor any leftover may lie beside it. The iterator's order is unspecified, which does
    // not matter with a single expected name.
    EXPECT_EQ(std::vector<std::string>{"scan.dcm"}, [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    }());
    EXPECT_TRUE(fs::exists(acquired + "scan.tif")) << "the stack stays";

    page->CtViewListbox->setCurrentRow(0);
    page->CtViewOpenBtn->click();
    std::string runs;
    // The viewer writes its record from its own process, so the file is polled for up to 200 x 50
    // ms, about 10 seconds. If nothing arrives, runs stays empty and the checks below fail.
    for (int i = 0; i < 200 && runs.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        runs = testing_support::ReadWholeFile(record);
    }
    EXPECT_THAT(runs, HasSubstr(OB_FAKE_CT_VIEWER)) << FirstBox();
    // The recording's folder name in the record shows that the viewer was given this recording.
    EXPECT_THAT(runs, HasSubstr(recording->GetFolderName())) << runs;

    const std::string exports = temp.PathOf("exports");
    fs::create_directories(exports);
    ASSERT_TRUE(WithModalForm<QFileDialog>([&] { page->ExportCtBtn->click(); },
                                           [&](QFileDialog& Folders) { ChooseFile(Folders, exports); }));
    // The export is expected in a subfolder named after the recording, not directly in the chosen
    // folder.
    const std::string exported = exports + "/" + recording->GetFolderName() + "/";
    // Three slices give three files, numbered from 001 after the stack's own name.
    for (const char* name : {"scan_001.dcm", "scan_002.dcm", "scan_003.dcm"})
        EXPECT_TRUE(fs::is_regular_file(exported + name)) << name << " " << FirstBox();
    // The last slice is examined, since its instance number 3 has to agree with the 003 in its
    // file name.
    const std::string dump = tiffstack_files::RunTool("dcmdump -q " + tiffstack_files::Quote(exported + "scan_003.dcm"));
    // Classic CT storage holds one slice per file, and dcmdump prints the class by name after an
    // equals sign.
    EXPECT_THAT(dump, HasSubstr("(0008,0016) UI =CTImageStorage"));
    EXPECT_THAT(dump, HasSubstr("(0020,0013) IS [3]"));
    // The expected text contains the version number, so it has to change together with the version
    // the export writes.
    EXPECT_THAT(dump, HasSubstr("(0018,1020) LO [Orbenta 1.101.0]"));
    EXPECT_THAT(dump, HasSubstr("(0008,0008) CS [DERIVED\\PRIMARY\\AXIAL]")) << "the image type set before the restart";
}

}  // namespace
}  // namespace orbenta::window_flow_test
