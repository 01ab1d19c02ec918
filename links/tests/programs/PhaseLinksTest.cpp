// The Compu-Ceph and OrthView links: the bytes of the index file and of a phase record, the
// OrthView hand-over (python's own ini reader judges it), the question before a patient is
// created, and what starts the program (a stand-in records it).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "links/programs/PhaseLinks.h"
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

// Day and month are both small and differ, so the order of a written date can be told: 2 March
// 1990 is 1990-03-02 in the index file and 03-02-1990 with US dates.
THandOverPatient PhasePatient()
{
    THandOverPatient p;
    p.PatientId = "1234";
    p.FirstName = "Jo";
    p.LastName = "Doe";
    p.Gender = "M";
    p.BirthDate = EncodeDate(1990, 3, 2);
    p.Ssn = "99";
    p.Phone = "555";
    p.City = "Ede";
    p.Zip = "6711";
    p.Street = "Kade 1";
    p.Email = "jo@example.org";
    return p;
}

// Builds the expected bytes: each text follows one byte with its length, so "Jo" is 2, J, o and an
// empty text is a single zero byte. The length is not checked, so texts over 255 bytes would get a
// wrong count.
std::string ShortStrings(std::initializer_list<std::string> Texts)
{
    std::string bytes;
    for (const std::string& text : Texts) {
        bytes.push_back(static_cast<char>(text.size()));
        bytes += text;
    }
    return bytes;
}

class PhaseLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        // The answer is read when the question comes, so a test can change it between two calls.
        previous = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return answer;
        });
        fs::create_directories(temp.PathOf("config"));
        fs::create_directories(temp.PathOf("ceph/index"));
        fs::create_directories(temp.PathOf("ceph/patients"));
    }
    void TearDown() override { SetMessageDialogProvider(previous); }
    std::string ReadFile(const std::string& Path)
    {
        std::ifstream in(Path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The program's own ini with its folders written as its own system writes them.
    void WriteProgramIni(const std::string& Path, const std::string& ProgramFolder, const std::string& Extra = "")
    {
        temp.WriteFile(Path, "[DIRECTORIES]\r\nCOMPU_CEPH=" + ProgramFolder + "\r\nPatients=" + temp.PathOf("ceph") +
                                 "\\patients\r\nIndex=" + temp.PathOf("ceph") + "\\index\\\r\n" + Extra);
    }
    std::string Recorder(const std::string& Path)
    {
        fs::create_directories(fs::path(Path).parent_path());
        fs::copy_file(OB_ARGV_RECORDER, Path, fs::copy_options::overwrite_existing);
        programs.Allow(Path);
        return Path;
    }

    TTempFolder temp{"phaselinks"};
    testing_support::TScopedUserFolders folders{temp};
    const std::string record = temp.PathOf("started");
    TScopedEnv recordEnv{"OB_ARGV_RECORD", record};
    testing_support::TScopedProgramList programs{temp.PathOf("etc"), {}};
    TMemIniFile settings{""};
    TMessageDialogProvider previous;
    std::vector<std::string> boxes;
    TModalResult answer = mrYes;
};

TEST_F(PhaseLinksTest, CompuCephCreatesTheIndexFileAndOpensThePatientInItsProgram)
{
    // The program folder in the ini is empty here, so the executable comes from the folder in the
    // settings with cceph.exe added.
    WriteProgramIni("config/fyi.ini", "");
    const std::string program = Recorder(temp.PathOf("cceph/cceph.exe"));
    settings.WriteString("CompuCephLink", "ExeFilePath", temp.PathOf("cceph"));
    const TPhaseLinkConfig config = PhaseLinkReadConfig(TPhaseProgram::CompuCeph, settings);
    EXPECT_EQ(program, config.ExeFilePath);
    EXPECT_EQ(temp.PathOf("ceph/index/"), config.IndexFolder);

    // Declined: nothing is created.
    answer = mrNo;
    // Declining is no failure: the call returns true and leaves no index file.
    EXPECT_TRUE(RunPhaseLinkEntry(config, PhasePatient(), false, 0));
    EXPECT_FALSE(fs::exists(temp.PathOf("ceph/index/1234.pat")));
    answer = mrYes;
    EXPECT_TRUE(RunPhaseLinkEntry(config, PhasePatient(), false, 0));
    EXPECT_EQ((std::vector<std::string>(2, "Compu-Ceph patient '1234' does not exist, create?")), boxes);

    // The first text is split because a hex escape takes in every hex digit that follows, and C
    // and E are such digits. The length 9 covers the count byte, CEPH and four further bytes.
    // After it come the patient's fields; empty texts hold the places of fields without a value,
    // and the e-mail address does not appear.
    const std::string expected = std::string("\x04" "CEPH" "\x66\x66\x06\x40", 9) +
                                 ShortStrings({"1234", "Jo", "", "Doe", "M", "", "1990-03-02", "99", "555", "Ede", "",
                                               "6711", "", "", "", "", "Kade 1", "", ""});
    EXPECT_EQ(expected, ReadFile(temp.PathOf("ceph/index/1234.pat")));
    EXPECT_TRUE(fs::is_directory(temp.PathOf("ceph/patients/1234")));
    // The link marks the patient as the active one in the program's own ini. The file is read anew
    // here, so the value must have been written to disk.
    EXPECT_EQ("1234", TMemIniFile(temp.PathOf("config/fyi.ini")).ReadString("PATIENT", "Active", ""));
    EXPECT_TRUE(WaitForProgramRecord(record));

    // A key that would leave the program's folders is refused before anything is asked or written.
    const size_t asked = boxes.size();
    THandOverPatient escaping = PhasePatient();
    // From ceph/index this key leads two folders up, to outside.pat in the temporary folder, which
    // is checked below. Exactly one more message, the refusal, shows that the question was not
    // asked.
    escaping.PatientId = "../../outside";
    EXPECT_TRUE(RunPhaseLinkEntry(config, escaping, false, 0));
    ASSERT_EQ(asked + 1, boxes.size());
    EXPECT_EQ("The patient ID \"../../outside\" cannot be used as a file name of Compu-Ceph.", boxes.back());
    EXPECT_FALSE(fs::exists(temp.PathOf("outside.pat")));

    // Created twice: refused.
    EXPECT_FALSE(PhaseCreatePatient(config, PhasePatient()));
    EXPECT_EQ("Compu-Ceph patient '1234' already exists", boxes.back());
}

TEST_F(PhaseLinksTest, APhaseIsStoredOnceWithItsRecordNamingTheImage)
{
    // Here the settings are empty and the ini names the program folder, so the executable is taken
    // from there.
    WriteProgramIni("config/fyi.ini", temp.PathOf("cceph"));
    const TPhaseLinkConfig config = PhaseLinkReadConfig(TPhaseProgram::CompuCeph, settings);
    EXPECT_EQ(temp.PathOf("cceph/cceph.exe"), config.ExeFilePath);
    // An image needs an existing patient; the phase does not create one by itself.
    EXPECT_FALSE(PhaseWriteImage(config, "1234", 2, "jpeg", 0, true));
    EXPECT_EQ("Patient does not exist", boxes.back());
    ASSERT_TRUE(PhaseCreatePatient(config, PhasePatient()));

    const TDateTime taken = EncodeDate(2023, 7, 1) + 0.25;
    ASSERT_TRUE(PhaseWriteImage(config, "1234", 2, "\xFF\xD8jpeg", taken, true));
    const std::string record2 = ReadFile(temp.PathOf("ceph/patients/1234/phase2.dat"));
    // The record names the image relative to a placeholder for the patients folder and with
    // backslashes, as the program's own system writes paths. The phase number appears in both file
    // names, phase2.dat and xray2.jpg.
    EXPECT_EQ(ShortStrings({"", "", "%PATIENT%\\1234\\xray2.jpg", "NONE", "NONE", "NONE", "NONE", "NONE", "NONE", "",
                            "", "", "", "", ""}),
              record2);
    EXPECT_EQ("\xFF\xD8jpeg", ReadFile(temp.PathOf("ceph/patients/1234/xray2.jpg")));
    EXPECT_TRUE(fs::is_directory(temp.PathOf("ceph/patients/1234/thumbs")));
    EXPECT_TRUE(PhaseExists(config, "1234", 2));
    EXPECT_FALSE(PhaseExists(config, "1234", 3));

    EXPECT_FALSE(PhaseWriteImage(config, "1234", 2, "other", taken, false));
    EXPECT_EQ("Phase 2 already exists", boxes.back());
    // The entry of a phase that exists does nothing and says nothing.
    const size_t shown = boxes.size();
    // For a phase the result tells whether it exists: true for 2, false for 4. Neither call shows
    // a message.
    EXPECT_TRUE(RunPhaseLinkEntry(config, PhasePatient(), true, 2));
    EXPECT_FALSE(RunPhaseLinkEntry(config, PhasePatient(), true, 4));
    EXPECT_EQ(shown, boxes.size());
    EXPECT_EQ(std::string(1, '\x04') + "bmp!", [] {
        std::string b;
        WriteShortString(b, "bmp!");
        return b;
    }());
    // The length has to fit in one byte, so 300 characters are cut to 255. With the count in front
    // that makes 256 bytes, and the first is FF.
    std::string longText;
    WriteShortString(longText, std::string(300, 'x'));
    EXPECT_EQ(256u, longText.size());
    EXPECT_EQ('\xFF', longText[0]);
}

TEST_F(PhaseLinksTest, OrthViewGetsThePatientWithUsDatesAndIsNotTakenAsCreatedWhenItDidNot)
{
    const std::string folder = temp.PathOf("aortho");
    fs::create_directories(folder);
    WriteProgramIni("aortho/aortho.ini", folder, "[Format]\r\nUs_date_format=true\r\n");
    Recorder(folder + "/orthview.exe");
    settings.WriteString("OrthViewLink", "ExeFilePath", folder);
    const TPhaseLinkConfig config = PhaseLinkReadConfig(TPhaseProgram::OrthView, settings);
    EXPECT_TRUE(config.UsDates);
    // An earlier hand-over with a key of its own and an active patient. The link has to replace
    // the first section and leave the second alone.
    temp.WriteFile("config/OrthView.ini", "[ExternalDataLink]\r\nStale=1\r\n[Patient]\r\nActive=7\r\n");

    // The stand-in does not create the patient: the link does not pretend it did.
    EXPECT_FALSE(PhaseCreatePatient(config, PhasePatient()));
    const auto got = WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ(folder, got->Folder);
    // Reads the file anew on each call, so it can be used again after the second hand-over. The
    // active patient is printed after a blank.
    auto read = [&] {
        const auto result = testing_support::RunToolCapture(
            {OB_PYTHON3, "-c",
             "import configparser,sys\n"
             "c=configparser.RawConfigParser(); c.optionxform=str; c.read(sys.argv[1])\n"
             "print('|'.join(f'{k}={v}' for k,v in c['ExternalDataLink'].items()), c['Patient']['Active'])",
             temp.PathOf("config/OrthView.ini")});
        EXPECT_EQ(0, result.ExitCode) << result.Output;
        return result.Output;
    };
    // Stale is gone, so the section was replaced and not added to, while the active patient is
    // still 7.
    EXPECT_EQ("FirstName=Jo|LastName=Doe|Sex=M|Birthdate=03-02-1990|SSNumber=99|Phone=555|City=Ede|ZipCode=6711|"
              "Address1=Kade 1|EmailAddress=jo@example.org|PatientID=1234 7\n",
              read());
    THandOverPatient unborn = PhasePatient();
    // A birth date of 0 leaves the key out instead of writing the zero date.
    unborn.BirthDate = 0;
    WriteOrthViewHandOver(config, unborn);
    EXPECT_EQ(std::string::npos, read().find("Birthdate"));

    // Once the program has made the patient's files, it counts as created.
    temp.WriteFile("ceph/index/1234.pat", "");
    fs::create_directories(temp.PathOf("ceph/patients/1234"));
    EXPECT_TRUE(PhaseCreatePatient(config, PhasePatient()));
}

}  // namespace
}  // namespace orbenta
