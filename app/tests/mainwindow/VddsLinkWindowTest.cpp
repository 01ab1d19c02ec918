// A practice program's VDDS-media commands in the real main window: the independent peer
// (links/tests/vdds/vdds_peer.py, in its practice-program role) writes the parameter file and the
// command file, the command file reaches the window as a second start hands over "-vdds <file>",
// and the peer reads the answer back. Image files and thumbnails are judged by ImageMagick's
// identify, djpeg and tiffinfo; the stored patients by isql-fb.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/StartupGlobals.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta::window_flow_test {
namespace {

using TPeerAnswer = std::map<std::string, std::string>;  // "<section>|<key>" -> value

class VddsLinkWindowTest : public PatientFlowsTest {
protected:
    void SetUp() override
    {
        PatientFlowsTest::SetUp();
        cache.emplace("XDG_CACHE_HOME", temp.PathOf("cache"));
        // The program's start-up makes the link before its main window.
        InstallVddsLink();
        MakeVddsLink();
        ASSERT_NE(nullptr, VddsLink);
    }
    void TearDown() override
    {
        window.reset();
        VddsLink.reset();
        cache.reset();
        PatientFlowsTest::TearDown();
    }
    std::string PeerTool(const std::vector<std::string>& Args)
    {
        std::vector<std::string> command{OB_PYTHON3, OB_VDDS_PEER};
        command.insert(command.end(), Args.begin(), Args.end());
        const auto result = testing_support::RunToolCapture(command);
        EXPECT_EQ(0, result.ExitCode) << result.Output;
        return result.Output;
    }
    static std::vector<std::string> Lines(const std::string& Text)
    {
        std::vector<std::string> lines;
        std::istringstream in(Text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The command as the practice program gives it; its answer once READY is there.
    TPeerAnswer Run(const std::string& Command, const std::string& Keys, const std::string& Folder = "work")
    {
        const std::vector<std::string> files = Lines(PeerTool({"pvs-write", Folder, Command, Keys}));
        if (files.size() != 2) {
            ADD_FAILURE() << "the peer wrote no files";
            return {};
        }
        parameterFile = files[1];
        const std::string section = Command == "PATDATIMPORT" ? "PATIENT" : Command == "MMOINFEXPORT" ? "PATID" : "MMOIDS";
        window->PostCommandLine({"-vdds", files[0]});
        EXPECT_TRUE(ProcessEventsUntil([&] { return TIniFile(parameterFile).ReadString(section, "READY", "") == "1"; },
                                       std::chrono::seconds(60)))
            << Command << " got no answer";
        TPeerAnswer answer;
        for (const std::string& line : Lines(PeerTool({"pvs-read", parameterFile, section, "5"}))) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) answer[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return answer;
    }
    std::string Tool(const std::vector<std::string>& Args)
    {
        const auto result = testing_support::RunToolCapture(Args);
        EXPECT_EQ(0, result.ExitCode) << result.Output;
        return result.Output;
    }
    // Twelve images of the open patient, every third one in colour.
    void ImportTwelveImages()
    {
        const std::string pgm = temp.WriteFile("gray.pgm", [] {
            std::string image = "P5\n40 30\n255\n";
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) image += static_cast<char>((x * 5 + y * 3) & 0xFF);
            return image;
        }());
        const std::string gray = MakeFile("gray.jpg", {"convert", pgm, temp.PathOf("gray.jpg")});
        const std::string colour = MakeFile("colour.bmp", {"convert", "-size", "40x30", "gradient:red-blue", "-type",
                                                           "TrueColor", "BMP3:" + temp.PathOf("colour.bmp")});
        for (int i = 0; i < 12; ++i) Import(i % 3 == 0 ? colour : gray);
        ASSERT_EQ(12, window->PhotoList()->Count());
        const TPatientData& patient = window->CurrentPatient();
        for (int32_t i = 0; i < patient.Photos.Count(); ++i) {
            const TPhotoData* photo = patient.Photos.GetPhotoData(i);
            // Imported in turn, the images are numbered in turn from 1.
            if ((photo->VNumber - 1) % 3 == 0) colourIds.insert("1_" + patient.PatientSrcID + "_" + std::to_string(photo->VNumber));
        }
        ASSERT_EQ(4u, colourIds.size());
    }

    std::optional<testing_support::TScopedEnv> cache;
    std::string parameterFile;
    std::set<std::string> colourIds;  // the MMOIDs of the colour images
};

TEST_F(VddsLinkWindowTest, AnInformationOnlyPatientIsStoredWithoutBeingOpened)
{
    StartWindow();
    if (HasFatalFailure()) return;
    OpenNewPatient("T-1");
    TPeerAnswer answer = Run("PATDATIMPORT", R"({"PVS":"PRAX","BVS":"ORBENTA","PRXNR":"1","PATID":"V_9",)"
                                             R"("LASTNAME":"Vogel","FIRSTNAME":"Vera","BIRTHDAY":"19750102",)"
                                             R"("HOMEPHONE":"","CELLULAR":"0170 1","INFO":"1"})");
    EXPECT_EQ("0", answer["PATIENT|ERRORLEVEL"]);
    EXPECT_EQ("T-1", window->CurrentPatient().PatientSrcID) << "the open patient changed";

    // Without INFO the patient is opened (and made when new).
    answer = Run("PATDATIMPORT", R"({"PVS":"PRAX","BVS":"ORBENTA","PATID":"W2","LASTNAME":"Weber","INFO":"0"})");
    EXPECT_EQ("0", answer["PATIENT|ERRORLEVEL"]);
    EXPECT_EQ("W2", window->CurrentPatient().PatientSrcID);
    EXPECT_EQ("Weber", window->CurrentPatient().LastName);

    // An impossible birth date is refused with the date's error; nothing is stored.
    answer = Run("PATDATIMPORT", R"({"PVS":"PRAX","BVS":"ORBENTA","PATID":"X3","BIRTHDAY":"20230230","INFO":"1"})");
    EXPECT_EQ("1", answer["PATIENT|ERRORLEVEL"]);
    EXPECT_FALSE(answer["PATIENT|ERRORTEXT"].empty());

    const std::vector<std::string> rows = Rows(
        "select PATIENTLINK || '|' || LAST_NAME || '|' || FIRST_NAME || '|' || coalesce(TELEPHONE, '') || '|' || "
        "DATEOFBIRTH from PATIENT where PATIENTLINK in ('V_9', 'X3') order by 1;");
    EXPECT_EQ((std::vector<std::string>{"V_9|Vogel|Vera|0170 1|1975-01-02"}), rows);
}

// A patient command of the practice program names one patient: an ID the window could only strip
// or cut, or a hand-over the window refuses while the print window holds the open patient, is
// answered with ERRORLEVEL 1 and its reason, and no image list of whatever patient is open comes
// back. isql-fb finds every stored patient as it was.
TEST_F(VddsLinkWindowTest, APatientCommandAnswersForThePatientAskedForOnly)
{
    StartWindow();
    if (HasFatalFailure()) return;
    const std::string longest(32, 'K');
    OpenNewPatient(longest);
    OpenNewPatient("K99");
    OpenNewPatient("K12");
    Import(MakeBitmap(temp.PathOf("k12.bmp")));
    const struct {
        std::string Patid, Info;
        bool Held;  // the print window is open meanwhile
        std::string Error;
    } cases[] = {
        {"K|12", "0", false, "PATDATIMPORT: The patient ID holds the character \"|\""},
        {"K|12", "1", false, "PATDATIMPORT: The patient ID holds the character \"|\""},
        {longest + "9", "0", false, "PATDATIMPORT: The patient ID is longer than 32 characters"},
        {longest + "9", "1", false, "PATDATIMPORT: The patient ID is longer than 32 characters"},
        {"K99", "0", true, "The patient 'K99' was not opened: The open patient is in use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Patid + " INFO " + c.Info);
        if (c.Held) window->LaterServices().TogglePrintSelectionForm();
        TPeerAnswer answer = Run("PATDATIMPORT", R"({"PVS":"PRAX","BVS":"ORBENTA","PRXNR":"1","PATID":")" + c.Patid +
                                                     R"(","LASTNAME":"Sender","FIRSTNAME":"Sam","MAKEMMOS":"1","INFO":")" +
                                                     c.Info + R"("})");
        if (c.Held) window->LaterServices().TogglePrintSelectionForm();
        EXPECT_EQ("1", answer["PATIENT|ERRORLEVEL"]);
        EXPECT_EQ(c.Error, answer["PATIENT|ERRORTEXT"]);
        EXPECT_EQ(0u, answer.count("MMOS|COUNT"));
        EXPECT_EQ("K12", window->CurrentPatient().PatientSrcID);
    }
    // The hand-over that was refused goes through once nothing holds the patient.
    TPeerAnswer answer = Run("PATDATIMPORT", R"({"PVS":"PRAX","BVS":"ORBENTA","PATID":"K99","MAKEMMOS":"1"})");
    EXPECT_EQ("0", answer["PATIENT|ERRORLEVEL"]) << answer["PATIENT|ERRORTEXT"];
    EXPECT_EQ("0", answer["MMOS|COUNT"]);
    EXPECT_EQ("K99", window->CurrentPatient().PatientSrcID);
    EXPECT_EQ((std::vector<std::string>{"K12|Berg|Anna", "K99|Berg|Anna", longest + "|Berg|Anna"}),
              Rows("select PATIENTLINK || '|' || LAST_NAME || '|' || FIRST_NAME from PATIENT order by 1;"));
}

TEST_F(VddsLinkWindowTest, AnImageListComesWithThumbnailsOfTheAskedSize)
{
    StartWindow();
    if (HasFatalFailure()) return;
    OpenNewPatient("T_1");  // a "_" in the patient ID
    ImportTwelveImages();
    if (HasFatalFailure()) return;

    struct Case {
        std::string x, y;
        std::string size;  // of every thumbnail, as identify sees it
    } cases[] = {{"0", "64", "85 64"}, {"100", "0", "100 75"}, {"100", "100", "100 75"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x + " x " + c.y);
        TPeerAnswer answer = Run("MMOINFEXPORT", R"({"PVS":"PRAX","BVS":"ORBENTA","PRXNR":"1","PATID":"T_1",)"
                                                 R"("THUMBNAILS":"1","THUMBNAILSX":")" +
                                                     c.x + R"(","THUMBNAILSY":")" + c.y + R"("})");
        EXPECT_EQ("0", answer["PATID|ERRORLEVEL"]);
        ASSERT_EQ("12", answer["MMOS|COUNT"]);
        for (int n = 1; n <= 12; ++n) {
            const std::string section = "MMO" + std::to_string(n);
            EXPECT_TRUE(answer[section + "|MMOID"].starts_with("1_T_1_")) << answer[section + "|MMOID"];
            EXPECT_EQ(8, static_cast<int>(answer[section + "|DATE"].size()));
            // The grey images are offered as JPEG, the colour ones as TIFF.
            EXPECT_EQ(colourIds.contains(answer[section + "|MMOID"]) ? "TIF" : "JPG", answer[section + "|EXT"]);
            const std::string thumbnail = answer[section + "|THUMBNAIL"];
            EXPECT_EQ(c.size + " 8", Tool({"identify", "-format", "%w %h %z", "BMP:" + thumbnail})) << thumbnail;
        }
    }

    // Only images made on or after DATE are listed.
    const std::string yesterday = FormatDateTime("yyyymmdd", Now() - 1);
    for (const auto& [date, count] : {std::pair<std::string, std::string>{yesterday, "12"}, {"20991231", "0"}}) {
        TPeerAnswer answer =
            Run("MMOINFEXPORT", R"({"PVS":"PRAX","BVS":"ORBENTA","PATID":"T_1","DATE":")" + date + R"("})");
        EXPECT_EQ(count, answer["MMOS|COUNT"]) << date;
    }
}

