// The Xdb configuration page, offscreen: the folder passes through its edit unchanged, and its
// button asks for the folder in the folder dialog, which starts at the edit's folder.
#include "storage/xdb/ui/ObXDbCfgFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "storage/xdb/ObXdbSettings.h"

namespace orbenta {
namespace {

// Gives each test a fresh page with its own settings, and a way to answer the modal folder dialog
// from inside its event loop.
class ObXdbCfgFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs an application object before the first widget is created.
        testing::TestApp();
        // Must come before the page, whose constructor fetches the label text once.
        testing_support::ActivateEnglishGlobTexts();
        page = std::make_unique<TObXdbCfgFrame>(nullptr);
        page->SetSettings(TObjectSettings::Create<TObXdbSettings>(nullptr).release(), true);
    }
    void TearDown() override
    {
        page.reset();
        GlobalLangManager->SetActive(false);
    }

    // Runs Answer on the folder dialog once it shows; what it saw of the dialog is kept.
    void WhenFolderDialogShows(std::function<void(QFileDialog&)> Answer)
    {
        // A click on the button blocks until the dialog closes, so the answer has to come from a
        // timer that the dialog's own event loop keeps running. Call this before the click.
        auto* timer = new QTimer(page.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [this, timer, Answer] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Not up yet: the timer keeps running and looks again 5 ms later.
            if (!dialog || !dialog->isVisible()) return;
            // Stopped before Answer runs, so one call answers one dialog.
            timer->stop();
            dialogTitle = dialog->windowTitle().toStdString();
            dialogFolder = dialog->directory().absolutePath().toStdString();
            dialogMode = dialog->fileMode();
            Answer(*dialog);
        });
        timer->start();
    }

    std::unique_ptr<TObXdbCfgFrame> page;
    testing_support::TTempFolder folder{"xdb-frame"};
    std::string dialogTitle, dialogFolder;
    // Starts as a mode the test does not expect, so Directory can only have come from a dialog
    // that was seen.
    QFileDialog::FileMode dialogMode = QFileDialog::AnyFile;
};

TEST_F(ObXdbCfgFrameTest, ShowingAndTakingKeepsTheFolder)
{
    EXPECT_EQ("Database path:", page->DbPathLabel->text().toStdString());
    TMemStorage storage;
    storage.WriteString("Xdb", "XDbPath", "/srv/xdb/Praxis M\xC3\xBCller");
    page->LoadFromStorage(storage);
    EXPECT_EQ("/srv/xdb/Praxis M\xC3\xBCller", page->DbPathEdit->text().toStdString());
    // A new, empty storage for each save, so what is read back was written by that save and not
    // left over from loading.
    TMemStorage unchanged;
    page->SaveToStorage(unchanged);
    EXPECT_EQ("/srv/xdb/Praxis M\xC3\xBCller", unchanged.ReadString("Xdb", "XDbPath", ""));

    page->DbPathEdit->setText("/data/other");
    TMemStorage edited;
    page->SaveToStorage(edited);
    EXPECT_EQ("/data/other", edited.ReadString("Xdb", "XDbPath", ""));
    // The display text comes from the settings object, so it also shows that saving carried the
    // edited path into it.
    EXPECT_EQ("Xdb: /data/other", page->Settings()->GetDisplayText());
}

TEST_F(ObXdbCfgFrameTest, TheButtonAsksForTheFolderStartingAtTheEditsFolder)
{
    namespace fs = std::filesystem;
    const std::string start = folder.PathOf("start");
    const std::string chosen = folder.PathOf("start/patients");
    // Creates "start" along with its subfolder; both must exist for the dialog to open in one and
    // move to the other.
    fs::create_directories(chosen);
    page->DbPathEdit->setText(QString::fromStdString(start));
    WhenFolderDialogShows([&](QFileDialog& Dialog) {
        Dialog.setDirectory(QString::fromStdString(chosen));
        // accept is protected in QFileDialog, so it is invoked by name as a slot.
        QMetaObject::invokeMethod(&Dialog, "accept");
    });
    page->SelectDbPathBtn->click();
    EXPECT_EQ("Select database directory", dialogTitle);
    EXPECT_EQ(start, dialogFolder);
    EXPECT_EQ(QFileDialog::Directory, dialogMode) << "folders only";
    EXPECT_EQ(chosen, page->DbPathEdit->text().toStdString());

    WhenFolderDialogShows([](QFileDialog& Dialog) { Dialog.reject(); });
    page->SelectDbPathBtn->click();
    // The second dialog starts at the folder chosen in the first, because that choice replaced the
    // edit's text.
    EXPECT_EQ(chosen, dialogFolder);
    EXPECT_EQ(chosen, page->DbPathEdit->text().toStdString()) << "a cancelled dialog changes nothing";
}

}  // namespace
}  // namespace orbenta
