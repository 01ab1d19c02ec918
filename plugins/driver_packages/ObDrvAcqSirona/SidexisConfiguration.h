// The check of Sidexis's configuration that makes this program one of its SLIDA partners: for an
// older Sidexis the ini files in its folder, for Sidexis 4 the station's XML files on its
// deployment share. Each file that changes is first kept as "<file>.bak" and then replaced as a
// whole (written beside it and renamed), so that Sidexis never reads half a file.
#pragma once

#include <string>

namespace orbenta::ObDrvAcqSirona {

// This program's own mailbox as the check registers it: "Orbenta.sdx" in the machine-wide data
// folder.
std::string RegisteredOwnMailbox();

// Edits the configuration of the installed Sidexis; true when anything changed. Computer is the
// station whose Sidexis 4 files are edited. Raises "No Sidexis installation found", "Sidexis
// partners all used", "Sidexis PDATA folder not found in register", "Sidexis PDATA folder does
// not exist: ", "Sidexis Multistation configuration file does not exist: ".
bool ConfigureSidexis(const std::string& Computer);

}  // namespace orbenta::ObDrvAcqSirona
