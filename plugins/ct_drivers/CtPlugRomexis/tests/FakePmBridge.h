// The fake of the vendor's Romexis bridge, for the driver's tests and the installed program's.
// Every call is appended as one line to the file OB_FAKE_PMBRIDGE_RECORD names: the entry's name,
// then its texts and numbers separated by "|" ("DxSelectPatient|1:4711"). The file
// OB_FAKE_PMBRIDGE_SCRIPT names may give an entry's status as "<entry> <status>" lines; the others
// answer 0. Built also without "DxGetDBStatus".
#pragma once

namespace orbenta::CtPlugin {

inline constexpr const char* FakePmBridgeRecordVariable = "OB_FAKE_PMBRIDGE_RECORD";
inline constexpr const char* FakePmBridgeScriptVariable = "OB_FAKE_PMBRIDGE_SCRIPT";

}  // namespace orbenta::CtPlugin
