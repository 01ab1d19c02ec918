// The probe module as the program meets it: a copy of the built library in a folder of its own,
// loaded through the program's loader, bound to a recording link and host, its own settings in a
// private configuration folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "acquisition/loader/MxLibrary.h"
#include "foundation/tests/TestSupport.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxTest {

class TProbeModuleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        libraryPath_ = folder_.PathOf("lib/MxProbe.so");
        fs::create_directories(folder_.PathOf("lib"));
        fs::copy_file(OB_MX_PROBE_LIBRARY, libraryPath_);
        fs::permissions(libraryPath_, fs::perms(0755));
        fs::permissions(folder_.PathOf("lib"), fs::perms(0755));
        fs::create_directories(folder_.PathOf("locks"));
        link_.LockFolder = folder_.PathOf("locks");
        std::string errors;
        int32_t version = 0;
        ASSERT_TRUE(library_.Load(libraryPath_, &link_, &link_, errors, version)) << errors;
        module_ = NewModule();
        ASSERT_TRUE(module_);
    }
    void TearDown() override
    {
        module_.reset();
        library_.Unload();
    }

    IntfPtr<IXRayModule> NewModule()
    {
        std::string error;
        IntfPtr<IXRayModule> module = library_.CreateModule(&host_, error);
        EXPECT_TRUE(module) << error;
        return module;
    }

    // The module's own settings file in the user's configuration folder.
    std::string OwnIniFile() const { return folder_.PathOf("config/Orbenta/modules/MxProbe.ini"); }

    testing_support::TTempFolder folder_{"mxprobe"};
    testing_support::TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    std::string libraryPath_;
    TRecordingLink link_;
    TRecordingHost host_;
    TMxLibrary library_;
    IntfPtr<IXRayModule> module_;
};

}  // namespace orbenta::MxTest
