// The small tool windows as a user reaches them through the real main window on the embedded
// database: each command opens its window; the users with private settings take effect at the
// next start; images moved from another patient (found by name or by a birth date typed in
// another form) reach the open patient, none lost (isql-fb counts them), and the emptied source
// is removed only when the user confirms; the filter test switches the shown image's test filter.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/mainwindow/ObWindowCommandHosts.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/roles/UserRoleMgr.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "exchange/import/ImportObdWizardForm.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/SessionData.h"
#include "imaging/dib/PhotoDisplayData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/ObDbController.h"
#include "platform/rtl/DateTime.h"
#include "settings_ui/inifiles/ConfigIniFilesForm.h"
#include "settings_ui/patients/MoveImagesFromPatientForm.h"
#include "settings_ui/tools/MonitorTestForm.h"
#include "settings_ui/tools/TestGaussianForm.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using orbenta::testing::ProcessEventsUntil;

class ToolWindowsTest : public window_flow_test::PatientFlowsTest {
protected:
    // Runs Body on the modal window of type T that Open shows; the window is closed afterwards
    // when Body left it open. False when none showed.
    template <class T>
    static bool OnModal(const std::function<void()>& Open, const std::function<void(T&)>& Body)
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* form = dynamic_cast<T*>(QApplication::activeModalWidget());
            if (form == nullptr || !form->isVisible() || ran) return;
            ran = true;
            poll.stop();
            Body(*form);
            if (form->isVisible()) form->reject();
        });
        poll.start();
        Open();
        ProcessEventsUntil([&] { return ran && QApplication::activeModalWidget() == nullptr; }, std::chrono::seconds(30));
        return ran;
    }
    bool OnMoveDialog(const std::function<void(TMoveImagesFromPatientForm&)>& Body)
    {
        return OnModal<TMoveImagesFromPatientForm>([&] { Item("MoveFromPatientItem")->trigger(); }, Body);
    }
    // The grid's displayed IDs once the clinics and patients are read.
    static std::vector<std::string> ListedIds(TMoveImagesFromPatientForm& Form)
    {
        QTreeWidget* grid = Form.PatientFrame->PatientsGrid;
        std::vector<std::string> ids;
        for (int i = 0; i < grid->topLevelItemCount(); ++i) ids.push_back(grid->topLevelItem(i)->text(0).toStdString());
        return ids;
    }
    static void WaitForClinics(TMoveImagesFromPatientForm& Form)
    {
        EXPECT_TRUE(ProcessEventsUntil([&] { return Form.PatientFrame->SelectedClinic() != nullptr; },
                                       std::chrono::seconds(10)));
    }
    static void Search(TMoveImagesFromPatientForm& Form, const std::string& Text)
    {
        QLineEdit* edit = Form.PatientFrame->PatFilterEdit;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromStdString(Text));
    }
    // A stored patient of the current clinic with Images bitmaps; its padded ID.
    std::string StoredPatientWithImages(const std::string& Link, const std::string& First, const std::string& Last,
                                        TDateTime BirthDate, int Images)
    {
        TPatientData data;
        data.PatientSrcID = Link;
        data.FirstName = First;
        data.LastName = Last;
        data.BirthDate = BirthDate;
        EXPECT_TRUE(window->AddPatient(data, true, false, false, 0)) << FirstBox();
        for (int i = 0; i < Images; ++i) Import(MakeBitmap(temp.PathOf(Link + "-" + std::to_string(i) + ".bmp")));
        return window->CurrentPatient().PatientID;
    }
};

TEST_F(ToolWindowsTest, EachCommandOpensItsWindow)
{
    StartWindow();
    OpenNewPatient("T1");
    EXPECT_TRUE(OnModal<TConfigIniFilesForm>([&] { Item("IniFileSettingsItem")->trigger(); },
                                             [](TConfigIniFilesForm& Form) {
                                                 EXPECT_EQ(GetLangStr(1590), Form.windowTitle().toStdString());
                                             }));
    EXPECT_TRUE(OnModal<TMonitorTestForm>([&] { Item("MonitorTestItem")->trigger(); }, [](TMonitorTestForm& Form) {
        EXPECT_TRUE(Form.windowTitle().startsWith("Monitor test (the display uses "));
        QTest::keyClick(&Form, Qt::Key_Escape);
        EXPECT_FALSE(Form.isVisible());
    }));
    EXPECT_TRUE(OnMoveDialog([](TMoveImagesFromPatientForm& Form) {
        EXPECT_EQ(GetLangStr(1723), Form.windowTitle().toStdString());
        EXPECT_EQ("Berg", Form.PatientFrame->PatFilterEdit->text().toStdString()) << "the open patient's last name";
    }));
    EXPECT_TRUE(OnModal<TTestGaussianForm>([&] { window->Components().Commands().ShowGaussianFilterTest(); },
                                           [](TTestGaussianForm&) {}));
    EXPECT_TRUE(boxes.empty()) << FirstBox();
}