TEST_F(VddsLinkWindowTest, ImageExportWritesTheFirstWantedFormat)
{
    StartWindow();
    if (HasFatalFailure()) return;
    OpenNewPatient("T_1");
    ImportTwelveImages();
    if (HasFatalFailure()) return;
    TPeerAnswer list = Run("MMOINFEXPORT", R"({"PVS":"PRAX","BVS":"ORBENTA","PATID":"T_1"})");
    ASSERT_EQ("12", list["MMOS|COUNT"]);
    const std::string first = list["MMO1|MMOID"], second = list["MMO2|MMOID"];

    struct Case {
        std::string ext;
        std::string suffix;
    } cases[] = {{"TIF,JPG", ".tif"}, {"JPG,TIF", ".jpg"}, {"JPG", ".jpg"}, {"PNG", ".tif"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        TPeerAnswer answer = Run("MMOEXPORT", R"({"PVS":"PRAX","COUNT":"2","MMOID1":")" + first + R"(","MMOID2":")" +
                                                  second + R"(","EXT":")" + c.ext + R"("})");
        ASSERT_EQ("0", answer["MMOIDS|ERRORLEVEL"]) << answer["MMOIDS|ERRORTEXT"];
        for (const std::string key : {"MMOPATH|MMOID1", "MMOPATH|MMOID2"}) {
            const std::string file = answer[key];
            EXPECT_TRUE(file.ends_with(c.suffix)) << file;
            if (c.suffix == ".jpg")
                EXPECT_EQ(40, Djpeg(testing_support::ReadWholeFile(file)).Width) << file;
            else
                EXPECT_NE(std::string::npos, Tool({"tiffinfo", file}).find("Image Width: 40 Image Length: 30")) << file;
        }
    }

    // An image that is not there, and an ID that is none of this program's.
    TPeerAnswer answer = Run("MMOEXPORT", R"({"PVS":"PRAX","COUNT":"1","MMOID1":"1_T_1_999"})");
    EXPECT_EQ("1", answer["MMOIDS|ERRORLEVEL"]);
    EXPECT_EQ("Image '1_T_1_999' does not exist", answer["MMOIDS|ERRORTEXT"]);
    answer = Run("MMOEXPORT", R"({"PVS":"PRAX","COUNT":"1","MMOID1":"x_T_1"})");
    EXPECT_EQ("Error parsing MMOID 'x_T_1'", answer["MMOIDS|ERRORTEXT"]);
}

