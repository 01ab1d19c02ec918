#include "app/mainwindow/LaterServices.h"

#include <utility>

namespace orbenta {

namespace {

class TNotYetServices : public ILaterServices {
public:
    explicit TNotYetServices(std::function<void(const std::string&)> Status) : status_(std::move(Status)) {}

    // An empty list, so there is no profile ID to pass to PrintFromProfile.
    std::vector<std::pair<int32_t, std::string>> PrinterProfileNames() override { return {}; }
    void PrintFromProfile(int32_t) override { NotYet("Printing"); }
    bool PrintSelectionFormOpen() const override { return false; }
    void TogglePrintSelectionForm() override { NotYet("Printing"); }
    void AddPhotoToPrintList(TPhotoData&) override { NotYet("Printing"); }
    // Silent, like ForgetPreparedImage: no preparation window exists here that could list an
    // image, and a message would answer no user command.
    void RefreshPreparationForms() override {}
    void ForgetPreparedImage(const TPhotoData&) override {}
    void PrintImages(const TPhotoData*, TPrinterKind) override { NotYet("Printing"); }
    void PrintEntireStatus(int32_t) override { NotYet("Printing"); }
    void PrintStatusView(int32_t, bool, bool) override { NotYet("Printing"); }
    void PrinterSetup(TPrinterKind) override { NotYet("Printer setup"); }
    void PrintPhotoPrinterTestPage() override { NotYet("Printing"); }

    void ShowPaintPrepSelectionForm() override { NotYet("Painting"); }
    void AddPhotoToPaintList(TPhotoData&) override { NotYet("Painting"); }
    void ExportPatient() override { NotYet("Patient export"); }
    void ShowEPrepSelectionForm() override { NotYet("Sending images"); }
    void AddPhotoToSendList(TPhotoData&) override { NotYet("Sending images"); }
    bool IsSending() const override { return false; }
    void ReceiveTransportMail() override { NotYet("Transport packages"); }

    bool RunSettingsDialog(TSettingsDialog) override
    {
        NotYet("This settings dialog");
        // False reads as a dialog that did not end with OK, so the caller has no new settings to
        // apply.
        return false;
    }
    TDbSettingsAnswer RunDbSettingsDialog() override
    {
        NotYet("The database settings dialog");
        // The default answer has Accepted and ReopenDatabase both false.
        return {};
    }
    // The tool forms' services show it.
    void ShowMonitorTest() override {}

    bool WaitingRoomOpen() const override { return false; }
    void BringWaitingRoomForward() override {}
    void RunWaitingRoom() override { NotYet("The waiting room"); }

private:
    void NotYet(const std::string& What) const
    {
        // NotYet("Printing") puts out "Printing: not part of this version yet."; without a
        // callback the command passes silently.
        if (status_) status_(What + ": not part of this version yet.");
    }

    std::function<void(const std::string&)> status_;
};

}  // namespace

std::unique_ptr<ILaterServices> MakeNotYetServices(std::function<void(const std::string& Text)> Status)
{
    return std::make_unique<TNotYetServices>(std::move(Status));
}

}  // namespace orbenta
