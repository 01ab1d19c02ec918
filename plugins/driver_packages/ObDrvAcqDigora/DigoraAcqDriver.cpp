/*
 * Describes the device models in one table and lets a single driver class serve them all. Each
 * driver keeps a reference to its table row and passes the row's DeviceType to the dialogs and to
 * the shared DsdDrivers(), which is asked for the scanner's state. Configure and Acquire build
 * their dialog for one call, and a std::exception thrown inside their try blocks becomes an error
 * message and a false result for the host.
 */
#include "plugins/driver_packages/ObDrvAcqDigora/DigoraAcqDriver.h"

#include <QWidget>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/ObDrvAcqDigora/DigoraAcqDlg.h"
#include "plugins/driver_packages/ObDrvAcqDigora/DigoraCfgDlg.h"
#include "plugins/xray_modules/MxSensDigora/DsdDriver.h"

namespace orbenta::ObDrvAcqDigora {

using namespace MxSensDigora;

// The table is built on the first call and stays in place afterwards, which the drivers rely on
// because they hold references to its rows. The row order is the order in which the package adds
// its drivers.
const std::vector<TDigoraDriverKind>& DigoraDriverKinds()
{
    using B = std::vector<std::pair<int32_t, std::string>>;
    using M = std::vector<std::string>;
    const M intra = {"Intra"};
    const M pan = {"Pan", "Tomo", "Occl", "Tmj"};
    static const std::vector<TDigoraDriverKind> kinds = {
        {"Acteon PspIx", "PspIx", dsdPspix, B{{0, "Intra"}}, intra},
        {"Soredex Optime", "Optime", dsdOptime, B{{0, "Intra"}}, intra},
        {"Soredex PCT", "PCT", dsdPct, B{{1, ""}}, M{"Pan", "Ceph", "Tomo", "Occl", "Tmj"}},
        {"Soredex FMX/Classic", "FMX", dsdFmx, B{{0, "Intra"}}, intra},
        {"Soredex Excel-D", "Excel-D", dsdExcelD, B{{2, ""}}, pan},
        {"Soredex Cranex-D", "Cranex-D", dsdCranexD, B{{3, ""}}, pan},
        {"Soredex Cranex-Novus", "Novus", dsdCranexNovus, B{{4, ""}}, pan},
        {"Soredex Cranex-Novus e", "NovusE", dsdCranexNovusE, B{{4, ""}}, pan},
        {"Instrumentarium Express", "InstrExpress", dsdExpress, B{{0, "Intra"}}, intra},
        {"Instrumentarium Express Origo", "InstrExpressOrigo", dsdExpressOrigo, B{{0, "Intra"}}, intra},
        {"Kavo ScanExam", "ScanExam", dsdScanExam, B{{0, "Intra"}}, intra},
        {"Kavo ScanExam One", "ScanExamOne", dsdScanExamOne, B{{0, "Intra"}}, intra},
        {"Kavo PanExam", "PanExam", dsdPanExam, B{{0, "Pan"}, {0, "Ceph"}}, M{"Pan", "Ceph"}},
        {"Instrumentarium OP30 (DSD)", "Op30", dsdOp30, B{{4, ""}}, M{"Pan", "Ceph"}},
    };
    return kinds;
}

void TImageAcquireDriverDigora::InitInfo(bool IsFirst)
{
    TImageAcquireDriver::InitInfo(IsFirst);
    // A later call adds neither buttons nor modalities again. On the first one PanExam gets two
    // buttons, Pan and Ceph, both with picture 0.
    if (!IsFirst) return;
    for (const auto& [image, category] : kind_.Buttons) {
        TAcquireButtonDef def;
        AddDefButton(def, images_, image, category, "", "", true);
    }
    for (const std::string& modality : kind_.Modalities) AddSupportedModality(modality);
}

bool TImageAcquireDriverDigora::Configure(TObHandle, TObHandle ParentWnd)
{
    try {
        // The handle must be a QWidget pointer, since the cast checks nothing; null gives a dialog
        // without a parent.
        TDigoraCfgDlg dialog(static_cast<QWidget*>(ParentWnd));
        const bool confirmed = dialog.Execute(kind_.DeviceType, GetDriverSettings(), GetDisplayName());
        // An open scanner takes the new settings by opening again.
        if (confirmed && DsdDrivers().GetState(kind_.DeviceType) > dsdLoaded) {
            // Reached only after a confirmed dialog, when Execute has already written the new
            // values; a cancelled one changed nothing that needs a reopening.
            DsdDrivers().Deactivate(kind_.DeviceType, dsdLoaded);
            DsdDrivers().Activate(kind_.DeviceType, dsdConnected);
        }
        return confirmed;
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TImageAcquireDriverDigora::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    LogDevice("Creating Digora acquisition window...", llTrace);
    try {
        // Without a manager there is nothing to hand the images to, so the call ends before a
        // dialog appears.
        if (Manager == nullptr) return false;
        TDigoraAcqDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.Execute(kind_.DeviceType, *this, *Manager);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception acquiring images: \r\n\r\n") + e.what());
        return false;
    }
}

}  // namespace orbenta::ObDrvAcqDigora
