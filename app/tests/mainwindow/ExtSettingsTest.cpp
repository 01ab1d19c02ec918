// The external programs settings through the real main window on the real database, driven as a
// user drives them: the start with the desktop session (judged by desktop-file-validate), the
// back button's older key, the TASQ link's new-patient files, the admin link program's ini (read
// by Python's configparser), the inference dialog stopping the uploads, Cancel, and what every
// link and service reads of its settings after the program started again.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/mainwindow/ExtSettingsDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "platform/ui/tests/CutTexts.h"
#include "cloud/dentaldesktop/ThreeShapeDentalDesktopLink.h"
#include "cloud/inference/RovuduzeInferenceCfg.h"
#include "cloud/inference/RovuduzeInferenceUploadManager.h"
#include "cloud/rovuduze/RovuduzeApiLink.h"
#include "cloud/secondopinion/SecondOpinionCfg.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/settings/SettingCrypt.h"
#include "foundation/settings/SettingKeys.h"
#include "links/programs/Extensions.h"
#include "links/programs/FacadLink.h"
#include "links/programs/OrderLinks.h"
#include "links/programs/OtpLink.h"
#include "links/programs/PhaseLinks.h"
#include "links/programs/ui/EditExtensionForm.h"
#include "settings_ui/external/AdminLinkCfgForm.h"
#include "settings_ui/external/ConfigExtForm.h"
#include "platform/win/ProgramFiles.h"
#include "settings_ui/external/LinkCfgForms.h"
#include "settings_ui/external/WebServiceCfgForms.h"
#include "viewer/lists/EditPatientSqlDlg.h"

namespace orbenta::window_flow_test {
namespace {

using std::chrono::seconds;

// What another program reads of an ini file: Python's configparser, keys as written, every
// "section/key=value" on a line of its own in file order.
constexpr const char* IniDumpScript = R"(import configparser, sys
p = configparser.RawConfigParser(strict=False, interpolation=None)
p.optionxform = str
p.read(sys.argv[1], encoding="utf-8")
for s in p.sections():
    for k, v in p.items(s):
        print(s + "/" + k + "=" + v)
)";

// Without the capabilities that let root pass over file rights, on the calling (GUI) thread only,
// so that the program meets a folder of another user as a user who is not root does.
class TWithoutFileRights {
public:
    TWithoutFileRights()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        active_ = ::syscall(SYS_capget, &header_, saved_) == 0;
        if (!active_) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~TWithoutFileRights()
    {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }
    bool Active() const { return active_; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

class ExtSettingsTest : public WindowOnDatabaseTest {
protected:
    // The all users' autostart folder lies in the test's own folders, never in /etc/xdg.
    testing_support::TScopedEnv configDirs{"XDG_CONFIG_DIRS", temp.PathOf("xdg")};

    bool WithExtSettings(const std::function<void(TConfigExtForm&)>& Body, const char* Close = "OKBtn")
    {
        return window_flow_test::WithExtSettings(*Item("CfgExtSettingsItem"), Body, Close);
    }
    template <class T>
    static bool WithDialog(QWidget& Owner, const char* Button, const std::function<void(T&)>& Body,
                           const char* Close = "OKBtn")
    {
        return WithLinkDialog<T>(Owner, Button, Body, Close);
    }
    static void Type(QLineEdit* Edit, const std::string& Text)
    {
        ASSERT_NE(nullptr, Edit);
        TypeInto(Edit, Text);
    }
    static void Click(QWidget& Form, const char* Name)
    {
        auto* box = Form.findChild<QAbstractButton*>(Name);
        ASSERT_NE(nullptr, box) << Name;
        box->click();
    }
    // The ini file as another program reads it.
    static std::vector<std::string> IniLines(const std::string& File)
    {
        const auto result = testing_support::RunToolCapture({OB_PYTHON3, "-c", IniDumpScript, File});
        EXPECT_EQ(0, result.ExitCode) << result.Output;
        std::vector<std::string> lines;
        std::istringstream in(result.Output);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string UserEntry() const { return temp.PathOf("config") + "/autostart/Orbenta autostart.desktop"; }
    std::string CommonFolder() const { return temp.PathOf("xdg") + "/autostart"; }
    std::string CommonEntry() const { return CommonFolder() + "/Orbenta autostart.desktop"; }
    void PlaceCommonEntry()
    {
        fs::create_directories(CommonFolder());
        testing_support::WriteWholeFile(CommonEntry(), "[Desktop Entry]\nType=Application\nName=Orbenta\nExec=true\n");
    }
    // The program ended and started again with nothing of the settings kept in memory.
    void RestartWithoutMemory()
    {
        *commonSettings = TGdCommonSettings{};
        *GdSettings = TProgramSettings{};
        ExternalLinkSwitches = {};
        ExtensionsList.reset();
        RestartProgram();
    }
    // Adds a patient through the New patient command as a user does.
    void AddPatientThroughForm(const std::string& Id, const std::string& First, const std::string& Last)
    {
        const bool shown = WithModalForm<TEditPatientSqlForm>(
            [&] { Item("NewPatientItem")->trigger(); },
            [&](TEditPatientSqlForm& Form) {
                Type(Form.PatientIdEdit, Id);
                Type(Form.FirstNameEdit, First);
                Type(Form.LastNameEdit, Last);
                Type(Form.CityEdit, "Lund");
            },
            "OkBtn");
        EXPECT_TRUE(shown);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
};

// The check box shows whether either entry exists; OK makes the user's entry (a valid desktop
// entry that starts this program linked) or removes the user's, else the all users' one. An all
// users' entry the user has no right to remove stays, with the message that says what to do.
TEST_F(ExtSettingsTest, TheStartWithTheSessionFollowsTheCheckBox)
{
    StartWindow();
    struct TCase {
        const char* Name;
        bool User, Common;  // the entries there before
        bool Check;         // the box as the user leaves it
        bool UserAfter, CommonAfter;
        bool CheckedNextTime;
    };
    const TCase cases[] = {
        {"none, switched on", false, false, true, true, false, true},
        {"common only, switched off", false, true, false, false, false, false},
        {"both, switched off", true, true, false, false, true, true},
        {"user only, switched off", true, false, false, false, false, false},
        {"user only, left on", true, false, true, true, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(temp.PathOf("config") + "/autostart");
        fs::remove_all(CommonFolder());
        if (c.Common) PlaceCommonEntry();
        if (c.User) {
            fs::create_directories(temp.PathOf("config") + "/autostart");
            testing_support::WriteWholeFile(UserEntry(), "[Desktop Entry]\nType=Application\nName=Orbenta\nExec=true\n");
        }
        ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
            EXPECT_EQ(c.User || c.Common, Form.AutoStartOrbentaCk->isChecked());
            Form.AutoStartOrbentaCk->setChecked(c.Check);
        }));
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_EQ(c.UserAfter, fs::exists(UserEntry()));
        EXPECT_EQ(c.CommonAfter, fs::exists(CommonEntry()));
        ASSERT_TRUE(WithExtSettings(
            [&](TConfigExtForm& Form) { EXPECT_EQ(c.CheckedNextTime, Form.AutoStartOrbentaCk->isChecked()); },
            "CancelBtn"));
    }

    // The entry made starts this program in its folder, linked.
    fs::remove(UserEntry());
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) { Form.AutoStartOrbentaCk->setChecked(true); }));
    const auto validated = testing_support::RunToolCapture({OB_DESKTOP_FILE_VALIDATE, UserEntry()});
    EXPECT_EQ(0, validated.ExitCode) << validated.Output;
    const std::vector<std::string> entry = IniLines(UserEntry());
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    EXPECT_NE(entry.end(), std::find(entry.begin(), entry.end(), "Desktop Entry/Exec=\"" + program + "\" -dde"));
    EXPECT_NE(entry.end(),
              std::find(entry.begin(), entry.end(), "Desktop Entry/Path=" + fs::path(program).parent_path().string()));
    EXPECT_NE(entry.end(), std::find(entry.begin(), entry.end(), "Desktop Entry/Icon=orbenta"));

