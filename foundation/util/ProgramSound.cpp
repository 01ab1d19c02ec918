/*
 * Keeps one process-wide sound output and passes file names to it. PlayProgramSound adds only the
 * settings switch and leaves the tests for an empty name or output to PlaySoundFile.
 */
#include "foundation/util/ProgramSound.h"

#include <utility>

#include "foundation/settings/ProgramSettings.h"

namespace orbenta {
namespace {

TProgramSoundOutput& InstalledOutput()
{
    // Built on first use, so it can be installed during static initialisation.
    static TProgramSoundOutput output;
    return output;
}

}  // namespace

TProgramSoundOutput SetProgramSoundOutput(TProgramSoundOutput Output)
{
    return std::exchange(InstalledOutput(), std::move(Output));
}

void PlayProgramSound(const TProgramSettings& Settings, const std::string& FileName, bool Async)
{
    if (Settings.OnOff) PlaySoundFile(FileName, Async);
}

void PlaySoundFile(const std::string& FileName, bool Async)
{
    if (FileName.empty() || !InstalledOutput()) return;
    InstalledOutput()(FileName, Async);
}

}  // namespace orbenta