TEST_F(VddsLinkWindowTest, AViewCommandOpensThePatientAndTheImage)
{
    StartWindow();
    if (HasFatalFailure()) return;
    OpenNewPatient("T_1");
    ImportTwelveImages();
    if (HasFatalFailure()) return;
    const int32_t version = window->CurrentPatient().Photos.GetPhotoData(4)->VNumber;
    OpenNewPatient("OTHER");
    ASSERT_EQ("OTHER", window->CurrentPatient().PatientSrcID);

    const std::vector<std::string> files =
        Lines(PeerTool({"pvs-write", "work", "mmoview", R"({"TransferFn":"1_T_1_)" + std::to_string(version) + R"("})"}));
    ASSERT_EQ(1u, files.size());
    window->PostCommandLine({"-vdds", files[0]});
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            TO3BitmapWindow* shown = window->CompareArea()->CurrentWindow();
            return window->CurrentPatient().PatientSrcID == "T_1" && shown != nullptr && shown->PhotoData() != nullptr &&
                   shown->PhotoData()->VNumber == version;
        },
        std::chrono::seconds(60)))
        << window->CurrentPatient().PatientSrcID;
}

TEST_F(VddsLinkWindowTest, APracticeProgramsImportModuleGetsTheListInItsOwnFile)
{
    // The practice program's import module: the peer, which records the list it finds.
    const std::string module = temp.WriteFile("module.sh", "#!/bin/sh\ncp \"$VDDS_MODULE_LIST\" \"$VDDS_MODULE_COPY\"\n");
    fs::permissions(module, fs::perms::owner_all);
    testing_support::TScopedEnv list("VDDS_MODULE_LIST", temp.PathOf("cache/Orbenta/tmp/ObVddsWorkDir/PvsImpImages.ini"));
    testing_support::TScopedEnv copy("VDDS_MODULE_COPY", temp.PathOf("received.ini"));
    fs::create_directories(temp.PathOf("common"));
    temp.WriteFile("common/VDDS_MMI.INI", "[PVS]\r\n1=PRAX\r\n[PRAX]\r\nMMOINFIMPORT=" + module + "\r\n");
    StartWindow();
    if (HasFatalFailure()) return;
    OpenNewPatient("T_1");
    Import(MakeBitmap(temp.PathOf("gray.bmp")));

    TPeerAnswer answer = Run("MMOINFEXPORT", R"({"PVS":"PRAX","BVS":"ORBENTA","PATID":"T_1","PVSIMP":"1"})");
    EXPECT_EQ("0", answer["PATID|ERRORLEVEL"]);
    EXPECT_EQ("0", answer["MMOS|COUNT"]);  // the list is the module's
    ASSERT_TRUE(ProcessEventsUntil([&] { return fs::exists(temp.PathOf("received.ini")); }, std::chrono::seconds(30)));
    const TMemIniFile received(temp.PathOf("received.ini"));
    EXPECT_EQ("1", received.ReadString("MMOS", "COUNT", ""));
    EXPECT_EQ("1_T_1_1", received.ReadString("MMO1", "MMOID", ""));
    EXPECT_EQ("T_1", received.ReadString("PATID", "PATID", ""));

    // A practice program without a module gets its answer all the same.
    temp.WriteFile("common/VDDS_MMI.INI", "[PVS]\r\n1=PRAX\r\n[PRAX]\r\nNAME=Prax\r\n");
    answer = Run("MMOINFEXPORT", R"({"PVS":"PRAX","BVS":"ORBENTA","PATID":"T_1","PVSIMP":"1"})");
    EXPECT_EQ("0", answer["PATID|ERRORLEVEL"]);
}

