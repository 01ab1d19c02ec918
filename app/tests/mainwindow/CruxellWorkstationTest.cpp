// The Cruxell package in the installed program on a real embedded database: the device dialog
// lists its scanner; a configuration added there with the stop state "Initialized" and a lock
// folder is stored with its five values. From the X-ray input form the installation's stand-in
// library delivers the buffered scan chosen in the scanner's ring list (newest first), stored
// upright; the second acquisition finds the scanner still opened. Without the library the driver
// names the missing file and its folder; the demo scanner still gives an image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/tests/TestSupport.h"

namespace orbenta::window_flow_test {
namespace {

using CruxellWorkstationTest = InstalledDriverTest;

const char* const kCruxell = "Cruxell Scanner (ObDrvAcqCruxell.so)";

size_t CruxellCallsStartingWith(const std::string& File, const std::string& Start)
{
    std::ifstream in(File);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(Start, 0) == 0 ? 1 : 0;
    return n;
}

// While the acquisition runs: once the scanner is ready, opens its list of buffered images and
// downloads the newest. Rows gets the first rows' Index and Time cells.
class TCruxellBufferedDownload {
public:
    explicit TCruxellBufferedDownload(std::vector<std::pair<std::string, std::string>>& Rows) : rows_(Rows)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
        timer_.start(50);
    }
    bool Downloaded() const { return downloaded_; }

private:
    void Step()
    {
        if (QWidget* cached = ModalNamed("TCruxellScannerCachedImagesForm")) {
            auto* list = cached->findChild<QTreeWidget*>("ImagesList");
            if (!list->isVisible() || list->topLevelItemCount() == 0 || downloaded_) return;
            downloaded_ = true;
            for (int i = 0; i < std::min(3, list->topLevelItemCount()); ++i)
                rows_.push_back({list->topLevelItem(i)->text(0).toStdString(), list->topLevelItem(i)->text(1).toStdString()});
            rows_.push_back({std::to_string(list->topLevelItemCount()), ""});
            list->setCurrentItem(list->topLevelItem(0));
            cached->findChild<QPushButton*>("DownloadBtn")->click();
            cached->findChild<QPushButton*>("CloseBtn")->click();
        } else if (QWidget* dialog = ModalNamed("TTCruxellScannerAcqForm"); dialog != nullptr && !listShown_) {
            if (dialog->findChild<QLabel*>("StatusPanel")->text() != QString::fromStdString(GetLangStr(199))) return;
            QToolButton* buffer = dialog->findChild<QToolButton*>("ImagesBufferBtn");
            QTimer::singleShot(0, buffer, [buffer] { buffer->click(); });
            listShown_ = true;
        }
    }

    std::vector<std::pair<std::string, std::string>>& rows_;
    QTimer timer_;
    bool listShown_ = false;
    bool downloaded_ = false;
};

TEST_F(CruxellWorkstationTest, TheStandInLibraryDeliversTheNewestBufferedScanAndStaysOpened)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqCruxell.so"));
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/vendor/cruxcan/cruxcan_sdk.so"));
    const std::string calls = temp.PathOf("cruxcan-calls");
    testing_support::TScopedEnv log("OB_FAKE_VSP_LOG", calls);
    const std::string locks = temp.PathOf("cruxell-locks");
    StartWindow();
    AddConfiguration(kCruxell, "TCruxellScannerCfgDlg", [&](QDialog& Dialog) {
        auto* stop = Dialog.findChild<QComboBox*>("StopStateCb");
        ASSERT_EQ(3, stop->count());
        EXPECT_EQ("Initialized", stop->itemText(2).toStdString());
        stop->setCurrentIndex(2);
        Dialog.findChild<QCheckBox*>("UseLockingCk")->setChecked(true);
        Dialog.findChild<QLineEdit*>("LockFolderEdit")->setText(QString::fromStdString(locks));
    });
    {
        const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
        ASSERT_EQ(1u, stored.size()) << FirstBox();
        EXPECT_EQ("CruxellScanner", stored[0]->GetDriverID());
        const IntfPtr<IPersistentValues> values = stored[0]->Values();
        EXPECT_EQ("", values->GetString("SdkPath", "unset"));
        EXPECT_EQ(2, values->GetInteger("StopState", -1));
        EXPECT_FALSE(values->GetBoolean("DemoMode", true));
        EXPECT_TRUE(values->GetBoolean("UseLocking", false));
        EXPECT_EQ(locks, values->GetString("LockFolder", ""));
    }

