// A panel of image windows in one of sixteen layouts, with one current window that commands act
// on, one that may cover the whole panel, and moving of images between windows by dragging. The
// main window has three: the compare area and two small areas under the status views that mirror
// its layout. The area owns its windows. Main thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/util/Geometry.h"

class QMimeData;
class QTimer;

namespace orbenta {

class TO3BitmapWindow;
class TPhotoData;

enum class TImageAreaKind : uint8_t {
    Compare,  // the main window's compare area
    XrMini,   // the small area under the X-ray status view
    IoMini,   // the small area under the intra-oral status view
    Other,    // any other owner's area
};

// What else than an image window may be dragged onto a window.
enum class TAreaDragSource : uint8_t { None, StatusBox, PhotoList, CompareButton };
// What the main window's compare-view button carries when it is dragged: a temporary ruler.
inline constexpr const char* CompareRulerMimeType = "application/x-orbenta-compare-ruler";

// What the main window offers its image areas; installed by the main window for its lifetime.
// Without one, the areas only lay out and select their windows.
struct IImageAreaHost {
    virtual ~IImageAreaHost() = default;
    // Before a layout change: the image tool forms close and the compare caption box clears.
    virtual void CloseImageToolForms() {}
    // The compare area's layout changed: the layout buttons and menu checks follow.
    virtual void SetLayoutButtons(int32_t /*Layout*/, QObject* /*Button*/) {}
    // Selects the record in the photo list; false when the list does not hold it.
    virtual bool SelectPhotoInList(TPhotoData* Record) = 0;
    virtual void RefreshImageCommands() {}
    virtual void RefreshToolButtons() {}
    // The window is about to lose its image: the tool box closes, the tool forms let go of it.
    virtual void ImageWindowChanged(TO3BitmapWindow& /*Window*/) {}
    virtual void RefreshToolForms() {}
    virtual bool ImageToolBoxOpen() { return false; }
    // The length (mm) and angle (degrees) a new ruler takes: the annotation settings' RulerLength
    // and RulerAngle of section Settings as they are now.
    virtual std::pair<double, double> RulerLengthAndAngle() { return {15, 0}; }
    // Binds the open tool boxes to the window; false when none is open.
    virtual bool BindToolBoxes(TO3BitmapWindow& /*Window*/) { return false; }
    // 0 while the main window shows the compare view.
    virtual int32_t StatusViewMode() { return 0; }
    // The kind of a drag that did not start at an image window, and for a status-view box its record.
    virtual TAreaDragSource DragSourceOf(const QMimeData& /*Data*/) { return TAreaDragSource::None; }
    virtual TPhotoData* StatusBoxRecord(const QMimeData& /*Data*/) { return nullptr; }
    // The photo list's selected entry (none: none selected).
    virtual TPhotoData* SelectedListPhoto() = 0;
    // Opens the photo list's selected entry into the compare area's current window.
    virtual void OpenPhoto(TO3BitmapWindow& Target) = 0;
    virtual void SavePatientRecord(bool /*StatusView*/) {}
    // A subtraction result dropped with Ctrl: stored as a new image of the patient.
    virtual void DuplicateItem(TO3BitmapWindow& /*Result*/) {}
    virtual void RequestClose(TO3BitmapWindow& /*Window*/) {}
    // The popup menu of a compare-area window at the window point.
    virtual void WindowPopup(TO3BitmapWindow& /*Window*/, const QPoint& /*Point*/) {}
    virtual void MiniImgAreaClick(TO3BitmapWindow& /*Window*/) {}
    virtual void MiniImgAreaEndDrag(TO3BitmapWindow& /*Window*/) {}
};
extern IImageAreaHost* ImageAreaHost;

// The number of windows of a layout (0 for numbers of 16 or more) and the rectangle of window
// Index in an area of Width x Height.
int32_t ImageAreaLayoutCount(int32_t Layout);
TRect ImageAreaLayoutRect(int32_t Layout, int32_t Index, int32_t Width, int32_t Height);

class TO3ImageArea : public QWidget {
public:
    TO3ImageArea(QWidget* Owner, TImageAreaKind Kind);
    ~TO3ImageArea() override;

