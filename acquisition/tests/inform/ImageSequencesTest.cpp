// Acquisition sequences: the "ImageSeq" ini read and written (and read back by Python's
// configparser, an ini reader of its own), and the stepping through a sequence.
#include <gtest/gtest.h>

#include "acquisition/inform/ImageSequences.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using testing_support::TTempFolder;

// GoogleTest builds a new fixture for each test, so folder_ is constructed anew and both tests can
// write their own ImageSeq.ini.
class ImageSequencesTest : public ::testing::Test {
protected:
    TTempFolder folder_{"imageseq"};
};

TEST_F(ImageSequencesTest, ReadingKeepsTheFileOrderAndMissingKeysReadEmpty)
{
    // The sections differ on purpose: the first omits SoundAfter and gives step 2 only an empty
    // position, Empty has no NumberOf at all, and Huge claims two billion steps but holds keys for
    // one.
    const std::string file = folder_.WriteFile("ImageSeq.ini",
                                               "[Full mouth]\nSoundBefore=begin.wav\nNumberOf=3\n"
                                               "ToothPos1=18 17\nSound1=one.wav\nNotes1=upper right\n"
                                               "ToothPos2=\nToothPos3=PAN\nSound3=three.wav\n"
                                               "[Bitewings]\nSoundAfter=end.wav\nNumberOf=1\nToothPos1=bwR1\n"
                                               "[Empty]\n"
                                               "[Huge]\nNumberOf=2000000000\nToothPos1=11\n");
    TMemIniFile ini(file);
    // The stale entry shows that loading replaces the list. If loading appended, the size would be
    // 5 instead of 4 and list[0] would be "stale".
    TImageSeqList list{timageseq{"stale", "", "", {}}};
    LoadImageSequences(ini, list);
    ASSERT_EQ(4u, list.size());
    const timageseq& full = list[0];
    EXPECT_EQ("Full mouth", full.Name);
    EXPECT_EQ("begin.wav", full.SoundBefore);
    EXPECT_EQ("", full.SoundAfter);
    ASSERT_EQ(3u, full.Steps.size());
    EXPECT_EQ("18 17", full.Steps[0].ToothPositions);
    EXPECT_EQ("upper right", full.Steps[0].Notes);
    // Step 2 has no sound and no positions and still counts.
    EXPECT_EQ("", full.Steps[1].Sound);
    EXPECT_EQ("", full.Steps[1].ToothPositions);
    EXPECT_EQ("PAN", full.Steps[2].ToothPositions);
    EXPECT_EQ("Bitewings", list[1].Name);
    EXPECT_EQ("end.wav", list[1].SoundAfter);
    // A missing NumberOf reads as zero steps, yet the section still yields a list entry.
    EXPECT_TRUE(list[2].Steps.empty());
    // A count far beyond what the section holds is not followed.
    EXPECT_LE(list[3].Steps.size(), 2u);
    // The step that does exist must survive the limit on the count; at() throws instead of reading
    // out of bounds should the list be empty.
    EXPECT_EQ("11", list[3].Steps.at(0).ToothPositions);
}

TEST_F(ImageSequencesTest, SavingWritesOnlySetKeysAndErasesRenamedAndRemovedSections)
{
    const std::string file = folder_.WriteFile("ImageSeq.ini",
                                               "[A]\nNumberOf=1\nToothPos1=11\nSound1=old.wav\n"
                                               "[Gone]\nNumberOf=1\nToothPos1=21\n"
                                               "[C]\nNumberOf=0\n");
    TImageSeqList list;
    {
        TMemIniFile ini(file);
        LoadImageSequences(ini, list);
    }
    ASSERT_EQ(3u, list.size());
    // The edits rely on their order: index 0 is changed first, then the erase at index 1 drops
    // "Gone" and moves "C" up behind "B".
    list[0].Name = "B";
    list[0].Steps[0].Sound.clear();
    // A wholly blank step in the middle must keep its number, so it is still written as
    // "ToothPos2=" and PAN stays step 3.
    list[0].Steps.push_back({"", "", ""});
    list[0].Steps.push_back({"PAN", "pan.wav", "one line"});
    list[0].SoundAfter = "after.wav";
    list.erase(list.begin() + 1);
    {
        TMemIniFile ini(file);
        SaveImageSequences(ini, list);
        // TMemIniFile keeps changes in memory, so without UpdateFile the Python script would read
        // the old file.
        ini.UpdateFile();
    }
    // Setting optionxform to str keeps the case of the keys, which configparser would otherwise
    // turn to lower case, and interpolation=None leaves percent signs alone. The parser is strict
    // by default, so a section or key written twice raises an error and fails the exit code check.
    const char* script = R"(
import configparser, sys
cp = configparser.ConfigParser(interpolation=None)
cp.optionxform = str
cp.read(sys.argv[1])
for section in cp.sections():
    print(section, " ".join(k + "=" + v for k, v in cp[section].items()))
)";
    const auto python = testing_support::RunToolCapture({"python3", "-c", script, file});
    ASSERT_EQ(0, python.ExitCode) << python.Output;
    // "A" became "B" with the same steps; "Gone" is no more; empty keys are not written except
    // the positions of a step; the sections follow the list.
    EXPECT_EQ("B SoundAfter=after.wav NumberOf=3 ToothPos1=11 ToothPos2= ToothPos3=PAN Sound3=pan.wav Notes3=one line\n"
              "C NumberOf=0\n",
              python.Output);

    TMemIniFile ini(file);
    TImageSeqList back;
    LoadImageSequences(ini, back);
    ASSERT_EQ(2u, back.size());
    EXPECT_EQ("B", back[0].Name);
    EXPECT_EQ("C", back[1].Name);
    ASSERT_EQ(3u, back[0].Steps.size());
    EXPECT_EQ("pan.wav", back[0].Steps[2].Sound);
}

