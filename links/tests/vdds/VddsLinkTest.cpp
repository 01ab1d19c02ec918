// The VDDS-media registry and link at start-up, on a real VDDS_MMI.INI in a temporary
// machine-wide data folder: which practice programs import images directly, the work folder, and
// what a registry that cannot be read does.
#include "links/vdds/VddsLink.h"

#include "links/vdds/VddsImageDescriptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

// Each test gets its own temporary folder, and the two environment variables lead the code under
// test into it, so neither a registry nor a work folder of the real machine takes part. The core
// double collects the log lines that the tests read through core.Logs().
class VddsLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both variables are set before a test body builds a link or a controller, since the
        // registry path and the work folder are expected below these folders. The last argument
        // replaces a value that the environment already holds.
        setenv("ORBENTA_COMMON_DATA", temp.PathOf("common").c_str(), 1);
        setenv("XDG_CACHE_HOME", temp.PathOf("cache").c_str(), 1);
        // The folder is made but no VDDS_MMI.INI is put in it, so a test that does not call
        // WriteRegistry starts without a registry.
        std::filesystem::create_directories(temp.PathOf("common"));
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so without this the paths would reach
        // tests that do not use this fixture.
        unsetenv("ORBENTA_COMMON_DATA");
        unsetenv("XDG_CACHE_HOME");
    }
    void WriteRegistry(const std::string& Text) const { temp.WriteFile("common/VDDS_MMI.INI", Text); }

    testing_support::TTempFolder temp{"vdds"};
    TCoreTestDouble core;
};

TEST_F(VddsLinkTest, OnlyPracticeProgramsThatImportDirectlyAreKept)
{
    // PRAX2 switches direct import off, x names a section that does not exist and 3 is empty, so
    // PRAX1 and PRAX3 remain. ORBENTA would qualify by its keys, but it is listed under [BVS] and
    // not under [PVS].
    WriteRegistry(
        "[BVS]\r\nOrbenta=ORBENTA\r\n"
        "[PVS]\r\n1=PRAX1\r\n2=PRAX2\r\nx=NOSECTION\r\n3=\r\n4=PRAX3\r\n"
        "[PRAX1]\r\nNAME=Practice one\r\nDIRECTIMAGEIMPORT=1\r\nWANTTHUMBNAILS=1\r\nMMOINFIMPORT=/opt/p1/import\r\n"
        "[PRAX2]\r\nDIRECTIMAGEIMPORT=0\r\nMMOINFIMPORT=/opt/p2/import\r\n"
        "[PRAX3]\r\nDIRECTIMAGEIMPORT=1\r\nMMOINFIMPORT=/opt/p3/import\r\n"
        "[ORBENTA]\r\nDIRECTIMAGEIMPORT=1\r\nMMOINFIMPORT=/not/a/practice/program\r\n");
    TVddsLinkImpl link(*GlobalLangManager);
    EXPECT_EQ(temp.PathOf("common") + "/VDDS_MMI.INI", link.Controller().MmiIniFileName());
    // The flag follows WANTTHUMBNAILS: PRAX1 sets it to 1, while PRAX3 leaves the key out and gets
    // false. The order is that of the [PVS] entries.
    const std::vector<TVddsDirectImportModuleInfo> expected = {{true, "/opt/p1/import"}, {false, "/opt/p3/import"}};
    link.ScanPvsModules();
    EXPECT_EQ(expected, link.DirectImportModules());
    link.ScanPvsModules();  // refilled, not added to
    EXPECT_EQ(expected, link.DirectImportModules());

    // The same link scans a changed registry, so the file has to be read again on each scan and
    // the two earlier modules have to go even though no new one takes their place.
    WriteRegistry("[PVS]\r\n1=PRAX1\r\n[PRAX1]\r\nDIRECTIMAGEIMPORT=0\r\n");
    link.ScanPvsModules();
    EXPECT_TRUE(link.DirectImportModules().empty());
    // Entries that are passed over, such as the missing section and the empty one, are no errors
    // and leave no log line.
    EXPECT_TRUE(core.Logs().empty());
}

