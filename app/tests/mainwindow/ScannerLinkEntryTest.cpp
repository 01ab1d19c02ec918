// The Shining 3D scanner entries run for the real main window's open patient: the case folders
// below the patient's folder in the image store, the order made from the patient record, the
// launcher the link settings name, and the case chosen in the link's dialog; the entries are the
// Tools menu's once the link settings switch the link on.
#include "app/mainwindow/ScannerLinkEntry.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>

#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/lang/HvxLang.h"
#include "links/ioscan/Shining3DSelectCaseForm.h"
#include "links/programs/Extensions.h"
#include "links/tests/ioscan/IoScanTestSupport.h"
#include "platform/rtl/Format.h"

namespace orbenta::window_flow_test {
namespace {

class ScannerLinkEntryTest : public WindowOnDatabaseTest {
protected:
    void SetUp() override
    {
        WindowOnDatabaseTest::SetUp();
        StartWindow();
        {
            // The link settings of this computer: the launcher, a port the system chooses, and
            // the link switched on, so that the next start lists its entries.
            const std::unique_ptr<TCustomIniFile> links = OpenExtensionSettings();
            links->WriteString("IoScanLocalLink", "ExeFn", launcher.Program());
            links->WriteInteger("IoScanLocalLink", "Port", 0);
            links->WriteBool("Options", "EnableIoScanLink", true);
            links->UpdateFile();
        }
        RestartProgram();
    }
    // The Tools menu's item of the scanner entry whose caption text Text makes.
    QAction* ScannerItem(int32_t Text) const
    {
        const std::string caption = Format(GetLangStr(Text), "Shining 3D");
        for (QAction* item : window->findChild<QMenu*>("ToolsMenu")->actions())
            if (item->text().toStdString() == caption) return item;
        ADD_FAILURE() << "no Tools item " << caption;
        return nullptr;
    }
    // The open patient's folder in the image store, as the plug-ins are told it.
    std::string PatientFolder() const
    {
        std::string folder;
        if (const IntfPtr<IConfigLink2> link = Supports<IConfigLink2>(window->Components().ConfigLink()))
            link->GetPatientFolder(folder);
        return folder;
    }

    TFakeIoScanLauncher launcher{temp};
};

TEST_F(ScannerLinkEntryTest, NewCaseOfTheOpenPatientThenTheChosenExistingCase)
{
    TPatientData data;
    data.PatientSrcID = "815";
    data.FirstName = "Anna";
    data.LastName = "Berg";
    data.Gender = "F";
    data.BirthDate = EncodeDate(1980, 5, 17);
    ASSERT_TRUE(window->AddPatient(data, true, false, false, 0)) << FirstBox();
    const std::string root = PatientFolder() + "/Shining3D";
    ASSERT_FALSE(PatientFolder().empty());

    QAction* newCase = ScannerItem(2155);
    ASSERT_NE(nullptr, newCase);
    ASSERT_TRUE(newCase->isEnabled());
    newCase->trigger();
    const std::string caseFolder = root + "/case_0000";
    const std::vector<std::string> started = launcher.WaitForArguments();
    ASSERT_EQ(8u, started.size());
    EXPECT_EQ(caseFolder + "/case_0000.inproject", started[3]);
    EXPECT_EQ("--udpPort", started[4]);
    EXPECT_EQ(caseFolder + "/IoScanOrderCfg.json", started[7]);
    EXPECT_EQ("Anna Berg", IoScanXPath(started[3], "string(//PatientName)").Output);
    EXPECT_EQ("1980/05/17", IoScanXPath(started[3], "string(//PatientAge)").Output);
    EXPECT_EQ("female", IoScanXPath(started[3], "string(//PatientSex)").Output);
    EXPECT_EQ(8, window->MainNotebook()->currentIndex()) << "the CT and 3D page shows the scans";
    EXPECT_TRUE(boxes.empty()) << FirstBox();

    // The case made above is offered and chosen; the scanner starts on its files.
    QTimer::singleShot(0, [] {
        auto* form = dynamic_cast<TShining3DSelectCaseForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, form);
        ASSERT_EQ(1, form->lbCases->count());
        EXPECT_EQ("case_0000", form->lbCases->item(0)->text().toStdString()) << "our orders carry no date";
        form->lbCases->setCurrentRow(0);
        QTest::mouseClick(form->btnOk, Qt::LeftButton);
    });
    QAction* existingCase = ScannerItem(2156);
    ASSERT_NE(nullptr, existingCase);
    existingCase->trigger();
    const std::vector<std::string> reopened = launcher.WaitForArguments();
    ASSERT_EQ(8u, reopened.size());
    EXPECT_EQ((std::vector<std::string>{"--source", "Common3rd", "--order", caseFolder + "/case_0000.inproject",
                                        "--cfg", caseFolder + "/IoScanOrderCfg.json", "--udpPort"}),
              std::vector<std::string>(reopened.begin(), reopened.begin() + 7));
    EXPECT_EQ(launcher.Folder(), launcher.WorkingFolder());
}

TEST_F(ScannerLinkEntryTest, WithoutAPatientNothingIsMade)
{
    EXPECT_EQ("Not possible without a patient.",
              testing_support::MessageOf([&] { RunShining3DLinkEntry(*window, "new_case"); }));
    EXPECT_FALSE(launcher.Started());
}

}  // namespace
}  // namespace orbenta::window_flow_test
