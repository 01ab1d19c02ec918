// The main window as the host of its image area, the area's image windows and the enhancement
// dialogs: the settings they draw with, the current window, role checks, and what follows a
// change of an image's display settings (thumbnail, filter checks, saving the image record).
#pragma once

#include <cstdint>

#include "viewer/tools/ImageToolHost.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta {

class TObAppCoreLinked;
class TObWindow;

class TObWindowViewerHost : public IImageAreaHost, public IImageWindowHost, public IImageToolHost {
public:
    // Installs itself as the process's image-area and image-window host until destroyed. The
    // window and the core must outlive it.
    TObWindowViewerHost(TObWindow& Window, TObAppCoreLinked& Core);
    ~TObWindowViewerHost() override;
    TObWindowViewerHost(const TObWindowViewerHost&) = delete;
    TObWindowViewerHost& operator=(const TObWindowViewerHost&) = delete;

    // Reads the windows' and thumbnail lists' settings from the program settings again.
    void LoadSettings();
    // The default wheel mode of the image windows: 1 zoom, 2 contrast, 3 brightness.
    void SetWheelFunction(int32_t Mode) { wheelFunction_ = Mode; }
    // While the annotation tool box is open the windows show every annotation.
    void SetToolBoxOpen(bool Open) { settings_.AnnotPaint.ToolBoxOpen = Open; }
    // The tool box's "Hide tomo rulers", kept for every image window of the program: they neither
    // draw nor grab tomography rulers while it is on.
    void SetHideTomoRulers(bool Hide) { settings_.AnnotPaint.HideTomoRulers = Hide; }

    // IImageAreaHost
    bool SelectPhotoInList(TPhotoData* Record) override;
    void RefreshImageCommands() override;
    TPhotoData* SelectedListPhoto() override;
    void OpenPhoto(TO3BitmapWindow& Target) override;
    void SavePatientRecord(bool StatusView) override;
    void RequestClose(TO3BitmapWindow& Window) override;
    void CloseImageToolForms() override;
    void WindowPopup(TO3BitmapWindow& Window, const QPoint& Point) override;
    void MiniImgAreaClick(TO3BitmapWindow& Window) override;
    void MiniImgAreaEndDrag(TO3BitmapWindow& Window) override;
    void ImageWindowChanged(TO3BitmapWindow& Window) override;
    void RefreshToolForms() override;
    bool ImageToolBoxOpen() override;
    bool BindToolBoxes(TO3BitmapWindow& Window) override;
    std::pair<double, double> RulerLengthAndAngle() override;
    int32_t StatusViewMode() override;
    TAreaDragSource DragSourceOf(const QMimeData& Data) override;
    TPhotoData* StatusBoxRecord(const QMimeData& Data) override;
    void SetLayoutButtons(int32_t Layout, QObject* Button) override;

    // IImageWindowHost
    const TImageWindowSettings& WindowSettings() override { return settings_; }
    int32_t WheelFunction() override { return wheelFunction_; }
    bool IsCurrentWindow(const TO3BitmapWindow& Window) override;
    bool IsSmallAreaWindow(const TO3BitmapWindow& Window) override;
    bool CheckRoleFunction(int32_t Function) override;
    void RefreshThumbnail(TO3BitmapWindow& Window) override;
    void SaveImageChanges(TO3BitmapWindow& Window) override;
    void RunImageDragOut(TO3BitmapWindow& Source, QMimeData* Data) override;
    void ShowAnnotItem(TO3BitmapWindow& Window, TAnnotItem& Item, bool IsNew) override;
    void ToolBoxPick(TO3BitmapWindow& Window, const TPoint& AnnotPoint) override;
    void RefreshEnhancementDialog(TO3BitmapWindow& Window) override;

    // IImageToolHost
    TO3BitmapWindow* GetActiveImageWindow() override;
    void UpdateThumbImage(TO3BitmapWindow& Window) override;
    void UpdateFilterChecks() override;
    void RepaintMainWindow() override;

private:
    TObWindow& window_;
    TObAppCoreLinked& core_;
    TImageWindowSettings settings_;
    int32_t wheelFunction_ = 1;
};

}  // namespace orbenta
