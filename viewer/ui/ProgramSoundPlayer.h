// The program's sound output on Qt Multimedia: installed by the main window as the output of
// PlayProgramSound (foundation/util/ProgramSound.h).
//
// A sound never holds up the caller: it plays while the program goes on, so that no sound asked
// for inside a device event runs an event loop of its own. A missing file or a machine without
// audio output is no error: each is logged once per run (a file once per name). Main thread only.
#pragma once

namespace orbenta {

void InstallQtProgramSoundPlayer();

}  // namespace orbenta