TEST_F(VddsLinkTest, NoRegistryMeansNoModulesAndAnUnreadableOneIsLogged)
{
    TVddsLinkImpl link(*GlobalLangManager);
    link.ScanPvsModules();
    EXPECT_TRUE(link.DirectImportModules().empty());
    EXPECT_TRUE(core.Logs().empty());

    // A folder under the registry's name exists but cannot be read as a file. The scan has to turn
    // that failure into a log line: an exception leaving ScanPvsModules would end the test here.
    std::filesystem::create_directories(temp.PathOf("common/VDDS_MMI.INI"));  // not a file
    link.ScanPvsModules();
    EXPECT_TRUE(link.DirectImportModules().empty());
    // This one is an ASSERT because the lines below index the first log entry.
    ASSERT_EQ(1u, core.Logs().size());
    EXPECT_TRUE(core.Logs()[0].Text.starts_with("Error scanning Vdds Pvs import modules: ")) << core.Logs()[0].Text;
    EXPECT_EQ(3, core.Logs()[0].Category);
    EXPECT_EQ(1, core.Logs()[0].Level);
}

TEST_F(VddsLinkTest, TheControllerWorksOnlyWhenActiveInItsWorkFolder)
{
    // A new controller is inactive, and both ways of reading the registry then throw instead of
    // returning nothing. That keeps "not active" apart from "no such section", which
    // ReadRegisterInfo answers with false.
    TVddsController controller;
    TStringList values;
    EXPECT_EQ("Vdds controller not active", testing_support::MessageOf([&] { controller.ReadSectionValues("PVS", values); }));
    TPvsRegisterInfo info;
    EXPECT_EQ("Vdds controller not active", testing_support::MessageOf([&] { controller.ReadRegisterInfo("P", info); }));

    // Activation creates the work folder. With none set it is ObVddsWorkDir, somewhere below the
    // cache folder named by XDG_CACHE_HOME.
    controller.SetActive(true);
    EXPECT_TRUE(DirectoryExists(controller.EffectiveWorkFolder()));
    EXPECT_EQ("ObVddsWorkDir", ExtractFileName(controller.EffectiveWorkFolder()));
    EXPECT_TRUE(controller.EffectiveWorkFolder().starts_with(temp.PathOf("cache")));

    TVddsController other;
    // A regular file stands where the parent folder would have to be, so file/work cannot be
    // created on any run, whatever rights the user has.
    temp.WriteFile("file", "");
    other.SetWorkFolder(temp.PathOf("file/work"));
    EXPECT_EQ("Unable to create Vdds work folder: " + temp.PathOf("file/work"),
              testing_support::MessageOf([&] { other.SetActive(true); }));
    // A failed activation must leave the controller inactive, so that the same object can be given
    // another folder and activated again, as the next lines do.
    EXPECT_FALSE(other.Active());
    other.SetWorkFolder(temp.PathOf("own/work"));
    other.SetActive(true);
    // A folder that was set is used as it stands, without ObVddsWorkDir added to it. Neither own
    // nor own/work existed before, so both levels are created.
    EXPECT_EQ(temp.PathOf("own/work"), other.EffectiveWorkFolder());
}

