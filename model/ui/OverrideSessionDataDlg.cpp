#include "model/ui/OverrideSessionDataDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbSettingsConnection.h"
#include "foundation/system/SessionData.h"
#include "model/storage_api/DbConnection.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

TScopeParametersForm::TScopeParametersForm(QWidget* Parent, TDbConnection& Storage, TSessionData& Session,
                                           TFunctionGate Gate)
    : QDialog(Parent), session_(Session), gate_(std::move(Gate))
{
    FormCreate();
    if (!Storage.IsConnected()) throw Exception("Cannot load/store settings: database is not opened");
    if (!Storage.GetInterface<IO3DbSettingsConnection>()) throw Exception("Database does not support DbSettingsConnection");
}

void TScopeParametersForm::FormCreate()
{
    setObjectName("ScopeParametersForm");
    setWindowTitle(QStringLiteral("Current session data"));
    auto* grid = new QGridLayout;
    auto row = [&](int Row, QLabel*& Label, const char* LabelName, QLineEdit*& Old, const char* OldName, QLineEdit*& New,
                   const char* NewName) {
        Label = new QLabel(this);
        Label->setObjectName(LabelName);
        Old = new QLineEdit(this);
        Old->setObjectName(OldName);
        New = new QLineEdit(this);
        New->setObjectName(NewName);
        New->setVisible(false);
        grid->addWidget(Label, Row, 0);
        grid->addWidget(Old, Row, 1);
    };
    row(0, ComputerNameLabel, "ComputerNameLabel", OldComputerNameEdit, "OldComputerNameEdit", NewComputerNameEdit,
        "NewComputerNameEdit");
    row(1, UserNameLabel, "UserNameLabel", OldUserNameEdit, "OldUserNameEdit", NewUserNameEdit, "NewUserNameEdit");
    row(2, ClientNameLabel, "ClientNameLabel", OldClientNameEdit, "OldClientNameEdit", NewClientNameEdit,
        "NewClientNameEdit");
    row(3, LocationIDLabel, "LocationIDLabel", OldLocationIDEdit, "OldLocationIDEdit", NewLocationIDEdit,
        "NewLocationIDEdit");
    OKBtn = new QPushButton(Q(GetLangStr(118)), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(Q(GetLangStr(119)), this);
    CancelBtn->setObjectName("CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TScopeParametersForm::Execute()
{
    ComputerNameLabel->setText(Q(GetLangStrColon(1635)));
    UserNameLabel->setText(Q(GetLangStrColon(1591)));
    ClientNameLabel->setText(Q(GetLangStrColon(1356)));
    LocationIDLabel->setText(Q(GetLangStrColon(1327)));
    OldComputerNameEdit->setText(Q(session_.GetComputerName()));
    OldUserNameEdit->setText(Q(session_.GetUserName()));
    OldClientNameEdit->setText(Q(session_.GetClientName()));
    OldLocationIDEdit->setText(Q(session_.GetLocationId()));
    if (exec() != QDialog::Accepted) return false;

    const std::string computer = S(OldComputerNameEdit->text());
    const std::string user = S(OldUserNameEdit->text());
    const std::string client = S(OldClientNameEdit->text());
    const std::string location = S(OldLocationIDEdit->text());
    if (computer == session_.GetComputerName() && user == session_.GetUserName() &&
        client == session_.GetClientName() && location == session_.GetLocationId())
        return true;
    const std::string change = "Override session data: computer '" + computer + "', user '" + user + "', client '" +
                               client + "', location '" + location + "'";
    if (!GateFunction(gate_, FuncUsersOwnSettings, 0, change)) return false;
    session_.SetComputerName(computer);
    session_.SetUserName(user);
    session_.SetClientName(client);
    session_.SetLocationId(location);
    LogGatedChange(FuncUsersOwnSettings, 0, change);
    return true;
}

}  // namespace orbenta
