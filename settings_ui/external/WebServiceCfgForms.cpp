/*
 * Builds and stores the settings of four web service links, one dialog class for each. Each
 * constructor makes its controls, fills them from the stored settings and restores the window's
 * placement; each OK handler reads the controls back, saves and closes, all inside ShowingErrors,
 * so that an exception skips the closing. Two of the dialogs write their entries to the extension
 * settings themselves and seal the password for the server it belongs to. The other two pass a
 * settings structure to the load and save functions of their service. The helpers at the top keep
 * account rows, analysis boxes, button row and colours alike.
 */
#include "settings_ui/external/WebServiceCfgForms.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>
#include <memory>

#include "cloud/inference/RovuduzeInferenceCfg.h"
#include "cloud/inference/RovuduzeInferenceUploadManager.h"
#include "cloud/rovuduze/RovuduzeApiLink.h"
#include "cloud/secondopinion/SecondOpinionCfg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/HvxMemIniFile.h"
#include "foundation/settings/SettingCrypt.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/ui/DialogParts.h"
#include "links/programs/Extensions.h"
#include "links/vdds/VddsController.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "settings_ui/external/ExternalDialogParts.h"

namespace orbenta {

namespace {

// The constructor and the OK handler of the Dental Desktop dialog both use this section, so what
// one writes the other finds.
constexpr const char* ThreeshapeSection = "Threeshape";

QString QText(const std::string& Value) { return QString::fromStdString(Value); }

// The fixed list of when the overlay is switched on; the selected index is stored.
QComboBox* EnforceShowAnnotationsList(QWidget* Parent, int32_t Value)
{
    auto* list = new QComboBox(Parent);
    list->setObjectName("cbEnforceShowAnnotations");
    // The order belongs to the stored setting: 0 is "Never", 1 "When opening Orbenta" and 2 "When
    // opening patient". Putting a new item between them would change the meaning of values already
    // saved.
    list->addItems({"Never", "When opening Orbenta", "When opening patient"});
    // A value outside the list, such as 3 or -2, leaves the list without a selection.
    list->setCurrentIndex(Value >= 0 && Value < list->count() ? Value : -1);
    return list;
}

// The group "Auto analyse" with its three boxes (all, intra-oral, panoramic), named by Names.
QGroupBox* AutoAnalyzeGroup(QWidget* Parent, const std::array<const char*, 3>& Names, QCheckBox*& All,
                            QCheckBox*& IntraOral, QCheckBox*& Panoramic)
{
    // The caller receives the boxes through the reference parameters, unchecked; it sets them from
    // its own settings later. The names come from the caller because the two dialogs spell them
    // differently.
    auto* group = new QGroupBox(LangText(2147), Parent);
    group->setObjectName("AutoAnalyzeGroupBox");
    auto* layout = new QVBoxLayout(group);
    All = DialogCheck(LangText(1426), Names[0], group);
    IntraOral = DialogCheck(LangText(1188), Names[1], group);
    Panoramic = DialogCheck(LangText(622), Names[2], group);
    for (QCheckBox* box : {All, IntraOral, Panoramic}) layout->addWidget(box);
    return group;
}

// The rows of a service account: host, port, user and the masked password.
void AddAccountRows(QFormLayout& Form, QWidget* Parent, QLineEdit*& Server, QLineEdit*& Port, QLineEdit*& User,
                    QLineEdit*& Password)
{
    // The edits are made empty and handed back through the reference parameters. Both dialogs with
    // an account get the same object names, so a search by name has to start from the dialog in
    // question.
    Server = DialogEdit("ServerEdit", Parent);
    Port = DialogEdit("PortEdit", Parent);
    User = DialogEdit("UserEdit", Parent);
    Password = DialogEdit("PasswordEdit", Parent, true);
    Form.addRow(LangText(3209, ":"), Server);
    Form.addRow(LangText(3201, ":"), Port);
    Form.addRow(LangText(1493, ":"), User);
    Form.addRow(LangText(764), Password);
}

// The button row at the bottom of Layout; OK runs Ok.
template <class F>
void AddButtons(QDialog& Dialog, QVBoxLayout& Layout, QPushButton*& OkBtn, QPushButton*& CancelBtn,
                QPushButton** HelpBtn, F&& Ok)
{
    // Ok is connected here because AddDialogButtons connects only Cancel. The dialog is the
    // context of the connection, so the handler, which captures the dialog, is not called once the
    // dialog is gone.
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    AddDialogButtons(Dialog, *buttons, OkBtn, CancelBtn, HelpBtn);
    Layout.addLayout(buttons);
    QObject::connect(OkBtn, &QPushButton::clicked, &Dialog, std::forward<F>(Ok));
}

// A Windows colour holds red in its lowest byte, then green, then blue, the reverse of the usual
// RRGGBB: 255 is pure red and 0xFF0000 pure blue. The top byte is ignored. PanelColor is the way
// back.
QColor QColorOfWindowsColor(int32_t Value)
{
    // Shifting an unsigned value brings in zeros from the left, also when the stored number is
    // negative.
    const auto v = static_cast<uint32_t>(Value);
    return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
}

// The property holds the colour that counts; the style sheet only shows it. Both are set here
// together, so a change of colour has to go through this function, or PanelColor would return
// something other than what is seen.
void SetPanelColor(QPushButton& Panel, const QColor& Color)
{
    Panel.setProperty("panelColor", Color);
    Panel.setStyleSheet(QString("background-color: %1").arg(Color.name()));
}

// The account as stored. A password sealed with another installation's key is left to be typed
// again, so that the dialog still opens to mend it.
TRovuduzeLinkSettings StoredRovuduzeAccount(const TCustomIniFile& Ini)
{
    try {
        // The usual case: the account is read whole, password included. Only the format error of a
        // sealed setting leads to the second attempt; other exceptions go on to the caller.
        return TRovuduzeLinkSettings::Read(Ini);
    } catch (const ESettingStringFormat&) {
        TStringList values;
        Ini.ReadSectionValues(RovuduzeSettingsSection, values);
        // The section is copied into settings held in memory, so leaving out an entry here does
        // not touch the stored ones.
        THvxMemIniFile readable;
        // Every entry but the sealed password is copied, whatever the case of its name. Reading
        // the copy then has no password to unseal, while server, port and user come through as
        // stored.
        for (int i = 0; i < values.Count(); ++i)
            if (!SameText(values.Names(i), "PasswordEnc"))
                readable.WriteString(RovuduzeSettingsSection, values.Names(i), values.ValueFromIndex(i));
        return TRovuduzeLinkSettings::Read(readable);
    }
}

}  // namespace

// ---- Rovuduze ----

TRovuduzeCfgForm::TRovuduzeCfgForm(QWidget* Owner, std::function<void(const std::string&)> ShowHelp)
    : QDialog(Owner), showHelp_(std::move(ShowHelp))
{
    setObjectName("RovuduzeCfgForm");
    setWindowTitle(LangText(2071));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    AddAccountRows(*form, this, ServerEdit, PortEdit, UserEdit, PasswordEdit);
    // The handler captures this and not the edits, so it reads their contents at the moment OK is
    // pressed.
    AddButtons(*this, *layout, OKBtn, CancelBtn, &HelpBtn, [this] { OkBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (showHelp_) showHelp_("ExternalSpecialPrograms");
    });

    // The account is read after the rows were made, because the lines below write into those
    // edits. The opened settings are a temporary that lasts until the call returns; the account
    // itself is a copy.
    const TRovuduzeLinkSettings settings = StoredRovuduzeAccount(*OpenExtensionSettings());
    ServerEdit->setText(QText(settings.Server));
    PortEdit->setText(QString::number(settings.Port));
    UserEdit->setText(QText(settings.User));
    PasswordEdit->setText(QText(settings.Password));
    ShowWholeTitle(*this);
    ShowWholeFieldTexts(*this);
    RestoreFormPlacement(this);
}

// The placement is kept whichever way the dialog was closed.
TRovuduzeCfgForm::~TRovuduzeCfgForm() { StoreFormPlacement(this); }

void TRovuduzeCfgForm::OkBtnClick()
{
    ShowingErrors([this] {
        // The port is converted before the settings are opened, so text that is no number raises
        // its error while everything stored is still unchanged.
        const int32_t port = StrToInt(EditText(PortEdit));
        const std::unique_ptr<TCustomIniFile> settings = OpenExtensionSettings();
        settings->WriteString(RovuduzeSettingsSection, "Server", EditText(ServerEdit));
        settings->WriteInteger(RovuduzeSettingsSection, "Port", port);
        settings->WriteString(RovuduzeSettingsSection, "User", EditText(UserEdit));
        // The password is sealed for the server, port and CA file it is meant for, so it is sealed
        // again on every OK with the server and port now in the edits. The CA file has no control
        // here and is taken from the settings. Sealing with the old server after a change of
        // server would tie the password to the wrong destination.
        settings->WriteString(RovuduzeSettingsSection, "PasswordEnc",
                              EncipherSecretFor(TSettingKeyKind::Rovuduze, EditText(PasswordEdit),
                                                ServiceSecretDestination(EditText(ServerEdit), port,
                                                                         settings->ReadString(RovuduzeSettingsSection, "CaFile", ""))));
        // Saving comes before accept, so a failure here does not close the dialog as if all had
        // gone well.
        settings->UpdateFile();
        accept();
    });
}

// ---- Dental Desktop ----

TThreeshapeCfgForm::TThreeshapeCfgForm(QWidget* Owner, std::function<void(const std::string&)> ShowHelp)
    : QDialog(Owner), showHelp_(std::move(ShowHelp))
{
    setObjectName("ThreeshapeCfgForm");
    setWindowTitle(LangText(2072));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout();
    LinkTypeComboBox = new QComboBox(this);
    LinkTypeComboBox->setObjectName("LinkTypeComboBox");
    // The index is used in three ways: as the stored LinkType, as the selected item and as the
    // page to show. Item 0 therefore has to match the first page added below and item 1 the
    // second.
    LinkTypeComboBox->addItems({"Web service", "VDDS"});
    top->addRow(LangText(1299, ":"), LinkTypeComboBox);
    layout->addLayout(top);

    PageControl = new QStackedWidget(this);
    PageControl->setObjectName("PageControl");
    WebServicePage = new QWidget(PageControl);
    WebServicePage->setObjectName("WebServicePage");
    auto* web = new QFormLayout(WebServicePage);
    // The account edits get the page as their parent and not the dialog, so they are hidden and
    // shown together with it.
    AddAccountRows(*web, WebServicePage, ServerEdit, PortEdit, UserEdit, PasswordEdit);
    BaseUrlEdit = DialogEdit("BaseUrlEdit", WebServicePage);
    web->addRow(LangText(2073, ":"), BaseUrlEdit);
    VddsPage = new QWidget(PageControl);
    VddsPage->setObjectName("VddsPage");
    auto* vdds = new QFormLayout(VddsPage);
    VddsIdCombobox = new TVddsIdComboBox(VddsPage);
    VddsIdCombobox->setObjectName("VddsIdCombobox");
    vdds->addRow("VDDS ID:", VddsIdCombobox);
    // The order of these two calls sets the page numbers that LinkTypeComboBoxChange uses: web
    // service 0, VDDS 1.
    PageControl->addWidget(WebServicePage);
    PageControl->addWidget(VddsPage);
    layout->addWidget(PageControl);
    AddButtons(*this, *layout, OKBtn, CancelBtn, &HelpBtn, [this] { OkBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (showHelp_) showHelp_("ExternalSpecialPrograms");
    });

    const std::unique_ptr<TCustomIniFile> settings = OpenExtensionSettings();
    const int32_t type = settings->ReadInteger(ThreeshapeSection, "LinkType", 0);
    // A stored type other than 0 or 1 selects nothing, and the call below then shows the first
    // page.
    LinkTypeComboBox->setCurrentIndex(type >= 0 && type < LinkTypeComboBox->count() ? type : -1);
    // Called by hand because the signal is connected only at the end of the constructor, so
    // setting the index above does not switch the page.
    LinkTypeComboBoxChange();
    VddsIdCombobox->setEditText(QText(settings->ReadString(ThreeshapeSection, "VddsId", "3Shape.DentalDesktop")));
    ServerEdit->setText(QText(settings->ReadString(ThreeshapeSection, "Server", "")));
    // The fallback port 5484 is used again for the password's destination below. The two have to
    // agree, or a password could be unsealed for another port than the one shown.
    PortEdit->setText(QString::number(settings->ReadInteger(ThreeshapeSection, "Port", 5484)));
    UserEdit->setText(QText(settings->ReadString(ThreeshapeSection, "User", "Default user")));
    try {
        // The destination is rebuilt from the stored server, port and CA file, in the same order
        // as OkBtnClick passes them when sealing. If unsealing raises an exception the edit is
        // never set and stays empty, and the rest of the dialog is still filled.
        PasswordEdit->setText(QText(DecipherSecretFor(
            TSettingKeyKind::ThreeShape, settings->ReadString(ThreeshapeSection, "PasswordEnc", ""),
            ServiceSecretDestination(settings->ReadString(ThreeshapeSection, "Server", ""),
                                     settings->ReadInteger(ThreeshapeSection, "Port", 5484),
                                     settings->ReadString(ThreeshapeSection, "CaFile", "")))));
    } catch (const std::exception&) {
        // A password sealed with another key or for another server is typed again.
    }
    BaseUrlEdit->setText(QText(settings->ReadString(ThreeshapeSection, "BaseUrl", "/DentalDesktop/WebService")));
    // From here on a choice by the user changes the page at once.
    connect(LinkTypeComboBox, &QComboBox::currentIndexChanged, this, [this] { LinkTypeComboBoxChange(); });
    ShowWholeTitle(*this);
    ShowWholeFieldTexts(*this);
    RestoreFormPlacement(this);
}

TThreeshapeCfgForm::~TThreeshapeCfgForm() { StoreFormPlacement(this); }

// Without a selection the index is -1, which is no page, so page 0 is shown. An index of 1 shows
// the VDDS page.
void TThreeshapeCfgForm::LinkTypeComboBoxChange()
{
    const int index = LinkTypeComboBox->currentIndex();
    PageControl->setCurrentIndex(index >= 0 && index < PageControl->count() ? index : 0);
}

void TThreeshapeCfgForm::OkBtnClick()
{
    ShowingErrors([this] {
        // Converted first, for the web service and for VDDS alike: the port must be a number even
        // while its page is hidden, and a wrong one stops everything before the first write.
        const int32_t port = StrToInt(EditText(PortEdit));
        const std::unique_ptr<TCustomIniFile> settings = OpenExtensionSettings();
        // The values of both pages are written whatever the type, so switching to VDDS and back
        // later does not lose the web service account.
        settings->WriteInteger(ThreeshapeSection, "LinkType", LinkTypeComboBox->currentIndex());
        // The text of the box is stored and not an index, which matches the constructor, where the
        // stored ID is put back as text.
        settings->WriteString(ThreeshapeSection, "VddsId", VddsIdCombobox->currentText().toStdString());
        settings->WriteString(ThreeshapeSection, "Server", EditText(ServerEdit));
        settings->WriteInteger(ThreeshapeSection, "Port", port);
        settings->WriteString(ThreeshapeSection, "User", EditText(UserEdit));
        // Sealed for the server and port being saved in this same pass, so the next opening
        // rebuilds the same destination from the stored entries. BaseUrl is no part of the
        // destination and can change without affecting the password.
        settings->WriteString(ThreeshapeSection, "PasswordEnc",
                              EncipherSecretFor(TSettingKeyKind::ThreeShape, EditText(PasswordEdit),
                                                ServiceSecretDestination(EditText(ServerEdit), port,
                                                                         settings->ReadString(ThreeshapeSection, "CaFile", ""))));
        settings->WriteString(ThreeshapeSection, "BaseUrl", EditText(BaseUrlEdit));
        settings->UpdateFile();
        accept();
    });
}

// ---- cloud image analysis ----

TSecondOpinionCfgForm::TSecondOpinionCfgForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("SecondOpinionCfgForm");
    setWindowTitle(LangText(2141));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    ApiUrlComboBox = new QComboBox(this);
    ApiUrlComboBox->setObjectName("ApiUrlComboBox");
    // The known addresses are only offered for choice; another one can be typed, and OK stores the
    // text as it stands in the box.
    ApiUrlComboBox->setEditable(true);
    OrganizationIDEdit = DialogEdit("OrganizationIDEdit", this);
    OfficeIDEdit = DialogEdit("OfficeIDEdit", this);
    OfficeIDEdit->setPlaceholderText(LangText(1816));
    ClientIDEdit = DialogEdit("ClientIDEdit", this);
    ClientSecretEdit = DialogEdit("ClientSecretEdit", this, true);
    form->addRow(LangText(2142, ":"), ApiUrlComboBox);
    form->addRow(LangText(2143, ":"), OrganizationIDEdit);
    form->addRow(LangText(2144, ":"), OfficeIDEdit);
    form->addRow(LangText(2145, ":"), ClientIDEdit);
    form->addRow(LangText(2146, ":"), ClientSecretEdit);
    AutoAnalyzeGroupBox = AutoAnalyzeGroup(this, {"AutoAnalyzeCk", "AutoAnalyzeIntraOralCk", "AutoAnalyzePanoramicCk"},
                                           AutoAnalyzeCk, AutoAnalyzeIntraOralCk, AutoAnalyzePanoramicCk);
    layout->addWidget(AutoAnalyzeGroupBox);
    UploadFilteredImageCk = DialogCheck("Upload filtered image", "UploadFilteredImageCk", this);
    // Hidden from the user, yet still in use: it is checked when the loaded uploadvariant is 1,
    // and OK turns the check back into 1 or 0. Removing the box would mean carrying that value
    // from loading to saving in some other way.
    UploadFilteredImageCk->hide();

