// The OTP, Facad, Digital Order and DigiModel links: what the outside program receives (recorded
// by a stand-in program), the files it reads (python's own ini reader judges the DigiModel file),
// how each finds its installation and what it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/system/SystemQueries.h"
#include "links/programs/ExtensionMacros.h"
#include "links/programs/Extensions.h"
#include "links/programs/FacadLink.h"
#include "links/programs/OrderLinks.h"
#include "links/programs/OtpLink.h"
#include "links/tests/programs/ProgramRecord.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;
using testing_support::WaitForProgramRecord;

// The last name holds quotes, a semicolon and text that a shell would read as a command. The tests
// expect it to arrive unchanged inside a single argument, or unchanged in the patient file. Fields
// not set here, such as the clinic and the number, keep their defaults.
THandOverPatient LinkPatient()
{
    THandOverPatient p;
    p.PatientId = "1234";
    p.FirstName = "Anna Lena";
    p.LastName = "van \"Dijk\"; rm -rf";
    p.BirthDate = EncodeDate(1960, 2, 1);
    p.Gender = "V";
    return p;
}

class PatientProgramLinksTest : public ::testing::Test {
protected:
    // The English texts are activated because the tests compare whole messages. The provider
    // answers OK without showing a dialog and keeps each text in boxes, in order, so an empty list
    // proves that a link reported nothing.
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        fs::create_directories(temp.PathOf("registry"));
        previous = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return mrOk;
        });
    }
    // The provider set in SetUp captures this fixture, so the previous one has to be back before
    // the fixture is destroyed.
    void TearDown() override { SetMessageDialogProvider(previous); }
    // The stand-in program copied to Path (folders made).
    std::string RecorderAt(const std::string& Path)
    {
        fs::create_directories(fs::path(Path).parent_path());
        fs::copy_file(OB_ARGV_RECORDER, Path, fs::copy_options::overwrite_existing);
        // The list holds full paths: a program at any other place must be allowed by the test
        // itself.
        programs.Allow(Path);
        return Path;
    }

    TTempFolder temp{"programlinks"};
    testing_support::TScopedUserFolders folders{temp};
    TScopedEnv cache{"XDG_CACHE_HOME", temp.PathOf("cache")};
    TScopedEnv registry{"ORBENTA_REGISTRY_DIR", temp.PathOf("registry")};
    // Declared before recordEnv, whose initialiser reads it; swapping the two would use the string
    // before it is constructed.
    const std::string record = temp.PathOf("started");
    TScopedEnv recordEnv{"OB_ARGV_RECORD", record};
    testing_support::TScopedProgramList programs{temp.PathOf("etc"), {}};
    TMemIniFile settings{""};
    TMessageDialogProvider previous;
    std::vector<std::string> boxes;
};

// ---- OTP ----

TEST_F(PatientProgramLinksTest, OtpOpensThePatientsFileByItsNameInItsOwnFolder)
{
    const std::string program = RecorderAt(temp.PathOf("otp/otp.exe"));
    const std::string patients = temp.PathOf("otp/patients");
    fs::create_directories(patients);
    temp.WriteFile("otp/patients/77.pat", "");
    // The name starts with the patient's key, goes on after a blank and has its extension in
    // capitals, and it must still be found for "1234".
    temp.WriteFile("otp/patients/1234 Dijk.PAT", "");
    settings.WriteString("OTPLink", "ExeFilePath", program);
    // Stored without a trailing delimiter and with the other system's delimiter.
    settings.WriteString("OTPLink", "PatientsPath", temp.PathOf("otp") + "\\patients");
    const TOtpConfig config = OtpReadConfig(settings);
    // The stored backslash has become a slash and a closing slash has been added, so a file name
    // can be appended directly.
    EXPECT_EQ(patients + "/", config.PatientsPath);
    EXPECT_EQ("1234 Dijk.PAT", OtpFindPatientFile(config, "1234"));
    // The file for 1234 must not be taken for patient 12345, so a partly equal key is not enough.
    EXPECT_EQ("", OtpFindPatientFile(config, "12345"));

    RunOtpLink(settings, "1234");
    const auto got = WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ(temp.PathOf("otp"), got->Folder);
    // The switch and the file name form one argument, blank included, and the name comes without
    // its folder. The program's working folder is its own, not the patients folder.
    EXPECT_EQ((std::vector<std::string>{"-f1234 Dijk.PAT"}), got->Arguments);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PatientProgramLinksTest, OtpWarnsOfAMissingPatientAndReportsAProgramThatCannotStart)
{
    fs::create_directories(temp.PathOf("patients"));
    temp.WriteFile("patients/815.pat", "");
    settings.WriteString("OTPLink", "ExeFilePath", temp.PathOf("missing/otp.exe"));
    programs.Allow(temp.PathOf("missing/otp.exe"));
    settings.WriteString("OTPLink", "PatientsPath", temp.PathOf("patients"));
    // No file belongs to 4711, so this run ends with the warning before any start is tried. The
    // next run finds 815.pat and then fails on the missing program, which gives the two messages
    // in this order.
    RunOtpLink(settings, "4711");
    RunOtpLink(settings, "815");
    EXPECT_EQ((std::vector<std::string>{"Patient not found",
                                        "Error executing OTP:\r\n" + temp.PathOf("missing/otp.exe") + " -f815.pat"}),
              boxes);
    EXPECT_FALSE(fs::exists(record));
}

