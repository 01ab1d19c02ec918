// The tooth properties dialog of the X-ray input form: the caption of a tooth chart entry and the
// acquisition values of its tooth status record (rotation, mirroring, compression, acquisition mode
// and source, scanner profile, default brightness and contrast, brightness offset, scale factor,
// fixed pixel size), for one entry or for every entry of the chart's dentition at once.
// GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orbenta {

class TO3ToothStatus;
class TTooth;

// The names of the scanner profiles; the capture layer installs the source, without one the list
// is empty.
using TScannerProfileSource = std::function<std::vector<std::string>()>;
void SetScannerProfileSource(TScannerProfileSource Source);

// The compression list: 0 "Default", 1 "None", 2 "JPEG", 3 "JPEG2000", 4 "ZIP".
int CompressionItemOf(bool CompressionDefault, uint8_t Compression);
void CompressionOfItem(int Item, bool& CompressionDefault, uint8_t& Compression);

class TToothPropDlg : public QDialog {
public:
    explicit TToothPropDlg(QWidget* Owner = nullptr);
    ~TToothPropDlg() override;

    // Edits one entry; the correction of the scale factor needs the measured length (not 0) of
    // the image's first line. True on OK.
    bool SetImageTooth(TTooth& Tooth, double MeasuredLength);
    // Edits every tooth and bitewing entry of the chart's active dentition, each keeping its own
    // caption; the other image types stay. True on OK.
    bool SetToothStatus(TO3ToothStatus& Chart);

    QLineEdit* LNameEdit = nullptr;
    QComboBox* RotationCb = nullptr;
    QComboBox* MirrorCb = nullptr;
    QComboBox* CompressionCb = nullptr;
    QSpinBox* JpegFactorEdit = nullptr;
    QComboBox* AcquisitionCb = nullptr;
    QComboBox* AcqSourceCb = nullptr;
    QComboBox* ScanProfileCb = nullptr;
    QSpinBox* DefBEdit = nullptr;
    QSpinBox* DefCEdit = nullptr;
    QSpinBox* BrOffsetEdit = nullptr;
    QCheckBox* BrODefaultCk = nullptr;
    QLineEdit* ScaleFactorEdit = nullptr;
    QPushButton* ScaleFactorBtn = nullptr;
    QLineEdit* DefPixSzEdit = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    void FormCreate();
    void FormClose();
    void OkBtnClick();
    void ScaleFactorBtnClick();
    void BrOffsetEditChange();

private:
    void ShowTooth(const TTooth& Tooth);
    void StoreTooth(TTooth& Tooth);

    TTooth* tooth_ = nullptr;
    TO3ToothStatus* chart_ = nullptr;
    double measuredLength_ = 0;
    bool updating_ = false;
};

}  // namespace orbenta
