/*
 * Edits the mail options, the address book, the outside mail program and the proxy in one tabbed
 * dialog. The constructor builds the pages, fills them and queues the address book load. Mail and
 * proxy edits wait in the controls and member copies until OK, which stores them in one settings
 * transaction. Recipients take another path: CommitRecipient passes the edited one to the book
 * when the user selects another, changes the page or presses OK, and Cancel has no step that takes
 * it back. While loading_ is set, handlers do not treat changes made by code as the user's.
 */
#include "settings_ui/communication/ConfigComForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <initializer_list>
#include <tuple>
#include <utility>

#include "exchange/mail/EmailAddressBook.h"
#include "exchange/mail/EmailOptions.h"
#include "exchange/export/ExternalComProgramsCfg.h"
#include "exchange/mail/PopSmtpCfgForm.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/settings/ProgramSettingsWriters.h"
#include "foundation/settings/SettingsTransaction.h"
#include "foundation/ui/SettingsDialogOk.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "model/storage_api/DbExceptions.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"
#include "settings_ui/communication/MailMethodCfgDlgs.h"

namespace orbenta {

namespace {

constexpr const char* ComHelpKeyword = "CommunicationSettings";
// Holds the index of a tab, not its name; the destructor writes it and the constructor reads it.
constexpr const char* LastTabKey = "LastComCfgTab";

// The send format codes of the format items, in item order; a stored code not listed shows item 0.
constexpr int32_t SendFormatCodes[] = {ekSingleFiles, ekSingleFilesDisplayed, ekTransport, ekTransportPgp,
                                       ekCtaktReferral};
// The patient-data boxes, bit by bit.
constexpr std::pair<const char*, int> PatientDataBoxes[11] = {
    {"sendpatidck", 161},    {"sendpatssnck", 342},   {"sendpatnameck", 1041}, {"sendbdateck", 1053},
    {"sendgenderck", 251},   {"sendaddressck", 268},  {"sendtelephoneck", 160}, {"sendfaxck", 261},
    {"sendemailck", 262},    {"sendpatnotesck", 1042}, {"sendpatdiagnoseck", 1133}};
// What a new recipient gets when the book has no default entry.
constexpr int32_t NoDefaultKind = ekSingleFilesDisplayed;
// 15 is binary 1111, so bits 0 to 3 are set and the first four entries of PatientDataBoxes start
// checked.
constexpr int32_t NoDefaultFlags = 15;

// The result is both an index into SendFormatCodes and the button id in sendformatButtons.
// PutRecipient goes the other way by indexing the table with the checked id.
int SendFormatItem(int32_t Code)
{
    // The 5 is the length of SendFormatCodes and is repeated in BuildAddressBookPage for the
    // captions and the radio buttons; a new format has to be added in all these places at the same
    // position.
    for (int i = 0; i < 5; ++i)
        if (SendFormatCodes[i] == Code) return i;
    return 0;
}

// Addresses are kept with semicolons and shown with commas: "one;two" appears as "one,two", and
// StoredAddresses turns it back. A semicolon typed by the user is already in the stored form and
// passes through unchanged.
std::string ShownAddresses(std::string Text)
{
    for (char& c : Text)
        if (c == ';') c = ',';
    return Text;
}

std::string StoredAddresses(std::string Text)
{
    for (char& c : Text)
        if (c == ',') c = ';';
    return Text;
}

// Layout must already be installed on a widget, because parentWidget supplies the parent of the
// new button. Id is what checkedId later returns, so callers choose ids that they can store or use
// as an index.
QRadioButton* AddRadio(QButtonGroup& Group, QLayout& Layout, const QString& Caption, const char* Name, int Id)
{
    auto* radio = new QRadioButton(Caption, Layout.parentWidget());
    radio->setObjectName(Name);
    Group.addButton(radio, Id);
    Layout.addWidget(radio);
    return radio;
}

// The method items of a send or receive group: the mail program, direct and the outside program.
// Stored options may name Outlook (3), which is no longer offered: then no item is checked.
QButtonGroup* AddMethodItems(QGroupBox& Group, const char* Prefix)
{
    auto* buttons = new QButtonGroup(&Group);
    auto* layout = new QVBoxLayout(&Group);
    const std::string prefix = Prefix;
    // The ids are the method codes themselves, so checkedId can be compared with EmailMode and
    // EmailModeR and written to them without a table.
    AddRadio(*buttons, *layout, LangText(477), (prefix + "MapiRb").c_str(), emMapi);
    AddRadio(*buttons, *layout, LangText(478), (prefix + "DirectRb").c_str(), emDirect);
    AddRadio(*buttons, *layout, LangText(479), (prefix + "ExternalRb").c_str(), emExternal);
    return buttons;
}

// Checks the item by code, which makes the group emit idToggled where a state changes but not
// idClicked. Handlers tied to idClicked therefore have to be called separately if their effect is
// wanted.
void CheckRadioItem(QButtonGroup& Group, int Id)
{
    if (QAbstractButton* button = Group.button(Id)) {
        button->setChecked(true);
        return;
    }
    // No item for Id: every item unchecked, which an exclusive group does not allow by itself.
    Group.setExclusive(false);
    for (QAbstractButton* button : Group.buttons()) button->setChecked(false);
    // Exclusive again before the user can click; otherwise two items could be checked at once.
    Group.setExclusive(true);
}

QLineEdit* ComEdit(const char* Name, QWidget* Parent)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    return edit;
}

void ComErrorBox(const std::string& Text) { MessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

}  // namespace

TConfigComForm::TConfigComForm(QWidget* Owner, TProgramSettings& Settings, TObDbController* Storage,
                               std::function<void(const std::string&)> ShowHelp)
    : QDialog(Owner), settings_(Settings), storage_(Storage), showHelp_(std::move(ShowHelp))
{
    setObjectName("ConfigComForm");
    setWindowTitle(LangText(1083));
    auto* layout = new QVBoxLayout(this);
    OptionsNb = new QTabWidget(this);
    OptionsNb->setObjectName("OptionsNb");
    layout->addWidget(OptionsNb);
    // The order of this list gives the tab indexes: e-mail 0, address book 1, special programs 2,
    // internet 3. The last page is remembered by index, so a changed order would make a stored
    // value open a different page.
    for (auto [build, name, text] :
         {std::tuple{&TConfigComForm::BuildEmailPage, "emailpage", 445},
          std::tuple{&TConfigComForm::BuildAddressBookPage, "addressbookpage", 272},
          std::tuple{&TConfigComForm::BuildSpecialProgramsPage, "SpecialProgramsPage", 1319},
          std::tuple{&TConfigComForm::BuildInternetPage, "InternetPage", 2102}}) {
        auto* page = new QWidget(OptionsNb);
        page->setObjectName(name);
        (this->*build)(page);
        OptionsNb->addTab(page, LangText(text));
    }
    ShowWholeTabNames(*OptionsNb);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    OkBtn = DialogButton("dialog-ok", LangText(118), "OkBtn", this);
    OkBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    HelpBtn = DialogButton("help-browser", LangText(29), "HelpBtn", this);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    RestoreFormPlacement(this);

    loading_ = true;
    // There is no book yet, so this empties and disables the recipient fields. Nothing can be
    // typed there until LoadAddressBook selects an entry.
    ShowRecipient(-1);
    int lastTab = 0;
    if (ObSettingsMgr != nullptr)
        lastTab = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER)->ReadInteger("Settings", LastTabKey, 0);
    // A stored index outside the present tabs falls back to the first page: with four tabs, 4 or
    // -1 gives 0.
    shownPage_ = lastTab >= 0 && lastTab < OptionsNb->count() ? lastTab : 0;
    OptionsNb->setCurrentIndex(shownPage_);
    // Connected only after the stored page is selected. Earlier, the change would run
    // OnPageChanged while the port edit is still empty, and CheckProxyPort refuses an empty port.
    connect(OptionsNb, &QTabWidget::currentChanged, this, [this](int Index) { OnPageChanged(Index); });
    (settings_.UseCentralEmailCfg ? LocationCentralRb : LocationLocalRb)->setChecked(true);
    LoadOptions(settings_.UseCentralEmailCfg);
    FillEmailPage();
    exquise_ = std::make_unique<TLocalExternalComProgramsCfg>();
    exquise_->Load(false);
    ExtExquiseMailCk->setChecked(exquise_->ExtMailEnabled);
    // Without common settings, online_ keeps its initial values and the proxy page shows those.
    if (GdCommonSettings != nullptr) online_ = GdCommonSettings->OnlineSettings;
    FillProxyControls();
    // From here on, changes count as the user's. The queued call has this dialog as its context,
    // so Qt drops it if the dialog is destroyed first.
    loading_ = false;
    // The address book is read once the dialog shows: a database book may take a moment.
    QMetaObject::invokeMethod(this, [this] { LoadAddressBook(); }, Qt::QueuedConnection);
}

