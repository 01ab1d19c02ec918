// The acquisition manager a driver package's still-image driver gets when the X-ray input form
// runs it: the steps are the form's running sequence (none without one), the patient is the one
// the form was opened for, and every image handed over takes the form's image road. Main thread
// only; it lives for one acquisition.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "acquisition/ui/XrayHost.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

struct timageseq;

class TInputFormAcquisitionMgr : public IAcquisitionMgr3, public IAcquisitionMgr3D {
public:
    // What the form gives the manager.
    struct TFormSide {
        TInformPatient Patient;
        // The modality of the driver's button the user chose.
        std::string Modality = "Intra";
        // The running sequence (none without one) and its current step.
        std::function<const timageseq*()> Sequence;
        std::function<int()> StepIndex;
        std::function<void()> NextStep;
        std::function<void()> PrevStep;
        // The selected positions when no sequence runs.
        std::function<std::string()> SelectedTeeth;
        // One image: the DIB (taken over) with its pixel size in micrometres (0 unknown) and the
        // time it was taken (0: now).
        std::function<void(HGLOBAL Dib, double PixelSize, TDateTime Time)> Accept;
        // The files of one CT acquisition, as a recording of the form's patient; false when it
        // was not stored (the user was told why).
        std::function<bool(const std::string& SourceName, const std::vector<std::string>& Files, TDateTime Time)> ImportCt;
        // Stores the image just accepted and goes on to the next step (in place of NextStep): a
        // sequence's steps before the last come one after another inside the driver's dialog,
        // where nobody could store one before the next.
        std::function<void()> Store;
    };

    explicit TInputFormAcquisitionMgr(TFormSide Form);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IAcquisitionMgr, IAcquisitionMgr2, IAcquisitionMgr3, IAcquisitionMgr3D>(this, iid, obj);
    }
    // Lives on the form's stack for one acquisition.
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    void AcquisitionReserved1() override {}
    void AcquisitionReserved2() override {}
    IntfPtr<IPersistentValues> GetSequenceStep() override;
    // The chosen button's modality; "Intra" without one, as the form's sequences hold intra-oral
    // positions.
    std::string GetModality() override { return form_.Modality; }
    IntfPtr<IPersistentValues> GetElements() override;
    IntfPtr<IPersistentValues> GetDentist() override;
    int32_t GetStepIndex() override;
    // True once an image was taken at the last step, or at all without a sequence.
    bool IsAcquisitionDone() override;
    void AcquisitionReserved9() override {}
    IntfPtr<IPersistentValues> GetPatient() override;
    int32_t GetStepCount() override;
    // Image-data values of any data version of this program: their image as a DIB on the form's
    // road with the image's pixel size; an image that cannot be read is reported.
    void AddImage(IInterface* Sender, IPersistentValues* Image) override;
    void NextStep() override;
    void PrevStep() override;
    bool GetAutoClose() override { return true; }
    void AcquisitionReserved16() override {}
    void AcquisitionReserved17() override {}
    // The files become one CT recording of the form's patient (nothing without files).
    void Add3DImages(IInterface* Caller, const std::string& SourceName, const std::vector<std::string>& Files,
                     TDateTime Time) override;

    int ImageCount() const { return images_; }

private:
    TFormSide form_;
    int images_ = 0;
    bool lastTaken_ = false;
};

}  // namespace orbenta
