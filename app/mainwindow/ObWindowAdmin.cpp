// The main window's lists of recent patients, workstations and remote-support providers: the
// menus and buttons built from them and what their entries open or start.
#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QToolButton>
#include <QUrl>

#include "app/admin/RecentPatients.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/core/StartupGlobals.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/storage_api/ObDbController.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

std::unique_ptr<TCustomIniFile> RecentPatientsIni()
{
    if (ObSettingsMgr == nullptr) return nullptr;
    return ObSettingsMgr->OpenDbIni("recentpatients", GROUP_RECENTPATIENTS);
}

// A program of the remote-support file, started on its own: the file names a program, never a
// command line for a shell.
bool StartProgramDetached(const std::string& Program)
{
    return QProcess::startDetached(QString::fromStdString(Program), {});
}

// A click whose storage call fails shows the failure, as the program's error handling does, and
// the program goes on. Named apart from RunGuarded, which runs its command at once: in a batch of
// this library's sources compiled together, a second meaning of that name would take its calls.
template <class F>
auto GuardedSlot(F Run)
{
    return [Run] { RunGuarded(Run); };
}

}  // namespace

// ---- recent patients ----

void TObWindow::RefreshRecentPatientsMenu()
{
    QMenu* menu = findChild<QMenu*>("OpenRecentPatientMenu");
    if (menu == nullptr || !MainSettings().EnableRecentPatients) return;
    const std::unique_ptr<TCustomIniFile> ini = RecentPatientsIni();
    if (!ini) return;
    LogGeneral("Loading recent patients", llInfo);
    menu->clear();
    std::string format;
    // Inserted at the top, so the newest entry stands first.
    for (const TNumberedRecentPatient& numbered : ReadRecentPatients(*ini)) {
        const std::string date = RecentPatientDateText(numbered.Entry.SavedTime);
        if (format.empty()) format = RecentPatientCaptionFormat(date);
        auto* item = new QAction(QString::fromStdString(RecentPatientMenuCaption(format, date, numbered.Entry)), menu);
        item->setData(numbered.Number);
        const int32_t number = numbered.Number;
        connect(item, &QAction::triggered, this, GuardedSlot([this, number] { OpenRecentPatient(number); }));
        menu->insertAction(menu->actions().isEmpty() ? nullptr : menu->actions().front(), item);
    }
}

void TObWindow::AddRecentPatient()
{
    if (!MainSettings().EnableRecentPatients) return;
    const std::unique_ptr<TCustomIniFile> ini = RecentPatientsIni();
    if (!ini) return;
    // The menu line shows clinic and patient ID itself, so the entry keeps the name alone, as the
    // user's rights show it; with the ID in front of the name as well, a line read "1:1: 1: ...".
    std::string caption;
    FormatPatientCaptionByRights(curPatient_.PatientID, curPatient_.FirstName, curPatient_.LastName, caption, 1);
    try {
        orbenta::AddRecentPatient(*ini, curDentist_->ClinicID, curPatient_.PatientID, caption, Now());
    } catch (const std::exception& e) {
        LogGeneral(std::string("The recent patients could not be written: ") + e.what(), llInfo);
    }
    RefreshRecentPatientsMenu();
}

void TObWindow::OpenRecentPatient(int32_t Number)
{
    if (!MainSettings().EnableRecentPatients) return;
    const std::unique_ptr<TCustomIniFile> ini = RecentPatientsIni();
    TRecentPatient entry;
    if (!ini || !ReadRecentPatient(Number, *ini, entry)) return;
    // The entry keeps the patient record's own ID, which is looked up as it stands.
    if (GotoDentist(entry.ClinicID, false, false, false, true))
        OpenPatient(entry.PatientID, false, true, true, true, true, true);
}

// ---- workstations ----

void TObWindow::UpdateWorkstationButton(bool Down)
{
    QAction* button = findChild<QAction*>("ShowWsToolBarBtn");
    const bool enabled = MainSettings().WorkstationEnabled;
    button->setVisible(enabled);
    button->setCheckable(true);
    if (enabled) button->setChecked(Down);
    workstationPanel_->setVisible(enabled && button->isChecked());
}

void TObWindow::LoadWorkstations()
{
    for (QToolButton* old : workstationPanel_->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    const std::vector<TWorkstationButton> buttons =
        orbenta::LoadWorkstations(Controller(), MainSettings().WorkstationEnabled, GetLangStr(277));
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new QToolButton(workstationPanel_);
        button->setText(QString::fromStdString(buttons[i].Caption));
        button->setProperty("WorkstationID", buttons[i].ID);
        button->setAutoRaise(MainSettings().FlatToolbarButtons);
        button->setFixedHeight(22);
        workstationPanel_->layout()->addWidget(button);
        const auto index = static_cast<int32_t>(i);
        connect(button, &QToolButton::clicked, this, GuardedSlot([this, index] { WorkStationSelectBtnClick(index); }));
    }
}

