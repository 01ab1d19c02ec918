// The Paradox configuration page, offscreen: its texts, the two folders passing through its
// edits into the settings' section, and the folder dialog of its button.
#include "foundation/testing/EnglishTexts.h"
#include "storage/paradox/ui/O3DbParadoxCfgFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "storage/paradox/ParadoxSettings.h"

namespace orbenta {
namespace {

// Qt needs an application object before the first widget, and the frame reads its label texts in
// its constructor, so SetUp prepares both before a test builds a frame. The language manager is
// global; TearDown switches it off again so that the texts do not carry over into other tests.
class O3DbParadoxCfgFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
    }
    void TearDown() override { GlobalLangManager->SetActive(false); }
};

TEST_F(O3DbParadoxCfgFrameTest, TheFoldersPassThroughTheEditsAndTheFlagsStay)
{
    TO3DbParadoxCfgFrame frame(nullptr);
    EXPECT_EQ(frame.DbPathLabel->text().toStdString(), "Database path:");
    EXPECT_EQ(frame.NetPathLabel->text().toStdString(), "NET path:");
    EXPECT_EQ(frame.NetPathEdit->placeholderText().toStdString(), GetLangStr(1839));
    EXPECT_FALSE(frame.NetPathEdit->placeholderText().isEmpty());
    EXPECT_EQ(frame.DbPathLabel->buddy(), frame.DbPathEdit);
    EXPECT_EQ(frame.NetPathLabel->buddy(), frame.DbPathEdit);

    auto settings = TObjectSettings::Create<TObParadoxSettings>(nullptr);
    // release() gives up the test's ownership, so the test must not delete the settings
    // afterwards.
    frame.SetSettings(settings.release(), true);
    TMemStorage storage;
    storage.WriteString("ObDbParadox", "DbPath", "/srv/archive");
    storage.WriteString("ObDbParadox", "NetPath", "/srv/net");
    // True here and false as the default when read back below: the last check passes only if the
    // flag went through both load and save.
    storage.WriteBool("ObDbParadox", "IsV4Db", true);
    frame.LoadFromStorage(storage);
    EXPECT_EQ(frame.DbPathEdit->text().toStdString(), "/srv/archive");
    EXPECT_EQ(frame.NetPathEdit->text().toStdString(), "/srv/net");

    frame.show();
    // Typed keys are inserted into the text already there, so the loaded path has to go first.
    frame.NetPathEdit->clear();
    QTest::keyClicks(frame.NetPathEdit, "/srv/other net");
    // A fresh storage, so that the paths read back can only come from SaveToStorage; a key it did
    // not write would show up as "?".
    TMemStorage saved;
    frame.SaveToStorage(saved);
    EXPECT_EQ(saved.ReadString("ObDbParadox", "DbPath", "?"), "/srv/archive");
    EXPECT_EQ(saved.ReadString("ObDbParadox", "NetPath", "?"), "/srv/other net");
    EXPECT_TRUE(saved.ReadBool("ObDbParadox", "IsV4Db", false)) << "the flag is kept, not edited";
}

TEST_F(O3DbParadoxCfgFrameTest, TheButtonChoosesTheDatabaseFolderInAFolderDialog)
{
    testing_support::TTempFolder start{"paradox-frame-start"};
    testing_support::TTempFolder chosen{"paradox-frame-chosen"};
    TO3DbParadoxCfgFrame frame(nullptr);
    frame.DbPathEdit->setText(QString::fromStdString(start.Path().string()));
    frame.show();

    QString title, directory;
    bool acceptChoice = true;
    // Runs inside the dialog's own event loop and plays the user. Captures by reference, so the
    // later change of acceptChoice takes effect. With no dialog open it leaves title and directory
    // empty, and the checks on them fail.
    auto answer = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        title = dialog->windowTitle();
        directory = dialog->directory().absolutePath();
        if (acceptChoice) {
            dialog->setDirectory(QString::fromStdString(chosen.Path().string()));
            dialog->selectFile(QString::fromStdString(chosen.Path().string()));
            // accept is a protected slot of QFileDialog, so it is invoked by name.
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
    };
    // Must be queued before the click: the click does not return until the modal dialog is closed,
    // and only this timer closes it.
    QTimer::singleShot(0, answer);
    QTest::mouseClick(frame.SelectDbPathBtn, Qt::LeftButton);
    EXPECT_EQ(title.toStdString(), "Select database directory");
    EXPECT_EQ(directory.toStdString(), start.Path().string());
    EXPECT_EQ(frame.DbPathEdit->text().toStdString(), chosen.Path().string());

    // Cancelled: the edit keeps its folder.
    acceptChoice = false;
    QTimer::singleShot(0, answer);
    QTest::mouseClick(frame.SelectDbPathBtn, Qt::LeftButton);
    EXPECT_EQ(frame.DbPathEdit->text().toStdString(), chosen.Path().string());
}

}  // namespace
}  // namespace orbenta
