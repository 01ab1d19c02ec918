// The controller as a practice program uses it, against the independent imaging-program peer
// (vdds_peer.py) registered in a real VDDS_MMI.INI: the command and its parameter file, the
// status protocol, the image list, the time-out on an injected clock, and the registry rules.
#include "links/vdds/VddsController.h"
#include "links/vdds/ThreeShapeVddsLink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <chrono>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

// Points the controller at a temporary registry, cache and record file, and reads the PEER
// registration into peer for the tests to use. A test chooses the peer's behaviour through
// VDDS_PEER_MODE and VDDS_PEER_IMAGES, runs a command, then checks what the controller returned
// and what the peer wrote to its record. The record exists once the peer has run, so its absence
// shows that nothing was started.
class VddsControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ORBENTA_COMMON_DATA", temp.PathOf("common").c_str(), 1);
        setenv("XDG_CACHE_HOME", temp.PathOf("cache").c_str(), 1);
        setenv("VDDS_PEER_RECORD", temp.PathOf("record.json").c_str(), 1);
        std::filesystem::create_directories(temp.PathOf("common"));
        // PEER has a working program. NOPROGRAM has a section without commands and MISSINGFILE
        // names a file that does not exist; neither is listed under [BVS], yet both can be read by
        // name, so the command checks can be tested on them.
        temp.WriteFile("common/VDDS_MMI.INI",
                       "[BVS]\r\n1=PEER\r\n[PVS]\r\nOb=Orbenta_PVS\r\n[PEER]\r\nNAME=Peer\r\nPATDATIMPORT=" OB_VDDS_PEER
                       "\r\nMMOINFEXPORT=" OB_VDDS_PEER "\r\n[NOPROGRAM]\r\nNAME=x\r\n[MISSINGFILE]\r\nPATDATIMPORT=/no/such/program\r\n");
        controller.SetActive(true);
        // The peer answers within its own time: these waits end on READY, not on a time-out.
        controller.TimeoutEnabled = false;
        // The peer is a real process and needs real time, so the wait does sleep, but ten
        // milliseconds a step whatever length the controller asks for.
        controller.Clock.Sleep = [](int32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
        // A fatal failure in SetUp skips the test body, so no test runs with an empty
        // registration.
        ASSERT_TRUE(controller.ReadBvsRegisterInfo("PEER", peer));
    }
    void TearDown() override
    {
        // The last two variables are set by single tests; removing them here keeps one test's peer
        // mode from reaching the next.
        for (const char* name : {"ORBENTA_COMMON_DATA", "XDG_CACHE_HOME", "VDDS_PEER_RECORD", "VDDS_PEER_MODE", "VDDS_PEER_IMAGES"})
            unsetenv(name);
    }
    static TVddsTransferPatientDataParams Patient()
    {
        // BVS stays empty on purpose: TransferPatientData fills it from the registration, as the
        // record of the first test shows. A test that calls WriteParamsFile directly has to set
        // it.
        TVddsTransferPatientDataParams p;
        p.PVS = "Orbenta", p.PRXNR = "1", p.PATID = "A47", p.LASTNAME = "Berg", p.FIRSTNAME = "Anna", p.SEX = "W";
        p.BIRTHDAY = EncodeDate(1980, 5, 17);
        return p;
    }
    // Returns the record as plain text, empty if there is no file. Tests search it for pieces such
    // as "BVS": "PEER", so they depend on the blank after the colon.
    std::string Record() const
    {
        std::ifstream in(temp.PathOf("record.json"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testing_support::TTempFolder temp{"vdds-controller"};
    TCoreTestDouble core;
    TVddsController controller;
    TBvsRegisterInfo peer;
};

TEST_F(VddsControllerTest, APatientTransferRunsTheRegisteredProgramWithItsParameterFile)
{
    // Written after SetUp has activated the controller, so it is the transfer that must clean it
    // away, not the activation.
    temp.WriteFile("cache/Orbenta/tmp/ObVddsWorkDir/stale.ini", "old");
    setenv("VDDS_PEER_MODE", "ok", 1);
    std::string announced;
    controller.OnBeforeExecute = [&](TVddsController&, const TVddsBvsParams&, const TVdssParamsCommandInfo& Info,
                                     const std::string& File) { announced = Info.CommandName + " " + File; };
    TVddsTransferPatientDataParams params = Patient();
    // A null list means that the caller wants no images back.
    controller.TransferPatientData(peer, params, nullptr);

    // The process id in the name keeps two running programs from using the same parameter file.
    const std::string file = controller.EffectiveWorkFolder() + "/PatDatImportParams-" + controller.OwnProgramName() +
                             "-" + std::to_string(::getpid()) + ".ini";
    EXPECT_EQ("PATDATIMPORT " + file, announced);
    // The peer read what was written: the imaging program's section as BVS, the date as yyyymmdd.
    const std::string record = Record();
    EXPECT_NE(std::string::npos, record.find("\"file\": \"" + file + "\"")) << record;
    EXPECT_NE(std::string::npos, record.find("\"BVS\": \"PEER\"")) << record;
    EXPECT_NE(std::string::npos, record.find("\"BIRTHDAY\": \"19800517\"")) << record;
    // The controller writes READY=0 before it starts the program; the change to 1 is the callee's
    // signal that its answer is complete.
    EXPECT_NE(std::string::npos, record.find("\"READY\": \"0\"")) << record;
    // The file stays for the caller; the older files were cleaned away.
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(controller.EffectiveWorkFolder() + "/stale.ini"));
    struct stat info {};
    ASSERT_EQ(0, ::stat(controller.EffectiveWorkFolder().c_str(), &info));
    // The mask drops the file type bits. What remains must be 0700, since the parameter files hold
    // patient data that other users must not read.
    EXPECT_EQ(0700u, info.st_mode & 0777);
}

TEST_F(VddsControllerTest, TheReturnedImageListIsRead)
{
    setenv("VDDS_PEER_MODE", "ok", 1);
    // The first image mixes a decimal comma (0,12) with a decimal point (7.5), and both must be
    // read. The second has a time without a date, an empty XRAYMS and no further values, to show
    // what missing input turns into.
    setenv("VDDS_PEER_IMAGES",
           R"([{"MMOID":"1_A47_3","TYPE":"Photo","TYPENR":"7","TEETH":"11,12","DATE":"20240301","TIME":"10:30",)"
           R"("XRAYMS":"0,12","XRAYCURRENT":"7.5","COMMENT":"c"},{"MMOID":"1_A47_4","TIME":"10:30","XRAYMS":""}])",
           1);
    TVddsTransferPatientDataParams params = Patient();
    params.MAKEMMOS = true;
    TVddsImageInfoList images;
    // This entry must be gone afterwards: the list is replaced, so the count is 2 and not 3.
    images.Add().MMOID = "left over";
    controller.TransferPatientData(peer, params, &images);
    ASSERT_EQ(2, images.Count());
    EXPECT_EQ("1_A47_3", images[0].MMOID);
    EXPECT_EQ(7, images[0].TYPENR);
    EXPECT_EQ("11,12", images[0].TEETH);
    EXPECT_EQ("c", images[0].COMMENT);
    EXPECT_DOUBLE_EQ(EncodeDate(2024, 3, 1) + EncodeTime(10, 30, 0, 0), images[0].DateTime);
    EXPECT_DOUBLE_EQ(0.12, images[0].XRAYMS);
    EXPECT_DOUBLE_EQ(7.5, images[0].XRAYCURRENT);
    // XRAYVOLTAGE is not in the reply at all; like the empty XRAYMS of the second image, it reads
    // as 0.
    EXPECT_DOUBLE_EQ(0, images[0].XRAYVOLTAGE);
    // A time without a date is no time.
    EXPECT_EQ(0, images[1].DateTime);
    EXPECT_EQ(0, images[1].XRAYMS);
}

TEST_F(VddsControllerTest, AReportedErrorCarriesItsLevelAndText)
{
    // The mode carries level and text, so "error:3:Patient is locked" makes the peer answer level
    // 3 with that text. The message adds the text after an empty line, and with no text it ends at
    // the level.
    struct Case {
        std::string mode;
        std::string message;
        std::string text;
        int32_t level;
    } cases[] = {
        {"error:3:Patient is locked", "PATDATIMPORT: command failed with error 3.\r\n\r\nPatient is locked",
         "Patient is locked", 3},
        {"error:2:", "PATDATIMPORT: command failed with error 2.", "", 2},
    };
    for (const Case& c : cases) {
        setenv("VDDS_PEER_MODE", c.mode.c_str(), 1);
        std::string reported;
        // The result handler has to be called as well as the exception thrown. For the first case
        // it builds "3:Patient is locked".
        controller.OnCommandResult = [&](TVddsController&, const TVdssParamsCommandInfo&, const std::string& Text,
                                         int32_t Level) { reported = std::to_string(Level) + ":" + Text; };
        TVddsTransferPatientDataParams params = Patient();
        try {
            controller.TransferPatientData(peer, params, nullptr);
            // Reached if nothing was thrown; it records the failure and lets the remaining case
            // run.
            ADD_FAILURE() << c.mode << " passed";
        } catch (const EVddsCommandException& e) {
            EXPECT_EQ(c.message, e.what());
            EXPECT_EQ(c.text, e.ErrorText);
            EXPECT_EQ(c.level, e.ErrorLevel);
        }
        EXPECT_EQ(std::to_string(c.level) + ":" + c.text, reported);
    }
}

TEST_F(VddsControllerTest, ACalleeThatNeverAnswersTimesOutOnTheClock)
{
    setenv("VDDS_PEER_MODE", "silent", 1);
    int64_t now = 0;
    // Sleep moves the clock forward and returns at once, so the full time-out passes without any
    // real waiting. Both functions share now, which must outlive the commands run here.
    controller.Clock = {[&] { return now; }, [&](int32_t Ms) { now += Ms; }};
    controller.TimeoutEnabled = true;
    TVddsTransferPatientDataParams params = Patient();
    EXPECT_EQ("PATDATIMPORT: command timeout.",
              testing_support::MessageOf([&] { controller.TransferPatientData(peer, params, nullptr); }));
    EXPECT_EQ(20000, now);  // twenty steps of one second, and no more

    // Without time-outs only the wait handler ends the wait.
    controller.TimeoutEnabled = false;
    int steps = 0;
    bool cancelled = false;
    // Sets Cancel to true at the fortieth call and to false before it. Forty is twice the number
    // of steps that ended in a time-out above, so reaching it shows that the time-out is really
    // off.
    controller.OnWait = [&](TVddsController&, bool& Cancel) { Cancel = ++steps == 40; };
    controller.OnCancelled = [&](TVddsController&, const TVdssParamsCommandInfo&) { cancelled = true; };
    params.MAKEMMOS = true;
    TVddsImageInfoList images;
    images.Add();
    // A cancelled command returns normally, without an exception; the caller learns of it through
    // OnCancelled.
    controller.TransferPatientData(peer, params, &images);
    EXPECT_EQ(40, steps);
    EXPECT_TRUE(cancelled);
    // The entry added beforehand is gone although no answer came, so old images cannot be taken
    // for a result.
    EXPECT_EQ(0, images.Count());
}

TEST_F(VddsControllerTest, TheCommandChecksComeBeforeAnythingRuns)
{
    // Both registrations can be read without error; a missing command or program file is reported
    // when the command is prepared.
    TBvsRegisterInfo none, missing;
    ASSERT_TRUE(controller.ReadBvsRegisterInfo("NOPROGRAM", none));
    ASSERT_TRUE(controller.ReadBvsRegisterInfo("MISSINGFILE", missing));
    TVddsTransferPatientDataParams params = Patient();
    params.BVS = "x";
    EXPECT_EQ("There is no VDDS patient data import for imaging program 'NOPROGRAM'",
              testing_support::MessageOf([&] { controller.WriteParamsFile(none, params); }));
    EXPECT_EQ("VDDS patient data import for imaging program 'MISSINGFILE' does not exist: /no/such/program",
              testing_support::MessageOf([&] { controller.WriteParamsFile(missing, params); }));
    // Tried with peer, whose program exists, so the program checks pass and the missing PATID is
    // what gets reported.
    params.PATID.clear();
    EXPECT_EQ("PATDATIMPORT: PATID is not set",
              testing_support::MessageOf([&] { controller.WriteParamsFile(peer, params); }));

    // An empty name returns false before the activation is checked; a real name on an inactive
    // controller throws.
    TVddsController inactive;
    TBvsRegisterInfo info;
    EXPECT_FALSE(inactive.ReadBvsRegisterInfo("", info));  // no activation needed for nothing
    EXPECT_EQ("Vdds controller not active", testing_support::MessageOf([&] { inactive.ReadBvsRegisterInfo("PEER", info); }));
}

TEST_F(VddsControllerTest, TheRegistryListsValuesAndIsTrustedOnlyWhenOthersCannotChangeIt)
{
    TStringList programs;
    temp.WriteFile("common/VDDS_MMI.INI",
                   "[BVS]\r\n1=ProgA\r\nProgB=ProgB\r\n[PVS]\r\nx=orbenta_pvs\r\n[ProgA]\r\nPATDATIMPORT=" OB_VDDS_PEER "\r\n");
    // The names come from the values under [BVS], not from the keys: "1=ProgA" is listed as ProgA.
    controller.GetImagingPrograms(programs);
    EXPECT_EQ("ProgA,ProgB", programs.CommaText());
    // The registry holds orbenta_pvs in lower case, so the comparison ignores case.
    EXPECT_TRUE(controller.IsPvsRegistered("Orbenta_PVS"));
    EXPECT_FALSE(controller.IsPvsRegistered("Other"));

    // The file's and its folder's modes: the registry counts only when nobody but root and this
    // user can have changed it. Another group member's script in a group-writable registry never runs.
    struct Case {
        const char* Name;
        mode_t File, Folder;
        bool Trusted;
    };
    // In 03777 the sticky bit is set: others may create files in the folder but cannot replace one
    // they do not own, so the registry still counts. With 03770 the folder is no obstacle either,
    // but the file's 0660 lets the group write. In the last case the file is group-writable too,
    // yet nobody else can get through the 0700 folder to reach it.
    const Case cases[] = {
        {"root's or mine, read by all", 0644, 0755, true},
        {"writable by the group", 0664, 0755, false},
        {"writable by everyone", 0666, 0755, false},
        {"replaceable in its folder", 0644, 0777, false},
        {"in a sticky shared folder", 0644, 03777, true},
        {"group-writable in a sticky shared folder", 0660, 03770, false},
        {"my own in a folder nobody else may enter", 0664, 0700, true},
    };
    const std::string file = controller.MmiIniFileName();
    const std::string folder = temp.PathOf("common");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(0, ::chmod(file.c_str(), c.File));
        ASSERT_EQ(0, ::chmod(folder.c_str(), c.Folder));
        TBvsRegisterInfo progA;
        // MessageOf gives the text of the exception, or "<no exception>" if none was thrown, so
        // one string covers both outcomes.
        const std::string message = testing_support::MessageOf([&] { controller.ReadBvsRegisterInfo("ProgA", progA); });
        if (c.Trusted) {
            EXPECT_EQ("<no exception>", message);
            EXPECT_EQ(OB_VDDS_PEER, progA.PatDatImport.Path);
        } else {
            EXPECT_EQ("The programs of " + file +
                          " are not run: the file must belong to the administrator or to you and must not be writable by others",
                      message);
            // A refused registry must not leave a program path behind in the caller's structure.
            EXPECT_EQ("", progA.PatDatImport.Path);
            EXPECT_NE("", testing_support::MessageOf([&] { controller.GetImagingPrograms(programs); }));
        }
    }
    // Brings back modes that were accepted above, so that the link alone can be the reason for the
    // refusal that follows.
    ASSERT_EQ(0, ::chmod(folder.c_str(), 0755));
    // A link in its place is not followed.
    ASSERT_EQ(0, ::chmod(file.c_str(), 0644));
    std::filesystem::rename(file, folder + "/real.ini");
    std::filesystem::create_symlink(folder + "/real.ini", file);
    EXPECT_NE("", testing_support::MessageOf([&] { controller.GetImagingPrograms(programs); }));
    EXPECT_FALSE(FileExists(temp.PathOf("record.json"))) << "a program ran";
}

