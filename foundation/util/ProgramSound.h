// The program's sounds: a sound file played for an event when the program settings switch sounds
// on (OnOff of section Sound) and the event has a file.
//
// The sound output is reached through an installable hook: a GUI program installs the player of
// viewer/ui/ProgramSoundPlayer.h; without one nothing is played, so tools and tests run silent
// (tests install one that records). Main thread only.
#pragma once

#include <functional>
#include <string>

namespace orbenta {

struct TProgramSettings;

// Plays FileName; Async asks not to wait for the end of the sound.
using TProgramSoundOutput = std::function<void(const std::string& FileName, bool Async)>;

// Installs Output (an empty one: silence) and returns the one installed before.
TProgramSoundOutput SetProgramSoundOutput(TProgramSoundOutput Output);

// Hands FileName to the installed output when Settings switch sounds on and FileName is not empty.
void PlayProgramSound(const TProgramSettings& Settings, const std::string& FileName, bool Async);

// Hands FileName to the installed output whatever the program settings say (a sound the user
// chose for one purpose, such as a step of an acquisition sequence); nothing for an empty name.
void PlaySoundFile(const std::string& FileName, bool Async);

}  // namespace orbenta