TConfigComForm::~TConfigComForm()
{
    StoreFormPlacement(this);
    // An exception that left a destructor would end the program, so a failed write of the page
    // index is only logged.
    try {
        if (ObSettingsMgr != nullptr) {
            const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
            user->WriteInteger("Settings", LastTabKey, OptionsNb->currentIndex());
            user->UpdateFile();
        }
    } catch (const std::exception& e) {
        CoreLogMessage(std::string("The last page of the communication settings cannot be kept: ") + e.what(), 0, 1);
    }
}

// ---- the pages ----

void TConfigComForm::BuildEmailPage(QWidget* Page)
{
    auto* layout = new QGridLayout(Page);
    temailprotocolgrp = new QGroupBox(LangText(476), Page);
    temailprotocolgrp->setObjectName("temailprotocolgrp");
    temailprotocolButtons = AddMethodItems(*temailprotocolgrp, "temail");
    temailcfgbtn = DialogButton("configure", LangText(296, "..."), "temailcfgbtn", temailprotocolgrp);
    // AddMethodItems has given the group its layout, so layout() is not null here and the button
    // lands below the three items.
    temailprotocolgrp->layout()->addWidget(temailcfgbtn);
    remailprotocolgrp = new QGroupBox(LangText(794), Page);
    remailprotocolgrp->setObjectName("remailprotocolgrp");
    remailprotocolButtons = AddMethodItems(*remailprotocolgrp, "remail");
    remailcfgbtn = DialogButton("configure", LangText(296, "..."), "remailcfgbtn", remailprotocolgrp);
    remailprotocolgrp->layout()->addWidget(remailcfgbtn);
    layout->addWidget(temailprotocolgrp, 0, 0);
    layout->addWidget(remailprotocolgrp, 0, 1);

    SenderInfoGroupBox = new QGroupBox(LangText(1977), Page);
    SenderInfoGroupBox->setObjectName("SenderInfoGroupBox");
    auto* sender = new QFormLayout(SenderInfoGroupBox);
    displaynameedit = ComEdit("displaynameedit", SenderInfoGroupBox);
    returnaddressedit = ComEdit("returnaddressedit", SenderInfoGroupBox);
    sender->addRow(LangText(360), displaynameedit);
    sender->addRow(LangText(540), returnaddressedit);
    layout->addWidget(SenderInfoGroupBox, 1, 0, 1, 2);

    showtransportnoteck = new QCheckBox(LangText(632), Page);
    showtransportnoteck->setObjectName("showtransportnoteck");
    openreclistontrck = new QCheckBox(LangText(171), Page);
    openreclistontrck->setObjectName("openreclistontrck");
    layout->addWidget(showtransportnoteck, 2, 0, 1, 2);
    layout->addWidget(openreclistontrck, 3, 0, 1, 2);
    // The program keeps no list of received images to open: the stored choice is kept, not offered.
    openreclistontrck->setVisible(false);

    ConfigurationLocationRadioGroup = new QGroupBox(LangText(1998), Page);
    ConfigurationLocationRadioGroup->setObjectName("ConfigurationLocationRadioGroup");
    auto* location = new QHBoxLayout(ConfigurationLocationRadioGroup);
    auto* locationButtons = new QButtonGroup(ConfigurationLocationRadioGroup);
    LocationLocalRb = AddRadio(*locationButtons, *location, LangText(2000), "LocationLocalRb", 0);
    LocationCentralRb = AddRadio(*locationButtons, *location, LangText(1999), "LocationCentralRb", 1);
    layout->addWidget(ConfigurationLocationRadioGroup, 4, 0, 1, 2);
    layout->setRowStretch(5, 1);

    connect(temailcfgbtn, &QPushButton::clicked, this, [this] { temailcfgbtnClick(); });
    connect(remailcfgbtn, &QPushButton::clicked, this, [this] { remailcfgbtnClick(); });
    // Outlook, which stored options may still name, has no item and no dialog to configure.
    connect(temailprotocolButtons, &QButtonGroup::idToggled, this,
            [this] { temailcfgbtn->setEnabled(temailprotocolButtons->checkedId() >= 0); });
    connect(remailprotocolButtons, &QButtonGroup::idToggled, this,
            [this] { remailcfgbtn->setEnabled(remailprotocolButtons->checkedId() >= 0); });
    // idClicked follows a user's click and not setChecked, so putting the old choice back in code
    // does not call the handler again.
    connect(locationButtons, &QButtonGroup::idClicked, this, [this] { ConfigurationLocationRadioGroupClick(); });
}

