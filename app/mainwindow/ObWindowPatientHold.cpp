// The main window's patient holds: taken where a window that works on the open patient is opened.
#include <QObject>

#include "app/mainwindow/ObWindow.h"

namespace orbenta {

std::optional<THeldPatient> TObWindow::OpenHeldPatient() const
{
    if (!IsPatientOpen()) return std::nullopt;
    return THeldPatient{curDentist_ ? curDentist_->ClinicID : 0, curPatient_.PatientID};
}

void TObWindow::HoldOpenPatient(QObject& Window, const std::string& Name)
{
    // Taken also without an open patient: a wizard that opens its own patient follows it there.
    patientHolds_.HoldWhileShown(Window, Name, [this] { return OpenHeldPatient().value_or(THeldPatient{}); });
}

std::shared_ptr<TPatientHold> TObWindow::TakePatientHold(const std::string& Name)
{
    return patientHolds_.Take(Name, OpenHeldPatient().value_or(THeldPatient{}));
}

void TObWindow::HoldsFollowOpenPatient()
{
    if (const std::optional<THeldPatient> open = OpenHeldPatient()) patientHolds_.Follow(*open);
}

std::string TObWindow::HeldPatientStoreRefusal() const
{
    const std::optional<THeldPatient> open = OpenHeldPatient();
    if (patientHolds_.AllowsStoreTo(open ? &*open : nullptr)) return {};
    return "The patient this window was opened for is no longer the open patient: nothing was stored (" +
           patientHolds_.Holders() + ")";
}

}  // namespace orbenta
