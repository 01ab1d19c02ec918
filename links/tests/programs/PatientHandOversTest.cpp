// The hand-overs of the current patient to CliniView, OrthoAnalyzer, Q-Ray and the NNT bridge: the
// files they read (xmllint judges the OrthoAnalyzer file), the arguments they receive (recorded
// by a stand-in program), where they are found and what they refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/tests/TestSupport.h"
#include "foundation/util/SystemFolders.h"
#include "links/programs/PatientHandOvers.h"
#include "links/tests/programs/ProgramRecord.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;
using testing_support::WaitForProgramRecord;

// The values carry characters the links treat differently: a blank in the first name, blanks and a
// semicolon in the last name, XML markup and quotes in the street, a two-byte UTF-8 letter in the
// city. The tests below compare these exact texts, so a change here reaches all of them. The
// patient is returned by value, so a test can alter its copy freely.
THandOverPatient Patient()
{
    THandOverPatient p;
    p.ClinicId = "3";
    p.PatientId = "815";
    p.FirstName = "Anna Lena";
    p.LastName = "van Dijk;x";
    p.BirthDate = EncodeDate(1960, 2, 1);
    p.Gender = "V";
    p.Ssn = "123456782";
    p.Street = "Kade 1 <&> \"hoek\"";
    p.City = "Z\xC3\xBCrich";
    p.Country = "CH";
    return p;
}

// Turns a thrown Exception into its text so that refusals can be compared as strings. A call that
// throws nothing gives "no failure", which makes a comparison with an expected message fail. An
// exception not derived from Exception passes through to the test framework.
std::string MessageOf(const std::function<void()>& Run)
{
    try {
        Run();
    } catch (const Exception& e) {
        return e.what();
    }
    return "no failure";
}

class PatientHandOversTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(temp.PathOf("registry")); }
    // Copies the recording program under the wanted name and puts that full path on the list of
    // allowed programs, so the link under test can start it. Overwriting lets a test ask for the
    // same name twice without an exception from copy_file.
    std::string Recorder(const std::string& Name)
    {
        const std::string folder = temp.PathOf("programs");
        fs::create_directories(folder);
        fs::copy_file(OB_ARGV_RECORDER, folder + "/" + Name, fs::copy_options::overwrite_existing);
        programs.Allow(folder + "/" + Name);
        return folder + "/" + Name;
    }
    // Reads in binary mode, so line ends are compared as they stand in the file. A file that
    // cannot be opened gives an empty string.
    std::string ReadFile(const std::string& Path)
    {
        std::ifstream in(Path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Must stay the first member: the ones below take their paths from it in their initialisers.
    // Members are destroyed in reverse order, so the folder object also outlives them.
    TTempFolder temp{"handover"};
    testing_support::TScopedUserFolders folders{temp};
    TScopedEnv cache{"XDG_CACHE_HOME", temp.PathOf("cache")};
    TScopedEnv registry{"ORBENTA_REGISTRY_DIR", temp.PathOf("registry")};
    TScopedEnv record{"OB_ARGV_RECORD", temp.PathOf("started")};
    testing_support::TScopedProgramList programs{temp.PathOf("etc"), {}};
    TMemIniFile settings{""};
};

TEST_F(PatientHandOversTest, OrthoAnalyzerReadsAWellFormedUtf8FileWithThePatientsProperties)
{
    const std::string program = Recorder("OrthoAnalyzer.exe");
    settings.WriteString("OrthoAnalyzerLink", "ExeFilePath", program);
    LinkToOrthoAnalyzer(Patient(), settings);
    const std::string file = OrthoAnalyzerFileName();
    EXPECT_EQ(temp.PathOf("config") + "/Halvernix/Orbenta/OrthoAnalyzerLink.xml", file);
    // xmllint exits with 0 only if it can parse the file, so this line judges the well-formedness;
    // --noout suppresses the document itself.
    const auto lint = testing_support::RunToolCapture({OB_XMLLINT, "--noout", "--encode", "UTF-8", file});
    EXPECT_EQ(0, lint.ExitCode) << lint.Output;
    // Fetches one property through XPath. The conditions on version, object name and type are part
    // of the path, so a wrong root or object yields an empty text and the comparisons below fail.
    // The parser resolves the escapes, which is why the street is expected with its plain markup
    // characters.
    auto value = [&](const std::string& Property) {
        const auto result = testing_support::RunToolCapture(
            {OB_XMLLINT, "--xpath",
             "string(/OrthoPatientInfo[@version='1.1']/Object[@name='MainObject'][@type='TOrthodonticsPatientInfo']"
             "/Property[@name='" + Property + "']/@value)",
             file});
        // Cuts the line end that xmllint prints. If the output holds nothing else,
        // find_last_not_of gives npos, adding 1 wraps it to 0, and the result is empty.
        return result.Output.substr(0, result.Output.find_last_not_of('\n') + 1);
    };
    EXPECT_EQ("815", value("wsPatientID"));
    EXPECT_EQ("van Dijk;x", value("wsPatientLastName"));
    EXPECT_EQ("Kade 1 <&> \"hoek\"", value("wsPatientAddress"));
    EXPECT_EQ("Z\xC3\xBCrich", value("wsPatientCity"));
    EXPECT_EQ("3", value("wsClinicID"));
    const auto count = testing_support::RunToolCapture({OB_XMLLINT, "--xpath", "count(//Property)", file});
    EXPECT_EQ("8\n", count.Output);
    const auto got = WaitForProgramRecord(temp.PathOf("started"));
    ASSERT_TRUE(got);
    EXPECT_EQ((std::vector<std::string>{"-PatientInfoIntegrationFile=" + file}), got->Arguments);
}

TEST_F(PatientHandOversTest, OrthoAnalyzerIsFoundByItsDisplayNameOrTheFileIsWrittenAndTheLinkFails)
{
    // Neither the settings nor the registry folder names a program yet, so the link fails. The
    // next check shows that the patient file is written nonetheless.
    EXPECT_EQ("Path to OrthoAnalyzer is not configured", MessageOf([&] { LinkToOrthoAnalyzer(Patient(), settings); }));
    EXPECT_TRUE(fs::exists(OrthoAnalyzerFileName()));

    const std::string folder = fs::path(Recorder("OrthoAnalyzer.exe")).parent_path().string();
    // The registry is represented by one ini file for each root key, with the key path as the
    // section name. The first entry has another display name and must be passed over; the second
    // must match although it is in lower case and ends in a trademark sign.
    temp.WriteFile("registry/HKEY_LOCAL_MACHINE.ini",
                   "[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{0000}]\nDisplayName=Other\n"
                   "[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1234}]\n"
                   "DisplayName=3shape orthoanalyzer\xE2\x84\xA2\nInstallLocation=" + folder + "\n");
    EXPECT_EQ(folder, GetOrthoAnalyzerFolder());
    EXPECT_EQ(folder + "/OrthoAnalyzer.exe", GetOrthoAnalyzerExe());
    LinkToOrthoAnalyzer(Patient(), settings);
    EXPECT_TRUE(WaitForProgramRecord(temp.PathOf("started")));
}

TEST_F(PatientHandOversTest, CliniViewGetsOneArgumentWithoutBlanksOrSemicolonsInItsValues)
{
    THandOverPatient p = Patient();
    // Blanks and semicolons are removed because the semicolon separates the fields: "van Dijk;x"
    // becomes "vanDijkx". The date is month first, so 1 February 1960 becomes 02-01-1960.
    EXPECT_EQ("-815;AnnaLena;vanDijkx;123456782;02-01-1960", CliniViewArgument(p));
    p.Ssn.clear();
    p.BirthDate = 0;
    // An empty number keeps its separator, so the later field stays in place. A birth date of 0 is
    // not left out: it is written as day zero of TDateTime, 30 December 1899.
    EXPECT_EQ("-815;AnnaLena;vanDijkx;;12-30-1899", CliniViewArgument(p));

    EXPECT_EQ("Error linking to CliniView: CliniView not found", MessageOf([&] { LinkToCliniView(Patient()); }));
    temp.WriteFile("registry/HKEY_LOCAL_MACHINE.ini",
                   "[Software\\Instrumentarium Vozeduz\\CliniView]\nProgramDir=" + temp.PathOf("gone") + "\n");
    EXPECT_EQ("Error linking to CliniView: CliniView directory does not exist (" + temp.PathOf("gone") + ")",
              MessageOf([&] { LinkToCliniView(Patient()); }));
    const std::string folder = fs::path(Recorder("CliniView.exe")).parent_path().string();
    // This entry sits under a different vendor key than the one above, so both keys have to be
    // looked up.
    temp.WriteFile("registry/HKEY_LOCAL_MACHINE.ini",
                   "[Software\\Instrumentarium Dental\\CliniView]\nProgramDir=" + folder + "\n");
    LinkToCliniView(Patient());
    const auto got = WaitForProgramRecord(temp.PathOf("started"));
    ASSERT_TRUE(got);
    EXPECT_EQ((std::vector<std::string>{"-815;AnnaLena;vanDijkx;123456782;02-01-1960"}), got->Arguments);
    THandOverPatient noId = Patient();
    noId.PatientId.clear();
    EXPECT_EQ("Error linking to CliniView: No patient ID specified", MessageOf([&] { LinkToCliniView(noId); }));
}

TEST_F(PatientHandOversTest, QRayReadsItsDataFileFromTheUsersPrivateTemporaryFolder)
{
    EXPECT_EQ("Path to Q-Ray is not configured", MessageOf([&] { LinkToQRay(Patient(), settings); }));
    settings.WriteString("Q-Ray", "ExeFilePath", temp.PathOf("none"));
    // A result of 0 from find means that the message begins with this text. The file does not
    // exist either, but the list of allowed programs is consulted first; only after Allow does the
    // missing file become the reported reason.
    EXPECT_EQ(0u, MessageOf([&] { LinkToQRay(Patient(), settings); }).find("The program \"" + temp.PathOf("none") + "\" is not started"));
    programs.Allow(temp.PathOf("none"));
    EXPECT_EQ("Path to Q-Ray does not exist: " + temp.PathOf("none"), MessageOf([&] { LinkToQRay(Patient(), settings); }));
    settings.WriteString("Q-Ray", "ExeFilePath", Recorder("QRay.exe"));
    LinkToQRay(Patient(), settings);
    const std::string file = QRayDataFileName();
    EXPECT_EQ(SystemFolderPath(TSystemFolder::Temp) + "/QRaydata.txt", file);
    // Masking with perms::all leaves the nine access bits, so the comparison demands full access
    // for the owner and none for group or others.
    EXPECT_EQ(fs::perms::owner_all, fs::status(fs::path(file).parent_path()).permissions() & fs::perms::all);
    // The lines end in CR LF, the semicolon in the last name is kept, and the date is written as
    // year, month and day without separators.
    EXPECT_EQ("experimentname=3\r\nspecimencode=815\r\nspecimenfirstname=Anna Lena\r\nspecimenlastname=van Dijk;x\r\n"
              "specimenBSN=123456782\r\nspecimendob=19600201\r\n",
              ReadFile(file));
    const auto got = WaitForProgramRecord(temp.PathOf("started"));
    ASSERT_TRUE(got);
    EXPECT_EQ((std::vector<std::string>{"specimendata=" + file}), got->Arguments);
    // Here a birth date of 0 drops the whole line, unlike the CliniView argument, which writes the
    // zero date.
    THandOverPatient unborn = Patient();
    unborn.BirthDate = 0;
    EXPECT_EQ(std::string::npos, QRayDataText(unborn).find("specimendob"));
}

TEST_F(PatientHandOversTest, TheNntBridgeGetsItsSwitchesAndRefusesQuotes)
{
    const std::string program = Recorder("NNTBridge.exe");
    LinkToNntBridge(program, Patient());
    const auto got = WaitForProgramRecord(temp.PathOf("started"));
    ASSERT_TRUE(got);
    EXPECT_EQ(fs::path(program).parent_path().string(), got->Folder);
    // Each switch and its value are separate arguments, so blanks in a name need no quoting. The
    // date is day first with commas: 1 February 1960 gives 01,02,1960.
    EXPECT_EQ((std::vector<std::string>{"/PATID", "815", "/SURNAME", "van Dijk;x", "/NAME", "Anna Lena", "/SSNM",
                                        "123456782", "/SEX", "M", "/DATEB", "01,02,1960"}),
              got->Arguments);

    // Each case changes one field of a fresh patient, so the message can come only from that
    // field. Blanks are refused in the ID; the names may hold them, as the successful start above
    // shows.
    struct TCase {
        const char* Name;
        std::function<void(THandOverPatient&)> Change;
        const char* Message;
    };
    const TCase cases[] = {
        {"quote in the last name", [](THandOverPatient& p) { p.LastName = "O\"Brien"; },
         "NNtBridge: the last name must not contain quotes"},
        {"quote in the first name", [](THandOverPatient& p) { p.FirstName = "\""; },
         "NNtBridge: the first name must not contain quotes"},
        {"blank in the ID", [](THandOverPatient& p) { p.PatientId = "8 15"; },
         "NNtBridge: the patient ID must not contain quotes or blanks"},
        {"quote in the number", [](THandOverPatient& p) { p.Ssn = "1\"2"; },
         "NNtBridge: the social security number must not contain quotes or blanks"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THandOverPatient p = Patient();
        c.Change(p);
        EXPECT_EQ(c.Message, MessageOf([&] { LinkToNntBridge(program, p); }));
    }
    EXPECT_EQ("NNtBridge.exe filename is not configured", MessageOf([&] { LinkToNntBridge("", Patient()); }));
    // A bare name is no listed program (and not looked up in the current folder or on PATH).
    EXPECT_EQ(0u, MessageOf([&] { LinkToNntBridge("NNTBridge.exe", Patient()); }).find("The program \"NNTBridge.exe\" is not started"));
    // Once the path is on the list, the check moves on to the file itself and reports it as
    // missing.
    programs.Allow(temp.PathOf("gone/NNTBridge.exe"));
    EXPECT_EQ("NNtBridge filename does not exist: " + temp.PathOf("gone/NNTBridge.exe"),
              MessageOf([&] { LinkToNntBridge(temp.PathOf("gone/NNTBridge.exe"), Patient()); }));
}

}  // namespace
}  // namespace orbenta