void TConfigComForm::BuildAddressBookPage(QWidget* Page)
{
    auto* layout = new QGridLayout(Page);
    layout->addWidget(new QLabel(LangText(537), Page), 0, 0);
    recipientslb = new QListWidget(Page);
    recipientslb->setObjectName("recipientslb");
    // Sends the list's key events through eventFilter, which turns Delete into a click on the
    // remove button.
    recipientslb->installEventFilter(this);
    layout->addWidget(recipientslb, 1, 0, 4, 1);
    auto* buttons = new QHBoxLayout();
    addreceipientbtn = DialogButton("list-add", LangText(538), "addreceipientbtn", Page);
    delreceipientbtn = DialogButton("list-remove", LangText(189), "delreceipientbtn", Page);
    addfromaddrbookbtn = DialogButton("x-office-address-book", LangText(954, "..."), "addfromaddrbookbtn", Page);
    buttons->addWidget(addreceipientbtn);
    buttons->addWidget(delreceipientbtn);
    buttons->addWidget(addfromaddrbookbtn);
    buttons->addStretch();
    layout->addLayout(buttons, 5, 0, 1, 2);

    auto* fields = new QFormLayout();
    rcdisplaynameedit = ComEdit("rcdisplaynameedit", Page);
    rcemailaddressedit = ComEdit("rcemailaddressedit", Page);
    pgpuseridedit = ComEdit("pgpuseridedit", Page);
    fields->addRow(LangText(762), rcdisplaynameedit);
    fields->addRow(LangText(540), rcemailaddressedit);
    auto* pgpLabel = new QLabel(LangText(541), Page);
    fields->addRow(pgpLabel, pgpuseridedit);
    // PGP encryption is not offered: its user ID stays as stored.
    pgpLabel->hide();
    pgpuseridedit->hide();
    layout->addLayout(fields, 1, 1);

    sendformatgrp = new QGroupBox(LangText(542), Page);
    sendformatgrp->setObjectName("sendformatgrp");
    sendformatButtons = new QButtonGroup(sendformatgrp);
    auto* formats = new QVBoxLayout(sendformatgrp);
    const std::string ownFormat = Format(GetLangStr(472), "Orbenta");
    // The captions stand in the order of SendFormatCodes, because item i is stored as
    // SendFormatCodes[i].
    const QString formatTexts[5] = {LangText(473), LangText(1668), QString::fromStdString(ownFormat),
                                    QString::fromStdString(ownFormat + " " + GetLangStr(523)), "C-takt"};
    for (int i = 0; i < 5; ++i)
        AddRadio(*sendformatButtons, *formats, formatTexts[i], ("sendformat" + std::to_string(i) + "Rb").c_str(), i);
    layout->addWidget(sendformatgrp, 2, 1);

    sendpatdatagrp = new QGroupBox(LangText(1081), Page);
    sendpatdatagrp->setObjectName("sendpatdatagrp");
    auto* data = new QGridLayout(sendpatdatagrp);
    // The loop index is the bit number in SendFlags. Moving a row of PatientDataBoxes would give
    // bits that are already stored another meaning.
    for (int bit = 0; bit < 11; ++bit) {
        sendpatdataChecks[bit] = new QCheckBox(LangText(PatientDataBoxes[bit].second), sendpatdatagrp);
        sendpatdataChecks[bit]->setObjectName(PatientDataBoxes[bit].first);
        // Six boxes to a column, filled downwards: bit 7 lands in row 1 of column 1.
        data->addWidget(sendpatdataChecks[bit], bit % 6, bit / 6);
        connect(sendpatdataChecks[bit], &QCheckBox::toggled, this, [this] { RecipientModified(); });
    }
    layout->addWidget(sendpatdatagrp, 3, 1);
    layout->setRowStretch(4, 1);

    // This signal also comes when code moves the current row, so such code sets loading_ first and
    // then calls ShowRecipient itself.
    connect(recipientslb, &QListWidget::currentRowChanged, this, [this] { recipientslbClick(); });
    // Like toggled and idToggled, textChanged also fires while ShowRecipient fills the controls;
    // RecipientModified ignores it as long as loading_ is set.
    for (QLineEdit* edit : {rcdisplaynameedit, rcemailaddressedit, pgpuseridedit})
        connect(edit, &QLineEdit::textChanged, this, [this] { RecipientModified(); });
    connect(sendformatButtons, &QButtonGroup::idToggled, this, [this] { RecipientModified(); });
    connect(addreceipientbtn, &QPushButton::clicked, this, [this] { addreceipientbtnClick(); });
    connect(delreceipientbtn, &QPushButton::clicked, this, [this] { delreceipientbtnClick(); });
    connect(addfromaddrbookbtn, &QPushButton::clicked, this, [this] { addfromaddrbookbtnClick(); });
}