    TImageAreaKind Kind() const { return kind_; }
    bool IsCompareArea() const { return kind_ == TImageAreaKind::Compare; }
    // The compare area's two small areas, which follow its layout and selection.
    void SetMiniAreas(TO3ImageArea* XrMini, TO3ImageArea* IoMini);

    void SetViewLayout(int32_t Layout, QObject* Button);
    int32_t ViewLayout() const { return layout_; }
    const std::vector<TO3BitmapWindow*>& Windows() const { return windows_; }
    TO3BitmapWindow* CurrentWindow() const { return current_; }
    TO3BitmapWindow* MaximisedWindow() const { return maximised_; }
    // Windows get a caption strip; true at creation.
    bool CaptionsOn = true;

    void SelectWindow(TO3BitmapWindow* Window, bool RealisePalette);
    void SelectWindowOfPhoto(const TPhotoData* Record);
    TO3BitmapWindow* FindWindowOfPhoto(const TPhotoData* Record) const;
    // The windows at Window's position in the two small areas; false when Window is not here.
    bool FindMiniWindows(const TO3BitmapWindow* Window, TO3BitmapWindow*& XrWindow, TO3BitmapWindow*& IoWindow) const;
    int32_t CountWindowsWithImage() const;
    bool IsEmpty() const { return CountWindowsWithImage() == 0; }

    void ClearWindow(TO3BitmapWindow* Window, bool Close);
    void CloseWindow(TO3BitmapWindow* Window, bool Close);
    void CloseCurrentWindow(bool Close);
    void CloseWindowOfPhoto(const TPhotoData* Record);
    void CloseWindowsOfImageId(const std::string& ImageId);
    void ClearAllWindows(bool RefreshMainWindow);

    void ResetAllStates();
    void ResetZooming();
    void RepaintAll();
    // Qt draws in true colour: the current window (foreground) or any window (background) counts
    // as having realised its palette.
    bool QueryNewPalette(TO3BitmapWindow* Changing, bool Foreground) const;

    // Arrow keys move the selection to the adjoining window; the keypad's plus and minus scroll a
    // document. Other keys do nothing.
    void HandleKey(int Key, bool Keypad);

    // A window's drag events (the windows call them).
    bool DragOver(TO3BitmapWindow& Target, const QMimeData& Data, const QPoint& Point);
    void DragDrop(TO3BitmapWindow& Target, const QMimeData& Data, const QPoint& Point, Qt::KeyboardModifiers Modifiers);
    void WindowDragEnded(TO3BitmapWindow& Window);
    // A press in one of the windows (the windows call it): it becomes current.
    void WindowPressed(TO3BitmapWindow& Window, bool RefreshToolButtons);
    // A window started or ended covering the whole area.
    void WindowMaximised(TO3BitmapWindow& Window, bool Maximised);

    TO3BitmapWindow* SubtractionResult() const { return subtractionResult_; }
    TO3BitmapWindow* RulerWindow() const { return rulerWindow_; }

    // The area's timer: the markers blink. Runs every 1000 ms from the first selection in the
    // compare area on.
    void TimerTick();
    bool TimerRunning() const;
    // The blink state all areas share.
    static bool BlinkState();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    TO3BitmapWindow* CreateWindow(int32_t Number);
    void FreeWindowsFrom(size_t Count);
    void DoLayout();
    int32_t IndexOf(const TO3BitmapWindow* Window) const;
    TO3BitmapWindow* NeighbourOf(const TO3BitmapWindow& Window, int Key) const;
    bool RulerDragOver(TO3BitmapWindow& Target, const QPoint& Point);

    TImageAreaKind kind_;
    TO3ImageArea* xrMini_ = nullptr;
    TO3ImageArea* ioMini_ = nullptr;
    TO3ImageArea* compareArea_ = nullptr;  // of a small area
    std::vector<TO3BitmapWindow*> windows_;  // owned (children)
    TO3BitmapWindow* current_ = nullptr;
    TO3BitmapWindow* maximised_ = nullptr;
    TO3BitmapWindow* subtractionResult_ = nullptr;
    TO3BitmapWindow* rulerWindow_ = nullptr;
    int32_t layout_ = 0;
    QTimer* timer_ = nullptr;
};

}  // namespace orbenta
