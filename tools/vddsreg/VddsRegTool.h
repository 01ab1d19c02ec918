// The registration of the program in the VDDS-media interface file VDDS_MMI.INI: the imaging-program
// entry "Orbenta_BVS", whose four commands are carried out by helper programs lying beside the
// registration program, and the practice-program entry "Orbenta_PVS". Nothing else of the file is
// changed.
#pragma once

#include <string>
#include <vector>

#include "links/vdds/VddsRegisterInfo.h"

namespace orbenta {

// The imaging-program entry with the helper programs of Folder. Raises "Orbenta VDDS
// PatDataImport file does not exist." (MmoInfExport, MmoExport, MmoView: checked in this order),
// two line breaks and the missing path, for the first helper program that is not there.
TBvsRegisterInfo OrbentaBvsRegisterInfo(const std::string& Folder);
TPvsRegisterInfo OrbentaPvsRegisterInfo();

// The whole run of VddsRegTool: ProgramFile is the registration program's file (its name is the
// message boxes' caption, its folder holds the helper programs). The switch "q" ("-q" or "/q",
// any case) leaves out the success message; an error is always shown. Exit code 0 on success,
// 1 on any error (an error while registering the practice program leaves the imaging program
// registered).
int RunVddsRegTool(const std::vector<std::string>& Arguments, const std::string& ProgramFile);

}  // namespace orbenta
