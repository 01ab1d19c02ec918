/*
 * Runs a modal dialog in which the user picks a client computer, then sends the patient to it over
 * the link. RunThreeShapeLinkEntry calls one of the two Request methods; both take an id from
 * SelectClient and then use the link from GetLink. The list is loaded by a timer inside the modal
 * loop, so a loading error is kept in loadError_ and rethrown after exec returns. Each row holds
 * an index into clients_, so the list box and clients_ must be filled together.
 */
#include "cloud/dentaldesktop/ThreeShapeLinkForm.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "cloud/dentaldesktop/ThreeShapeDentalDesktopLink.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/system/GlobalData.h"
#include "foundation/system/SessionData.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr const char* ProgramName = "Orbenta";

}  // namespace

TThreeShapeLinkForm::TThreeShapeLinkForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("ThreeShapeLinkForm");
    setWindowTitle("Select Threeshape client");
    AvailableClientsLabel = new QLabel("Available clients:", this);
    AvailableClientsLabel->setObjectName("AvailableClientsLabel");
    AvailableClientsListbox = new QListWidget(this);
    AvailableClientsListbox->setObjectName("AvailableClientsListbox");
    AvailableClientsLabel->setBuddy(AvailableClientsListbox);
    LinkBtn = new QPushButton(QIcon::fromTheme("insert-link"), "Link", this);
    LinkBtn->setObjectName("LinkBtn");
    LinkBtn->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(LinkBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AvailableClientsLabel);
    layout->addWidget(AvailableClientsListbox);
    layout->addLayout(buttons);
    connect(LinkBtn, &QPushButton::clicked, this, [this] { LinkBtnClick(); });
}

// Defined here because the header only forward-declares TClientInfoList, and the unique_ptr needs
// the complete type to delete it.
TThreeShapeLinkForm::~TThreeShapeLinkForm() = default;

TThreeShapeDentalDesktopLink& TThreeShapeLinkForm::GetLink()
{
    if (link_ != nullptr) return *link_;
    TThreeShapeDentalDesktopLink& link = GetThreeShapeDentalDesktopLink(ProgramName, Gd ? Gd->VersionText : std::string());
    if (ObSettingsMgr == nullptr) throw Exception("The link settings cannot be opened before the settings manager");
    link.ApplySettings(*ObSettingsMgr->OpenDbIni("ext", GROUP_OBINI_DEFCOMPUTER));
    // Set last: if ApplySettings throws, link_ stays null and the next call applies the settings
    // again.
    link_ = &link;
    return link;
}

std::string TThreeShapeLinkForm::SelectClient()
{
    // Clears the error of an earlier run, which would otherwise be thrown again after this one.
    loadError_ = nullptr;
    // Loaded once the form is on the screen, so that the user sees what is waited for.
    QTimer::singleShot(0, this, [this] { LoadClientList(); });
    const int result = exec();
    if (loadError_) std::rethrow_exception(loadError_);
    QListWidgetItem* item = AvailableClientsListbox->currentItem();
    // The own computer is preselected, so a current item alone is no choice: closing the dialog
    // must still give an empty id.
    if (result != QDialog::Accepted || item == nullptr || !clients_) return {};
    // The row's stored index, not its host name, finds the client, so two clients with the same
    // host name stay distinct.
    return clients_->GetItem(item->data(Qt::UserRole).toUInt()).ClientId;
}

void TThreeShapeLinkForm::LoadClientList()
{
    try {
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        AvailableClientsListbox->clear();
        const std::string computer = SystemComputerName();
        // Dropped before the request, so that a failure leaves clients_ null beside the emptied
        // list box.
        clients_.reset();
        clients_ = GetLink().GetAvailableClients();
        QListWidgetItem* own = nullptr;
        for (size_t i = 0; i < clients_->GetCount(); ++i) {
            const TClientInfo& client = clients_->GetItem(i);
            auto* item = new QListWidgetItem(QString::fromStdString(client.Hostname), AvailableClientsListbox);
            item->setData(Qt::UserRole, static_cast<uint>(i));
            // If several host names match this computer, the last one is preselected.
            if (SameText(client.Hostname, computer)) own = item;
        }
        if (own != nullptr) AvailableClientsListbox->setCurrentItem(own);
    } catch (...) {
        // Exceptions must not leave a Qt event handler; reject() ends exec(), and SelectClient
        // raises the stored one.
        loadError_ = std::current_exception();
        reject();
    }
}

void TThreeShapeLinkForm::LinkBtnClick()
{
    QListWidgetItem* item = AvailableClientsListbox->currentItem();
    // An item can be current without being selected; the dialog then stays open.
    if (item != nullptr && item->isSelected()) accept();
}

void TThreeShapeLinkForm::RequestCreateCase(const TThreeShapeLinkPatient& Patient)
{
    const std::string client = SelectClient();
    if (!client.empty())
        GetLink().CreateCase(client, Patient.PatientId, Patient.FirstName, Patient.LastName, Patient.Ssn, Patient.BirthDate);
}

void TThreeShapeLinkForm::RequestUpdatePatient(const TThreeShapeLinkPatient& Patient)
{
    const std::string client = SelectClient();
    if (!client.empty())
        GetLink().UpdatePatient(client, Patient.PatientId, Patient.FirstName, Patient.LastName, Patient.Ssn,
                                Patient.BirthDate);
}

void RunThreeShapeLinkEntry(QWidget* Owner, const std::string& Parameters, const TThreeShapeLinkPatient& Patient)
{
    TThreeShapeLinkForm form(Owner);
    if (SameText(Parameters, "case"))
        form.RequestCreateCase(Patient);
    else
        form.RequestUpdatePatient(Patient);
}

}  // namespace orbenta
