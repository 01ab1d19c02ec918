// User-defined programs: the patient macros of a parameter template, and the start of the
// program with its arguments. A stand-in program records the argument vector and working folder
// it really received, so a name holding blanks, quotes or shell characters is seen arriving as
// one unchanged argument.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "links/programs/ExtensionMacros.h"
#include "links/programs/ExtensionRunner.h"
#include "links/programs/Extensions.h"
#include "links/programs/UserProgram.h"
#include "links/tests/programs/ProgramRecord.h"
#include "model/records/PatientData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

using testing_support::TScopedEnv;
using testing_support::TTempFolder;
using testing_support::WaitForProgramRecord;

// Follows user-defined programs from the parameter template to the started process. The macro
// tests call the expansion and the argument splitting directly, without a process. The fixture
// tests pass UserProgramCommand and UserProgramFolder to StartUserProgram, or go through
// TExtensionRunner with a recording host, and then look at the record file, the collected message
// boxes or what the host noted. A program has to be on the program list to start, and its record
// appears some time after the start, so the tests wait for it.
void FillPatient815(TPatientData& patient)
{
    patient.PatientID = "1";
    patient.PatientSrcID = "815";
    patient.FirstName = "Jo";
    patient.LastName = "Doe";
    patient.Ssn = "123-45";
    patient.BirthDate = EncodeDate(1990, 3, 2);
}

std::string Expanded(const std::string& Template, const TPatientData* Patient, int32_t ClinicId = 7)
{
    TExtension entry;
    entry.Parameters = Template;
    return ExpandExtensionMacros(entry, {Patient, ClinicId});
}

TEST(ExtensionMacrosTest, TheMacrosOfATemplateAreFilledFromThePatientAndTheClinic)
{
    TPatientData patient, withoutSourceId, unborn;
    for (TPatientData* p : {&patient, &withoutSourceId, &unborn}) FillPatient815(*p);
    // Without a source ID, %PATID% falls back to PatientID in angle brackets, <1>; with one it
    // gives 815.
    withoutSourceId.PatientSrcID.clear();
    unborn.BirthDate = 0;
    struct TCase {
        const char* Template;
        const TPatientData* Patient;
        const char* Expected;
    };
    // Plain macro names match regardless of case, but PATBDATE_ with a format is matched as
    // written, needs its closing percent sign and is filled at its first place alone. What does
    // not match stays as text. Without a patient the whole row becomes empty, %CLINICID% too,
    // although clinic 7 is passed.
    const TCase cases[] = {
        {"-p %patid% -d %PATBDATE_dd.mm.yyyy%", &patient, "-p 815 -d 02.03.1990"},
        {"%PATFNAME% %patlname% %PatSsn% %CLINICID%", &patient, "Jo Doe 123-45 7"},
        {"-d %PATBDATE_dd.mm.yyyy", &patient, "-d %PATBDATE_dd.mm.yyyy"},
        {"%PATBDATE_yyyy% and %PATBDATE_yyyy%", &patient, "1990 and %PATBDATE_yyyy%"},
        {"%patbdate_yyyy%", &patient, "%patbdate_yyyy%"},
        {"%PATBDATE_yyyy%", &unborn, ""},
        {"%PATBDATE%", &unborn, ""},
        {"[%PATID%]", &withoutSourceId, "[<1>]"},
        {"%PATFNAME%|%PATLNAME%|%PATSSN%|%PATID%|%CLINICID%|%PATBDATE%|%PATBDATE_yyyy%", nullptr, "||||||"},
        {"no macros", &patient, "no macros"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Template);
        EXPECT_EQ(c.Expected, Expanded(c.Template, c.Patient));
    }
}

TEST(ExtensionMacrosTest, ATemplateIsSplitIntoArgumentsBeforeItsMacrosAreFilled)
{
    TPatientData patient;
    FillPatient815(patient);
    // Quotes, blanks and a semicolon would break this name into several arguments if it were
    // filled in before the split.
    patient.LastName = "van \"Dijk\"; rm -rf ~";
    // The quoted group stays one argument with its macro inside, and the blank at the end of the
    // template adds no empty argument. The extra parentheses keep the preprocessor from splitting
    // the list at its commas.
    EXPECT_EQ((std::vector<std::string>{"-n", "van \"Dijk\"; rm -rf ~", "-p", "815", "two words 1990"}),
              ExtensionArguments("-n %PATLNAME% -p %PATID% \"two words %PATBDATE_yyyy%\" ", {&patient, 1}));
    EXPECT_TRUE(ExtensionArguments("   ", {&patient, 1}).empty());
    // Only the first formatted birth date of the whole template is filled.
    EXPECT_EQ((std::vector<std::string>{"1990", "%PATBDATE_yyyy%"}),
              ExtensionArguments("%PATBDATE_yyyy% %PATBDATE_yyyy%", {&patient, 1}));
}

class UserProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before any start, because the tests compare box texts in English.
        testing_support::ActivateEnglishGlobTexts();
        previous = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return mrOk;
        });
    }
    void TearDown() override { SetMessageDialogProvider(previous); }

    TTempFolder temp{"userprogram"};
    // Needs temp above it and is needed by recordEnv below, so the order of these members matters.
    const std::string record = temp.PathOf("record");
    TScopedEnv recordEnv{"OB_ARGV_RECORD", record};
    // The inner quotes keep a recorder path with blanks together as the program. --listed is a
    // fixed argument of the entry, and its presence in a record shows that the start went through
    // this name.
    testing_support::TScopedProgramList programs{temp.PathOf("etc"), {{"Recorder", "\"" OB_ARGV_RECORDER "\" --listed"}}};
    TMessageDialogProvider previous;
    std::vector<std::string> boxes;
};

TEST_F(UserProgramTest, TheProgramReceivesEachPatientValueAsOneUnchangedArgument)
{
    TPatientData patient;
    FillPatient815(patient);
    patient.FirstName = "Anna Lena";
    patient.LastName = "O'Brien \"the\" `id` $(id); |&>";
    TExtension entry;
    entry.Name = "recorder";
    entry.CmdLine = "Recorder";
    // One macro is part of a longer word: --first= and Anna Lena have to arrive as a single
    // argument, blank included.
    entry.Parameters = "--first=%PATFNAME% --last %PATLNAME% -d %PATBDATE_yyyy-mm-dd%";
    entry.StartIn = temp.PathOf("start");
    std::filesystem::create_directory(entry.StartIn);
    ASSERT_TRUE(StartUserProgram(UserProgramCommand(entry, {&patient, 3}), UserProgramFolder(entry), entry));
    const auto got = WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ(entry.StartIn, got->Folder);
    // The listed entry's fixed arguments come first.
    EXPECT_EQ((std::vector<std::string>{"--listed", "--first=Anna Lena", "--last", patient.LastName, "-d", "1990-03-02"}),
              got->Arguments);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UserProgramTest, WithoutAStartFolderTheProgramStartsInItsOwnFolder)
{
    const std::string folder = temp.PathOf("bin");
    std::filesystem::create_directory(folder);
    const std::string program = folder + "/recorder with blanks";
    std::filesystem::copy_file(OB_ARGV_RECORDER, program);
    // Allowed by its path, not by the name Recorder, so --listed is not added and the argument
    // list below is empty.
    programs.Allow(program);
    TExtension entry;
    entry.Name = "recorder";
    // The path holds blanks and has no quotes, yet has to be taken whole as the program.
    entry.CmdLine = program;
    ASSERT_TRUE(StartUserProgram(UserProgramCommand(entry, {}), UserProgramFolder(entry), entry));
    const auto got = WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ(folder, got->Folder);
    EXPECT_TRUE(got->Arguments.empty());
}

TEST_F(UserProgramTest, AProgramThatCannotStartIsReportedByTheEntrysName)
{
    TExtension entry;
    entry.Name = "My viewer";
    entry.CmdLine = temp.PathOf("missing program");
    // With the path allowed, the start gets past the list check and fails because the file is
    // missing; the box then holds the name and no reason.
    programs.Allow(entry.CmdLine);
    EXPECT_FALSE(StartUserProgram(UserProgramCommand(entry, {}), UserProgramFolder(entry), entry));
    EXPECT_EQ((std::vector<std::string>{"Error starting extension:\r\n\r\nMy viewer"}), boxes);
}

// An entry's command line is a database row: a program on neither list is not started, and the
// box says so under the entry's name.
TEST_F(UserProgramTest, AProgramOnNeitherListIsNotStarted)
{
    TExtension entry;
    entry.Name = "My viewer";
    entry.CmdLine = "/bin/sh";
    // If the shell were started after all, it would leave the file ran behind, which the last
    // check looks for.
    entry.Parameters = "-c \"touch " + temp.PathOf("ran") + "\"";
    EXPECT_FALSE(StartUserProgram(UserProgramCommand(entry, {}), UserProgramFolder(entry), entry));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].find("Error starting extension:\r\n\r\nMy viewer\r\n\r\nThe program \"/bin/sh\" is not started"))
        << boxes[0];
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_FALSE(std::filesystem::exists(temp.PathOf("ran")));
}

