// The Sidexis link on a registry and Sidexis installations of the test's own: which Sidexis is
// found, its mailbox in its configuration files, the start of the program and the three orders
// in the mailbox, in the OEM code page the registry names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/tests/TestSupport.h"
#include "links/programs/SidexisLink.h"
#include "links/tests/programs/ProgramRecord.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;
using testing_support::WaitForProgramRecord;

// Runs TSidexisLink against a fake machine kept in one temporary folder. The Install helpers lay
// out a Sidexis folder with its configuration files and return its path, the Registry helpers turn
// that path into registry text, and WriteRegistry stores the text where ORBENTA_REGISTRY_DIR
// points. A test therefore writes the registry before the first SendPatient or ResolvePaths, then
// checks the resolved paths, the start record and the mailbox bytes. Message boxes go to a
// provider installed in SetUp and taken back in TearDown.
class SidexisLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(temp.PathOf("registry"));
        // The lambda holds this, so TearDown has to put the previous provider back before the
        // fixture is destroyed.
        previous = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return mrOk;
        });
    }
    void TearDown() override { SetMessageDialogProvider(previous); }

    void WriteRegistry(const std::string& Text) { temp.WriteFile("registry/HKEY_LOCAL_MACHINE.ini", Text); }
    // A Sidexis folder with its program (the recording stand-in) under Name.
    std::string InstallSidexis(const std::string& Folder, const std::string& Program)
    {
        const std::string path = temp.PathOf(Folder);
        fs::create_directories(path);
        // copy_file throws when the target exists, so a test can install a given folder and
        // program once; a second registry text has to reuse the returned path.
        fs::copy_file(OB_ARGV_RECORDER, path + "/" + Program);
        programs.Allow(path + "/" + Program);
        return path;
    }
    // Sidexis 4 with its station files on a deployment share; its mailbox in the test's folder.
    std::string InstallSidexis4()
    {
        const std::string folder = InstallSidexis("Sidexis4", "Sidexis4.exe");
        const std::string station = temp.PathOf("share/Configuration/StationSpecific/PC1");
        fs::create_directories(station);
        std::ofstream(station + "/SlidaConfiguration.xml")
            << "<?xml version=\"1.0\"?><SlidaConfiguration><MailboxFile>" << temp.PathOf("s4.mbx")
            << "</MailboxFile></SlidaConfiguration>";
        // With the Other item first, a reader that took the first MailboxFilename would report x
        // instead of C:\Slida\ob.mbx.
        std::ofstream(station + "/OrderProductionConfiguration.xml")
            << "<OrderProductionConfiguration><OrderProductionConfigurationItems>"
               "<OrderProductionConfigurationItem><PartnerName>Other</PartnerName><MailboxFilename>x</MailboxFilename>"
               "</OrderProductionConfigurationItem><OrderProductionConfigurationItem><PartnerName>ORBENTA</PartnerName>"
               "<MailboxFilename>C:\\Slida\\ob.mbx</MailboxFilename></OrderProductionConfigurationItem>"
               "</OrderProductionConfigurationItems></OrderProductionConfiguration>";
        return folder;
    }
    std::string InstallSidexisXG()
    {
        const std::string folder = InstallSidexis("SidexisXG", "Sidexis.exe");
        // Orders to Sidexis go to the file of FromStation0. The own mailbox is found by number:
        // orbenta is the value of OffManName2, so its section is ToStation2.
        std::ofstream(folder + "/SiFileDb.ini") << "[FromStation0]\nFile=" << temp.PathOf("xg.mbx")
                                                << "\n[OfficeManagement]\nOffManName=Praxis\nOffManName2=orbenta\n"
                                                   "[ToStation2]\nFile=/srv/xg-to-orbenta.mbx\n";
        return folder;
    }
    std::string Registry4(const std::string& Folder) const
    {
        return "[Software\\Sirona\\SIDEXIS4]\nInstallLocation=" + Folder +
               "\n[Software\\Sirona\\SIDEXIS4\\Provisioning]\nDeploymentShare=" + temp.PathOf("share") + "\n";
    }
    std::string RegistryXG(const std::string& Folder) const
    {
        return "[Software\\Sirona Dental Systems\\Paths]\nVZSIDEXIS=" + Folder + "\n";
    }
    std::string Mailbox(const std::string& Name) const
    {
        // A file that was never created reads as an empty string, so an empty result covers both a
        // missing and an empty mailbox.
        std::ifstream in(temp.PathOf(Name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // temp comes first because the members below take their paths from it while they are
    // constructed; being destroyed last of them, it also outlives them.
    TTempFolder temp{"sidexis"};
    TScopedEnv registry{"ORBENTA_REGISTRY_DIR", temp.PathOf("registry")};
    TScopedEnv record{"OB_ARGV_RECORD", temp.PathOf("started")};
    testing_support::TScopedProgramList programs{temp.PathOf("etc"), {}};
    TMessageDialogProvider previous;
    std::vector<std::string> boxes;
};

TEST_F(SidexisLinkTest, WithBothVersionsRegisteredSidexis4AndItsConfigurationAreUsed)
{
    const std::string folder4 = InstallSidexis4();
    WriteRegistry(Registry4(folder4) + RegistryXG(InstallSidexisXG()));
    TSidexisLink link("PC1");
    link.SendPatient("Doe", "Jo", EncodeDate(1960, 2, 1), "v", "815");
    EXPECT_EQ(stSidexis4, link.SidexisType());
    EXPECT_EQ(folder4 + "/Sidexis4.exe", link.SidexisExe());
    EXPECT_EQ("C:\\Slida\\ob.mbx", link.OwnMailbox());
    ASSERT_TRUE(WaitForProgramRecord(temp.PathOf("started")));
    const std::string orders = Mailbox("s4.mbx");
    // N, U and A, each with its own length, in that order.
    ASSERT_GT(orders.size(), 4u);
    // The length is two bytes, low byte first, and counts itself and the CR LF. The N order
    // expected here has 59 bytes, so n is 59, the comparison takes the 57 bytes after the length,
    // and the U order starts at offset 59.
    const size_t n = static_cast<uint8_t>(orders[0]) + 256u * static_cast<uint8_t>(orders[1]);
    EXPECT_EQ("N", orders.substr(2, 1));
    // The literal is split before 01 because \001 would be read as a single octal escape. The
    // gender v has become F.
    EXPECT_EQ("N\0Doe\0Jo\0" "01.02.1960\0" "815\0F\0\0\\\\PC1\\Orbenta\0\\\\PC1\\Sidexis\0\r\n"s, orders.substr(2, n - 2));
    const size_t u = static_cast<uint8_t>(orders[n]) + 256u * static_cast<uint8_t>(orders[n + 1]);
    EXPECT_EQ("U", orders.substr(n + 2, 1));
    EXPECT_EQ("A", orders.substr(n + u + 2, 1));
    EXPECT_TRUE(Mailbox("xg.mbx").empty());
}

TEST_F(SidexisLinkTest, SidexisXGIsFoundThroughItsIniAndTheOemCodePageOfTheRegistry)
{
    WriteRegistry(RegistryXG(InstallSidexisXG()) +
                  "[SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\nOEMCP=850\n");
    TSidexisLink link("PC1");
    link.SendPatient("M\xC3\xBCller", "Jo", 0, "x", "815");
    EXPECT_EQ(stSidexisXG, link.SidexisType());
    EXPECT_EQ(850, link.GetCodePage());
    EXPECT_EQ("/srv/xg-to-orbenta.mbx", link.OwnMailbox());
    const std::string orders = Mailbox("xg.mbx");
    // The length is skipped, and 19 covers N up to the gender field: 2 + 7 + 3 + 1 + 4 + 2. The
    // two UTF-8 bytes of the umlaut are now the single byte 0x81, birth date 0 is an empty field,
    // and the gender x, which has no letter, is written as O.
    EXPECT_EQ("N\0M\x81ller\0Jo\0\0" "815\0O\0"s, orders.substr(2, 19));
}

TEST_F(SidexisLinkTest, TheSecondPatientOfARunUsesThePathsFoundForTheFirst)
{
    const std::string xg = InstallSidexisXG();
    WriteRegistry(RegistryXG(xg));
    TSidexisLink link("PC1");
    link.SendPatient("Doe", "Jo", 0, "M", "815");
    // Waits for the first start to finish its record; otherwise the file could still appear after
    // the removal below.
    ASSERT_TRUE(WaitForProgramRecord(temp.PathOf("started")));
    // Sidexis 4 installed meanwhile: this run stays with the Sidexis it found.
    WriteRegistry(Registry4(InstallSidexis4()) + RegistryXG(xg));
    fs::remove(temp.PathOf("started"));
    link.SendPatient("Roe", "Al", 0, "M", "816");
    EXPECT_EQ(stSidexisXG, link.SidexisType());
    EXPECT_NE(std::string::npos, Mailbox("xg.mbx").find("Roe"));
    EXPECT_TRUE(Mailbox("s4.mbx").empty());
}

TEST_F(SidexisLinkTest, WhatIsMissingIsNamedAndNothingIsWritten)
{
    auto failure = [](TSidexisLink& Link) {
        try {
            Link.ResolvePaths();
        } catch (const Exception& e) {
            return std::string(e.what());
        }
        return std::string("resolved");
    };
    WriteRegistry("");
    // Each of the three stages takes a new link, since a link keeps the paths it has found.
    TSidexisLink none("PC1");
    EXPECT_EQ("Sidexis not found", failure(none));

    const std::string folder = temp.PathOf("empty");
    fs::create_directories(folder);
    WriteRegistry(RegistryXG(folder));
    TSidexisLink noProgram("PC1");
    EXPECT_EQ("Sidexis filename does not exist: " + folder + "/Sidexis.exe", failure(noProgram));

    // The program is there but no SiFileDb.ini beside it, so the search gets past the program
    // check and ends at the mailbox.
    const std::string xg = InstallSidexis("xg2", "Sidexis.exe");
    WriteRegistry(RegistryXG(xg));
    TSidexisLink noMailbox("PC1");
    EXPECT_EQ("Sidexis mail slot filename not found or configured ", failure(noMailbox));
    EXPECT_FALSE(fs::exists(temp.PathOf("started")));
}

TEST(SidexisGenderTest, LettersAndTexts)
{
    EXPECT_EQ('F', SidexisGenderLetter("v"));
    EXPECT_EQ('F', SidexisGenderLetter("female"));
    EXPECT_EQ('M', SidexisGenderLetter("m"));
    // 0 stands for no letter, for an unknown text as well as for an empty one.
    EXPECT_EQ(0, SidexisGenderLetter("x"));
    EXPECT_EQ(0, SidexisGenderLetter(""));
    EXPECT_EQ("Sidexis XG or older", SidexisTypeText(1));
    EXPECT_EQ("7", SidexisTypeText(7));
}

}  // namespace
}  // namespace orbenta
