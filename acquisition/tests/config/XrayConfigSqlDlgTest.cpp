// The hardware configuration dialog driven as a user drives it (offscreen), on a private Firebird
// server with the test module MxProbe: unsaved edits asked for when the page changes and when
// the dialog closes, a new device connection of a chosen type with a combination of its own,
// the module's device dialog, slot choices limited to the combination's module and location,
// the auto-connect boxes, deletions that empty a combination, and the location filter. Rows are
// read back with isql-fb.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/config/ui/AddDeviceConnectionForm.h"
#include "platform/ui/tests/CutTexts.h"
#include "acquisition/config/ui/AssignmentsFrame.h"
#include "acquisition/config/ui/DeviceButtonSetsFrame.h"
#include "acquisition/config/ui/SelectStringForm.h"
#include "acquisition/interfaces/tests/MxStubs.h"
#include "acquisition/config/ui/DeviceCombinationsFrame.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "acquisition/config/ui/XrayConfigSqlDlg.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/tests/config/MxConfigServerTest.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/system/SessionData.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/lang/HvxLang.h"
#include "model/storage_api/ObMemIniFile.h"
#include "platform/rtl/Format.h"

namespace orbenta {
namespace {

using TCategory = TXrayDeviceCategory;

// A device with a configuration dialog of its own, which the user confirms, and the address of
// the physical device it reaches.
class TAddressedDevice : public MxTest::TStubDeviceInstance<TAddressedDevice, IXrayDeviceInstance,
                                                            IXrayDeviceInstanceConfig, IXrayDeviceIdentifier> {
public:
    std::string GetInstanceID() override { return ID; }
    // Returning true stands for the user's OK, so the caller takes over the changed configuration.
    // The counter lets a test tell one showing from none or several.
    bool ShowInstanceConfig() override
    {
        ++Shown;
        return true;
    }
    // This identifier is not part of what SaveConfigToIni writes. The connection can get it only
    // by asking the device.
    std::string GetDeviceIdentifier() override { return "10.0.0.7"; }

    // Filled by the module from the loaded configuration; until then it is empty.
    std::string ID;
    int Shown = 0;
};

// The module of that device, under the test module's name: it keeps the configuration it is
// given and gives it back as its dialog changed it.
class TAddressedModule : public MxTest::TStubModule<TAddressedModule, IXRayModule> {
public:
    // AddConnection stores its rows under the same name, which is how a connection leads to this
    // module.
    std::string GetModuleName() override { return "MxProbe"; }
    // Copies the configuration key by key, then takes over the ID of instance 0, so that
    // GetDeviceInstanceByID can find the device afterwards. A load must therefore come before the
    // lookup.
    void LoadConfigFromIni(TCustomIniFile& Ini, bool, bool, IInformConfig*) override
    {
        // Without the clearing, keys of an earlier load would survive and be given back by
        // SaveConfigToIni.
        Given.Clear();
        TStringList sections, keys;
        Ini.ReadSections(sections);
        for (int i = 0; i < sections.Count(); ++i) {
            Ini.ReadSection(sections[i], keys);
            for (int k = 0; k < keys.Count(); ++k)
                Given.WriteString(sections[i], keys[k], Ini.ReadString(sections[i], keys[k], ""));
        }
        // Instance sections are named by the module and a number from zero. Only "MxProbe;0" is
        // read, since the stub has a single device; a configuration without it leaves the ID
        // empty.
        Device->ID = Given.ReadString("MxProbe;0", "InstanceID", "");
    }
    // An ID other than the loaded one gives null. The returned pointer shares the device with the
    // module, so the Shown counter the tests read is the one the dialog raised.
    IntfPtr<IXrayDeviceInstance> GetDeviceInstanceByID(const std::string& ID) override
    {
        return ID == Device->ID ? IntfPtr<IXrayDeviceInstance>(Device.get()) : nullptr;
    }
    void SaveConfigToIni(TCustomIniFile& Ini, bool) override
    {
        // The copy comes first so that the two values after it win. A given "Description=Chair"
        // leaves as "Front desk sensor", while keys such as Script pass through unchanged.
        Given.CopyTo(Ini);
        Ini.WriteString("MxProbe;0", "Description", "Front desk sensor");
        Ini.WriteString("MxProbe;0", "Port", "7");
    }

    // Kept apart from what is saved, so a test can read exactly what the dialog handed over.
    TObMemIniFile Given;
    IntfPtr<TAddressedDevice> Device{new TAddressedDevice};
};

// Puts the module manager and the dialog on top of the server fixture. Tests first add rows
// through the store, then call Open, then work the widgets and compare the page state with the
// rows the server returns.
class XrayConfigSqlDlgTest : public testing_support::MxConfigServerTest {
protected:
    // Prepares the location names and the module folder before the manager is made; the dialog
    // itself is left to Open, since each test stores its own rows first.
    void SetUp() override
    {
        MxConfigServerTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function. Without
        // this check the lines below would go on with a fixture that was not set up.
        if (IsSkipped() || HasFatalFailure()) return;
        // A line holds an ID and, after the semicolon, the text shown for it: R2 appears as "X-ray
        // room 2", while R3 has no text and appears as its ID. The temporary stream closes at the
        // end of the statement, so the file is complete before anything reads it.
        std::ofstream(folder_.PathOf("ObLocations.txt")) << "R2;X-ray room 2\nR3\n";
        // Set before the manager is made, which gets a pointer to these settings.
        settings_.MxDriverPath = folder_.PathOf("lib");
        manager_ = std::make_unique<TMxXRayModuleManager>(&settings_);
    }
    // Runs after a skipped SetUp too, hence the null check. The order matters: the dialog holds a
    // reference to the manager, so it goes first, and the modules are shut down while their
    // manager still exists.
    void TearDown() override
    {
        dialog_.reset();
        if (manager_) manager_->ShutdownXrayModules();
        manager_.reset();
        MxConfigServerTest::TearDown();
    }