// The runner's checks before a link: a Sidexis entry without an open patient (or one without a
// source ID) starts nothing; a user program needs no patient.
class TProgramsRecordingHost : public IExtensionHost {
public:
    const TPatientData* CurrentPatientData() const override { return patient; }
    int32_t CurrentClinicId() const override { return 4; }
    std::string CurrentClinicName() const override { return "Praktijk \"Zuid\""; }
    bool HasActiveImage() const override { return image; }
    void LinkNotInThisVersion(const std::string& Name) override { notYet.push_back(Name); }
    void RunShining3DEntry(const std::string& Parameters) override
    {
        // Noted before the throw, so a failing call is recorded as well.
        scannerEntries.push_back(Parameters);
        if (scannerFails) throw Exception("Not possible without a patient.");
    }
    void RunDentalDesktopEntry(const std::string&) override {}
    void RunRovuduzeEntry() override { ++rovuduzeEntries; }
    std::optional<TLinkImage> DisplayedImage(bool) override { return std::nullopt; }
    std::optional<TLinkImage> StoredImage(bool) override { return std::nullopt; }
    void SetClipboard(const std::vector<std::pair<std::string, std::string>>&) override {}
    // Not owned: the object a test points it to has to live until the last run that uses it. Null
    // stands for no open patient.
    const TPatientData* patient = nullptr;
    int rovuduzeEntries = 0;
    bool image = false;
    bool scannerFails = false;
    std::vector<std::string> notYet;
    std::vector<std::string> scannerEntries;
};

TEST_F(UserProgramTest, TheRunnerChecksForAPatientAndAnImageAsTheKindAsks)
{
    TProgramsRecordingHost host;
    TExtensionRunner runner(host);
    TExtension sidexis;
    sidexis.Kind = ekSidexis;
    TExtension cephyNew;
    cephyNew.Kind = ekCephy;
    TExtension reserved;
    reserved.Kind = ekReserved;
    // No patient at all here, then below a patient without a source ID: both give the same box.
    runner.RunExtension(sidexis);
    TPatientData noSourceId;
    FillPatient815(noSourceId);
    noSourceId.PatientSrcID.clear();
    host.patient = &noSourceId;
    runner.RunExtension(sidexis);
    TPatientData patient;
    FillPatient815(patient);
    host.patient = &patient;
    // The patient is complete now, so the missing image is what stops this entry.
    runner.RunExtension(cephyNew);
    // The reserved kind shows no box: four runs so far, three texts expected.
    runner.RunExtension(reserved);
    EXPECT_EQ((std::vector<std::string>{"Not possible without a patient.", "Not possible without a patient.",
                                        "Not possible without an image."}),
              boxes);
    host.image = true;
    TExtension rovuduze;
    rovuduze.Kind = ekRovuduze;
    rovuduze.ImageParameter = 1;
    runner.RunExtension(rovuduze);
    EXPECT_EQ(1, host.rovuduzeEntries);
    EXPECT_TRUE(host.notYet.empty());

    TExtension user;
    user.Name = "recorder";
    user.CmdLine = "Recorder";
    user.Parameters = "%CLINICID%";
    host.patient = nullptr;
    runner.RunExtension(user);
    const auto got = WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    // The host's clinic is 4, but without a patient the macro is empty. The empty value still
    // arrives as an argument of its own and is not dropped.
    EXPECT_EQ((std::vector<std::string>{"--listed", ""}), got->Arguments);
}

// A scanner entry goes to the window with its selector and needs no patient of the runner's own;
// the window's failure is shown, not passed on.
TEST_F(UserProgramTest, AScannerEntryGoesToTheWindowWithItsSelectorAndItsFailureIsShown)
{
    TProgramsRecordingHost host;
    TExtensionRunner runner(host);
    TExtension scanner;
    scanner.Kind = ekShining3D;
    scanner.Parameters = "existing_case";
    runner.RunExtension(scanner);
    host.scannerFails = true;
    scanner.Parameters = "new_case";
    // Returns normally although the host throws: the runner turns the exception into a box with
    // its text.
    runner.RunExtension(scanner);
    EXPECT_EQ((std::vector<std::string>{"existing_case", "new_case"}), host.scannerEntries);
    EXPECT_EQ((std::vector<std::string>{"Not possible without a patient."}), boxes);
    EXPECT_TRUE(host.notYet.empty());
}

}  // namespace
}  // namespace orbenta
