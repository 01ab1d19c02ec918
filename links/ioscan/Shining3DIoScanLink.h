// The Shining 3D intra-oral scanner link: the scans of a patient are case folders
// "<patient folder>/Shining3D/case_NNNN"; a new case gets an order for the patient, an existing
// one is picked from a list, and the scanner's launcher is started on the case's files.
//
// Launcher settings: section "IoScanLocalLink" of the link settings ("ext", group 15): "ExeFn"
// (the launcher; empty: look it up) and "Port" (the UDP port of the events listener, 61398; 0 lets
// the system choose one).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/DateTime.h"

class QWidget;

namespace orbenta {

class TIoScanDentalOrder;
class TIoScanLocal;
class TIoScanOrderConfigCommon;

// One command's link: made for it, freed after it.
class TShining3DIoScanLink {
public:
    TShining3DIoScanLink();
    ~TShining3DIoScanLink();
    TShining3DIoScanLink(const TShining3DIoScanLink&) = delete;
    TShining3DIoScanLink& operator=(const TShining3DIoScanLink&) = delete;

    // Makes the first free case folder and starts the scanner on a new order in it. Gender "f"
    // or "v" (any case) is female, another text male, an empty one gives no gender; a birth date
    // of 0 gives none.
    void NewCase(const std::string& PatientFolder, TDateTime BirthDate, const std::string& Gender,
                 const std::string& LastName, const std::string& FirstName);
    // Lets the user choose a case (a dialog owned by Owner) and starts the scanner on it; nothing
    // when the user cancels or the case lacks its files. ClinicId and PatientSrcId are not used.
    void SelectExistingCase(QWidget* Owner, int32_t ClinicId, const std::string& PatientFolder,
                            const std::string& PatientSrcId);

    // "<patient folder>/Shining3D"; an empty patient folder raises "Not possible without a patient.".
    static std::string GetCaseRootFolder(const std::string& PatientFolder);
    // The first "case_%.4d" below CaseRoot (numbers from 0) that does not exist.
    static std::string FirstFreeCaseFolder(const std::string& CaseRoot);
    // Applies the launcher settings. A port outside 0..65535 raises.
    void LoadLocalSettings();

    const TIoScanDentalOrder& Order() const { return *order_; }
    TIoScanLocal& Local() { return *local_; }

private:
    std::unique_ptr<TIoScanOrderConfigCommon> config_;
    std::unique_ptr<TIoScanDentalOrder> order_;
    std::unique_ptr<TIoScanLocal> local_;
};

// What running a scanner entry of the Tools menu needs of the main window and the open patient.
struct TShining3DEntryHost {
    // The main window, owner of the case dialog.
    QWidget* Owner = nullptr;
    std::string PatientFolder;
    int32_t ClinicId = 0;
    std::string PatientSrcId;
    TDateTime BirthDate = 0;
    std::string Gender;
    std::string LastName;
    std::string FirstName;
    // The status view switched to the CT page before, the CT and 3D recordings refreshed after;
    // either may be empty.
    std::function<void()> ShowCtStatusView;
    std::function<void()> RefreshCtRecordings;
};

// Runs a scanner entry: Parameters "existing_case" picks a case, anything else makes a new one.
// Failures pass on to the caller; the recordings are refreshed only after a run that succeeded.
void RunShining3DEntry(const std::string& Parameters, const TShining3DEntryHost& Host);

}  // namespace orbenta