TEST_F(VddsLinkWindowTest, AParameterFileOutsideTheWorkFolderIsNeitherReadNorWritten)
{
    StartWindow();
    if (HasFatalFailure()) return;
    fs::create_directories(temp.PathOf("elsewhere"));
    const std::vector<std::string> files = Lines(PeerTool(
        {"pvs-write", temp.PathOf("elsewhere"), "PATDATIMPORT", R"({"PVS":"PRAX","BVS":"ORBENTA","PATID":"E1","INFO":"1"})"}));
    ASSERT_EQ(2u, files.size());
    const std::string before = testing_support::ReadWholeFile(files[1]);
    window->PostCommandLine({"-vdds", files[0]});
    // The command has run once a later one has.
    TPeerAnswer answer = Run("PATDATIMPORT", R"({"PVS":"PRAX","BVS":"ORBENTA","PATID":"E2","INFO":"1"})");
    EXPECT_EQ("0", answer["PATIENT|ERRORLEVEL"]);
    EXPECT_EQ(before, testing_support::ReadWholeFile(files[1]));
    EXPECT_EQ((std::vector<std::string>{"E2"}), Rows("select PATIENTLINK from PATIENT where PATIENTLINK starting with 'E';"));
}

}  // namespace
}  // namespace orbenta::window_flow_test
