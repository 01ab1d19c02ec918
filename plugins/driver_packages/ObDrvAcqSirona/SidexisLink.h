// The Sirona package's link to Sidexis through SLIDA mailbox files: it asks Sidexis for an
// exposure (orders N, A, X) or to open the patient (N, U, A), and polls this program's own
// mailbox every second for what Sidexis sends back; image messages (M orders) name image files
// beside the mailbox. Paths come from the settings or, where a setting is empty, from the Sidexis
// installation. Main thread only; a poll never overlaps the next.
//
// Reading the own mailbox: the file is first renamed to a private name in its folder, so that
// orders Sidexis appends meanwhile land in a new file; a file that does not parse is kept aside
// under "<mailbox>.unread-<time>" rather than deleted. The image an M order names is taken only
// as a bare file name of a regular file in the mailbox's folder.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/DateTime.h"

class QTimer;

namespace orbenta {
class TSlidaMOrder;
class TSlidaOrder;
}

namespace orbenta::ObDrvAcqSirona {

class TSidexisLink {
public:
    TSidexisLink();
    ~TSidexisLink();

    // Each setter trims the value and makes the next use resolve the paths again.
    void SetSidexisExe(const std::string& Exe, int32_t Type);
    void SetSidexisMailbox(const std::string& Mailbox);
    void SetOwnMailbox(const std::string& Mailbox);
    // 0: the system's OEM code page.
    void SetCodePage(int32_t CodePage);

    // Raises "Sidexis not found", "Sidexis filename does not exist: ", "Could not determine type
    // of Sidexis executable: " or "Sidexis mail slot filename not found or configured ".
    void ResolvePaths();
    int32_t CodePage();

    // Start Sidexis (a failure is shown and nothing is sent), then append the orders to Sidexis's
    // mailbox. Gender: a text whose first letter tells.
    void SendTakeXrayOrders(const std::string& ImageType, const std::string& LastName, TDateTime BirthDate,
                            const std::string& Gender, const std::string& PatientId, const std::string& FirstName);
    void SendOpenPatientOrders(const std::string& LastName, const std::string& FirstName, TDateTime BirthDate,
                               const std::string& Gender, const std::string& PatientId);

    void SetActive(bool Active);
    bool Active() const { return active_; }
    // One poll: reads the own mailbox and hands its orders to the callbacks.
    void ReadOwnMailbox();
    // The image file of an M order: its name in the own mailbox's folder when that is a bare name
    // of a regular file there; empty (logged) otherwise.
    std::string ImageFileOf(const TSlidaMOrder& Order) const;
    void ClearCallbacks();

    const std::string& SidexisExe() const { return exe_; }
    int32_t SidexisType() const { return type_; }
    const std::string& SidexisMailbox() const { return mailbox_; }
    const std::string& OwnMailbox() const { return ownMailbox_; }

    std::function<void(TSidexisLink&, int Count)> OnBeforeOrders;
    std::function<void(TSidexisLink&, TSlidaOrder&)> OnOrder;
    std::function<void(TSidexisLink&, int Count)> OnAfterOrders;
    std::function<void(TSidexisLink&, TSlidaOrder&, const std::exception&)> OnOrderError;
    std::function<void(TSidexisLink&, const std::exception&)> OnPollError;

    // How long a mailbox locked by Sidexis is waited for.
    int32_t UnlockTimeoutMs = 1000;

private:
    void Poll();
    void HandOrders(const std::string& Content);

    std::string exeSetting_;
    int32_t typeSetting_ = 0;
    std::string mailboxSetting_;
    std::string ownSetting_;
    int32_t codePageSetting_ = 0;
    bool resolved_ = false;
    std::string exe_;
    int32_t type_ = 0;
    std::string mailbox_;
    std::string ownMailbox_;
    bool codePageResolved_ = false;
    int32_t codePage_ = 0;
    bool active_ = false;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace orbenta::ObDrvAcqSirona