// ---- Facad ----

class FacadLinkTest : public PatientProgramLinksTest {
protected:
    // Facad's program, its worklist folder and its plug-in (the stand-in) where they belong.
    void Install()
    {
        exe = temp.PathOf("facad/bin/Facad.exe");
        fs::create_directories(temp.PathOf("facad/bin"));
        temp.WriteFile("facad/bin/Facad.exe", "");
        worklist = temp.PathOf("facad-data/Worklist");
        fs::create_directories(worklist);
        plugin = RecorderAt(temp.PathOf("facad/Plugins/Patient/FacadPluginPatient.exe"));
    }
    std::string exe, worklist, plugin;
    TMemIniFile facadSettings{temp.PathOf("FacadLink.ini")};
};

TEST_F(FacadLinkTest, TheInstallationIsFoundInTheSettingsOrElseInFacadsOwnValues)
{
    Install();
    // Only the program set: Facad's own values are not read, the empty worklist fails.
    facadSettings.WriteString("Settings", "FacadExe", exe);
    temp.WriteFile("registry/HKEY_CURRENT_USER.ini", "[Software\\Ilexis AB\\Facad\\Facad Paths]\nFacadPath=" + exe +
                                                         "\n[Software\\Ilexis AB\\Facad\\Settings]\nFacad Data Node=" +
                                                         temp.PathOf("facad-data") + "\n");
    // The registry values written above are complete, yet the link fails: one configured path is
    // enough to keep them from being read, and the worklist is then missing.
    EXPECT_FALSE(InitFacadLink(facadSettings));
    EXPECT_EQ((std::vector<std::string>{"The Facad directories are not configured. Unable to launch Facad."}), boxes);

    // With both settings absent the registry values count. The worklist is the data node with
    // "Worklist" added, here facad-data/Worklist.
    facadSettings.DeleteKey("Settings", "FacadExe");
    const std::optional<TFacadInstallation> found = InitFacadLink(facadSettings);
    ASSERT_TRUE(found) << boxes.back();
    EXPECT_EQ(exe, found->FacadExe);
    EXPECT_EQ(worklist, found->WorklistDir);
    EXPECT_EQ(plugin, found->PluginPath);

    // A folder in place of the program, and a missing plug-in, both fail.
    TFacadPaths paths{temp.PathOf("facad/bin"), worklist};
    FacadSetPathSettings(facadSettings, paths);
    EXPECT_FALSE(InitFacadLink(facadSettings));
    // From here on the program and the worklist are right again, so the second failure can only
    // come from the missing plug-in.
    fs::remove(plugin);
    FacadSetPathSettings(facadSettings, {exe, worklist});
    EXPECT_FALSE(InitFacadLink(facadSettings));
    // One message for each of the three failed calls; the successful one in between added none.
    EXPECT_EQ(3u, boxes.size());
}

