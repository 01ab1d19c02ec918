// The waiting room: a borderless form over the main window's monitor that shows either the
// picture a practice program hands over or up to four network cameras (one, or 2x2), live or as
// stills refreshed on request. The view's choices (one or four cameras, which one, live, stretch)
// are kept in section "Settings" of the computer's program settings.
#pragma once

#include <QColor>
#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/GlobalMemory.h"

class QToolButton;
class QTimer;

namespace orbenta {

class TCamImage;
class TCustomIniFile;
class TO3BitmapWindow;
class TPhotoData;

struct TWaitingRoomSetup {
    // 1: the practice program's picture; 2: the cameras.
    int32_t Interface = 0;
    std::array<std::string, 4> Hosts;
    bool Live = true;
    bool Stretch = true;
    QColor Background = Qt::black;
    // The practice program's picture, once it has been written; none when it did not come.
    std::function<HGLOBAL()> WaitForPicture;
    // The computer's program settings: the form reads its view there and stores every choice.
    TCustomIniFile* ComputerIni = nullptr;
    // The live and stretch choices for the program's settings in memory.
    std::function<void(bool Live, bool Stretch)> StoreChoices;
};

class TFullScreenForm : public QDialog {
public:
    TFullScreenForm(QWidget* Owner, TWaitingRoomSetup Setup);
    ~TFullScreenForm() override;

    // Shows the picture or (re)starts the cameras as the setup says.
    void StartCamera();

    TO3BitmapWindow* FullBitWindow;
    QWidget* AxisCamPanel;
    QWidget* AxisCamVideoPanel;
    std::array<QWidget*, 4> AxisCamPanels{};
    QToolButton* LiveCk;
    QToolButton* StretchCk;
    QToolButton* UpdateBtn;
    QToolButton* View1Btn;
    QToolButton* View4Btn;
    std::array<QToolButton*, 4> ViewCamBtns{};
    QToolButton* CloseBtn;
    // The cameras of the current view (the first alone in the one-camera view).
    const std::array<TCamImage*, 4>& Cameras() const { return cameras_; }

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildToolBar();
    void ShowPicture();
    void ShowCameras();
    void CreateCameras();
    void FreeCameras();
    void LayOutCamera(int32_t Index);
    void RefreshStills();
    int32_t SelectedCamera() const;
    void LiveClick();
    void StretchClick();
    void ViewClick(bool Four);
    void CameraClick(int32_t Index);
    // Into the computer's settings at once (booleans as 1 and 0).
    void StoreChoice(const char* Key, int32_t Value);

    TWaitingRoomSetup setup_;
    std::unique_ptr<TPhotoData> photo_;
    std::array<TCamImage*, 4> cameras_{};
    std::array<QTimer*, 4> updateTimers_{};
    char closeLetter_ = 'F';
};

}  // namespace orbenta
