// The entries of the program's sound module (libObQtSound.so), which alone links Qt Multimedia:
// the program loads it when it first plays a sound or opens a sound clip dialog (QtSound()), so
// its start does not load the twenty-odd audio libraries beneath Qt Multimedia. The module holds
// no state of the program's own libraries: what it reports goes back through the callers'
// functions. GUI thread only.
#pragma once

#include <QString>

#include <functional>

class QLabel;
class QObject;
class QPushButton;
class QWidget;

namespace orbenta {

struct TQtSoundEntries {
    // Whether the machine has an audio output.
    bool (*HasAudioOutput)();
    // Plays the file while the program goes on, owned by Owner until it has played; Failed is
    // called when it cannot be played.
    void (*Play)(const QString& FileName, QObject* Owner, std::function<void()> Failed);
    // A recorder into FileName driven by the Record and Stop buttons of Dialog, its errors shown in
    // Status; nullptr (nothing made) without an audio input. Deleting it stops the recording.
    QObject* (*NewRecorder)(QWidget* Dialog, QPushButton* Record, QPushButton* Stop, QLabel* Status,
                            const QString& FileName);
    // A player of FileName showing its length and errors in Status; with an audio output the
    // buttons play, pause, stop and go back to the start, and HasOutput is true. Deleting it stops it.
    QObject* (*NewPlayer)(QWidget* Dialog, QPushButton* Play, QPushButton* Pause, QPushButton* Stop,
                          QPushButton* Back, QLabel* Status, const QString& FileName, bool& HasOutput);
};

// The name of the module's one exported function, which returns its entries.
inline constexpr const char* kQtSoundEntriesSymbol = "ObQtSoundEntries";
inline constexpr const char* kQtSoundModuleFile = "libObQtSound.so";

}  // namespace orbenta
