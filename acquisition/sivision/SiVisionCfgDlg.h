// The camera selection: the user picks the camera to mount from those the camera server knows.
// Opening the list asks the server (connecting first when needed); OK stores the chosen camera's
// identifier and name into the program settings' SiVisionCamID and SiVisionCamName.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace orbenta {

struct TProgramSettings;

// The camera box: its list is filled from the server each time it opens.
class TSiVisionCameraBox : public QComboBox {
public:
    explicit TSiVisionCameraBox(QWidget* Parent);
    void showPopup() override;
    void hidePopup() override;

    // The remembered camera, shown whenever the list is closed.
    std::string RememberedId;
    std::string RememberedName;
    void ShowRemembered();

private:
    void Choose(int Index);
};

class TSiVisionCfgDlg : public QDialog {
public:
    explicit TSiVisionCfgDlg(TProgramSettings& Settings, QWidget* Parent = nullptr);
    void done(int Result) override;

    QLabel* CameraLabel;
    TSiVisionCameraBox* CameraBox;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    TProgramSettings& settings_;
};

}  // namespace orbenta
