// The video window's dialogs that choose and set up a camera: the source dialog (the capture
// device, its input, TV standard, renderer and wait time), its variants for the cameras whose
// button hangs on a joystick and for the imaging server's camera, and the DV resolution dialog.
// They read and write section "Video" of the program ini; the camera reads them when it opens.
#pragma once

#include <QComboBox>
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capture/video/JoystickIds.h"
#include "capture/video/V4l2Device.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace orbenta {

class TCustomIniFile;

struct TVideoDeviceEntry {
    std::string Name;     // the card's name
    std::string Path;     // the device node, kept as the camera's device name
    std::string Version;  // the driver's name and version
};
// The capture devices of Folder with their names (devices that cannot be opened are left out).
std::vector<TVideoDeviceEntry> VideoDeviceEntries(const TV4l2Opener& Opener, const std::string& Folder);

// The analog TV standards offered, with their values ("None" 0, "NTSC_M" 1, ... "PAL_N_COMBO").
struct TTvFormatEntry {
    const char* Name;
    int32_t Value;
};
const std::vector<TTvFormatEntry>& OfferedTvFormats();

class DAzDvSrcSelForm : public QDialog {
public:
    // Placed where the user left it (and its place kept when it goes).
    DAzDvSrcSelForm(QWidget* Owner, TCustomIniFile& Ini, std::vector<TVideoDeviceEntry> Devices);
    ~DAzDvSrcSelForm() override;

    QListWidget* DvDevLb;
    QButtonGroup* SourceModeGrp;
    QComboBox* TvFormatCombo;
    QButtonGroup* VideoRendererGroup;
    QLineEdit* MaxWaitEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    std::function<void()> Help;

protected:
    void showEvent(QShowEvent* Event) override;
    // After the settings were read into the controls.
    virtual void Preset() {}
    // Writes the choice; false keeps the dialog open.
    virtual bool WriteChoice();
    // Where a variant adds its controls.
    QVBoxLayout* Extra;
    TCustomIniFile& ini_;

private:
    void OKBtnClick();
    std::vector<TVideoDeviceEntry> devices_;
    bool shown_ = false;
};

// An editable joystick list that is filled each time it is opened.
class TJoystickCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    std::function<void()> OnCloseUp;
    void showPopup() override;
    void hidePopup() override;
};

// The source dialog of a camera whose button is a joystick's first button.
class DAzDvSrcSelJoystickForm : public DAzDvSrcSelForm {
public:
    struct TKeys {
        const char* DevName;  // the joystick's name
        const char* OemName;  // its key "VID_xxxx&PID_xxxx"
    };
    // PedalMode: the foot pedal's device type; a pedal on a joystick (2, 3) keeps the choice hidden.
    DAzDvSrcSelJoystickForm(QWidget* Owner, TCustomIniFile& Ini, std::vector<TVideoDeviceEntry> Devices, TKeys Keys,
                            int32_t PedalMode, std::function<TJoystickList()> Joysticks);

    TJoystickCombo* JoystickDevicesCombo;
    QLabel* JoystickDeviceLabel;
    const std::string& JoystickKeyText() const { return key_; }

protected:
    void Preset() override;
    bool WriteChoice() override;

private:
    void DropDown();
    void CloseUp();
    void Select(int Index);

    TKeys keys_;
    std::function<TJoystickList()> joysticks_;
    std::string key_;
    QString droppedText_;
    std::string droppedKey_;
};

class DAzDvSrcSelDiagnoCamForm : public DAzDvSrcSelJoystickForm {
public:
    DAzDvSrcSelDiagnoCamForm(QWidget* Owner, TCustomIniFile& Ini, std::vector<TVideoDeviceEntry> Devices,
                             int32_t PedalMode, std::function<TJoystickList()> Joysticks);
};

class DAzDvSrcSelIrisForm : public DAzDvSrcSelJoystickForm {
public:
    DAzDvSrcSelIrisForm(QWidget* Owner, TCustomIniFile& Ini, std::vector<TVideoDeviceEntry> Devices, int32_t PedalMode,
                        std::function<TJoystickList()> Joysticks);
};

// The foot pedal's device types that use a joystick ("Joystick 1 btn", "Joystick 2 btn").
bool PedalUsesJoystick(int32_t PedalMode);

// The joystick keys of the camera kinds whose button is a joystick's (9 and 10); none for others.
const DAzDvSrcSelJoystickForm::TKeys* JoystickKeysOfKind(uint8_t Kind);
inline constexpr const char* DefaultJoystickName = "NET Virtual Joystick";

// The source dialog of the imaging server's camera: also the server's ports and event resource.
class DAzDvSrcSelVistaCamIxForm : public DAzDvSrcSelForm {
public:
    DAzDvSrcSelVistaCamIxForm(QWidget* Owner, TCustomIniFile& Ini, std::vector<TVideoDeviceEntry> Devices);

    QLineEdit* ImagingServerPortEdit;
    QLineEdit* SocketServerPortEdit;
    QLineEdit* EventResourceNameEdit;

protected:
    void Preset() override;
    bool WriteChoice() override;
};

// The DV decoder's resolution: index 0-3 of Full, Half, Quarter, Tiny.
class DAzDvFmtSelForm : public QDialog {
public:
    explicit DAzDvFmtSelForm(QWidget* Owner);
    ~DAzDvFmtSelForm() override;
    QButtonGroup* dvresolutiongrp;
    QGroupBox* dvresolutionBox;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

}  // namespace orbenta
