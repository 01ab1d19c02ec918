// Every module library the tree builds, as the program's module cache meets it: the cache knows a
// library by its note until it first loads it, so the note must name and describe the module as
// the loaded module does, or a stored configuration naming the module finds no library.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/loader/MxLibrary.h"
#include "foundation/tests/TestSupport.h"
#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxTest {
namespace {

TEST(ModuleNotesTest, EachLibrarysNoteNamesAndDescribesItsModule)
{
    namespace fs = std::filesystem;
    const testing_support::TTempFolder folder{"module-notes"};
    const testing_support::TScopedEnv config{"XDG_CONFIG_HOME", folder.PathOf("config")};
    std::vector<std::string> libraries;
    for (std::stringstream list(OB_MX_MODULE_LIBRARIES); !list.eof();) {
        std::getline(list, libraries.emplace_back(), ':');
    }
    for (const std::string& built : libraries) {
        SCOPED_TRACE(built);
        const std::string path = folder.PathOf(fs::path(built).filename().string());
        fs::copy_file(built, path, fs::copy_options::overwrite_existing);
        std::string error;
        const std::optional<TPluginNote> note = ReadPluginNote(path, error);
        ASSERT_TRUE(note) << error;

        TRecordingLink link;
        link.LockFolder = folder.Path();
        TRecordingHost host;
        TMxLibrary library;
        std::string errors;
        int32_t version = 0;
        ASSERT_TRUE(library.Load(path, &link, &link, errors, version)) << errors;
        {
            const IntfPtr<IXRayModule> module = library.CreateModule(&host, error);
            ASSERT_TRUE(module) << error;
            EXPECT_EQ(module->GetModuleName(), note->Name);
            EXPECT_EQ(module->GetModuleDescription(), note->Description);
        }
        library.Unload();
    }
}

}  // namespace
}  // namespace orbenta::MxTest
