#include "viewer/ui/ProgramSoundPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/settings/ProgramSettings.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/ProgramSound.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// A sound file that is not there is no error for the user: the log names it once, however often
// it is asked for, and no box comes.
TEST(ProgramSoundPlayerTest, AMissingFileIsLoggedOnceAndShownNowhere)
{
    orbenta::testing::TestApp();
    TCoreTestDouble core;
    InstallQtProgramSoundPlayer();
    TProgramSettings settings;
    settings.OnOff = true;
    const std::string missing = "/nonexistent/orbenta-test/ready.wav";
    PlayProgramSound(settings, missing, false);
    PlayProgramSound(settings, missing, true);
    const std::vector<std::string> lines = core.LogsAt(1);
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "Sound file not found: " + missing));
    EXPECT_TRUE(core.LogsAt(2).empty()) << "no warning box";
    EXPECT_TRUE(core.LogsAt(3).empty()) << "no error box";
    SetProgramSoundOutput({});
}

}  // namespace
}  // namespace orbenta
