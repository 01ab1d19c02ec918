// The scanner configurations of NNTScan.ini, which the NewTom software keeps in a machine-wide
// folder (here the administrator's configuration folder): sections "NNTScan0" ... "NNTScan9",
// each naming its scanner in the key "Scanner".
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/IniFiles.h"

namespace orbenta::MxSensNewTom {

// <administrator's configuration folder>/NNTScan.ini.
std::string NntScanIniFileName();

// "%d: %s" for section 0 always and for every other section whose scanner is not empty.
std::vector<std::string> NntScanConfigItems(const TCustomIniFile& Ini);

// The items of the machine's NNTScan.ini; only "0: " when there is none.
std::vector<std::string> ListNntScanConfigs();

}  // namespace orbenta::MxSensNewTom