    TSecondOpinionCfg cfg;
    // Loaded in the middle of the construction because the list made next takes its selection at
    // once; the other controls are filled from the same structure further down.
    LoadSecondOpinionCfg(cfg);
    cbEnforceShowAnnotations = EnforceShowAnnotationsList(this, cfg.EnforceShowAnnotations);
    auto* enforce = new QFormLayout();
    enforce->addRow("Enforce show annotations:", cbEnforceShowAnnotations);
    layout->addLayout(enforce);
    AddButtons(*this, *layout, OKBtn, CancelBtn, nullptr, [this] { OkBtnClick(); });

    TStringList urls;
    FillSoBaseUrls(urls);
    // The addresses are added before the text is set. Adding the first item to an empty combo box
    // makes it current and puts it into the edit line, which would overwrite a stored address set
    // earlier.
    for (int i = 0; i < urls.Count(); ++i) ApiUrlComboBox->addItem(QText(urls[i]));
    ApiUrlComboBox->setEditText(QText(cfg.baseurl));
    OrganizationIDEdit->setText(QText(cfg.organizationid));
    OfficeIDEdit->setText(QText(cfg.officeid));
    ClientIDEdit->setText(QText(cfg.clientid));
    ClientSecretEdit->setText(QText(cfg.clientsecret));
    AutoAnalyzeCk->setChecked(cfg.autoanalyze);
    AutoAnalyzeIntraOralCk->setChecked(cfg.autoanalyze_io);
    AutoAnalyzePanoramicCk->setChecked(cfg.autoanalyze_pan);
    UploadFilteredImageCk->setChecked(cfg.uploadvariant == 1);
    ShowWholeTitle(*this);
    ShowWholeFieldTexts(*this);
    RestoreFormPlacement(this);
}

