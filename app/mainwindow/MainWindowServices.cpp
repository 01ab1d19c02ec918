/*
 * Passes patients and requests between the main window and other programs. The system timer drives
 * the incoming side, where a changed file becomes a link command run by the window; the outgoing
 * side writes the window's open patient and may then start the slave. Requests to the
 * administrator go to whichever callbacks are set. The two waiting functions handle events
 * meanwhile, so other handlers can run before they return.
 */
#include "app/mainwindow/MainWindowServices.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QThread>

#include <filesystem>
#include <fstream>

#include "app/core/StartupGlobals.h"
#include "app/mainwindow/MainMessageBoxes.h"
#include "app/mainwindow/ObWindow.h"
#include "foundation/log/LogFile.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"

namespace orbenta {

namespace {

// The reply and the synchronisation line are short texts; anything longer is no reply.
constexpr std::streamsize MaxReplySize = 64 * 1024;

}  // namespace

TMainWindowServices::TMainWindowServices(TObWindow& Window)
    : StartSlave(StartSlaveInstance),
      window_(Window),
      // The patient's data comes from the other workstation: nothing about it is asked here.
      reader_(
          [this](const std::string& Line) {
              int32_t result = 0;
              std::string answer;
              window_.ExecuteLinkCommand(Line, false, result, answer);
          },
          [](const std::string& Text) { ShowAppErrorBox(Text); })
{
    // Carries the last handled file time over from the previous run, so that the same file is not
    // taken as new after a restart; 0 means none is stored.
    if (GdSettings && GdSettings->LastSyncFileDate != 0) reader_.SetLastHandledSeconds(GdSettings->LastSyncFileDate);
}

void TMainWindowServices::OnSysTimerTick()
{
    if (++ticks_ < 10) return;
    ticks_ = 0;
    if (!GdSettings || !GdSettings->EnableSynchRead) return;
    reader_.Poll(GdSettings->SynchFilepathRead);
    if (const std::optional<int64_t> handled = reader_.LastHandledSeconds())
        GdSettings->LastSyncFileDate = static_cast<int32_t>(*handled);
}

void TMainWindowServices::WritePatientSyncFile()
{
    // A name without its folder (such as the Windows default) would land in whatever folder the
    // program was started from.
    if (!GdSettings || !std::filesystem::path(GdSettings->SynchFilepathWrite).is_absolute()) {
        QApplication::beep();
        return;
    }
    const std::string& fileName = GdSettings->SynchFilepathWrite;
    std::optional<TSyncPatient> patient;
    if (window_.IsPatientOpen()) {
        const TPatientData& open = window_.CurrentPatient();
        // The practice program knows the patient by its linked ID where there is one.
        const std::string& id = open.PatientSrcID.empty() ? open.PatientID : open.PatientSrcID;
        patient = TSyncPatient{window_.CurrentClinic().ClinicID, id, open.FirstName, open.LastName};
    }
    std::string error;
    // The qualification is needed: inside this method the bare name finds the member, which takes
    // no arguments.
    if (!orbenta::WritePatientSyncFile(fileName, patient, error)) {
        ShowAppErrorBox(error);
        return;
    }
    if (!GdSettings->SyncAutoStartSlave) return;
    const std::string folder = std::filesystem::path(fileName).parent_path().string();
    if (!StartSlave(folder, error)) ShowAppErrorBox(error);
}

int32_t TMainWindowServices::SendAdminNotification(const std::string& Text)
{
    LogLink("Sending request to Admin: " + Text, llInfo);
    // An unset std::function throws when called, hence the test before each call. The command link
    // is tried only when automation is absent or returns false.
    if (AutomationRequest && AutomationRequest(Text)) return 0;
    if (CommandLinkRequest && CommandLinkRequest(Text)) return 0;
    LogLink("No practice program link in this version: the request was not sent.", llInfo);
    return 1;
}

bool WaitForSyncFile(const std::string& File, std::chrono::milliseconds Timeout)
{
    std::error_code ec;
    // A file left from an earlier request would end the wait at once with old content. With the
    // error code, a missing file does not throw.
    std::filesystem::remove(File, ec);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    struct TRestoreCursor {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    QElapsedTimer clock;
    clock.start();
    bool appeared = false;
    // The file is looked for before the clock is read, so a Timeout of 0 still gets one look.
    while (!(appeared = std::filesystem::is_regular_file(File, ec)) && clock.elapsed() < Timeout.count()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    if (!appeared) return false;
    // The writer may still be at it.
    QThread::msleep(100);
    return true;
}

std::optional<std::string> WaitForSyncReply(const std::string& ReplyFile, std::chrono::milliseconds Timeout)
{
    if (!WaitForSyncFile(ReplyFile, Timeout)) return std::nullopt;
    std::ifstream file(ReplyFile, std::ios::binary);
    std::string text(static_cast<size_t>(MaxReplySize), '\0');
    file.read(text.data(), MaxReplySize);
    // A reply shorter than the buffer sets the end and fail bits but not the bad bit, so it
    // passes; gcount then cuts the text to the bytes read, say 20 of 65536.
    if (file.bad()) return std::nullopt;
    text.resize(static_cast<size_t>(file.gcount()));
    return text;
}

}  // namespace orbenta