// Every item of the File, Tools and Help menus a first user tries either opens its window or is
// disabled with a tip that says why; the guide that is not installed is named.
TEST_F(ToolWindowsTest, MenuItemsOpenTheirWindowOrSayWhyNot)
{
    StartWindow();
    QMenu* tools = window->findChild<QMenu*>("ToolsMenu");
    auto toolsItem = [tools](const char* Name) -> QAction* {
        for (QAction* item : tools->actions())
            if (item->objectName() == Name) return item;
        return nullptr;
    };
    // The private settings are offered in the Tools menu on the shipped backend.
    QAction* privateSettings = toolsItem("IniFileSettingsItem");
    ASSERT_NE(nullptr, privateSettings);
    EXPECT_TRUE(privateSettings->isVisible());
    EXPECT_TRUE(privateSettings->isEnabled());
    EXPECT_TRUE(OnModal<TConfigIniFilesForm>([&] { privateSettings->trigger(); }, [](TConfigIniFilesForm&) {}));

    // File > Import transport file asks for the transport file.
    QAction* importObd = Item("ImportObdItem");
    ASSERT_TRUE(importObd->isEnabled());
    EXPECT_TRUE(OnModal<QFileDialog>([&] { importObd->trigger(); }, [](QFileDialog& Dialog) {
        EXPECT_EQ(GetLangStr(1766), Dialog.windowTitle().toStdString());
        EXPECT_TRUE(Dialog.nameFilters().join(";").contains("*.obd")) << Dialog.nameFilters().join(";").toStdString();
    }));

    // The CT items run the CT page's own: with the probe drivers installed beside the tests, the
    // local settings item switches the chosen driver's store and shows it by its check.
    EXPECT_TRUE(tools->toolTipsVisible());
    QAction* localSettings = toolsItem("CtLocalsettingsItem");
    QAction* configureCt = toolsItem("CtPlugConfigurationItem");
    ASSERT_TRUE(localSettings != nullptr && configureCt != nullptr);
    TCtViewPage& ctPage = *window->Components().CtPage();
    ASSERT_GT(ctPage.CtViewDriverCb->count(), 0);
    ASSERT_TRUE(localSettings->isEnabled());
    EXPECT_TRUE(configureCt->isEnabled());
    const bool local = localSettings->isChecked();
    localSettings->trigger();
    EXPECT_EQ(!local, localSettings->isChecked());
    EXPECT_EQ(!local, ctPage.CtLocalsettingsItem->isChecked());
    localSettings->trigger();
    EXPECT_EQ(local, localSettings->isChecked());
    // Without any CT driver both items are disabled and say why.
    ctPage.CtViewDriverCb->clear();
    for (QAction* item : {localSettings, configureCt}) {
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
        EXPECT_EQ("No CT program is installed", item->toolTip().toStdString()) << item->objectName().toStdString();
    }

    // The default role can be chosen only while roles are checked.
    QAction* defaultRole = toolsItem("SelectDefaultRoleItem");
    ASSERT_NE(nullptr, defaultRole);
    TRoleMgr& roles = *core->GetRoleMgr();
    ASSERT_FALSE(roles.IsActive());
    EXPECT_FALSE(defaultRole->isEnabled());
    EXPECT_EQ("Only while user roles are switched on", defaultRole->toolTip().toStdString());
    roles.SetActive(true);
    roles.SetRole(riAdmin, false);
    ASSERT_TRUE(defaultRole->isEnabled());
    defaultRole->trigger();
    EXPECT_EQ(roles.GetDefaultRole(), roles.GetRole());
    roles.SetActive(false);
    EXPECT_FALSE(defaultRole->isEnabled());

    // Help > Quick guide without an installed guide names the file it looked for.
    boxes.clear();
    Item("QuickGuideItm")->trigger();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find(GetLangStr(1153))) << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find("Manuals/ObQuickGuide_X_enu.pdf")) << boxes[0];
}