    // Without the administrator's rights the all users' entry stays, and the user is told why.
    fs::remove(UserEntry());
    PlaceCommonEntry();
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(0, ::chmod(CommonFolder().c_str(), root ? 0755 : 0555));
    if (root) {
        ASSERT_EQ(0, ::chown(CommonFolder().c_str(), 65534, 65534));
    }
    const TWithoutFileRights withoutRights;
    if (root) {
        ASSERT_TRUE(withoutRights.Active());
    }
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        EXPECT_TRUE(Form.AutoStartOrbentaCk->isChecked());
        Form.AutoStartOrbentaCk->setChecked(false);
    }));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Error removing startup shortcut:\r\n\r\nPermission denied\r\n\r\nStart Orbenta once as admin and try again",
              boxes.front());
    EXPECT_TRUE(fs::exists(CommonEntry()));
    if (!root) {
        ::chmod(CommonFolder().c_str(), 0755);
    }
}

// A program ini of an older version holds only BackBtnClosesApp: the list shows its meaning; what
// the user chooses is stored by name, and the Return command does it after a restart. The dialog
// opens on the page it was closed on, the first page when the stored one is none of its pages.
// The clipboard link channel and the link's merging of patients are switched on in the dialog and
// kept for this computer, where the program reads them after a restart.
TEST_F(ExtSettingsTest, TheClipboardLinkAndMergingPatientsAreSwitchedOnInTheDialog)
{
    StartWindow();
    EXPECT_FALSE(GdSettings->ClipboardLink);
    EXPECT_FALSE(GdSettings->LinkMergePat);
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        Click(Form, "ClipboardLinkCk");
        Click(Form, "LinkMergePatCk");
    }));
    EXPECT_TRUE(GdSettings->LinkMergePat);
    RestartWithoutMemory();
    EXPECT_TRUE(GdSettings->ClipboardLink);
    EXPECT_TRUE(GdSettings->LinkMergePat);
    {
        const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
        EXPECT_EQ("1", computer->ReadString("Options", "ClipboardLink", ""));
        EXPECT_EQ("1", computer->ReadString("Options", "LinkMergePat", ""));
    }
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        EXPECT_TRUE(Form.findChild<QCheckBox*>("ClipboardLinkCk")->isChecked());
        Click(Form, "LinkMergePatCk");
    }));
    EXPECT_FALSE(GdSettings->LinkMergePat);
}

TEST_F(ExtSettingsTest, TheBackButtonBehaviourComesFromTheOlderKeyAndIsDoneAfterARestart)
{
    StartWindow();
    {
        const std::unique_ptr<TCustomIniFile> computer = settings->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
        computer->WriteBool("Options", "BackBtnClosesApp", true);
        computer->UpdateFile();
        const std::unique_ptr<TCustomIniFile> dialogs = settings->OpenDbIni("cfgdlg", GROUP_OBINI_DEFUSER);
        dialogs->WriteInteger("Settings", "LastExtCfgTab", 7);
        dialogs->UpdateFile();
    }
    RestartWithoutMemory();
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        EXPECT_EQ(0, Form.OptionsNb->currentIndex());
        EXPECT_EQ(0, Form.BackButtonBehaviourCb->currentIndex());
        EXPECT_EQ(3, Form.BackButtonBehaviourCb->count());
        Form.BackButtonBehaviourCb->setCurrentIndex(2);
        Form.OptionsNb->setCurrentIndex(2);
    }));
    RestartWithoutMemory();
    EXPECT_EQ(TBackButtonBehaviour::bbbMinimize, GdSettings->BackButtonBehaviour);
    EXPECT_EQ("bbbMinimize",
              settings->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)->ReadString("Options", "BackButtonBehaviour", ""));
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        EXPECT_EQ(2, Form.OptionsNb->currentIndex());
        EXPECT_EQ(2, Form.BackButtonBehaviourCb->currentIndex());
        Form.BackButtonBehaviourCb->setCurrentIndex(0);
    }));
    RestartWithoutMemory();
    EXPECT_FALSE(window->IsClosing());
    Item("BackItem")->trigger();
    EXPECT_TRUE(ProcessEventsUntil([&] { return window->IsClosing(); }, seconds(30)));
}