    // Writes straight to the store, so call it before Open for the dialog to list the row. An
    // empty Location means the connection is unassigned.
    int32_t AddConnection(const std::string& DeviceID, const std::string& Location, const std::string& Description)
    {
        TDbDeviceConnection connection;
        connection.ModuleName = "MxProbe";
        connection.DeviceID = DeviceID;
        connection.Description = Description;
        connection.SetLocationID(Location);
        // The stored settings carry a script line and an empty identifier. The Configure test
        // relies on both being replaced later by other values.
        connection.SetSettings("[Settings]\r\nScript=state:2\r\nDeviceIdentifier=\r\n");
        store_->InsertDeviceConnection(connection);
        // Read only after the insert, which fills in the ID.
        return connection.ConnectionID();
    }
    // Inform holds lines of category and connection ID, the intra-oral ones with a slot number:
    // "dtIntraOral0=5\r\n" puts connection 5 into the first intra-oral slot. An empty text makes a
    // combination without connections.
    int32_t AddCombination(const std::string& Inform)
    {
        TDbDeviceCombination combination;
        combination.ModuleName = "MxProbe";
        combination.Settings = "[inform]\r\n" + Inform;
        store_->InsertDeviceCombination(combination);
        return combination.CombinationID;
    }
    // Shows the dialog without a modal loop, so the call returns and the test can go on working
    // its widgets. The defaults leave out the directory, the help and the session; a test passes
    // only what it checks.
    void Open(TBindingDirectory Directory = {}, std::function<void(int32_t)> ShowHelp = {},
              ISessionData* Session = nullptr)
    {
        // The sources hold a reference to the manager, so the dialog must not outlive it.
        dialog_ = std::make_unique<TXrayConfigSqlDlg>(
            TXrayConfigSqlSources{store_, cache_, *manager_, folder_.Path(), nullptr, std::move(Directory),
                                  std::move(ShowHelp), {}, nullptr, Session},
            nullptr);
        dialog_->show();
    }
    // Adds a connection of the panoramic probe through the page's New, as the user does.
    void AddPanConnection()
    {
        // The timer is set before the click because the click does not return until the modal form
        // closes. The form's own event loop then runs this function, which fills the form in and
        // ends it.
        QTimer::singleShot(0, [] {
            auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, form);
            // The filter text has to leave a single type, which is then chosen by itself;
            // otherwise OK would have no choice to take.
            form->findChild<QLineEdit*>("FilterEdit")->setText("PANORAMIC");
            form->findChild<QPushButton*>("OKBtn")->click();
        });
        dialog_->Connections->NewBtn->click();
    }
    // Zero stands for a button without a combination, and a shorter initializer is padded with
    // zeros: {a} is the same as {a, 0, 0, 0}.
    int32_t AddButtonSet(const std::array<int32_t, 4>& Combinations, const std::string& Description = {})
    {
        TDbButtonSet set;
        set.Description = Description;
        for (size_t i = 0; i < Combinations.size(); ++i) set.Buttons[i] = Combinations[i];
        store_->InsertButtonSet(set);
        // As with the other records, the insert has to run before the ID can be read.
        return set.ButtonSetID;
    }
    // A binding as another workstation's dialog stored it (its location is its toolbar's).
    int32_t AddBinding(int32_t ButtonSetID, const std::string& Location, const std::string& Computer,
                       const std::string& User = {}, const std::string& Group = {})
    {
        // The location is stored just as given, even when it differs from the toolbar's; one test
        // depends on such a row. IDs and names get the same text, and an empty argument leaves
        // that scope open.
        TDbAssignment binding;
        binding.ButtonSetID = ButtonSetID;
        binding.LocationID = Location;
        binding.ComputerID = binding.ComputerName = Computer;
        binding.UserID = binding.UserName = User;
        binding.GroupID = binding.GroupName = Group;
        store_->InsertAssignment(binding);
        return binding.AssignmentID;
    }
    // Goes through key events because a line edit emits textEdited only for input by the user.
    // Setting the text from code would emit textChanged alone.
    static void Type(QLineEdit& Edit, const std::string& Text)
    {
        Edit.clear();
        QTest::keyClicks(&Edit, QString::fromStdString(Text));
    }
    // Makes the node of the record with this text in Column current, as a click does.
    static bool Pick(TConfigListFrame& Frame, int Column, const std::string& Text)
    {
        // Compares the whole cell text and looks at top-level nodes only. Of several equal texts
        // the first in display order is taken, so tests give their records distinct texts.
        const QList<QTreeWidgetItem*> found =
            Frame.List->findItems(QString::fromStdString(Text), Qt::MatchExactly, Column);
        // The result is returned rather than asserted here, so that a missing node is reported at
        // the test's own line.
        if (found.isEmpty()) return false;
        Frame.List->setCurrentItem(found.front());
        return true;
    }
    // The user's choice of the entry with this text after the combo dropped down.
    static bool Choose(TDropDownCombo& Combo, const std::string& Text)
    {
        // The list is dropped down first because its entries depend on the current state of the
        // record; searching before that could miss an entry or find an outdated one.
        Combo.showPopup();
        const int index = Combo.findText(QString::fromStdString(Text));
        Combo.hidePopup();
        // An entry that is not offered is a failed choice, and the combo keeps its value. The
        // empty text is a valid choice and clears the slot or button.
        if (index < 0) return false;
        Combo.setCurrentIndex(index);
        // Qt emits activated only for a choice by the user, not for setCurrentIndex, so it is
        // emitted by hand.
        emit Combo.activated(index);
        return true;
    }
    // Drops the list down for the same reason as Choose, but selects nothing, so the record is
    // left unedited.
    static std::vector<std::string> Entries(TDropDownCombo& Combo)
    {
        Combo.showPopup();
        std::vector<std::string> entries;
        for (int i = 0; i < Combo.count(); ++i) entries.push_back(Combo.itemText(i).toStdString());
        Combo.hidePopup();
        return entries;
    }
    // Gives the texts in display order, so the same helper serves to check sorting and filtering.
    static std::vector<std::string> Column(const TConfigListFrame& Frame, int Column)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < Frame.List->topLevelItemCount(); ++i)
            texts.push_back(Frame.List->topLevelItem(i)->text(Column).toStdString());
        return texts;
    }
    // Intra-oral rows are numbered from 0. Categories with a single row, such as dtPan and dtCeph,
    // have slot -1. The dialog must be open.
    TDeviceCombinationsFrame::TSlotRow& Row(TCategory Category, int32_t Slot)
    {
        for (auto& row : dialog_->Combinations->Rows)
            if (row.Category == Category && row.Slot == Slot) return row;
        // An exception ends the test at once; there is no row a reference could be returned to.
        throw std::logic_error("no such row");
    }

    // Declared before the manager, which points to it, so that it is destroyed after the manager.
    TProgramSettings settings_;
    std::unique_ptr<TMxXRayModuleManager> manager_;
    std::unique_ptr<TXrayConfigSqlDlg> dialog_;
};

// An unsaved edit is asked for once when the page changes and once when the dialog closes:
// Cancel keeps the page and the edit, No drops it, Yes stores it.
TEST_F(XrayConfigSqlDlgTest, UnsavedEditsAreAskedForOnPageChangeAndClose)
{
    // Stored without a location, so choosing one below is a real change.
    const int32_t id = AddConnection("PROBE", "", "Chair");
    Open();
    TDeviceConnectionsFrame& page = *dialog_->Connections;
    ASSERT_TRUE(Pick(page, 2, "Chair"));
    // Chosen by the shown text; what the record keeps is the location ID.
    ASSERT_TRUE(Choose(*page.LocationComboBox, "X-ray room 2"));
    EXPECT_EQ(TConfigListFrame::esChanged, page.EditState());
    EXPECT_TRUE(page.SaveBtn->isEnabled());

    // Answers the message boxes from here on and records their texts, so no box waits for a user.
    TMessageBoxRecorder boxes(mrCancel);
    // The call returns with the refusal already carried out: the index is back on page 0.
    dialog_->Pages->setCurrentIndex(1);
    EXPECT_EQ(0, dialog_->Pages->currentIndex()) << "Cancel keeps the page";
    EXPECT_EQ(TConfigListFrame::esChanged, page.EditState());
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("'Chair' is modified, save?", boxes.Boxes()[0].Text);

    // Closing asks through the same kind of box. The count is now 2: one for the page change, one
    // for this attempt.
    dialog_->reject();
    EXPECT_TRUE(dialog_->isVisible()) << "Cancel keeps the dialog open";
    EXPECT_EQ(2u, boxes.Count());

    // Only the answer changes; the recorder keeps the boxes it has already counted.
    boxes.SetAnswer(mrNo);
    dialog_->Pages->setCurrentIndex(1);
    EXPECT_EQ(1, dialog_->Pages->currentIndex());
    // After No the record is still selected, but its edit copy again equals the stored one, here
    // with an empty location.
    EXPECT_EQ(TConfigListFrame::esSelected, page.EditState());
    EXPECT_EQ("", page.EditCopy().LocationID()) << "No drops the edit";
    // The brackets keep an empty value visible as "[]". The coalesce is needed because joining
    // text with null gives null in SQL.
    const std::string stored = "select '[' || coalesce(LOCATIONID, '') || ']' from MXDEVICECONNECTION where CONNECTIONID = " +
                               std::to_string(id) + ";";
    EXPECT_EQ(std::vector<std::string>{"[]"}, ServerSql(stored));

    // The connection is still the selected one on this page, so the next choice edits the same
    // record.
    dialog_->Pages->setCurrentIndex(0);
    ASSERT_TRUE(Choose(*page.LocationComboBox, "R3"));
    // With Yes the edit has to be stored before the dialog closes. Only the database can show it
    // afterwards: "[]" has become "[R3]".
    boxes.SetAnswer(mrYes);
    dialog_->reject();
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(std::vector<std::string>{"[R3]"}, ServerSql(stored));
}