TEST_F(VddsLinkTest, ARegistrationSectionIsReadWithItsDefaults)
{
    // FULL gives a value to each key that is checked, with OS flags 2 and 3 that differ from the
    // default of 1. BARE has a single key, so its other fields show what a missing key leaves
    // behind.
    WriteRegistry(
        "[FULL]\r\nNAME=Full\r\nMMOINFIMPORT=/m\r\nMMOINFIMPORT_OS=2\r\nMMOINFIMPORT_EVENT=ev\r\nIDEXPORT=/i\r\n"
        "IDEXPORT_OS=3\r\nIDEXPORT_EVENT=ie\r\nDIRECTIMAGEIMPORT=1\r\nWANTTHUMBNAILS=1\r\nTHUMBNAILSX=80\r\n"
        "THUMBNAILSY=60\r\nCOLORDEPTH=24\r\nGRAYSCALE=0\r\nVERSION=2.1\r\nSTAGES=1\r\n"
        "[BARE]\r\nVERSION=1\r\n");
    TVddsController controller;
    controller.SetActive(true);

    TPvsRegisterInfo full;
    ASSERT_TRUE(controller.ReadRegisterInfo("FULL", full));
    EXPECT_EQ((std::vector<std::string>{"FULL", "Full", "/m", "ev", "/i", "ie", "80", "60", "24", "0", "2.1", "1"}),
              (std::vector<std::string>{full.SectionName, full.Name, full.MmoInfImport, full.MmoInfImportEvent,
                                        full.IdExport, full.IdExportEvent, full.ThumbnailsX, full.ThumbnailsY,
                                        full.ColorDepth, full.GrayScale, full.Version, full.Stages}));
    EXPECT_EQ(2, full.MmoInfImportOs);
    EXPECT_EQ(3, full.IdExportOs);
    EXPECT_TRUE(full.DirectImageImport);
    EXPECT_TRUE(full.WantThumbnails);

    TPvsRegisterInfo bare;
    // A name is filled in beforehand to show that a missing NAME key leaves the field alone
    // instead of clearing it.
    bare.Name = "kept";
    ASSERT_TRUE(controller.ReadRegisterInfo("bare", bare));  // section names in any case
    EXPECT_EQ("kept", bare.Name);
    // Both OS flags are 1 when their keys are missing, so a registration without them still has a
    // usable flag.
    EXPECT_EQ(1, bare.MmoInfImportOs);
    EXPECT_EQ(1, bare.IdExportOs);
    EXPECT_FALSE(bare.DirectImageImport);

    // On an active controller, an empty or unknown section name gives false and no exception.
    EXPECT_FALSE(controller.ReadRegisterInfo("", bare));
    EXPECT_FALSE(controller.ReadRegisterInfo("MISSING", bare));
    TStringList values;
    // The list holds bare values in file order, so the first entry is "Full" and not "NAME=Full".
    // The count of 15 is the number of keys in [FULL].
    controller.ReadSectionValues("FULL", values);
    EXPECT_EQ("Full", values[0]);
    EXPECT_EQ(15, values.Count());
}

}  // namespace
}  // namespace orbenta

