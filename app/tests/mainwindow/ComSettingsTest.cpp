// The communication settings through the real main window on the real database, driven as a user
// drives them: the recipients of the address book and the rules of their commit, the proxy port,
// the place of the mail settings, the dialogs of the mail methods, and what the program's own mail
// and proxy code reads of it all after a restart. Cancel writes nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "exchange/mail/EmailAddressBook.h"
#include "exchange/mail/EmailOptions.h"
#include "exchange/export/ExternalComProgramsCfg.h"
#include "exchange/mail/PopSmtpCfgForm.h"
#include "foundation/net/HttpProxy.h"
#include "foundation/settings/ProgramSettings.h"
#include "links/tests/programs/ProgramRecord.h"
#include "settings_ui/communication/ConfigComForm.h"
#include "settings_ui/communication/MailMethodCfgDlgs.h"

namespace orbenta::window_flow_test {
namespace {

using std::chrono::seconds;

class ComSettingsTest : public WindowOnDatabaseTest {
protected:
    // The Tools menu's command; Body runs on the dialog once its address book is loaded. False when
    // no dialog showed.
    bool WithComSettings(const std::function<void(TConfigComForm&)>& Body)
    {
        return WithModalForm<TConfigComForm>([&] { Item("CfgComSettingsItem")->trigger(); },
                                             [&](TConfigComForm& Form) {
                                                 ASSERT_TRUE(ProcessEventsUntil(
                                                     [&] { return Form.recipientslb->count() > 0; }, seconds(30)));
                                                 Body(Form);
                                             },
                                             "CancelBtn");
    }
    // Replaces the text of Edit as typed.
    static void Type(QLineEdit* Edit, const QString& Text)
    {
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Backspace);
        // Letters beyond ASCII have no key code of their own: their text is the key.
        for (const QChar letter : Text)
            QTest::sendKeyEvent(QTest::Click, Edit, Qt::Key_unknown, QString(letter), Qt::NoModifier);
    }
    static std::vector<std::string> Lines(const QListWidget& List)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < List.count(); ++i) lines.push_back(List.item(i)->text().toStdString());
        return lines;
    }
    static int Row(const QListWidget& List, const char* Text)
    {
        const QList<QListWidgetItem*> found = List.findItems(Text, Qt::MatchExactly);
        return found.size() == 1 ? List.row(found.front()) : -1;
    }
    // Adds a recipient as a user does: Add, the name and the addresses typed.
    static void AddRecipient(TConfigComForm& Form, const char* Name, const char* Addresses)
    {
        Form.addreceipientbtn->click();
        Type(Form.rcdisplaynameedit, Name);
        Type(Form.rcemailaddressedit, Addresses);
    }
    // The book as the program's mail code reads it.
    std::unique_ptr<TObEmailList> StoredBook()
    {
        std::unique_ptr<TObEmailList> book = CreateEmailAddressBook(window->Controller(), true);
        EXPECT_TRUE(book && book->Load());
        return book;
    }
    // The mail options of the place the program settings name, as the mail code loads them.
    static std::unique_ptr<TEMailOptions> StoredOptions()
    {
        std::unique_ptr<TEMailOptions> options = CreateEmailOptions(GdSettings->UseCentralEmailCfg);
        bool found = false;
        options->LoadFromStorage(found);
        return options;
    }
    // The program ended and started again with nothing of the settings kept in memory.
    void RestartWithoutMemory()
    {
        *commonSettings = TGdCommonSettings{};
        *GdSettings = TProgramSettings{};
        RestartProgram();
    }
};

