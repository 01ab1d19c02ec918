// One acquisition from the image-plate scanner: ExecuteVistaScan opens and activates the scanner,
// shows the modal scanning dialog while plates are fed, reads each finished image, hands it as an
// 8-bit DIB to the callback, and at the end deletes the handed-over images from the scanner,
// closes it and frees the library. The dialog shows the scanner's state with LEDs and the running
// prescan picture and closes itself a while after the last plate.
//
// Main thread only; the status thread (VistaScanThread.h) only polls.
#pragma once

#include <QDialog>
#include <QImage>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/vistascan/VistaScanRecords.h"
#include "acquisition/vistascan/VistaScanThread.h"
#include "platform/win/GlobalMemory.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace orbenta {
class TKrLed;
}

namespace orbenta::MxSensVistaScanD {

class TVistaScannerForm;

// Receives the DIB (its own from then on), the features and the image's information. What it
// raises leaves the image on the scanner.
using TVistaScanImageHandler =
    std::function<void(TVistaScannerForm& Form, HGLOBAL Dib, const TVistaScanFeatures& Features, const TVistaScanInfo& Info)>;

struct TVistaScanRequest {
    QWidget* Parent = nullptr;
    int32_t ParamIndex = -1;
    TVistaScanImageHandler OnImage;
    bool ScanMany = false;
    bool NoiseFilter = false;
    double GaussianRadius = 1.2;
    bool ReadOnClose = false;
};

// True when the library was loaded and the radius was valid, whatever the scanner answered.
bool ExecuteVistaScan(const TVistaScanRequest& Request);

// The scanning dialog; made and shown by ExecuteVistaScan.
class TVistaScannerForm : public QDialog {
public:
    explicit TVistaScannerForm(QWidget* Owner);
    ~TVistaScannerForm() override;

    void Init(int32_t LineLength, const TVistaScanFeatures& Features);
    // The middle of Parent's rectangle, raised (Qt brings a modal dialog forward by itself).
    void CenterOver(QWidget* Parent);
    // Delete_Image for every handed-over image.
    void DeleteProcessedImages();

    // Reads every waiting image and hands it over.
    void ReadImages();
    void UpdateStatus();
    void Reconnect();
    void Eject();

    int32_t ParamIndex = -1;
    bool NoiseFilter = false;
    double GaussianRadius = 1.2;
    bool ReadOnClose = false;
    TVistaScanImageHandler OnImage;
    const TVistaScanFeatures& Features() const { return features_; }
    const std::vector<std::string>& ProcessedImages() const { return processed_; }
    const QImage& Prescan() const { return prescan_; }
    TVistaScanThread& Thread() { return *thread_; }

    QLabel* ImagePlatePanel;
    QLabel* PrescanImage;
    QCheckBox* ScanManyCk;
    QCheckBox* AutoEraseCk;
    QPushButton* CloseBtn;
    QPushButton* ReconnectBtn;
    QPushButton* EjectBtn;
    TKrLed* ActiveLed;
    TKrLed* TransportLed;
    TKrLed* DataLed;
    std::array<TKrLed*, 4> SlotLeds{};
    QWidget* StatusPanel;
    QLabel* PollCounterLabel;
    QTimer* CloseTimer;
    // The waits of the eject, in milliseconds.
    int32_t EjectBeltMs = 2500;

protected:
    void showEvent(QShowEvent* Event) override;
    void reject() override;
    void done(int Result) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void OnNewStatus();
    void OnThreadTerminate();
    void CheckAutoClose(int32_t Status);
    void ReadPrescanLine();
    void ClearPrescan();
    void ActivatePolling();
    void DeactivatePolling();
    void CloseTimerTick();
    // Reads and hands over one image; false ends the reading for this status.
    bool ReadImage(const std::string& Name);

    TVistaScanFeatures features_;
    std::vector<uint8_t> line_, reversed_;
    QImage prescan_;
    std::chrono::steady_clock::time_point deadline_{};
    bool transportSeen_ = false;
    bool deactivated_ = false;
    bool closing_ = false;
    bool hourglassShown_ = false;
    std::unique_ptr<TVistaScanThread> thread_;
    std::vector<std::string> processed_;
};

}  // namespace orbenta::MxSensVistaScanD