TSecondOpinionCfgForm::~TSecondOpinionCfgForm() { StoreFormPlacement(this); }

void TSecondOpinionCfgForm::OkBtnClick()
{
    ShowingErrors([this] {
        // What the dialog does not show (the CA file of a practice's own TLS inspection) stays.
        TSecondOpinionCfg cfg;
        // Loaded afresh and then overwritten field by field, so the structure saved holds both the
        // values from the controls and those the dialog has no control for.
        LoadSecondOpinionCfg(cfg);
        cfg.baseurl = ApiUrlComboBox->currentText().toStdString();
        cfg.organizationid = EditText(OrganizationIDEdit);
        cfg.officeid = EditText(OfficeIDEdit);
        cfg.clientid = EditText(ClientIDEdit);
        // Handed on as typed; this dialog does no sealing of its own, unlike the two account
        // dialogs above.
        cfg.clientsecret = EditText(ClientSecretEdit);
        cfg.autoanalyze = AutoAnalyzeCk->isChecked();
        cfg.autoanalyze_io = AutoAnalyzeIntraOralCk->isChecked();
        cfg.autoanalyze_pan = AutoAnalyzePanoramicCk->isChecked();
        cfg.EnforceShowAnnotations = cbEnforceShowAnnotations->currentIndex();
        cfg.uploadvariant = UploadFilteredImageCk->isChecked() ? 1 : 0;
        SaveSecondOpinionCfg(cfg);
        accept();
    });
}