// Recipients are committed when the user moves on: a new one is added with the default entry's
// settings, an empty or taken name is refused and the dialog stays on the recipient; the book the
// mail code reads after a restart holds them.
TEST_F(ComSettingsTest, RecipientsAreCommittedByTheRulesOfTheBook)
{
    StartWindow();
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        QListWidget& list = *Form.recipientslb;
        Form.OptionsNb->setCurrentIndex(1);
        // The book gets its default entry, which new recipients take their settings from.
        EXPECT_EQ((std::vector<std::string>{"Default"}), Lines(list));
        EXPECT_EQ(0, list.currentRow());
        EXPECT_TRUE(Form.rcdisplaynameedit->isEnabled());
        EXPECT_EQ(1, Form.sendformatButtons->checkedId());  // single files as displayed
        AddRecipient(Form, "Praxis Nord", "nord@praxis.example");
        EXPECT_EQ(1, Form.sendformatButtons->checkedId());
        Form.sendformatButtons->button(2)->click();
        Form.findChild<QCheckBox*>("sendpatnotesck")->click();
        list.setCurrentRow(Row(list, "Default"));
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        EXPECT_EQ((std::vector<std::string>{"Default", "Praxis Nord"}), Lines(list));
        EXPECT_EQ("Default", Form.rcdisplaynameedit->text().toStdString());
        AddRecipient(Form, "Labor Süd", "labor@sued.example");
        list.setCurrentRow(Row(list, "Praxis Nord"));
        EXPECT_EQ((std::vector<std::string>{"Default", "Labor Süd", "Praxis Nord"}), Lines(list));
        EXPECT_EQ("nord@praxis.example", Form.rcemailaddressedit->text().toStdString());
        EXPECT_TRUE(boxes.empty()) << FirstBox();

        // Each refused change leaves the dialog on the recipient with what was typed; what moves
        // on decides.
        struct TRefusal {
            const char* Name;
            const char* Addresses;
            std::function<void()> MoveOn;
            const char* Box;
            const char* NameAfter;
        };
        const TRefusal refusals[] = {
            {"   ", "nord@praxis.example", [&] { list.setCurrentRow(Row(list, "Default")); },
             "Error saving changes: Empty displayname not allowed", "Praxis Nord"},
            {"labor süd", "nord@praxis.example", [&] { Form.addreceipientbtn->click(); },
             "Error saving changes: Displayname 'labor süd' already exists", "labor süd"},
            {"Default", "nord@praxis.example", [&] { Form.OptionsNb->setCurrentIndex(0); },
             "Error saving changes: Displayname 'Default' already exists", "Default"},
            {"DEFAULT", "nord@praxis.example", [&] { Form.OkBtn->click(); },
             "Error saving changes: Displayname 'DEFAULT' already exists", "DEFAULT"},
        };
        for (const TRefusal& refusal : refusals) {
            SCOPED_TRACE(refusal.Name);
            boxes.clear();
            ASSERT_EQ(Row(list, "Praxis Nord"), list.currentRow());
            Type(Form.rcdisplaynameedit, refusal.Name);
            Type(Form.rcemailaddressedit, refusal.Addresses);
            refusal.MoveOn();
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ(refusal.Box, boxes[0]);
            EXPECT_TRUE(Form.isVisible());
            EXPECT_EQ(1, Form.OptionsNb->currentIndex());
            EXPECT_EQ(Row(list, "Praxis Nord"), list.currentRow());
            EXPECT_EQ((std::vector<std::string>{"Default", "Labor Süd", "Praxis Nord"}), Lines(list));
            EXPECT_EQ(refusal.NameAfter, Form.rcdisplaynameedit->text().toStdString());
            EXPECT_EQ(refusal.Addresses, Form.rcemailaddressedit->text().toStdString());
        }
        // Several addresses (typed with ",", stored with ";") are kept, also in the settings the
        // database keeps.
        Type(Form.rcdisplaynameedit, "Praxis Nord");
        boxes.clear();
        AddRecipient(Form, "Zweigstelle", "a@zweig.example, b@zweig.example");
        list.setCurrentRow(Row(list, "Praxis Nord"));
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        EXPECT_EQ((std::vector<std::string>{"Default", "Labor Süd", "Praxis Nord", "Zweigstelle"}), Lines(list));
        // A new letter case of its own name is a rename.
        Type(Form.rcdisplaynameedit, "Praxis NORD");
        Type(Form.rcemailaddressedit, "nord@praxis.example");
        boxes.clear();
        Form.OkBtn->click();
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        EXPECT_FALSE(Form.isVisible());
    }));

    RestartWithoutMemory();
    const std::unique_ptr<TObEmailList> book = StoredBook();
    ASSERT_EQ(4, book->GetCount());
    const TEmailEntry* nord = book->FindByName("Praxis NORD");
    ASSERT_NE(nullptr, nord);
    EXPECT_EQ("Praxis NORD", nord->DisplayName());
    EXPECT_EQ("nord@praxis.example", nord->Addresses);
    EXPECT_EQ(ekTransport, nord->Kind);
    EXPECT_EQ(15 | (1 << 9), nord->SendFlags);
    const TEmailEntry* labor = book->FindByName("Labor Süd");
    ASSERT_NE(nullptr, labor);
    EXPECT_EQ(ekSingleFilesDisplayed, labor->Kind);
    EXPECT_EQ(15, labor->SendFlags);
    EXPECT_EQ("@", book->FindByName("Default")->Addresses);
    ASSERT_NE(nullptr, book->FindByName("Zweigstelle"));
    EXPECT_EQ("a@zweig.example; b@zweig.example", book->FindByName("Zweigstelle")->Addresses);
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        Form.recipientslb->setCurrentRow(Row(*Form.recipientslb, "Praxis NORD"));
        EXPECT_EQ("nord@praxis.example", Form.rcemailaddressedit->text().toStdString());
        EXPECT_EQ(2, Form.sendformatButtons->checkedId());
        EXPECT_TRUE(Form.findChild<QCheckBox*>("sendpatnotesck")->isChecked());
        Form.recipientslb->setCurrentRow(Row(*Form.recipientslb, "Zweigstelle"));
        EXPECT_EQ("a@zweig.example, b@zweig.example", Form.rcemailaddressedit->text().toStdString());
    }));
}