// What the dialog writes is what the next start reads: the session's user gets a private copy of
// the program ini as the ini the workplace settings use.
TEST_F(ToolWindowsTest, AUserAddedWithPrivateSettingsUsesThemFromTheNextStart)
{
    StartWindow();
    const std::string mainIni = temp.PathOf("work") + "/Orbenta.ini";
    EXPECT_EQ(mainIni, ObSettingsMgr->GetUserMainIniFileName());
    const std::string user = SystemUserName();
    ASSERT_FALSE(user.empty());
    EXPECT_TRUE(OnModal<TConfigIniFilesForm>([&] { Item("IniFileSettingsItem")->trigger(); },
                                             [&](TConfigIniFilesForm& Form) {
                                                 EXPECT_EQ(user, Form.lbUserName->text().toStdString());
                                                 QTimer::singleShot(0, [] {
                                                     auto* entry = dynamic_cast<TEditIniFileForm*>(
                                                         QApplication::activeModalWidget());
                                                     ASSERT_NE(nullptr, entry);
                                                     entry->OKBtn->click();  // as offered
                                                 });
                                                 Form.AddBtn->click();
                                                 Form.OKBtn->click();
                                             }));
    const std::string privateIni = temp.PathOf("work") + "/Orbenta-" + user + ".ini";
    ASSERT_TRUE(fs::exists(privateIni)) << FirstBox();
    EXPECT_EQ(testing_support::ReadWholeFile(mainIni), testing_support::ReadWholeFile(privateIni));
    RestartProgram();
    EXPECT_EQ(privateIni, ObSettingsMgr->GetUserMainIniFileName());
}

