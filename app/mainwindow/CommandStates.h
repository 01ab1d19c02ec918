// Which commands of the main window are enabled, visible or checked, as a pure function of a few
// facts (database open, clinic current, patients may be opened, patient open, image window active,
// status page shown), the settings the rules read, and the functions the user's role allows. The
// window gathers the facts, asks for the states of the change kinds it knows about and applies them
// to its actions and controls by object name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace orbenta {

// What changed; callers pass any combination.
enum TChangeKind : uint8_t {
    ckDatabase = 1,
    ckClinic = 2,
    ckPatient = 4,
    ckImage = 8,
    ckCt = 16,
    ckRoles = 32,
};
using TChangeKinds = uint8_t;
inline constexpr TChangeKinds ckAll = 63;

// The view modes whose pages have no image window of their own (X-ray and colour status pages,
// the acquisition page).
bool IsStatusPage(int32_t ViewMode);

struct TCommandFacts {
    bool DatabaseOpen = false;       // D
    bool ClinicCurrent = false;      // C
    bool MayOpenPatients = false;    // P
    bool PatientOpen = false;        // Q
    bool ImageWindowActive = false;  // W
    bool StatusPage = false;         // M
    // The core's patient-access check, and the practice program's grant of full access (logged).
    bool AccessAllowed = false;
    bool FullAccess = false;
    // R(n), asked without telling the user on refusal. Empty: every function is allowed.
    std::function<bool(int32_t)> Allowed;

    // Program settings the rules read.
    bool EnableRecentPatients = false;
    bool EnableDeletePhotos = false;
    bool AutoImportEnabled = false;
    bool PatReplicationClient = false;
    // The global data exists and WaitingRoomInterface is not 0.
    bool WaitingRoom = false;
    // Storage: the connected backend keeps no settings of its own (the ini-file settings then
    // apply), and it offers every replication interface (true while not connected).
    bool IniFileSettingsApply = false;
    bool ReplicationBackend = true;

    bool ImageAreaProfilesChecked = false;
    // The open patient has primary teeth.
    bool PrimaryDentition = false;
    // Whether the active image window shows a colour image; none without an active window.
    std::optional<bool> ActiveImageColour;
};

// The facts D, C, P, Q, W and M from the core's stage, the current clinic's ID (none: no clinic),
// the core's patient-access check, the open patient's ID (none: no patient), whether an image
// window with an original image is active and the view mode. The stage that lets go of the
// database (14) counts as closed.
struct TFactSources {
    uint8_t Stage = 0;
    std::optional<int32_t> ClinicID;
    bool AccessAllowed = false;
    std::optional<std::string> PatientID;
    bool ImageWindowActive = false;
    int32_t ViewMode = 0;
};
void EvaluateFacts(const TFactSources& Sources, TCommandFacts& Facts);

// A command's states; what a rule leaves alone stays none.
struct TCommandState {
    std::optional<bool> Enabled;
    std::optional<bool> Visible;
    std::optional<bool> Checked;
};

struct TCommandStates {
    // By component name. A name set by two rules holds what the later one gave.
    std::map<std::string, TCommandState> States;
    // Lines for the general log.
    std::vector<std::string> LogLines;

    // The state of a name, or none when no rule set it.
    const TCommandState* Find(const std::string& Name) const;
};

// The states of every command whose rule block meets Kinds.
TCommandStates UpdateCommandStates(TChangeKinds Kinds, const TCommandFacts& Facts);

// Applies the states to the actions and the widgets (menus aside: their actions stand for them)
// below Root with each name; a property is only written when it differs. Names without a component
// are skipped.
void ApplyCommandStates(QObject& Root, const TCommandStates& States);

}  // namespace orbenta
