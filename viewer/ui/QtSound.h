// The program's sound module (QtSoundModule.h), loaded from the program's library folder the
// first time it is asked for. GUI thread only.
#pragma once

#include "viewer/ui/QtSoundModule.h"

namespace orbenta {

// The module's entries; nullptr when it cannot be loaded (logged once): then no sound plays and
// the sound clip dialogs find no audio device.
const TQtSoundEntries* QtSound();

}  // namespace orbenta