// A new connection is of the type chosen in the type list (a filter that leaves one type
// chooses it); it gets a combination of its own. Its device dialog is the module's: the module
// gets the one device instance to show, and a dialog that is not confirmed changes nothing.
TEST_F(XrayConfigSqlDlgTest, ANewConnectionOfTheChosenTypeGetsItsOwnCombination)
{
    Open();
    TDeviceConnectionsFrame& page = *dialog_->Connections;
    // Collected inside the form and checked after it has closed, when a failure can no longer
    // leave the modal form open.
    std::vector<std::string> offered;
    // Queued before the click on New, which blocks until this function has closed the form.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, form);
        auto* filter = form->findChild<QLineEdit*>("FilterEdit");
        auto* tree = form->findChild<QTreeWidget*>("Tree");
        filter->setText("PANORAMIC");
        // The types are the children of the top-level nodes. Hidden children would be counted too,
        // so the check below holds only if the filter takes the other types out of the tree.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
                offered.push_back(tree->topLevelItem(i)->child(j)->text(0).toStdString());
        form->findChild<QPushButton*>("OKBtn")->click();
    });
    page.NewBtn->click();
    // The expected text comes from the cache, so the test does not repeat the module's own
    // description.
    const TMxDriverInfo& pan = *cache_.FindModule("MxProbe")->FindDriver("PROBEPAN");
    EXPECT_EQ(std::vector<std::string>{pan.Description}, offered);
    ASSERT_EQ(1u, page.AllConnections().size());
    const TCfgDeviceConnection& added = *page.AllConnections()[0];
    EXPECT_EQ("PROBEPAN", added.DeviceID);
    EXPECT_EQ(&added, page.Selected());
    const std::string id = std::to_string(added.ConnectionID());
    // Columns are joined by a bar; the trailing one shows that the new connection has an empty
    // description.
    EXPECT_EQ(std::vector<std::string>{"MxProbe|PROBEPAN|"},
              ServerSql("select MODULENAME, DEVICEID, DESCRIPTION from MXDEVICECONNECTION;"));
    // The one panoramic connection fills three slots, one for each category listed here, all in
    // the same combination.
    EXPECT_EQ((std::vector<std::string>{"dtCeph|" + id, "dtPan|" + id, "dtTmj|" + id}),
              ServerSql("select MODALITY, CONNECTIONID from MXCOMBINATIONCONNECTION order by MODALITY;"));
    EXPECT_EQ(1u, dialog_->Combinations->AllCombinations().size());

    // A copy of the settings text, to compare with after the cancelled dialog.
    const std::string before = added.Settings();
    // The module's own device dialog opens; the user cancels it.
    bool dialogShown = false;
    // The flag is needed because a dialog that never opened would leave the connection unchanged
    // as well.
    QTimer::singleShot(0, [&] {
        auto* deviceDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, deviceDialog);
        dialogShown = true;
        deviceDialog->reject();
    });
    page.ConfigureBtn->click();
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(TConfigListFrame::esSelected, page.EditState()) << "a cancelled dialog changes nothing";
    EXPECT_EQ(before, page.EditCopy().Settings());
    // Saving the module's configuration shows what Configure loaded into it: a count of one, and
    // instance 0 carrying the connection's ID and device type.
    const IntfPtr<IXRayModule> module = manager_->FindModuleByName("MxProbe");
    ASSERT_TRUE(module);
    TObMemIniFile shown;
    module->SaveConfigToIni(shown, true);
    EXPECT_EQ("1", shown.ReadString("MxProbe", "InstanceCount", ""));
    EXPECT_EQ(id, shown.ReadString("MxProbe;0", "InstanceID", ""));
    EXPECT_EQ("PROBEPAN", shown.ReadString("MxProbe;0", "DeviceID", ""));
}

// The first toolbar of a workstation that no binding reaches is offered to it: Yes binds it to the
// computer; once a binding reaches the workstation nothing more is asked.
TEST_F(XrayConfigSqlDlgTest, AFirstToolbarIsOfferedToTheWorkstationWithoutABinding)
{
    TSessionData session;
    // The computer name is what the offer is made for, and what becomes the binding's ComputerID.
    session.SetComputerName("ws1");
    Open({}, {}, &session);
    // Has to exist before the connection is added, because the offer comes up during that click.
    TMessageBoxRecorder boxes(mrYes);
    // The new connection brings its own combination and toolbar, and it is this toolbar that is
    // offered.
    AddPanConnection();
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("The workstation ws1 has no X-ray toolbar yet. Bind the new toolbar to it?", boxes.Boxes()[0].Text);
    ASSERT_EQ(1u, dialog_->Assignments->AllAssignments().size());
    const TCfgAssignment& bound = *dialog_->Assignments->AllAssignments()[0];
    EXPECT_EQ("ws1", bound.ComputerID);
    ASSERT_NE(nullptr, bound.GetButtonSet());
    // The row on the server must name the same toolbar as the binding held by the dialog.
    EXPECT_EQ((std::vector<std::string>{"ws1|" + std::to_string(bound.GetButtonSet()->ButtonSetID)}),
              ServerSql("select COMPUTERID, BUTTONSETID from MXASSIGNMENT;"));

    // A second toolbar comes into being, but the count of boxes stays at 1 and no second binding
    // is made.
    AddPanConnection();
    EXPECT_EQ(1u, boxes.Count()) << "the workstation has its binding now";
    EXPECT_EQ(1u, dialog_->Assignments->AllAssignments().size());
}

// Every page of the dialog as it opens, and the dialog that adds a connection, show their texts
// whole: the bindings' column headings and the new connection's title included.
TEST_F(XrayConfigSqlDlgTest, EveryPageAndTheNewConnectionDialogShowTheirTextsWhole)
{
    // Built from the inside out: an empty combination, a toolbar with it on the first button, and
    // a binding of that toolbar. This gives the later pages a row to show.
    AddBinding(AddButtonSet({AddCombination("")}, "Chair toolbar"), "R2", "ws1", "anna");
    Open();
    for (int page = 0; page < dialog_->Pages->count(); ++page) {
        dialog_->Pages->setCurrentIndex(page);
        // Pending layout and paint events have to run first, or the texts would be measured at
        // outdated sizes.
        QApplication::processEvents();
        EXPECT_EQ(std::vector<std::string>{}, orbenta::testing::CutTexts(*dialog_)) << "page " << page;
    }
    dialog_->Pages->setCurrentIndex(0);
    // Starts with an entry so that the check at the end fails if the dialog never opened.
    std::vector<std::string> newConnectionCut{"not shown"};
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, form);
        QApplication::processEvents();
        newConnectionCut = orbenta::testing::CutTexts(*form);
        // Closes the form without adding a connection and lets the blocked click return.
        form->reject();
    });
    dialog_->Connections->NewBtn->click();
    EXPECT_EQ(std::vector<std::string>{}, newConnectionCut);
}

