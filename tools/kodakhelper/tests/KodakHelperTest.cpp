// MxSensKodakHelper as the Kodak module runs it, on a fake SDK of ours in the installation's folder
// of the SDK: what it asks the SDK, what it logs, and its output files as xmllint and
// ImageMagick read them; and the filter rules by image type.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Format.h"
#include "platform/tests/TestSupport.h"
#include "tools/kodakhelper/Trophy2DProcessing.h"
#include "tools/testsupport/ToolProgramRun.h"

namespace orbenta::MxSensKodakHelper {
namespace {

namespace fs = std::filesystem;
using testing_support::GiveToToolUser;
using testing_support::ReadWholeFile;
using testing_support::RunAsToolUser;
using testing_support::TChildProcess;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;
using testing_support::TToolRun;

// Each row is one image type with its settings. The filters run against two recording callbacks,
// and the recorded SDK calls and log lines must equal the row's lists in content and order. Types
// are written in mixed case on purpose: "rvg_5hr" and "Rvg_8a" must find their algorithms just as
// upper-case names do.
TEST(TrophyFilters, TheAlgorithmsComeFromTheImageTypeAndTheSettings)
{
    // A row reads type, RVG contrast and sharpness, Pano contrast and sharpness, Ceph filter, then
    // the expected calls and log lines. {"RVG_5HS", 0, 1, ...} expects contrast mode 0 to enable
    // algorithm 20001 in step 2, and after it sharpness 1 to enable 10014 in step 1. Settings of
    // another image family in the same row must have no effect.
    const struct {
        std::string Type;
        // The defaults are the values that ask for nothing: contrast 3, sharpness 2 and Ceph 4
        // produce neither a call nor a log line. Sharpness 0 is different from 2, as it makes a
        // call that switches the algorithm off, such as "1 10013 0" for "rvg_5hr".
        int32_t Rvg = 3, RvgSharp = 2, Pano = 3, PanoSharp = 2, Ceph = 4;
        std::vector<std::string> Calls;  // "step algo enable"
        // An empty list means that the filters must stay silent, which differs by family: an
        // unlisted RVG or Pano type such as "RVG_9" logs nothing, while "CEPHV9" with filter 0
        // must log "Not filtering Ceph image".
        std::vector<std::string> Log;
    } cases[] = {
        {"RVG_5HS", 0, 1, 3, 2, 4, {"2 20001 1", "1 10014 1"},
         {"Filtering (LUTJOBS) RVG image with filtertype=0", "Enabling sharpness filter on RVG image with filtertype=10014"}},
        {"rvg_5hr", 2, 0, 3, 2, 4, {"2 20003 1", "1 10013 0"},
         {"Filtering (LUTJOBS) RVG image with filtertype=2", "Disabling sharpness filter on RVG image with filtertype=10013"}},
        {"RVG_5", 1, 1, 3, 2, 4, {"2 20002 1"}, {"Filtering (LUTJOBS) RVG image with filtertype=1"}},
        {"RVG_6XL", 1, 2, 3, 2, 4, {"2 20005 1"}, {"Filtering (LUTJOBS) RVG image with filtertype=1"}},
        {"RVG_7", 3, 1, 3, 2, 4, {"1 10001 1"}, {"Enabling sharpness filter on RVG image with filtertype=10001"}},
        {"Rvg_8a", 2, 0, 3, 2, 4, {"2 20012 1", "1 10001 0"},
         {"Filtering (LUTJOBS) RVG image with filtertype=2", "Disabling sharpness filter on RVG image with filtertype=10001"}},
        {"RVG_9", 0, 1, 3, 2, 4, {}, {}},
        {"RVG_5", 5, 2, 3, 2, 4, {}, {}},
        {"PANO", 3, 2, 0, 0, 4, {"2 20016 1", "1 10015 0"},
         {"Filtering (LUTJOBS) Pano image with filtertype=0", "Disabling sharpness filter on PANO image"}},
        {"pano", 3, 2, 3, 1, 4, {"1 10015 1"}, {"Enabling sharpness filter on PANO image"}},
        {"PANOV4", 3, 2, 1, 2, 4, {"2 20057 1"}, {"Filtering (LUTJOBS) Pano image with filtertype=1"}},
        {"panov6", 3, 2, 2, 1, 4, {"2 20064 1"}, {"Filtering (LUTJOBS) Pano image with filtertype=2"}},
        {"PANOV9", 3, 2, 0, 1, 4, {}, {}},
        {"PANOV2X", 3, 2, 0, 2, 4, {}, {}},
        {"CEPHV1", 3, 2, 3, 2, 1, {"2 20029 1"}, {"Filtering Ceph image with filtertype=1"}},
        {"CEPHV1", 3, 2, 3, 2, 2, {}, {"Not filtering Ceph image"}},
        {"cephv2", 3, 2, 3, 2, 3, {"2 20035 1"}, {"Filtering Ceph image with filtertype=3"}},
        {"CEPHV3", 3, 2, 3, 2, 0, {"2 20036 1"}, {"Filtering Ceph image with filtertype=0"}},
        {"CEPHV3", 3, 2, 3, 2, 4, {}, {}},
        {"CEPHV9", 3, 2, 3, 2, 0, {}, {"Not filtering Ceph image"}},
        {"", 0, 1, 0, 1, 0, {}, {}},
        {"XRAY", 0, 1, 0, 1, 0, {}, {}},
    };
    for (const auto& c : cases) {
        // The trace names the row by its type and its five settings run together, so the first row
        // shows as "RVG_5HS 01324".
        SCOPED_TRACE(c.Type + " " + std::to_string(c.Rvg) + std::to_string(c.RvgSharp) + std::to_string(c.Pano) +
                     std::to_string(c.PanoSharp) + std::to_string(c.Ceph));
        TTrophyProcessing2DParameters parameters;
        parameters.RvgFilterMode = c.Rvg;
        parameters.RvgSharpnessEnabled = c.RvgSharp;
        parameters.PanoContrastMode = c.Pano;
        parameters.PanoSharpnessEnabled = c.PanoSharp;
        parameters.CephFilterType = c.Ceph;
        std::vector<std::string> calls, log;
        ApplyTrophy2DFilters(
            c.Type, parameters,
            [&](int32_t Step, int32_t Algo, int32_t Enable) {
                calls.push_back(std::to_string(Step) + " " + std::to_string(Algo) + " " + std::to_string(Enable));
                // Accepting every call keeps the failure lines out of the log; the refusals have
                // their own test below.
                return true;
            },
            [&](const std::string& Line) { log.push_back(Line); });
        // Comparing whole vectors also catches a call too many, so "RVG_5" with sharpness 1 proves
        // that this type gets no sharpness call at all.
        EXPECT_EQ(c.Calls, calls);
        EXPECT_EQ(c.Log, log);
    }
}

// A refusal of the SDK is logged for the RVG and Ceph filters.
TEST(TrophyFilters, ARefusedFilterIsLogged)
{
    // Both settings stay in place for both calls. The RVG image must still leave the Ceph filter
    // alone and the other way round, because the image type alone selects the family.
    TTrophyProcessing2DParameters parameters;
    parameters.RvgFilterMode = 0;
    parameters.CephFilterType = 1;
    std::vector<std::string> log;
    // Refuses whatever it is asked, so each attempted filter must be followed by its failure line.
    const auto refuse = [](int32_t, int32_t, int32_t) { return false; };
    const auto record = [&](const std::string& Line) { log.push_back(Line); };
    ApplyTrophy2DFilters("RVG_6", parameters, refuse, record);
    ApplyTrophy2DFilters("CEPHV1", parameters, refuse, record);
    // One log collects both calls. The attempt is logged before the SDK is asked, so the line
    // announcing the filter comes first even when the filter is refused.
    EXPECT_EQ((std::vector<std::string>{"Filtering (LUTJOBS) RVG image with filtertype=0",
                                        "Filtering Rvg image with filtertype=0 failed",
                                        "Filtering Ceph image with filtertype=1",
                                        "Filtering Ceph image with filtertype=1 failed"}),
              log);
}

// Builds a small installation in a temporary folder and runs the real helper program in it as a
// child process. The fake SDK reports through a journal file named in the environment, and the
// tests compare that journal, the two logs and the output files.
class KodakHelperProgramTest : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so the folder exists and the environment
    // variables are set by the time the files are laid out.
    KodakHelperProgramTest()
    {
        ::chmod(temp.Path().c_str(), 0755);
        for (const char* folder : {"prefix/lib/orbenta/vendor/trophy", "cache", "work"})
            fs::create_directories(temp.PathOf(folder));
        // The helper as an installation holds it, in the program's library folder with the SDK's
        // folder below it.
        fs::copy_file(OB_KODAK_HELPER, Helper());
        InstallSdk(OB_FAKE_TROPHY_PROCESSING, true);
        // The fake SDK's image: type number 12 is what the preset entries and favourites are
        // matched with, and the six grey values fill a bitmap of 3 by 2 from the top row down.
        temp.WriteFile("work/image.txt", "TypeId=RVG_6X\nTypeNumber=12\nInfo=<ImageInfo type=\"RVG_6X\"><Size w=\"3\" h=\"2\"/>"
                                         "</ImageInfo>\nWidth=3\nHeight=2\nPixels=10,20,30,40,50,60\n");
        temp.WriteFile("work/state.ini", "state\n");
    }