void TConfigComForm::BuildSpecialProgramsPage(QWidget* Page)
{
    auto* layout = new QHBoxLayout(Page);
    // The box needs no handler of its own: OKBtnClick reads its state when it stores.
    ExtExquiseMailCk = new QCheckBox(LangText(1857), Page);
    ExtExquiseMailCk->setObjectName("ExtExquiseMailCk");
    ExtExquiseMailCfgBtn = DialogButton("configure", LangText(296, "..."), "ExtExquiseMailCfgBtn", Page);
    layout->addWidget(ExtExquiseMailCk, 0, Qt::AlignTop);
    layout->addWidget(ExtExquiseMailCfgBtn, 0, Qt::AlignTop);
    layout->addStretch();
    connect(ExtExquiseMailCfgBtn, &QPushButton::clicked, this, [this] { ExtExquiseMailCfgBtnClick(); });
}

void TConfigComForm::BuildInternetPage(QWidget* Page)
{
    auto* layout = new QVBoxLayout(Page);
    rgpProxyMode = new QGroupBox(LangText(2103), Page);
    rgpProxyMode->setObjectName("rgpProxyMode");
    rgpProxyModeButtons = new QButtonGroup(rgpProxyMode);
    auto* modes = new QHBoxLayout(rgpProxyMode);
    // The ids 0 to 2 are the values of ProxyMode, read and written without conversion;
    // rgpProxyModeClick tests for them too.
    AddRadio(*rgpProxyModeButtons, *modes, LangText(2104), "ProxyNoneRb", 0);
    AddRadio(*rgpProxyModeButtons, *modes, LangText(2105), "ProxyAutoRb", 1);
    AddRadio(*rgpProxyModeButtons, *modes, LangText(2106), "ProxyCustomRb", 2);
    layout->addWidget(rgpProxyMode);

    CustomProxyGroup = new QGroupBox(LangText(2107), Page);
    CustomProxyGroup->setObjectName("CustomProxyGroup");
    auto* custom = new QFormLayout(CustomProxyGroup);
    edtProxyServer = ComEdit("edtProxyServer", CustomProxyGroup);
    edtProxyPort = ComEdit("edtProxyPort", CustomProxyGroup);
    custom->addRow(LangText(2108, ":"), edtProxyServer);
    custom->addRow(LangText(2109, ":"), edtProxyPort);
    layout->addWidget(CustomProxyGroup);

    CredentialsGroup = new QGroupBox(LangText(2110), Page);
    CredentialsGroup->setObjectName("CredentialsGroup");
    auto* credentials = new QFormLayout(CredentialsGroup);
    chkUseBasicAuthentication = new QCheckBox(LangText(2111, ":"), CredentialsGroup);
    chkUseBasicAuthentication->setObjectName("chkUseBasicAuthentication");
    edtProxyUserName = ComEdit("edtProxyUserName", CredentialsGroup);
    edtProxyPassword = ComEdit("edtProxyPassword", CredentialsGroup);
    edtProxyPassword->setEchoMode(QLineEdit::Password);
    credentials->addRow(chkUseBasicAuthentication);
    credentials->addRow(LangText(2112, ":"), edtProxyUserName);
    credentials->addRow(LangText(2113, ":"), edtProxyPassword);
    layout->addWidget(CredentialsGroup);
    layout->addStretch();

    connect(rgpProxyModeButtons, &QButtonGroup::idClicked, this, [this] { rgpProxyModeClick(); });
    connect(chkUseBasicAuthentication, &QCheckBox::clicked, this, [this] { chkUseBasicAuthenticationClick(); });
}

// ---- the mail options ----

bool TConfigComForm::Central() const { return LocationCentralRb->isChecked(); }

// Replaces the mail options with those of the chosen place. They are loaded into a local object
// and taken over only when Load has returned, so an exception leaves options_, centralShown_ and
// the edit flag as they were. ConfigurationLocationRadioGroupClick relies on this when it goes
// back to the old choice.
void TConfigComForm::LoadOptions(bool Central)
{
    std::unique_ptr<TEMailOptions> options = CreateEmailOptions(Central);
    options->Load(true);
    options_ = std::move(options);
    centralShown_ = Central;
    methodOptionsEdited_ = false;
}

void TConfigComForm::FillEmailPage()
{
    // The former value is put back at the end instead of false. The constructor calls this with
    // loading_ already set, and it has to stay set for the steps that follow.
    const bool wasLoading = std::exchange(loading_, true);
    CheckRadioItem(*temailprotocolButtons, options_->EmailMode);
    CheckRadioItem(*remailprotocolButtons, options_->EmailModeR);
    // Set here as well as in the idToggled handlers, because no signal comes when the checked
    // state does not change, as when a group had no checked item and still gets none.
    temailcfgbtn->setEnabled(temailprotocolButtons->checkedId() >= 0);
    remailcfgbtn->setEnabled(remailprotocolButtons->checkedId() >= 0);
    displaynameedit->setText(QString::fromStdString(options_->DisplayName));
    returnaddressedit->setText(QString::fromStdString(options_->ReturnAddress));
    showtransportnoteck->setChecked(options_->ShowTransportNote);
    openreclistontrck->setChecked(options_->OpenRecListOnTr);
    loading_ = wasLoading;
}

// Moves the controls' values into Options; this happens only while OK is storing. EmailPageEdited
// compares the same six values, so a control added here needs its comparison there.
void TConfigComForm::PutEmailPage(TEMailOptions& Options) const
{
    // A method without an item (Outlook) stays as stored.
    if (temailprotocolButtons->checkedId() >= 0)
        Options.EmailMode = static_cast<uint8_t>(temailprotocolButtons->checkedId());
    if (remailprotocolButtons->checkedId() >= 0)
        Options.EmailModeR = static_cast<uint8_t>(remailprotocolButtons->checkedId());
    Options.DisplayName = displaynameedit->text().toStdString();
    Options.ReturnAddress = returnaddressedit->text().toStdString();
    Options.ShowTransportNote = showtransportnoteck->isChecked();
    Options.OpenRecListOnTr = openreclistontrck->isChecked();
}

