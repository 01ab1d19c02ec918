// The vendor's bridge to the Romexis program, "PmBridge": starts Romexis, selects, inserts or
// updates a patient there and brings its window up. Loaded only from the installation's vendor
// folder lib/orbenta/vendor/pmbridge/, never from a folder a setting names; "DxExit" is called
// before the library is unloaded. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/loader/VendorLibrary.h"

namespace orbenta::CtPlugin {

inline constexpr const char* PmBridgeSdkFolder = "pmbridge";
inline constexpr const char* PmBridgeFile = "PmBridge.so";
// The status the selection answers for a patient Romexis does not know.
inline constexpr int32_t PmBridgePatientNotFound = 3;

// The text of a bridge status ("Romexis: ..."); "Romexis: Unknown error: <n>" for others.
std::string PmBridgeStatusText(int32_t Status);
// Raises the status text unless Status is 0.
void CheckPmBridgeStatus(int32_t Status);

class TPmBridge {
public:
    TPmBridge();
    ~TPmBridge();
    TPmBridge(const TPmBridge&) = delete;
    TPmBridge& operator=(const TPmBridge&) = delete;

    // The path the bridge is loaded from.
    std::string Path() const { return library_.Path(); }
    bool IsInstalled() const { return library_.IsInstalled(); }
    bool IsLoaded() const { return library_.IsLoaded(); }
    // Loads the bridge and binds its seven entries. A library that does not load gives false with
    // Problem(); one that lacks an entry (even "DxGetDBStatus", never called) is unloaded and
    // raises "<path> is missing entry points.".
    bool Load();
    const std::string& Problem() const { return library_.Problem(); }
    // "DxExit", then unloads; nothing when not loaded.
    void Unload();

    int32_t Start();
    int32_t SelectPatient(const std::string& PatientId);
    // BirthDate as "yyyyMMdd".
    int32_t InsertPatient(const std::string& PatientId, const std::string& LastName, const std::string& FirstName,
                          const std::string& BirthDate);
    int32_t UpdatePatient(const std::string& PatientId, const std::string& LastName, const std::string& FirstName,
                          const std::string& BirthDate);
    void SetWindowPlacement(int32_t Placement);

private:
    using TStart = int32_t (*)();
    using TSelectPatient = int16_t (*)(const char*, char*);
    using TPatientData = int16_t (*)(const char*, const char*, const char*, const char*, int32_t);
    using TSetWindowPlacement = int32_t (*)(int32_t);
    using TGetDbStatus = int32_t (*)();
    using TExit = int32_t (*)();

    TVendorLibrary library_;
    TStart start_ = nullptr;
    TSelectPatient selectPatient_ = nullptr;
    TPatientData insertPatient_ = nullptr;
    TPatientData updatePatient_ = nullptr;
    TSetWindowPlacement setWindowPlacement_ = nullptr;
    TGetDbStatus getDbStatus_ = nullptr;
    TExit exit_ = nullptr;
};

}  // namespace orbenta::CtPlugin
