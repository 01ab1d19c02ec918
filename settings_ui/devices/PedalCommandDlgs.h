// The small dialogs behind the pedal configuration button of the device settings: the one-byte
// command codes of a Sirona unit, the text commands of an ERGOcom unit (both edit the program
// settings in memory; the device settings dialog stores them on OK and restores them on Cancel),
// and the button parameters a VistaCam keeps inside the camera itself. GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orbenta {

struct TProgramSettings;

// A Sirona code as its field shows it: empty for 0 (no command), else decimal, 255 at most.
std::string SironaCodeText(int32_t Code);
// A field's text as a code: "0x" (any case) or "$" before a hexadecimal number, else decimal;
// text that is no number gives 0; the value taken as an unsigned byte is limited to 255, so a
// negative number gives 255.
int32_t ParseSironaCode(const std::string& Text);

class TSironaFpCommCfgForm : public QDialog {
public:
    TSironaFpCommCfgForm(QWidget* Owner, TProgramSettings& Settings);
    ~TSironaFpCommCfgForm() override;

    // Shows the codes of the settings; on OK stores the parsed codes there. True on OK.
    bool Execute();
    void DefaultBtnClick();

    QLineEdit* CameraOnEdit;
    QLineEdit* CameraOffEdit;
    QLineEdit* LargePedalDownEdit;
    QLineEdit* LargePedalUpEdit;
    QLineEdit* TopPedalDownEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* DefaultBtn;

private:
    TProgramSettings& settings_;
};

class TKavoErgoComCfgDlg : public QDialog {
public:
    TKavoErgoComCfgDlg(QWidget* Owner, TProgramSettings& Settings);
    ~TKavoErgoComCfgDlg() override;

    // Shows the six texts; on OK stores them as typed. True on OK.
    bool Execute();
    void EgoCom3BtnClick();

    QLineEdit* DescriptionEdit;
    QLineEdit* CameraOnEdit;
    QLineEdit* CameraOffEdit;
    QLineEdit* LiveEdit;
    QLineEdit* FreezeEdit;
    QLineEdit* SaveEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* EgoCom3Btn;

private:
    TProgramSettings& settings_;
};

// The camera's button parameters as the camera holds them.
struct TVistaCamPressureParams {
    int32_t Delay = 0;        // 0 to 1023
    int32_t Sensitivity = 0;  // 0 to 1023
    int32_t Threshold = 0;    // 0 to 1024
    bool ButtonEvents = false;
    friend bool operator==(const TVistaCamPressureParams&, const TVistaCamPressureParams&) = default;
};

// The camera's USB serial device as the dialog uses it; it reports its own communication errors.
class IVistaCamPressureDevice {
public:
    virtual ~IVistaCamPressureDevice() = default;
    // Finds and opens the camera's port, trying the one found last first; false after the
    // device's own message.
    virtual bool Open() = 0;
    // False when the parameters could not be read.
    virtual bool GetPressureParams(TVistaCamPressureParams& Params) = 0;
    virtual void SetPressureParams(const TVistaCamPressureParams& Params) = 0;
    virtual void SetCameraOn(bool On) = 0;
};

// Shown with exec(); none of its buttons closes with OK. Closing with unsent edits sends the
// values read at opening back to the camera; a checked Camera on switches the camera off again.
class TVistaCamPressureForm : public QDialog {
public:
    TVistaCamPressureForm(QWidget* Owner, IVistaCamPressureDevice& Device, std::function<void()> ShowHelp);
    ~TVistaCamPressureForm() override;

    void DelayEditChange();
    void EnableCameraCkClick();
    void EnableButtonEventsCkClick();
    void UpdateBtnClick();

    QGroupBox* ParametersGrp;
    QSpinBox* DelayEdit;
    QSpinBox* SensitivityEdit;
    QSpinBox* ThresholdEdit;
    QCheckBox* EnableButtonEventsCk;
    QCheckBox* EnableCameraCk;
    QLabel* InfoLabel;
    QPushButton* UpdateBtn;
    QPushButton* CloseBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;

private:
    TVistaCamPressureParams Shown() const;
    void Send();

    IVistaCamPressureDevice& device_;
    std::function<void()> showHelp_;
    TVistaCamPressureParams opening_;
    bool openingRead_ = false;
    bool pending_ = false;
    bool showing_ = false;
};

}  // namespace orbenta
