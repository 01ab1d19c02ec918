// Small units the packages share beside the base classes: the coloured status line of the
// acquisition dialogs, values and dialog placement kept by the host, the wait box, and the
// hand-over of one acquired image to the host's acquisition manager. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "acquisition/interfaces/DriverPackageIntf.h"

class QDialog;
class QLabel;
class QWidget;

namespace orbenta::ObDrvAcqBase {

class TImageSequenceControl;

// ---- the status line; each call repaints it at once ----
void ShowStatusIdle(QLabel& Panel);
// Empty texts show the line's own text ("Initializing", "Retrieving image", "Error").
void ShowStatusInitializing(QLabel& Panel, const std::string& Text = {});
void ShowStatusExposeNow(QLabel& Panel);
void ShowStatusRetrieving(QLabel& Panel, const std::string& Text = {});
void ShowStatusError(QLabel& Panel, const std::string& Text = {});
void ShowStatusDisconnecting(QLabel& Panel);
// A device disconnected or turned off (orange), and one busy with its own work (blue).
void ShowStatusDisconnected(QLabel& Panel);
void ShowStatusBusy(QLabel& Panel);

// ---- values and placement kept by the host ----
// The host's stored values of that name; an empty list without a host.
IntfPtr<IPersistentValues> LoadHostValues(const std::string& Name);
// Nothing without a host.
void SaveHostValues(const std::string& Name, IPersistentValues* Values);
// The form's stored placement (values named after the form's object name); without one the form
// keeps its size and opens on the monitor of the application's main form, or of Window when given.
void RestoreFormPlacement(QWidget& Form, QWidget* Window = nullptr);
// Keeps the form's placement under its object name; nothing without a host.
void StoreFormPlacement(QWidget& Form);

// The modal "Please wait" box with Text, closed by its own timer after Milliseconds; other
// durations than 1 to 60000 show nothing.
void ShowWaitBusy(const std::string& Text, int32_t Milliseconds);

// ---- values written into files other programs read ----
// Text as one value of an exchange ini file (job and parameter files of outside programs):
// control characters (line breaks among them) dropped, blanks at the ends trimmed, so it stays
// one value of its key whatever a patient record holds.
std::string ExchangeIniValue(const std::string& Text);

// ---- one acquired image to the host ----
// Hands Image to Mgr (Sender: the driver or its dialog), shows the host's step in Frame (when
// given) and asks whether the acquisition is done: then Dialog is accepted, else Rearm runs for
// the next exposure. Both run once the event loop is free again, never inside the vendor's image
// callback that called this. What the host raises is reported; the dialog stays open then.
void HandOverImage(IAcquisitionMgr& Mgr, IInterface* Sender, IPersistentValues* Image, TImageSequenceControl* Frame,
                   QDialog& Dialog, std::function<void()> Rearm);

}  // namespace orbenta::ObDrvAcqBase
