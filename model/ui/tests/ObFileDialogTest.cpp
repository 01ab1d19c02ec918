// The confined file dialog, driven offscreen: a name inside the root folder is taken; one outside
// it is refused with the message and the dialog stays open, whether it is typed, reached through
// ".." or through a symbolic link; the classic dialog is not confined.
#include "model/ui/ObFileDialog.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so the folder tree is laid out again every
// time and stayedOpen starts as false.
class ObFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object comes first because Qt widgets cannot be created without one. The
        // English texts are needed because a test below compares the wording of the message box.
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
        root = base.Path() / "root";
        outside = base.Path() / "outside";
        fs::create_directories(root / "sub");
        fs::create_directories(outside);
        std::ofstream(root / "in.png") << "x";
        std::ofstream(root / "sub" / "deep.png") << "x";
        std::ofstream(outside / "out.png") << "x";
        // Both links have names inside the root but lead to the outside folder, so a check that
        // only compared path text would accept them.
        fs::create_symlink(outside / "out.png", root / "link.png");
        fs::create_directory_symlink(outside, root / "ldir");
    }
    void TearDown() override { GlobalLangManager->SetActive(false); }

    // Runs the dialog, types Name into its file name edit and confirms; a dialog that is still open
    // afterwards is cancelled. Answers whether Execute confirmed.
    bool TypeAndConfirm(TObFileDialog& Dialog, const std::string& Name)
    {
        // Execute blocks while the dialog is open, so the typing is queued beforehand and runs
        // from the dialog's own event loop. The captured references stay valid because this
        // function is still waiting in Execute then.
        QTimer::singleShot(0, [&] {
            QFileDialog& qt = Dialog.Dialog();
            auto* edit = qt.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(nullptr, edit);
            edit->setText(QString::fromStdString(Name));
            // accept is protected in QFileDialog but public in QDialog, hence the cast to the base
            // class.
            static_cast<QDialog&>(qt).accept();  // virtual: the confined dialog's check
            // A refused name leaves the dialog visible. It has to be rejected here, or Execute
            // would keep waiting for a user.
            if (qt.isVisible()) {
                stayedOpen = true;
                qt.reject();
            }
        });
        return Dialog.Execute(nullptr);
    }

    testing_support::TTempFolder base{"filedlg"};
    fs::path root;
    fs::path outside;
    bool stayedOpen = false;
};

TEST_F(ObFileDialogTest, ConfinesToTheRootFolder)
{
    // Nine names are tried with two spellings of the root, which makes 18 dialogs. Relative names
    // count from the root, since that is the initial folder.
    const struct {
        const char* Typed;
        bool Accepted;
    } cases[] = {
        {"in.png", true},
        {"sub/deep.png", true},
        {"new.png", true},  // a new file inside the root
        {"sub/../in.png", true},
        {"../outside/out.png", false},
        {"link.png", false},       // a link inside the root to a file outside
        {"ldir/out.png", false},   // a linked folder
        {"ldir/new.png", false},
        {"", false},  // the absolute path of the outside file, filled in below
    };
    for (const bool trailingDelimiter : {false, true}) {
        for (const auto& c : cases) {
            // The outside path depends on the temporary folder and is known only at run time, so
            // the empty entry stands for it in the table.
            const std::string typed = *c.Typed ? c.Typed : (outside / "out.png").string();
            SCOPED_TRACE(typed + (trailingDelimiter ? " (root with /)" : ""));
            // A new recorder for each case keeps the box count at exactly one per refusal instead
            // of adding up over the loop.
            TMessageBoxRecorder boxes;
            auto dialog = TObFileDialog::Create(false);
            // The root is given with two spaces before it and one after it, so the case also
            // requires surrounding blanks to be ignored.
            dialog->SetRootFolder("  " + root.string() + (trailingDelimiter ? "/" : "") + " ");
            dialog->SetInitialDir(root.string());
            // The member outlives the loop pass; without the reset, one refused case would make
            // the next accepted one fail.
            stayedOpen = false;
            EXPECT_EQ(c.Accepted, TypeAndConfirm(*dialog, typed));
            EXPECT_EQ(!c.Accepted, stayedOpen) << "a refused name keeps the dialog open";
            // This must stop the test on a mismatch, because the first box is read right below.
            ASSERT_EQ(c.Accepted ? 0u : 1u, boxes.Count());
            if (!c.Accepted) {
                const TMessageDlgRequest box = boxes.Boxes()[0];
                EXPECT_EQ(TMsgDlgType::mtError, box.DlgType);
                EXPECT_TRUE(box.Text.ends_with("\r\n\r\nThe file is outside the root folder")) << box.Text;
            }
        }
    }
}

