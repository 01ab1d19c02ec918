// The outside-program links through the real main window: the user's programs and the switched-on
// links stored in the link settings become items of the Tools menu and of the thumbnails' Tools
// submenu at start-up; with a patient open, a click starts the program with the open patient's
// macros as its arguments (a stand-in program records what it received).
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "links/programs/Extensions.h"
#include "links/tests/programs/ProgramRecord.h"
#include "platform/rtl/DateTime.h"

namespace orbenta::window_flow_test {
namespace {

class ExtensionsMenuTest : public WindowOnDatabaseTest {
protected:
    // The link settings as the user's settings left them, read by the next start.
    void StoreLinkSettings()
    {
        const std::unique_ptr<TCustomIniFile> ext = OpenExtensionSettings();
        ext->WriteInteger("Extensions", "NumberOf", 3);
        ext->WriteString("Extensions", "Name1", "Record patient");
        ext->WriteString("Extensions", "CmdLine1", OB_ARGV_RECORDER);
        ext->WriteString("Extensions", "Parameters1", "-p %PATID% -n %PATLNAME% -d %PATBDATE_dd.mm.yyyy%");
        ext->WriteInteger("Extensions", "Placement1", epAllMenus);
        // Number 2 is a gap left by a built-in entry.
        ext->WriteString("Extensions", "Name3", "Record on the thumbnails");
        ext->WriteString("Extensions", "CmdLine3", OB_ARGV_RECORDER);
        ext->WriteString("Extensions", "Parameters3", "%PATFNAME%");
        ext->WriteInteger("Extensions", "Placement3", epContextMenu);
        ext->WriteBool("Options", "EnableOTPLink", true);
        std::filesystem::create_directories(temp.PathOf("otp/patients"));
        std::filesystem::copy_file(OB_ARGV_RECORDER, temp.PathOf("otp/otp"));
        std::ofstream(temp.PathOf("otp/patients/815 Berg.pat")).put('\n');
        ext->WriteString("OTPLink", "ExeFilePath", temp.PathOf("otp/otp"));
        ext->WriteString("OTPLink", "PatientsPath", temp.PathOf("otp/patients"));
        ext->UpdateFile();
    }
    // The Tools menu's items behind the extensions' separator.
    std::vector<QAction*> ExtensionItems() const
    {
        const QList<QAction*> items = window->findChild<QMenu*>("ToolsMenu")->actions();
        std::vector<QAction*> result;
        bool behind = false;
        for (QAction* item : items) {
            if (behind) result.push_back(item);
            if (item->objectName() == "ExtensionsSep") behind = true;
        }
        return result;
    }
    std::vector<std::string> Captions(const std::vector<QAction*>& Items) const
    {
        std::vector<std::string> captions;
        for (const QAction* item : Items) captions.push_back(item->text().toStdString());
        return captions;
    }
};

TEST_F(ExtensionsMenuTest, TheToolsMenuStartsTheUsersProgramWithTheOpenPatientsMacros)
{
    StartWindow();
    StoreLinkSettings();
    RestartProgram();

    const std::vector<QAction*> tools = ExtensionItems();
    EXPECT_EQ((std::vector<std::string>{"Record patient", "OTP open patient"}), Captions(tools));
    auto* context = window->findChild<QMenu*>("FlbToolsMenu");
    ASSERT_NE(nullptr, context);
    const QList<QAction*> contextActions = context->actions();
    const std::vector<QAction*> contextItems(contextActions.begin(), contextActions.end());
    EXPECT_EQ((std::vector<std::string>{"Record patient", "Record on the thumbnails"}), Captions(contextItems));
    // Without a patient the items cannot be chosen.
    for (const QAction* item : tools) EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();

    TPatientData data;
    data.PatientSrcID = "815";
    data.FirstName = "Anna Lena";
    data.LastName = "van \"Berg\"; echo";
    data.BirthDate = EncodeDate(1990, 3, 2);
    ASSERT_TRUE(window->AddPatient(data, true, false, false, 0)) << (boxes.empty() ? "" : boxes.back());
    for (const QAction* item : tools) EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();

    const std::string record = temp.PathOf("record");
    testing_support::TScopedEnv recordEnv("OB_ARGV_RECORD", record);
    tools[0]->trigger();
    auto got = testing_support::WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ((std::vector<std::string>{"-p", "815", "-n", "van \"Berg\"; echo", "-d", "02.03.1990"}), got->Arguments);

    // The entry shown in both menus runs the same from the thumbnails' menu.
    std::filesystem::remove(record);
    contextItems[0]->trigger();
    got = testing_support::WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ("815", got->Arguments.at(1));

    // The thumbnails' second item is the third stored entry.
    std::filesystem::remove(record);
    contextItems[1]->trigger();
    got = testing_support::WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ((std::vector<std::string>{"Anna Lena"}), got->Arguments);

    // The OTP entry opens the patient's file of OTP's patients folder in OTP, in OTP's own folder.
    std::filesystem::remove(record);
    tools[1]->trigger();
    got = testing_support::WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ(temp.PathOf("otp"), got->Folder);
    EXPECT_EQ((std::vector<std::string>{"-f815 Berg.pat"}), got->Arguments);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// With the VDDS variant chosen in the link settings, the Dental Desktop entry hands the open patient
// to the imaging program registered under the configured section (the VDDS test peer records the
// parameter file it was given).
TEST_F(ExtensionsMenuTest, TheDentalDesktopEntryHandsTheOpenPatientToItsVddsProgram)
{
    StartWindow();
    {
        const std::unique_ptr<TCustomIniFile> ext = OpenExtensionSettings();
        ext->WriteBool("Options", "EnableThreeshapeLink", true);
        ext->WriteInteger("Threeshape", "LinkType", 1);
        ext->WriteString("Threeshape", "VddsId", "PEER");
        ext->UpdateFile();
    }
    const char* common = std::getenv("ORBENTA_COMMON_DATA");
    ASSERT_NE(nullptr, common);
    std::filesystem::create_directories(common);
    std::ofstream(std::string(common) + "/VDDS_MMI.INI")
        << "[BVS]\r\n1=PEER\r\n[PVS]\r\nOb=Orbenta_PVS\r\n[PEER]\r\nNAME=Peer\r\nPATDATIMPORT=" OB_VDDS_PEER "\r\n";
    const std::string record = temp.PathOf("peer.json");
    testing_support::TScopedEnv cache("XDG_CACHE_HOME", temp.PathOf("cache"));
    testing_support::TScopedEnv recordEnv("VDDS_PEER_RECORD", record);
    testing_support::TScopedEnv mode("VDDS_PEER_MODE", "ok");
    RestartProgram();

    TPatientData data;
    data.PatientSrcID = "815";
    data.FirstName = "Vera";
    data.LastName = "Vogel";
    data.Gender = "v";
    data.BirthDate = EncodeDate(1975, 1, 2);
    ASSERT_TRUE(window->AddPatient(data, true, false, false, 0)) << (boxes.empty() ? "" : boxes.back());
    QAction* entry = nullptr;
    for (QAction* item : ExtensionItems())
        if (item->text() == "3Shape open patient") entry = item;
    ASSERT_NE(nullptr, entry);
    entry->trigger();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    std::ifstream in(record);
    const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& expected : std::vector<std::string>{"\"BVS\": \"PEER\"", "\"PATID\": \"815\"", "\"LASTNAME\": \"Vogel\"",
                                       "\"FIRSTNAME\": \"Vera\"", "\"SEX\": \"W\"", "\"BIRTHDAY\": \"19750102\"",
                                       "\"PRXNR\": \"" + std::to_string(window->CurrentClinic().ClinicID) + "\""})
        EXPECT_NE(std::string::npos, read.find(expected)) << expected << " in " << read;
}

}  // namespace
}  // namespace orbenta::window_flow_test