bool TConfigComForm::EmailPageEdited() const
{
    // The method dialogs work on options_ itself, so comparing it with the controls would not
    // reveal their changes; the flag carries them.
    if (methodOptionsEdited_) return true;
    // An id of -1 means that the stored method has no item. PutEmailPage leaves such a method
    // alone, so it does not count as an edit here either.
    const auto methodEdited = [](const QButtonGroup& Group, uint8_t Stored) {
        return Group.checkedId() >= 0 && Group.checkedId() != Stored;
    };
    return methodEdited(*temailprotocolButtons, options_->EmailMode) ||
           methodEdited(*remailprotocolButtons, options_->EmailModeR) ||
           displaynameedit->text().toStdString() != options_->DisplayName ||
           returnaddressedit->text().toStdString() != options_->ReturnAddress ||
           showtransportnoteck->isChecked() != options_->ShowTransportNote ||
           openreclistontrck->isChecked() != options_->OpenRecListOnTr;
}

// Switches the page between the local and the central mail options. By the time this runs the
// radio button has already moved, while centralShown_ still names the place whose options are on
// the page. Each way out other than success therefore has to bring the button back to
// centralShown_.
void TConfigComForm::ConfigurationLocationRadioGroupClick()
{
    if (loading_) return;
    const bool central = Central();
    // A click on the item that is already checked arrives here too; reloading then would throw
    // away the edits on the page.
    if (central == centralShown_) return;
    const auto keepShown = [this] {
        const bool wasLoading = std::exchange(loading_, true);
        (centralShown_ ? LocationCentralRb : LocationLocalRb)->setChecked(true);
        loading_ = wasLoading;
    };
    // The other place has settings of its own: what was typed here would be lost unseen.
    if (EmailPageEdited() &&
        MessageDlg("The changes of the e-mail settings are not saved and will be discarded. Continue?",
                   TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0) != mrOk) {
        keepShown();
        return;
    }
    try {
        LoadOptions(central);
    } catch (const std::exception& e) {
        ComErrorBox(std::string("Error loading the e-mail settings: ") + e.what());
        keepShown();
        return;
    }
    FillEmailPage();
}

// Opens the dialog that belongs to Method and lets it work on options_. The value comes from
// checkedId, so it is the method chosen on the page, even if that choice is not stored yet. With
// no item checked it is -1, which opens nothing.
void TConfigComForm::EditMethodOptions(int32_t Method)
{
    bool changed = false;
    switch (Method) {
    case emMapi: {
        Tmapicfgdlg dialog(this);
        changed = dialog.Execute(*options_);
        break;
    }
    case emDirect: {
        TPopSmtpCfgForm dialog(this);
        changed = dialog.Load(*options_);
        break;
    }
    case emExternal: {
        Tiemailcfgdlg dialog(this);
        changed = dialog.Execute(*options_);
        break;
    }
    default: break;
    }
    // Combined with the earlier value, so that a dialog closed without a change does not hide a
    // change made in one before it. LoadOptions is what resets the flag.
    methodOptionsEdited_ = methodOptionsEdited_ || changed;
}

void TConfigComForm::temailcfgbtnClick() { EditMethodOptions(temailprotocolButtons->checkedId()); }
void TConfigComForm::remailcfgbtnClick() { EditMethodOptions(remailprotocolButtons->checkedId()); }

void TConfigComForm::ExtExquiseMailCfgBtnClick()
{
    TExquiseMailCfgForm dialog(this);
    dialog.Execute(exquise_->DataFolder);
}

// ---- the proxy ----

void TConfigComForm::FillProxyControls()
{
    // A stored mode outside 0 to 2 is shown as item 0, and ProxyOfControls then returns 0 for it.
    CheckRadioItem(*rgpProxyModeButtons, online_.ProxyMode >= 0 && online_.ProxyMode <= 2 ? online_.ProxyMode : 0);
    edtProxyServer->setText(QString::fromStdString(online_.ProxyServer));
    edtProxyPort->setText(QString::number(online_.ProxyPort));
    chkUseBasicAuthentication->setChecked(online_.ProxyBasicAuthentication);
    edtProxyUserName->setText(QString::fromStdString(online_.ProxyUserName));
    edtProxyPassword->setText(QString::fromStdString(online_.ProxyPassword));
    // Filling the controls by code emits neither idClicked nor clicked, so the enabled states are
    // brought up to date by this call.
    rgpProxyModeClick();
}

TOnlineSettings TConfigComForm::ProxyOfControls() const
{
    // Starting from online_ keeps the values of fields that have no control on the page.
    TOnlineSettings online = online_;
    online.ProxyMode = rgpProxyModeButtons->checkedId() >= 0 ? rgpProxyModeButtons->checkedId() : 0;
    online.ProxyServer = edtProxyServer->text().toStdString();
    bool whole = false;
    const int port = edtProxyPort->text().trimmed().toInt(&whole);
    // Text that is no whole number leaves the former port in place; " 8080 " is trimmed and gives
    // 8080. On OK, CheckProxyPort runs as one of the checks for this same edit.
    if (whole) online.ProxyPort = port;
    online.ProxyBasicAuthentication = chkUseBasicAuthentication->isChecked();
    online.ProxyUserName = edtProxyUserName->text().toStdString();
    online.ProxyPassword = edtProxyPassword->text().toStdString();
    return online;
}

