// The small settings dialogs of the built-in links to outside dental programs, opened by the
// "Configure..." buttons of the external programs dialog. They differ only by their fields, so one
// form is made from a table (one row per dialog, LinkCfgForms.cpp): each field reads its key of the
// link settings ("ext", the computer's program settings; the Facad paths from the Facad link's own
// group) with the link's default, and OK writes every key back in one go. Cancel writes nothing.
//
// The TASQ dialog's unit also writes the TASQ link's new-patient file (WriteTasqNewPatientFile).
// GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace orbenta {

class TCustomIniFile;
class TPatientData;

// The dialogs, in the order of the external programs dialog's check boxes.
enum class TProgramLinkDialog {
    DezuzOvor,      // TDezuzOvorCfgForm
    CompuCeph,      // TCompuCephCfgForm
    OrthView,       // TOrthViewCfgForm
    Otp,            // TOtpCfgForm
    Tasq,           // TEditTasqCfgForm
    Facad,          // TFacadCfgForm
    DigitalOrder,   // TDigitalOrderCfgForm
    DigiModel,      // TDigiModelCfgForm
    Cephy,          // TCephyCfgForm
    OrthoAnalyzer,  // TOrthoAnalyzerCfgForm
    QRay,           // TQRayCfgForm
    Nnt,            // TNntCfgForm
    Shining3D,      // TShining3DIoScanLocalCfgForm
};

class TProgramLinkCfgForm : public QDialog {
public:
    // Fills the controls from the settings. ShowHelp (may be empty) opens the help at a keyword.
    TProgramLinkCfgForm(QWidget* Owner, TProgramLinkDialog Dialog, std::function<void(const std::string&)> ShowHelp);
    ~TProgramLinkCfgForm() override;

    // The edit of a key (the Facad paths: "FacadExe", "FacadWorklistDir"); null for another key.
    QLineEdit* EditOf(const std::string& Key) const;
    // The image format's radio group (Compu-Ceph, OrthView); null elsewhere.
    QButtonGroup* ImgFormatGrp = nullptr;
    QPushButton* DetectBtn = nullptr;  // Facad only
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;    // not on the Q-Ray, NNT and Shining 3D dialogs

    // Writes every key from its control and closes with OK. A whole-number field that holds no
    // number is shown as an error before anything is written, and the dialog stays open.
    void OKBtnClick();
    // Fills both Facad fields from Facad's own registry values.
    void DetectBtnClick();

private:
    struct TFieldControl;
    void Browse(const TFieldControl& Field);

    TProgramLinkDialog dialog_;
    std::vector<TFieldControl> fields_;
    std::function<void(const std::string&)> showHelp_;
};

// Writes the TASQ link's new-patient file for Patient of clinic ClinicId: "TasqNewPatient.ini" in
// the folder [TasqLink] DataFilePath of LinkSettings, or the first free name with " (1)", " (2)"...
// before the extension. Nothing when the folder setting is empty. Raises the file's errors.
void WriteTasqNewPatientFile(const TCustomIniFile& LinkSettings, const TPatientData& Patient, int32_t ClinicId);
// The same on the program's link settings, with a failure shown as "Error writing Tasq Link file:"
// followed by the error's message.
void WriteTasqNewPatientFile(const TPatientData& Patient, int32_t ClinicId);

}  // namespace orbenta
