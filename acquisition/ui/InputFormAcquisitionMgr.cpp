/*
 * Answers a driver package's questions from the form's callbacks and passes the pictures it hands
 * over to the form. Each values object is built anew per call, so teeth, sequence and step are
 * those of the moment of the question. AddImage turns an image into a DIB, settles whether the
 * acquisition is done, gives the DIB to Accept and then moves the form on. A standard exception
 * during a handover ends here as a message and does not travel into the driver.
 */
#include "acquisition/ui/InputFormAcquisitionMgr.h"

#include <memory>
#include <sstream>

#include "acquisition/inform/ImageSequences.h"
#include "foundation/base/HvxApp.h"
#include "foundation/values/PersistentValues.h"
#include "model/records/ObImageData.h"

namespace orbenta {

TInputFormAcquisitionMgr::TInputFormAcquisitionMgr(TFormSide Form) : form_(std::move(Form)) {}

IntfPtr<IPersistentValues> TInputFormAcquisitionMgr::GetSequenceStep()
{
    IntfPtr<IPersistentValues> step = TPersistentValues::Create("TImageSequenceStep");
    const timageseq* sequence = form_.Sequence ? form_.Sequence() : nullptr;
    const int index = GetStepIndex();
    // Outside the sequence, or without one, the step still goes back as an object, only without
    // Notes.
    if (sequence != nullptr && index >= 0 && index < static_cast<int>(sequence->Steps.size()))
        step->SetString("Notes", sequence->Steps[static_cast<size_t>(index)].Notes);
    return step;
}

IntfPtr<IPersistentValues> TInputFormAcquisitionMgr::GetElements()
{
    IntfPtr<IPersistentValues> elements = TPersistentValues::Create("");
    std::string positions;
    const timageseq* sequence = form_.Sequence ? form_.Sequence() : nullptr;
    const int index = GetStepIndex();
    // A step of the running sequence wins over the form's selection, even when its ToothPositions
    // are empty; the selection is asked only when there is no valid step.
    if (sequence != nullptr && index >= 0 && index < static_cast<int>(sequence->Steps.size()))
        positions = sequence->Steps[static_cast<size_t>(index)].ToothPositions;
    else if (form_.SelectedTeeth)
        positions = form_.SelectedTeeth();
    std::istringstream words(positions);
    // Reading by words drops repeated blanks: "11  12" gives the two items 11 and 12, an empty
    // text an empty list.
    for (std::string word; words >> word;) elements->AddStringItem(word);
    return elements;
}

IntfPtr<IPersistentValues> TInputFormAcquisitionMgr::GetDentist()
{
    IntfPtr<IPersistentValues> dentist = TPersistentValues::Create("TDentist");
    dentist->SetInteger("ClinicID", form_.Patient.ClinicID);
    // The keys of the clinic record the packages read.
    dentist->SetInteger("DENTISTID", form_.Patient.ClinicID);
    dentist->SetString("DENT_NAME", form_.Patient.ClinicName);
    return dentist;
}

IntfPtr<IPersistentValues> TInputFormAcquisitionMgr::GetPatient()
{
    IntfPtr<IPersistentValues> patient = TPersistentValues::Create("TPatient");
    patient->SetInteger("ClinicID", form_.Patient.ClinicID);
    patient->SetString("PatientID", form_.Patient.PatientID);
    patient->SetString("FirstName", form_.Patient.FirstName);
    patient->SetString("LastName", form_.Patient.LastName);
    // The keys of the patient record the packages read.
    patient->SetString("PAT_PATIENTID", form_.Patient.PatientID);
    patient->SetString("PAT_FIRSTNAME", form_.Patient.FirstName);
    patient->SetString("PAT_LASTNAME", form_.Patient.LastName);
    patient->SetString("PAT_PATIENTLINK", form_.Patient.PatientLink);
    patient->SetDateTime("PAT_DATEOFBIRTH", form_.Patient.BirthDate);
    patient->SetString("PAT_GENDER", form_.Patient.Gender);
    return patient;
}

int32_t TInputFormAcquisitionMgr::GetStepIndex() { return form_.StepIndex ? form_.StepIndex() : 0; }

int32_t TInputFormAcquisitionMgr::GetStepCount()
{
    const timageseq* sequence = form_.Sequence ? form_.Sequence() : nullptr;
    return sequence != nullptr ? static_cast<int32_t>(sequence->Steps.size()) : 0;
}

bool TInputFormAcquisitionMgr::IsAcquisitionDone() { return lastTaken_; }

void TInputFormAcquisitionMgr::AddImage(IInterface*, IPersistentValues* Image)
{
    if (Image == nullptr) return;
    try {
        const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(Image);
        TImageDataCore& core = image->GetCore();
        size_t size = 0;
        // A DIB carries its pixel size as pixels per metre.
        HGLOBAL dib = core.ConvertToDib(size, false);
        // Thrown inside the try, so it becomes the message below; images_ and lastTaken_ are still
        // unchanged then.
        if (dib == nullptr) throw Exception("The driver's image holds no picture");
        const double pixelSize = core.GetImageRes().X;
        const TDateTime taken = image->GetImageMeta().GetSavedTime();
        ++images_;
        const int32_t count = GetStepCount();
        // Worked out before Accept and Store, because storing moves on to the next step. With 3
        // steps, index 1 gives 1 >= 2, not done, and index 2 gives 2 >= 2, done; with a count of 0
        // the first image ends the acquisition.
        lastTaken_ = count < 1 || GetStepIndex() >= count - 1;
        form_.Accept(dib, pixelSize, taken);
        // The image of the last step is only accepted here; storing it is left to the form.
        if (!lastTaken_) {
            if (form_.Store)
                form_.Store();
            else
                NextStep();
        }
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TInputFormAcquisitionMgr::Add3DImages(IInterface*, const std::string& SourceName, const std::vector<std::string>& Files,
                                           TDateTime Time)
{
    if (Files.empty() || !form_.ImportCt) return;
    try {
        // The result needs no handling: on false the user has already been told.
        form_.ImportCt(SourceName, Files, Time);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TInputFormAcquisitionMgr::NextStep()
{
    if (form_.NextStep) form_.NextStep();
}

void TInputFormAcquisitionMgr::PrevStep()
{
    if (form_.PrevStep) form_.PrevStep();
}

}  // namespace orbenta