// ---- AI inference ----

TRovuduzeInferenceCfgForm::TRovuduzeInferenceCfgForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("RovuduzeInferenceCfgForm");
    // Language text 2157 is formatted with the name given here, as CaptionText does whenever it
    // has both an Id and a Text.
    setWindowTitle(CaptionText({2157, "Ravar UZ"}));
    // Loaded before any control is made, because the colour panels and the annotation list below
    // need their values when they are created.
    TRovuduzeInferenceCfg cfg;
    LoadRovuduzeInferenceCfg(cfg);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    BaseUrlEdit = DialogEdit("BaseUrlEdit", this);
    ApiKeyEdit = DialogEdit("ApiKeyEdit", this, true);
    form->addRow(LangText(2073, ":"), BaseUrlEdit);
    form->addRow(LangText(2146, ":"), ApiKeyEdit);

    auto* colours = new QGroupBox("Caries colors", this);
    colours->setObjectName("gbTensorColors");
    auto* colourForm = new QFormLayout(colours);
    // Makes one colour row and returns its button. The outer captures are references, which is
    // enough since the function is used only inside this constructor. The click handler outlives
    // it and therefore captures the button pointer by value.
    auto panel = [&](const char* Name, const char* Label, int32_t Value) {
        auto* button = new QPushButton(colours);
        button->setObjectName(Name);
        // Push buttons in a QDialog are auto-default unless told otherwise; Enter on a focused
        // panel would then open the colour choice instead of pressing OK.
        button->setAutoDefault(false);
        SetPanelColor(*button, QColorOfWindowsColor(Value));
        colourForm->addRow(Label, button);
        connect(button, &QPushButton::clicked, this, [this, button] { ColorPanelClick(button); });
        return button;
    };
    // The order of these calls is the order of the rows on screen. Each button is also the place
    // where its colour is kept until OK.
    pnSecondaryLesionsColor = panel("pnSecondaryLesionsColor", "Secondary lesions:", cfg.SecLesColor);
    pnEnamelColor = panel("pnEnamelColor", "Enamel:", cfg.EnamelColor);
    pnDentineColor = panel("pnDentineColor", "Dentine:", cfg.DentineColor);
    layout->addWidget(colours);

    ckUploadFiltered = DialogCheck(LangText(2158), "ckUploadFiltered", this);
    layout->addWidget(ckUploadFiltered);
    AutoAnalyzeGroupBox = AutoAnalyzeGroup(this, {"CkAutoAnalyze", "CkAutoAnalyzeIntraOral", "CkAutoAnalyzePanoramic"},
                                           CkAutoAnalyze, CkAutoAnalyzeIntraOral, CkAutoAnalyzePanoramic);
    layout->addWidget(AutoAnalyzeGroupBox);
    auto* bottom = new QFormLayout();
    // A plain edit, so it accepts any text; whether it is a number shows only when OK converts it.
    edtmaxThreads = DialogEdit("edtmaxThreads", this);
    cbEnforceShowAnnotations = EnforceShowAnnotationsList(this, cfg.EnforceShowAnnotations);
    bottom->addRow(LangText(2160, ":"), edtmaxThreads);
    bottom->addRow(LangText(2159, ":"), cbEnforceShowAnnotations);
    layout->addLayout(bottom);
    AddButtons(*this, *layout, OKBtn, CancelBtn, nullptr, [this] { OkBtnClick(); });

    // The remaining controls are filled once all of them exist, from the structure loaded at the
    // start.
    BaseUrlEdit->setText(QText(cfg.BaseUrl));
    ApiKeyEdit->setText(QText(cfg.ApiKey));
    ckUploadFiltered->setChecked(cfg.UploadFiltered);
    CkAutoAnalyze->setChecked(cfg.autoanalyze);
    CkAutoAnalyzeIntraOral->setChecked(cfg.autoanalyze_io);
    CkAutoAnalyzePanoramic->setChecked(cfg.autoanalyze_pan);
    edtmaxThreads->setText(QString::number(cfg.MaxThreads));
    ShowWholeTitle(*this);
    ShowWholeFieldTexts(*this);
    RestoreFormPlacement(this);
}

