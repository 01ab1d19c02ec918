// Each settings dialog through the main window's menu on the real database: a value changed on
// every page plus one the settings cannot keep, OK refused with that field shown on its page and
// its text kept, then Cancel: every settings row and every settings file is as it was before.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/ui/WrappingTabs.h"
#include "foundation/settings/O3DbSettingsConnection.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/ObDbDataSet.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

namespace orbenta::window_flow_test {
namespace {

namespace fs = std::filesystem;

class SettingsAllOrNothingTest : public WindowOnDatabaseTest {
protected:
    // The ini text without what a dialog keeps of itself whatever the answer: its place on the
    // screen and the page it was left on. A text that is no ini text stays as it is.
    static std::string KeptSettings(const std::string& Text)
    {
        if (Text.find('[') == std::string::npos) return Text;
        const TMemIniFile ini("", Text);
        TStringList sections;
        ini.ReadSections(sections);
        std::string kept;
        for (int i = 0; i < sections.Count(); ++i) {
            const std::string section = sections.Strings(i);
            if (section == "WindowPositions" || section == "WindowStates") continue;
            TStringList values;
            ini.ReadSectionValues(section, values);
            for (int k = 0; k < values.Count(); ++k) {
                const std::string line = values.Strings(k);
                const std::string key = line.substr(0, line.find('='));
                if (key.starts_with("Last") && key.ends_with("Tab")) continue;
                kept += "[" + section + "] " + line + "\n";
            }
        }
        return kept;
    }
    // Every settings row of the database in every scope, and every ini file of the test's folders.
    std::map<std::string, std::string> SettingsDump()
    {
        std::map<std::string, std::string> dump;
        const IntfPtr<IO3DbSettingsConnection> rows = window->Controller()->GetInterface<IO3DbSettingsConnection>();
        EXPECT_TRUE(rows);
        if (!rows) return dump;
        std::vector<TDbSettingsNameGroup> names;
        {
            IntfPtr<IObDbDataSet> found;
            rows->GetAllSettings(found);
            for (; !found->Eof(); found->Next()) found->ReadCurrent(names.emplace_back());
        }
        for (const TDbSettingsNameGroup& name : names) {
            if (name.GroupIDIsNull) {
                std::string value;
                rows->GetGlobalSetting(name.Name, value);
                dump["row " + name.Name] = value;
                continue;
            }
            IntfPtr<IObDbDataSet> values;
            rows->GetSettingInAllScopes(name.Name, name.GroupID, values);
            for (; !values->Eof(); values->Next()) {
                TDbSettingsScopeValue value;
                values->ReadCurrent(value);
                dump["row " + std::to_string(name.GroupID) + "/" + name.Name + " " + value.LocationID + "|" +
                     value.ComputerName + "|" + value.ClientName + "|" + value.UserName] = KeptSettings(value.Value);
            }
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(temp.Path()))
            if (entry.is_regular_file() && entry.path().extension() == ".ini")
                dump["file " + entry.path().string()] =
                    KeptSettings(testing_support::ReadWholeFile(entry.path().string()));
        return dump;
    }
    template <class T>
    static T& Child(QWidget& Form, const char* Name)
    {
        T* child = Form.findChild<T*>(Name);
        if (child == nullptr) throw std::runtime_error(std::string("no control ") + Name);
        return *child;
    }
    static void Toggle(QWidget& Form, const char* Name)
    {
        QAbstractButton& box = Child<QAbstractButton>(Form, Name);
        box.setChecked(!box.isChecked());
    }
    // Opens the dialog of the menu item Command, lets Edit change its pages and return the field
    // it filled with a value that cannot be kept, presses OK: the dialog stays open with the
    // field's text, on the field's page, and says why. Then Cancel, and everything is as before.
    // Kept: what the program's records must still hold after it all.
    void RefusedOkStoresNothing(const char* Command, const char* OkButton,
                                const std::function<QWidget*(QDialog&)>& Edit, const std::string& Why,
                                const std::function<void()>& Kept)
    {
        StartWindow();
        // Opened and cancelled once: what a dialog keeps of itself on its first opening (its place,
        // the address book's default entry) is there before the dump.
        ASSERT_TRUE(WithModalForm<QDialog>([&] { Item(Command)->trigger(); }, [](QDialog&) {}, "CancelBtn"));
        const std::map<std::string, std::string> before = SettingsDump();
        boxes.clear();
        const bool shown = WithModalForm<QDialog>(
            [&] { Item(Command)->trigger(); },
            [&](QDialog& Form) {
                QWidget* refused = Edit(Form);
                ASSERT_NE(nullptr, refused);
                const QString typed = qobject_cast<QLineEdit*>(refused) ? qobject_cast<QLineEdit*>(refused)->text()
                                                                       : QString();
                Child<QPushButton>(Form, OkButton).click();
                QApplication::processEvents();
                EXPECT_TRUE(Form.isVisible()) << "a refused OK leaves the dialog open";
                ASSERT_FALSE(boxes.empty()) << "the refusal is told";
                EXPECT_NE(std::string::npos, boxes.back().find(Why)) << boxes.back();
                EXPECT_TRUE(refused->isVisibleTo(&Form)) << "the refused field's page is shown";
                if (auto* line = qobject_cast<QLineEdit*>(refused)) {
                    EXPECT_EQ(typed.toStdString(), line->text().toStdString()) << "the typed text stays";
                }
            },
            "CancelBtn");
        ASSERT_TRUE(shown);
        const std::map<std::string, std::string> after = SettingsDump();
        EXPECT_EQ(before, after);
        Kept();
    }
};

TEST_F(SettingsAllOrNothingTest, ApplicationSettings)
{
    RefusedOkStoresNothing(
        "CfgAppSettingsItem", "OKBtn",
        [](QDialog& Form) -> QWidget* {
            Child<QComboBox>(Form, "DefToothNumberingCb").setCurrentIndex(1);
            Toggle(Form, "DisplayDentistNameCk");
            Child<QLineEdit>(Form, "CaptionLabelEdit").setText("Room A");
            Child<QSlider>(Form, "HistoStretchCorrTb").setValue(20);
            Child<QRadioButton>(Form, "AutoHistVersion2Rb").setChecked(true);
            Child<QSlider>(Form, "SFilterAmTb").setValue(1000);
            Toggle(Form, "soundenabledck");
            Child<QLineEdit>(Form, "StartupSoundEdit").setText("/srv/sounds/Start.wav");
            QLineEdit& root = Child<QLineEdit>(Form, "ImageImportRootEdit");
            root.setText("x ");
            Child<QTabWidget>(Form, "PageControl").setCurrentIndex(0);
            return &root;
        },
        "a value cannot start or end with a blank", [] {
            EXPECT_EQ(0, GdSettings->DefToothNumberMode);
            EXPECT_FALSE(GdSettings->StartupSound == "/srv/sounds/Start.wav");
        });
}

TEST_F(SettingsAllOrNothingTest, DatabaseSettings)
{
    RefusedOkStoresNothing(
        "CfgDbSettingsItem", "OkBtn",
        [](QDialog& Form) -> QWidget* {
            // The practice-wide storage configuration would change too.
            Child<QLineEdit>(Form, "LocksPathSqlEdit").setText("/srv/locks");
            Toggle(Form, "AutoCreatePatIdCk");
            Child<QLineEdit>(Form, "SyncSendRemoteEdit").setText("/srv/sync.txt");
            Child<QLineEdit>(Form, "ReplicationHostEdit").setText("replica");
            QLineEdit& name = Child<QLineEdit>(Form, "WorkstationNameEdit");
            name.setText("desk 1 ");
            Child<QTabWidget>(Form, "PageControl").setCurrentIndex(0);
            return &name;
        },
        "a value cannot start or end with a blank", [] {
            EXPECT_NE("/srv/sync.txt", GdSettings->SynchFilepathWrite);
            EXPECT_EQ("", GdSettings->ReplicationHost);
        });
}

TEST_F(SettingsAllOrNothingTest, CommunicationSettings)
{
    RefusedOkStoresNothing(
        "CfgComSettingsItem", "OkBtn",
        [](QDialog& Form) -> QWidget* {
            // The proxy is common to all computers.
            Child<QLineEdit>(Form, "edtProxyServer").setText("proxy.local");
            Child<QLineEdit>(Form, "edtProxyPort").setText("3128");
            Toggle(Form, "ExtExquiseMailCk");
            QLineEdit& name = Child<QLineEdit>(Form, "displaynameedit");
            name.setText(" Anna");
            Child<QTabWidget>(Form, "OptionsNb").setCurrentIndex(Child<QTabWidget>(Form, "OptionsNb").count() - 1);
            return &name;
        },
        "a value cannot start or end with a blank",
        [] { EXPECT_NE("proxy.local", GdCommonSettings->OnlineSettings.ProxyServer); });
}

TEST_F(SettingsAllOrNothingTest, ExternalProgramsSettings)
{
    RefusedOkStoresNothing(
        "CfgExtSettingsItem", "OKBtn",
        [](QDialog& Form) -> QWidget* {
            Child<QLineEdit>(Form, "painttemppathedit").setText("/srv/paint");
            Child<QComboBox>(Form, "BackButtonBehaviourCb").setCurrentIndex(2);
            QLineEdit& switches = Child<QLineEdit>(Form, "paintappswitchesedit");
            switches.setText("-open ");
            Child<QTabWidget>(Form, "OptionsNb").setCurrentIndex(0);
            return &switches;
        },
        "a value cannot start or end with a blank", [] {
            EXPECT_NE("/srv/paint", GdSettings->PaintTempPath);
            EXPECT_NE(TBackButtonBehaviour::bbbMinimize, GdSettings->BackButtonBehaviour);
        });
}

TEST_F(SettingsAllOrNothingTest, DeviceSettingsRefuseAnEnabledHotKeyWithoutAKey)
{
    RefusedOkStoresNothing(
        "CfgDevSettingsItem", "OKBtn",
        [](QDialog& Form) -> QWidget* {
            Toggle(Form, "DisableDigitalXrayCk");
            Toggle(Form, "PrintPatientNotesCk");
            Toggle(Form, "AutoImportEnabledCk");
            Child<QCheckBox>(Form, "WaitingRoomEnableGhCk").setChecked(true);
            QLineEdit& hotkey = Child<QLineEdit>(Form, "WaitingRoomGhEdit");
            hotkey.clear();
            dynamic_cast<TWrappingTabs&>(Child<QWidget>(Form, "OptionsNb")).setCurrentIndex(0);
            return &hotkey;
        },
        "hotkey is enabled but has no key", [] {
            EXPECT_FALSE(GdSettings->DisableDigitalXray);
            EXPECT_FALSE(GdSettings->WaitingRoomGHEnabled);
        });
}

// Every page name of each settings dialog shows whole on its row, with no arrows to reach the
// rest, unless the row is wider than the screen leaves room for: then the arrows reach it. A
// picture of each dialog goes to the tests' output folder (screenshots/ in the folder the tests
// run in) for the eye.
TEST_F(SettingsAllOrNothingTest, EveryPageNameShowsWhole)
{
    StartWindow();
    const fs::path pictures = fs::current_path() / "screenshots";
    fs::create_directories(pictures);
    for (const char* command :
         {"CfgAppSettingsItem", "CfgDbSettingsItem", "CfgComSettingsItem", "CfgExtSettingsItem", "CfgDevSettingsItem"}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(WithModalForm<QDialog>(
            [&] { Item(command)->trigger(); },
            [&](QDialog& Form) {
                QApplication::processEvents();
                for (QTabWidget* pages : Form.findChildren<QTabWidget*>()) {
                    if (!pages->isVisibleTo(&Form)) continue;
                    QTabBar* row = pages->tabBar();
                    const bool tooWide = row->sizeHint().width() > pages->screen()->availableGeometry().width() * 9 / 10;
                    EXPECT_EQ(tooWide, pages->usesScrollButtons()) << pages->objectName().toStdString();
                    if (tooWide) continue;
                    for (int i = 0; i < row->count(); ++i) {
                        if (!row->isTabVisible(i)) continue;
                        const QString name = row->tabText(i).remove('&');
                        EXPECT_LE(row->tabRect(i).right(), row->width()) << name.toStdString() << " lies beyond the row";
                        EXPECT_GE(row->tabRect(i).width(), row->fontMetrics().horizontalAdvance(name))
                            << name.toStdString() << " is cut";
                    }
                }
                Form.grab().save(QString::fromStdString((pictures / (std::string(command) + ".png")).string()));
            },
            "CancelBtn"));
    }
}

}  // namespace
}  // namespace orbenta::window_flow_test