TEST_F(ObFileDialogTest, StartsInTheRootAndDoesNotLeaveItsFolders)
{
    auto dialog = TObFileDialog::CreateSave(false);
    dialog->SetRootFolder(root.string());
    dialog->SetInitialDir(outside.string());
    // These checks run while Execute holds the dialog open, as in TypeAndConfirm.
    QTimer::singleShot(0, [&] {
        QFileDialog& qt = dialog->Dialog();
        EXPECT_EQ(root.string(), qt.directory().absolutePath().toStdString()) << "an initial folder outside is replaced";
        qt.setDirectory(QString::fromStdString((root / "sub").string()));
        // Pending events are handled before the folder is read, so a correction made in response
        // to the change is seen as well.
        QCoreApplication::processEvents();
        EXPECT_EQ((root / "sub").string(), qt.directory().absolutePath().toStdString());
        qt.setDirectory(QString::fromStdString((root / "ldir").string()));
        QCoreApplication::processEvents();
        // The dialog is expected in sub, the last permitted folder, and not back in the root.
        EXPECT_EQ((root / "sub").string(), qt.directory().absolutePath().toStdString()) << "a linked folder outside";
        qt.setDirectory(QString::fromStdString(outside.string()));
        QCoreApplication::processEvents();
        EXPECT_EQ((root / "sub").string(), qt.directory().absolutePath().toStdString());
        // Rejecting ends the wait and is why Execute answers false below.
        qt.reject();
    });
    EXPECT_FALSE(dialog->Execute(nullptr));
}

TEST_F(ObFileDialogTest, TheClassicDialogIsNotConfined)
{
    TMessageBoxRecorder boxes;
    auto dialog = TObFileDialog::Create(true);
    EXPECT_TRUE(dialog->IsClassic());
    EXPECT_FALSE(dialog->IsSave());
    dialog->SetRootFolder(root.string());
    dialog->SetInitialDir(root.string());
    // The same absolute path is refused in the first test; here it is confirmed although a root
    // folder is set.
    EXPECT_TRUE(TypeAndConfirm(*dialog, (outside / "out.png").string()));
    EXPECT_EQ((outside / "out.png").string(), dialog->GetFileName());
    EXPECT_EQ(0u, boxes.Count());
}

TEST_F(ObFileDialogTest, FiltersBecomeFileTypesPerCompletePair)
{
    // The trailing "All" has no pattern after it, so it yields no entry. The semicolon between
    // patterns becomes a space.
    EXPECT_EQ(std::vector<std::string>{"Images (*.png *.jpg)"}, FileDialogNameFilters("Images|*.png;*.jpg|All"));
    EXPECT_EQ((std::vector<std::string>{"Bitmaps (*.bmp)", "All (*.*)"}), FileDialogNameFilters("Bitmaps|*.bmp|All|*.*"));
    EXPECT_TRUE(FileDialogNameFilters("").empty());

    auto dialog = TObFileDialog::CreateSave(false);
    dialog->SetFilter("Bitmaps|*.bmp|JPEG|*.jpg");
    dialog->SetFilterIndex(2);
    EXPECT_EQ(2, dialog->GetFilterIndex());
    EXPECT_EQ("Bitmaps|*.bmp|JPEG|*.jpg", dialog->GetFilter());
    // The extension is set with a dot and read back without it.
    dialog->SetDefaultExt(".jpg");
    EXPECT_EQ("jpg", dialog->GetDefaultExt());
}

}  // namespace
}  // namespace orbenta