    // Can be called again within a test to change the SDK between runs. The processing library is
    // overwritten, and the presets library is present afterwards only if asked for.
    void InstallSdk(const std::string& Processing, bool WithPresets)
    {
        const fs::path folder = temp.PathOf("prefix/lib/orbenta/vendor/trophy");
        fs::copy_file(Processing, folder / "processings2D.so", fs::copy_options::overwrite_existing);
        // Removed in either case: the copy below does not overwrite, so it would throw if the file
        // were still there. Removing a file that does not exist is no error.
        fs::remove(folder / "presets.so");
        if (WithPresets) fs::copy_file(OB_FAKE_TROPHY_PRESETS, folder / "presets.so");
    }

    // Writes the parameter file and returns its path, which is the same on each call, so a later
    // call replaces the earlier settings. Keys must end with a line break, since the presets
    // section follows directly. SdkPath names a folder that the helper logs but does not load
    // from; the libraries come from the installation.
    std::string Parameters(const std::string& Keys, const std::string& Presets = "")
    {
        return temp.WriteFile("work/params.ini", "[Trophy2DProcessing]\r\nImgFn=" + work("image.txt") + "\r\nSdkPath=C:\\Sdk\r\n" +
                                                     Keys + (Presets.empty() ? "" : "[Trophy2DProcessing_presets]\r\n" + Presets));
    }