// Configure hands the module the one device instance of the connection (from the stored
// settings while nothing is changed); the confirmed dialog's configuration becomes the
// connection's settings with the device's identifier, stored by Save.
TEST_F(XrayConfigSqlDlgTest, ConfigureStoresWhatTheDevicesOwnDialogMade)
{
    const int32_t id = AddConnection("PROBE", "R2", "Chair");
    // The test keeps its own pointer beside the manager's, to read the stub's records after the
    // dialog has used it.
    const IntfPtr<TAddressedModule> module(new TAddressedModule);
    // Added before Configure is clicked, so that the manager finds this stub for the connection's
    // module.
    manager_->AddModule(IntfPtr<IXRayModule>(module.get()));
    Open();
    TDeviceConnectionsFrame& page = *dialog_->Connections;
    ASSERT_TRUE(Pick(page, 2, "Chair"));
    // Changes the row behind the open dialog's back. The value "stored" expected below, in place
    // of "state:2", shows that Configure reads the settings from the database and not from what
    // the dialog loaded.
    ServerExec("update MXDEVICECONNECTION set SETTINGS = '[Settings]' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
               "'Script=stored' where CONNECTIONID = " + std::to_string(id) + ";");
    page.ConfigureBtn->click();
    EXPECT_EQ(1, module->Device->Shown);
    const std::string instance = "MxProbe;0";
    // The stored keys come first, moved from the section "Settings" into the instance section. The
    // keys that describe the connection follow, the location as its text and not as its ID.
    EXPECT_EQ((std::vector<std::string>{"Script=stored", "InstanceID=" + std::to_string(id), "DeviceID=PROBE",
                                        "Description=Chair", "LocationDescription=X-ray room 2"}),
              [&] {
                  TStringList lines;
                  module->Given.ReadSectionValues(instance, lines);
                  return testing_support::Lines(lines);
              }());
    EXPECT_EQ("1", module->Given.ReadString("MxProbe", "InstanceCount", ""));
    // The confirmed dialog has only edited the copy; nothing is stored until Save.
    EXPECT_EQ(TConfigListFrame::esChanged, page.EditState());
    EXPECT_EQ("Front desk sensor", page.EditCopy().Description);
    // This comes from the device instance, since the configuration the module saves has no
    // identifier.
    EXPECT_EQ("10.0.0.7", page.EditCopy().GetDeviceIdentifier());

    page.SaveBtn->click();
    // The settings span several lines, while the result is read line by line, so each line break
    // is turned into a slash and back again below. This works because no value here contains a
    // slash.
    const std::vector<std::string> stored =
        ServerSql("select DESCRIPTION, REPLACE(SETTINGS, ASCII_CHAR(13) || ASCII_CHAR(10), '/') from MXDEVICECONNECTION;");
    ASSERT_EQ(1u, stored.size());
    // Only the first bar separates the two columns; everything after it belongs to the settings.
    EXPECT_EQ("Front desk sensor", stored[0].substr(0, stored[0].find('|')));
    TObMemIniFile settings;
    std::string text = stored[0].substr(stored[0].find('|') + 1);
    std::replace(text.begin(), text.end(), '/', '\n');
    settings.SetText(text);
    EXPECT_EQ("10.0.0.7", settings.ReadString("Settings", "DeviceIdentifier", ""));
    EXPECT_EQ("7", settings.ReadString("Settings", "Port", ""));
    EXPECT_EQ(std::to_string(id), settings.ReadString("Settings", "InstanceID", ""));
    // In the stored text the instance section has become "Settings" again, and the instance count,
    // which concerns only the hand-over to the module, is gone.
    EXPECT_FALSE(settings.SectionExists(instance));
    EXPECT_FALSE(settings.ValueExists("MxProbe", "InstanceCount"));
}

// With one occupied slot its choice offers every connection of the category; with two, only
// those of the combination's module and location. A connection of another location starts the
// combination anew. The intra-oral auto-connect boxes allow one at most.
TEST_F(XrayConfigSqlDlgTest, SlotChoicesFollowTheCombinationsModuleAndLocation)
{
    const int32_t sensor = AddConnection("PROBE", "R2", "Sensor R2");
    const int32_t other = AddConnection("PROBE", "R3", "Sensor R3");
    const int32_t pan = AddConnection("PROBEPAN", "R2", "Pan R2");
    AddCombination("dtIntraOral0=" + std::to_string(sensor) + "\r\n");
    Open();
    TDeviceCombinationsFrame& page = *dialog_->Combinations;
    dialog_->Pages->setCurrentIndex(1);
    ASSERT_TRUE(Pick(page, 1, "Sensor R2"));
    // Slot 0 is the only occupied one, so replacing it binds nothing else and both locations are
    // offered. For slot 1 the occupied slot 0 counts, which leaves R2.
    EXPECT_EQ((std::vector<std::string>{"", "Sensor R2", "Sensor R3"}), Entries(*Row(TCategory::dtIntraOral, 0).Combo));
    EXPECT_EQ((std::vector<std::string>{"", "Sensor R2"}), Entries(*Row(TCategory::dtIntraOral, 1).Combo));
    ASSERT_TRUE(Choose(*Row(TCategory::dtPan, -1).Combo, "Pan R2"));
    // Now the panoramic slot is occupied as well, so even slot 0 may no longer move to R3.
    EXPECT_EQ((std::vector<std::string>{"", "Sensor R2"}), Entries(*Row(TCategory::dtIntraOral, 0).Combo));
    // The panoramic device is offered for dtCeph too: one connection can serve several categories.
    EXPECT_EQ((std::vector<std::string>{"", "Pan R2"}), Entries(*Row(TCategory::dtCeph, -1).Combo));

    QCheckBox& third = *Row(TCategory::dtIntraOral, 2).AutoConnect;
    // The box is clicked for a slot that has no connection; the index follows the box, not the
    // occupied slots.
    third.click();
    EXPECT_EQ(2, page.EditCopy().GetCurrentIntraOralIndex());
    EXPECT_FALSE(Row(TCategory::dtIntraOral, 0).AutoConnect->isChecked());
    Row(TCategory::dtIntraOral, 0).AutoConnect->click();
    EXPECT_FALSE(third.isChecked());
    // A second click on the checked box leaves no auto-connect at all, which the index shows as
    // -1.
    Row(TCategory::dtIntraOral, 0).AutoConnect->click();
    EXPECT_EQ(-1, page.EditCopy().GetCurrentIntraOralIndex());
    page.SaveBtn->click();
    const std::string s = std::to_string(sensor), p = std::to_string(pan);
    const std::string rows = "select MODALITY, CONNECTIONID from MXCOMBINATIONCONNECTION order by MODALITY;";
    EXPECT_EQ((std::vector<std::string>{"dtIntraOral0|" + s, "dtPan|" + p}), ServerSql(rows));

    // The panoramic slot has to be cleared first. While two slots are occupied, slot 0 does not
    // offer "Sensor R3", and the next choice would fail.
    ASSERT_TRUE(Choose(*Row(TCategory::dtPan, -1).Combo, ""));
    ASSERT_TRUE(Choose(*Row(TCategory::dtIntraOral, 0).Combo, "Sensor R3"));
    EXPECT_EQ("R3", page.EditCopy().GetLocationID());
    EXPECT_EQ(1u, page.EditCopy().Connections().size()) << "the slots of the other location went";
    EXPECT_EQ("", Row(TCategory::dtPan, -1).Combo->currentText().toStdString());
    page.SaveBtn->click();
    // The saved combination has lost its old rows and keeps just the one for the other sensor.
    EXPECT_EQ(std::vector<std::string>{"dtIntraOral0|" + std::to_string(other)}, ServerSql(rows));
}