namespace orbenta {
namespace {

TEST(VddsLinkRulesTest, AnImageIdSplitsAtItsFirstAndLastUnderscore)
{
    // The clinic stands before the first underscore, the version after the last, and what lies
    // between is the patient, who may have underscores too: "1_A_47_3" gives 1, "A_47" and 3.
    // Spaces around a part are dropped, and an empty patient still parses. "1_A47" fails because
    // its one underscore cannot be both separators, and a clinic or version that is no number
    // fails as well.
    struct Case {
        std::string id;
        bool parsed;
        int32_t clinic;
        std::string patient;
        int32_t version;
    } cases[] = {
        {"1_A47_3", true, 1, "A47", 3},       {"1_A_47_3", true, 1, "A_47", 3}, {" 2_ x_12", true, 2, "x", 12},
        {"1__3", true, 1, "", 3},             {"1_A47", false, 0, "", 0},       {"x_A47_3", false, 0, "", 0},
        {"1_A47_v3", false, 0, "", 0},        {"", false, 0, "", 0},
    };
    for (const Case& c : cases) {
        int32_t clinic = 0, version = 0;
        std::string patient;
        ASSERT_EQ(c.parsed, ParseVddsMmoId(c.id, clinic, patient, version)) << c.id;
        // What the output arguments hold after a failed parse is not part of the contract, so it
        // is not compared.
        if (!c.parsed) continue;
        EXPECT_EQ(c.clinic, clinic) << c.id;
        EXPECT_EQ(c.patient, patient) << c.id;
        EXPECT_EQ(c.version, version) << c.id;
    }
    // Formatting is the inverse of parsing. An underscore in the patient ID survives the round
    // trip because the two numbers around it contain none.
    EXPECT_EQ("1_A_47_3", FormatVddsMmoId(1, "A_47", 3));
}

TEST(VddsLinkRulesTest, TypeTeethAndThumbnailSizesFollowTheImage)
{
    // The type is chosen by ranges of pocket numbers, and the cases sit at their edges: 100 and
    // 201 both give 2, while their neighbours 99 and 202 fall back to 8, as does -1. In the same
    // way 20999 still gives 23, although 21000 is already the panoramic type.
    const std::pair<int32_t, int32_t> types[] = {{21500, 3}, {22000, 4}, {10000, 7}, {20999, 23}, {99, 8},
                                                 {202, 8},   {100, 2},   {201, 2},   {-1, 8}};
    for (const auto& [pocket, number] : types) EXPECT_EQ(number, VddsImageTypeOf(pocket).Number) << pocket;
    EXPECT_EQ("PSA (panoramic X-ray)", VddsImageTypeOf(21000).Name);
    EXPECT_EQ("Bite-wing", VddsImageTypeOf(150).Name);

    EXPECT_EQ("11,12", VddsTeethOf("11 12"));
    // One entry that is not a tooth number empties the whole list: "11 ul" gives "" and not "11",
    // so a partial list is not passed off as complete.
    EXPECT_EQ("", VddsTeethOf("11 ul"));
    EXPECT_EQ("", VddsTeethOf(""));

    // The image is fitted into the box x by y with its proportions kept, and a side of 0 sets no
    // limit. For 400 x 300 in 64 x 64 the width decides: 300 * 64 / 400 = 48. With only a height
    // of 64, the width is 400 * 64 / 300 = 85.3, cut to 85. Two zeros or a negative side leave the
    // size unchanged.
    struct Case {
        int32_t x, y, width, height, newWidth, newHeight;
    } sizes[] = {
        {100, 0, 400, 300, 100, 75}, {100, 100, 300, 400, 75, 100}, {0, 0, 400, 300, 400, 300},
        {0, 64, 400, 300, 85, 64},  {-1, 64, 400, 300, 400, 300},  {64, 64, 400, 300, 64, 48},
    };
    for (const Case& c : sizes) {
        int32_t width = c.width, height = c.height;
        // Width and height go in as the size of the image and come out as that of the thumbnail,
        // so fresh copies are needed for each case.
        VddsThumbnailSize(c.x, c.y, width, height);
        EXPECT_EQ(c.newWidth, width) << c.x << " x " << c.y;
        EXPECT_EQ(c.newHeight, height) << c.x << " x " << c.y;
    }
}

// A bar in a name would start another field; a patient ID holding one is refused before the
// command is built.
TEST(VddsLinkRulesTest, ThePatientCommandCarriesTheRequestWithoutBars)
{
    TVddsTransferPatientDataParams request;
    request.PRXNR = "3";
    request.PATID = "A47";
    request.FIRSTNAME = "An|na";
    request.BIRTHDAY = EncodeDate(1980, 5, 17);
    request.SEX = "W";
    // The birthday is written in the date format handed in here, not in that of the machine
    // running the test: 17 May 1980 becomes 17.05.1980.
    TLinkDateForms forms;
    forms.Locale.ShortDateFormat = "dd.mm.yyyy";
    forms.Locale.DateSeparator = '.';
    EXPECT_EQ("%OBCMD%=newpat|50~3|100~A47|101~Anna|103~17.05.1980|104~W|10~0", BuildNewPatCommand(request, forms));
    request.INFO = true;
    // An empty practice number is sent as 1, whereas a birthday of 0 means no date and drops its
    // field 103 altogether. The INFO switch set above changes field 10 from 0 to 16384.
    request.PRXNR.clear();
    request.BIRTHDAY = 0;
    EXPECT_EQ("%OBCMD%=newpat|50~1|100~A47|101~Anna|104~W|10~16384", BuildNewPatCommand(request, forms));
}

}  // namespace
}  // namespace orbenta

