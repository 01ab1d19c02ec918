// The device settings of one workstation: digital X-ray switches, photo printing, printer
// profiles, the foot pedal with a live test, the scanner profiles, the waiting-room screen, the
// auto-import from a camera and the video driver configurations. Values are read from the program settings and written back
// on OK, when the settings writer stores them. The pedal follows the controls while the dialog is
// open so that it can be tried; Cancel puts the pedal settings back and restarts the pedal.
// Printer profiles, scanner profiles and video configurations change at once and stay changed
// after Cancel.
// GUI thread only.
#pragma once

#include <QDialog>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/ProgramSettings.h"
#include "foundation/ui/WrappingTabs.h"
#include "settings_ui/devices/ConfigDevHost.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace orbenta {

class IConfigDevHost;
class TDriverSettings;
class TKrLed;
class TPrinterProfilesViewFrame;

// The pedal's settings (the program settings of section "FootPedal") as the dialog found them.
class TFootPedalCfg {
public:
    explicit TFootPedalCfg(const TProgramSettings& Settings);
    void RestoreTo(TProgramSettings& Settings) const;

private:
    TProgramSettings copy_;
};

class TConfigDevForm : public QDialog {
public:
    TConfigDevForm(QWidget* Owner, IConfigDevHost& Host, TProgramSettings& Settings);
    ~TConfigDevForm() override;

    // ---- handlers ----
    void OKBtnClick();
    void HelpBtnClick();
    void OptionsNbChange();
    void PedalTypeCbSelect();
    void PedalCfgBtnClick();
    void CommPortConnectedBtnClick();
    void PedalCommParmsEditChange();
    void JoyTestTimerTimer();
    void PrintSelectLogoBtnClick();
    void ScannerDefAddBtnClick();
    void ScannerDefDelBtnClick();
    void ScannerDefEditBtnClick();
    void SetDefaultSrcBtnClick();
    void WaitingRoomEnableGhCkClick();
    void WaitingRoomSelectBtnClick();
    void WaitingRoomSetGhBtnClick();
    void SelectWiaBtnClick();
    void VideoCfgsLbClick();
    void VideoCfgAddBtnClick();
    void VideoCfgDelBtnClick();
    void VideoCfgEditBtnClick();
    // The installed X-ray driver selected becomes a new configuration, set up in its own dialog.
    void XrayCfgAddBtnClick();