// Every dialog behind a "Configure..." button of the special programs shows its texts whole, and
// each field is wide enough to read the value it holds (the TASQ folder, the 3Shape address).
TEST_F(ExtSettingsTest, EverySpecialProgramsDialogShowsItsTextsAndValuesWhole)
{
    StartWindow();
    int looked = 0;
    ASSERT_TRUE(WithExtSettings(
        [&](TConfigExtForm& Form) {
            Form.OptionsNb->setCurrentIndex(3);
            for (QCheckBox* check : Form.findChildren<QCheckBox*>()) {
                const QString name = check->objectName();
                if (!name.startsWith("Ext") || !name.endsWith("LinkCk")) continue;
                const QString button = name.chopped(6) + "CfgBtn";
                if (Form.findChild<QPushButton*>(button) == nullptr) continue;
                SCOPED_TRACE(button.toStdString());
                SetLinkSwitch(Form, name.toUtf8().constData(), true);
                EXPECT_TRUE(WithDialog<QDialog>(
                    Form, button.toUtf8().constData(),
                    [&](QDialog& Dialog) {
                        ++looked;
                        QApplication::processEvents();
                        EXPECT_EQ(std::vector<std::string>{}, orbenta::testing::CutTexts(Dialog));
                        for (QLineEdit* field : Dialog.findChildren<QLineEdit*>()) {
                            if (!field->isVisibleTo(&Dialog) || field->echoMode() != QLineEdit::Normal) continue;
                            EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(field->text()))
                                << field->objectName().toStdString() << ": " << field->text().toStdString();
                        }
                    },
                    "CancelBtn"));
            }
        },
        "CancelBtn"));
    EXPECT_GE(looked, 15);
}

// With the TASQ link switched on, each new patient leaves a file of its own for TASQ in the folder
// the TASQ dialog names; without a folder none is written and nothing is said.
TEST_F(ExtSettingsTest, EachNewPatientLeavesATasqFileOfItsOwn)
{
    StartWindow();
    const std::string folder = temp.PathOf("tasq");
    fs::create_directories(folder);
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        Form.OptionsNb->setCurrentIndex(3);
        Click(Form, "ExtTasqLinkCk");
        EXPECT_TRUE(WithDialog<TProgramLinkCfgForm>(Form, "ExtTasqCfgBtn", [&](TProgramLinkCfgForm& Tasq) {
            EXPECT_EQ("C:\\Program Files\\Tasq", Tasq.EditOf("DataFilePath")->text().toStdString());
            Type(Tasq.EditOf("DataFilePath"), folder);
        }));
    }));
    RestartWithoutMemory();
    AddPatientThroughForm("T-1", "Anna", "Berg");
    const std::string firstLink = window->CurrentPatient().PatientSrcID;
    AddPatientThroughForm("T-2", "Bo", "Ek");
    const std::string secondLink = window->CurrentPatient().PatientSrcID;
    EXPECT_NE(firstLink, secondLink);
    const std::vector<std::string> first = IniLines(folder + "/TasqNewPatient.ini");
    const std::vector<std::string> second = IniLines(folder + "/TasqNewPatient (1).ini");
    EXPECT_EQ((std::vector<std::string>{"PatientData/DentistID=1", "PatientData/PatientID=" + firstLink,
                                        "PatientData/OrderNumber=", "PatientData/SofiNumber=",
                                        "PatientData/FirstName=Anna", "PatientData/LastName=Berg",
                                        "PatientData/Birthdate=", "PatientData/Gender=", "PatientData/Street=",
                                        "PatientData/Zip=", "PatientData/City=Lund", "PatientData/Country=",
                                        "PatientData/Telephone=", "PatientData/Fax=", "PatientData/Email="}),
              first);
    ASSERT_GE(second.size(), 6u);
    EXPECT_EQ("PatientData/PatientID=" + secondLink, second[1]);
    EXPECT_EQ("PatientData/FirstName=Bo", second[4]);

    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        EXPECT_TRUE(Form.LinkCheck("ExtTasqLinkCk")->isChecked());
        EXPECT_TRUE(WithDialog<TProgramLinkCfgForm>(Form, "ExtTasqCfgBtn",
                                                    [&](TProgramLinkCfgForm& Tasq) { Type(Tasq.EditOf("DataFilePath"), ""); }));
    }));
    AddPatientThroughForm("T-3", "Cy", "Ott");
    EXPECT_FALSE(fs::exists(folder + "/TasqNewPatient (2).ini"));
    EXPECT_TRUE(boxes.empty());
}

