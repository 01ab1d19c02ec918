// The patient hold: a window that works on one patient (an import dialog or wizard, a preparation
// window, the video form, the scanner, a CT driver's window or import) holds the patient it was
// opened for while it is open. Links that would change the open patient are refused meanwhile, and
// no image is stored while the open patient is another than the one held. The main window takes
// the hold where it opens such a window, so a window cannot forget it. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

namespace orbenta {

// A patient as the storage keys it.
struct THeldPatient {
    int32_t ClinicId = 0;
    std::string PatientId;
    bool operator==(const THeldPatient&) const = default;
};

// One window's hold; it ends when the last owner lets it go.
class TPatientHold {
public:
    TPatientHold(std::string Window, THeldPatient Patient) : window_(std::move(Window)), patient_(std::move(Patient))
    {
    }
    const std::string& Window() const { return window_; }
    const THeldPatient& Patient() const { return patient_; }

private:
    friend class TPatientHolds;
    std::string window_;
    THeldPatient patient_;
};

class TPatientHolds {
public:
    // A hold of the named window on Patient, for as long as the caller keeps it.
    std::shared_ptr<TPatientHold> Take(const std::string& Window, const THeldPatient& Patient);
    // A hold of Owner while it is shown (an owner that is no widget: until it is destroyed), on
    // the patient Patient gives when it shows; the window is named by its caption, else Window.
    void HoldWhileShown(QObject& Owner, const std::string& Window, std::function<THeldPatient()> Patient);

    bool Any() const;
    // The names of the windows that hold, joined for a line the user reads.
    std::string Holders() const;
    // A holding window opened another patient itself: every hold now keeps that one.
    void Follow(const THeldPatient& Patient);
    // Whether images may be stored to Open (none: no patient is open): no hold keeps another one.
    bool AllowsStoreTo(const THeldPatient* Open) const;

private:
    std::vector<std::shared_ptr<TPatientHold>> Live() const;

    mutable std::vector<std::weak_ptr<TPatientHold>> holds_;
};

}  // namespace orbenta
