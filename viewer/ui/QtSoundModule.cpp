// The sound module: program sounds and the sound clip dialogs' recorder and player on Qt
// Multimedia (QtSoundModule.h).
#include "viewer/ui/QtSoundModule.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QPushButton>
#include <QSoundEffect>
#include <QUrl>

#include <memory>

namespace orbenta {
namespace {

bool HasAudioOutput() { return !QMediaDevices::audioOutputs().isEmpty(); }

// Returns at once; loading and playing follow through signals. The effect belongs to Owner, so a
// sound still playing ends when Owner is destroyed.
void Play(const QString& FileName, QObject* Owner, std::function<void()> Failed)
{
    // One effect per sound, gone once it has played or failed to load.
    auto* effect = new QSoundEffect(Owner);
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect, Failed = std::move(Failed)] {
        if (effect->status() == QSoundEffect::Ready) {
            effect->play();
        } else if (effect->status() == QSoundEffect::Error) {
            if (Failed) Failed();
            effect->deleteLater();
        }
    });
    // The signal comes at the start as well as at the end, so isPlaying tells them apart; without
    // the check the effect would be deleted as soon as it began.
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying()) effect->deleteLater();
    });
    // Set last, after both connections, so that no status change of the load is missed.
    effect->setSource(QUrl::fromLocalFile(FileName));
}

// Ties a recording to its dialog: as the dialog's child it is destroyed with it, and the buttons
// act on the recorder directly through the connections made in the constructor.
class TRecorder : public QObject {
public:
    TRecorder(QWidget* Dialog, const QAudioDevice& Device, QPushButton* Record, QPushButton* Stop, QLabel* Status,
              const QString& FileName)
        : QObject(Dialog), input_(new QAudioInput(Device, this)), recorder_(new QMediaRecorder(this))
    {
        session_.setAudioInput(input_);
        session_.setRecorder(recorder_);
        QMediaFormat format(QMediaFormat::Wave);
        format.setAudioCodec(QMediaFormat::AudioCodec::Wave);
        recorder_->setMediaFormat(format);
        recorder_->setOutputLocation(QUrl::fromLocalFile(FileName));
        connect(Record, &QPushButton::clicked, recorder_, &QMediaRecorder::record);
        connect(Stop, &QPushButton::clicked, recorder_, &QMediaRecorder::stop);
        // The buttons follow the recorder's state, not the clicks, so a recording that fails to
        // start leaves Record enabled. The call at the end of the constructor sets the first
        // state, with Stop disabled.
        const auto update = [this, Record, Stop] {
            const bool recording = recorder_->recorderState() == QMediaRecorder::RecordingState;
            Record->setEnabled(!recording);
            Stop->setEnabled(recording);
        };
        connect(recorder_, &QMediaRecorder::recorderStateChanged, this, update);
        connect(recorder_, &QMediaRecorder::errorOccurred, this,
                [Status](QMediaRecorder::Error, const QString& Text) { Status->setText(Text); });
        update();
    }
    // Ends a running recording while the session and the input still exist; members and child
    // objects are destroyed after this body.
    ~TRecorder() override { recorder_->stop(); }
    TRecorder(const TRecorder&) = delete;
    TRecorder& operator=(const TRecorder&) = delete;

private:
    QMediaCaptureSession session_;
    QAudioInput* input_;
    QMediaRecorder* recorder_;
};

// Returns nullptr without a default input device, and then neither button is connected. Otherwise
// the dialog owns the result, so the caller must not keep it longer than the dialog.
QObject* NewRecorder(QWidget* Dialog, QPushButton* Record, QPushButton* Stop, QLabel* Status, const QString& FileName)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) return nullptr;
    return new TRecorder(Dialog, device, Record, Stop, Status, FileName);
}

class TPlayer : public QObject {
public:
    explicit TPlayer(QWidget* Dialog) : QObject(Dialog), player_(new QMediaPlayer(this)) {}
    ~TPlayer() override { player_->stop(); }
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;
    QMediaPlayer* Player() const { return player_; }

private:
    QMediaPlayer* player_;
};

// Returns an object in every case, owned by the dialog. Without an output device HasOutput is
// false and the buttons stay unconnected, but the file is still loaded, so its length or an error
// can show in Status.
QObject* NewPlayer(QWidget* Dialog, QPushButton* Play, QPushButton* Pause, QPushButton* Stop, QPushButton* Back,
                   QLabel* Status, const QString& FileName, bool& HasOutput)
{
    auto* owner = new TPlayer(Dialog);
    QMediaPlayer* player = owner->Player();
    QObject::connect(player, &QMediaPlayer::durationChanged, owner, [Status](qint64 Milliseconds) {
        // Milliseconds become seconds with one decimal: 2500 gives "Length=2.5s".
        Status->setText(QString::asprintf("Length=%.1fs", static_cast<double>(Milliseconds) / 1000.0));
    });
    QObject::connect(player, &QMediaPlayer::errorOccurred, owner,
                     [Status](QMediaPlayer::Error, const QString& Text) { Status->setText(Text); });
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    HasOutput = !device.isNull();
    if (HasOutput) {
        // QMediaPlayer is silent until it has an audio output. The parent makes the output go away
        // with the player's owner.
        player->setAudioOutput(new QAudioOutput(device, owner));
        QObject::connect(Play, &QPushButton::clicked, player, &QMediaPlayer::play);
        QObject::connect(Pause, &QPushButton::clicked, player, &QMediaPlayer::pause);
        QObject::connect(Stop, &QPushButton::clicked, player, &QMediaPlayer::stop);
        // Only moves the position, so a playing clip goes on from the start and a paused one stays
        // paused.
        QObject::connect(Back, &QPushButton::clicked, player, [player] { player->setPosition(0); });
    }
    player->setSource(QUrl::fromLocalFile(FileName));
    return owner;
}

// Filled by position, so the order must match the fields of TQtSoundEntries.
constexpr TQtSoundEntries kEntries{HasAudioOutput, Play, NewRecorder, NewPlayer};

}  // namespace
}  // namespace orbenta

// The C linkage keeps the name unmangled for dlsym, and the default visibility exports it even if
// the library is built with hidden symbols. The table is static, so the pointer is valid as long
// as the library stays loaded.
extern "C" __attribute__((visibility("default"))) const orbenta::TQtSoundEntries* ObQtSoundEntries()
{
    return &orbenta::kEntries;
}
