/*
 * Builds the record and playback dialogs around one shared clip file and leaves the sound itself
 * to the loaded sound module. Each constructor first makes its widgets, then passes the media
 * buttons, the status label and the clip path to a module entry, which returns the object that
 * works them. That object may be null, and the dialog then shows a message instead. Each
 * destructor deletes the object before the widgets it was given go away.
 */
#include "viewer/ui/SoundClipDlgs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "viewer/ui/QtSound.h"

namespace orbenta {

namespace {

// The button starts disabled, so it cannot be clicked before something stands behind it. The
// playback dialog enables its buttons once an output is reported.
QPushButton* MediaButton(QWidget* Parent, QHBoxLayout* Row, const char* Name, const char* Icon)
{
    auto* button = new QPushButton(QIcon::fromTheme(Icon), QString(), Parent);
    button->setObjectName(Name);
    button->setEnabled(false);
    Row->addWidget(button);
    return button;
}

// The empty braces null every pointer first, so RecordBtn stays nullptr when Record is false. The
// stretch comes last and takes up the spare width, which keeps the buttons together at the start
// of the row.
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

// Plain text makes a message containing characters such as < or & appear literally instead of
// being read as rich text.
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
    // Creates the missing parents too, and does nothing to a folder that already exists.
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

    // The module is asked only now because it receives the finished buttons and label. A module
    // that did not load and a missing input both leave recorder_ null, so one message covers both.
    const TQtSoundEntries* sound = QtSound();
    if (sound != nullptr)
        recorder_ = sound->NewRecorder(this, Player.RecordBtn, Player.StopBtn, StatusLabel, SoundClipFile());
    if (recorder_ == nullptr) StatusLabel->setText("No audio input device: sound clips cannot be recorded.");
}

// The recording stops while the buttons it updates are still there.
Tsndcliprec::~Tsndcliprec() { delete recorder_; }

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

    // Stays false when the module is not there, which is then treated like a machine without an
    // output.
    bool hasOutput = false;
    if (const TQtSoundEntries* sound = QtSound())
        player_ = sound->NewPlayer(this, Player.PlayBtn, Player.PauseBtn, Player.StopBtn, Player.BackBtn, StatusLabel,
                                   SoundClipFile(), hasOutput);
    if (hasOutput)
        for (QPushButton* button : {Player.PlayBtn, Player.PauseBtn, Player.StopBtn, Player.BackBtn})
            button->setEnabled(true);
    DeviceLabel = StatusText(this, "DeviceLabel");
    // The layout holds the button row at 0, the status row at 1 and the button box at 2, so
    // inserting at 2 puts the label above the box, which moves to 3.
    layout->insertWidget(2, DeviceLabel);
    DeviceLabel->setVisible(!hasOutput);
    if (!hasOutput) DeviceLabel->setText("No audio output device: sound clips cannot be played.");
}

// Runs before the base class destroys the child widgets, so the player never outlives the buttons
// and label it uses. Deleting a null player does nothing.
Tsndclipplay::~Tsndclipplay() { delete player_; }

}  // namespace orbenta
