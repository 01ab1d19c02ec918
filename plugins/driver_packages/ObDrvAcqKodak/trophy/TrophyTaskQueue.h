// The vendor's reconstruction task queue (TaskQueue.so in the installation's vendor folder
// "trophy"): the 3D units' raw data is queued there and the job polled. Main thread only; once
// loaded the library stays loaded for the life of the driver.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "acquisition/loader/VendorLibrary.h"

namespace orbenta::ObDrvAcqKodak {

inline constexpr const char* TrophySdkFolder = "trophy";
inline constexpr const char* TrophyTaskQueueFile = "TaskQueue.so";

// major * 100000 + (minor mod 100) * 1000 + (patch mod 100).
constexpr int32_t EncodeTaskQueueVersion(int32_t Major, int32_t Minor, int32_t Patch)
{
    return Major * 100000 + (Minor % 100) * 1000 + Patch % 100;
}
// From this protocol on, TaskQueueAddReconstruction answers the new task's id itself.
inline constexpr int32_t TaskQueueReturnsTaskId = EncodeTaskQueueVersion(2, 4, 5);

// "Task Queue is down", "No video card supporting cuda found", "Unknown task code <n>".
std::string TaskCodeText(int32_t Code);

class TTrophyTaskQueueDriver {
public:
    TTrophyTaskQueueDriver();
    ~TTrophyTaskQueueDriver();
    TTrophyTaskQueueDriver(const TTrophyTaskQueueDriver&) = delete;
    TTrophyTaskQueueDriver& operator=(const TTrophyTaskQueueDriver&) = delete;

    // Whether the library loads at all (probed and released again unless it is loaded already).
    bool CanLoad();
    // Loads and binds the library; a problem is shown once per attempt and answered false.
    bool Load();
    void Unload();
    // Load, raising Exception "Task Queue library not loaded" when that fails.
    void EnsureLoaded();
    bool IsLoaded() const { return library_.IsLoaded(); }

    // 0 = available, else a code for TaskCodeText.
    int32_t TaskQueueIsAvailable();
    bool TaskQueueSuspend();
    bool TaskQueueResume();
    std::string TaskQueueAddReconstruction(const std::string& OutputFolder, const std::string& InputFolder);
    bool TaskQueueIsValidTaskId(const std::string& TaskId);
    std::string TaskQueueGetLastTaskId();
    // Fraction done, 0 to 1.
    double TaskQueueGetTaskProgress(const std::string& TaskId);
    // Below 0 an error, 0 running, 1 finished.
    int32_t TaskQueueGetTaskStatus(const std::string& TaskId);
    // Output folders separated by ";".
    std::string TaskQueueGetOutputPath(const std::string& TaskId);

    // As the library answered at load time; 0 when it does not tell.
    int32_t ProtocolVersion() const { return version_; }
    int32_t Major() const { return version_ / 100000; }
    int32_t Minor() const { return (version_ / 1000) % 100; }
    int32_t Patch() const { return version_ % 100; }

private:
    struct TEntries;
    TVendorLibrary library_;
    std::unique_ptr<TEntries> entries_;
    int32_t version_ = 0;
};

// The one task queue of the package: made on first use, freed with the package.
TTrophyTaskQueueDriver& SharedTrophyTaskQueue();
void FreeSharedTrophyTaskQueue();

}  // namespace orbenta::ObDrvAcqKodak
