// The VDDS acquisition against the tests' VistaSoft stand-in (a program of its own, registered in
// a real VDDS_MMI.INI): the state sequences of the "NEW" mode and of polling with and without the
// image list, which images are new, the export mismatch, the creation errors and the stop.
#include "links/vdds/VddsAcquisition.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

constexpr const char* Bvs = "DUERR_DENTAL_VISTASOFT";

// Runs the event loop in short slices until Done holds. Done is tested before the clock, so a
// condition that already holds returns true without handling an event; false means that Limit ran
// out. Callers wrap the call in ASSERT_TRUE, because the checks after it would read results that
// have not arrived.
bool ProcessUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit = std::chrono::seconds(30))
{
    // The steady clock does not jump when the system time is changed, so the limit stays a real
    // duration.
    const auto end = std::chrono::steady_clock::now() + Limit;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class VddsAcquisitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt allows one application object per process, and another test may already have made it.
        // The object is static so that it outlives this test, and argc and argv are static too
        // because Qt keeps referring to them for as long as the application exists.
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "links_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication application(argc, argv);
        }
        setenv("ORBENTA_COMMON_DATA", temp.PathOf("common").c_str(), 1);
        setenv("XDG_CACHE_HOME", temp.PathOf("cache").c_str(), 1);
        setenv("OB_FAKE_VISTASOFT", temp.PathOf("vistasoft").c_str(), 1);
        fs::create_directories(temp.PathOf("vistasoft"));
        fs::create_directories(temp.PathOf("common"));
        Register(false);
        acquisition.PatientParams.Pvs = "Orbenta_PVS";
        acquisition.PatientParams.Bvs = Bvs;
        acquisition.PatientParams.PatId = "123";
        acquisition.PatientParams.LastName = "Doe";
        acquisition.PatientParams.FirstName = "Ann";
        acquisition.PatientParams.Sex = "W";
        acquisition.PatientParams.Birthday = EncodeDate(1970, 3, 5);
        acquisition.FirstWaitTime = 10;
        acquisition.PollInterval = 10;
        acquisition.ControllerSetup = [](TVddsController& Controller) { Controller.Timeout = 10000; };
        // Just the state entered is recorded. The initial vdaNone therefore does not appear, and
        // the first entry after a Start is vdaStarting.
        acquisition.OnStateChanged = [this](TVddsAcquisiton&, uint8_t, uint8_t New) { states.push_back(New); };
        acquisition.OnImage = [this](TVddsAcquisiton&, const TVddsAcquisitionImgInfo& Image) { images.push_back(Image); };
        acquisition.OnError = [this](TVddsAcquisiton&, const std::string& Text) { errors.push_back(Text); };
    }
    void TearDown() override
    {
        // The stop must come before the members are destroyed: states, images and errors are
        // declared after acquisition and so go first, while the callbacks still write to them.
        acquisition.Stop(vdaNone);
        // The temporary folder goes away with the fixture, so later tests in this process must not
        // inherit paths into it.
        for (const char* name : {"ORBENTA_COMMON_DATA", "XDG_CACHE_HOME", "OB_FAKE_VISTASOFT"}) unsetenv(name);
    }
    void Register(bool SupportNew)
    {
        // This is a macro with the path of the program, unlike the environment variable of the
        // same name, which holds the folder of its script.
        const std::string program = OB_FAKE_VISTASOFT;
        temp.WriteFile("common/VDDS_MMI.INI", std::string("[BVS]\r\nNAME1=") + Bvs + "\r\n[" + Bvs +
                                                  "]\r\nNAME=VistaSoft\r\nPATDATIMPORT=" + program + "\r\nMMOINFEXPORT=" +
                                                  program + "\r\nMMOEXPORT=" + program + "\r\nSUPPORTNEW=" +
                                                  (SupportNew ? "1" : "0") + "\r\n");
    }
    // The K-th image list of the stand-in: each entry an MMOID, a type number and whether it has
    // an exported file.
    void WriteList(int K, const std::vector<std::tuple<std::string, int, bool>>& Images)
    {
        std::string text = "[MMOS]\r\nCOUNT=" + std::to_string(Images.size()) + "\r\n";
        int n = 0;
        for (const auto& [id, type, exported] : Images) {
            text += "[MMO" + std::to_string(++n) + "]\r\nMMOID=" + id + "\r\nTYPE=Type " + std::to_string(type) +
                    "\r\nTYPENR=" + std::to_string(type) + "\r\nTEETH=11\r\nDATE=20240301\r\nTIME=10:30\r\nXRAYCOMMENT=c " + id +
                    "\r\n";
            if (exported) text += "FILE=/exported/" + id + ".tif\r\n";
        }
        temp.WriteFile("vistasoft/list" + std::to_string(K) + ".ini", text);
    }
    // A missing calls.txt gives an empty vector, which is how tests see that no program was
    // started.
    std::vector<std::string> Calls() const
    {
        std::ifstream in(temp.PathOf("vistasoft/calls.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // A logged MMOINFEXPORT has no arguments and hence no space; find then returns npos and substr
    // keeps the whole line.
    static std::string Command(const std::string& Call) { return Call.substr(0, Call.find(' ')); }

    testing_support::TTempFolder temp{"vdds-acquisition"};
    TCoreTestDouble core;
    TVddsAcquisiton acquisition;
    std::vector<uint8_t> states;
    std::vector<TVddsAcquisitionImgInfo> images;
    std::vector<std::string> errors;
};

TEST_F(VddsAcquisitionTest, TheNewModeOpensThePatientAndDeliversTheImagesOfTheReply)
{
    Register(true);
    WriteList(1, {{"M1", 8, true}});
    acquisition.Start(vdaWaitingForImages);
    // The fifth state is the return to waiting, so the image has been handed over by then.
    ASSERT_TRUE(ProcessUntil([&] { return states.size() >= 5; })) << states.size();
    EXPECT_EQ((std::vector<uint8_t>{vdaStarting, vdaOpeningPatient, vdaWaitingForImages, vdaImageAcquired,
                                    vdaWaitingForImages}),
              states);
    ASSERT_EQ(1u, images.size());
    EXPECT_EQ("M1", images[0].MmoId);
    EXPECT_EQ(8, images[0].TypeNr);
    EXPECT_EQ("Type 8", images[0].TypeName);
    EXPECT_EQ("11", images[0].Teeth);
    EXPECT_EQ("c M1", images[0].Comment);
    EXPECT_EQ("/exported/M1.tif", images[0].FileName);
    EXPECT_DOUBLE_EQ(EncodeDate(2024, 3, 1) + EncodeTime(10, 30, 0, 0), images[0].Date);
    // The exact comparison also shows that no MMOINFEXPORT was run: the list came back with the
    // patient transfer, and M1 was delivered without an earlier list to compare it with.
    EXPECT_EQ((std::vector<std::string>{"PATDATIMPORT PATID=123 LASTNAME=Doe FIRSTNAME=Ann SEX=W BIRTHDAY=19700305 "
                                        "DATE=NEW MAKEMMOS=1",
                                        "MMOEXPORT M1"}),
              Calls());
    EXPECT_EQ(vdaWaitingForImages, acquisition.State()) << "the state stays until the owner stops";
    acquisition.Stop(vdaNone);
    EXPECT_EQ(vdaNone, acquisition.State());
}

TEST_F(VddsAcquisitionTest, PollingDeliversOnlyImagesMissingFromThePreviousList)
{
    struct TCase {
        const char* Name;
        bool ReturnImageList;
        std::vector<uint8_t> FirstStates;
        std::vector<std::string> FirstCommands;
    };
    // In both cases list 1 is the baseline. With the image list it is the reply to PATDATIMPORT;
    // without it, a separate MMOINFEXPORT fetches it before the patient is opened, which adds
    // vdaRetrievingImageList.
    const std::vector<TCase> cases = {
        {"with the image list", true, {vdaStarting, vdaOpeningPatient, vdaWaitingForImages}, {"PATDATIMPORT", "MMOINFEXPORT"}},
        {"without it",
         false,
         {vdaStarting, vdaRetrievingImageList, vdaOpeningPatient, vdaWaitingForImages},
         {"MMOINFEXPORT", "PATDATIMPORT", "MMOINFEXPORT"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(temp.PathOf("vistasoft"));
        fs::create_directories(temp.PathOf("vistasoft"));
        states.clear();
        images.clear();
        // M0 was there before the patient was opened; M1 came with the first poll, M2 with the next.
        WriteList(1, {{"M0", 3, true}});
        WriteList(2, {{"M0", 3, true}, {"M1", 3, true}});
        WriteList(3, {{"M0", 3, true}, {"M1", 3, true}, {"M2", 4, true}});
        acquisition.PatientParams.ReturnImageList = c.ReturnImageList;
        acquisition.Start(vdaWaitingForImages);
        ASSERT_TRUE(ProcessUntil([&] { return images.size() >= 2; }));
        acquisition.Stop(vdaNone);
        // Polling goes on until the stop, so the number of states and calls varies. The test
        // therefore compares the start and the end of the sequence and not the whole of it.
        ASSERT_GE(states.size(), c.FirstStates.size() + 2);
        EXPECT_EQ(c.FirstStates, std::vector<uint8_t>(states.begin(), states.begin() + c.FirstStates.size()));
        EXPECT_EQ(vdaImageAcquired, states[c.FirstStates.size()]);
        EXPECT_EQ(vdaWaitingForImages, states[c.FirstStates.size() + 1]);
        EXPECT_EQ((std::vector<uint8_t>{vdaStopping, vdaNone}), std::vector<uint8_t>(states.end() - 2, states.end()));
        ASSERT_EQ(2u, images.size());
        EXPECT_EQ("M1", images[0].MmoId);
        EXPECT_EQ("M2", images[1].MmoId);
        const std::vector<std::string> calls = Calls();
        ASSERT_GE(calls.size(), c.FirstCommands.size());
        for (size_t i = 0; i < c.FirstCommands.size(); ++i) EXPECT_EQ(c.FirstCommands[i], Command(calls[i])) << i;
        // The transfer is the first call when it returns the list itself, and the second when a
        // listing precedes it.
        EXPECT_NE(std::string::npos, calls[c.ReturnImageList ? 0 : 1].find(c.ReturnImageList ? "MAKEMMOS=1" : "MAKEMMOS=0"));
        // The blank after "DATE=" matters: the log separates its fields by one blank, so this text
        // matches an empty DATE and not DATE=NEW.
        EXPECT_NE(std::string::npos, calls[c.ReturnImageList ? 0 : 1].find("DATE= ")) << "polling asks for no NEW mode";
    }
}

TEST_F(VddsAcquisitionTest, AnExportWithFewerPathsThanImagesEndsInTheErrorState)
{
    Register(true);
    // Two images are requested, but M2 has no exported file, so one path comes back for two
    // MMOIDs.
    WriteList(1, {{"M1", 1, true}, {"M2", 1, false}});
    acquisition.Start(vdaWaitingForImages);
    ASSERT_TRUE(ProcessUntil([&] { return acquisition.State() == vdaError; }));
    EXPECT_EQ(std::vector<std::string>{"Mismatch between images requested and images received"}, errors);
    // M1 is held back too, although its path did arrive: a mismatch drops the whole batch.
    EXPECT_TRUE(images.empty());
    // A start in the error state is ignored; the stop leaves it.
    acquisition.Start(vdaWaitingForImages);
    EXPECT_EQ(vdaError, acquisition.State());
    acquisition.Stop(vdaNone);
    EXPECT_EQ(vdaNone, acquisition.State());
}

TEST_F(VddsAcquisitionTest, TheImagingProgramsErrorAndAPatientNameWithALineBreakEndInTheErrorState)
{
    struct TCase {
        const char* Name;
        std::string Fail;
        std::string LastName;
        std::string Error;
        size_t Calls;
    };
    const std::vector<TCase> cases = {
        {"reported error", "PATDATIMPORT 3 Patient is locked", "Doe", "Patient is locked", 1},
        {"line break", "", "Ann\r\nREADY=1", "line break", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(temp.PathOf("vistasoft"));
        fs::create_directories(temp.PathOf("vistasoft"));
        errors.clear();
        temp.WriteFile("vistasoft/fail", c.Fail);
        acquisition.PatientParams.LastName = c.LastName;
        acquisition.Start(vdaWaitingForImages);
        ASSERT_TRUE(ProcessUntil([&] { return acquisition.State() == vdaError; }));
        ASSERT_EQ(1u, errors.size());
        EXPECT_NE(std::string::npos, errors[0].find(c.Error)) << errors[0];
        EXPECT_EQ(c.Calls, Calls().size()) << "the imaging program got a parameter file";
        // Leaves the error state, in which the Start of the next case would be ignored.
        acquisition.Stop(vdaNone);
    }
}

TEST_F(VddsAcquisitionTest, WhatCannotBeStartedIsShownAndLeavesTheAcquisitionIdle)
{
    struct TCase {
        std::string Pvs, Bvs, Error;
    };
    const std::vector<TCase> cases = {
        {"Orbenta_PVS", "", "No VDDS imaging program selected for acquisition"},
        {"Orbenta_PVS", "OTHER", "Vozeduz program 'OTHER' is not registered for VDDS"},
        {"", Bvs, "No VDDS practice management program selected as caller for acquisition"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Error);
        states.clear();
        acquisition.PatientParams.Pvs = c.Pvs;
        acquisition.PatientParams.Bvs = c.Bvs;
        // The log of the core double grows over the cases, so each one compares with the count
        // taken just before its Start.
        const size_t shown = core.LogsAt(3).size();
        acquisition.Start(vdaWaitingForImages);
        // No events are pumped here: Start itself goes to vdaStarting and back to vdaNone before
        // it returns.
        EXPECT_EQ((std::vector<uint8_t>{vdaStarting, vdaNone}), states);
        ASSERT_EQ(shown + 1, core.LogsAt(3).size());
        EXPECT_EQ(c.Error, core.LogsAt(3).back());
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(VddsAcquisitionTest, StartAndStopOutsideTheirStatesOnlyKeepTheTarget)
{
    acquisition.Stop(vdaNone);
    EXPECT_TRUE(states.empty());
    // An empty list keeps images from arriving, so no further state can slip in between the copy
    // in before and the comparison.
    WriteList(1, {});
    acquisition.Start(vdaWaitingForImages);
    ASSERT_TRUE(ProcessUntil([&] { return acquisition.State() == vdaWaitingForImages; }));
    const std::vector<uint8_t> before = states;
    // The acquisition is already running, so this Start changes the target and leaves the state
    // alone.
    acquisition.Start(vdaImageAcquired);
    EXPECT_EQ(vdaImageAcquired, acquisition.TargetUp());
    EXPECT_EQ(before, states);
    // Nothing the stopped thread reported is applied after the stop.
    acquisition.Stop(vdaNone);
    EXPECT_EQ(vdaNone, acquisition.State());
    // Gives anything still queued by the thread a chance to run, so the second check would notice
    // a late state change.
    QCoreApplication::processEvents();
    EXPECT_EQ(vdaNone, acquisition.State());
    EXPECT_EQ("vdaWaitingForImages", VddsAcquisitionStateName(5));
    // A number without a name comes back as its digits.
    EXPECT_EQ("9", VddsAcquisitionStateName(9));
}

TEST_F(VddsAcquisitionTest, AStopEndsALongFirstWaitAtOnce)
{
    // With this wait the acquisition sits in its first pause when the stop comes. A Stop that
    // waited for the pause to end would miss the five-second bound by far.
    acquisition.FirstWaitTime = 600000;
    WriteList(1, {});
    acquisition.Start(vdaWaitingForImages);
    ASSERT_TRUE(ProcessUntil([&] { return acquisition.State() == vdaWaitingForImages; }));
    const auto start = std::chrono::steady_clock::now();
    acquisition.Stop(vdaNone);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(vdaNone, acquisition.State());
}

}  // namespace
}  // namespace orbenta