namespace orbenta {
namespace {

// The main window as the link's commands see it: what they asked of it. A patient command opens
// the patient it names, unless the window refuses it (refusal) or opens another (opened).
class TRecordingVddsHost : public IVddsLinkHost {
public:
    void WakeUpForVdds(bool BringToFront) override { calls.push_back(BringToFront ? "wake front" : "wake"); }
    std::string RunVddsLinkCommand(const std::string& Text, bool CheckFields) override
    {
        // The suffix makes the CheckFields argument visible in the recorded text, so a test that
        // expects the plain command also expects the argument to be false.
        calls.push_back(Text + (CheckFields ? " checked" : ""));
        // The call is recorded before the refusal is returned, so a refused command still counts
        // in calls, and the patient that was open stays open.
        if (!refusal.empty()) return refusal;
        // The patient ID starts behind the five characters of "|100~" and ends at the next bar:
        // "|100~A_47|10~0" opens "A_47". If no bar follows, substr stops at the end of the text.
        // The command must contain this field.
        const size_t id = Text.find("|100~") + 5;
        open.PatientSrcID = opened.empty() ? Text.substr(id, Text.find('|', id) - id) : opened;
        return {};
    }
    TLinkDateForms VddsLinkDateForms() const override { return {}; }
    // There is no database, which is why an MMOEXPORT with a well-formed image ID ends in "No
    // database is open".
    TObDbController* VddsStorage() const override { return nullptr; }
    // An empty PatientSrcID stands for "no patient open" and is reported as null.
    const TPatientData* VddsOpenPatient() const override { return open.PatientSrcID.empty() ? nullptr : &open; }
    bool OpenVddsImage(int32_t VNumber) override
    {
        calls.push_back("open image " + std::to_string(VNumber));
        return true;
    }
    std::vector<std::string> calls;
    std::string refusal;
    std::string opened;
    TPatientData open;
};

class VddsCommandFileTest : public VddsLinkTest {
protected:
    void SetUp() override
    {
        // The base class comes first: it sets the environment variables, and the work folder of
        // the link created next has to land in the temporary folder.
        VddsLinkTest::SetUp();
        link = std::make_unique<TVddsLinkImpl>(*GlobalLangManager);
        link->SetHost(&host);
    }
    std::string Work(const std::string& Name) const { return link->Controller().EffectiveWorkFolder() + "/" + Name; }
    // Runs a command file naming Module and Transfer; the link's log lines.
    std::vector<std::string> RunCommand(const std::string& Module, const std::string& Transfer)
    {
        temp.WriteFile("command.ini", "[Vdds]\r\nModuleName=" + Module + "\r\nTransferFn=" + Transfer + "\r\n");
        // The core double keeps its lines for the whole test, so the count taken before the call
        // separates the lines of this command from those of earlier ones.
        const size_t before = core.Logs().size();
        link->ExecuteTransferFile(temp.PathOf("command.ini"));
        std::vector<std::string> lines;
        for (size_t i = before; i < core.Logs().size(); ++i) lines.push_back(core.Logs()[i].Text);
        return lines;
    }