// A registered program runs only when nobody but root or this user can change it or its folder.
TEST_F(VddsControllerTest, ARegisteredProgramOthersMayChangeIsNotRun)
{
    // The program is an exact copy of the working peer, so the group-writable folder (0775) is
    // what makes the difference.
    const std::string planted = temp.PathOf("shared/peer");
    std::filesystem::create_directories(temp.PathOf("shared"));
    std::filesystem::copy_file(OB_VDDS_PEER, planted);
    ASSERT_EQ(0, ::chmod(temp.PathOf("shared").c_str(), 0775));
    // The path is changed after the registration was read, so the refusal comes from a check made
    // when the program is about to run and not from reading the registry.
    peer.PatDatImport.Path = planted;
    setenv("VDDS_PEER_MODE", "ok", 1);
    TVddsTransferPatientDataParams params = Patient();
    const std::string message = testing_support::MessageOf([&] { controller.TransferPatientData(peer, params, nullptr); });
    EXPECT_EQ("the program " + planted + " is refused: its folder " + temp.PathOf("shared") +
                  " can be written by others than root and its owner",
              message);
    EXPECT_FALSE(FileExists(temp.PathOf("record.json"))) << "the program ran";
}

}  // namespace
}  // namespace orbenta

namespace orbenta {
namespace {

// Uses its own controllers without the fixture, since the work folder is given and no registry is
// read. Activation narrows an existing folder from 0777 to 0700.
TEST(VddsWorkFolderTest, AConfiguredWorkFolderIsMadeTheUsersAloneAndALinkIsRefused)
{
    testing_support::TTempFolder temp{"vdds-work"};
    std::filesystem::create_directories(temp.PathOf("open"));
    ASSERT_EQ(0, ::chmod(temp.PathOf("open").c_str(), 0777));
    TVddsController controller;
    controller.SetWorkFolder(temp.PathOf("open"));
    controller.SetActive(true);
    struct stat info {};
    ASSERT_EQ(0, ::stat(temp.PathOf("open").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);

    // The target is by now a folder that activation accepted, so the refusal is due to the link
    // itself.
    std::filesystem::create_directory_symlink(temp.PathOf("open"), temp.PathOf("link"));
    TVddsController linked;
    linked.SetWorkFolder(temp.PathOf("link"));
    EXPECT_EQ("Unable to create Vdds work folder: " + temp.PathOf("link"),
              testing_support::MessageOf([&] { linked.SetActive(true); }));
    // A failed activation leaves the controller inactive, so the commands that need an active one
    // go on refusing.
    EXPECT_FALSE(linked.Active());
}

// The Dental Desktop link hands the patient to the imaging program registered under its section,
// and says which registration is missing before anything runs.
TEST_F(VddsControllerTest, TheDentalDesktopLinkHandsThePatientToItsRegisteredProgram)
{
    setenv("VDDS_PEER_MODE", "ok", 1);
    TThreeShapeDentalDesktopVddsLink link;
    EXPECT_EQ("3Shape.DentalDesktop", link.SectionName);
    // The default section is missing from the test registry, so the link reports the imaging side
    // as not registered and starts nothing.
    EXPECT_EQ("3Shape Dental Desktop is not installed or not registered as a VDDS imaging server (BVS)",
              testing_support::MessageOf([&] { link.TransferPatient(4, "Berg", EncodeDate(1980, 5, 17), "W", "A47", "Anna"); }));
    EXPECT_FALSE(FileExists(temp.PathOf("record.json")));

    link.SectionName = "PEER";
    link.TransferPatient(4, "Berg", EncodeDate(1980, 5, 17), "W", "A47", "Anna");
    const std::string record = Record();
    for (const char* expected : {"\"BVS\": \"PEER\"", "\"PVS\": \"Orbenta\"", "\"PRXNR\": \"4\"", "\"PATID\": \"A47\"",
                                 "\"LASTNAME\": \"Berg\"", "\"FIRSTNAME\": \"Anna\"", "\"SEX\": \"W\"",
                                 "\"BIRTHDAY\": \"19800517\""})
        EXPECT_NE(std::string::npos, record.find(expected)) << expected << " in " << record;
    // The link hands over the patient without asking for an image list.
    EXPECT_EQ(std::string::npos, record.find("\"MAKEMMOS\": \"1\"")) << record;

    // This registry has no [PVS] section while PEER is still registered, so the calling side is
    // the one that is missing.
    temp.WriteFile("common/VDDS_MMI.INI", "[BVS]\r\n1=PEER\r\n[PEER]\r\nNAME=Peer\r\nPATDATIMPORT=" OB_VDDS_PEER "\r\n");
    // The successful transfer above left a record; without removing it, the last check could not
    // tell whether the peer ran again.
    std::filesystem::remove(temp.PathOf("record.json"));
    EXPECT_EQ("Orbenta not registered as a VDDS patient practice management program (PVS)",
              testing_support::MessageOf([&] { link.TransferPatient(4, "Berg", EncodeDate(1980, 5, 17), "W", "A47", "Anna"); }));
    EXPECT_FALSE(FileExists(temp.PathOf("record.json")));
}

}  // namespace
}  // namespace orbenta
