// The order in which the main program brings its long-lived services up and takes them down.
//
// The machine keeps the current stage and walks it: StageUp climbs one step at a time towards a
// requested stage and stops at the first step that fails; StageDown walks back, undoing what each
// stage opened. Every change of the stage is announced to Changed with the old stage, after the
// new one is stored, so a listener may itself request a stage (a nested climb runs to its end
// inside the notification; the outer walk then goes on from whatever stage is current).
//
// The steps are the owner's: Climb(from) brings up the stage above `from` and answers whether it
// succeeded (a failing step has reported its own error); Undo(from) takes down stage `from` and
// never fails. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace orbenta {

// The stages. 11 and 13 are never entered by the core: they are values the main window reacts to.
// 14 lasts for the one undo step between 8 and 7, so that users of the database let go of it
// before the connection closes.
inline constexpr uint8_t StageNothing = 0;
inline constexpr uint8_t StageSession = 1;
inline constexpr uint8_t StageLanguage = 2;
inline constexpr uint8_t StageLocalSettings = 3;
inline constexpr uint8_t StageDriverManager = 4;
inline constexpr uint8_t StageDbReady = 5;
inline constexpr uint8_t StageDbConfigured = 6;
inline constexpr uint8_t StageDbAccepted = 7;
inline constexpr uint8_t StageDbOpen = 8;
inline constexpr uint8_t StageRolesAndLocation = 9;
inline constexpr uint8_t StageClinic = 10;
inline constexpr uint8_t StagePatient = 12;
inline constexpr uint8_t StageDbClosing = 14;

// The stage a successful climb out of Stage enters (0 to 10; 10 goes to 12); none above.
std::optional<uint8_t> StageAbove(uint8_t Stage);
// The stage the undo of Stage enters (12, 10, 9, 8 -> 14, 14 -> 7, 7 ... 1); none for 0, 11, 13.
std::optional<uint8_t> StageBelow(uint8_t Stage);

class TCoreStageMachine {
public:
    std::function<bool(uint8_t From)> Climb;
    std::function<void(uint8_t From)> Undo;
    std::function<void(uint8_t OldStage)> Changed;

    uint8_t Stage() const { return stage_; }

    // Climbs while the current stage (read afresh before every step) is below Target.
    void StageUp(uint8_t Target);
    // Walks down while the current stage is above Target; a stage without an undo entry ends the
    // walk where it stands. Returns the stage reached.
    uint8_t StageDown(uint8_t Target);

private:
    void SetStage(uint8_t Stage);

    uint8_t stage_ = StageNothing;
};

}  // namespace orbenta