// The admin link program's ini: a missing file is said; the file's values are shown, a Force
// Dentist-ID that is no number is refused before anything is written, and setting it back to 0
// removes the key while every other key is written.
TEST_F(ExtSettingsTest, TheAdminLinkIniLosesForceDentistIdAtZero)
{
    StartWindow();
    const std::string file = temp.PathOf("adminprog") + "/obdde32.ini";
    fs::create_directories(temp.PathOf("adminprog"));
    testing_support::WriteWholeFile(file, "[OrbentaDDE]\nOBProgram=/opt/orbenta/bin/Orbenta\nForceDentistID=7\n"
                                          "UseClipboard=1\n[Other]\nKept=yes\n");
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        Type(Form.AdminLinkCfgFileEdit, temp.PathOf("adminprog") + "/missing.ini");
        Form.ConfigAdminLinkBtn->click();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("File does not exists.", boxes.front());
        boxes.clear();
        Type(Form.AdminLinkCfgFileEdit, file);
        EXPECT_TRUE(WithDialog<Tconfigadminlinkform>(Form, "ConfigAdminLinkBtn", [&](Tconfigadminlinkform& Admin) {
            EXPECT_EQ("/opt/orbenta/bin/Orbenta", Admin.obprogramfileedit->text().toStdString());
            EXPECT_EQ(ExecutableFolder(), Admin.obworkingdiredit->text().toStdString()) << "this program's own folder";
            EXPECT_EQ("7", Admin.forcedentistidedit->text().toStdString());
            EXPECT_TRUE(Admin.useclipboardck->isChecked());
            EXPECT_TRUE(Admin.usemutexck->isChecked());
            EXPECT_EQ(400, Admin.startupdelayud->value());
            Type(Admin.forcedentistidedit, "seven");
            Admin.OKBtn->click();
            EXPECT_TRUE(Admin.isVisible());
            ASSERT_EQ(1u, boxes.size());
            EXPECT_NE(std::string::npos, boxes.front().find("seven")) << boxes.front();
            boxes.clear();
            Admin.startupmonitorud->setValue(2);
            Type(Admin.forcedentistidedit, "0");
        }));
    }));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ((std::vector<std::string>{"OrbentaDDE/OBProgram=/opt/orbenta/bin/Orbenta", "OrbentaDDE/UseClipboard=1",
                                        "OrbentaDDE/OBWorkingDir=" + ExecutableFolder(), "OrbentaDDE/Debug=0",
                                        "OrbentaDDE/StartUpDelay=400", "OrbentaDDE/UseMutex=1", "OrbentaDDE/UsePID=0",
                                        "Other/Kept=yes", "StartUp/MonitorNumber=2"}),
              IniLines(file));
    // The file name is kept as the link program's own setting.
    RestartWithoutMemory();
    EXPECT_EQ(file, GdSettings->AdminLinkCfgFile);
}

// Confirming the inference settings stops the running uploads; confirming the external programs
// dialog starts them again from what was saved.
TEST_F(ExtSettingsTest, TheInferenceDialogStopsTheUploadsUntilTheSettingsAreConfirmed)
{
    StartWindow();
    TRovuduzeInferenceUploadManager* manager = GetRovuduzeInferenceUploadManager(false);
    ASSERT_NE(nullptr, manager);
    // Switched on without a key, the link says what it lacks and stays off.
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) { Click(Form, "ExtRovuduzeInferenceLinkCk"); }));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes.front().find("API key is not configured")) << boxes.front();
    boxes.clear();
    EXPECT_FALSE(manager->IsActive());
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        EXPECT_TRUE(WithDialog<TRovuduzeInferenceCfgForm>(Form, "ExtRovuduzeInferenceCfgBtn",
                                                          [&](TRovuduzeInferenceCfgForm& Inference) {
                                                              EXPECT_EQ(QLineEdit::Password, Inference.ApiKeyEdit->echoMode());
                                                              Type(Inference.ApiKeyEdit, "key-1");
                                                          }));
    }));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(manager->IsActive());
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        EXPECT_TRUE(WithDialog<TRovuduzeInferenceCfgForm>(Form, "ExtRovuduzeInferenceCfgBtn",
                                                          [&](TRovuduzeInferenceCfgForm& Inference) {
                                                              Type(Inference.edtmaxThreads, "3");
                                                          }));
        EXPECT_FALSE(manager->IsActive());
    }));
    EXPECT_TRUE(manager->IsActive());
    EXPECT_EQ(3, manager->Cfg().MaxThreads);
}

// Cancel keeps the user's programs, the switches and the menus as they were; confirmed gender
// codes are in effect for the run but not stored.
TEST_F(ExtSettingsTest, CancelKeepsTheProgramsSwitchesAndMenus)
{
    StartWindow();
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        Click(Form, "ExtOtpLinkCk");
        for (const char* name : {"Viewer A", "Viewer B", "Viewer C"})
            EXPECT_TRUE(WithDialog<TEditExtensionForm>(Form, "ExtAddBtn", [&](TEditExtensionForm& Entry) {
                Type(Entry.ExtNameEdit, name);
                Type(Entry.ExtCmdLineEdit, "/usr/bin/true");
            }, "OKBtn"));
        // An entry left without a name adds nothing.
        EXPECT_TRUE(WithDialog<TEditExtensionForm>(Form, "ExtAddBtn", [](TEditExtensionForm&) {}, "CancelBtn"));
        EXPECT_EQ(3, Form.ExtensionsLb->count());
        Form.ExtensionsLb->setCurrentRow(2);
        Form.ExtDelBtn->click();
        EXPECT_EQ(1, Form.ExtensionsLb->currentRow());
        // A double click edits; the edited entry moves to the end under its new name.
        EXPECT_TRUE(WithModalForm<TEditExtensionForm>(
            [&] {
                QListWidget& list = *Form.ExtensionsLb;
                const QPoint first = list.visualItemRect(list.item(0)).center();
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
                QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, first);
            },
            [&](TEditExtensionForm& Entry) {
                EXPECT_EQ("Viewer A", Entry.ExtNameEdit->text().toStdString());
                Type(Entry.ExtNameEdit, "Viewer A2");
            },
            "OKBtn"));
        ASSERT_EQ(2, Form.ExtensionsLb->count());
        EXPECT_EQ("Viewer B", Form.ExtensionsLb->item(0)->text().toStdString());
        EXPECT_EQ("Viewer A2", Form.ExtensionsLb->item(1)->text().toStdString());
        EXPECT_EQ(1, Form.ExtensionsLb->currentRow());
    }));
    auto menuItems = [&] {
        std::vector<std::string> names;
        for (QAction* action : window->findChildren<QAction*>("ExtensionItem")) names.push_back(action->text().toStdString());
        return names;
    };
    const std::vector<std::string> before = menuItems();
    ASSERT_EQ(3u, before.size());
    EXPECT_EQ("Viewer B", before[0]);
    EXPECT_EQ("Viewer A2", before[1]);

    ASSERT_TRUE(WithExtSettings(
        [&](TConfigExtForm& Form) {
            EXPECT_EQ(2, Form.ExtensionsLb->count());
            Click(Form, "ExtOtpLinkCk");
            Form.ExtensionsLb->setCurrentRow(0);
            Form.ExtDelBtn->click();
            EXPECT_TRUE(WithDialog<TConfigGenderCodesForm>(Form, "ConfigureGenderCodesBtn",
                                                           [&](TConfigGenderCodesForm& Codes) {
                                                               EXPECT_EQ("m", Codes.MaleCodesEdit->text().toStdString());
                                                               Type(Codes.MaleCodesEdit, "m;h");
                                                           }));
        },
        "CancelBtn"));
    EXPECT_EQ(before, menuItems());
    EXPECT_TRUE(ExternalLinkSwitches.EnableOTPLink);
    EXPECT_EQ("m;h", GdCommonSettings->GenderCodesMale);
    RestartWithoutMemory();
    EXPECT_EQ(before, menuItems());
    EXPECT_EQ("m", GdCommonSettings->GenderCodesMale);
}