// Deleting a connection takes it out of its combinations; a combination left empty is deleted.
TEST_F(XrayConfigSqlDlgTest, DeletingAConnectionDeletesTheCombinationItEmpties)
{
    const int32_t sensor = AddConnection("PROBE", "R2", "Sensor");
    const int32_t pan = AddConnection("PROBEPAN", "R2", "Pan");
    const std::string s = std::to_string(sensor), p = std::to_string(pan);
    // This combination has a second connection and survives the deletion; the next one has only
    // the sensor and does not.
    const int32_t both = AddCombination("dtIntraOral0=" + s + "\r\ndtPan=" + p + "\r\n");
    const int32_t alone = AddCombination("dtIntraOral0=" + s + "\r\n");
    Open();
    TMessageBoxRecorder boxes(mrYes);
    ASSERT_TRUE(Pick(*dialog_->Connections, 2, "Sensor"));
    dialog_->Connections->DeleteBtn->click();
    // at() throws when no box was shown, where an index would read past the end.
    EXPECT_EQ("Delete 'Sensor'?", boxes.Boxes().at(0).Text);
    EXPECT_EQ(std::vector<std::string>{std::to_string(both)}, ServerSql("select COMBINATIONID from MXCOMBINATION;"));
    EXPECT_EQ(std::vector<std::string>{"dtPan|" + p},
              ServerSql("select MODALITY, CONNECTIONID from MXCOMBINATIONCONNECTION;"));
    EXPECT_EQ(std::vector<std::string>{p}, ServerSql("select CONNECTIONID from MXDEVICECONNECTION;"));
    // The dialog's own list has to agree with the server without being opened again. The surviving
    // combination is named by its remaining connection.
    ASSERT_EQ(1u, dialog_->Combinations->AllCombinations().size());
    EXPECT_EQ("Pan", dialog_->Combinations->AllCombinations()[0]->GetDisplayText());
    // With equal IDs the query above could not tell which of the two combinations was left.
    EXPECT_NE(alone, both);
}

// A header click sorts by its column, a second one the other way, the sort column shaded; a
// connection whose driver is not installed is drawn red. Leaving the page with a connection
// selected selects the first combination using it.
TEST_F(XrayConfigSqlDlgTest, ListsSortByTheClickedColumnAndFollowTheSelectionAcrossPages)
{
    // Stored in an order other than the alphabetical one, so an unsorted list cannot pass the
    // first check.
    AddConnection("PROBE", "R2", "b sensor");
    const int32_t used = AddConnection("PROBE", "R2", "a sensor");
    TDbDeviceConnection gone;
    gone.ModuleName = "MxProbe";
    // The module has no driver of this name, which is what makes the connection count as not
    // installed.
    gone.DeviceID = "NOPE";
    gone.Description = "c missing";
    store_->InsertDeviceConnection(gone);
    // Stored before the combination of "a sensor", so merely selecting the first combination in
    // the list would give the wrong one below.
    AddCombination("dtIntraOral0=" + std::to_string(gone.ConnectionID()) + "\r\n");
    AddCombination("dtIntraOral0=" + std::to_string(used) + "\r\n");
    Open();
    TDeviceConnectionsFrame& page = *dialog_->Connections;
    // The signal is emitted directly instead of clicking at a position in the header.
    emit page.List->header()->sectionClicked(2);
    EXPECT_EQ((std::vector<std::string>{"a sensor", "b sensor", "c missing"}), Column(page, 2));
    emit page.List->header()->sectionClicked(2);
    EXPECT_EQ((std::vector<std::string>{"c missing", "b sensor", "a sensor"}), Column(page, 2));
    // The second click has put "c missing" on top, so the row with the missing driver is at index
    // 0.
    QTreeWidgetItem& missing = *page.List->topLevelItem(0);
    EXPECT_EQ(QColor(Qt::red), missing.foreground(1).color());
    EXPECT_EQ(QColor(0xF7, 0xF7, 0xF7), missing.background(2).color());
    // A cell without a brush is drawn as usual, so only the sort column is shaded and only the
    // missing driver's text is coloured.
    EXPECT_EQ(Qt::NoBrush, missing.background(1).style());
    EXPECT_EQ(Qt::NoBrush, page.List->topLevelItem(1)->foreground(1).style());

    ASSERT_TRUE(Pick(page, 2, "a sensor"));
    dialog_->Pages->setCurrentIndex(1);
    ASSERT_NE(nullptr, dialog_->Combinations->Selected());
    // The cast is valid because the selected record of this page is a combination.
    EXPECT_EQ("a sensor", static_cast<TCfgDeviceCombination*>(dialog_->Combinations->Selected())->GetDisplayText());
}

// The box with the unassigned entry shows only what has no location, on every page; a binding's
// location is its toolbar's.
TEST_F(XrayConfigSqlDlgTest, TheLocationFilterShowsTheChosenLocationOnEveryPage)
{
    const int32_t r2 = AddConnection("PROBE", "R2", "In R2");
    const int32_t none = AddConnection("PROBE", "", "Nowhere");
    // Two parallel chains of connection, combination, toolbar and binding, one in R2 and one
    // without a location, so that each page has one row to show and one to hide.
    const int32_t inR2 = AddButtonSet({AddCombination("dtIntraOral0=" + std::to_string(r2) + "\r\n"), 0, 0, 0}, "Set R2");
    const int32_t nowhere =
        AddButtonSet({AddCombination("dtIntraOral0=" + std::to_string(none) + "\r\n"), 0, 0, 0}, "Set nowhere");
    // The bindings page is checked by ID, so the IDs are kept as the text shown in its first
    // column.
    const std::string bindingR2 = std::to_string(AddBinding(inR2, "R2", "PC2"));
    const std::string bindingNowhere = std::to_string(AddBinding(nowhere, "", "PC0"));
    Open();
    // Turning the filter on leaves the box on the unassigned entry, so only the chain without a
    // location remains.
    dialog_->LocationCheckBox->click();
    EXPECT_EQ(std::vector<std::string>{"Nowhere"}, Column(*dialog_->Connections, 2));
    EXPECT_EQ(std::vector<std::string>{"Nowhere"}, Column(*dialog_->Combinations, 1));
    EXPECT_EQ(std::vector<std::string>{"Set nowhere"}, Column(*dialog_->ButtonSets, 2));
    EXPECT_EQ(std::vector<std::string>{bindingNowhere}, Column(*dialog_->Assignments, 0));
    dialog_->LocationCombo->setCurrentIndex(dialog_->LocationCombo->findText("X-ray room 2"));
    // As in Choose, the signal of a user's choice has to be emitted by hand for the filter to
    // follow.
    emit dialog_->LocationCombo->activated(dialog_->LocationCombo->currentIndex());
    EXPECT_EQ(std::vector<std::string>{"In R2"}, Column(*dialog_->Connections, 2));
    EXPECT_EQ(std::vector<std::string>{"In R2"}, Column(*dialog_->Combinations, 1));
    EXPECT_EQ(std::vector<std::string>{"Set R2"}, Column(*dialog_->ButtonSets, 2));
    EXPECT_EQ(std::vector<std::string>{bindingR2}, Column(*dialog_->Assignments, 0));
    // Turning the filter off brings back the rows of both chains.
    dialog_->LocationCheckBox->click();
    EXPECT_EQ(2u, Column(*dialog_->Connections, 2).size());
    EXPECT_EQ(2u, Column(*dialog_->Assignments, 0).size());
}