// Deleting asks first; the line after the deleted one is selected, or the new last line when the
// last went. The book changes at once: Cancel does not bring a recipient back.
TEST_F(ComSettingsTest, DeletingSelectsTheNextOrTheNewLastLine)
{
    StartWindow();
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        QListWidget& list = *Form.recipientslb;
        AddRecipient(Form, "Anna", "anna@example.org");
        AddRecipient(Form, "Bert", "bert@example.org");
        AddRecipient(Form, "Carla", "carla@example.org");
        list.setCurrentRow(0);
        ASSERT_EQ((std::vector<std::string>{"Anna", "Bert", "Carla", "Default"}), Lines(list));
        boxes.clear();
        answer = mrCancel;
        list.setCurrentRow(Row(list, "Bert"));
        Form.delreceipientbtn->click();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("Delete 'Bert'?", boxes[0]);
        EXPECT_EQ(4, list.count());
        answer = mrOk;
        Form.delreceipientbtn->click();
        EXPECT_EQ((std::vector<std::string>{"Anna", "Carla", "Default"}), Lines(list));
        EXPECT_EQ("Carla", Form.rcdisplaynameedit->text().toStdString());
        list.setCurrentRow(Row(list, "Default"));
        QTest::keyClick(&list, Qt::Key_Delete);
        EXPECT_EQ((std::vector<std::string>{"Anna", "Carla"}), Lines(list));
        EXPECT_EQ(1, list.currentRow());
        EXPECT_EQ("Carla", Form.rcdisplaynameedit->text().toStdString());
    }));
    const std::unique_ptr<TObEmailList> book = StoredBook();
    ASSERT_EQ(2, book->GetCount());
    EXPECT_EQ("Anna", book->GetEntry(0).DisplayName());
    EXPECT_EQ("Carla", book->GetEntry(1).DisplayName());
}