// The VDDS id list offers the imaging programs of the VDDS-media registration under an empty entry;
// closing it on the empty entry keeps the id shown. Choosing VDDS shows its page at once; what is
// chosen is what the VDDS link uses after a restart.
TEST_F(ExtSettingsTest, TheVddsIdListOffersTheRegisteredImagingPrograms)
{
    fs::create_directories(temp.PathOf("common"));
    testing_support::WriteWholeFile(temp.PathOf("common") + "/VDDS_MMI.INI",
                                    "[BVS]\nNAME1=3Shape.DentalDesktop\nNAME2=ScanLab\n[PVS]\nNAME1=Praxis\n");
    StartWindow();
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        SetLinkSwitch(Form, "Ext3ShapeLinkCk", true);
        EXPECT_TRUE(WithDialog<TThreeshapeCfgForm>(Form, "Ext3ShapeCfgBtn", [&](TThreeshapeCfgForm& Shape) {
            Shape.LinkTypeComboBox->setCurrentIndex(1);
            EXPECT_EQ(Shape.VddsPage, Shape.PageControl->currentWidget());
            TVddsIdComboBox& ids = *Shape.VddsIdCombobox;
            EXPECT_EQ("3Shape.DentalDesktop", ids.currentText().toStdString());
            ids.showPopup();
            QStringList offered;
            for (int i = 0; i < ids.count(); ++i) offered << ids.itemText(i);
            EXPECT_EQ(QStringList({"", "3Shape.DentalDesktop", "ScanLab"}), offered);
            ids.setCurrentIndex(0);
            ids.hidePopup();
            EXPECT_EQ("3Shape.DentalDesktop", ids.currentText().toStdString());
            ids.showPopup();
            ids.setCurrentIndex(2);
            ids.hidePopup();
            EXPECT_EQ("ScanLab", ids.currentText().toStdString());
        }));
    }));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    RestartWithoutMemory();
    const std::unique_ptr<TCustomIniFile> links = OpenExtensionSettings();
    EXPECT_EQ(1, links->ReadInteger("Threeshape", "LinkType", 0));
    EXPECT_EQ("ScanLab", links->ReadString("Threeshape", "VddsId", ""));
    EXPECT_TRUE(ExternalLinkSwitches.EnableThreeshapeLink);
}

// A link dialog confirmed unchanged stores the link's defaults; a stored image format is the one
// selected.
TEST_F(ExtSettingsTest, ALinkDialogConfirmedUnchangedStoresItsDefaults)
{
    StartWindow();
    {
        const std::unique_ptr<TCustomIniFile> links = OpenExtensionSettings();
        links->WriteInteger("CompuCephLink", "ImageFileFormat", 0);
        links->UpdateFile();
    }
    const char* const buttons[] = {"ExtDezuzOvorCfgBtn", "ExtCompuCephCfgBtn", "ExtOrthViewCfgBtn", "ExtOtpCfgBtn",
                                   "ExtTasqCfgBtn",      "ExtDigitalOrderCfgBtn", "ExtDigiModelCfgBtn", "ExtCephyCfgBtn",
                                   "ExtOrthoAnalyzerCfgBtn", "ExtQrayCfgBtn", "ExtNntCfgBtn", "ExtIoScanCfgBtn"};
    ASSERT_TRUE(WithExtSettings(
        [&](TConfigExtForm& Form) {
            for (const char* button : buttons)
                EXPECT_TRUE(WithDialog<TProgramLinkCfgForm>(Form, button, [&](TProgramLinkCfgForm& Link) {
                    if (Link.ImgFormatGrp) {
                        EXPECT_EQ(std::string(button) == "ExtCompuCephCfgBtn" ? 0 : 1, Link.ImgFormatGrp->checkedId())
                            << button;
                    }
                })) << button;
        },
        "CancelBtn"));
    const std::unique_ptr<TCustomIniFile> links = OpenExtensionSettings();
    const std::tuple<const char*, const char*, const char*> stored[] = {
        {"DezuzOvorLink", "ExeFilePath", "c:\\smtceph\\smtceph.exe"},
        {"CompuCephLink", "ExeFilePath", "c:\\cceph\\cceph.exe"},
        {"CompuCephLink", "ImageFileFormat", "0"},
        {"OrthViewLink", "ExeFilePath", "c:\\aortho"},
        {"OrthViewLink", "ImageFileFormat", "1"},
        {"OTPLink", "ExeFilePath", "c:\\otp\\otp.exe"},
        {"OTPLink", "PatientsPath", "c:\\otp\\patients"},
        {"TasqLink", "DataFilePath", "C:\\Program Files\\Tasq"},
        {"DigitalOrderLink", "ExeFilePath", "OpdrachtDisk.exe"},
        {"DigiModelLink", "ExeFilePath", "DigiModel.exe"},
        {"DigiModelLink", "CrmRootPath", "C:\\CrmData"},
        {"CephyLink", "URL", ""},
        {"OrthoAnalyzerLink", "ExeFilePath", ""},
        {"Q-Ray", "ExeFilePath", ""},
        {"NNT", "ExeFilePath", "NNTBridge.exe"},
        {"IoScanLocalLink", "ExeFn", ""},
        {"IoScanLocalLink", "Port", "61398"},
    };
    for (const auto& [section, key, value] : stored) {
        EXPECT_TRUE(links->ValueExists(section, key)) << section << "/" << key;
        EXPECT_EQ(value, links->ReadString(section, key, "missing")) << section << "/" << key;
    }
}