// A toolbar's buttons offer only combinations of the location its other buttons fix; the list
// names a toolbar without description by its combinations joined with ";"; a toolbar whose
// buttons are all cleared and saved stays.
TEST_F(XrayConfigSqlDlgTest, AToolbarsButtonsShareOneLocation)
{
    const int32_t sensor = AddConnection("PROBE", "R2", "Sensor R2");
    const int32_t other = AddConnection("PROBE", "R3", "Sensor R3");
    const int32_t pan = AddConnection("PROBEPAN", "R2", "Pan R2");
    const int32_t a = AddCombination("dtIntraOral0=" + std::to_string(sensor) + "\r\n");
    const int32_t b = AddCombination("dtPan=" + std::to_string(pan) + "\r\n");
    AddCombination("dtIntraOral0=" + std::to_string(other) + "\r\n");
    // Button 1 holds a combination of R2, which fixes the location for the other three.
    const int32_t set = AddButtonSet({a, 0, 0, 0});
    Open();
    dialog_->Pages->setCurrentIndex(2);
    TDeviceButtonSetsFrame& page = *dialog_->ButtonSets;
    ASSERT_TRUE(Pick(page, 0, "X-ray room 2"));
    // The combination in R3 is missing from the choices. The others are named by their
    // connections.
    EXPECT_EQ((std::vector<std::string>{"", "Sensor R2", "Pan R2"}), Entries(*page.InformComboBoxes[1]));
    ASSERT_TRUE(Choose(*page.InformComboBoxes[1], "Pan R2"));
    EXPECT_EQ(TConfigListFrame::esChanged, page.EditState());
    page.SaveBtn->click();
    // Button indexes are stored from zero, and an empty button has no row: two filled buttons out
    // of four give two rows.
    const std::string items = "select BUTTONINDEX, COMBINATIONID from MXBUTTONSETITEM where BUTTONSETID = " +
                              std::to_string(set) + " order by BUTTONINDEX;";
    EXPECT_EQ((std::vector<std::string>{"0|" + std::to_string(a), "1|" + std::to_string(b)}), ServerSql(items));
    EXPECT_EQ(std::vector<std::string>{"Sensor R2;Pan R2"}, Column(page, 1));
    EXPECT_EQ("Sensor R2;Pan R2", page.EditCopy().GetDisplayName());

    // Typed as by a user; the description goes into the toolbar's own row and leaves the button
    // rows alone.
    Type(*page.DescriptionEdit, "Front desk");
    page.SaveBtn->click();
    EXPECT_EQ(std::vector<std::string>{"Front desk"},
              ServerSql("select DESCRIPTION from MXBUTTONSET where BUTTONSETID = " + std::to_string(set) + ";"));

    ASSERT_TRUE(Choose(*page.InformComboBoxes[0], ""));
    ASSERT_TRUE(Choose(*page.InformComboBoxes[1], ""));
    // The empty entry and all three combinations: with both buttons cleared, nothing fixes a
    // location any more.
    EXPECT_EQ(4u, Entries(*page.InformComboBoxes[0]).size()) << "an empty toolbar takes any location";
    page.SaveBtn->click();
    // No button rows are left, yet the toolbar's row remains. This differs from a deletion of the
    // last combination, which takes the toolbar with it.
    EXPECT_EQ(std::vector<std::string>{}, ServerSql(items));
    EXPECT_EQ(std::vector<std::string>{std::to_string(set)}, ServerSql("select BUTTONSETID from MXBUTTONSET;"));
    EXPECT_EQ(std::vector<std::string>{"(no buttons)"}, Column(page, 1));
}

// A new combination gets a toolbar with it on button 1. Deleting a connection empties its
// combination, which goes, and in turn its toolbar and every binding of that toolbar.
TEST_F(XrayConfigSqlDlgTest, TheCascadeReachesTheToolbarsAndTheirBindings)
{
    const int32_t sensor = AddConnection("PROBE", "R2", "Sensor");
    const int32_t pan = AddConnection("PROBEPAN", "R2", "Pan");
    const int32_t alone = AddCombination("dtIntraOral0=" + std::to_string(sensor) + "\r\n");
    const int32_t kept = AddCombination("dtPan=" + std::to_string(pan) + "\r\n");
    // This toolbar has nothing but the doomed combination, while the next has it on its second
    // button beside one that stays.
    const int32_t emptied = AddButtonSet({alone, 0, 0, 0});
    const int32_t staying = AddButtonSet({kept, alone, 0, 0});
    // One binding by computer and one by user, to show that all bindings of the toolbar go and not
    // just the first.
    AddBinding(emptied, "R2", "PC7");
    AddBinding(emptied, "R2", "", "bob");
    const int32_t other = AddBinding(staying, "R2", "PC8");
    Open();
    TMessageBoxRecorder boxes(mrYes);

    dialog_->Pages->setCurrentIndex(1);
    dialog_->Combinations->NewBtn->click();
    ASSERT_EQ(3u, dialog_->Combinations->AllCombinations().size());
    // The new combination is the last one in the list.
    const int32_t added = dialog_->Combinations->AllCombinations().back()->CombinationID;
    // Leaving out the two known toolbars leaves the one New has made, with the combination on
    // index 0, the first button.
    EXPECT_EQ(std::vector<std::string>{"0|" + std::to_string(added)},
              ServerSql("select i.BUTTONINDEX, i.COMBINATIONID from MXBUTTONSETITEM i where i.BUTTONSETID not in (" +
                        std::to_string(emptied) + ", " + std::to_string(staying) + ");"));

    dialog_->Pages->setCurrentIndex(0);
    ASSERT_TRUE(Pick(*dialog_->Connections, 2, "Sensor"));
    // The deletion works its way down: the sensor goes, then its combination, then the toolbar
    // that held nothing else, then that toolbar's two bindings.
    dialog_->Connections->DeleteBtn->click();
    EXPECT_EQ(std::vector<std::string>{std::to_string(other)}, ServerSql("select ASSIGNMENTID from MXASSIGNMENT;"));
    const std::vector<std::string> sets = ServerSql("select BUTTONSETID from MXBUTTONSET order by BUTTONSETID;");
    // The toolbar made by New is still there, so the test looks for the one ID instead of
    // comparing the whole list.
    EXPECT_EQ(sets.end(), std::find(sets.begin(), sets.end(), std::to_string(emptied)));
    // The surviving toolbar has lost its second button; the first keeps its index.
    EXPECT_EQ(std::vector<std::string>{"0|" + std::to_string(kept)},
              ServerSql("select BUTTONINDEX, COMBINATIONID from MXBUTTONSETITEM where BUTTONSETID = " +
                        std::to_string(staying) + ";"));
    ASSERT_EQ(1u, dialog_->Assignments->AllAssignments().size());
    EXPECT_EQ(other, dialog_->Assignments->AllAssignments()[0]->AssignmentID);
}