    // The link keeps a pointer to the host and does not own it. Members are destroyed in reverse
    // order, so declaring the host first lets it outlive the link.
    TRecordingVddsHost host;
    std::unique_ptr<TVddsLinkImpl> link;
};

TEST_F(VddsCommandFileTest, TheModuleNameChoosesTheCommandInAnyCase)
{
    EXPECT_EQ((std::vector<std::string>{"Executing VDDS command from '" + temp.PathOf("none.ini") + "'",
                                         "VDDS command file does not exist (" + temp.PathOf("none.ini") + ")"}),
              [&] {
                  link->ExecuteTransferFile(temp.PathOf("none.ini"));
                  std::vector<std::string> lines;
                  for (const auto& log : core.Logs()) lines.push_back(log.Text);
                  return lines;
              }());
    EXPECT_EQ("VDDS module name is empty", RunCommand("", "x").back());
    EXPECT_EQ("Unknown VDDS module name 'PATDATEXPORT'", RunCommand("PATDATEXPORT", "x").back());
    // None of the three failures so far may touch the window: a missing file, an empty module name
    // and an unknown one are all settled before the host is called.
    EXPECT_TRUE(host.calls.empty());

    EXPECT_EQ("Executing MMOVIEW command with parameter '1_A_47_3'", RunCommand("mmoview", "1_A_47_3").back());
    // The window is woken, then the patient opened, then the image shown. This order matters,
    // because the image number 3 has a meaning only within patient A_47.
    EXPECT_EQ((std::vector<std::string>{"wake front", "%OBCMD%=newpat|50~1|100~A_47|10~0", "open image 3"}), host.calls);
    EXPECT_EQ("Vdds link: Error parsing VDDS image ID 'A47'", RunCommand("MMOVIEW", "A47").back());
}

// The image is shown only of the patient asked for: a refused patient command, or one that left
// another patient open, shows none; an ID the window could not name as it stands is refused first.
TEST_F(VddsCommandFileTest, MmoViewShowsTheImageOfThePatientAskedForOnly)
{
    // The first two cases fail after the patient command was run, one by its refusal and one
    // because K99 is open instead of K12. The last two fail on the ID itself: a bar would start a
    // new command field, and 33 characters are one more than allowed.
    struct Case {
        std::string refusal, opened, image, log;
        bool commandRun;
    } cases[] = {
        {"The open patient is in use", "", "1_K12_3", "Vdds link: The patient 'K12' was not opened: The open patient is in use", true},
        {"", "K99", "1_K12_3", "Vdds link: The patient 'K12' is not the open patient", true},
        {"", "", "1_K|12_3", "Vdds link: VDDS image ID '1_K|12_3': The patient ID holds the character \"|\"", false},
        {"", "", "1_" + std::string(33, 'K') + "_3",
         "Vdds link: VDDS image ID '1_" + std::string(33, 'K') + "_3': The patient ID is longer than 32 characters", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        host.calls.clear();
        host.refusal = c.refusal;
        host.opened = c.opened;
        EXPECT_EQ(c.log, RunCommand("MMOVIEW", c.image).back());
        // Two calls are the waking of the window and the patient command. An ID that is refused
        // leaves no call at all, so the window is not even brought to the front.
        EXPECT_EQ(c.commandRun ? 2u : 0u, host.calls.size());
        for (const std::string& call : host.calls) EXPECT_FALSE(call.starts_with("open image")) << call;
    }
}

TEST_F(VddsCommandFileTest, AFailureIsAnsweredInTheParameterFileErrorFirst)
{
    // A keyword in DATE is reported in upper case, so "new" appears as 'NEW'. The MMOEXPORT case
    // with a bar shows that the IDs are checked before the database is asked for, since otherwise
    // it would end in "No database is open" like the last one.
    struct Case {
        std::string module, section, keys, message;
        std::string refusal = {};  // the window's answer to the patient command
    } cases[] = {
        {"PATDATIMPORT", "PATIENT", "PATID=K|12\r\nPVS=P\r\nBVS=B\r\nMAKEMMOS=1\r\n",
         "PATDATIMPORT: The patient ID holds the character \"|\""},
        {"PATDATIMPORT", "PATIENT", "PATID=K|12\r\nPVS=P\r\nBVS=B\r\nINFO=1\r\n",
         "PATDATIMPORT: The patient ID holds the character \"|\""},
        {"PATDATIMPORT", "PATIENT", "PATID=K12\r\nPVS=P\r\nBVS=B\r\nMAKEMMOS=1\r\n",
         "The patient 'K12' was not opened: The open patient is in use", "The open patient is in use"},
        {"MMOINFEXPORT", "PATID", "PATID=K|12\r\nPVS=P\r\nBVS=B\r\n", "MMOINFEXPORT: The patient ID holds the character \"|\""},
        {"MMOEXPORT", "MMOIDS", "COUNT=1\r\nMMOID1=1_K|12_2\r\n", "MMOID '1_K|12_2': The patient ID holds the character \"|\""},
        {"PATDATIMPORT", "PATIENT", "PATID=A1\r\nBVS=ORBENTA\r\n", "PATDATIMPORT: PVS is not set"},
        {"PATDATIMPORT", "PATIENT", "PATID=A1\r\nPVS=P\r\nBVS=B\r\nBIRTHDAY=20230230\r\n", "Invalid argument to date encode"},
        {"MMOINFEXPORT", "PATID", "PATID=A1\r\nPVS=P\r\nBVS=B\r\nDATE=new\r\n", "'NEW' not supported for Vdds date"},
        {"MMOINFEXPORT", "PATID", "PATID=A1\r\nPVS=P\r\nBVS=B\r\nDATE=Select\r\n", "'SELECT' not supported for Vdds date"},
        {"MMOEXPORT", "MMOIDS", "COUNT=1\r\nMMOID1=1_A1_2\r\n", "No database is open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        host.refusal = c.refusal;
        // This path is the one that Work("params.ini") returns. The file is written anew for each
        // case, so an ERRORLEVEL found afterwards is the answer to this command and not to the one
        // before.
        temp.WriteFile("cache/Orbenta/tmp/ObVddsWorkDir/params.ini", "[" + c.section + "]\r\n" + c.keys);
        EXPECT_EQ("Vdds link: " + c.message, RunCommand(c.module, Work("params.ini")).back());
        const std::string text = testing_support::ReadWholeFile(Work("params.ini"));
        // A program that waits for READY=1 may read the file as soon as it appears, so the error
        // has to stand in front of it.
        const size_t error = text.find("ERRORLEVEL=1"), ready = text.find("READY=1");
        ASSERT_NE(std::string::npos, error) << text;
        EXPECT_LT(error, ready) << text;
        EXPECT_NE(std::string::npos, text.find("ERRORTEXT=" + c.message)) << text;
        // No image list of whatever patient happens to be open.
        EXPECT_EQ(std::string::npos, text.find("[MMOS]")) << text;
    }
}

TEST_F(VddsCommandFileTest, OnlyRegularFilesOfTheWorkFolderAreAnswered)
{
    // The content is a proper patient section, so the place of the file is what gets it refused.
    const std::string outside = temp.WriteFile("outside.ini", "[PATIENT]\r\nPATID=A1\r\n");
    // The link can be created here because the work folder already exists once SetUp has built the
    // TVddsLinkImpl.
    std::filesystem::create_symlink(outside, Work("link.ini"));
    // Four ways out of the rule: a path outside, a symbolic link inside the folder that leads
    // outside, a path that climbs out with "..", and the work folder itself, which is no regular
    // file.
    for (const std::string& transfer : {outside, Work("link.ini"), Work("../outside.ini"), Work("")}) {
        SCOPED_TRACE(transfer);
        const std::vector<std::string> lines = RunCommand("PATDATIMPORT", transfer);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_TRUE(lines[2].starts_with("VDDS transfer filename is not a file of the work folder")) << lines[2];
        // The outside file must stay as it was byte for byte. An answer written through the link
        // or the ".." path would show up here.
        EXPECT_EQ("[PATIENT]\r\nPATID=A1\r\n", testing_support::ReadWholeFile(outside));
    }
    // A file of the work folder that is not there yet gets its answer.
    EXPECT_EQ("VDDS transfer filename does not exist (" + Work("new.ini") + ")",
              RunCommand("PATDATIMPORT", Work("new.ini"))[2]);
    // The answer creates the file, so a program that waits for READY there gets its sign even
    // though its request was never found.
    EXPECT_NE(std::string::npos, testing_support::ReadWholeFile(Work("new.ini")).find("READY=1"));
}

}  // namespace
}  // namespace orbenta