// The proxy port takes whole numbers from 0 to 65535; any other text blocks page changes and OK.
// The proxy the program's online services use after a restart is the one the dialog stored.
TEST_F(ComSettingsTest, TheProxyPortBlocksUntilItIsAWholeNumberInRange)
{
    StartWindow();
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        Form.OptionsNb->setCurrentIndex(3);
        ASSERT_EQ(3, Form.OptionsNb->currentIndex());
        // No proxy: nothing to fill in.
        EXPECT_TRUE(Form.rgpProxyModeButtons->button(0)->isChecked());
        EXPECT_FALSE(Form.edtProxyServer->isEnabled());
        EXPECT_FALSE(Form.chkUseBasicAuthentication->isEnabled());
        Form.rgpProxyModeButtons->button(1)->click();
        EXPECT_FALSE(Form.edtProxyServer->isEnabled());
        EXPECT_TRUE(Form.chkUseBasicAuthentication->isEnabled());
        EXPECT_FALSE(Form.edtProxyUserName->isEnabled());
        Form.rgpProxyModeButtons->button(2)->click();
        EXPECT_TRUE(Form.edtProxyServer->isEnabled());
        Form.chkUseBasicAuthentication->click();
        EXPECT_TRUE(Form.edtProxyUserName->isEnabled());
        EXPECT_TRUE(Form.edtProxyPassword->isEnabled());
        Type(Form.edtProxyServer, "proxy.praxis.example");
        Type(Form.edtProxyUserName, "praxis");
        Type(Form.edtProxyPassword, "geheim");

        for (const char* port : {"70000", "65536", "-1", "31 28", "3128x", ""}) {
            SCOPED_TRACE(port);
            Type(Form.edtProxyPort, port);
            const std::vector<std::function<void()>> blockedSteps{[&] { Form.OptionsNb->setCurrentIndex(0); },
                                                                  [&] { Form.OkBtn->click(); }};
            for (const std::function<void()>& blocked : blockedSteps) {
                boxes.clear();
                blocked();
                ASSERT_EQ(1u, boxes.size());
                EXPECT_EQ("Invalid Proxy Port. Value must be between 0 and 65535.", boxes[0]);
                EXPECT_EQ(3, Form.OptionsNb->currentIndex());
                EXPECT_TRUE(Form.isVisible());
            }
        }
        boxes.clear();
        for (const char* port : {"0", "65535", " 8080"}) {
            SCOPED_TRACE(port);
            Type(Form.edtProxyPort, port);
            Form.OptionsNb->setCurrentIndex(2);
            EXPECT_EQ(2, Form.OptionsNb->currentIndex());
            Form.OptionsNb->setCurrentIndex(3);
        }
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        Form.OkBtn->click();
        EXPECT_FALSE(Form.isVisible());
    }));

    RestartWithoutMemory();
    THttpProxyUtils proxy;
    THttpProxyParams http;
    proxy.InitHttpProxy(http, "https://analysis.example/");
    EXPECT_EQ("proxy.praxis.example", http.ProxyServer);
    EXPECT_EQ(8080, http.ProxyPort);
    EXPECT_TRUE(http.BasicAuthentication);
    EXPECT_EQ("praxis", http.ProxyUsername);
    EXPECT_EQ("geheim", http.ProxyPassword);
    // Sealed where it is kept.
    EXPECT_NE("geheim",
              ObSettingsMgr->OpenDbIni("commoncfg", GROUP_COMMONSETTINGS)->ReadString("Options", "ProxyPassword", ""));
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        EXPECT_TRUE(Form.rgpProxyModeButtons->button(2)->isChecked());
        EXPECT_EQ("8080", Form.edtProxyPort->text().toStdString());
    }));
}

