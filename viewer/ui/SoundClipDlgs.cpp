#include "viewer/ui/SoundClipDlgs.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"

namespace orbenta {

namespace {

QPushButton* MediaButton(QWidget* Parent, QHBoxLayout* Row, const char* Name, const char* Icon)
{
    auto* button = new QPushButton(QIcon::fromTheme(Icon), QString(), Parent);
    button->setObjectName(Name);
    button->setEnabled(false);
    Row->addWidget(button);
    return button;
}

TMediaButtons MediaButtons(QWidget* Parent, QHBoxLayout* Row, bool Record)
{
    TMediaButtons buttons{};
    buttons.PlayBtn = MediaButton(Parent, Row, "PlayBtn", "media-playback-start");
    buttons.PauseBtn = MediaButton(Parent, Row, "PauseBtn", "media-playback-pause");
    buttons.StopBtn = MediaButton(Parent, Row, "StopBtn", "media-playback-stop");
    buttons.BackBtn = MediaButton(Parent, Row, "BackBtn", "media-skip-backward");
    if (Record) buttons.RecordBtn = MediaButton(Parent, Row, "RecordBtn", "media-record");
    Row->addStretch();
    return buttons;
}

QLabel* StatusText(QWidget* Parent, const char* Name)
{
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

QString SoundClipFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath("a.wav");
}

Tsndcliprec::Tsndcliprec(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("sndcliprec");
    setWindowTitle("Record sound clip");
    auto* row = new QHBoxLayout;
    Player = MediaButtons(this, row, true);
    StatusLabel = StatusText(this, "StatusLabel");
    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QString::fromStdString(GetLangStr(118)), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QString::fromStdString(GetLangStr(119)), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(StatusLabel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        StatusLabel->setText("No audio input device: sound clips cannot be recorded.");
        return;
    }
    session_ = std::make_unique<QMediaCaptureSession>();
    input_ = new QAudioInput(device, this);
    recorder_ = new QMediaRecorder(this);
    session_->setAudioInput(input_);
    session_->setRecorder(recorder_);
    QMediaFormat format(QMediaFormat::Wave);
    format.setAudioCodec(QMediaFormat::AudioCodec::Wave);
    recorder_->setMediaFormat(format);
    recorder_->setOutputLocation(QUrl::fromLocalFile(SoundClipFile()));
    connect(Player.RecordBtn, &QPushButton::clicked, recorder_, &QMediaRecorder::record);
    connect(Player.StopBtn, &QPushButton::clicked, recorder_, &QMediaRecorder::stop);
    connect(recorder_, &QMediaRecorder::recorderStateChanged, this, &Tsndcliprec::UpdateButtons);
    connect(recorder_, &QMediaRecorder::errorOccurred, this,
            [this](QMediaRecorder::Error, const QString& Text) { StatusLabel->setText(Text); });
    UpdateButtons();
}

Tsndcliprec::~Tsndcliprec()
{
    if (recorder_) recorder_->stop();
}

void Tsndcliprec::UpdateButtons()
{
    const bool recording = recorder_->recorderState() == QMediaRecorder::RecordingState;
    Player.RecordBtn->setEnabled(!recording);
    Player.StopBtn->setEnabled(recording);
}

Tsndclipplay::Tsndclipplay(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("sndclipplay");
    setWindowTitle("Play sound clip");
    auto* row = new QHBoxLayout;
    Player = MediaButtons(this, row, false);
    StatusCaption = new QLabel("Status:", this);
    StatusLabel = StatusText(this, "StatusLabel");
    auto* buttons = new QDialogButtonBox(this);
    CloseBtn = buttons->addButton(QString::fromStdString(GetLangStr(371)), QDialogButtonBox::RejectRole);
    auto* status = new QHBoxLayout;
    status->addWidget(StatusCaption);
    status->addWidget(StatusLabel, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(status);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    MediaPlayer = new QMediaPlayer(this);
    connect(MediaPlayer, &QMediaPlayer::durationChanged, this, [this](qint64 Milliseconds) {
        StatusLabel->setText(QString::asprintf("Length=%.1fs", static_cast<double>(Milliseconds) / 1000.0));
    });
    connect(MediaPlayer, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& Text) { StatusLabel->setText(Text); });
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull()) {
        output_ = new QAudioOutput(device, this);
        MediaPlayer->setAudioOutput(output_);
        for (QPushButton* button : {Player.PlayBtn, Player.PauseBtn, Player.StopBtn, Player.BackBtn})
            button->setEnabled(true);
        connect(Player.PlayBtn, &QPushButton::clicked, MediaPlayer, &QMediaPlayer::play);
        connect(Player.PauseBtn, &QPushButton::clicked, MediaPlayer, &QMediaPlayer::pause);
        connect(Player.StopBtn, &QPushButton::clicked, MediaPlayer, &QMediaPlayer::stop);
        connect(Player.BackBtn, &QPushButton::clicked, MediaPlayer, [this] { MediaPlayer->setPosition(0); });
    }
    DeviceLabel = StatusText(this, "DeviceLabel");
    layout->insertWidget(2, DeviceLabel);
    DeviceLabel->setVisible(!output_);
    if (!output_) DeviceLabel->setText("No audio output device: sound clips cannot be played.");
    MediaPlayer->setSource(QUrl::fromLocalFile(SoundClipFile()));
}

Tsndclipplay::~Tsndclipplay() { MediaPlayer->stop(); }

}  // namespace orbenta
