/*
 * Holds the shared driver in one function-local pointer that the accessors create, look up or
 * release, and fills patient and study into a request.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophySharedDriver.h"

#include <memory>

namespace orbenta::ObDrvAcqKodak {
namespace {

std::unique_ptr<TTrophyAcqDriver>& Instance()
{
    static std::unique_ptr<TTrophyAcqDriver> driver;
    return driver;
}

}  // namespace

TTrophyAcqDriver& SharedTrophyAcqDriver()
{
    if (!Instance()) Instance() = std::make_unique<TTrophyAcqDriver>();
    return *Instance();
}

TTrophyAcqDriver* ExistingTrophyAcqDriver() { return Instance().get(); }

// References handed out earlier dangle after this; a later SharedTrophyAcqDriver call makes a new
// driver.
void FreeSharedTrophyAcqDriver() { Instance().reset(); }

void SetRequestPatient(TAcquireImagesParameters& Parameters, IPersistentValues* Patient)
{
    if (Patient != nullptr) {
        Parameters.Patient.Name.Given = Patient->GetString("PAT_FIRSTNAME", "");
        Parameters.Patient.Name.Family = Patient->GetString("PAT_LASTNAME", "");
        Parameters.Patient.Id = Patient->GetString("PAT_PATIENTLINK", "");
    }
    // Set even without a patient.
    Parameters.Study.Id = "ob";
}

}  // namespace orbenta::ObDrvAcqKodak
