// The flat-field calibration of an IO USB sensor: N exposures under equal conditions are summed
// and turned into the sensor's gain map (the correction file the driver loads when it opens the
// sensor) with the inverted mean image as a TIFF beside it.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/driver_packages/common/e2vio/E2vIoRecords.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace orbenta::E2vIo {

class TE2vIoXrayUsbDriver;

struct TGainMap {
    uint16_t Mean = 0;               // M, the mean of all pixels of all images
    std::vector<uint16_t> Gains;     // per pixel; 0 for a defective pixel
    std::vector<uint16_t> Inverted;  // 65535 - the pixel's mean
};

// The map of the sums of N images; false (and nothing made) when the overall mean is 0.
bool ComputeGainMap(const std::vector<uint32_t>& Sums, uint32_t N, TGainMap& Map);
// The correction file: the 512-byte header (serial number, "YYYY/MM/DD hh:mm:ss") and the gains.
std::string GainMapFileContent(const std::string& SerialHex, const std::string& WrittenAt,
                               const std::vector<uint16_t>& Gains);

class TE2VCalibrationForm : public QDialog {
public:
    enum TPage { pgIntro = 0, pgCalibrating = 1, pgFinished = 2, pgCancelled = 3 };

    TE2VCalibrationForm(QWidget* Parent, TE2vIoXrayUsbDriver& Driver);
    ~TE2VCalibrationForm() override;

    // Runs the dialog for N images; true when the calibration finished. The driver's events,
    // calibration settings and overrides are as before afterwards.
    bool Execute(int32_t N);

    int Page() const { return page_; }
    int32_t ImageCount() const { return count_; }
    const std::string& TargetFile() const { return target_; }

    QLineEdit* NText;
    QLabel* MessageLabel;
    QLabel* StatusPanel;
    QPushButton* NextBtn;
    QPushButton* CancelBtn;

private:
    void SetPage(int Page);
    void UpdateStatus();
    void NextClicked();
    void ImageReceived(const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize);
    void Finish(double PixelSize);
    void ArmForNextImage();

    TE2vIoXrayUsbDriver& driver_;
    QStackedWidget* pages_;
    int page_ = -1;
    int32_t n_ = 12;
    int32_t count_ = 0;
    std::string target_;
    TE2vSensorInfo sensorInfo_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> sums_;
};

}  // namespace orbenta::E2vIo
