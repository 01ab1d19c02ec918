// The two small sound clip dialogs: record a clip, play the clip back. The clip is the file
// "a.wav" of the user's cache folder (SoundClipFile). Without an audio device the dialogs say so
// in their status line and their buttons stay off. GUI thread only.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace orbenta {

QString SoundClipFile();

// The buttons of a media player control, in its order.
struct TMediaButtons {
    QPushButton* PlayBtn;
    QPushButton* PauseBtn;
    QPushButton* StopBtn;
    QPushButton* BackBtn;
    QPushButton* RecordBtn;  // nullptr where the dialog has none
};

class Tsndcliprec : public QDialog {
public:
    explicit Tsndcliprec(QWidget* Parent = nullptr);
    ~Tsndcliprec() override;

    TMediaButtons Player{};
    QLabel* StatusLabel;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    // The sound module's recorder; none without an audio input.
    QObject* recorder_ = nullptr;
};

class Tsndclipplay : public QDialog {
public:
    explicit Tsndclipplay(QWidget* Parent = nullptr);
    ~Tsndclipplay() override;

    TMediaButtons Player{};
    QLabel* StatusCaption;
    QLabel* StatusLabel;
    QLabel* DeviceLabel;
    QPushButton* CloseBtn;

private:
    // The sound module's player; none when the module cannot be loaded.
    QObject* player_ = nullptr;
};

}  // namespace orbenta
