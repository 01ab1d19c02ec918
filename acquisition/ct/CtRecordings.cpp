/*
 * Creates the host's recordings for the drivers and keeps them in the order they were added,
 * handing them out as counted pointers.
 */
#include "acquisition/ct/CtRecordings.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

std::string TCtRecording::GetFolder()
{
    std::string folder;
    driver_->GetRecordingFolder(this, folder);
    return folder;
}

int32_t TCtRecordings::Add(ICtDriver* Driver, const std::string& PatientKey, IntfPtr<ICtRecording>& Recording)
{
    // The caller and the list share the one new object.
    Recording = IntfPtr<ICtRecording>(static_cast<ICtRecording*>(new TCtRecording(Driver, PatientKey)));
    items_.push_back(Recording);
    return static_cast<int32_t>(items_.size()) - 1;
}

// Gives the index the recording had, or -1 when it is not listed. Later entries move up: after
// removing index 1 of three, the former index 2 is 1.
int32_t TCtRecordings::Remove(ICtRecording* Recording)
{
    const auto at = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item.get() == Recording; });
    if (at == items_.end()) return -1;
    const auto index = static_cast<int32_t>(at - items_.begin());
    items_.erase(at);
    return index;
}

int32_t TCtRecordings::Add(ICtRecording* Recording)
{
    items_.emplace_back(Recording);
    return static_cast<int32_t>(items_.size()) - 1;
}

void TCtRecordings::GetRecording(int32_t Index, IntfPtr<ICtRecording>& Recording)
{
    // Tested before the cast, which would turn -1 into a huge index.
    if (Index < 0 || Index >= GetCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    Recording = items_[static_cast<size_t>(Index)];
}

IntfPtr<ICtDriver> DriverOf(ICtRecording& Recording)
{
    IntfPtr<ICtDriver> driver;
    Recording.GetDriver(driver);
    return driver;
}

}  // namespace orbenta