// The Facad dialog's Detect fills both fields from Facad's own registry values; Cancel stores none.
TEST_F(ExtSettingsTest, TheFacadDialogDetectsFacadsOwnPaths)
{
    const testing_support::TScopedEnv registry{"ORBENTA_REGISTRY_DIR", temp.PathOf("registry")};
    fs::create_directories(temp.PathOf("registry"));
    testing_support::WriteWholeFile(temp.PathOf("registry") + "/HKEY_CURRENT_USER.ini",
                                    "[Software\\Ilexis AB\\Facad\\Facad Paths]\nFacadPath=/opt/facad/bin/Facad.exe\n"
                                    "[Software\\Ilexis AB\\Facad\\Settings]\nFacad Data Node=/srv/facad-data\n");
    StartWindow();
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        EXPECT_TRUE(WithDialog<TProgramLinkCfgForm>(
            Form, "ExtFacadCfgBtn",
            [&](TProgramLinkCfgForm& Facad) {
                EXPECT_EQ("", Facad.EditOf("FacadExe")->text().toStdString());
                ASSERT_NE(nullptr, Facad.DetectBtn);
                Facad.DetectBtn->click();
                EXPECT_EQ("/opt/facad/bin/Facad.exe", Facad.EditOf("FacadExe")->text().toStdString());
                EXPECT_EQ("/srv/facad-data/Worklist", Facad.EditOf("FacadWorklistDir")->text().toStdString());
            },
            "CancelBtn"));
    }));
    EXPECT_FALSE(OpenFacadSettings()->ValueExists("Settings", "FacadExe"));
}

