/*
 * Wraps each loaded CT driver and the recordings it finds in the interfaces the patient merge
 * works with. MergeCtDriversOf makes the driver facades, ScanRecordings on a facade yields
 * recording facades, and MoveRecording takes one of these back and unwraps it for the driver.
 */
#include "app/mainwindow/MergeCtDrivers.h"

#include "acquisition/ct/CtDriver.h"
#include "acquisition/ct/CtRecordings.h"
#include "acquisition/interfaces/CtIntf.h"

namespace orbenta {

namespace {

// Holds its own IntfPtr to the recording, since the list it was found in is a local of
// ScanRecordings and ends with that call.
class TMergeCtRecordingOf : public IMergeCtRecording {
public:
    explicit TMergeCtRecordingOf(IntfPtr<ICtRecording> Recording) : recording_(std::move(Recording)) {}
    std::string FolderName() override { return recording_->GetFolderName(); }
    void SetFolderName(const std::string& Name) override { recording_->SetFolderName(Name); }
    void SetPatientId(const std::string& Id) override { recording_->SetPatientId(Id); }
    // Lends the bare pointer to MoveRecording; the facade keeps its hold on the recording.
    ICtRecording* Recording() const { return recording_.get(); }

private:
    IntfPtr<ICtRecording> recording_;
};

class TMergeCtDriverOf : public IMergeCtDriver {
public:
    explicit TMergeCtDriverOf(const TCtDriver& Driver) : driver_(Driver) {}
    std::string CtId() override { return driver_.GetCtId(); }
    std::string Name() override { return driver_.GetName(); }
    std::string RootFolder() override { return driver_.Driver()->GetRootFolder(); }
    uint32_t Capabilities() override { return driver_.GetCapabilities(); }
    // Asks for the same interface that MoveRecording needs, so a caller can find out beforehand
    // whether the driver offers moving.
    bool CanMoveRecordings() override { return bool(driver_.Query<ICtMoveRecording>()); }
    std::vector<std::shared_ptr<IMergeCtRecording>> ScanRecordings(const std::string& PatientKey) override
    {
        TCtRecordings found;
        driver_.Driver()->ScanRecordings(PatientKey, &found);
        std::vector<std::shared_ptr<IMergeCtRecording>> recordings;
        for (int32_t i = 0; i < found.GetCount(); ++i) {
            IntfPtr<ICtRecording> recording;
            found.GetRecording(i, recording);
            // Empty entries are dropped, so the result can be shorter than GetCount: three entries
            // with one empty give two facades.
            if (recording) recordings.push_back(std::make_shared<TMergeCtRecordingOf>(recording));
        }
        return recordings;
    }
    bool MoveRecording(IMergeCtRecording& Recording, int32_t ClinicID, const std::string& PatientFolder,
                       const std::string& PatientFolderName, const std::string& NewFolderName) override
    {
        const IntfPtr<ICtMoveRecording> move = driver_.Query<ICtMoveRecording>();
        // The pointer form of the cast gives null instead of throwing when the recording is
        // another implementation of IMergeCtRecording; the move is then refused with false, as it
        // is for a driver without the move interface.
        auto* recording = dynamic_cast<TMergeCtRecordingOf*>(&Recording);
        if (!move || !recording) return false;
        return move->MoveRecording(recording->Recording(), ClinicID, PatientFolder, PatientFolderName, {}, {}, 0,
                                   NewFolderName);
    }

private:
    const TCtDriver& driver_;
};

}  // namespace

TMergeCtDrivers MergeCtDriversOf(const TCtDrivers& Drivers)
{
    TMergeCtDrivers drivers;
    for (int32_t i = 0; i < Drivers.Count(); ++i) drivers.push_back(std::make_shared<TMergeCtDriverOf>(Drivers[i]));
    return drivers;
}

}  // namespace orbenta