// A new binding is stored only by Save. One for the place of an existing binding is refused
// with the existing binding's ID, also when it leaves every scope empty, and the draft stays to
// be changed. Bindings that differ only in their group are both stored.
TEST_F(XrayConfigSqlDlgTest, ABindingForAPlaceAlreadyBoundIsRefusedNamingTheOtherBinding)
{
    const int32_t sensor = AddConnection("PROBE", "R2", "Sensor");
    const int32_t set = AddButtonSet({AddCombination("dtIntraOral0=" + std::to_string(sensor) + "\r\n"), 0, 0, 0});
    // Three occupied places: a computer, no scope at all, and a computer together with group A.
    AddBinding(set, "R2", "PC7");
    AddBinding(set, "R2", "");
    AddBinding(set, "R2", "PC9", "", "CN=A,DC=x");
    TBindingDirectory directory;
    // Stands in for the directory's pick dialog and always yields group B; 0 reports a successful
    // pick.
    directory.Pick = [](const std::string&, std::string& Dn, std::string& Name) {
        Dn = "CN=B,DC=x";
        Name = "B";
        return 0;
    };
    // Takes the one letter after "CN=", so "CN=B,DC=x" is shown as "B".
    directory.DisplayName = [](const std::string& Dn, std::string& Name, std::string&) {
        Name = Dn.substr(3, 1);
        return true;
    };
    Open(directory);
    TAssignmentsFrame& page = *dialog_->Assignments;
    dialog_->Pages->setCurrentIndex(3);
    // The error boxes are the program's error messages.
    const auto errors = [&] { return core.LogsAt(3); };
    const std::string count = "select count(*) from MXASSIGNMENT;";

    struct TCase {
        std::string Computer;
        bool PickGroup;
        std::string Existing;  // which stored bindings the refusal may name; empty: stored
    };
    // The order matters, since stored cases stay for the later ones. The first two are refused.
    // PC9 with group B and PC9 without a group are stored, taking the count from 3 to 5. The last
    // repeats the third and is refused because of it.
    for (const TCase& c : {TCase{"PC7", false, "COMPUTERID = 'PC7'"}, TCase{"", false, "COMPUTERID is null"},
                           TCase{"PC9", true, ""}, TCase{"PC9", false, ""}, TCase{"PC9", true, "COMPUTERID = 'PC9'"}}) {
        SCOPED_TRACE(c.Computer + (c.PickGroup ? " with group B" : ""));
        const size_t before = errors().size();
        const std::string rowsBefore = ServerSql(count).at(0);
        page.NewBtn->click();
        ASSERT_EQ(TConfigListFrame::esNew, page.EditState());
        // The draft is not a stored record yet, so nothing counts as selected.
        EXPECT_EQ(nullptr, page.Selected());
        EXPECT_EQ(rowsBefore, ServerSql(count).at(0)) << "New stores nothing";
        // The toolbar has no description, so it is offered under the name of its combination.
        ASSERT_TRUE(Choose(*page.ToolbarCombo, "Sensor"));
        if (!c.Computer.empty()) Type(*page.ComputerEdit, c.Computer);
        if (c.PickGroup) page.GroupBrowseBtn->click();
        page.SaveBtn->click();
        if (c.Existing.empty()) {
            // Stored without a message: the draft becomes the selected record and there is one row
            // more.
            EXPECT_EQ(before, errors().size());
            EXPECT_EQ(TConfigListFrame::esSelected, page.EditState());
            EXPECT_EQ(std::to_string(std::stoi(rowsBefore) + 1), ServerSql(count).at(0));
            continue;
        }
        ASSERT_EQ(before + 1, errors().size());
        std::vector<std::string> named;
        // The expected message is built from the program's own text with the ID filled in. Several
        // stored bindings can match the condition, and naming any one of them will do.
        for (const std::string& id : ServerSql("select ASSIGNMENTID from MXASSIGNMENT where " + c.Existing + ";"))
            named.push_back(Format(GetLangStr(2035), id));
        EXPECT_NE(named.end(), std::find(named.begin(), named.end(), errors().back())) << errors().back();
        EXPECT_EQ(TConfigListFrame::esNew, page.EditState()) << "the draft stays";
        EXPECT_EQ(rowsBefore, ServerSql(count).at(0));
        // The refused draft has to be dropped, otherwise the next case would start with an unsaved
        // one still open.
        page.CancelBtn->click();
        EXPECT_EQ(TConfigListFrame::esNone, page.EditState());
    }
    // Exactly one row for group B: the third case was stored and the fifth was not. The location
    // was not entered, it is that of the toolbar.
    EXPECT_EQ(std::vector<std::string>{"R2|PC9|CN=B,DC=x|B"},
              ServerSql("select LOCATIONID, COMPUTERID, GROUPID, GROUPNAME from MXASSIGNMENT where GROUPID = 'CN=B,DC=x';"));
}

// A binding names a user or a group: picking one clears the other. A distinguished name is shown
// by its directory name and cannot be typed over; a plain computer name stays editable. The
// stored binding's location is its toolbar's, whatever it held.
TEST_F(XrayConfigSqlDlgTest, ABindingNamesAUserOrAGroupAndTakesItsToolbarsLocation)
{
    const int32_t sensor = AddConnection("PROBE", "R2", "Sensor");
    const int32_t set = AddButtonSet({AddCombination("dtIntraOral0=" + std::to_string(sensor) + "\r\n"), 0, 0, 0});
    // Stored with R9 although its toolbar is in R2, so saving has something to correct.
    const int32_t plain = AddBinding(set, "R9", "PC7");
    const int32_t directoryComputer = AddBinding(set, "R2", "CN=PC8,OU=Rooms,DC=x");
    std::vector<std::string> kinds;
    TBindingDirectory directory;
    // Records which kind of entry each Browse button asks for and answers with a matching one.
    directory.Pick = [&](const std::string& Kind, std::string& Dn, std::string& Name) {
        kinds.push_back(Kind);
        Dn = Kind == "user" ? "CN=Ann,DC=x" : "CN=Nurses,DC=x";
        Name = Kind == "user" ? "ann" : "nurses";
        return 0;
    };
    directory.DisplayName = [](const std::string& Dn, std::string& Name, std::string&) {
        // Cuts out the part between "CN=" and the first comma: in "CN=Nurses,DC=x" the comma is at
        // 9, so 6 characters from position 3 give "x/Nurses".
        Name = "x/" + Dn.substr(3, Dn.find(',') - 3);
        return true;
    };
    Open(directory);
    TAssignmentsFrame& page = *dialog_->Assignments;
    dialog_->Pages->setCurrentIndex(3);
    ASSERT_TRUE(Pick(page, 0, std::to_string(directoryComputer)));
    // The computer is held as a distinguished name, so the field shows a name that is not the
    // stored value and must not be edited as if it were.
    EXPECT_FALSE(page.ComputerEdit->isEnabled());
    EXPECT_EQ("x/PC8", page.ComputerEdit->text().toStdString());
    ASSERT_TRUE(Pick(page, 0, std::to_string(plain)));
    EXPECT_TRUE(page.ComputerEdit->isEnabled());
    EXPECT_EQ("PC7", page.ComputerEdit->text().toStdString());

    page.UserBrowseBtn->click();
    EXPECT_EQ("CN=Ann,DC=x", page.EditCopy().UserID);
    // The picked name was "ann", so "x/Ann" shows that the field is filled from the directory's
    // display name.
    EXPECT_EQ("x/Ann", page.UserEdit->text().toStdString());
    page.GroupBrowseBtn->click();
    // ID, name and field are all cleared; a leftover in one of them would store or show two
    // owners.
    EXPECT_EQ("", page.EditCopy().UserID);
    EXPECT_EQ("", page.EditCopy().UserName);
    EXPECT_EQ("", page.UserEdit->text().toStdString());
    EXPECT_EQ("x/Nurses", page.GroupEdit->text().toStdString());
    EXPECT_EQ((std::vector<std::string>{"user", "group"}), kinds);
    page.SaveBtn->click();
    // The asterisk marks a null user. The location has changed from R9 to R2 although nobody
    // edited it.
    EXPECT_EQ(std::vector<std::string>{"R2|PC7|*|CN=Nurses,DC=x|nurses"},
              ServerSql("select LOCATIONID, COMPUTERID, coalesce(USERID, '*'), GROUPID, GROUPNAME from MXASSIGNMENT "
                        "where ASSIGNMENTID = " + std::to_string(plain) + ";"));
    // Picked after Save and left unsaved: the edit copy has lost the group, while the list further
    // down still shows the stored one.
    page.UserBrowseBtn->click();
    EXPECT_EQ("", page.EditCopy().GroupID);
    EXPECT_EQ("", page.GroupEdit->text().toStdString());
    const QList<QTreeWidgetItem*> node =
        page.List->findItems(QString::number(plain), Qt::MatchExactly, 0);
    ASSERT_EQ(1, node.size());
    EXPECT_EQ("nurses", node.front()->text(5).toStdString()) << "the list names the saved binding's group";
    EXPECT_EQ("X-ray room 2", node.front()->text(1).toStdString());
}