    TWrappingTabs* OptionsNb;
    // General
    QCheckBox* DisableDigitalXrayCk;
    QCheckBox* SimulateDigitalXrayCk;
    // Printing
    QCheckBox* PrintPatientNotesCk;
    QCheckBox* PrintPhotoNotesCk;
    QCheckBox* PrintUseLogoCk;
    QLineEdit* PrintLogoFileEdit;
    QLabel* PrintLogoImg;
    QPushButton* PrintSelectLogoBtn;
    // Printer profiles
    TPrinterProfilesViewFrame* PrinterProfilesFrame;
    // Foot pedal
    QComboBox* PedalTypeCb;
    QPushButton* PedalCfgBtn;
    QSpinBox* PedalSaveTimeEdit;
    QSpinBox* PedalSaveDelayEdit;
    QComboBox* ButtonHandlingCombo;
    QCheckBox* PedalInvertCk;
    QStackedWidget* PortPageControl;
    QWidget* CommPortPage;
    QWidget* JoystickPortPage;
    QLineEdit* PedalCommParmsEdit;
    QPushButton* CommPortConnectedBtn;
    QCheckBox* DtrStateCk;
    QCheckBox* RtsStateCk;
    std::array<TKrLed*, 4> CommTestLeds;
    QComboBox* JoystickDevCb;
    QButtonGroup* JoystickPortFreezeGrp;
    QButtonGroup* JoystickPortSaveGrp;
    QButtonGroup* JoystickPortOpenCloseGrp;
    QCheckBox* JoyOpenCloseLevelTrigCk;
    QCheckBox* JoyOpenCloseInvertedCk;
    std::array<TKrLed*, 4> JoyTestLeds;
    QListWidget* PedalEventLb;
    QTimer JoyTestTimer;
    // Scanners
    QListWidget* ScannerDefsLb;
    QPushButton* ScannerDefAddBtn;
    QPushButton* ScannerDefDelBtn;
    QPushButton* ScannerDefEditBtn;
    QPushButton* SetDefaultSrcBtn;
    // Waiting room
    QButtonGroup* WaitingRoomInterfaceGrp;
    QLineEdit* WaitingRoomImgFnEdit;
    QPushButton* WaitingRoomSelectBtn;
    QCheckBox* WaitingRoomEnableGhCk;
    QLabel* WaitingRoomGhLabel;
    QLineEdit* WaitingRoomGhEdit;
    QPushButton* WaitingRoomSetGhBtn;
    std::array<QLineEdit*, 4> AxisUrlEdits;
    // Auto-import
    QCheckBox* AutoImportEnabledCk;
    QCheckBox* AutoOpenImportCk;
    QLineEdit* AutoOpenCameraNameEdit;
    QPushButton* SelectWiaBtn;
    QCheckBox* AutoImportRecompressCk;
    QSpinBox* AutoImportJpegFactorEdit;
    // Video
    QListWidget* VideoCfgsLb;
    QPushButton* VideoCfgAddBtn;
    QPushButton* VideoCfgDelBtn;
    QPushButton* VideoCfgEditBtn;
    QWidget* VideoCfgPanel;
    QLabel* VideoDriverText;
    QLabel* VideoPackageText;
    QLabel* VideoPackageVersionText;
    QLabel* VideoPackageDateText;
    QLineEdit* VideoDescriptionEdit;
    QLabel* VideoButton;
    // X-ray drivers
    QListWidget* XrayDriversLb;
    QPushButton* XrayCfgAddBtn;
    QListWidget* XrayCfgsLb;

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

protected:
    void done(int Result) override;

private:
    void BuildGeneralPage(QWidget* Page);
    void BuildPrintingPage(QWidget* Page);
    void BuildPrinterProfilesPage(QWidget* Page);
    void BuildFootPedalPage(QWidget* Page);
    void BuildScannerDefsPage(QWidget* Page);
    void BuildWaitingRoomPage(QWidget* Page);
    void BuildAutoImportPage(QWidget* Page);
    void BuildVideoPage(QWidget* Page);
    void BuildXrayDriversPage(QWidget* Page);
    void LoadControls();
    void PutPedalControls();
    void PutOtherControls();
    // Refuses the first value of the pages that cannot be stored.
    void ValidatePages() const;
    void RestartPedal();
    void OnPedalEvent(uint32_t Bits);
    void LoadLogo();
    // The profiles' captions anew, Row selected (the last one when beyond the list).
    void ShowScannerDefs(int32_t Row);
    void StorePendingDescription();
    void ShowVideoConfiguration(int32_t Index);
    TDriverSettings* VideoConfiguration(int32_t Row) const;

    IConfigDevHost& host_;
    TProgramSettings& settings_;
    TFootPedalCfg savedPedal_;
    std::function<void(uint32_t Bits)> previousPedalHandler_;
    std::vector<std::unique_ptr<TDriverSettings>> videoConfigurations_;
    std::vector<TVideoDriverChoice> xrayDrivers_;
    std::vector<std::unique_ptr<TDriverSettings>> xrayConfigurations_;
    int32_t shownVideo_ = -1;
    bool descriptionPending_ = false;
    std::string wiaDeviceId_;
    bool creating_ = true;
};

// Chooses an installed video driver.
class TSelectVideoDrvForm : public QDialog {
public:
    TSelectVideoDrvForm(QWidget* Owner, IConfigDevHost& Host);

    // True when the user chose a driver with OK; then its package file, id and description.
    bool Execute(std::string& PackageFn, std::string& DriverId, std::string& Description);

    QListWidget* VideoDriversLb;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void done(int Result) override;

private:
    IConfigDevHost& host_;
    std::vector<TVideoDriverChoice> drivers_;
};

}  // namespace orbenta
