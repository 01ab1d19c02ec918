// The folder chooser driven offscreen: it opens in the folder to preselect (inside the root), the
// user cannot leave the root however they move, a folder outside is refused and the dialog stays
// open, the status line shows the selection shortened, and the classic form makes no folders.
#include "exchange/import/SelectFolderDialog.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary tree: "root" holds sub/deeper and the link "ldir", while
// "outside" is its sibling. The link is inside the root by its path but leads out of it, so a
// check that only compares path prefixes would let it through.
class SelectFolderDialogTest : public ::testing::Test {
protected:
    // The application object comes first, because no widget can be made without one.
    void SetUp() override
    {
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
        root = base.Path() / "root";
        outside = base.Path() / "outside";
        fs::create_directories(root / "sub" / "deeper");
        fs::create_directories(outside);
        fs::create_directory_symlink(outside, root / "ldir");
    }
    // The language manager is global to the process, so it is switched off again for the tests
    // that follow.
    void TearDown() override { GlobalLangManager->SetActive(false); }

    // Runs Act on the chooser once it is open; a chooser still open afterwards is cancelled.
    static void WhenOpen(std::function<void(QFileDialog&)> Act)
    {
        // Execute blocks in its own event loop, so the action has to be queued before the call and
        // runs from within that loop. Captures by reference are good because the test function is
        // still waiting in Execute at that time. An ASSERT inside the action leaves only the
        // action, not the test.
        QTimer::singleShot(0, [Act = std::move(Act)] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            Act(*dialog);
            // Without this, an action that leaves the chooser open would keep Execute from ever
            // returning.
            if (dialog->isVisible()) dialog->reject();
        });
    }
    static std::string Shown(const QFileDialog& Dialog) { return Dialog.directory().absolutePath().toStdString(); }
    // Types Text into the name box and confirms; answers whether the chooser closed.
    static bool TypeAndConfirm(QFileDialog& Dialog, const std::string& Text)
    {
        // "fileNameEdit" is the object name of the name box in Qt's own file dialog; a native
        // dialog has no such child.
        Dialog.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(Text));
        // QFileDialog declares accept as protected, but it is public in QDialog, hence the cast;
        // the call still reaches the override.
        static_cast<QDialog&>(Dialog).accept();  // virtual: the confined dialog's check
        return !Dialog.isVisible();
    }

    testing_support::TTempFolder base{"selectfolder"};
    fs::path root;
    fs::path outside;
};

TEST_F(SelectFolderDialogTest, TheRootCannotBeLeft)
{
    // Collects the message boxes, so that the refusals below can be counted.
    TMessageBoxRecorder boxes;
    TObSelectFolderDialog chooser;
    // The blanks around the path are deliberate: the next check expects them to be trimmed.
    chooser.SetFolder("  " + root.string() + " ");
    EXPECT_EQ(root.string(), chooser.RootFolder());
    chooser.Title = "Select folder containing images";
    chooser.Options = SelectFolderClassic | SelectFolderShowPath;
    bool refusedOutside = false, refusedLink = false;
    WhenOpen([&](QFileDialog& dialog) {
        EXPECT_EQ("Select folder containing images", dialog.windowTitle().toStdString());
        EXPECT_EQ(root.string(), Shown(dialog)) << "nothing to preselect: the root";
        // Up from the root, to a folder outside and through a link: the chooser stays inside.
        for (const fs::path& target : {base.Path(), outside, root / "ldir", fs::path("/")}) {
            dialog.setDirectory(QString::fromStdString(target.string()));
            // Pending events run before the folder is read, so a correction that arrives through
            // the event loop counts too.
            QCoreApplication::processEvents();
            EXPECT_EQ(root.string(), Shown(dialog)) << target;
        }
        // TypeAndConfirm answers whether the chooser closed, so a refusal is its negation. Both
        // refused attempts come before the accepted one, because confirming "sub" closes the
        // chooser.
        refusedOutside = !TypeAndConfirm(dialog, outside.string());
        refusedLink = !TypeAndConfirm(dialog, "ldir");
        EXPECT_TRUE(TypeAndConfirm(dialog, "sub"));
    });
    ASSERT_TRUE(chooser.Execute(nullptr));
    EXPECT_TRUE(refusedOutside) << "a folder typed outside the root";
    EXPECT_TRUE(refusedLink) << "a linked folder that leads outside";
    // One box for each of the two refusals; confirming "sub" must not add a third.
    EXPECT_EQ(2u, boxes.Count());
    EXPECT_EQ((root / "sub").string(), chooser.Folder);
}

