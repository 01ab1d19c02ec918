// What the annotation tool box asks of the image window it is bound to and of the main window.
// The image window and the main window implement these; the tool box never reaches into them
// otherwise. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/util/Geometry.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TAnnotItem;
class TPhotoData;
class TO3BitmapWindow;

// The image window as the tool box sees it.
struct IToolBoxWindow {
    virtual ~IToolBoxWindow() = default;
    // The window's image record (not owned); none for a window without one.
    virtual TPhotoData* PhotoData() = 0;
    // The displayed (processed) DIB, still the window's; none without an image.
    virtual HGLOBAL DisplayedDib() = 0;
    // The kind of annotation the next press creates (DrawItem... of AnnotEditor.h).
    virtual uint8_t DrawItem() = 0;
    virtual void SetDrawItem(uint8_t Item) = 0;
    // The selected annotation, which is also the edited one; none when there is none.
    virtual TAnnotItem* SelectedItem() = 0;
    // Makes the item the selected and edited one, marked as selected (none clears both and the
    // marks of every item).
    virtual void SelectItem(TAnnotItem* Item) = 0;
    // Draws the annotations again (RebuildPaintBuffer with the annotations flag).
    virtual void RebuildAnnotations() = 0;
    virtual void InvalidateImage() = 0;
    // The measuring mouse mode, with the caption strip drawn again.
    virtual void EnterMeasureMode() = 0;
    // The window itself, for the grey profile graph; none for a window of another kind.
    virtual TO3BitmapWindow* BitmapWindow() = 0;
    // The image pixel (column, row counted from the top) that an annotation point names, by the
    // window's own conversion.
    virtual TPoint AnnotToImage(const TPoint& P) = 0;
};

// The program values the tool box reads from the main window's global data.
struct TToolBoxGlobals {
    double DefaultXMuPD = 45;
    double DefaultYMuPD = 45;
    uint32_t NonSelectedColor = 0x008000;  // 0x00BBGGRR
    std::string ImplantsFolder;
    bool ImplantFolderLocked = false;  // the implant file dialogs stay inside ImplantsFolder
    bool HideTomoRulers = false;       // read only: SetHideTomoRulers changes it
};

// The main window as the tool box sees it.
struct IToolBoxHost {
    virtual ~IToolBoxHost() = default;
    // The compare area's active image window, or none.
    virtual IToolBoxWindow* ActiveImageWindow() = 0;
    // Stores the window's image record with its annotations as they are now.
    virtual void SaveImageChanges(IToolBoxWindow& Window) = 0;
    // Stores a new image of the current patient from a DIB. On success the record and the DIB
    // are the host's (both become empty); on failure both stay the caller's.
    virtual bool InsertNewPhoto(std::unique_ptr<TPhotoData>& Photo, HGLOBAL& Dib, TCompressionSetting Compression) = 0;
    // Asks for a file and writes the DIB there; the DIB stays the caller's.
    virtual void ExportSelectionToFile(HGLOBAL Dib) = 0;
    // The role manager's silent check of a numbered function.
    virtual bool IsFunctionAllowed(int32_t Function) = 0;
    virtual TToolBoxGlobals& Globals() = 0;
    // Keeps "Hide tomo rulers" in the global value the image windows draw with.
    virtual void SetHideTomoRulers(bool Hide) = 0;
    // One step of the active window's contrast window: Contrast or brightness, up or down.
    virtual void StepWindowLevel(bool Contrast, bool Up) = 0;
    // The tool box became the active window: its button goes down and the active image window
    // measures.
    virtual void ToolBoxActivated() = 0;
    // The image windows that show annotations are painted again (all of them, or all but one).
    virtual void InvalidateImageWindows(IToolBoxWindow* Except) = 0;
    // Help on a context number, or on a keyword when the number is 0.
    virtual void ShowHelp(int32_t Context, const std::string& Keyword) = 0;
    // The tool box is gone: its button is released, the active window's cursor is the arrow
    // again and the filter check marks are refreshed.
    virtual void ToolBoxClosed() = 0;
};

}  // namespace orbenta
