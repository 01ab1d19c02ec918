#include "foundation/ui/HvxCopyFilesDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

TEST(CopyFilesDlgTest, ShowsTheFileBeingCopied)
{
    orbenta::testing::TestApp();
    TCopyFilesDlg dlg;
    EXPECT_EQ("CopyFilesDlg", dlg.windowTitle());
    EXPECT_EQ("Source:", dlg.SourceStatic->text());
    EXPECT_EQ("Destination:", dlg.DestStatic->text());
    dlg.ShowFiles("/srv/share/a.dcm", "/home/anna/b.dcm");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ("/srv/share/a.dcm", dlg.SourceFileLabel->text());
    EXPECT_EQ("/home/anna/b.dcm", dlg.DestFileLabel->text());
}

TEST(CopyFilesDlgTest, CopyDirTreeShowsTheInstalledForm)
{
    orbenta::testing::TestApp();
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("copy-dlg-" + std::to_string(::getpid()));
    fs::create_directories(root / "src");
    std::ofstream(root / "src" / "one.txt") << "1";
    InstallCopyFilesDlg();
    EXPECT_TRUE(CopyDirTree((root / "src").string(), "*.*", (root / "dst").string(), true, true, 0));
    SetCopyFilesDlgFactory({});
    EXPECT_TRUE(fs::exists(root / "dst" / "one.txt"));
    // The form was shown on the way and is gone again.
    for (QWidget* widget : QApplication::topLevelWidgets()) EXPECT_NE("CopyFilesDlg", widget->objectName());
    fs::remove_all(root);
}

}  // namespace
}  // namespace orbenta
