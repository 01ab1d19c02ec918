// The program's parameters and a second start's command line as the main window serves them: the
// link switch with its parameter file. The link commands the window runs itself are those that
// open and close a patient.
#include <QCoreApplication>
#include <QStringList>

#include "app/mainwindow/CommandLineMessages.h"
#include "app/mainwindow/ObWindow.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "links/command/LinkCommand.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

class TWindowCommandLineHost : public ICommandLineHost {
public:
    explicit TWindowCommandLineHost(TObWindow& Window) : window_(Window) {}

    bool IsPatientOpen() const override { return window_.IsPatientOpen(); }
    void ShowError(const std::string& Text) override
    {
        AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    // The file's link command runs; true when the file held one.
    bool HandleCommandLineLinkInfo(const std::string& Text) override
    {
        const std::optional<std::string> command = LinkParamFileToCommand(Text);
        if (!command) return false;
        LogLink("Command line linkinfo found", llInfo);
        window_.ExecuteLinkText(*command);
        return true;
    }
    // The acquisition, VDDS, transport and import parts are not in this version.
    void RunNntImport(const std::string&) override { NotHere("nntimport"); }
    bool HasVddsLink() const override { return false; }
    void HandleVddsParameter(const std::string&) override {}
    void ImportTransportPackage(const std::string& FileName) override { NotHere(FileName); }
    bool IsImportableImageFile(const std::string&) const override { return false; }
    bool IsImportFormShowing() const override { return false; }
    void RunImportForm(const std::string&, const std::string&) override {}

private:
    static void NotHere(const std::string& What) { LogGeneral("Command line: not handled by this version: " + What, llInfo); }

    TObWindow& window_;
};

}  // namespace

bool TObWindow::ProcessProgramParameters()
{
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    std::vector<std::string> parameters;
    for (const QString& argument : arguments) parameters.push_back(argument.toStdString());
    if (parameters.empty()) return false;
    TWindowCommandLineHost host(*this);
    orbenta::ProcessCommandLine(parameters, host);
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