    TToolRun RunHelper(const std::vector<std::string>& Arguments)
    {
        // Without this a journal of an earlier run would be taken for this one's. It also gives a
        // missing journal its meaning: the SDK was not called in this run.
        fs::remove(work("journal.txt"));
        // Repeated before each run, because the tests write new files between runs and the helper
        // runs as another user.
        GiveToToolUser(temp.Path());
        return RunAsToolUser(Helper(), Arguments);
    }
    std::string Helper() const { return temp.PathOf("prefix/lib/orbenta/MxSensKodakHelper"); }

    std::string work(const std::string& Name) const { return temp.PathOf("work/" + Name); }
    std::string Journal() const { return ReadWholeFile(work("journal.txt")); }
    // The logs are not deleted between runs, yet the tests compare them whole after each one, so
    // the helper has to start both afresh every time.
    std::string MainLog() const { return ReadWholeFile(temp.PathOf("cache/Orbenta/tmp/MxSensKodakHelper.log")); }
    std::string ErrorLog() const { return ReadWholeFile(temp.PathOf("cache/Orbenta/tmp/MxSensKodakHelper_errors.log")); }

    // Runs an outside tool on an output file and returns what it printed, so that the files are
    // judged by a reader that shares no code with the helper. A failing tool is reported together
    // with its output, and the test goes on.
    static std::string Judge(const std::vector<std::string>& Command)
    {
        TChildProcess judge(Command.front(), std::vector<std::string>(Command.begin() + 1, Command.end()), true);
        // Closed at once, so that a tool which reads its input meets the end of it and does not
        // wait.
        judge.CloseInput();
        const TToolRun run = testing_support::FinishToolRun(judge);
        EXPECT_EQ(0, run.ExitCode) << run.Output;
        return run.Output;
    }

