// The remote-support providers: read from the installation's configuration, never from the
// working folder; counts in the file are bounded by what the file holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/admin/RemoteSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

// The three providers hold less and less: a program with two tools, a mail link without a program,
// and a name alone.
TEST(RemoteSupportTest, ProvidersAndToolsAreReadInFileOrder)
{
    testing_support::TTempFolder temp("remote-support");
    const std::string file = temp.WriteFile("RemoteSupport.ini",
                                            "[Settings]\nRemoteSupportNum=3\n"
                                            "[RemoteSupport 1]\nProviderName=Help desk\nEmailLink=help@example.org\n"
                                            "ProviderExe=/opt/desk/bin/desk\nRemoteToolNum=2\n"
                                            "[RemoteTool 1-1]\nToolName=Viewer\nToolExe=/opt/desk/bin/viewer\n"
                                            "[RemoteTool 1-2]\nToolName=Chat\nToolExe=/opt/desk/bin/chat\n"
                                            "[RemoteSupport 2]\nProviderName=Mail only\nEmailLink=x@example.org\n"
                                            "[RemoteSupport 3]\nProviderName=Nothing to start\n");
    // One entry is there beforehand, so a size of 4 and indexes starting at 1 show that loading
    // appends and leaves existing entries in place.
    TRemoteSupportList list{{"already there", "", "", {}}};
    LoadRemoteSupportList(file, list);
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ("Help desk", list[1].ProviderName);
    EXPECT_EQ("help@example.org", list[1].EmailLink);
    EXPECT_EQ("/opt/desk/bin/desk", list[1].ProviderExe);
    // Tool sections carry the provider number and then the tool number, so "RemoteTool 1-2" must
    // arrive as Tools[1] of the first provider.
    ASSERT_EQ(2u, list[1].Tools.size());
    EXPECT_EQ("Chat", list[1].Tools[1].ToolName);
    EXPECT_EQ("/opt/desk/bin/chat", list[1].Tools[1].ToolExe);
    EXPECT_EQ("x@example.org", list[2].EmailLink);
    EXPECT_TRUE(list[2].Tools.empty());
    // A provider without a program still gets its entry.
    EXPECT_EQ("Nothing to start", list[3].ProviderName);
    EXPECT_EQ("", list[3].ProviderExe);
}

TEST(RemoteSupportTest, AMissingFileAddsNothingAndHugeCountsStopAtTheFilesSections)
{
    testing_support::TTempFolder temp("remote-support");
    TRemoteSupportList list;
    // Nothing has been written to the folder yet, so this path names no file.
    LoadRemoteSupportList(temp.PathOf("RemoteSupport.ini"), list);
    EXPECT_TRUE(list.empty());
    const std::string file = temp.WriteFile("RemoteSupport.ini",
                                            "[Settings]\nRemoteSupportNum=2147483647\n"
                                            "[RemoteSupport 1]\nProviderName=One\nRemoteToolNum=2000000000\n");
    LoadRemoteSupportList(file, list);
    // The file has two sections, and that is the most entries accepted here, whatever the count
    // claims. The exact number is left open; only the first provider is checked by name.
    EXPECT_LE(list.size(), 2u);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ("One", list[0].ProviderName);
    // The same bound holds for the tools, though the file has no tool section at all.
    EXPECT_LE(list[0].Tools.size(), 2u);
}

TEST(RemoteSupportTest, AFileThatCannotBeReadAddsNoProviderAndRaisesNothing)
{
    testing_support::TTempFolder temp("remote-support");
    // The target is well formed and holds one provider, so an empty list can only come from the
    // path being a symbolic link.
    const std::string target = temp.WriteFile("real.ini", "[Settings]\nRemoteSupportNum=1\n[RemoteSupport 1]\nProviderName=x\n");
    fs::create_symlink(target, temp.PathOf("RemoteSupport.ini"));
    TRemoteSupportList list;
    EXPECT_NO_THROW(LoadRemoteSupportList(temp.PathOf("RemoteSupport.ini"), list));
    EXPECT_TRUE(list.empty());
}

// The environment variable and the working folder belong to the whole process, so this test saves
// both and puts them back at the end.
TEST(RemoteSupportTest, TheFileComesFromTheAdministratorsFolderNeverFromTheWorkingFolder)
{
    testing_support::TTempFolder temp("remote-support");
    const fs::path admin = temp.Path() / "etc";
    const fs::path work = temp.Path() / "work";
    fs::create_directories(admin);
    fs::create_directories(work);
    // A file of the right name in the working folder, which a lookup by relative path would find.
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next step.
    std::ofstream(work / "RemoteSupport.ini") << "[Settings]\nRemoteSupportNum=1\n";
    const char* before = std::getenv("ORBENTA_ADMIN_CONFIG");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv.
    const std::string saved = before ? before : "";
    setenv("ORBENTA_ADMIN_CONFIG", admin.c_str(), 1);
    const fs::path cwd = fs::current_path();
    fs::current_path(work);

    // Without the administrator's file: the program's read-only data folder.
    EXPECT_NE((work / "RemoteSupport.ini").string(), RemoteSupportFile());
    // A bare file name would resolve to the working folder on opening, so it is ruled out besides
    // the full path.
    EXPECT_NE("RemoteSupport.ini", RemoteSupportFile());
    EXPECT_TRUE(fs::path(RemoteSupportFile()).is_absolute());
    std::ofstream(admin / "RemoteSupport.ini") << "[Settings]\n";
    // The same call must now give another answer, so the result cannot be one remembered from the
    // calls above.
    EXPECT_EQ((admin / "RemoteSupport.ini").string(), RemoteSupportFile());

    // Leaves the temporary folder before temp is destroyed at the end of the test.
    fs::current_path(cwd);
    // The pointer serves only to tell whether the variable existed; one that was not set is
    // removed again, not left behind as empty text.
    if (before)
        setenv("ORBENTA_ADMIN_CONFIG", saved.c_str(), 1);
    else
        unsetenv("ORBENTA_ADMIN_CONFIG");
}

}  // namespace
}  // namespace orbenta
