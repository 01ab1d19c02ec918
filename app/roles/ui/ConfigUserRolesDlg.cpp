#include "app/roles/ui/ConfigUserRolesDlg.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "app/roles/UserRoleMgr.h"
#include "app/roles/ui/RoleDialogPlacement.h"
#include "app/roles/ui/RoleDialogs.h"
#include "app/roles/ui/UserRolesGridModel.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/StrSerializer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

QString LangText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// The entries of one role's list for the uniqueness check. An empty list has none: roles shipped
// without external IDs must not count as sharing the empty one.
std::vector<std::string> ExtRoleIDEntries(const std::string& List)
{
    std::vector<std::string> entries;
    if (List.empty()) return entries;
    entries.emplace_back();
    for (char c : List) {
        if (c == ';')
            entries.emplace_back();
        else
            entries.back() += c;
    }
    return entries;
}

}  // namespace

std::string CheckRoleSettings(const TRoleConfiguration& Configuration)
{
    for (const TRoleSetting& role : Configuration.Roles)
        if (role.RoleName.empty()) return FormatErrorCode(RoleErrorEmptyRoleName, true) + " " + GetLangStr(1930);
    const auto defaults = std::count_if(Configuration.Roles.begin(), Configuration.Roles.end(),
                                        [](const TRoleSetting& role) { return role.IsDefault; });
    if (defaults != 1) return FormatErrorCode(RoleErrorDefaultRoleCount, true) + " " + GetLangStr(2032);
    std::set<std::string> seen;
    for (const TRoleSetting& role : Configuration.Roles)
        for (const std::string& entry : ExtRoleIDEntries(role.ExtRoleIDList))
            if (!seen.insert(AnsiUpperCase(entry)).second)
                return FormatErrorCode(RoleErrorDuplicateExtRoleID, true) + " " + Format(GetLangStr(2033), entry);
    return {};
}

TConfigUserRolesForm::TConfigUserRolesForm(TRoleMgr& Roles, QWidget* Owner)
    : QDialog(Owner),
      roles_(Roles),
      pageControl_(new QTabWidget(this)),
      passwordEdit_(new QLineEdit(this)),
      functionsGrid_(new QTableView(this))
{
    setObjectName("ConfigUserRolesForm");
    setWindowTitle(LangText(1923));
    pageControl_->setObjectName("PageControl");

    auto* general = new QWidget(pageControl_);
    general->setObjectName("GeneralPage");
    auto* backdoor = new QGroupBox(LangText(1935), general);
    passwordEdit_->setObjectName("PasswordEdit");
    passwordEdit_->setEchoMode(QLineEdit::Password);
    auto* passwordForm = new QFormLayout(backdoor);
    auto* passwordLabel = new QLabel(LangText(764), backdoor);
    passwordLabel->setBuddy(passwordEdit_);
    passwordForm->addRow(passwordLabel, passwordEdit_);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(backdoor);
    generalLayout->addStretch();
    pageControl_->addTab(general, LangText(83));

    auto* functionsPage = new QWidget(pageControl_);
    functionsPage->setObjectName("FunctionsPage");
    functionsGrid_->setObjectName("FunctionsGrid");
    auto* functionsLayout = new QVBoxLayout(functionsPage);
    functionsLayout->addWidget(functionsGrid_);
    pageControl_->addTab(functionsPage, LangText(1911));
    pageControl_->setCurrentIndex(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
    buttons->button(QDialogButtonBox::Ok)->setText(LangText(118));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
    buttons->button(QDialogButtonBox::Cancel)->setText(LangText(119));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageControl_);
    layout->addWidget(buttons);
    resize(640, 480);
    RestorePlacement(this);

    // The edit copy: the role functions point at it while the dialog is open.
    copy_.ResetDefaults(roles_.Functions());
    LoadCopy();
    BuildGrid();
    passwordEdit_->setText(PasswordPlaceholder);
}

TConfigUserRolesForm::~TConfigUserRolesForm() { StorePlacement(this); }

void TConfigUserRolesForm::LoadCopy()
{
    roles_.LoadConfig();
    try {
        TStrSerializerTo to;
        roles_.Configuration().Save(to);
        TStrSerializerFrom from(to.Text);
        copy_.Load(from, roles_.Functions());
    } catch (const std::exception& e) {
        copy_.ResetDefaults(roles_.Functions());
        ShowErrorMsg(e.what());
    }
}

void TConfigUserRolesForm::BuildGrid()
{
    model_ = new TUserRolesGridModel(copy_, roles_.Functions(), this);
    functionsGrid_->setModel(model_);
    functionsGrid_->verticalHeader()->hide();
    QHeaderView* header = functionsGrid_->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(TUserRolesGridModel::ButtonColumn, QHeaderView::Fixed);
    functionsGrid_->setColumnWidth(TUserRolesGridModel::ButtonColumn, 36);
    const QFontMetrics metrics(functionsGrid_->font());
    for (int role = 0; role < RoleCount; ++role)
        functionsGrid_->setColumnWidth(
            TUserRolesGridModel::FirstRoleColumn + role,
            std::max(64, metrics.horizontalAdvance(QString::fromStdString(copy_.Roles[role].RoleName))));

    for (int row = TUserRolesGridModel::FirstFunctionRow; row < model_->rowCount(); ++row) {
        const TRoleFunction* function = model_->FunctionAt(row);
        const auto settings = copy_.FunctionSettings.find(function->FuncID);
        if (settings == copy_.FunctionSettings.end()) continue;
        auto* imageDelete = dynamic_cast<TFuncSettingsImageDelete*>(settings->second.get());
        if (!imageDelete) continue;
        auto* button = new QPushButton("...", functionsGrid_);
        button->setObjectName(QString::fromStdString("SettingsBtn" + std::to_string(function->FuncID)));
        connect(button, &QPushButton::clicked, this, [this, imageDelete] { EditImageDeleteSettings(this, *imageDelete); });
        functionsGrid_->setIndexWidget(model_->index(row, TUserRolesGridModel::ButtonColumn), button);
    }
}

void TConfigUserRolesForm::Save()
{
    // The password is handed over before the checks (blanks around it dropped, as the unlock
    // check drops them); a failed check keeps it held until the next save.
    if (passwordEdit_->text() != PasswordPlaceholder) roles_.SetUnlockPassword(passwordEdit_->text().toStdString());
    // Stored roles without an unlock password would lock everyone out of this dialog for good.
    if (roles_.GetPasswordMD5().empty())
        throw Exception(FormatErrorCode(RoleErrorInvalidPassword, true) + " " + GetLangStr(1934));
    const std::string failure = CheckRoleSettings(copy_);
    if (!failure.empty()) throw Exception(failure);
    TStrSerializerTo to;
    copy_.Save(to);
    TStrSerializerFrom from(to.Text);
    roles_.Configuration().Load(from, roles_.Functions());
    roles_.SaveConfig();
}

void TConfigUserRolesForm::accept()
{
    try {
        Save();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return;
    }
    QDialog::accept();
}

}  // namespace orbenta
