// The window of a request to an X-ray server in worklist mode: it offers the images that already
// wait on the server for the patient, or places a new request in the server's worklist, follows
// its status with a poller (AsyncPollStatus.h) and downloads the images once they are ready.
//
// An image is deleted on the server only after the host took it (Deliver answered true); an image
// the host did not take stays on the server for a later download.
//
// Main thread only (the poller posts its events to the window).
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "plugins/xray_modules/MxSensRemote/AsyncPollStatus.h"
#include "plugins/xray_modules/MxSensRemote/XrayServerApi.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QTreeWidget;

namespace orbenta::MxSensRemote {

// Hands one server image to the host; true when the host took it.
using TDeliverServerImage = std::function<bool(IPersistentValues* Image)>;

// The images waiting on the server, each with a check mark: checked when it was requested from
// this workplace (or from none).
class TRemoteXraySelectImagesFrame : public QWidget {
public:
    // LocalWorkplace: this workstation's workplace name.
    TRemoteXraySelectImagesFrame(QWidget* Parent, std::string LocalWorkplace);

    // One row per image set of List (TXrayServerImgInfo layout), in order.
    void Fill(IPersistentValues* List);
    int CheckedCount() const;
    // The checked images' sets, in the list's order.
    std::vector<IntfPtr<IPersistentValues>> GetCheckedImages() const;
    void SetColumnTitles();

    QTreeWidget* ImagesTreeView;
    // A check mark changed.
    std::function<void()> OnCheckedChanged;

private:
    std::string localWorkplace_;
    std::vector<IntfPtr<IPersistentValues>> images_;
};

class TXrayServerStatusWindow : public QDialog, public IAcquisitionEvents {
public:
    // Api is the request's connection (connected), used by this window and its poller. Interval:
    // the poller's, in milliseconds. LocalWorkplace: this workstation's workplace name.
    TXrayServerStatusWindow(TXrayServerApiTcp& Api, std::string LocalWorkplace, uint32_t PollInterval = 1000);
    ~TXrayServerStatusWindow() override;

    // Shows the window modally for one request; true when the request was processed. Deliver hands
    // each image to the host; Patient and Clinic are copied.
    bool Execute(const TImageAcquireParameters& Parameters, TDeliverServerImage Deliver,
                 const std::string& CaptionSuffix, IPersistentValues* Patient, IPersistentValues* Clinic);

    // ---- IAcquisitionEvents: what the server sends during AcquireImages goes to the host ----
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void ImageAcquired(IPersistentValues* Values) override { deliver_(Values); }
    void DriverEvent(int32_t, IPersistentValues*) override {}

    QLabel* StatusLabel;
    TRemoteXraySelectImagesFrame* SelectImagesFrame;
    QPushButton *LoadBtn, *NewBtn, *CancelBtn, *DownloadLaterBtn;
    QProgressBar* ProgressBar;
    QStatusBar* StatusBar;
    QTimer* ProgressTimer;

protected:
    bool event(QEvent* Event) override;

private:
    void FetchWaitingImages();
    void StatusChanged(int32_t Status);
    void PollingFailed();
    void ShowStatus(int32_t Status);
    void UpdateButtons();
    void StartRequest();
    void StopPoller();
    // True when every image came (not after Cancel).
    bool DownloadImages(const std::vector<IntfPtr<IPersistentValues>>& Images);
    void LoadBtnClick();
    void NewBtnClick();
    void CancelBtnClick();
    // Whether the user wants images requested from other workplaces (true when there are none).
    bool ConfirmForeignImages(const std::vector<IntfPtr<IPersistentValues>>& Images);
    void HookTransfers(bool On);
    // Runs Step; an error is shown in an error box.
    void Guarded(const std::function<void()>& Step);

    TXrayServerApiTcp& api_;
    const uint32_t pollInterval_;
    const TImageAcquireParameters* parameters_ = nullptr;
    TDeliverServerImage deliver_;
    IntfPtr<IPersistentValues> imageList_;
    int32_t worklistItemId_ = 0;
    int32_t lastStatus_ = 0;
    bool processed_ = false;
    std::unique_ptr<TAsyncPollStatus> poller_;
    IntfPtr<IPersistentValues> clinic_, patient_;
    bool downloading_ = false;
    bool cancelRequested_ = false;
};

}  // namespace orbenta::MxSensRemote
