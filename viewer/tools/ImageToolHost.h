// What the image enhancement dialogs ask of the main window: the active image window, and what
// follows a change of an image's display settings (its thumbnail, the filter check marks, saving
// the image record, repainting). The main window implements it and hands it to the dialogs it
// opens. GUI thread only.
#pragma once

namespace orbenta {

class TO3BitmapWindow;

struct IImageToolHost {
    virtual ~IImageToolHost() = default;
    // The image window of the compare area that is active, or none.
    virtual TO3BitmapWindow* GetActiveImageWindow() = 0;
    virtual void UpdateThumbImage(TO3BitmapWindow& Window) = 0;
    // Stores the window's image record as it is now.
    virtual void SaveImageChanges(TO3BitmapWindow& Window) = 0;
    virtual void UpdateFilterChecks() = 0;
    virtual void RepaintMainWindow() = 0;
};

}  // namespace orbenta
