// The services the main window's menu and button commands hand their work to that this version
// does not carry yet: printing, image and patient export, the settings dialogs of the Tools menu,
// the waiting room, the notes to the administration, transport packages and the replication of a
// patient to another server. The window decides when a command may run and what follows it; the
// service does the work. The program's own set tells the user in the status bar that the command
// is not part of this version yet.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orbenta {

class TPhotoData;

// One replication server: where it listens and how the drop-down menu names it.
struct TReplicationServer {
    std::string Host;
    int32_t Port = 0;
    std::string Description;
};

// The running replication of a patient to another server.
class IReplicationManager {
public:
    virtual ~IReplicationManager() = default;
    virtual bool IsRunning() const = 0;
    virtual void Start(int32_t ClinicId, const std::string& PatientId, const TReplicationServer& Target,
                       const std::string& PatientName) = 0;
};

// What a replication reports: status texts, and events of kind 0 (images arrived), 1 (none of the
// window's business) and 2 (an image left: Text is its ID).
struct TReplicationCallbacks {
    std::function<void(const std::string& Text)> Status;
    std::function<void(int32_t Kind, const std::string& Text)> Event;
};

// The answer of the database settings dialog.
struct TDbSettingsAnswer {
    bool Accepted = false;
    // The database, the server folder or the storage settings were changed.
    bool ReopenDatabase = false;
};

// The printers of the print commands.
enum class TPrinterKind { Normal = 0, Photo = 1 };

// The settings dialogs of the Tools menu that need nothing but their own answer.
enum class TSettingsDialog { Application, External, Communication, Devices, Xray };

class ILaterServices {
public:
    virtual ~ILaterServices() = default;

    // ---- printing ----
    // The stored printer profiles by ID and name, in list order.
    virtual std::vector<std::pair<int32_t, std::string>> PrinterProfileNames() = 0;
    virtual void PrintFromProfile(int32_t ProfileId) = 0;
    virtual bool PrintSelectionFormOpen() const = 0;
    virtual void TogglePrintSelectionForm() = 0;
    // Photo none: every image with the batch-print mark.
    virtual void PrintImages(const TPhotoData* Photo, TPrinterKind Printer) = 0;
    // The whole X-ray (ViewMode 1) or colour (2) status.
    virtual void PrintEntireStatus(int32_t ViewMode) = 0;
    // Kind 0 front teeth, 1 molars, 2 bitewings (as separated and tall say).
    virtual void PrintStatusView(int32_t Kind, bool BitewingsSeparated, bool BitewingsTall) = 0;
    virtual void PrinterSetup(TPrinterKind Printer) = 0;
    virtual void PrintPhotoPrinterTestPage() = 0;

    // ---- export, import, sending ----
    virtual void ExportImage(const TPhotoData& Photo, bool Original) = 0;
    virtual void ExportPatient() = 0;
    virtual void AddPhotoToSendList(const TPhotoData& Photo) = 0;
    virtual void SendNotesToAdmin() = 0;
    virtual void ImportTransportFile() = 0;
    virtual void ReceiveTransportMail() = 0;

    // ---- settings dialogs and tools ----
    // True when the dialog ended with OK.
    virtual bool RunSettingsDialog(TSettingsDialog Dialog) = 0;
    virtual TDbSettingsAnswer RunDbSettingsDialog() = 0;
    virtual void ShowMonitorTest() = 0;

    // ---- waiting room ----
    virtual bool WaitingRoomOpen() const = 0;
    // Brings the open waiting room forward and starts its camera.
    virtual void BringWaitingRoomForward() = 0;
    // Shows the waiting room modally.
    virtual void RunWaitingRoom() = 0;

    // ---- replication ----
    // None when replication is not available.
    virtual std::unique_ptr<IReplicationManager> CreateReplicationManager(TReplicationCallbacks Callbacks) = 0;
    // The server list that the server at Host and Port keeps; false when it cannot be had.
    virtual bool LoadReplicationServers(const std::string& Host, int32_t Port,
                                        std::vector<TReplicationServer>& Servers) = 0;
};

// The program's set: every command puts "<what>: not part of this version yet." through Status,
// except the database settings, which DbSettings runs when given.
std::unique_ptr<ILaterServices> MakeNotYetServices(std::function<void(const std::string& Text)> Status,
                                                   std::function<TDbSettingsAnswer()> DbSettings = {});

}  // namespace orbenta
