#include "app/OrbentaProgram.h"

#include <exception>
#include <string>

#include "app/core/ProgramEntry.h"
#include "app/core/StorageServices.h"
#include "app/core/StartupGlobals.h"
#include "app/mainwindow/MainWindowRun.h"
#include "imaging/dicom/DicomImageLoader.h"
#include "imaging/formats/SmallFormats.h"
#include "imaging/tiff/TiffImage.h"
#include "imaging/ui/MetafileImage.h"
#include "platform/win/MessageDialog.h"
#include "storage/firebird/client/FbMaster.h"

namespace orbenta {

int RunOrbentaProgram(int argc, char** argv, const std::function<void()>& WithApplication)
{
    fb::UsePrivateLockFolder();  // sets the environment: before any thread starts
    HoldTerminateSignal();
    // From here on this process counts as a live instance, start-up errors show in boxes, and
    // SIGTERM ends the program in any state.
    TProgramApplication application(argc, argv);
    // The readers of the formats beyond the image core's own (TIFF, DICOM, the small formats,
    // metafiles), which the image library's start-up installs.
    InstallTiffImageDataLoaders();
    InstallDicomImageLoader();
    InstallSmallFormatImageDataLoaders();
    InstallMetafileImageDataLoader();
    InstallStorageServices();
    InstallVddsLink();
    if (WithApplication) WithApplication();
    try {
        return RunProgram(argc, argv, MainWindowProgramRun());
    } catch (const std::exception& e) {
        // A start that cannot go on (no run-time folder, say) ends with its reason, not an abort.
        MessageDlg(std::string("Orbenta: ") + e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return 1;
    }
}

}  // namespace orbenta