    // Declared before the environment members, whose initialisers need its path; members are
    // initialised in the order of their declaration.
    TTempFolder temp{"kodakhelper"};
    const TScopedEnv cache{"XDG_CACHE_HOME", temp.PathOf("cache")};
    const TScopedEnv home{"HOME", temp.PathOf("work")};
    const TScopedEnv journal{"FAKE_TROPHY_JOURNAL", work("journal.txt")};
    // Pairs of type number and preset name that the fake presets library treats as favourites.
    // Type 12 has "bright" but no "acqdefault", and type 7 has "acqdefault", which gives the tests
    // both outcomes of the fallback.
    TScopedEnv favorites{"FAKE_TROPHY_FAVORITES", "12/bright;7/acqdefault"};
};

// The favourite preset of the image's type is set as the state, the filters of its type run, the
// description is written as XML and the processed bitmap as a BMP of the same pixels; every step
// is logged, and the error log stays empty.
TEST_F(KodakHelperProgramTest, AFavouritePresetThenTheFiltersThenBothOutputFiles)
{
    // The entry for type 7 is a decoy: the image has type number 12, so "bright" must be chosen.
    const std::string parameters = Parameters("ImgProcFn=" + work("state.ini") + "\r\nImgInfoOutFn=" + work("info.xml") +
                                                  "\r\nImgOutFn=" + work("image.bmp") +
                                                  "\r\nRvgFilterMode=1\r\nRvgSharpnessEnabled=0\r\n",
                                              "7=other\r\n12=bright\r\n");
    const TToolRun run = RunHelper({"-ParametersFn", parameters});
    EXPECT_EQ(0, run.ExitCode);
    EXPECT_EQ("", run.Output);
    // The order matters here: the state is set before the algorithms are switched, and the bitmap
    // is fetched after both. There is no LoadState although ImgProcFn is given, because the
    // favourite preset takes its place. Mode 1 gives algorithm 20005 for this type.
    EXPECT_EQ("Create\nLoadImage " + work("image.txt") + "\nGetFavoritePreset 12/bright\nSetState state of 12/bright\n"
              "EnableAlgo 2 20005 1\nEnableAlgo 1 10016 0\nGetProcessedHBITMAP\nDestroy\n",
              Journal());
    const std::string sdk = temp.PathOf("prefix/lib/orbenta/vendor/trophy/");
    // The whole log is compared, so a changed word or order shows up. Settings that the file
    // leaves out are logged with their defaults, such as 3 for PanoContrastMode and 4 for
    // CephFilterType.
    EXPECT_EQ("Loading parameters from: " + parameters + "\r\nImgFn: " + work("image.txt") +
                  "\r\nSdkPath: C:\\Sdk\r\nImgProcFn: " + work("state.ini") + "\r\nImgInfoOutFn: " + work("info.xml") +
                  "\r\nImgOutFn: " + work("image.bmp") +
                  "\r\nRvgFilterMode: 1\r\nRvgSharpnessEnabled: 0\r\nPanoContrastMode: 3\r\nPaniSharpnessEnabled: 2\r\n"
                  "CephFilterType: 4\r\n"
                  "Dll loaded: " + sdk + "processings2D.so\r\nDll loaded: " + sdk + "presets.so\r\n"
                  "PresetManagerGetFavoritePresetsRoot\r\nFavorites root: /fake/favorites\r\n"
                  "PresetManagerGetFavoritePreset\r\nFiltering image with TypeID 'RVG_6X' with preset ' bright'\r\n"
                  "Filtering image with TypeID=RVG_6X\r\nLoading image information\r\nImage information loaded\r\n"
                  "Loading image info in XML document\r\nSaving image info to " + work("info.xml") + "\r\n"
                  "Filtering (LUTJOBS) RVG image with filtertype=1\r\n"
                  "Disabling sharpness filter on RVG image with filtertype=10016\r\n"
                  "Saving image to " + work("image.bmp") + "\r\n"
                  "Unloading Trophy Presets library\r\nUnloading 2D Processing library\r\n",
              MainLog());
    EXPECT_EQ("", ErrorLog());

    EXPECT_EQ("RVG_6X", Judge({OB_XMLLINT, "--xpath", "string(/ImageInfo/@type)", work("info.xml")}));
    // The size and depth, then the grey values from the top row down.
    std::string format = "%wx%h %z";
    // Adds one expression for each pixel, row by row. ImageMagick gives channel values from 0 to
    // 1, so they are scaled by 255 and rounded: a stored 20 comes back as 20. Bitmap rows are
    // usually stored from the bottom up, and a flipped image would print 40 50 60 first.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) format += Format(" %%[fx:int(255*p{%d,%d}.r+0.5)]", x, y);
    EXPECT_EQ("3x2 8 10 20 30 40 50 60", Judge({OB_IDENTIFY, "-format", format + "\n", work("image.bmp")}));
}

// Which state the image gets: the favourite preset its type's entry names, else "acqdefault"; an
// entry with no name, a type without such a favourite or no presets library at all leave the
// state file. Without an information file only the bitmap is written.
TEST_F(KodakHelperProgramTest, WithoutItsFavouritePresetTheStateFileIsLoaded)
{
    const struct {
        std::string Name;
        std::string TypeNumber;
        // The lines of the presets section; when empty, the section is left out of the parameter
        // file altogether.
        std::string Presets;
        bool WithPresets;
        std::string Asked;  // the journal between LoadImage and GetProcessedHBITMAP
    } cases[] = {
        {"no entry: acqdefault, not a favourite", "12", "", true,
         "GetFavoritePreset 12/acqdefault\nLoadState " + work("state.ini") + "\n"},
        {"no entry: acqdefault, a favourite", "7", "", true, "GetFavoritePreset 7/acqdefault\nSetState state of 7/acqdefault\n"},
        {"an entry without a name", "12", "12=\r\n", true, "LoadState " + work("state.ini") + "\n"},
        {"no presets library", "12", "12=bright\r\n", false, "LoadState " + work("state.ini") + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Installed anew for each row, because the last row takes the presets library away.
        InstallSdk(OB_FAKE_TROPHY_PROCESSING, c.WithPresets);
        temp.WriteFile("work/image.txt", "TypeId=PANOV2\nTypeNumber=" + c.TypeNumber + "\nWidth=1\nHeight=1\nPixels=9\n");
        // Deleted first, so that finding it afterwards proves that this run wrote it.
        fs::remove(work("image.bmp"));
        // Also covers the other spelling of the switch: a slash, lower case and the value joined
        // with an equals sign.
        const TToolRun run = RunHelper({"/parametersfn=" + Parameters("ImgProcFn=" + work("state.ini") + "\r\nImgOutFn=" +
                                                                       work("image.bmp") + "\r\nPanoContrastMode=0\r\n",
                                                                   c.Presets)});
        EXPECT_EQ(0, run.ExitCode);
        EXPECT_EQ("Create\nLoadImage " + work("image.txt") + "\n" + c.Asked + "EnableAlgo 2 20019 1\nGetProcessedHBITMAP\nDestroy\n",
                  Journal());
        // Falling back to the state file is normal operation, even with no presets library, so it
        // must not reach the error log.
        EXPECT_EQ("", ErrorLog());
        EXPECT_NE(std::string::npos, MainLog().find("\r\nImage information does not have to be saved\r\n"));
        EXPECT_TRUE(fs::exists(work("image.bmp")));
        EXPECT_FALSE(fs::exists(work("info.xml")));
    }

    // A type the SDK cannot tell is a warning in the log, and no filter runs.
    InstallSdk(OB_FAKE_TROPHY_PROCESSING, true);
    // With an empty type the favourite is still asked for, under number 0, and the bitmap is still
    // fetched. RvgFilterMode=0 is set so that a filter wrongly run would appear in the journal.
    temp.WriteFile("work/image.txt", "TypeId=\nTypeNumber=0\n");
    RunHelper({"-ParametersFn=" + Parameters("RvgFilterMode=0\r\n")});
    EXPECT_NE(std::string::npos,
              MainLog().find("\r\nCannot determine image Type ID: please update the Trophy Processings2D SDK\r\n"));
    EXPECT_EQ("", ErrorLog());
    EXPECT_EQ("Create\nLoadImage " + work("image.txt") + "\nGetFavoritePreset 0/acqdefault\nGetProcessedHBITMAP\nDestroy\n",
              Journal());
}

// A wrong command line ends the run with its error in both logs, before the SDK is touched; the
// exit code stays 0.
TEST_F(KodakHelperProgramTest, ACommandLineFaultIsInBothLogsOnly)
{
    // The file itself is valid and asks for a bitmap, so a run that ignored the wrong argument
    // would be noticed by its journal or its output.
    const std::string parameters = Parameters("ImgOutFn=" + work("image.bmp") + "\r\n");
    // The message repeats the switch as it was typed, "-parametersFN" for instance, and falls back
    // to "-ParametersFn" when there are no arguments at all.
    const struct {
        std::vector<std::string> Arguments;
        std::string Error;
    } cases[] = {
        {{"-ParametersFn", parameters, "-Verbose"}, "Unknown parameter '-Verbose'"},
        {{"/ParametersFn=" + parameters, "extra"}, "Unknown parameter 'extra'"},
        {{"-ParametersFn="}, "-ParametersFn must have valid filename as parameter"},
        {{"-parametersFN"}, "-parametersFN must have valid filename as parameter"},
        {{}, "-ParametersFn must have valid filename as parameter"},
        {{"-ParametersFn", work("missing.ini")}, "Parameters file does not exist: " + work("missing.ini")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Error);
        const TToolRun run = RunHelper(c.Arguments);
        EXPECT_EQ(0, run.ExitCode);
        EXPECT_EQ("", run.Output);
        EXPECT_EQ(c.Error + "\r\n", ErrorLog());
        // The error is the entire main log: not even the line about loading parameters may come
        // before it.
        EXPECT_EQ(c.Error + "\r\n", MainLog());
        EXPECT_FALSE(fs::exists(work("journal.txt")));
        EXPECT_FALSE(fs::exists(work("image.bmp")));
    }
}

// The processing library is used only from the installation's SDK folder and only when it has
// every entry; otherwise the reason is an error and nothing is processed.
TEST_F(KodakHelperProgramTest, TheProcessingLibraryMustBeCompleteAndInTheSdkFolder)
{
    const std::string parameters = Parameters("ImgOutFn=" + work("image.bmp") + "\r\n");
    // This library loads but lacks an entry, so the check for completeness has to come before the
    // first SDK call.
    InstallSdk(OB_FAKE_TROPHY_INCOMPLETE, true);
    RunHelper({"-ParametersFn", parameters});
    EXPECT_EQ("Entry point ImageProcessor2DGetStepId is missing in DLL processings2D.so.\r\n", ErrorLog());
    // A library that was loaded and then rejected is still unloaded.
    EXPECT_NE(std::string::npos, MainLog().find("\r\nUnloading 2D Processing library\r\n"));
    EXPECT_FALSE(fs::exists(work("journal.txt")));

    // A library elsewhere (the program's working folder) is not looked for.
    fs::rename(temp.PathOf("prefix/lib/orbenta/vendor/trophy/processings2D.so"), work("processings2D.so"));
    RunHelper({"-ParametersFn", parameters});
    // Only the beginning is compared; the text after the blank line is left open.
    EXPECT_TRUE(ErrorLog().starts_with("Error loading DLL: processings2D.so\r\n\r\n")) << ErrorLog();
    EXPECT_FALSE(fs::exists(work("journal.txt")));
    EXPECT_FALSE(fs::exists(work("image.bmp")));
}

}  // namespace
}  // namespace orbenta::MxSensKodakHelper