// What every link settings dialog stores is what its link reads after the program started again.
TEST_F(ExtSettingsTest, EveryLinkReadsWhatItsDialogStoredAfterARestart)
{
    StartWindow();
    struct TProgramCase {
        const char* Button;
        std::map<std::string, std::string> Typed;  // key: text
        int ImageFormat = -1;                      // the radio chosen; -1 none
    };
    const TProgramCase programs[] = {
        {"ExtDezuzOvorCfgBtn", {{"ExeFilePath", "/opt/dezuzovor/smtceph"}}},
        {"ExtCompuCephCfgBtn", {{"ExeFilePath", "/opt/cceph"}}, 0},
        {"ExtOrthViewCfgBtn", {{"ExeFilePath", "/opt/aortho"}}, 0},
        {"ExtOtpCfgBtn", {{"ExeFilePath", "/opt/otp/otp"}, {"PatientsPath", "/srv/otp/patients"}}},
        {"ExtFacadCfgBtn", {{"FacadExe", "/opt/facad/bin/Facad.exe"}, {"FacadWorklistDir", "/srv/facad/worklist"}}},
        {"ExtDigitalOrderCfgBtn", {{"ExeFilePath", "/opt/order/OpdrachtDisk"}}},
        {"ExtDigiModelCfgBtn", {{"ExeFilePath", "/opt/digimodel/DigiModel"}, {"CrmRootPath", "/srv/crm"}}},
        {"ExtCephyCfgBtn", {{"URL", "https://cephy.example/cephy/launchCephyThirdParty.jnlp"}}},
        {"ExtOrthoAnalyzerCfgBtn", {{"ExeFilePath", "/opt/oa/OrthoAnalyzer"}}},
        {"ExtQrayCfgBtn", {{"ExeFilePath", "/opt/qray/qray"}}},
        {"ExtNntCfgBtn", {{"ExeFilePath", "/opt/nnt/NNTBridge"}}},
        {"ExtIoScanCfgBtn", {{"ExeFn", "/opt/shining/DentalLauncher"}, {"Port", "61400"}}},
    };
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        // The options of the admin link and the paint program.
        EXPECT_TRUE(Form.AutoUpdModPatDataCk->isChecked());
        EXPECT_FALSE(Form.cdremulationck->isChecked());
        Click(Form, "AutoUpdModPatDataCk");
        Click(Form, "cdremulationck");
        Type(Form.paintappfilepathedit, "/usr/bin/GIMP");
        Type(Form.paintappswitchesedit, "--new-instance");
        Form.paintlinkmodegrp->button(1)->click();
        Form.OptionsNb->setCurrentIndex(3);
        for (const char* link : {"ExtDezuzOvorLinkCk", "ExtDigitalOrderLinkCk", "Ext3ShapeLinkCk", "ExtCliniViewLinkCk"})
            Click(Form, link);
        for (const TProgramCase& c : programs) {
            SCOPED_TRACE(c.Button);
            EXPECT_TRUE(WithDialog<TProgramLinkCfgForm>(Form, c.Button, [&](TProgramLinkCfgForm& Link) {
                for (const auto& [key, text] : c.Typed) Type(Link.EditOf(key), text);
                if (c.ImageFormat >= 0) {
                    Link.ImgFormatGrp->button(c.ImageFormat)->click();
                }
            }));
        }
        // A port that is no number is refused before anything is written; the dialog stays.
        EXPECT_TRUE(WithDialog<TProgramLinkCfgForm>(
            Form, "ExtIoScanCfgBtn",
            [&](TProgramLinkCfgForm& Link) {
                Type(Link.EditOf("ExeFn"), "/elsewhere");
                Type(Link.EditOf("Port"), "61x");
                Link.OKBtn->click();
                EXPECT_TRUE(Link.isVisible());
                EXPECT_EQ(1u, boxes.size());
                boxes.clear();
            },
            "CancelBtn"));
        EXPECT_TRUE(WithDialog<TThreeshapeCfgForm>(Form, "Ext3ShapeCfgBtn", [&](TThreeshapeCfgForm& Shape) {
            EXPECT_EQ(Shape.WebServicePage, Shape.PageControl->currentWidget());
            Shape.LinkTypeComboBox->setCurrentIndex(1);
            EXPECT_EQ(Shape.VddsPage, Shape.PageControl->currentWidget());
            Shape.LinkTypeComboBox->setCurrentIndex(0);
            Type(Shape.ServerEdit, "scanner.example");
            Type(Shape.PortEdit, "5485");
            Type(Shape.UserEdit, "dentist");
            Type(Shape.PasswordEdit, "");
            Type(Shape.BaseUrlEdit, "/DD/WebService");
        }));
        EXPECT_TRUE(WithDialog<TRovuduzeCfgForm>(Form, "ExtRovuduzeCfgBtn", [&](TRovuduzeCfgForm& Rovuduze) {
            EXPECT_EQ(QLineEdit::Password, Rovuduze.PasswordEdit->echoMode());
            Type(Rovuduze.ServerEdit, "bones.example");
            Type(Rovuduze.PortEdit, "8443");
            Type(Rovuduze.UserEdit, "clinic-7");
            Type(Rovuduze.PasswordEdit, "s3cret");
        }));
        EXPECT_TRUE(WithDialog<TSecondOpinionCfgForm>(Form, "ExtSecondOpinionCfgBtn", [&](TSecondOpinionCfgForm& So) {
            EXPECT_GE(So.ApiUrlComboBox->count(), 2);
            So.ApiUrlComboBox->setEditText("https://so.example/api");
            Type(So.OrganizationIDEdit, "org-9");
            Type(So.ClientIDEdit, "client-9");
            Type(So.ClientSecretEdit, "secret-9");
            So.AutoAnalyzePanoramicCk->setChecked(true);
            So.cbEnforceShowAnnotations->setCurrentIndex(1);
        }));
        EXPECT_TRUE(WithDialog<TRovuduzeInferenceCfgForm>(
            Form, "ExtRovuduzeInferenceCfgBtn", [&](TRovuduzeInferenceCfgForm& Inference) {
                EXPECT_EQ(255, TRovuduzeInferenceCfgForm::PanelColor(*Inference.pnSecondaryLesionsColor));
                Type(Inference.BaseUrlEdit, "https://inference.example/v1");
                Type(Inference.ApiKeyEdit, "key-9");
                Inference.ckUploadFiltered->setChecked(false);
            }));
    }));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // The CA file of the practice's TLS inspection, which the dialog does not show, stays.
    {
        TSecondOpinionCfg cfg;
        LoadSecondOpinionCfg(cfg);
        cfg.cafile = "/etc/ssl/practice-ca.pem";
        // An upload variant the dialog cannot show is stored as the unfiltered one.
        cfg.uploadvariant = 2;
        SaveSecondOpinionCfg(cfg);
    }
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        EXPECT_TRUE(WithDialog<TSecondOpinionCfgForm>(Form, "ExtSecondOpinionCfgBtn",
                                                      [&](TSecondOpinionCfgForm& So) { Type(So.OfficeIDEdit, "office-2"); }));
    }));

    RestartWithoutMemory();
    EXPECT_FALSE(GdSettings->AutoUpdModPatData);
    EXPECT_TRUE(GdSettings->CdrEmulation);
    EXPECT_EQ("/usr/bin/GIMP", GdSettings->PaintAppFilePath);
    EXPECT_EQ("--new-instance", GdSettings->PaintAppSwitches);
    EXPECT_EQ(1, GdSettings->PaintAppLinkMode);
    const std::unique_ptr<TCustomIniFile> links = OpenExtensionSettings();
    EXPECT_EQ("/opt/otp/otp", OtpReadConfig(*links).ExeFilePath);
    EXPECT_EQ("/srv/otp/patients/", OtpReadConfig(*links).PatientsPath);
    const TPhaseLinkConfig compuCeph = PhaseLinkReadConfig(TPhaseProgram::CompuCeph, *links);
    EXPECT_EQ("/opt/cceph/cceph.exe", compuCeph.ExeFilePath);
    EXPECT_EQ(0, compuCeph.ImageFileFormat);
    const TPhaseLinkConfig orthView = PhaseLinkReadConfig(TPhaseProgram::OrthView, *links);
    EXPECT_EQ("/opt/aortho/aortho.ini", orthView.ConfigIni);
    EXPECT_EQ(0, orthView.ImageFileFormat);
    EXPECT_EQ("/opt/digimodel/DigiModel", DigiModelReadConfig(*links).ExeFilePath);
    EXPECT_EQ("/srv/crm", DigiModelReadConfig(*links).CrmRootPath);
    TFacadPaths facad;
    EXPECT_TRUE(FacadGetPathSettings(*OpenFacadSettings(), false, facad));
    EXPECT_EQ("/opt/facad/bin/Facad.exe", facad.FacadExe);
    EXPECT_EQ("/srv/facad/worklist", facad.WorklistDir);
    // The built-in entries of the switched-on links start the programs named.
    std::map<int, std::string> programOf;
    for (int i = 0; i < ExtensionsList->Count(); ++i)
        programOf[ExtensionsList->Extension(i).Kind] = ExtensionsList->Extension(i).CmdLine;
    EXPECT_EQ("/opt/dezuzovor/smtceph", programOf[ekDezuzOvor]);
    EXPECT_EQ("/opt/order/OpdrachtDisk", programOf[ekDigitalOrder]);
    EXPECT_EQ(1u, programOf.count(ekThreeShape));
    // The CliniView switch has no key: it is off after a start.
    EXPECT_EQ(0u, programOf.count(ekCliniView));
    // The links that read their program when they run, as they read it.
    for (const auto& [section, key, value] :
         {std::tuple{"OrthoAnalyzerLink", "ExeFilePath", "/opt/oa/OrthoAnalyzer"},
          std::tuple{"Q-Ray", "ExeFilePath", "/opt/qray/qray"}, std::tuple{"NNT", "ExeFilePath", "/opt/nnt/NNTBridge"},
          std::tuple{"IoScanLocalLink", "ExeFn", "/opt/shining/DentalLauncher"},
          std::tuple{"CephyLink", "URL", "https://cephy.example/cephy/launchCephyThirdParty.jnlp"}})
        EXPECT_EQ(value, links->ReadString(section, key, "")) << section;
    EXPECT_EQ(61400, links->ReadInteger("IoScanLocalLink", "Port", 0));

    TThreeShapeDentalDesktopLink& shape = GetThreeShapeDentalDesktopLink("Orbenta", "test");
    shape.ApplySettings(*links);
    EXPECT_EQ("scanner.example", shape.Service().Host);
    EXPECT_EQ(5485, shape.Service().Port);
    EXPECT_EQ("/DD/WebService", shape.Service().PathPrefix);
    EXPECT_EQ(0, links->ReadInteger("Threeshape", "LinkType", -1));
    // The empty password is stored as such, and the link took it.
    EXPECT_TRUE(links->ValueExists("Threeshape", "PasswordEnc"));
    EXPECT_EQ("", DecipherSecret(TSettingKeyKind::ThreeShape, links->ReadString("Threeshape", "PasswordEnc", "x")));
    const TRovuduzeLinkSettings rovuduze = ReadRovuduzeLinkSettings();
    EXPECT_EQ("bones.example", rovuduze.Server);
    EXPECT_EQ(8443, rovuduze.Port);
    EXPECT_EQ("clinic-7", rovuduze.User);
    EXPECT_EQ("s3cret", rovuduze.Password);
    EXPECT_EQ(std::string::npos, links->ReadString("Rovuduze", "PasswordEnc", "").find("s3cret"));
    TSecondOpinionCfg so;
    LoadSecondOpinionCfg(so);
    EXPECT_EQ("https://so.example/api", so.baseurl);
    EXPECT_EQ("org-9", so.organizationid);
    EXPECT_EQ("office-2", so.officeid);
    EXPECT_EQ("client-9", so.clientid);
    EXPECT_EQ("secret-9", so.clientsecret);
    EXPECT_TRUE(so.autoanalyze_pan);
    EXPECT_EQ(1, so.EnforceShowAnnotations);
    EXPECT_EQ("/etc/ssl/practice-ca.pem", so.cafile);
    EXPECT_EQ(0, so.uploadvariant);
    TRovuduzeInferenceCfg inference;
    LoadRovuduzeInferenceCfg(inference);
    EXPECT_EQ("https://inference.example/v1", inference.BaseUrl);
    EXPECT_EQ("key-9", inference.ApiKey);
    EXPECT_FALSE(inference.UploadFiltered);
    EXPECT_EQ(255, inference.SecLesColor);
}

