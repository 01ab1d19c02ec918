#include "plugins/xray_modules/MxSensNewTom/NntScanConfigs.h"

#include "foundation/util/SystemFolders.h"
#include "foundation/util/LogCategories.h"

namespace orbenta::MxSensNewTom {

std::string NntScanIniFileName() { return SystemFolderPath(TSystemFolder::AdminConfig) + "/NNTScan.ini"; }

std::vector<std::string> NntScanConfigItems(const TCustomIniFile& Ini)
{
    std::vector<std::string> items;
    for (int n = 0; n <= 9; ++n) {
        const std::string scanner = Ini.ReadString("NNTScan" + std::to_string(n), "Scanner", "");
        if (n == 0 || !scanner.empty()) items.push_back(std::to_string(n) + ": " + scanner);
    }
    return items;
}

std::vector<std::string> ListNntScanConfigs()
{
    const std::string fileName = NntScanIniFileName();
    try {
        return NntScanConfigItems(TMemIniFile(fileName));
    } catch (const std::exception& e) {
        LogDevice("NNTScan.ini cannot be read: " + std::string(e.what()), llWarning);
        return NntScanConfigItems(TMemIniFile(fileName, ""));
    }
}

}  // namespace orbenta::MxSensNewTom