// Mode 0 disables both groups, mode 1 leaves only the credentials open, and mode 2 opens both. A
// disabled group also disables what is inside it, so the user name and password stay closed in
// mode 0 even when basic authentication is checked.
void TConfigComForm::rgpProxyModeClick()
{
    const int mode = rgpProxyModeButtons->checkedId();
    CustomProxyGroup->setEnabled(mode == 2);
    CredentialsGroup->setEnabled(mode == 1 || mode == 2);
    chkUseBasicAuthenticationClick();
}

void TConfigComForm::chkUseBasicAuthenticationClick()
{
    const bool basic = chkUseBasicAuthentication->isChecked();
    edtProxyUserName->setEnabled(basic);
    edtProxyPassword->setEnabled(basic);
}

// Accepts whole numbers from 0 to 65535 after trimming: "0" passes, while "65536", "80a" and an
// empty edit are refused. The exception carries the edit along with the message. OKBtnClick uses
// this form among its checks, and ValidateProxyPort turns the refusal into a message box for a
// page change.
void TConfigComForm::CheckProxyPort() const
{
    bool whole = false;
    const int port = edtProxyPort->text().trimmed().toInt(&whole);
    if (!whole || port < 0 || port > 65535)
        throw ESettingsFieldRefused(edtProxyPort, "Invalid Proxy Port. Value must be between 0 and 65535.");
}

bool TConfigComForm::ValidateProxyPort()
{
    try {
        CheckProxyPort();
        return true;
    } catch (const ESettingsFieldRefused& e) {
        ComErrorBox(e.what());
        return false;
    }
}

// ---- the address book ----

void TConfigComForm::LoadAddressBook()
{
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    // Draws at once, because the event loop cannot paint while the book is being read below.
    repaint();
    // Clearing the list can change its current row, which must not reach recipientslbClick.
    loading_ = true;
    recipientslb->clear();
    loading_ = false;
    try {
        book_ = CreateEmailAddressBook(storage_, true);
        // Both conditions have to hold, so bookLoaded_ being true means that book_ is not null. A
        // book without a default entry then gets one, which ShowRecipient uses as the model for
        // new recipients.
        bookLoaded_ = LoadEmailAddressBook(book_, true) && book_ != nullptr;
        if (bookLoaded_ && book_->GetDefaultEntry() == nullptr)
            book_->AddEntry(std::make_unique<TEmailEntry>("Default", "@", NoDefaultKind, "", NoDefaultFlags));
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error loading address book: ") + e.what());
    }
    // Without a book the three buttons are disabled, and the fields are still disabled from the
    // constructor's ShowRecipient(-1). The other pages keep working, and CommitRecipient returns
    // Nothing when book_ is null.
    if (!bookLoaded_) {
        book_.reset();
        for (QPushButton* button : {addreceipientbtn, delreceipientbtn, addfromaddrbookbtn}) button->setEnabled(false);
        return;
    }
    FillRecipients();
    SelectRecipient(book_->GetCount() > 0 ? 0 : -1);
}

// Rebuilds the list so that row i is entry i of the book; the other methods use the row directly
// as the entry's position. The one row without an entry is a new recipient, added behind the last
// entry by addreceipientbtnClick. The rebuild loses the current row, so callers select one
// afterwards.
void TConfigComForm::FillRecipients()
{
    const bool wasLoading = std::exchange(loading_, true);
    recipientslb->clear();
    for (int32_t i = 0; book_ && i < book_->GetCount(); ++i)
        recipientslb->addItem(QString::fromStdString(book_->GetEntry(i).DisplayName()));
    loading_ = wasLoading;
}

// Moves the list and the fields together. With loading_ set, the row change does not pass through
// recipientslbClick, which would try to commit. A pending edit has to be committed or given up
// before this call, because ShowRecipient clears the modified flag.
void TConfigComForm::SelectRecipient(int32_t Position)
{
    const bool wasLoading = std::exchange(loading_, true);
    recipientslb->setCurrentRow(Position);
    loading_ = wasLoading;
    ShowRecipient(Position);
}

void TConfigComForm::ShowRecipient(int32_t Position)
{
    const bool wasLoading = std::exchange(loading_, true);
    // There is no entry in two cases: -1 for no selection, and the row behind the last entry for a
    // new recipient. With three entries a new row has position 3, which fails the test against
    // GetCount, so GetEntry is not called for it.
    TEmailEntry* entry = book_ && Position >= 0 && Position < book_->GetCount() ? &book_->GetEntry(Position) : nullptr;
    int32_t kind = NoDefaultKind;
    int32_t flags = NoDefaultFlags;
    if (entry != nullptr) {
        rcdisplaynameedit->setText(QString::fromStdString(entry->DisplayName()));
        rcemailaddressedit->setText(QString::fromStdString(ShownAddresses(entry->Addresses)));
        pgpuseridedit->setText(QString::fromStdString(entry->PgpUserID));
        kind = entry->Kind;
        flags = entry->SendFlags;
    } else {
        rcdisplaynameedit->clear();
        rcemailaddressedit->clear();
        pgpuseridedit->clear();
        // A new recipient starts with the format and data boxes of the book's default entry; the
        // constants stand in when there is none.
        if (const TEmailEntry* model = bookLoaded_ ? book_->GetDefaultEntry() : nullptr) {
            kind = model->Kind;
            flags = model->SendFlags;
        }
    }
    CheckRadioItem(*sendformatButtons, SendFormatItem(kind));
    for (int bit = 0; bit < 11; ++bit) sendpatdataChecks[bit]->setChecked((flags & (1 << bit)) != 0);
    // Row, entry and flag describe the recipient in the fields and change together. A row of 0 or
    // more with a null entry marks a new recipient that is not in the book yet.
    recipientPos_ = Position;
    recipient_ = entry;
    recipientModified_ = false;
    // Judged by the position and not by the entry, so that a new recipient's fields can be filled
    // in.
    const bool held = Position >= 0;
    for (QWidget* control : std::initializer_list<QWidget*>{rcdisplaynameedit, rcemailaddressedit, pgpuseridedit,
                                                           sendformatgrp, sendpatdatagrp})
        control->setEnabled(held);
    loading_ = wasLoading;
}