// "Enforce show annotations" 1 of the cloud analysis switches the findings' overlay on when the
// link settings are applied; 0 leaves it as the user left it.
TEST_F(ExtSettingsTest, EnforcedCloudFindingsShowWhenTheLinkSettingsAreApplied)
{
    StartWindow();
    for (const int32_t enforce : {0, 1}) {
        SCOPED_TRACE(enforce);
        TSecondOpinionCfg cfg;
        LoadSecondOpinionCfg(cfg);
        cfg.EnforceShowAnnotations = enforce;
        SaveSecondOpinionCfg(cfg);
        // The user switched the findings off through the menu.
        QAction* item = Item("ViewSoAnnotationsItem");
        ASSERT_NE(nullptr, item);
        if (GdSettings->ViewSoAnnotations) item->trigger();
        ASSERT_FALSE(GdSettings->ViewSoAnnotations);
        ASSERT_FALSE(item->isChecked());
        ASSERT_TRUE(WithExtSettings([](TConfigExtForm&) {}));
        EXPECT_EQ(enforce == 1, GdSettings->ViewSoAnnotations);
        EXPECT_EQ(enforce == 1, item->isChecked());
    }
}

// A password that no longer reads (sealed with another installation's key) does not keep the
// account's dialog from opening: the rest is shown, and the password typed again is what the link
// reads after a restart.
TEST_F(ExtSettingsTest, AnUnreadablePasswordIsTypedAgainInItsDialog)
{
    StartWindow();
    {
        const std::unique_ptr<TCustomIniFile> links = OpenExtensionSettings();
        for (const char* section : {"Rovuduze", "Threeshape"}) {
            links->WriteString(section, "Server", "host.example");
            links->WriteString(section, "PasswordEnc", "!sealed-elsewhere");
        }
        links->UpdateFile();
    }
    ASSERT_THROW(ReadRovuduzeLinkSettings(), ESettingStringFormat);
    ASSERT_TRUE(WithExtSettings([&](TConfigExtForm& Form) {
        EXPECT_TRUE(WithDialog<TRovuduzeCfgForm>(Form, "ExtRovuduzeCfgBtn", [&](TRovuduzeCfgForm& Account) {
            EXPECT_EQ("host.example", Account.ServerEdit->text().toStdString());
            EXPECT_EQ("", Account.PasswordEdit->text().toStdString());
            Type(Account.PasswordEdit, "typed-again-1");
        }));
        EXPECT_TRUE(WithDialog<TThreeshapeCfgForm>(Form, "Ext3ShapeCfgBtn", [&](TThreeshapeCfgForm& Account) {
            EXPECT_EQ("host.example", Account.ServerEdit->text().toStdString());
            EXPECT_EQ("", Account.PasswordEdit->text().toStdString());
            Type(Account.PasswordEdit, "typed-again-2");
        }));
    }));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    RestartWithoutMemory();
    const TRovuduzeLinkSettings rovuduze = ReadRovuduzeLinkSettings();
    EXPECT_EQ("host.example", rovuduze.Server);
    EXPECT_EQ("typed-again-1", rovuduze.Password);
    const std::unique_ptr<TCustomIniFile> links = OpenExtensionSettings();
    EXPECT_EQ("typed-again-2",
              DecipherSecretFor(TSettingKeyKind::ThreeShape, links->ReadString("Threeshape", "PasswordEnc", ""),
                                ServiceSecretDestination("host.example", links->ReadInteger("Threeshape", "Port", 5484), "")));
    // Sealed with its server: another database client that points the account elsewhere gets an
    // unreadable password, which is typed again.
    links->WriteString("Rovuduze", "Server", "elsewhere.example");
    links->UpdateFile();
    EXPECT_THROW(ReadRovuduzeLinkSettings(), ESettingStringFormat);
}

}  // namespace
}  // namespace orbenta::window_flow_test
