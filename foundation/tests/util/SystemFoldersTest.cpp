// The private run-time folder: names another user can take in the shared temporary folder.
#include "foundation/util/SystemFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

using testing_support::TScopedEnv;

class RuntimeFolderTest : public ::testing::Test {
protected:
    std::string Name(const std::string& Suffix = "") const
    {
        return temp.PathOf("Orbenta-" + std::to_string(::geteuid()) + Suffix);
    }
    testing_support::TTempFolder temp{"runtime"};
    TScopedEnv runtime{"XDG_RUNTIME_DIR", std::nullopt};
    TScopedEnv tmp{"TMPDIR", temp.Path().string()};
};

TEST_F(RuntimeFolderTest, WithoutXdgRuntimeDirAPrivateFolderInTheTempFolderIsMadeOnceAndFoundAgain)
{
    EXPECT_EQ(Name(), PrivateRuntimeFolder());
    struct stat st {};
    ASSERT_EQ(0, ::lstat(Name().c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 07777);
    EXPECT_EQ(Name(), PrivateRuntimeFolder());
}

// Anyone may make names in the shared folder first: such a folder is passed over, and every
// process of the user then agrees on the next name.
TEST_F(RuntimeFolderTest, ANameTakenFirstByOthersIsPassedOver)
{
    ::mkdir(Name().c_str(), 0700);
    ::chmod(Name().c_str(), 0777);  // open to others
    EXPECT_EQ(Name("-1"), PrivateRuntimeFolder());
    ::symlink(Name("-1").c_str(), Name("-2").c_str());
    ::rmdir(Name("-1").c_str());
    ::mkdir(Name("-9").c_str(), 0700);
    ::symlink(Name("-9").c_str(), Name("-1").c_str());  // a link to a private folder
    EXPECT_EQ(Name("-3"), PrivateRuntimeFolder());
    EXPECT_EQ(Name("-3"), PrivateRuntimeFolder());
}

TEST_F(RuntimeFolderTest, AFolderOfAnotherUserIsNeverUsed)
{
    if (::geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs root";
    ::mkdir(Name().c_str(), 0700);
    ASSERT_EQ(0, ::chown(Name().c_str(), 65534, 65534));
    EXPECT_EQ(Name("-1"), PrivateRuntimeFolder());
}

TEST_F(RuntimeFolderTest, WithXdgRuntimeDirItsFolderMustBePrivate)
{
    ::mkdir(temp.PathOf("run").c_str(), 0700);
    TScopedEnv set("XDG_RUNTIME_DIR", temp.PathOf("run"));
    EXPECT_EQ(temp.PathOf("run/Orbenta"), PrivateRuntimeFolder());
    ::chmod(temp.PathOf("run/Orbenta").c_str(), 0755);
    EXPECT_THROW(PrivateRuntimeFolder(), Exception);
    TScopedEnv missing("XDG_RUNTIME_DIR", temp.PathOf("missing"));
    EXPECT_THROW(PrivateRuntimeFolder(), Exception);
}

}  // namespace
}  // namespace orbenta
