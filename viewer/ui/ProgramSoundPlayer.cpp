/*
 * Connects the program's sound requests to the Qt sound module. After installation each request
 * goes to Play, which gives up without an application object, an existing file or an audio output;
 * the last two leave one log line per text.
 */
#include "viewer/ui/ProgramSoundPlayer.h"

#include <QCoreApplication>

#include <filesystem>
#include <set>
#include <string>

#include "foundation/util/LogCategories.h"
#include "foundation/util/ProgramSound.h"
#include "viewer/ui/QtSound.h"

namespace orbenta {
namespace {

// Logs Text the first time it comes.
void LogOnce(const std::string& Text)
{
    static std::set<std::string> logged;
    if (logged.insert(Text).second) LogGeneral(Text, llInfo);
}

void Play(const std::string& FileName)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(FileName, error)) {
        LogOnce("Sound file not found: " + FileName);
        return;
    }
    const TQtSoundEntries* sound = QtSound();
    if (sound == nullptr || !sound->HasAudioOutput()) {
        LogOnce("No audio output: program sounds are not played.");
        return;
    }
    // Playing goes on after this returns, so the callback holds its own copy of the name. The
    // application owns the sound.
    sound->Play(QString::fromStdString(FileName), application,
                [FileName] { LogOnce("Sound file could not be played: " + FileName); });
}

}  // namespace

void InstallQtProgramSoundPlayer()
{
    SetProgramSoundOutput([](const std::string& FileName, bool) { Play(FileName); });
}

}  // namespace orbenta
