// Shared helpers of the image library's tests that use the image codec library: the folders of
// its test builds and a fixture that leaves the binding as it found it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "imaging/codecs/HvxImgLib.h"

namespace orbenta::testing {

inline std::string ImgLibTestBuild(const std::string& name)
{
    return (std::filesystem::path(OB_IMGLIB_TEST_DIR) / name).string();
}

// The path under which the binding reports a test build's library file.
inline std::string ImgLibTestFile(const std::string& name)
{
    return std::filesystem::weakly_canonical(std::filesystem::path(ImgLibTestBuild(name)) / "libHvxImgLibV2.so").string();
}

// Test builds are told apart by "v7" in their folder names; a build tree whose own path holds
// "v7" cannot show the difference.
inline bool TestTreeHasV7()
{
    std::string path = OB_IMGLIB_TEST_DIR;
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return path.find("v7") != std::string::npos;
}

// Every test starts from and returns to the library in the program's folder, unbound.
class ImgLibFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        UnloadImgLib();
        SetImgLibFolder("");
    }
    void TearDown() override
    {
        UnloadImgLib();
        SetImgLibFolder("");
    }
    // Binds the test build `name`.
    void UseBuild(const std::string& name)
    {
        UnloadImgLib();
        SetImgLibFolder(ImgLibTestBuild(name));
    }
};

}  // namespace orbenta::testing
