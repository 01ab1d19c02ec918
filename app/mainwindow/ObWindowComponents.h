// The components the main window owns beside its compare page: the configuration link that
// plug-ins ask, the CT page with its view manager, the direct import from a watched folder, the
// foot pedal polled on the system timer, and the command groups of acquisition, logging,
// maintenance, help and patient tools, each with the window as its host.
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/base/HvxClasses.h"

namespace orbenta {

struct IConfigLink;
class TCtViewPage;
class TDirectImport;
class TDeviceFolderRegistration;
class TAutoImport;
class TFootPedal;
class TObAppCoreLinked;
class TObConfigLinkedToMainForm;
class TObWindow;
class TObWindowCommandHosts;
class TObWindowXray;
class TVideoAcquisition;
class TWindowVistaCamUsb;

class TObWindowComponents {
public:
    // Creates the components, puts the CT page in place and connects the commands they serve.
    TObWindowComponents(TObWindow& Window, TObAppCoreLinked& Core);
    ~TObWindowComponents();
    TObWindowComponents(const TObWindowComponents&) = delete;
    TObWindowComponents& operator=(const TObWindowComponents&) = delete;

    // The link the plug-ins of the run receive.
    IConfigLink* ConfigLink() const;
    TCtViewPage* CtPage() const;
    TAutoImport& AutoImport() { return *autoImport_; }
    TDirectImport& DirectImport() { return *directImport_; }
    TFootPedal& FootPedal() { return *pedal_; }
    TObWindowCommandHosts& Commands() { return *commands_; }
    TObWindowXray& Xray() { return *xray_; }
    TVideoAcquisition& Video() { return *video_; }
    TWindowVistaCamUsb& VistaCamUsb() { return *vistaCamUsb_; }

    // The database is open and the program settings are read: the settings of the direct import,
    // the CT page, the pedal and the log switches take effect.
    void AfterDatabaseOpen();
    // A patient was opened or closed.
    void PatientChanged();
    // Every tick of the system timer: the pedal is read; a modal dialog that just closed lets
    // waiting files be imported.
    void OnSysTimer();
    // The window closes: the pedal device and the video drivers are let go.
    void Close();
    // The pedal's signal bits go to the handler the X-ray input form installed while it is open;
    // otherwise 4 opens the video form (not with 0x200 alone), 1 toggles live and frozen video
    // and 2 saves the frame in every video driver started.
    void OnPedalSignal(uint32_t Bits);

    // What the CT page writes while the window applies the options is not the user's choice.
    bool IsApplyingOptions() const { return applyingOptions_; }

private:
    class TConfigLinkForm;
    class TCtHost;
    class TImportHost;

    void PlaceCtPage();
    void PostImportMessage();

    TObWindow& window_;
    TObAppCoreLinked& core_;
    std::unique_ptr<TConfigLinkForm> linkForm_;
    IntfPtr<TObConfigLinkedToMainForm> link_;
    std::unique_ptr<TCtHost> ctHost_;
    QPointer<TCtViewPage> ctPage_;
    std::unique_ptr<TImportHost> importHost_;
    std::unique_ptr<TDirectImport> directImport_;
    // The cameras' folders offered to the image import while the window runs.
    std::unique_ptr<TDeviceFolderRegistration> cameraFolders_;
    std::unique_ptr<TAutoImport> autoImport_;
    // Before the pedal, which switches the camera off when it closes.
    std::unique_ptr<TWindowVistaCamUsb> vistaCamUsb_;
    std::unique_ptr<TFootPedal> pedal_;
    std::unique_ptr<TVideoAcquisition> video_;
    std::unique_ptr<TObWindowCommandHosts> commands_;
    std::function<void(uint32_t Bits)> pedalHandler_;  // the input form's, while it is open
    std::unique_ptr<TObWindowXray> xray_;
    bool applyingOptions_ = false;
    bool modalWasOpen_ = false;
};

}  // namespace orbenta
