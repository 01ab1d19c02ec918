// The vendor's own settings the DSD engine keeps in order before it opens a scanner: the device
// list of the vendor's "Dicc.ini" beside its control, and the defaults of the network scanners'
// key "Software\Soredex\DSD\UID" in the module's settings store (DsdSettingsStore.h).
#pragma once

#include <string>

namespace orbenta::MxSensDigora {

// The vendor's device ids of "Dicc.ini" by index 1 to 19 ("SIGMA" ... "TotoLarge") and their
// display names; empty for any other index.
std::string DiccDeviceId(int Index);
std::string DiccDeviceName(int Index);

// Makes sure the "Devices" list of section "General" of Folder's "Dicc.ini" names DeviceId (empty:
// the Dicc id of Index). True when it already did (or for Index 0). Otherwise, with Ask, the user
// is asked first (Declined when the answer is not Yes); the id is appended (Changed) and false
// returned. Errors are shown as "Error changing Dicc.ini: <file>" and give false.
bool AdjustDsdDeviceIDs(int Index, const std::string& Folder, bool& Changed, bool& Declined, bool Ask,
                        const std::string& DeviceId = {});

// Writes the missing values of the existing UID key: "fAdvanced" and "fHygiene" 0x10000,
// "fPower" and "fWorkflow" 0x30000; nothing without the key or with all four present.
void WriteDsdUidDefaults();

}  // namespace orbenta::MxSensDigora
