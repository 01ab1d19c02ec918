#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspTexts.h"

namespace orbenta::VatechVsp {
namespace {

const TVspTexts* current = nullptr;

}  // namespace

const TVspTexts& VatechVspTexts()
{
    static const TVspTexts texts{"vsp",
                                 "VSP_sdk.so",
                                 "VSP_sdk.dll",
                                 "VSP",
                                 "Vsp: ",
                                 "VSP",
                                 "Vsp.lck",
                                 "VspScanner",
                                 "VSP scanner images",
                                 "Vatech VSP Scanner",
                                 "Select VSP SDK folder",
                                 "Creating VSP SDK instance",
                                 "VspScannerAcqForm",
                                 "VspCachedImagesForm",
                                 "VatechVspDeviceCfgDlg",
                                 false,
                                 false,
                                 false};
    return texts;
}

const TVspTexts& CruxellTexts()
{
    static const TVspTexts texts{"cruxcan",
                                 "cruxcan_sdk.so",
                                 "cruxcan_sdk.dll",
                                 "Cruxel",
                                 "Cruxell: ",
                                 "Cruxell",
                                 "Cruxell.lck",
                                 "CruxellScanner",
                                 "Cruxell scanner images",
                                 "Cruxell Scanner Configuration",
                                 "Select Cruxell SDK folder",
                                 "",
                                 "TTCruxellScannerAcqForm",
                                 "TCruxellScannerCachedImagesForm",
                                 "TCruxellScannerCfgDlg",
                                 true,
                                 true,
                                 true};
    return texts;
}

const TVspTexts& VspTexts() { return current != nullptr ? *current : VatechVspTexts(); }

void UseVspTexts(const TVspTexts& Texts) { current = &Texts; }

}  // namespace orbenta::VatechVsp
