// The Conexio transfer dialog: hands the open patient to Conexio over VDDS-media and brings the
// images taken there back to the host. With the temporary patient Conexio gets the workstation's
// temporary patient, the dialog watches Conexio's database for its images once a second and
// "Import" copies them to the host and removes them from Conexio; with the linked patient Conexio
// gets the patient itself, is asked for new images and the files it exports are taken. Main
// thread only.
#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "links/vdds/VddsController.h"
#include "plugins/driver_packages/ObDrvAcqKavo/ConexioDatabase.h"

class QLabel;
class QPushButton;

namespace orbenta::ObDrvAcqKavo {

class TKavoConexioVideoSettings;

using TConexioConnector = std::function<std::unique_ptr<IConexioDatabase>(const TKavoConexioVideoSettings&)>;

// Whether Path (as Conexio's export named it) is a regular file, not a link, directly inside
// Folder; only such files are read and deleted.
bool IsExportedFileInFolder(const std::string& Path, const std::string& Folder);

class TConexioAcqForm : public QDialog {
public:
    explicit TConexioAcqForm(QWidget* Owner, TConexioConnector Connector = ConnectConexioDatabase);
    ~TConexioAcqForm() override;

    // Runs the dialog modally; true when it ended with OK. Settings and Mgr are kept until then;
    // Sender (the driver) names the images' source to Mgr.
    bool Run(const std::string& TempPatientId, TKavoConexioVideoSettings& Settings, IVideoAcquisitionMgr& Mgr,
             IInterface* Sender = nullptr);

    QLabel* CaptionLabel;
    QLabel* StatusLabel;
    QPushButton* ImportOrCancelBtn;
    QTimer CheckImagesTimer;

    const std::vector<TConexioImageInfo>& Detected() const { return detected_; }
    TVddsController& Controller() { return controller_; }
    // A VDDS command runs.
    bool Busy() const { return busy_; }

    void StartTransfer();
    void CheckImages();
    bool ImportTempImages();
    void ImportVddsImages(const TBvsRegisterInfo& Program, const TVddsImageInfoList& Images);

private:
    // Conexio's registration of the configured id; raises when it is not registered.
    TBvsRegisterInfo ConexioRegistration();
    // PATDATIMPORT with the parameters of Params' patient; Busy while it runs.
    void TransferPatient(const TBvsRegisterInfo& Program, TVddsTransferPatientDataParams& Params,
                         TVddsImageInfoList* Images);
    void ImportOrCancelBtnClick();
    void ShowDetectedCount();
    // Lets the dialog work while Conexio runs a command; the answer ends the wait.
    bool VddsWait();

    TConexioConnector connector_;
    std::unique_ptr<IConexioDatabase> database_;
    TVddsController controller_;
    std::string tempPatientId_;
    TKavoConexioVideoSettings* settings_ = nullptr;
    IVideoAcquisitionMgr* mgr_ = nullptr;
    IInterface* sender_ = nullptr;
    IntfPtr<IPersistentValues> dentist_;
    IntfPtr<IPersistentValues> patient_;
    bool useTempPatient_ = true;
    std::vector<TConexioImageInfo> detected_;
    bool busy_ = false;
    bool cancelRequested_ = false;
};

}  // namespace orbenta::ObDrvAcqKavo