// The filters under the list compare the names; the client names come from the scope file
// through the pick list, whose filter picks a single match.
TEST_F(XrayConfigSqlDlgTest, TheBindingFiltersCompareNames)
{
    // Written before Open, so the names are there when the dialog is made.
    std::ofstream(folder_.PathOf("ObClientNames.txt")) << "Thin1\nThin2\n";
    const int32_t sensor = AddConnection("PROBE", "R2", "Sensor");
    const int32_t set = AddButtonSet({AddCombination("dtIntraOral0=" + std::to_string(sensor) + "\r\n"), 0, 0, 0});
    const int32_t pc7 = AddBinding(set, "R2", "PC7");
    const int32_t bob = AddBinding(set, "R2", "", "bob");
    // Built by hand because AddBinding has no parameter for a client.
    TDbAssignment client;
    client.ButtonSetID = set;
    client.ClientID = client.ClientName = "Thin2";
    store_->InsertAssignment(client);
    Open();
    TAssignmentsFrame& page = *dialog_->Assignments;
    dialog_->Pages->setCurrentIndex(3);
    EXPECT_EQ(3u, Column(page, 0).size());
    // A scope that is not set is shown as an asterisk. The texts are sorted first, so the check
    // does not depend on the order of the rows.
    EXPECT_EQ((std::vector<std::string>{"*", "*", "Thin2"}), [&] {
        std::vector<std::string> clients = Column(page, 4);
        std::sort(clients.begin(), clients.end());
        return clients;
    }());

    // Case is ignored: "pc7" finds PC7. A binding without a computer does not match and is hidden.
    page.ComputerFilterEdit->setText("pc7");
    page.ComputerFilterCheck->click();
    EXPECT_EQ(std::vector<std::string>{std::to_string(pc7)}, Column(page, 0));
    // Turned off before the next filter goes on; together they would leave no row, as no binding
    // has both this computer and that user.
    page.ComputerFilterCheck->click();
    page.UserFilterEdit->setText("BOB");
    page.UserFilterCheck->click();
    EXPECT_EQ(std::vector<std::string>{std::to_string(bob)}, Column(page, 0));
    page.UserFilterCheck->click();

    ASSERT_TRUE(page.ClientFilterBrowseBtn->isVisibleTo(&page));
    std::vector<std::string> offered;
    std::string caption;
    // Works the pick list from inside its modal loop, which the click on Browse below starts.
    QTimer::singleShot(0, [&] {
        auto* form = dynamic_cast<TSelectStringForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, form);
        caption = form->windowTitle().toStdString();
        for (int i = 0; i < form->StringList->count(); ++i) offered.push_back(form->StringList->item(i)->text().toStdString());
        // Two entries are shown and none is chosen, so this click must leave the form open.
        form->OKBtn->click();
        EXPECT_TRUE(form->isVisible()) << "OK needs a choice";
        // Only "Thin2" contains this text. A single match is chosen by itself, and OK then closes
        // the form.
        QTest::keyClicks(form->FilterEdit, "n2");
        form->OKBtn->click();
    });
    page.ClientFilterBrowseBtn->click();
    EXPECT_EQ(GetLangStr(1830), caption);
    EXPECT_EQ((std::vector<std::string>{"Thin1", "Thin2"}), offered);
    EXPECT_EQ("Thin2", page.ClientFilterEdit->text().toStdString());
    // The pick also turns the filter on, so the list is narrowed without a further click.
    EXPECT_TRUE(page.ClientFilterCheck->isChecked());
    EXPECT_EQ(std::vector<std::string>{std::to_string(client.AssignmentID)}, Column(page, 0));
}

// The pick list shows the entries containing the filter text in their order, keeps the given
// choice, and answers nothing after Cancel.
TEST_F(XrayConfigSqlDlgTest, ThePickListFiltersAndKeepsTheChoice)
{
    // Given is the choice passed in, Shown the entries left by the filter, and Chosen what the
    // variable holds afterwards.
    struct TCase {
        std::string Given, Filter;
        bool Ok;
        std::vector<std::string> Shown;
        std::string Chosen;
        bool Result;
    };
    const std::vector<std::string> strings = {"Alpha", "beta", "Gamma", "alphabet"};
    // "ALPHA" leaves two entries and "et" two as well, in "beta" and "alphabet", so neither yields
    // a choice. "gam" leaves only "Gamma", which is taken. The last case cancels and loses the
    // given "beta".
    for (const TCase& c : {TCase{"Gamma", "", true, strings, "Gamma", true},
                           TCase{"", "ALPHA", true, {"Alpha", "alphabet"}, "", false},
                           TCase{"", "et", true, {"beta", "alphabet"}, "", false},
                           TCase{"", "gam", true, {"Gamma"}, "Gamma", true},
                           TCase{"beta", "", false, strings, "", false}}) {
        SCOPED_TRACE(c.Given + "/" + c.Filter);
        TSelectStringForm form;
        std::vector<std::string> shown;
        // Queued before Execute, which blocks until the form closes.
        QTimer::singleShot(0, [&] {
            QTest::keyClicks(form.FilterEdit, QString::fromStdString(c.Filter));
            for (int i = 0; i < form.StringList->count(); ++i) shown.push_back(form.StringList->item(i)->text().toStdString());
            (c.Ok ? form.OKBtn : form.CancelBtn)->click();
            // After an OK that was not accepted the form is still open; without this Cancel,
            // Execute would not return.
            if (form.isVisible()) form.CancelBtn->click();
        });
        // Passed in as the choice to keep and overwritten with the answer, so it is set anew for
        // each case.
        std::string selected = c.Given;
        EXPECT_EQ(c.Result, form.Execute("Pick", strings, selected));
        EXPECT_EQ(c.Shown, shown);
        EXPECT_EQ(c.Chosen, selected);
    }
}

// Leaving the connections or combinations page selects the first toolbar using what was
// selected there; Help asks the program's help.
TEST_F(XrayConfigSqlDlgTest, TheToolbarsPageFollowsTheSelectionAndHelpAsksTheProgram)
{
    const int32_t first = AddConnection("PROBE", "R2", "First");
    const int32_t second = AddConnection("PROBE", "R3", "Second");
    const int32_t a = AddCombination("dtIntraOral0=" + std::to_string(first) + "\r\n");
    const int32_t b = AddCombination("dtIntraOral0=" + std::to_string(second) + "\r\n");
    // Each toolbar holds one of the two combinations, so its description tells which selection was
    // followed.
    AddButtonSet({a, 0, 0, 0}, "Only first");
    AddButtonSet({b, 0, 0, 0}, "With second");
    std::vector<int32_t> help;
    Open({}, [&](int32_t Context) { help.push_back(Context); });
    // Gives "none" when nothing is selected, so a missing selection shows as a failed comparison
    // and not as a null access.
    const auto selectedSet = [&] {
        const auto* set = static_cast<const TCfgButtonSet*>(dialog_->ButtonSets->Selected());
        return set ? set->Description : std::string("none");
    };
    // The second connection is used only by the second toolbar, so selecting the first one by
    // default would not pass.
    ASSERT_TRUE(Pick(*dialog_->Connections, 2, "Second"));
    dialog_->Pages->setCurrentIndex(2);
    EXPECT_EQ("With second", selectedSet());
    // Now the combinations page is the one being left, so its selection decides and not the one
    // still made on the connections page.
    dialog_->Pages->setCurrentIndex(1);
    ASSERT_TRUE(Pick(*dialog_->Combinations, 1, "First"));
    dialog_->Pages->setCurrentIndex(2);
    EXPECT_EQ("Only first", selectedSet());
    dialog_->HelpBtn->click();
    // One call, with context 0.
    EXPECT_EQ(std::vector<int32_t>{0}, help);
}

}  // namespace
}  // namespace orbenta