void TConfigComForm::PutRecipient(TEmailEntry& Entry) const
{
    Entry.SetDisplayName(rcdisplaynameedit->text().toStdString());
    Entry.Addresses = StoredAddresses(rcemailaddressedit->text().toStdString());
    const int item = sendformatButtons->checkedId();
    // Without a checked item, checkedId is -1; item 0 is used instead, so the table is not read
    // out of range.
    Entry.Kind = SendFormatCodes[item >= 0 ? item : 0];
    Entry.PgpUserID = pgpuseridedit->text().toStdString();
    int32_t flags = 0;
    // Each checked box adds its bit: the first and third boxes give 1 | 4 = 5, which ShowRecipient
    // splits up again with the same shifts.
    for (int bit = 0; bit < 11; ++bit)
        if (sendpatdataChecks[bit]->isChecked()) flags |= 1 << bit;
    Entry.SendFlags = flags;
}

void TConfigComForm::RecipientModified()
{
    if (!loading_) recipientModified_ = true;
}

// Passes the edited recipient to the book. Nothing means that no edit was pending. Failed means
// that the change was refused: the message has been shown, the edit stays in the fields and the
// caller must not move on. Committed means that the edit is finished and the list is rebuilt;
// Position is then the recipient's row, or -1 if updating an existing entry failed and the edit
// was dropped.
TConfigComForm::TCommit TConfigComForm::CommitRecipient(int32_t& Position)
{
    Position = -1;
    if (!book_ || !recipientModified_ || recipientPos_ < 0) return TCommit::Nothing;
    const std::string name = Trim(rcdisplaynameedit->text().toStdString());
    try {
        if (name.empty()) {
            // The stored name, or an empty one for a new recipient, goes back into the edit
            // without being counted as a change. The flag stays set, so edits in the other fields
            // are still pending after the refusal.
            const bool wasLoading = std::exchange(loading_, true);
            rcdisplaynameedit->setText(QString::fromStdString(recipient_ ? recipient_->DisplayName() : std::string()));
            loading_ = wasLoading;
            throw Exception("Empty displayname not allowed");
        }
        // Another recipient of that name; a new letter case of the entry's own name is a rename.
        const TEmailEntry* named = book_->FindByName(name);
        // The entry's own unchanged name skips the test. For a new recipient recipient_ is null,
        // so whatever entry is found belongs to someone else and the name is refused.
        if ((recipient_ == nullptr || name != recipient_->DisplayName()) && named != nullptr && named != recipient_)
            throw Exception(Format("Displayname '%s' already exists", name.c_str()));
        if (recipient_ != nullptr) {
            // The entry is changed in place before the book stores it, so its former content has
            // to be copied first; otherwise a failed update could not be undone.
            TEmailEntry before;
            before.CopyFrom(*recipient_, true);
            PutRecipient(*recipient_);
            try {
                bool renamed = false;
                Position = book_->UpdateEntry(*recipient_, renamed);
            } catch (const std::exception& e) {
                // The edit is dropped: the list shows the recipient as stored.
                const std::string shown = recipient_->DisplayName();
                // Brings back the old name too, which is why the name for the message was read
                // before it.
                recipient_->CopyFrom(before, true);
                LogGeneral(std::string("Updating the e-mail item failed: ") + e.what(), llInfo);
                if (dynamic_cast<const EDbRecordDoesNotExistError*>(&e) != nullptr)
                    ShowErrorMsg(Format("E-mail item '%s' is deleted by another user", shown.c_str()));
                else
                    ShowErrorMsg(Format("Error updating e-mail item '%s'", shown.c_str()));
                // This failure does not reach the outer handler. The method goes on, rebuilds the
                // list and returns Committed with no position, whereas a refused name returns
                // Failed and keeps the edit.
                Position = -1;
            }
        } else {
            auto entry = std::make_unique<TEmailEntry>();
            PutRecipient(*entry);
            // The book takes ownership of the new entry. If this throws, the outer handler returns
            // Failed, and the row and the typed text stay for another try.
            Position = book_->AddEntry(std::move(entry));
        }
    } catch (const std::exception& e) {
        ComErrorBox(std::string("Error saving changes: ") + e.what());
        Position = -1;
        return TCommit::Failed;
    }
    FillRecipients();
    // After the rebuild no recipient counts as shown. Cleared this way, the next click on a row is
    // not mistaken for a click on the recipient already in the fields.
    recipientPos_ = -1;
    recipient_ = nullptr;
    recipientModified_ = false;
    return TCommit::Committed;
}

void TConfigComForm::recipientslbClick()
{
    const int32_t row = recipientslb->currentRow();
    if (loading_ || row == recipientPos_) return;
    // Remembered by address and before the commit, because the commit may move entries to other
    // positions and the clicked row number may then belong to another recipient.
    TEmailEntry* clicked = book_ && row >= 0 && row < book_->GetCount() ? &book_->GetEntry(row) : nullptr;
    int32_t committed = -1;
    switch (CommitRecipient(committed)) {
    case TCommit::Failed: {
        // The dialog stays on the recipient whose change was refused.
        const bool wasLoading = std::exchange(loading_, true);
        // The list has already moved to the clicked row, so it is set back; loading_ keeps this
        // step from starting another commit.
        recipientslb->setCurrentRow(recipientPos_);
        loading_ = wasLoading;
        return;
    }
    case TCommit::Committed: {
        int32_t position = -1;
        // Looks for the remembered entry in the rebuilt list. If the clicked row had no entry, the
        // position stays -1 and nothing is selected.
        for (int32_t i = 0; clicked != nullptr && i < book_->GetCount(); ++i)
            if (&book_->GetEntry(i) == clicked) position = i;
        SelectRecipient(position);
        return;
    }
    case TCommit::Nothing: ShowRecipient(row); return;
    }
}

