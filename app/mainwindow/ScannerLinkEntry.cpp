/*
 * Collects what the scanner entry needs from the window, its open patient and the configuration
 * link, then runs the entry with it. The link's abilities are queried one by one, so a link that
 * lacks an interface leaves the matching host fields unset and the entry still runs.
 */
#include "app/mainwindow/ScannerLinkEntry.h"

#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "links/ioscan/Shining3DIoScanLink.h"

namespace orbenta {

void RunShining3DLinkEntry(TObWindow& Window, const std::string& Parameters)
{
    IConfigLink* link = Window.Components().ConfigLink();
    const TPatientData& patient = Window.CurrentPatient();
    TShining3DEntryHost host;
    host.Owner = &Window;
    // The folder is filled in only when the link supports IConfigLink2; otherwise PatientFolder
    // keeps its initial value.
    if (const IntfPtr<IConfigLink2> folders = Supports<IConfigLink2>(link)) folders->GetPatientFolder(host.PatientFolder);
    host.ClinicId = Window.CurrentClinic().ClinicID;
    host.PatientSrcId = patient.PatientSrcID;
    host.BirthDate = patient.BirthDate;
    host.Gender = patient.Gender;
    host.LastName = patient.LastName;
    host.FirstName = patient.FirstName;
    if (const IntfPtr<IConfigLink5> views = Supports<IConfigLink5>(link)) {
        // Both callbacks capture their own copy of the interface pointer, since the local one ends
        // with this if block, before the entry runs. Without IConfigLink5 they stay empty.
        host.ShowCtStatusView = [views] { views->SelectStatusView(8); };
        host.RefreshCtRecordings = [views] { views->RescanCtRecordings(); };
    }
    RunShining3DEntry(Parameters, host);
}

}  // namespace orbenta