TRovuduzeInferenceCfgForm::~TRovuduzeInferenceCfgForm() { StoreFormPlacement(this); }

// Puts the colour back into the Windows order, red lowest: red 1, green 2, blue 3 give 1 + 512 +
// 196608 = 197121, which QColorOfWindowsColor turns into the same colour again. The top byte comes
// out as 0, so the result is never negative.
int32_t TRovuduzeInferenceCfgForm::PanelColor(const QPushButton& Panel)
{
    const QColor c = Panel.property("panelColor").value<QColor>();
    return static_cast<int32_t>(static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
                                static_cast<uint32_t>(c.blue()) << 16);
}

// The choice starts from the panel's present colour. Cancelling returns an invalid colour, and the
// panel then keeps what it had. A new colour changes only the panel and is stored by OK.
void TRovuduzeInferenceCfgForm::ColorPanelClick(QPushButton* Panel)
{
    const QColor chosen = QColorDialog::getColor(Panel->property("panelColor").value<QColor>(), this);
    if (chosen.isValid()) SetPanelColor(*Panel, chosen);
}

void TRovuduzeInferenceCfgForm::OkBtnClick()
{
    ShowingErrors([this] {
        TRovuduzeInferenceCfg cfg;
        // Converted before anything is saved, so text that is no number ends the handler with the
        // old settings still in place.
        cfg.MaxThreads = StrToInt(EditText(edtmaxThreads));
        cfg.BaseUrl = EditText(BaseUrlEdit);
        cfg.ApiKey = EditText(ApiKeyEdit);
        // The colours are read from the panels' properties, so they include choices made since the
        // dialog was opened.
        cfg.SecLesColor = PanelColor(*pnSecondaryLesionsColor);
        cfg.EnamelColor = PanelColor(*pnEnamelColor);
        cfg.DentineColor = PanelColor(*pnDentineColor);
        cfg.UploadFiltered = ckUploadFiltered->isChecked();
        cfg.autoanalyze = CkAutoAnalyze->isChecked();
        cfg.autoanalyze_io = CkAutoAnalyzeIntraOral->isChecked();
        cfg.autoanalyze_pan = CkAutoAnalyzePanoramic->isChecked();
        cfg.EnforceShowAnnotations = cbEnforceShowAnnotations->currentIndex();
        SaveRovuduzeInferenceCfg(cfg);
        // Comes after saving, so a failed save leaves the manager as it was. The pointer can be
        // null, and then there is nothing to switch off.
        if (TRovuduzeInferenceUploadManager* manager = GetRovuduzeInferenceUploadManager(false))
            manager->SetActive(false);
        accept();
    });
}

}  // namespace orbenta
