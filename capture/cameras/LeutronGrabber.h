// The frame grabber's vendor library as the program calls it: LeutronLibraryName, loaded once
// from the program's library folder when first needed and kept until the program ends, with its
// lvx_ functions bound by name. The library exists only where the grabber's maker ships it; tests
// load a stand-in of their own.
//
// Handles: a task is a non-zero number (0: none). Booleans are -1 (true) and 0 (false). Texts are
// NUL-terminated; a Get... of a name or message fills at most Size bytes of Buffer. The display
// window is the X window the grabber draws its live picture into.
#pragma once

#include <cstdint>

namespace orbenta {

inline constexpr const char* LeutronLibraryName = "liborchid.so";

struct TLeutronFunctions {
    void (*SetLoadWindowEnable)(int32_t Enable);
    int32_t (*OpenTask)(int32_t Index);
    void (*CloseTask)(int32_t Task);
    int32_t (*GetLastStatus)(int32_t Task);
    void (*GetLastStatusShortMsg)(int32_t Task, char* Buffer, int32_t Size);
    void (*GetLastStatusLongMsg)(int32_t Task, char* Buffer, int32_t Size);
    void (*SetGrabber)(int32_t Task, const char* Name);
    void (*GetGrabber)(int32_t Task, char* Buffer, int32_t Size);
    void (*SetCamera)(int32_t Task, const char* Name);
    void (*GetCamera)(int32_t Task, char* Buffer, int32_t Size);
    void (*SetConnector)(int32_t Task, const char* Name);
    void (*GetConnector)(int32_t Task, char* Buffer, int32_t Size);
    void (*SetLiveMode)(int32_t Task, int32_t Mode);
    void (*Command)(int32_t Task, const char* Command);
    void (*SetLive)(int32_t Task, int32_t Live);
    int32_t (*GetLive)(int32_t Task);
    int32_t (*GetActive)(int32_t Task);
    void (*MakeSnap)(int32_t Task);
    void (*SetScaling)(int32_t Task, int32_t On);
    void (*SetHorizontalMirror)(int32_t Task, int32_t On);
    void (*SetVerticalMirror)(int32_t Task, int32_t On);
    void (*SetContrast)(int32_t Task, int32_t Value);
    int32_t (*GetContrast)(int32_t Task);
    void (*SetBrightness)(int32_t Task, int32_t Value);
    int32_t (*GetBrightness)(int32_t Task);
    void (*SetHue)(int32_t Task, int32_t Value);
    int32_t (*GetHue)(int32_t Task);
    void (*SetSaturation)(int32_t Task, int32_t Value);
    int32_t (*GetSaturation)(int32_t Task);
    int32_t (*GetImageMaxWidth)(int32_t Task);
    int32_t (*GetImageMaxHeight)(int32_t Task);
    // The last image's bitmap information header with its colour table, and its pixel bits;
    // null when there is none. Owned by the library, valid until the next grab.
    const void* (*GetImageBitmapInfo)(int32_t Task);
    const void* (*GetImageBitmapData)(int32_t Task);
    void (*SetDisplayWindow)(int32_t Task, uint64_t Window);
    // Non-zero when the user confirmed a choice.
    int32_t (*DisplayConnectionDialog)(int32_t Task, uint64_t ParentWindow);
};

// The bound functions, or null when the library is not installed or lacks one of them (the
// reason goes to the video log once).
const TLeutronFunctions* LeutronLibrary();

}  // namespace orbenta