// A switch to the other place of the mail settings asks before it discards what was typed; the
// place chosen is where the mail code finds its settings after a restart.
TEST_F(ComSettingsTest, ASwitchOfPlaceDiscardsUnsavedEditsAfterAsking)
{
    StartWindow();
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        EXPECT_TRUE(Form.LocationLocalRb->isChecked());
        Type(Form.displaynameedit, "Praxis am Markt");
        Type(Form.returnaddressedit, "markt@praxis.example");
        Form.OkBtn->click();
    }));
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        EXPECT_EQ("Praxis am Markt", Form.displaynameedit->text().toStdString());
        // Without edits the switch needs no question; the central settings start as this
        // workstation's.
        boxes.clear();
        Form.LocationCentralRb->click();
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        EXPECT_EQ("Praxis am Markt", Form.displaynameedit->text().toStdString());
        Type(Form.displaynameedit, "Zentrale");
        Form.OkBtn->click();
    }));
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        ASSERT_TRUE(Form.LocationCentralRb->isChecked());
        EXPECT_EQ("Zentrale", Form.displaynameedit->text().toStdString());
        Type(Form.displaynameedit, "Getippt");
        answer = mrCancel;
        Form.LocationLocalRb->click();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("The changes of the e-mail settings are not saved and will be discarded. Continue?", boxes[0]);
        EXPECT_TRUE(Form.LocationCentralRb->isChecked());
        EXPECT_EQ("Getippt", Form.displaynameedit->text().toStdString());
        answer = mrOk;
        Form.LocationLocalRb->click();
        EXPECT_TRUE(Form.LocationLocalRb->isChecked());
        EXPECT_EQ("Praxis am Markt", Form.displaynameedit->text().toStdString());
        Type(Form.displaynameedit, "Getippt");
        Form.LocationCentralRb->click();
        EXPECT_EQ("Zentrale", Form.displaynameedit->text().toStdString());
        Form.OkBtn->click();
    }));

    RestartWithoutMemory();
    EXPECT_TRUE(GdSettings->UseCentralEmailCfg);
    EXPECT_TRUE(StoredOptions()->IsCentral());
    EXPECT_EQ("Zentrale", StoredOptions()->DisplayName);
    EXPECT_EQ("markt@praxis.example", StoredOptions()->ReturnAddress);
    TLocalEmailOptions workstation;
    bool found = false;
    workstation.LoadFromStorage(found);
    EXPECT_EQ("Praxis am Markt", workstation.DisplayName);
}

