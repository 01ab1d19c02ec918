/*
 * The Show functions here each build one tool form on the stack from the main window's current
 * state and run it before they return. What a form works with is handed over as a filled context,
 * a target record or a callback. The monitor test is reached another way, as an override in the
 * window's chain of later services.
 */
#include "app/mainwindow/WindowToolForms.h"

#include <QAction>

#include <utility>

#include "app/help/HtmlHelpViewer.h"
#include "app/mainwindow/ImageCommandRules.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/system/SessionData.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/ObDbController.h"
#include "settings_ui/inifiles/ConfigIniFilesForm.h"
#include "settings_ui/patients/MoveImagesFromPatientForm.h"
#include "settings_ui/tools/MonitorTestForm.h"
#include "settings_ui/tools/TestGaussianForm.h"

namespace orbenta {

namespace {

class TToolFormsServices : public TForwardingServices {
public:
    TToolFormsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
        : TForwardingServices(std::move(Others)), window_(Window)
    {
    }

    // Qualified because the plain name would find this method and not the free function.
    void ShowMonitorTest() override { orbenta::ShowMonitorTest(&window_); }

private:
    TObWindow& window_;
};

}  // namespace

void ShowIniFileSettingsForm(TObWindow& Window, TObAppCoreLinked& Core)
{
    if (ObSettingsMgr == nullptr) return;
    TIniFilesContext context;
    context.MainIniFileName = ObSettingsMgr->GetMainIniFileName();
    context.WorkplaceIniFileName = ObSettingsMgr->GetUserMainIniFileName();
    // Without a session the two names stay as the context starts them, and the form still opens.
    if (ISessionData* session = Core.GetSessionData()) {
        context.UserName = session->GetUserName();
        context.ClientName = session->GetClientName();
    }
    TConfigIniFilesForm form(&Window, context);
    form.OnHelp = [] { ProgramHelp().ShowContext(0); };
    form.exec();
}

void ShowMoveImagesFromPatientForm(TObWindow& Window)
{
    if (!Window.IsPatientOpen()) return;
    TMoveImagesTarget target;
    target.Storage = Window.Controller();
    target.ClinicID = Window.CurrentClinic().ClinicID;
    target.PatientID = Window.CurrentPatient().PatientID;
    target.PatientLink = Window.CurrentPatient().PatientSrcID;
    // The callback holds Window by reference; the form it is made for ends with this function.
    target.RefreshPatient = [&Window] {
        // The action is looked up by its object name, so if that name changes the refresh is
        // silently left out.
        if (auto* refresh = Window.findChild<QAction*>("RefreshPatItem")) refresh->trigger();
    };
    TMoveImagesFromPatientForm form(&Window, target);
    form.Execute(target.ClinicID, Window.CurrentPatient().LastName);
}

void ShowGaussianFilterTestForm(TObWindow& Window)
{
    TTestGaussianForm form(&Window, [&Window](bool On) {
        // Both cases name the TestFilter bit first; the next argument is the bit itself for on and
        // 0 for off.
        Window.SetImageFilterFlags(false, true, FilterBits::TestFilter, On ? FilterBits::TestFilter : 0, true);
    });
    form.exec();
}

std::unique_ptr<ILaterServices> MakeToolFormsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
{
    // Others is moved into the new object, so the caller goes on with the returned pointer alone.
    return std::make_unique<TToolFormsServices>(Window, std::move(Others));
}

}  // namespace orbenta
