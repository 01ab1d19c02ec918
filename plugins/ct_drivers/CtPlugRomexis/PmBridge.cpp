/*
 * Wraps the C functions of the vendor's library in methods. Load binds the functions to pointers,
 * the calls in between go straight through those pointers, and Unload lets Romexis exit before it
 * drops the library. The patient calls and Start return the bridge's status unjudged;
 * CheckPmBridgeStatus turns one other than 0 into an exception.
 */
#include "plugins/ct_drivers/CtPlugRomexis/PmBridge.h"

#include <array>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta::CtPlugin {

std::string PmBridgeStatusText(int32_t Status)
{
    // Indexed by the status itself, so the empty text at 0 only keeps the places right: 3 gives
    // the patient not found, while 0, 12 or -1 fall through to the unknown error with their
    // number.
    static const char* const texts[] = {
        "",
        "Romexis: Dimaxis has not been successfully started",
        "Romexis: Dimaxis has not been able to login to DB",
        "Romexis: Specified patient not found in the DB",
        "Romexis: Failed to insert the patient. Dubl.prim. key?",
        "Romexis: Failed to update the patient",
        "Romexis: Failed to delete the patient",
        "Romexis: Can't delete the patient because [s]he has images in the database",
        "Romexis: Dimaxis has not yet done login to DB (slow LAN may be reason for this)",
        "Romexis: Dimaxis is busy; can't exit",
    };
    if (Status >= 1 && Status <= 9) return texts[Status];
    return Format("Romexis: Unknown error: %d", Status);
}

void CheckPmBridgeStatus(int32_t Status)
{
    if (Status != 0) throw Exception(PmBridgeStatusText(Status));
}

TPmBridge::TPmBridge() : library_(PmBridgeSdkFolder, PmBridgeFile) {}

TPmBridge::~TPmBridge() { Unload(); }

bool TPmBridge::Load()
{
    // A second call must not bind again; the pointers are still good.
    if (library_.IsLoaded()) return true;
    // Targets and names belong together by position. The casts hide the types, so a swapped pair
    // would compile and call a function with the wrong arguments.
    void** targets[] = {reinterpret_cast<void**>(&start_),         reinterpret_cast<void**>(&selectPatient_),
                        reinterpret_cast<void**>(&insertPatient_), reinterpret_cast<void**>(&updatePatient_),
                        reinterpret_cast<void**>(&setWindowPlacement_), reinterpret_cast<void**>(&getDbStatus_),
                        reinterpret_cast<void**>(&exit_)};
    const char* names[] = {"DxStart", "DxSelectPatient", "DxInsertPatient", "DxUpdatePatient", "DxSetWindowPlacement",
                           "DxGetDBStatus", "DxExit"};
    // Bound as optional, so that a library lacking one is told from one that does not load.
    std::vector<TVendorLibrary::TEntry> entries;
    for (size_t i = 0; i < std::size(names); ++i) entries.push_back({names[i], targets[i], false});
    if (!library_.Load(entries)) return false;
    for (void** target : targets)
        if (*target == nullptr) {
            // Cleared before the library goes, so that no pointer is left into unloaded code.
            // "DxExit" is not called here, as it may be the very entry that is missing.
            for (void** bound : targets) *bound = nullptr;
            library_.Unload();
            throw Exception(library_.Path() + " is missing entry points.");
        }
    return true;
}

void TPmBridge::Unload()
{
    // Without a loaded library exit_ is null; this also makes a second Unload, or the destructor
    // after one, harmless.
    if (!library_.IsLoaded()) return;
    // Must run while the library is still loaded, since its code lies there.
    exit_();
    library_.Unload();
    start_ = nullptr;
    selectPatient_ = nullptr;
    insertPatient_ = updatePatient_ = nullptr;
    setWindowPlacement_ = nullptr;
    getDbStatus_ = nullptr;
    exit_ = nullptr;
}

// Needs a Load that returned true, as do the calls below: until then, and again after Unload, the
// pointers are null.
int32_t TPmBridge::Start() { return start_(); }

int32_t TPmBridge::SelectPatient(const std::string& PatientId)
{
    // The bridge may write into it; what it writes is not used.
    std::array<char, 256> answer{};
    // The bridge answers in 16 bits, widened here to the 32 that the status functions take.
    return selectPatient_(PatientId.c_str(), answer.data());
}

int32_t TPmBridge::InsertPatient(const std::string& PatientId, const std::string& LastName, const std::string& FirstName,
                                 const std::string& BirthDate)
{
    return insertPatient_(PatientId.c_str(), LastName.c_str(), FirstName.c_str(), BirthDate.c_str(), 0);
}

int32_t TPmBridge::UpdatePatient(const std::string& PatientId, const std::string& LastName, const std::string& FirstName,
                                 const std::string& BirthDate)
{
    return updatePatient_(PatientId.c_str(), LastName.c_str(), FirstName.c_str(), BirthDate.c_str(), 0);
}

void TPmBridge::SetWindowPlacement(int32_t Placement) { setWindowPlacement_(Placement); }

}  // namespace orbenta::CtPlugin