// The receiving method and the outside e-mail program chosen in its dialog are what the receive
// command uses after a restart: it starts that program.
TEST_F(ComSettingsTest, TheReceiveCommandUsesTheMethodChosenAfterARestart)
{
    const std::string record = temp.PathOf("ie-mail.record");
    testing_support::TScopedEnv recordEnv("OB_ARGV_RECORD", record);
    // The outside mail program the dialog chooses is one the administrator listed.
    const testing_support::TScopedProgramList programs(temp.PathOf("etc"), {{"Mail", "\"" OB_ARGV_RECORDER "\""}});
    StartWindow();
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        // Nothing stored yet: mail goes directly through the servers.
        EXPECT_TRUE(Form.remailprotocolButtons->button(emDirect)->isChecked());
        EXPECT_TRUE(Form.temailprotocolButtons->button(emDirect)->isChecked());
        Form.remailprotocolButtons->button(emExternal)->click();
        // The program is chosen in the file dialog of the "..." button.
        const auto chooseProgram = [&](Tiemailcfgdlg& Dialog) {
            const auto typeProgram = [](QFileDialog& Files) {
                Files.findChild<QLineEdit*>("fileNameEdit")->setText(OB_ARGV_RECORDER);
                static_cast<QDialog&>(Files).accept();
            };
            const bool browsed = WithModalForm<QFileDialog>([&] { Dialog.BrowseBtn->click(); }, typeProgram);
            EXPECT_TRUE(browsed);
            EXPECT_EQ(OB_ARGV_RECORDER, Dialog.iemailpathedit->text().toStdString());
            Dialog.OkBtn->click();
        };
        const bool shown =
            WithModalForm<Tiemailcfgdlg>([&] { Form.remailcfgbtn->click(); }, chooseProgram, "CancelBtn");
        EXPECT_TRUE(shown);
        // The sending method is set apart, with its own dialog.
        Form.temailprotocolButtons->button(emDirect)->click();
        EXPECT_TRUE(WithModalForm<TPopSmtpCfgForm>([&] { Form.temailcfgbtn->click(); },
                                                   [&](TPopSmtpCfgForm& Dialog) {
                                                       Type(Dialog.SmtpHostEd, "smtp.praxis.example");
                                                       Dialog.OkBtn->click();
                                                   },
                                                   "CancelBtn"));
        Form.OkBtn->click();
    }));
    RestartWithoutMemory();
    const std::unique_ptr<TEMailOptions> options = StoredOptions();
    EXPECT_EQ(emDirect, options->EmailMode);
    EXPECT_EQ(emExternal, options->EmailModeR);
    EXPECT_EQ("smtp.praxis.example", options->SmtpHost);
    EXPECT_EQ(OB_ARGV_RECORDER, options->IEMailProgramPath);
    boxes.clear();
    Item("FromInternetItem")->trigger();
    EXPECT_TRUE(testing_support::WaitForProgramRecord(record).has_value()) << FirstBox();
}

// With the settings kept for all workstations and none stored there yet, the receive command
// takes the workstation's settings over, as sending does: the outside program chosen here starts.
TEST_F(ComSettingsTest, TheReceiveCommandTakesTheWorkstationsSettingsWhileNoneAreCentral)
{
    const std::string record = temp.PathOf("ie-mail.record");
    testing_support::TScopedEnv recordEnv("OB_ARGV_RECORD", record);
    const testing_support::TScopedProgramList programs(temp.PathOf("etc"), {{"Mail", "\"" OB_ARGV_RECORDER "\""}});
    StartWindow();
    {
        TLocalEmailOptions options;
        options.EmailMode = emDirect;
        options.EmailModeR = emExternal;
        options.IEMailProgramPath = OB_ARGV_RECORDER;
        options.SaveToStorage();
    }
    GdSettings->UseCentralEmailCfg = true;
    boxes.clear();
    Item("FromInternetItem")->trigger();
    EXPECT_TRUE(testing_support::WaitForProgramRecord(record).has_value()) << FirstBox();
    TCentralEmailOptions central;
    bool found = false;
    central.LoadFromStorage(found);
    EXPECT_TRUE(found) << "stored for all workstations";
    EXPECT_EQ(emExternal, central.EmailModeR);
}

// Stored settings may name Outlook, which is no longer offered: neither method item is checked,
// nothing opens to configure it, and OK keeps it.
TEST_F(ComSettingsTest, AStoredOutlookMethodIsKeptUnoffered)
{
    StartWindow();
    {
        TLocalEmailOptions options;
        bool found = false;
        options.LoadFromStorage(found);
        options.EmailMode = emOutlook;
        options.EmailModeR = emOutlook;
        options.SaveToStorage();
    }
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        EXPECT_EQ(3, Form.temailprotocolButtons->buttons().size());
        for (QButtonGroup* methods : {Form.temailprotocolButtons, Form.remailprotocolButtons})
            EXPECT_EQ(-1, methods->checkedId());
        EXPECT_FALSE(Form.temailcfgbtn->isEnabled());
        EXPECT_FALSE(Form.remailcfgbtn->isEnabled());
        Form.remailprotocolButtons->button(emDirect)->click();
        EXPECT_TRUE(Form.remailcfgbtn->isEnabled());
        Form.OkBtn->click();
    }));
    const std::unique_ptr<TEMailOptions> options = StoredOptions();
    EXPECT_EQ(emOutlook, options->EmailMode);
    EXPECT_EQ(emDirect, options->EmailModeR);
}

