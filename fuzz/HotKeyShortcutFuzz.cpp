// Feeds arbitrary texts to the reading of the waiting room's hot key as the settings store it: any
// text must end in one X key with its modifiers or in none, never in a crash.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/mainwindow/GlobalHotKey.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    if (const std::optional<TX11Key> key = X11KeyOfShortcut(text)) {
        // Only the four modifiers the grab knows, and a symbol.
        if ((key->Modifiers & ~uint16_t(1 | 4 | 8 | 64)) != 0 || key->KeySym == 0) __builtin_trap();
    }
    return 0;
}