void TConfigComForm::addreceipientbtnClick()
{
    int32_t committed = -1;
    if (CommitRecipient(committed) == TCommit::Failed) return;
    // An untouched new recipient is already in the fields, so a second empty row is not added.
    // After a commit recipientPos_ is -1, and the method continues.
    if (recipientPos_ >= 0 && recipient_ == nullptr) return;
    const bool wasLoading = std::exchange(loading_, true);
    // Only the list gets a row here; the book receives its entry from CommitRecipient once
    // something has been typed.
    recipientslb->addItem(QString());
    loading_ = wasLoading;
    SelectRecipient(recipientslb->count() - 1);
    rcdisplaynameedit->setFocus();
    rcdisplaynameedit->selectAll();
}

void TConfigComForm::delreceipientbtnClick()
{
    const int32_t row = recipientslb->currentRow();
    if (!book_ || row < 0) return;
    // A new recipient's row has no entry, so it is removed without a question and without touching
    // the book.
    TEmailEntry* entry = row < book_->GetCount() ? &book_->GetEntry(row) : nullptr;
    if (entry != nullptr) {
        if (MessageDlg(Format(GetLangStr(544), entry->DisplayName().c_str()), TMsgDlgType::mtConfirmation,
                       {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0) != mrOk)
            return;
        try {
            // The book comes first: if it refuses, the method returns with the row still in the
            // list, and rows and entries still match.
            book_->DeleteEntry(*entry);
        } catch (const std::exception& e) {
            ComErrorBox(e.what());
            return;
        }
    }
    const bool wasLoading = std::exchange(loading_, true);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete recipientslb->takeItem(row);
    loading_ = wasLoading;
    // The entry has been deleted, so the pointer to it is dropped before anything can use it, and
    // a pending edit has no recipient left to be committed to.
    recipientPos_ = -1;
    recipient_ = nullptr;
    // The row that moved up is selected next. Deleting row 2 of three leaves two rows, so row 1 is
    // chosen; deleting the last remaining row gives -1 and empties the fields.
    SelectRecipient(row < recipientslb->count() ? row : recipientslb->count() - 1);
}

void TConfigComForm::addfromaddrbookbtnClick()
{
    int32_t committed = -1;
    if (CommitRecipient(committed) == TCommit::Failed) return;
    // A commit leaves the list without a selection, so the recipient is selected again. When
    // nothing was pending, committed is -1 and the present selection stands.
    if (committed >= 0) SelectRecipient(committed);
    // The workstation's mail program offers no address dialog to other programs here.
    ShowErrorMsg("MAPI error:\r\nChoosing addresses from the mail program is not available on this system");
}

// ---- pages, OK, help ----

void TConfigComForm::OnPageChanged(int Index)
{
    // The signal comes after the tabs have switched, so a refused change is undone by switching
    // back. That sends the signal once more, and this test keeps it from running the checks and
    // showing their message a second time.
    if (pageReverting_) return;
    if (OptionsNbChanging()) {
        shownPage_ = Index;
        return;
    }
    pageReverting_ = true;
    OptionsNb->setCurrentIndex(shownPage_);
    pageReverting_ = false;
}

// Decides whether the page may be left. The port is checked first, so a refused port stops the
// change before the recipient is committed. The committed recipient is selected again, because the
// commit left no recipient shown.
bool TConfigComForm::OptionsNbChanging()
{
    if (!ValidateProxyPort()) return false;
    int32_t committed = -1;
    const TCommit result = CommitRecipient(committed);
    if (result == TCommit::Committed && committed >= 0) SelectRecipient(committed);
    return result != TCommit::Failed;
}

void TConfigComForm::OKBtnClick()
{
    // The recipient being edited goes into the address book first, as on leaving the page.
    int32_t committed = -1;
    if (CommitRecipient(committed) == TCommit::Failed) return;
    // Stored into copies; the program's records take them once everything is stored.
    TProgramSettings settings = settings_;
    TOnlineSettings online = online_;
    // Takes three functions: the checks, which throw to refuse a field; the writes, which share
    // one transaction; and the takeover of the new values by the program's records. Keeping the
    // takeover apart means that the write step changes only copies and the dialog's own objects.
    const bool stored = StoreSettingsDialog(
        "CommunicationSettings",
        {[this] {
             CheckStoredTexts({displaynameedit, returnaddressedit});
             CheckProxyPort();
             CheckStoredTexts({edtProxyServer, edtProxyUserName});
         },
         [&](TSettingsTransaction& Transaction) {
             // The page's values enter options_ only now, together with what the method dialogs
             // have already changed in it.
             PutEmailPage(*options_);
             exquise_->ExtMailEnabled = ExtExquiseMailCk->isChecked();
             online = ProxyOfControls();
             // Set before SaveMailSettings, which is given this copy and not the program's record.
             settings.UseCentralEmailCfg = Central();
             SaveMailSettings(settings, Transaction);
             // Starts from the program's common settings, so that saving writes its other values
             // unchanged and only the online part is new.
             TGdCommonSettings common = GdCommonSettings != nullptr ? *GdCommonSettings : TGdCommonSettings();
             common.OnlineSettings = online;
             common.Save(Transaction);
             // Their rows go into the settings transaction as well.
             options_->SaveToStorage();
             exquise_->SaveToStorage();
         },
         [&] {
             settings_ = settings;
             online_ = online;
             if (GdCommonSettings != nullptr) GdCommonSettings->OnlineSettings = online;
         }});
    // If the settings were not stored, the dialog stays open with the user's input still in the
    // controls.
    if (stored) accept();
}

void TConfigComForm::HelpBtnClick()
{
    // Calling an empty std::function throws, so a dialog created without a help handler ignores
    // the request.
    if (showHelp_) showHelp_(ComHelpKeyword);
}

void TConfigComForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        HelpBtnClick();
        return;
    }
    // Other keys keep the usual dialog behaviour, such as Enter for the default button and Escape
    // for cancelling.
    QDialog::keyPressEvent(Event);
}

bool TConfigComForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == recipientslb && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        delreceipientbtnClick();
        // Reports the key as handled, so the list does not see it as well. Delete in the edits is
        // not affected, because only the list is tested for.
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

}  // namespace orbenta