// What the runner made the form do, in order.
class RunnerTest : public ::testing::Test {
protected:
    // All five callbacks append to one log, so a test checks the order between sounds, steps,
    // X-rays and counters as well as their content.
    void SetUp() override
    {
        runner.PlaySound = [this](const std::string& File) { log.push_back("sound " + File); };
        runner.ShowStep = [this](const timageseqitem& Step) { log.push_back("step " + Step.ToothPositions); };
        runner.ClearStep = [this] { log.push_back("clear"); };
        runner.Xray = [this](uint8_t Mode) { log.push_back("xray " + std::to_string(Mode)); };
        runner.ShowCounter = [this](const std::string& Counter, bool Back, bool On) {
            // The two marks show Back and On: "->" means only forward is possible, as on step 1 of
            // 3, "<>" both ways, and "--" neither.
            log.push_back("counter '" + Counter + "' " + (Back ? "<" : "-") + (On ? ">" : "-"));
        };
    }
    timageseq three{"Three", "before.wav", "after.wav", {{"18", "s1.wav", ""}, {"17", "", ""}, {"PAN", "s3.wav", ""}}};
    TImageSeqList single{timageseq{"One", "", "", {{"11", "", ""}}}};
    // This reference points into single, so single has to be declared before it and must not be
    // resized.
    TImageSeqList::value_type& one = single[0];
    TImageSequenceRunner runner;
    std::vector<std::string> log;
};

TEST_F(RunnerTest, AThreeStepSequenceWithAcquisition)
{
    runner.StartSequence(&three, true);
    runner.NextSequenceStep(true);
    runner.NextSequenceStep(true);
    // StartSequence already shows step 1, so two calls reach step 3 and this third one runs past
    // the end, which plays the closing sound and clears the form.
    runner.NextSequenceStep(true);
    // Step 17 has no sound, but PlaySound is still called with an empty name. The X-ray mode
    // depends on the step: 3 for 18 and 17, 0 for PAN.
    const std::vector<std::string> expected = {
        "sound before.wav", "step 18", "sound s1.wav", "xray 3", "counter '1/3' ->",
        "step 17", "sound ", "xray 3", "counter '2/3' <>",
        "step PAN", "sound s3.wav", "xray 0", "counter '3/3' <-",
        "sound after.wav", "clear", "counter '' --",
    };
    EXPECT_EQ(expected, log);
    EXPECT_EQ(nullptr, runner.Current());
}

TEST_F(RunnerTest, SteppingBackAndWithoutAcquisition)
{
    runner.StartSequence(&three, false);
    runner.NextSequenceStep(false);
    // Clearing the log drops the entries of the start and the first advance, so the next
    // comparison sees the step back alone.
    log.clear();
    runner.PreviousSequenceStep();
    EXPECT_EQ((std::vector<std::string>{"step 18", "sound s1.wav", "counter '1/3' ->"}), log);
    log.clear();
    // Before the first step the sequence ends.
    runner.PreviousSequenceStep();
    // Leaving by the front does not play after.wav, unlike running past the last step.
    EXPECT_EQ((std::vector<std::string>{"clear", "counter '' --"}), log);
    EXPECT_EQ(nullptr, runner.Current());
    log.clear();
    // Without a sequence the next step ends nothing and plays nothing.
    runner.NextSequenceStep(true);
    EXPECT_EQ((std::vector<std::string>{"clear", "counter '' --"}), log);
}

TEST_F(RunnerTest, OnlyASequenceOfSeveralStepsIsReportedToModules)
{
    // The strings start non-empty so that the check below proves a refused call empties name
    // instead of leaving it untouched.
    std::string name = "x", steps = "y";
    EXPECT_FALSE(runner.GetImageSequence(name, steps));
    EXPECT_EQ("", name);
    // A sequence is running here, but with a single step the answer is still false.
    runner.StartSequence(&one, false);
    EXPECT_FALSE(runner.GetImageSequence(name, steps));
    runner.StartSequence(&three, false);
    EXPECT_TRUE(runner.GetImageSequence(name, steps));
    EXPECT_EQ("Three", name);
    // The positions of the steps are joined with commas in step order, without spaces.
    EXPECT_EQ("18,17,PAN", steps);
}

}  // namespace
}  // namespace orbenta
