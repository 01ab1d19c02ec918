// The check of Sidexis's configuration against Sidexis installations of the test's own (the
// registry stand-in names their folders): an older Sidexis's ini files and a Sidexis 4 station's
// XML files (read back with xmllint), backups, a second check that changes nothing, all partner
// slots taken, and the own mailbox the link then finds.
#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/tests/TestSupport.h"
#include "links/programs/SidexisLink.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SidexisConfiguration.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

namespace fs = std::filesystem;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;

// Lays out Sidexis installations in a temporary folder, runs ConfigureSidexis on them and compares
// the files it leaves. A test first writes configuration files and the registry text that points
// to them, then calls the check for station "PC1". The result tells whether anything was changed:
// true on the first run, false on a repeated one, while a setup that cannot be completed ends in
// an exception. Ini files are read back through TMemIniFile and XML files through xmllint, and the
// file texts are compared whole to show that a second run writes nothing.
std::string ReadConfigText(const std::string& File)
{
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SidexisConfigurationTest : public ::testing::Test {
protected:
    // registry_ sets a variable to this path but makes no folder, so it is created here before a
    // test writes its registry text into it.
    void SetUp() override { fs::create_directories(temp_.PathOf("registry")); }

    // Text is the whole content of the file. Tests rely on a later call replacing an earlier one,
    // as the second case of WhatIsMissingIsNamed does.
    void Registry(const std::string& Text) { temp_.WriteFile("registry/HKEY_LOCAL_MACHINE.ini", Text); }
    // Lays down SiFileDb.ini alone. Sidexis.ini is left out, so a test that finds it afterwards
    // knows the check made it.
    std::string InstallXG(const std::string& FileDb)
    {
        const std::string folder = temp_.PathOf("SidexisXG");
        fs::create_directories(folder);
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the check reads it.
        std::ofstream(folder + "/SiFileDb.ini") << FileDb;
        Registry("[Software\\Sirona Dental Systems\\Paths]\nVZSIDEXIS=" + folder + "\n");
        return folder;
    }
    // The last folder name must equal the station name the tests pass to ConfigureSidexis.
    std::string Station() const { return temp_.PathOf("share/Configuration/StationSpecific/PC1"); }
    // Writes SlidaConfiguration.xml but no OrderProductionConfiguration.xml. The registry text
    // carries two entries, the program folder and the share below which Station() lies.
    void Install4(const std::string& SlidaXml)
    {
        fs::create_directories(temp_.PathOf("Sidexis4"));
        fs::create_directories(Station());
        std::ofstream(Station() + "/SlidaConfiguration.xml") << SlidaXml;
        Registry("[Software\\Sirona\\SIDEXIS4]\nInstallLocation=" + temp_.PathOf("Sidexis4") +
                 "\n[Software\\Sirona\\SIDEXIS4\\Provisioning]\nDeploymentShare=" + temp_.PathOf("share") + "\n");
    }
    // xmllint's answer to an XPath question on File.
    static std::string XPath(const std::string& File, const std::string& Path)
    {
        // The arguments go to xmllint as a list without a shell, so quotes and brackets in an
        // XPath arrive unchanged.
        QProcess lint;
        lint.start("xmllint", {"--xpath", QString::fromStdString(Path), QString::fromStdString(File)});
        // False after 30 seconds or if xmllint cannot be started. The ASSERT macros cannot be used
        // here because the function returns a value.
        EXPECT_TRUE(lint.waitForFinished(30000));
        EXPECT_EQ(0, lint.exitCode()) << Path << ": " << lint.readAllStandardError().toStdString();
        // xmllint ends its answer with a line break, which would spoil the comparison.
        return lint.readAllStandardOutput().trimmed().toStdString();
    }

    // Declared first because the two variables below take their paths from it. It is also
    // destroyed last, after they are restored.
    TTempFolder temp_{"sidexiscfg"};
    TScopedEnv registry_{"ORBENTA_REGISTRY_DIR", temp_.PathOf("registry")};
    TScopedEnv common_{"ORBENTA_COMMON_DATA", temp_.PathOf("common")};
};

TEST_F(SidexisConfigurationTest, AnOlderSidexisGetsThisProgramAsPartnerOnce)
{
    // The text mixes values to be changed with values to be kept: Net goes from 0 to 1 and
    // SuffixXI from jpg to tif, but Praxis and AutoMailState=3 stay. The first partner slot is
    // taken and the second is empty, so the program lands in OffManName2 and its mailbox in
    // ToStation2.
    const std::string original = "[Location]\nNet=0\n[OfficeManagement]\nOffManName=Praxis\nOffManName2=\n"
                                 "[Orbenta]\nUseAlsoManualID=1\nSuffixXI=jpg\nAutoMailState=3\n";
    const std::string folder = InstallXG(original);
    EXPECT_TRUE(ConfigureSidexis("PC1"));
    const std::string own = temp_.PathOf("common") + "/Orbenta.sdx";
    EXPECT_EQ(own, RegisteredOwnMailbox());
    // Opened after the check has run, so it holds the written values.
    const TMemIniFile fileDb(folder + "/SiFileDb.ini");
    const struct {
        const char* Section;
        const char* Key;
        std::string Value;
    } expected[] = {
        {"Location", "Net", "1"},
        {"MultiStations", "GetRequest", "1"},
        {"Dialogues", "AutoSelectSingleReq", "1"},
        {"FromStation0", "File", temp_.PathOf("common") + "/siomin.sdx"},
        {"OfficeManagement", "OffManConnected", "1"},
        {"OfficeManagement", "OffManName", "Praxis"},
        {"OfficeManagement", "OffManName2", "Orbenta"},
        {"ToStation2", "File", own},
        {"Orbenta", "HasPatient", "1"},
        {"Orbenta", "Analyst", "1"},
        {"Orbenta", "AutoMailNew", "1"},
        {"Orbenta", "AutoMailState", "3"},
        {"Orbenta", "UseAlsoManualID", "0"},
        {"Orbenta", "PatientInFilename", "1"},
        {"Orbenta", "ReceiveVolume", "2"},
        {"Orbenta", "Support16bitXI", "1"},
        {"Orbenta", "SuffixXI", "tif"},
    };
    // The default "?" equals none of the expected values, so an absent key fails the comparison.
    for (const auto& e : expected) EXPECT_EQ(e.Value, fileDb.ReadString(e.Section, e.Key, "?")) << e.Section << "/" << e.Key;
    EXPECT_EQ("1", TMemIniFile(folder + "/Sidexis.ini").ReadString("CONFIG", "AutoGetTakeReq", ""));
    EXPECT_EQ(original, ReadConfigText(folder + "/SiFileDb.ini.bak"));
    // The link's look-up of the own mailbox finds the partner the check registered.
    EXPECT_EQ(own, OwnMailboxOfSiFileDb(ReadConfigText(folder + "/SiFileDb.ini")));

    // Taken between the two runs: the second must return false and leave exactly this text.
    const std::string after = ReadConfigText(folder + "/SiFileDb.ini");
    EXPECT_FALSE(ConfigureSidexis("PC1"));
    EXPECT_EQ(after, ReadConfigText(folder + "/SiFileDb.ini"));
}

TEST_F(SidexisConfigurationTest, TenPartnersOfOthersLeaveNoSlot)
{
    std::string partners = "[OfficeManagement]\nOffManName=P1\n";
    // The first partner's key has no number and the others run from OffManName2=P2 to
    // OffManName10=P10, which fills all ten slots.
    for (int n = 2; n <= 10; ++n) partners += "OffManName" + std::to_string(n) + "=P" + std::to_string(n) + "\n";
    const std::string folder = InstallXG(partners);
    try {
        ConfigureSidexis("PC1");
        // Reached if no exception came.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ("Sidexis partners all used", e.what());
    }
    // What could be set before is kept.
    EXPECT_EQ("1", TMemIniFile(folder + "/SiFileDb.ini").ReadString("Location", "Net", ""));
    // An eleventh station entry would mean the search had run past the last slot.
    EXPECT_EQ("", TMemIniFile(folder + "/SiFileDb.ini").ReadString("ToStation11", "File", ""));
}

TEST_F(SidexisConfigurationTest, ASidexis4StationGetsItsMailboxAndPartnerEntryOnce)
{
    // One element is empty, one has the wrong value and AcceptOrdersAfterPatientLogin is absent,
    // so the check has to fill, change and add.
    Install4("<?xml version=\"1.0\"?><SlidaConfiguration><MailboxFile/><SingleOrderAccept>False</SingleOrderAccept>"
             "<OrdersCanBeAcceptedHere>true</OrdersCanBeAcceptedHere></SlidaConfiguration>");
    EXPECT_TRUE(ConfigureSidexis("PC1"));
    const std::string slida = Station() + "/SlidaConfiguration.xml";
    const std::string own = temp_.PathOf("common") + "/Orbenta.sdx";
    EXPECT_EQ(own, XPath(slida, "string(/SlidaConfiguration/MailboxFile)"));
    EXPECT_EQ("true", XPath(slida, "string(/SlidaConfiguration/SingleOrderAccept)"));
    EXPECT_EQ("true", XPath(slida, "string(/SlidaConfiguration/AcceptOrdersAfterPatientLogin)"));
    const std::string orders = Station() + "/OrderProductionConfiguration.xml";
    // Ends in a slash so that an element name can be appended. The count below cuts that slash off
    // again to address the item itself.
    const std::string item = "/OrderProductionConfiguration/OrderProductionConfigurationItems/"
                             "OrderProductionConfigurationItem[PartnerName='Orbenta']/";
    EXPECT_EQ(own, XPath(orders, "string(" + item + "MailboxFilename)"));
    EXPECT_EQ("Sidexis", XPath(orders, "string(" + item + "SlidaExportOption)"));
    EXPECT_EQ("Dcm", XPath(orders, "string(" + item + "Slida3DExportFileFormatOption)"));
    EXPECT_EQ("false", XPath(orders, "string(" + item + "ReportInternalIdIfExternalIsMissing)"));
    // string() answers with the first matching node, so a duplicate partner entry would show up
    // only in this count.
    EXPECT_EQ("1", XPath(orders, "count(" + item.substr(0, item.size() - 1) + ")"));
    EXPECT_EQ(own, OwnMailboxOfOrderProductionConfiguration(ReadConfigText(orders)));
    EXPECT_TRUE(fs::exists(slida + ".bak"));

    // A second check finds everything in place and writes nothing.
    const std::string slidaText = ReadConfigText(slida), ordersText = ReadConfigText(orders);
    EXPECT_FALSE(ConfigureSidexis("PC1"));
    EXPECT_EQ(slidaText, ReadConfigText(slida));
    EXPECT_EQ(ordersText, ReadConfigText(orders));
}

TEST_F(SidexisConfigurationTest, WhatIsMissingIsNamed)
{
    Registry("");
    // The setups are functions because all cases share one folder and registry file. Each is run
    // just before its check, otherwise the last one would overwrite the others.
    const struct {
        std::function<void()> Setup;
        std::string Error;
    } cases[] = {
        {[] {}, "No Sidexis installation found"},
        {[&] {
             Install4("<SlidaConfiguration/>");
             // Replaces the registry text Install4 wrote, dropping the DeploymentShare entry.
             Registry("[Software\\Sirona\\SIDEXIS4]\nInstallLocation=" + temp_.PathOf("Sidexis4") + "\n");
         },
         "Sidexis PDATA folder not found in register"},
        {[&] {
             Install4("<SlidaConfiguration/>");
             fs::remove(Station() + "/SlidaConfiguration.xml");
         },
         "Sidexis Multistation configuration file does not exist: " + Station() + "/SlidaConfiguration.xml"},
    };
    for (const auto& c : cases) {
        c.Setup();
        try {
            ConfigureSidexis("PC1");
            ADD_FAILURE() << "no error: " << c.Error;
        } catch (const std::exception& e) {
            EXPECT_EQ(c.Error, e.what());
        }
    }
}

}  // namespace
}  // namespace orbenta::ObDrvAcqSirona
