// The stage machine: the order of the climb and of the undo walk, the notifications, a failing
// step and a climb requested from inside a notification.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/core/CoreStages.h"

namespace orbenta {
namespace {

// Wires the three callbacks of a stage machine to lists. The lambdas hold the address of this
// object, so it must not be copied or moved.
struct TRecordingMachine {
    TCoreStageMachine Machine;
    std::vector<int> Climbs, Undos, OldStages, NewStages;
    std::set<uint8_t> Failing;

    TRecordingMachine()
    {
        Machine.Climb = [this](uint8_t from) {
            // Recorded before the answer, so a failing step appears in Climbs although no
            // notification follows it.
            Climbs.push_back(from);
            return !Failing.count(from);
        };
        Machine.Undo = [this](uint8_t from) { Undos.push_back(from); };
        Machine.Changed = [this](uint8_t old) {
            OldStages.push_back(old);
            // The stage has already changed when the notification arrives, so this is the new one.
            NewStages.push_back(Machine.Stage());
        };
    }
    void Clear() { Climbs.clear(), Undos.clear(), OldStages.clear(), NewStages.clear(); }
};

using V = std::vector<int>;

// Eleven steps lead from 0 to 12, because the step from 10 goes straight to 12.
TEST(CoreStagesTest, ClimbsOneStepPerStageAndSkipsEleven)
{
    TRecordingMachine m;
    m.Machine.StageUp(StagePatient);
    EXPECT_EQ(StagePatient, m.Machine.Stage());
    EXPECT_EQ((V{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), m.Climbs);
    EXPECT_EQ((V{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), m.OldStages);
    EXPECT_EQ((V{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}), m.NewStages);
}

// StageUp never goes down: asking for 2 while at 5 leaves 5 standing and calls nothing.
TEST(CoreStagesTest, AStageAtOrBelowTheCurrentOneChangesNothing)
{
    TRecordingMachine m;
    m.Machine.StageUp(5);
    m.Clear();
    m.Machine.StageUp(5);
    m.Machine.StageUp(2);
    EXPECT_EQ(5, m.Machine.Stage());
    EXPECT_TRUE(m.Climbs.empty());
    EXPECT_TRUE(m.OldStages.empty());
}

TEST(CoreStagesTest, TheWalkDownPassesFourteenBetweenEightAndSeven)
{
    TRecordingMachine m;
    m.Machine.StageUp(StageRolesAndLocation);
    m.Clear();
    EXPECT_EQ(6, m.Machine.StageDown(6));
    EXPECT_EQ((V{9, 8, 14, 7}), m.Undos);
    EXPECT_EQ((V{9, 8, 14, 7}), m.OldStages);
    EXPECT_EQ((V{8, 14, 7, 6}), m.NewStages);

    m.Clear();
    m.Machine.StageUp(StagePatient);
    m.Clear();
    EXPECT_EQ(0, m.Machine.StageDown(0));
    // From 12 the walk goes directly to 10, as 11 is skipped downwards too.
    EXPECT_EQ((V{12, 10, 9, 8, 14, 7, 6, 5, 4, 3, 2, 1}), m.Undos);
}

TEST(CoreStagesTest, AFailingStepStopsTheClimbAndIsTriedAgainLater)
{
    TRecordingMachine m;
    m.Failing = {StageLanguage};
    m.Machine.StageUp(StageDbReady);
    // The machine stays at the stage whose step failed, here 2. The next request starts with that
    // step again, not from the beginning.
    EXPECT_EQ(StageLanguage, m.Machine.Stage());
    EXPECT_EQ((V{0, 1, 2}), m.Climbs);
    EXPECT_EQ((V{0, 1}), m.OldStages);  // the failed step announced nothing

    m.Failing.clear();
    m.Clear();
    m.Machine.StageUp(StageDbReady);
    EXPECT_EQ(StageDbReady, m.Machine.Stage());
    EXPECT_EQ((V{2, 3, 4}), m.Climbs);
}

TEST(CoreStagesTest, ANotificationMayClimbFurtherAndTheOuterClimbStops)
{
    TRecordingMachine m;
    // Replaces the recorder's own callback, so NewStages is not filled in this test.
    m.Machine.Changed = [&](uint8_t old) {
        m.OldStages.push_back(old);
        // The main window's reaction to "database open": the start-up clinic choice asks for 9.
        if (m.Machine.Stage() == StageDbOpen) m.Machine.StageUp(StageRolesAndLocation);
    };
    m.Machine.StageUp(StageDbAccepted);
    m.Clear();
    m.Machine.StageUp(StageDbOpen);
    EXPECT_EQ(StageRolesAndLocation, m.Machine.Stage());
    // Step 7 reaches 8, and its notification climbs step 8 to 9. Back in the outer climb, the
    // target 8 is already passed, so step 8 is not run a second time.
    EXPECT_EQ((V{7, 8}), m.Climbs);
    EXPECT_EQ((V{7, 8}), m.OldStages);
}

TEST(CoreStagesTest, StagesWithoutUndoEndTheWalk)
{
    for (uint8_t stage : {uint8_t{0}, uint8_t{11}, uint8_t{13}, uint8_t{15}}) {
        SCOPED_TRACE(int(stage));
        EXPECT_FALSE(StageBelow(stage).has_value());
    }
    // 12 is the top of the climb, and 14 is met only on the way down, so neither has a stage above
    // it.
    EXPECT_FALSE(StageAbove(StagePatient).has_value());
    EXPECT_FALSE(StageAbove(StageDbClosing).has_value());
}

}  // namespace
}  // namespace orbenta
