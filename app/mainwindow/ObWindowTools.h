// The main window's image tool windows: the annotation tool box (OpenMeasurementsBtn and its menu
// item), the cloud-analysis tool box (OpenSecondOpinionBtn), the loupe menu of LoupeBtn and the
// tooth whitener (ToothWhitenerItem, SmileBtn). Each tool box exists at most once and works on
// the compare area's active image window. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>

#include "app/mainwindow/HelpCommands.h"
#include "viewer/tools/ToolBoxHost.h"

namespace orbenta {

class TAnnotItem;
class TImageWindowToolBox;
class TObAppCoreLinked;
class TObWindow;
class TO3BitmapWindow;
class TSecondOpinionToolBoxForm;
class TToolBoxForm;
struct TPoint;

class TObWindowTools : public QObject, public IToolBoxHost, public IToothWhitenerHost {
public:
    // Connects the tool commands of the window. The window and the core must outlive it; the
    // tool boxes go with it.
    TObWindowTools(TObWindow& Window, TObAppCoreLinked& Core);
    ~TObWindowTools() override;

    // ---- the annotation tool box ----
    bool IsMeasureToolBoxOpen() const;
    TToolBoxForm* MeasureToolBox() const;
    // Opens the tool box on the active image window (role function 4012), closing the
    // cloud-analysis tool box; none when it may not open.
    TToolBoxForm* OpenMeasureToolBox();
    // Closes the tool box when it is open.
    void CloseImageTools();
    // The image window's editor shows or picked something for the tool box.
    void ShowAnnotItem(TO3BitmapWindow& Window, TAnnotItem& Item, bool IsNew);
    void ToolBoxPick(TO3BitmapWindow& Window, const TPoint& AnnotPoint);

    // ---- the cloud-analysis tool box ----
    TSecondOpinionToolBoxForm* OpenSecondOpinionToolBox();
    void CloseSecondOpinionToolBox();

    // Both tool boxes: closed (the image of a window changed, the layout changes) or bound to
    // the window (false when none is open).
    void CloseToolBoxes();
    bool BindToolBoxes(TO3BitmapWindow& Window);
    // The cloud-analysis tool box follows the active image window.
    void RefreshToolForms();

    // ---- the loupe ----
    // Checks the loupe items by the settings (zoom 2x and medium size for values out of range).
    void CheckLoupeItems();
    // Stores both indexes in the settings, refreshes the loupe of the compare area's current
    // window and, with Save, writes them to the user's settings.
    void SetLoupeSettings(int32_t ZoomIndex, int32_t SizeIndex, bool Save);

    // IToolBoxHost
    IToolBoxWindow* ActiveImageWindow() override;
    void SaveImageChanges(IToolBoxWindow& Window) override;
    bool InsertNewPhoto(std::unique_ptr<TPhotoData>& Photo, HGLOBAL& Dib, TCompressionSetting Compression) override;
    void ExportSelectionToFile(HGLOBAL Dib) override;
    bool IsFunctionAllowed(int32_t Function) override;
    TToolBoxGlobals& Globals() override;
    void SetHideTomoRulers(bool Hide) override;
    void StepWindowLevel(bool Contrast, bool Up) override;
    void ToolBoxActivated() override;
    void InvalidateImageWindows(IToolBoxWindow* Except) override;
    void ShowHelp(int32_t Context, const std::string& Keyword) override;
    void ToolBoxClosed() override;

    // IToothWhitenerHost
    bool HasActiveImageWindow() const override;
    bool RunToothWhitener(bool& Produced) override;
    void SetCompareLayout(int32_t Layout) override;
    bool InsertWhitenedImage() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ConnectCommands();
    // The adapter of an image window, made on first use and dropped with the window.
    TImageWindowToolBox* ToolBoxWindowOf(TO3BitmapWindow* Window);
    void SetToolBoxOpenSetting(bool Open);

    TObWindow& window_;
    TObAppCoreLinked& core_;
    QPointer<TToolBoxForm> toolBox_;
    QPointer<TSecondOpinionToolBoxForm> secondOpinion_;
    std::map<TO3BitmapWindow*, std::unique_ptr<TImageWindowToolBox>> adapters_;
    TToolBoxGlobals globals_;
    // The whitened image while it waits to be stored, and its scale against the shown image.
    HGLOBAL whitened_ = nullptr;
    double whitenedScale_ = 1;
    bool closing_ = false;
};

}  // namespace orbenta
