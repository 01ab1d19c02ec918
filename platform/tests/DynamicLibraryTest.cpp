#include "platform/win/DynamicLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

using TNameFn = const char* (*)();

std::string NameOf(void* module)
{
    const auto name = reinterpret_cast<TNameFn>(dlsym(module, "ObTestModuleName"));
    return name != nullptr ? name() : "<no entry>";
}

const std::string kFolder = std::filesystem::path(OB_TEST_MODULE_A).parent_path().string();
const std::string kFileA = std::filesystem::path(OB_TEST_MODULE_A).filename().string();
const std::string kFileB = std::filesystem::path(OB_TEST_MODULE_B).filename().string();

// A module loaded a second time is found resident by its file; the descriptor it was opened
// through then also names it to the loader, and must never come to name the next module loaded.
TEST(DynamicLibraryTest, EachLoadGivesTheModuleOfItsOwnFile)
{
    std::string error;
    void* first = LoadProgramLibrary(kFileA, kFolder, error);
    ASSERT_NE(nullptr, first) << error;
    void* again = LoadProgramLibrary(kFileA, kFolder, error);
    ASSERT_NE(nullptr, again) << error;
    EXPECT_EQ(first, again);
    void* other = LoadProgramLibrary(kFileB, kFolder, error);
    ASSERT_NE(nullptr, other) << error;
    EXPECT_EQ("a", NameOf(first));
    EXPECT_EQ("b", NameOf(other));
    EXPECT_EQ(std::filesystem::canonical(OB_TEST_MODULE_B).string(), LoadedModulePath(other));
}

size_t OpenDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// A program that loads and lets go of a library again and again (a device switched back and forth)
// keeps one descriptor for it, not one per load; a file replaced under the same name is loaded as
// the new file.
TEST(DynamicLibraryTest, LoadingTheSameFileAgainKeepsOneDescriptor)
{
    std::string error;
    void* first = LoadProgramLibrary(kFileA, kFolder, error);
    ASSERT_NE(nullptr, first) << error;
    dlclose(first);
    const size_t before = OpenDescriptors();
    for (int i = 0; i < 200; ++i) {
        void* module = LoadProgramLibrary(kFileA, kFolder, error);
        ASSERT_NE(nullptr, module) << error;
        EXPECT_EQ("a", NameOf(module));
        dlclose(module);
    }
    EXPECT_EQ(before, OpenDescriptors());

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ObDynLib" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const std::filesystem::path copy = folder / "libObSwapped.so";
    std::filesystem::copy_file(OB_TEST_MODULE_A, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    void* old = LoadPluginLibrary(copy.string(), error);
    ASSERT_NE(nullptr, old) << error;
    EXPECT_EQ("a", NameOf(old));
    std::filesystem::remove(copy);
    std::filesystem::copy_file(OB_TEST_MODULE_B, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    void* replaced = LoadPluginLibrary(copy.string(), error);
    ASSERT_NE(nullptr, replaced) << error;
    EXPECT_EQ("b", NameOf(replaced));
    std::filesystem::remove_all(folder);
}

TEST(DynamicLibraryTest, AMissingFileGivesItsReason)
{
    std::string error;
    EXPECT_EQ(nullptr, LoadProgramLibrary("libObNoSuchModule.so", kFolder, error));
    EXPECT_NE(std::string::npos, error.find("cannot be opened")) << error;
}

// A library loaded where it is first used names itself in what fails: a missing file and a missing
// entry both raise, and the caller's message says which library it was.
TEST(DynamicLibraryTest, ASystemLibraryBindsItsEntriesAndNamesItselfWhenOneIsMissing)
{
    const TSystemLibrary library(OB_TEST_MODULE_A);
    TNameFn name = nullptr;
    library.Bind(name, "ObTestModuleName");
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("a", name());
    try {
        library.Bind(name, "ObNoSuchEntry");
        ADD_FAILURE() << "a missing entry was bound";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(OB_TEST_MODULE_A) + " has no entry ObNoSuchEntry", error.Message);
    }
    const std::string missing = kFolder + "/libObNoSuchModule.so";
    try {
        const TSystemLibrary absent(missing);
        ADD_FAILURE() << "a missing library was loaded";
    } catch (const Exception& error) {
        EXPECT_EQ(0u, error.Message.find(missing + " could not be loaded: ")) << error.Message;
    }
}

}  // namespace
}  // namespace orbenta
