// The services the main window's menu and button commands hand their work to. The window decides
// when a command may run and what follows it; the service does the work. The program's own set
// (MakeNotYetServices) stands for what this version does not carry yet: printing from profiles,
// the settings dialogs of the Tools menu and the notes to the administration;
// each says in the status bar that it is not part of this version yet.
// The image and status-view printing (WindowPrinting.h), the patient export, the hand-over to
// paint programs, the e-mail and export selection (WindowExportForms.h), receiving transport
// packages by mail (WindowMail.h) and the waiting room (WindowWaitingRoom.h) of this version stand
// in front of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orbenta {

class TPhotoData;

// The answer of the database settings dialog.
struct TDbSettingsAnswer {
    bool Accepted = false;
    // The database, the server folder or the storage settings were changed.
    bool ReopenDatabase = false;
};

// The printers of the print commands.
enum class TPrinterKind { Normal = 0, Photo = 1 };

// The settings dialogs of the Tools menu that need nothing but their own answer.
enum class TSettingsDialog { Application, External, Communication, Devices };

class ILaterServices {
public:
    virtual ~ILaterServices() = default;

    // ---- printing ----
    // The stored printer profiles by ID and name, in list order.
    virtual std::vector<std::pair<int32_t, std::string>> PrinterProfileNames() = 0;
    virtual void PrintFromProfile(int32_t ProfileId) = 0;
    virtual bool PrintSelectionFormOpen() const = 0;
    virtual void TogglePrintSelectionForm() = 0;
    // Lists the image in the print selection window, showing the window when needed.
    virtual void AddPhotoToPrintList(TPhotoData& Photo) = 0;
    // Frees the preparation windows, whose lists refer to the open patient's images.
    virtual void RefreshPreparationForms() = 0;
    // The open patient's record is about to be freed: no preparation window lists it any longer.
    virtual void ForgetPreparedImage(const TPhotoData& Photo) = 0;
    // Photo none: every image with the batch-print mark.
    virtual void PrintImages(const TPhotoData* Photo, TPrinterKind Printer) = 0;
    // The whole X-ray (ViewMode 1) or colour (2) status.
    virtual void PrintEntireStatus(int32_t ViewMode) = 0;
    // Kind 0 front teeth, 1 molars, 2 bitewings (as separated and tall say).
    virtual void PrintStatusView(int32_t Kind, bool BitewingsSeparated, bool BitewingsTall) = 0;
    virtual void PrinterSetup(TPrinterKind Printer) = 0;
    virtual void PrintPhotoPrinterTestPage() = 0;

    // ---- hand-over to paint programs ----
    // Shows the paint preparation window, making it when needed.
    virtual void ShowPaintPrepSelectionForm() = 0;
    // Lists the image in the paint preparation window, showing the window when needed.
    virtual void AddPhotoToPaintList(TPhotoData& Photo) = 0;

    // ---- export, import, sending ----
    virtual void ExportPatient() = 0;
    // Shows the e-mail and export selection, making it when needed.
    virtual void ShowEPrepSelectionForm() = 0;
    // Lists the image in the e-mail and export selection, showing the window when needed.
    virtual void AddPhotoToSendList(TPhotoData& Photo) = 0;
    // Whether the e-mail and export selection is sending by mail now.
    virtual bool IsSending() const = 0;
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

};

// A set that takes some commands over from Others and hands every other one on to it.
class TForwardingServices : public ILaterServices {
public:
    explicit TForwardingServices(std::unique_ptr<ILaterServices> Others) : others_(std::move(Others)) {}

    std::vector<std::pair<int32_t, std::string>> PrinterProfileNames() override { return others_->PrinterProfileNames(); }
    void PrintFromProfile(int32_t ProfileId) override { others_->PrintFromProfile(ProfileId); }
    bool PrintSelectionFormOpen() const override { return others_->PrintSelectionFormOpen(); }
    void TogglePrintSelectionForm() override { others_->TogglePrintSelectionForm(); }
    void AddPhotoToPrintList(TPhotoData& Photo) override { others_->AddPhotoToPrintList(Photo); }
    void RefreshPreparationForms() override { others_->RefreshPreparationForms(); }
    void ForgetPreparedImage(const TPhotoData& Photo) override { others_->ForgetPreparedImage(Photo); }
    void PrintImages(const TPhotoData* Photo, TPrinterKind Printer) override { others_->PrintImages(Photo, Printer); }
    void PrintEntireStatus(int32_t ViewMode) override { others_->PrintEntireStatus(ViewMode); }
    void PrintStatusView(int32_t Kind, bool Separated, bool Tall) override
    {
        others_->PrintStatusView(Kind, Separated, Tall);
    }
    void PrinterSetup(TPrinterKind Printer) override { others_->PrinterSetup(Printer); }
    void PrintPhotoPrinterTestPage() override { others_->PrintPhotoPrinterTestPage(); }
    void ShowPaintPrepSelectionForm() override { others_->ShowPaintPrepSelectionForm(); }
    void AddPhotoToPaintList(TPhotoData& Photo) override { others_->AddPhotoToPaintList(Photo); }
    void ExportPatient() override { others_->ExportPatient(); }
    void ShowEPrepSelectionForm() override { others_->ShowEPrepSelectionForm(); }
    void AddPhotoToSendList(TPhotoData& Photo) override { others_->AddPhotoToSendList(Photo); }
    bool IsSending() const override { return others_->IsSending(); }
    void ReceiveTransportMail() override { others_->ReceiveTransportMail(); }
    bool RunSettingsDialog(TSettingsDialog Dialog) override { return others_->RunSettingsDialog(Dialog); }
    TDbSettingsAnswer RunDbSettingsDialog() override { return others_->RunDbSettingsDialog(); }
    void ShowMonitorTest() override { others_->ShowMonitorTest(); }
    bool WaitingRoomOpen() const override { return others_->WaitingRoomOpen(); }
    void BringWaitingRoomForward() override { others_->BringWaitingRoomForward(); }
    void RunWaitingRoom() override { others_->RunWaitingRoom(); }

protected:
    std::unique_ptr<ILaterServices> others_;
};

// The program's set: every command puts "<what>: not part of this version yet." through Status.
std::unique_ptr<ILaterServices> MakeNotYetServices(std::function<void(const std::string& Text)> Status);

}  // namespace orbenta
