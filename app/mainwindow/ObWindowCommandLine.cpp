// The program's own parameters, and the link commands the window runs itself: those that open
// and close a patient.
#include <QCoreApplication>
#include <QStringList>

#include "app/mainwindow/CommandLineMessages.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowMessages.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "links/command/LinkCommand.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

bool TObWindow::ProcessProgramParameters()
{
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    std::vector<std::string> parameters;
    for (const QString& argument : arguments) parameters.push_back(argument.toStdString());
    if (parameters.empty()) return false;
    orbenta::ProcessCommandLine(parameters, *messages_);
    return true;
}

int32_t TObWindow::ExecuteLinkText(const std::string& Text)
{
    const std::optional<TLinkCommand> command = ParseLinkText(Text);
    if (!command) return 1;
    LogLink("Link command: " + Text, llInfo);
    if (command->Name == "closepat") {
        ClosePatient(true);
        return 1;
    }
    if (command->Name != "openpat") {
        LogLink("Link command not handled by this version: " + command->Name, llInfo);
        return 1;
    }
    int32_t clinic = 0;
    if (const std::string given = GetLinkField(command->Fields, 50); !given.empty() && !TryStrToInt(given, clinic))
        clinic = 0;
    if (clinic == 0) clinic = CurrentClinic().ClinicID > 0 ? CurrentClinic().ClinicID : 0;
    if (!GotoDentist(clinic, false, true, false, false)) return 1;
    const std::string linkId = GetLinkPatientId(command->Fields);
    if (linkId.empty()) return 1;
    if (linkId != CurrentPatient().PatientSrcID && !OpenPatient(linkId, true, true, true, true, true, true)) return 1;
    const int32_t image = IdKeyToInt(GetLinkField(command->Fields, 200));
    for (int32_t i = 0; i < CurrentPatient().Photos.Count(); ++i) {
        TPhotoData* photo = CurrentPatient().Photos.GetPhotoData(i);
        if (photo->VNumber != image) continue;
        const int32_t item = SelectPhotoInList(photo, true);
        if (item >= 0 && OpenPhoto(item, false, false, false)) return 0;
    }
    return 1;
}

}  // namespace orbenta