void TObWindow::WorkStationSelectBtnClick(int32_t Index)
{
    const QList<QToolButton*> buttons =
        workstationPanel_->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (MainSettings().WorkstationEnabled && Index > 0 && Index < buttons.size()) {
        FillWorkstationPatientsMenu(Index);
        QToolButton* button = buttons[Index];
        wsPopup_->popup(button->mapToGlobal(QPoint(0, button->height())));
        return;
    }
    OpenWorkstationPatient(std::nullopt);
}

void TObWindow::FillWorkstationPatientsMenu(int32_t Index)
{
    wsPopup_->clear();
    const QList<QToolButton*> buttons =
        workstationPanel_->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (Index < 0 || Index >= buttons.size()) return;
    const int32_t workstation = buttons[Index]->property("WorkstationID").toInt();
    for (const TWorkstationPatientEntry& entry :
         WorkstationPatients(Controller(), MainSettings().WorkstationEnabled, workstation)) {
        QAction* item = wsPopup_->addAction(QString::fromStdString(entry.Caption));
        const TWsRecordDef record = entry.Record;
        connect(item, &QAction::triggered, this, GuardedSlot([this, record] { OpenWorkstationPatient(record); }));
    }
}

void TObWindow::SetWorkstationPatient(int32_t ClinicId, const std::string& PatientId, const std::string& Description)
{
    // The name in its expanded, file-safe form, as the settings loader keeps it.
    orbenta::SetWorkstationPatient(Controller(), MainSettings().WorkstationEnabled, MainSettings().WorkstationFileName, ClinicId,
                                   PatientId, Description);
}

void TObWindow::OpenWorkstationPatient(const std::optional<TWsRecordDef>& Record)
{
    const TWsOpenDecision decision = DecideWorkstationPatient(Controller(), MainSettings().WorkstationEnabled, Record);
    switch (decision.Action) {
    case TWsOpenAction::Nothing: break;
    case TWsOpenAction::ClosePatient: ClosePatient(false); break;
    case TWsOpenAction::OpenPatient:
        if (GotoDentist(decision.ClinicID, false, false, false, true))
            OpenPatient(decision.PatientID, false, true, false, true, true, true);
        break;
    }
}

// ---- remote support ----

void TObWindow::BuildRemoteSupportMenu(const std::string& FileName)
{
    if (!StartRemoteProgram) StartRemoteProgram = StartProgramDetached;
    const size_t first = remoteSupport_.size();
    LoadRemoteSupportList(FileName, remoteSupport_);
    QMenu* help = findChild<QMenu*>("HelpMenu");
    QAction* separator = findChild<QAction*>("RemoteSupportSep");
    for (size_t p = first; p < remoteSupport_.size(); ++p) {
        const TRemoteSupportProvider& provider = remoteSupport_[p];
        auto* item = new QAction(QString::fromStdString(provider.ProviderName), help);
        item->setObjectName(QString("RemoteSupport%1").arg(p));
        item->setData(static_cast<int>(p - first));
        if (!provider.ProviderExe.empty()) {
            const std::string program = provider.ProviderExe;
            connect(item, &QAction::triggered, this, [this, program] { StartRemoteProgram(program); });
        }
        if (!provider.EmailLink.empty() || !provider.Tools.empty()) {
            auto* sub = new QMenu(help);
            if (!provider.EmailLink.empty()) {
                QAction* mail = sub->addAction(QString::fromStdString(GetLangStr(591) + "..."));
                mail->setData(-1);
                const QUrl link = QUrl::fromUserInput("mailto:" + QString::fromStdString(provider.EmailLink));
                connect(mail, &QAction::triggered, this, [link] { QDesktopServices::openUrl(link); });
            }
            for (size_t t = 0; t < provider.Tools.size(); ++t) {
                QAction* tool = sub->addAction(QString::fromStdString(provider.Tools[t].ToolName));
                tool->setData(static_cast<int>(t));
                const std::string program = provider.Tools[t].ToolExe;
                connect(tool, &QAction::triggered, this, [this, program] { StartRemoteProgram(program); });
            }
            item->setMenu(sub);
        }
        help->insertAction(separator, item);
    }
}

}  // namespace orbenta