TEST_F(SelectFolderDialogTest, OpensInTheFolderToPreselectWhenItIsAFolderInsideTheRoot)
{
    // Start is put into Folder beforehand, and Opened is where the chooser must show up. Of the
    // five rows only the first is a real folder inside the root; a missing one, one outside, a
    // link leading out and an empty path all fall back to the root.
    const struct {
        fs::path Start;
        fs::path Opened;
    } cases[] = {
        {root / "sub" / "deeper", root / "sub" / "deeper"},
        {root / "missing", root},  // dropped
        {outside, root},
        {root / "ldir", root},
        {fs::path(), root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Start);
        TObSelectFolderDialog chooser;
        chooser.SetFolder(root.string());
        chooser.Folder = c.Start.string();
        std::string opened;
        WhenOpen([&](QFileDialog& dialog) {
            opened = Shown(dialog);
            // Confirms with nothing typed or selected.
            static_cast<QDialog&>(dialog).accept();
        });
        ASSERT_TRUE(chooser.Execute(nullptr));
        EXPECT_EQ(c.Opened.string(), opened);
        EXPECT_EQ(c.Opened.string(), chooser.Folder) << "OK without a choice answers the folder it opened in";
    }
}

TEST_F(SelectFolderDialogTest, CancelLeavesTheFolderAsItWas)
{
    TObSelectFolderDialog chooser;
    // The folder does not exist and so could not be preselected; after a cancel it must still be
    // there unchanged, not replaced by the folder the chooser opened in.
    chooser.Folder = (root / "missing").string();
    WhenOpen([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(chooser.Execute(nullptr));
    EXPECT_EQ((root / "missing").string(), chooser.Folder);
}

TEST_F(SelectFolderDialogTest, TheStatusLineShowsTheSelectionShortened)
{
    // The part below the root alone has 42 characters, so the path exceeds the limit of 35
    // wherever the temporary folder lies.
    const fs::path deep = root / "archive" / "images" / "2024" / "patients" / "scans" / "import";
    fs::create_directories(deep);
    TObSelectFolderDialog chooser;
    chooser.SetFolder(root.string());
    chooser.Folder = deep.string();
    chooser.Options = SelectFolderClassic | SelectFolderShowPath;
    std::string first, afterMove;
    WhenOpen([&](QFileDialog& dialog) {
        auto* status = dialog.findChild<QLabel*>("BrowseStatusLabel");
        ASSERT_NE(nullptr, status);
        first = status->text().toStdString();
        // The signal is emitted by hand, which stands for a move of the selection without driving
        // the file view.
        emit dialog.currentChanged(QString::fromStdString((root / "sub").string()));
        afterMove = status->text().toStdString();
        dialog.reject();
    });
    EXPECT_FALSE(chooser.Execute(nullptr));
    // The first part, the filler, then as many of the last parts as fit.
    EXPECT_LE(first.size(), 35u) << first;
    // The tail checked below has 22 characters and makes 26 with "/...". One more part, "/2024",
    // would give 31 and still fit, so the checks fix only the start, the end and the limit.
    EXPECT_TRUE(first.starts_with("/...")) << first;
    EXPECT_TRUE(first.ends_with("/patients/scans/import")) << first;
    EXPECT_LE(afterMove.size(), 35u) << afterMove;
    EXPECT_TRUE(afterMove.ends_with("/root/sub")) << afterMove;

    // Without the option there is no status line.
    chooser.Options = SelectFolderClassic;
    // Starts as true, so the test fails if the action never gets to run.
    bool hasStatus = true;
    WhenOpen([&](QFileDialog& dialog) { hasStatus = dialog.findChild<QLabel*>("BrowseStatusLabel") != nullptr; });
    chooser.Execute(nullptr);
    EXPECT_FALSE(hasStatus);
}

TEST_F(SelectFolderDialogTest, OnlyTheNewStyleMakesFolders)
{
    // Both list elements need the same type for the loop to deduce it, hence the cast of 0, which
    // stands for a chooser without the classic option.
    for (const uint8_t options : {uint8_t(0), SelectFolderClassic}) {
        TObSelectFolderDialog chooser;
        chooser.SetFolder(root.string());
        chooser.Options = options;
        bool readOnly = false;
        // ReadOnly is the Qt option that keeps the dialog from creating folders.
        WhenOpen([&](QFileDialog& dialog) { readOnly = dialog.testOption(QFileDialog::ReadOnly); });
        chooser.Execute(nullptr);
        EXPECT_EQ(options == SelectFolderClassic, readOnly);
    }
}

TEST_F(SelectFolderDialogTest, WithoutAnOwnerTheChooserOpensOverTheMainWindow)
{
    QMainWindow window;
    window.show();
    window.activateWindow();
    // The window has to be up before the chooser looks for an owner.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return window.isVisible(); }));
    TObSelectFolderDialog chooser;
    chooser.SetFolder(root.string());
    QWidget* owner = nullptr;
    // The parent is noted while the chooser is open and afterwards compared only by address.
    WhenOpen([&](QFileDialog& dialog) { owner = dialog.parentWidget(); });
    chooser.Execute();
    EXPECT_EQ(&window, owner);
}

}  // namespace
}  // namespace orbenta
