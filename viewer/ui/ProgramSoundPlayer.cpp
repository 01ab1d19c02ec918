#include "viewer/ui/ProgramSoundPlayer.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <filesystem>
#include <set>
#include <string>

#include "foundation/util/LogCategories.h"
#include "foundation/util/ProgramSound.h"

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
    if (QMediaDevices::audioOutputs().isEmpty()) {
        LogOnce("No audio output: program sounds are not played.");
        return;
    }
    // One effect per sound, gone once it has played or failed to load.
    auto* effect = new QSoundEffect(application);
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect, FileName] {
        if (effect->status() == QSoundEffect::Ready) {
            effect->play();
        } else if (effect->status() == QSoundEffect::Error) {
            LogOnce("Sound file could not be played: " + FileName);
            effect->deleteLater();
        }
    });
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying()) effect->deleteLater();
    });
    effect->setSource(QUrl::fromLocalFile(QString::fromStdString(FileName)));
}

}  // namespace

void InstallQtProgramSoundPlayer()
{
    SetProgramSoundOutput([](const std::string& FileName, bool) { Play(FileName); });
}

}  // namespace orbenta
