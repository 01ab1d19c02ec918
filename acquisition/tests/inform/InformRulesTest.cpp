// The input form's decisions without a window: the acquire-state display table, the close
// question, the X-ray command's gate and the caption.
#include <gtest/gtest.h>

#include "acquisition/inform/InformRules.h"

namespace orbenta {
namespace {

// Rows above 127 prove the mask: 131 & 127 = 3 gives the expose line, and 129 & 127 = 1 gives the
// Prepare line with its hourglass. States 4 and 11 expect an empty log line and are not idle,
// while 12 and 127 count as idle just like 0.
TEST(InformRulesTest, AcquireStatesShowAsTheTableSaysWithTheStateMaskedBy127)
{
    const std::string idle = "InputForm: do SetAcquireState(as_idle)";
    const std::string expose = "InputForm: do SetAcquireState(as_expose)";
    const struct {
        uint8_t State;
        std::string Line;
        bool HourGlass, Idle;
    } cases[] = {
        {0, idle, false, true},
        {1, "InputForm: do SetAcquireState(as_Prepare)", true, false},
        {2, "InputForm: do SetAcquireState(as_Prepared)", false, false},
        {3, expose, false, false},
        {7, expose, false, false},
        {10, "InputForm: do SetAcquireState(as_waitforready)", false, false},
        {4, "", false, false},
        {11, "", false, false},
        {12, idle, false, true},
        {127, idle, false, true},
        {140, idle, false, true},  // 140 & 127 = 12
        {131, expose, false, false},
        {129, "InputForm: do SetAcquireState(as_Prepare)", true, false},
    };
    for (const auto& c : cases) {
        // The cast makes the trace print a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(int(c.State));
        // With last state 0 and no sound capability, ExposureSound has to stay false for the whole
        // table; the next test covers the sound itself.
        const TAcquireStateLook look = AcquireStateLook(c.State, 0, false);
        EXPECT_EQ(c.Line, look.LogLine);
        EXPECT_EQ(c.HourGlass, look.HourGlass);
        EXPECT_EQ(c.Idle, look.Idle);
        EXPECT_FALSE(look.ExposureSound);
    }
}

// With the capability set, entering 3, 7 or 10 sounds unless the last state was 3. So 3 -> 7 is
// silent but 7 -> 10 sounds again, because a last state of 7 does not suppress it. In the last row
// 140 & 127 = 12, an idle state, so nothing sounds.
TEST(InformRulesTest, TheExposureSoundIsNotRepeatedWhileTheLastStateWas3)
{
    const struct {
        uint8_t Last, State;
        bool Capability, Sound;
    } cases[] = {
        {0, 3, true, true},   {3, 7, true, false},  {3, 10, true, false}, {7, 10, true, true},
        {2, 7, true, true},   {0, 3, false, false}, {3, 3, true, false},  {0, 2, true, false},
        {0, 140, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Last) + " -> " + std::to_string(c.State));
        EXPECT_EQ(c.Sound, AcquireStateLook(c.State, c.Last, c.Capability).ExposureSound);
    }
}

TEST(InformRulesTest, CloseQuestionDependsOnTheListAndTheShownImage)
{
    EXPECT_EQ(TCloseQuestion::None, CloseQuestionOf(0, false));
    EXPECT_EQ(TCloseQuestion::UnsavedImage, CloseQuestionOf(0, true));
    EXPECT_EQ(TCloseQuestion::UnsavedImages, CloseQuestionOf(2, false));
    // A list that is not empty outranks the shown image: even one entry asks the plural question.
    EXPECT_EQ(TCloseQuestion::UnsavedImages, CloseQuestionOf(1, true));
}

// The rows also fix the precedence: with a changed session and a disabled command both true, the
// session refusal wins. A missing module gives Nothing rather than a refusal. Start mode 3 gives
// Nothing for "MxProbe" but Start for "Remote Xray", so the name matters there.
TEST(InformRulesTest, XrayCommandStartsOnlyWhenNothingRefusesIt)
{
    using G = TXrayCommandGate;
    const struct {
        bool Session, Disabled, Module;
        uint8_t StartMode;
        const char* Name;
        G Gate;
    } cases[] = {
        {true, true, true, 0, "MxProbe", G::RefuseSessionChanged},
        {false, true, true, 0, "MxProbe", G::RefuseDisabled},
        {false, false, false, 0, "", G::Nothing},
        {false, false, true, 0, "MxProbe", G::Start},
        {false, false, true, 2, "MxProbe", G::Start},
        {false, false, true, 3, "MxProbe", G::Nothing},
        {false, false, true, 3, "Remote Xray", G::Start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.StartMode));
        EXPECT_EQ(c.Gate, XrayCommandGateOf(c.Session, c.Disabled, c.Module, c.StartMode, c.Name));
    }
}

TEST(InformRulesTest, CaptionNamesSimulationConfigurationAndPatient)
{
    // The same facts are changed step by step below, so each caption builds on the earlier
    // settings. "Sensor" is given from the start but shows only once HasModule is set.
    TInformCaptionFacts facts{"Image input", false, false, false, "Sensor", "Berg, Anna"};
    EXPECT_EQ("Image input - Berg, Anna", InformCaption(facts));
    facts.SimulateOption = true;
    EXPECT_EQ("Image input (SIMULATION NOT SUPPORTED) - Berg, Anna", InformCaption(facts));
    // SimulateOption is still true here; the active simulation replaces the NOT SUPPORTED text
    // instead of adding to it.
    facts.SimulationActive = true;
    facts.HasModule = true;
    EXPECT_EQ("Image input (SIMULATION) [Sensor] - Berg, Anna", InformCaption(facts));
}

}  // namespace
}  // namespace orbenta