    OpenNewPatient("CX-1");
    for (int round = 1; round <= 2; ++round) {
        std::vector<std::pair<std::string, std::string>> rows;
        TCruxellBufferedDownload download(rows);
        AcquireOneImage("Cruxell Scanner");
        ASSERT_TRUE(download.Downloaded()) << AllBoxes();
        ASSERT_EQ(4u, rows.size());
        // The stand-in's ring position 1: slot 0 is the newest, then the empty slots from the top.
        EXPECT_EQ("1", rows[0].first);
        EXPECT_FALSE(rows[0].second.empty());
        EXPECT_EQ("500", rows[1].first);
        EXPECT_EQ("", rows[1].second);
        EXPECT_EQ("499", rows[2].first);
        EXPECT_EQ("500", rows[3].first) << "every slot is listed";
        ASSERT_EQ(round, window->PhotoList()->Count()) << AllBoxes();
    }
    EXPECT_EQ(1u, CruxellCallsStartingWith(calls, "open_scanner_sdk2")) << "the scanner stayed opened between the two";
    EXPECT_EQ(0u, CruxellCallsStartingWith(calls, "close_scanner_sdk"));
    EXPECT_EQ(2u, CruxellCallsStartingWith(calls, "request_image 1"));
    EXPECT_TRUE(fs::is_directory(locks));
    // The 45 x 30 plate, upright and inverted, at the standard resolution's 25 micrometres.
    ExpectStoredUpright(0, 45, 30, -1);
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE order by IMAGEID;");
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(0u, rows[0].find("25")) << rows[0];
}

TEST_F(CruxellWorkstationTest, WithoutTheLibraryTheDriverNamesItsFileAndFolder)
{
    if (Delegated()) return;
    const std::string folder = ProgramLibraryFolder() + "/vendor/cruxcan";
    fs::remove_all(folder);
    StartWindow();
    AddConfiguration(kCruxell, "TCruxellScannerCfgDlg", [](QDialog&) {});
    OpenNewPatient("CX-2");
    AcquireRefused("TTCruxellScannerAcqForm");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(0u, boxes[0].find("Cruxel SDK DLL not found or error loading: cruxcan_sdk.dll")) << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find(folder + "/cruxcan_sdk.so")) << boxes[0];
    EXPECT_EQ(0, window->PhotoList()->Count());
}

TEST_F(CruxellWorkstationTest, WithoutTheLibraryTheDemoScannerStillGivesAnImage)
{
    if (Delegated()) return;
    fs::remove_all(ProgramLibraryFolder() + "/vendor/cruxcan");
    StartWindow();
    AddConfiguration(kCruxell, "TCruxellScannerCfgDlg", [](QDialog& Dialog) {
        Dialog.findChild<QCheckBox*>("DemoModeCk")->setChecked(true);
    });
    OpenNewPatient("CX-3");
    // The demo scans a plate by itself once it is opened.
    AcquireOneImage("Cruxell Scanner");
    ASSERT_EQ(1, window->PhotoList()->Count()) << AllBoxes();
    int32_t kind = 0;
    const orbenta::testing::TPnm picture = Djpeg(StoredBytes(*window->PhotoList()->GetItem(0), kind));
    EXPECT_EQ(1020, picture.Width);
    EXPECT_EQ(1220, picture.Height);
}

}  // namespace
}  // namespace orbenta::window_flow_test
