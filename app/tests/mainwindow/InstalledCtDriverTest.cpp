// A CT driver on the folder-database base in the installed program: the installation's test
// component puts the test driver into lib/orbenta, where the CT page finds every CT driver; a
// recording imported on the page is listed, packed, unpacked and deleted, each step seen on disk.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/ct/CtViewListbox.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"

namespace orbenta::window_flow_test {
namespace {

using InstalledCtDriverTest = InstalledDriverTest;

std::vector<std::string> FilesOf(const std::string& Folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

TEST_F(InstalledCtDriverTest, ARecordingImportedOnTheCtPageIsPackedUnpackedAndDeletedInThePatientsFolder)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/CtPlugFileDbProbe.so"));
    StartWindow();
    OpenNewPatient("CT-1");
    // The page has no meta-object of its own: findChild would take any widget for it.
    TCtViewPage* page = nullptr;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<TCtViewPage*>(widget)) page = found;
    ASSERT_NE(nullptr, page);
    const int driver = page->CtViewDriverCb->findText("File database probe");
    ASSERT_LE(0, driver) << "the page lists the installed driver";
    page->CtViewDriverCb->setCurrentIndex(driver);

    const std::string source = temp.PathOf("scan") + "/";
    fs::create_directories(source);
    for (const char* name : {"a.dcm", "b.dcm"}) std::ofstream(source + name) << "slice " << name;
    page->CtViewPackNewCk->setChecked(false);
    answers = {mrNo};  // the sources stay
    ASSERT_TRUE(WithModalForm<QFileDialog>([&] { page->CtViewImportBtn->click(); },
                                           [&](QFileDialog& Files) {
                                               Files.findChild<QLineEdit*>("fileNameEdit")->setText(
                                                   QString::fromStdString(source + "a.dcm"));
                                               static_cast<QDialog&>(Files).accept();
                                           }));
    ASSERT_EQ(1, page->CtViewListbox->count()) << FirstBox();
    const std::string folder = page->CtViewListbox->GetItem(0)->GetFolder();
    EXPECT_EQ(0u, folder.find(page->Manager().PatientFolder() + "FileDbProbe/")) << folder;
    EXPECT_EQ((std::vector<std::string>{"a.dcm", "b.dcm"}), FilesOf(folder));
    EXPECT_EQ((std::vector<std::string>{"a.dcm", "b.dcm"}), FilesOf(source));

    page->CtViewListbox->setCurrentRow(0);
    page->CtViewPackedBtn->click();
    EXPECT_EQ(std::vector<std::string>{"CtRecording.ct"}, FilesOf(folder)) << FirstBox();
    page->CtViewUnpackedBtn->click();
    EXPECT_EQ((std::vector<std::string>{"a.dcm", "b.dcm"}), FilesOf(folder)) << FirstBox();
    EXPECT_EQ("slice a.dcm", [&] {
        std::ifstream in(folder + "a.dcm");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());

    answers = {mrOk, mrOk};  // "Are you sure…", "Are you absolutely sure?"
    page->CtViewDeleteBtn->click();
    EXPECT_FALSE(fs::exists(folder)) << FirstBox();
    EXPECT_EQ(0, page->CtViewListbox->count());
}

}  // namespace
}  // namespace orbenta::window_flow_test