TEST_F(ToolWindowsTest, ImagesMovedFromAnotherPatientReachTheOpenOneAndTheEmptiedSourceGoesOnlyWhenConfirmed)
{
    StartWindow();
    const std::string source = StoredPatientWithImages("S1", "Carl", "Quelle", EncodeDate(1975, 4, 3), 3);
    const std::string target = OpenNewPatient("T1");
    ASSERT_EQ(0, window->PhotoList()->Count());
    boxes.clear();

    // The open patient is never a source; a birth date typed as day, month and year finds Carl.
    answers = {mrYes};
    ASSERT_TRUE(OnMoveDialog([&](TMoveImagesFromPatientForm& Form) {
        WaitForClinics(Form);
        EXPECT_TRUE(ListedIds(Form).empty()) << "Anna Berg is the open patient";
        Search(Form, "");
        EXPECT_EQ(std::vector<std::string>{"S1"}, ListedIds(Form));
        Search(Form, "3-4-1975");
        ASSERT_EQ(std::vector<std::string>{"S1"}, ListedIds(Form));
        ASSERT_EQ(3, Form.PatientFrame->ThumbListBox->Count());
        EXPECT_FALSE(Form.PatientFrame->CurPatientEdit->text().isEmpty());
        Form.PatientFrame->ThumbListBox->SetItemIndex(1);
        QTest::mouseClick(Form.MoveSelectedBtn, Qt::LeftButton);
        EXPECT_FALSE(Form.isVisible()) << "a move button closes the dialog";
    }));
    ASSERT_EQ(std::vector<std::string>{GetLangStr(2148)}, boxes);
    EXPECT_EQ(1, window->PhotoList()->Count()) << "the open patient is read again";

    // Moving the rest empties Carl; No keeps him.
    boxes.clear();
    answers = {mrYes, mrNo};
    ASSERT_TRUE(OnMoveDialog([&](TMoveImagesFromPatientForm& Form) {
        WaitForClinics(Form);
        Search(Form, "quelle");
        ASSERT_EQ(2, Form.PatientFrame->ThumbListBox->Count());
        QTest::mouseClick(Form.MoveAllBtn, Qt::LeftButton);
    }));
    ASSERT_EQ((std::vector<std::string>{GetLangStr(2148), GetLangStr(1724)}), boxes);
    EXPECT_EQ(3, window->PhotoList()->Count());

    // Answering No to the first question moves nothing.
    boxes.clear();
    answers = {mrNo};
    ASSERT_TRUE(OnMoveDialog([&](TMoveImagesFromPatientForm& Form) {
        WaitForClinics(Form);
        Search(Form, "S1");
        EXPECT_EQ(0, Form.PatientFrame->ThumbListBox->Count());
        QTest::mouseClick(Form.MoveAllBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(std::vector<std::string>{GetLangStr(2148)}, boxes);

    // Carl, still there without images, is removed once the user says so.
    boxes.clear();
    answers = {mrYes, mrYes};
    ASSERT_TRUE(OnMoveDialog([&](TMoveImagesFromPatientForm& Form) {
        WaitForClinics(Form);
        Search(Form, "Carl");
        ASSERT_EQ(std::vector<std::string>{"S1"}, ListedIds(Form));
        QTest::mouseClick(Form.MoveAllBtn, Qt::LeftButton);
    }));
    ASSERT_EQ((std::vector<std::string>{GetLangStr(2148), GetLangStr(1724)}), boxes);

    // Every image is the open patient's, none lost; Carl is gone.
    const std::string t = UnpadIdKey(target), s = UnpadIdKey(source);
    EXPECT_EQ((std::vector<std::string>{t, t, t}),
              Rows("select PATIENTID from IMAGE where coalesce(IMAGEDELETED, false) = false;"));
    EXPECT_TRUE(fbtest::IsqlRows(DatabaseFile(), "select PATIENTID from PATIENT where PATIENTID = " + s + ";").empty());
}

// A move that fails on one image (gone from the database behind the dialog) ends there: the
// images moved before it are the open patient's and shown, the rest stay with the source.
TEST_F(ToolWindowsTest, AMoveThatFailsKeepsWhatWasMovedAndLosesNothing)
{
    StartWindow();
    const std::string source = StoredPatientWithImages("S2", "Dora", "Quelle", 0, 3);
    OpenNewPatient("T3");
    boxes.clear();
    answers = {mrYes};
    std::string gone;
    ASSERT_TRUE(OnMoveDialog([&](TMoveImagesFromPatientForm& Form) {
        WaitForClinics(Form);
        Search(Form, "Dora");
        TO3PhotoListBox* thumbs = Form.PatientFrame->ThumbListBox;
        ASSERT_EQ(3, thumbs->Count());
        // Moved last to first: the last one moves, the middle one fails, the first stays.
        gone = thumbs->GetItem(1)->ImageId;
        window->Controller()->GetInterface<IO3DbDeleteConnection>()->DeleteImage2D(
            window->CurrentClinic().ClinicID, source, gone, dfDeleteForGood);
        QTest::mouseClick(Form.MoveAllBtn, Qt::LeftButton);
    }));
    ASSERT_EQ(2u, boxes.size()) << FirstBox();
    EXPECT_EQ(GetLangStr(2148), boxes[0]);
    EXPECT_EQ(1, window->PhotoList()->Count()) << "the image moved before the failure is shown";
    const std::string t = UnpadIdKey(window->CurrentPatient().PatientID), s = UnpadIdKey(source);
    std::vector<std::string> owners = Rows("select PATIENTID from IMAGE order by PATIENTID;");
    std::vector<std::string> expected{std::min(s, t), std::max(s, t)};
    EXPECT_EQ(expected, owners);
}

// The filter test switches the test filter of the image shown on and off again.
TEST_F(ToolWindowsTest, TheFilterTestSwitchesTheShownImagesTestFilter)
{
    StartWindow();
    OpenNewPatient("T2");
    Import(MakeBitmap(temp.PathOf("shown.bmp")));
    TO3BitmapWindow* shown = window->CompareArea()->CurrentWindow();
    ASSERT_NE(nullptr, shown);
    ASSERT_EQ(0u, shown->PhotoData()->Flags & PhotoFlagTestFilter);
    uint32_t afterTest = 0, afterReset = 0;
    EXPECT_TRUE(OnModal<TTestGaussianForm>([&] { window->Components().Commands().ShowGaussianFilterTest(); },
                                           [&](TTestGaussianForm& Form) {
                                               QTest::mouseClick(Form.TestBtn, Qt::LeftButton);
                                               afterTest = shown->PhotoData()->Flags;
                                               QTest::mouseClick(Form.ResetBtn, Qt::LeftButton);
                                               afterReset = shown->PhotoData()->Flags;
                                               QTest::mouseClick(Form.OkBtn, Qt::LeftButton);
                                           }));
    EXPECT_NE(0u, afterTest & PhotoFlagTestFilter);
    EXPECT_EQ(0u, afterReset & PhotoFlagTestFilter);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
}

}  // namespace
}  // namespace orbenta