TEST_F(FacadLinkTest, ThePluginReceivesThePatientAndTheImageAsItsArguments)
{
    Install();
    FacadSetPathSettings(facadSettings, {exe, worklist});
    const std::optional<TFacadInstallation> facad = InitFacadLink(facadSettings);
    ASSERT_TRUE(facad);
    TFacadImage image;
    image.Jpeg = "\xFF\xD8\xFF\xD9";
    image.ToothCodes = "18;Pan";
    image.IsPhoto = false;
    // The plug-in gets the scale in millimetres: 35.5 microns becomes 0.0355.
    image.PixelSizeXMicrons = 35.5;
    image.DisplayId = "12/3";
    // Half a day is added, which makes it noon; the argument carries only the date, 2024-05-06.
    image.AcquisitionTime = EncodeDate(2024, 5, 6) + 0.5;
    RunFacad(*facad, LinkPatient(), &image);
    auto got = WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    const std::string imageFile = GetTempDir() + "/$FacadTempImg.jpg";
    // The arguments run from the kind of image and its details to the program and worklist, then
    // the patient, and last the image date. The code "Pan" is recognised in spite of its capital
    // and the tooth number before it.
    EXPECT_EQ((std::vector<std::string>{"-pan", "-im", imageFile, "-imno", "12/3", "-scale", "0.0355", "-imdupact",
                                        "overwrite", "-exe", exe, "-wl", worklist, "-id", "1234", "-fn", "Anna Lena",
                                        "-ln", "van \"Dijk\"; rm -rf", "-bd", "1960-02-01", "-female", "-imdate",
                                        "2024-05-06"}),
              got->Arguments);
    // The image is a temporary file that RunFacad removes again, so no patient picture stays
    // behind in the temporary folder.
    EXPECT_FALSE(fs::exists(imageFile));

    struct TCase {
        const char* Codes;
        bool Photo;
        double Pixel;
        std::vector<std::string> Leading;
    };
    // A word in the tooth codes decides before the photo flag: "pan" marked as a photo still gives
    // -pan, and "ceph pan" gives -ceph. Without such a word the flag chooses between -photo and
    // -xray. None of these cases gets a -scale: the photos have 35.5 microns, the other two 100
    // and 0.
    const TCase cases[] = {
        {"ceph pan", false, 100, {"-ceph", "-im", imageFile, "-imno", "12/3", "-imdupact", "overwrite"}},
        {"pan", true, 35.5, {"-pan", "-im", imageFile, "-imno", "12/3", "-imdupact", "overwrite"}},
        {"", true, 35.5, {"-photo", "-im", imageFile, "-imno", "12/3", "-imdupact", "overwrite"}},
        {"11", false, 0, {"-xray", "-im", imageFile, "-imno", "12/3", "-imdupact", "overwrite"}},
    };
    THandOverPatient unborn = LinkPatient();
    // A zero birth date, a gender found in neither list and a zero acquisition time each leave out
    // their switch, so the expected arguments end with the last name.
    unborn.BirthDate = 0;
    unborn.Gender = "x";
    image.AcquisitionTime = 0;
    for (const TCase& c : cases) {
        image.ToothCodes = c.Codes;
        image.IsPhoto = c.Photo;
        image.PixelSizeXMicrons = c.Pixel;
        std::vector<std::string> expected = c.Leading;
        for (const std::string& part : {std::string("-exe"), exe, std::string("-wl"), worklist, std::string("-id"),
                                        std::string("1234"), std::string("-fn"), std::string("Anna Lena"),
                                        std::string("-ln"), unborn.LastName})
            expected.push_back(part);
        EXPECT_EQ(expected, FacadPluginArguments(*facad, unborn, &image, imageFile, "m", "f;v;k")) << c.Codes;
    }
    // Without an image the arguments start at -exe. The last two parameters list the letters for
    // male and female; "Man" matches "m", so its first letter counts and capitals do not matter.
    EXPECT_EQ((std::vector<std::string>{"-exe", exe, "-wl", worklist, "-id", "1234", "-fn", "Anna Lena", "-ln",
                                        unborn.LastName, "-male"}),
              FacadPluginArguments(*facad, [&] { THandOverPatient p = unborn; p.Gender = "Man"; return p; }(),
                                   nullptr, "", "m", "f;v;k"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FacadLinkTest, APluginThatCannotStartIsReportedAndTheImageFileIsRemoved)
{
    Install();
    // Filled in directly, because InitFacadLink would already refuse a missing plug-in and the
    // failing start would not be reached.
    TFacadInstallation facad{exe, worklist, temp.PathOf("gone/FacadPluginPatient.exe")};
    programs.Allow(facad.PluginPath);
    TFacadImage image;
    image.Jpeg = "jpeg";
    RunFacad(facad, LinkPatient(), &image);
    ASSERT_EQ(1u, boxes.size());
    // Only the beginning is compared. The image has no tooth codes and is not marked as a photo,
    // hence -xray.
    EXPECT_EQ(0u, boxes[0].find("Error launching program:\r\n\r\n" + facad.PluginPath + " -xray -im ")) << boxes[0];
    EXPECT_FALSE(fs::exists(GetTempDir() + "/$FacadTempImg.jpg"));
}

// ---- Digital Order ----

TEST_F(PatientProgramLinksTest, DigitalOrderGetsTheOrderOptionsAfterTheEntrysCommandLine)
{
    TExtension entry;
    entry.Name = "Digital Order - new order";
    entry.Kind = ekDigitalOrder;
    entry.CmdLine = RecorderAt(temp.PathOf("order/OpdrachtDisk.exe"));
    entry.Parameters = "/fixed";
    const std::string clinic = "Praktijk \"Zuid\" & co";
    RunDigitalOrder(entry, {}, clinic, LinkPatient());
    auto got = WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ(temp.PathOf("order"), got->Folder);
    // The entry's own parameter comes first, then the order options. Each option and its value
    // form one argument, so the quotes and the ampersand in the clinic name need no escaping. The
    // date is day first: 01-02-1960.
    EXPECT_EQ((std::vector<std::string>{"/fixed", "-C=1", "-A=" + clinic, "-P=1234", "-V=Anna Lena",
                                        "-N=van \"Dijk\"; rm -rf", "-D=01-02-1960", "-S=V"}),
              got->Arguments);

    // First name only: the options end with -V.
    THandOverPatient firstOnly;
    firstOnly.PatientId = "9";
    firstOnly.FirstName = "Jo";
    entry.Parameters.clear();
    EXPECT_EQ((std::vector<std::string>{"-C=1", "-A=" + clinic, "-P=9", "-V=Jo"}),
              DigitalOrderCommand(entry, {}, clinic, firstOnly).Arguments);
    // The history takes only the clinic and the key.
    entry.ImageParameter = 5;
    EXPECT_EQ((std::vector<std::string>{"-C=3", "-A=" + clinic, "-P=1234"}),
              DigitalOrderCommand(entry, {}, clinic, LinkPatient()).Arguments);

    entry.CmdLine = temp.PathOf("missing.exe");
    programs.Allow(entry.CmdLine);
    RunDigitalOrder(entry, {}, clinic, LinkPatient());
    // The message names the entry, not the path of its program. It is also the only one, so the
    // first run reported nothing.
    EXPECT_EQ((std::vector<std::string>{"Error starting extension:\r\n\r\nDigital Order - new order"}), boxes);
}

// ---- DigiModel ----

TEST_F(PatientProgramLinksTest, DigiModelGetsItsPatientFileAndIsStartedForThePatient)
{
    const std::string program = RecorderAt(temp.PathOf("digimodel/DigiModel.exe"));
    const std::string root = temp.PathOf("CRMData");
    // Only the root has to exist beforehand; the folder 1234 and the file in it are made by the
    // link.
    fs::create_directories(root);
    settings.WriteString("DigiModelLink", "ExeFilePath", program);
    settings.WriteString("DigiModelLink", "CrmRootPath", root);
    RunDigiModel(settings, LinkPatient());
    const auto got = WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ((std::vector<std::string>{"-pid", "1234"}), got->Arguments);
    const std::string file = root + "/1234/1234.crm";
    ASSERT_TRUE(fs::exists(file));
    // RawConfigParser does not interpret percent signs, and optionxform=str keeps the capitals of
    // the keys, which the parser would otherwise turn into lower case. The items come in file
    // order, so the comparison covers that order too.
    const auto read = testing_support::RunToolCapture(
        {OB_PYTHON3, "-c",
         "import configparser,sys\n"
         "c=configparser.RawConfigParser(); c.optionxform=str; c.read(sys.argv[1])\n"
         "print('|'.join(f'{k}={v}' for k,v in c['digimodel'].items()))",
         file});
    ASSERT_EQ(0, read.ExitCode) << read.Output;
    EXPECT_EQ("PatientID=1234|FirstName=Anna Lena|LastName=van \"Dijk\"; rm -rf|DateOfBirth=1960-02-01|Gender=V\n",
              read.Output);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PatientProgramLinksTest, DigiModelRefusesAMissingRootAndAKeyThatLeavesIt)
{
    settings.WriteString("DigiModelLink", "ExeFilePath", RecorderAt(temp.PathOf("DigiModel.exe")));
    settings.WriteString("DigiModelLink", "CrmRootPath", temp.PathOf("CRMData"));
    RunDigiModel(settings, LinkPatient());
    // The root was missing in the run above and exists from here on, so the next two failures come
    // from the patient's key.
    fs::create_directories(temp.PathOf("CRMData"));
    THandOverPatient escaping = LinkPatient();
    // Joined to the root, this key would lead to a folder beside CRMData, the "outside" that is
    // looked for below. The following key, "..", has no separator at all but would still name the
    // parent folder.
    escaping.PatientId = "../outside";
    RunDigiModel(settings, escaping);
    escaping.PatientId = "..";
    RunDigiModel(settings, escaping);
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ("DigiModel CRM root data folder does not exist:\r\n\r\nFolder: " + temp.PathOf("CRMData") +
                  "\r\n\r\nPlease configure in Orbenta",
              boxes[0]);
    EXPECT_EQ(0u, boxes[1].find("Unable to create CRM patient folder.")) << boxes[1];
    EXPECT_FALSE(fs::exists(temp.PathOf("outside")));
    // A refused hand-over must not start the program either, so there is no record after all three
    // runs.
    EXPECT_FALSE(fs::exists(record));
}

}  // namespace
}  // namespace orbenta