// There is no list of received images to open after receiving: its switch is not offered, and a
// choice stored for it is kept by OK.
TEST_F(ComSettingsTest, TheReceivedListSwitchIsNotOfferedAndItsStoredChoiceKept)
{
    StartWindow();
    {
        TLocalEmailOptions options;
        bool found = false;
        options.LoadFromStorage(found);
        options.OpenRecListOnTr = true;
        options.SaveToStorage();
    }
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        EXPECT_FALSE(Form.openreclistontrck->isVisibleTo(&Form));
        EXPECT_TRUE(Form.showtransportnoteck->isVisibleTo(&Form));
        Form.showtransportnoteck->click();
        Form.OkBtn->click();
    }));
    EXPECT_TRUE(StoredOptions()->OpenRecListOnTr);
}

// The mail program's dialog: the logon box decides which session box applies, receiving answers
// that the mail program's inbox cannot be read here, and OK keeps the options in the settings.
TEST_F(ComSettingsTest, TheMailProgramDialogEditsItsOptions)
{
    StartWindow();
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        Form.temailprotocolButtons->button(emMapi)->click();
        const bool shown = WithModalForm<Tmapicfgdlg>([&] { Form.temailcfgbtn->click(); }, [&](Tmapicfgdlg& Dialog) {
            // The stored defaults: logon on.
            ASSERT_TRUE(Dialog.EnableMapiLogonCk->isChecked());
            for (const bool logon : {true, false, true, false}) {
                SCOPED_TRACE(logon);
                if (Dialog.EnableMapiLogonCk->isChecked() != logon) Dialog.EnableMapiLogonCk->click();
                EXPECT_EQ(logon, Dialog.usecurmapisessionck->isEnabled());
                EXPECT_EQ(!logon, Dialog.EnableMapiModelessCk->isEnabled());
            }
            Type(Dialog.mapiuseredit, "Praxis");
            Type(Dialog.mapipasswordedit, "Profilkennwort");
            EXPECT_EQ(QLineEdit::Password, Dialog.mapipasswordedit->echoMode());
            Dialog.deleteemailsck->click();
            Dialog.TestReceiveBtn->click();
            EXPECT_EQ((std::vector<std::string>{
                          "Logon: Receiving mail through the mail program is not available on this system"}),
                      Lines(*Dialog.TestReceiveLb));
            Dialog.OkBtn->click();
        }, "CancelBtn");
        EXPECT_TRUE(shown);
        // Cancel leaves the options as the dialog got them.
        EXPECT_TRUE(WithModalForm<Tmapicfgdlg>([&] { Form.temailcfgbtn->click(); }, [&](Tmapicfgdlg& Dialog) {
            EXPECT_EQ("Praxis", Dialog.mapiuseredit->text().toStdString());
            Type(Dialog.mapiuseredit, "Verworfen");
        }, "CancelBtn"));
        Form.OkBtn->click();
    }));
    const std::unique_ptr<TEMailOptions> options = StoredOptions();
    EXPECT_EQ("Praxis", options->User);
    EXPECT_EQ("Profilkennwort", options->Password);
    EXPECT_FALSE(options->EnableMapiLogon);
    EXPECT_TRUE(options->MapiDeleteMessages);
    const std::string sealed =
        ObSettingsMgr->OpenDbIni("MailAccount", GROUP_LOCALMAILSETTINGS)->ReadString("MAPI", "PasswordEnc", "");
    EXPECT_FALSE(sealed.empty());
    EXPECT_EQ(std::string::npos, sealed.find("Profilkennwort"));
}

