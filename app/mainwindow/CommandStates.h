// Which commands of the main window are enabled, visible or checked, as a pure function of a few
// facts (database open, clinic current, patients may be opened, patient open, image window active,
// status page shown), the settings the rules read, and the functions the user's role allows. The
// window gathers the facts, asks for the states of the change kinds it knows about and applies them
// to its actions and controls by object name.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

class QAction;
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
    // The role manager checks roles; while it does not, no role can be chosen or left.
    bool RolesChecking = false;

    // Program settings the rules read.
    bool EnableRecentPatients = false;
    bool EnableDeletePhotos = false;
    bool AutoImportEnabled = false;
    bool HasImageDeviceManager = false;  // the window keeps its image-device manager
    bool PatReplicationClient = false;
    // The global data exists and WaitingRoomInterface is not 0.
    bool WaitingRoom = false;
    // Storage: the connected backend offers every replication interface (true while not
    // connected).
    bool ReplicationBackend = true;

    bool ImageAreaProfilesChecked = false;
    // The print-from-profile window is open: its profile button stays disabled meanwhile.
    bool PrintFromProfileOpen = false;
    // The open patient has primary teeth.
    bool PrimaryDentition = false;
    // Whether the active image window shows a colour image; none without an active window.
    std::optional<bool> ActiveImageColour;

    // The delete commands: the view mode, whether the file-database page has a file entry
    // selected, the creation time of the image selected in the active photo list (none without
    // one), and R(n) for an image of that time.
    int32_t ViewMode = 0;
    bool FileEntrySelected = false;
    std::optional<TDateTime> SelectedImageCreated;
    std::function<bool(int32_t, TDateTime)> AllowedForDate;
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
    // The acquisition manager's buttons on the acquisition tool bar; none: left alone.
    std::optional<bool> AcquisitionButtons;
    // The open patient's status marks in the patient-status menus are to be set again.
    bool PatientStatusMarks = false;
    // The CT page is to recompute its own commands' states.
    bool CtPageStates = false;

    // The state of a name, or none when no rule set it.
    const TCommandState* Find(const std::string& Name) const;
};

// The states of every command whose rule block meets Kinds.
TCommandStates UpdateCommandStates(TChangeKinds Kinds, const TCommandFacts& Facts);

// Whether the delete commands (FlbDeleteItem, DeleteBtn, DeleteItem) may run: a patient is open
// and deleting photos is enabled; on the file-database page a file entry is selected, elsewhere an
// image is selected that the role may delete (any image, or one of its creation time).
bool DeleteCommandsEnabled(const TCommandFacts& Facts);

// The window counts as wide when it is maximised on a screen wider than 690 pixels, or when it is
// not maximised and its normal-mode placement is wider than that.
bool IsWideWindow(bool Maximized, int32_t ScreenWidth, int32_t NormalPlacementWidth);
// What a narrow window hides: the paint, delete, video and scanner buttons, and the automatic
// import button (shown only when wide and enabled by the setting).
TCommandStates WidthRuleStates(bool Wide, bool AutoImportEnabled);

// The image indexes of the patient-status menu's seven sub-items (none, then the statuses 300,
// 350, 400, 500, 600 and 700): sub-item k gets Base + 2k, plus 1 for the patient's own status;
// the first gets Base, plus 1 when the status is none of the six.
std::array<int32_t, 7> PatientStatusImageIndexes(int32_t Base, int32_t Status);
// Marks the patient's status in the sub-items of Item (left alone without sub-items): the sub-item
// with the odd image index is checked, the others not.
void SetPatientStatusImages(QAction& Item, int32_t Base, int32_t Status);

// Applies the states to the actions and the widgets (menus aside: their actions stand for them)
// below Root with each name; a property is only written when it differs. Names without a component
// are skipped. The acquisition manager's buttons are those on AcquisitionToolBar from its second
// position up to VideoBtn or the first entry that is no tool button.
void ApplyCommandStates(QObject& Root, const TCommandStates& States);

}  // namespace orbenta