// The Exquise link: the switch and the data folder chosen in its dialog are stored on OK, for the
// workstation.
TEST_F(ComSettingsTest, TheExquiseLinkIsStoredForTheWorkstation)
{
    const std::string folder = temp.PathOf("exquise-data");
    fs::create_directories(folder);
    StartWindow();
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        Form.OptionsNb->setCurrentIndex(2);
        EXPECT_FALSE(Form.ExtExquiseMailCk->isChecked());
        Form.ExtExquiseMailCk->click();
        const auto chooseFolder = [&](TExquiseMailCfgForm& Dialog) {
            QLineEdit* edit = Dialog.ExquiseDataPathEdit;
            EXPECT_EQ("Leave blank for auto detect", edit->toolTip().toStdString());
            Type(edit, QString::fromStdString(folder));
            EXPECT_TRUE(edit->toolTip().isEmpty());
            Dialog.OkBtn->click();
        };
        EXPECT_TRUE(WithModalForm<TExquiseMailCfgForm>([&] { Form.ExtExquiseMailCfgBtn->click(); }, chooseFolder,
                                                        "CancelBtn"));
        Form.OkBtn->click();
    }));
    RestartWithoutMemory();
    TLocalExternalComProgramsCfg exquise;
    exquise.Load(false);
    EXPECT_TRUE(exquise.ExtMailEnabled);
    EXPECT_EQ(folder, exquise.DataFolder);
    // The dialog opens again on the page it was left on.
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) { EXPECT_EQ(2, Form.OptionsNb->currentIndex()); }));
}

// Cancel writes none of the settings the dialog edits, whatever was changed on every page. (The
// first look at the server's mail settings copies this workstation's there, as every reader of
// them does.)
TEST_F(ComSettingsTest, CancelWritesNothing)
{
    StartWindow();
    const auto snapshot = [&] {
        std::vector<std::string> values;
        const std::unique_ptr<TEMailOptions> options = StoredOptions();
        values.push_back(std::to_string(options->EmailMode) + "/" + std::to_string(options->EmailModeR) + "/" +
                         options->DisplayName + "/" + options->SmtpHost + "/" + options->User);
        TLocalExternalComProgramsCfg exquise;
        exquise.Load(false);
        values.push_back(std::to_string(exquise.ExtMailEnabled) + exquise.DataFolder);
        TGdCommonSettings common;
        common.Load();
        values.push_back(std::to_string(common.OnlineSettings.ProxyMode) + common.OnlineSettings.ProxyServer +
                         std::to_string(common.OnlineSettings.ProxyPort));
        values.push_back(ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)
                             ->ReadString("MAPI", "UseCentralEmailCfg", "unset"));
        return values;
    };
    const std::vector<std::string> before = snapshot();
    ASSERT_TRUE(WithComSettings([&](TConfigComForm& Form) {
        Form.temailprotocolButtons->button(emExternal)->click();
        Form.remailprotocolButtons->button(emMapi)->click();
        Type(Form.displaynameedit, "Nicht gespeichert");
        EXPECT_TRUE(WithModalForm<Tmapicfgdlg>([&] { Form.remailcfgbtn->click(); }, [&](Tmapicfgdlg& Dialog) {
            Type(Dialog.mapiuseredit, "Nicht gespeichert");
            Dialog.OkBtn->click();
        }, "CancelBtn"));
        Form.LocationCentralRb->click();
        Form.OptionsNb->setCurrentIndex(2);
        Form.ExtExquiseMailCk->click();
        Form.OptionsNb->setCurrentIndex(3);
        Form.rgpProxyModeButtons->button(2)->click();
        Type(Form.edtProxyServer, "proxy.example");
        Type(Form.edtProxyPort, "3128");
    }));
    EXPECT_EQ(before, snapshot());
    EXPECT_FALSE(GdSettings->UseCentralEmailCfg);
    EXPECT_EQ(0, GdCommonSettings->OnlineSettings.ProxyMode);
}

}  // namespace
}  // namespace orbenta::window_flow_test
