// The 3Shape Dental Desktop link over VDDS-media: the open patient handed to Dental Desktop when it
// is registered as an imaging program in VDDS_MMI.INI and this program as a practice program.
#pragma once

#include <cstdint>
#include <string>

#include "links/vdds/VddsController.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

class TThreeShapeDentalDesktopVddsLink {
public:
    // The controller is made active at once (its work folder is made then).
    TThreeShapeDentalDesktopVddsLink();

    // The imaging program's section in VDDS_MMI.INI.
    std::string SectionName = "3Shape.DentalDesktop";
    TVddsController& Controller() { return controller_; }

    // PATDATIMPORT of the patient; Sex is "W" or "M". Raises when either program is not
    // registered, and the controller's command failures.
    void TransferPatient(int32_t PracticeNumber, const std::string& LastName, TDateTime BirthDate,
                         const std::string& Sex, const std::string& PatientId, const std::string& FirstName);

private:
    TVddsController controller_;
};

}  // namespace orbenta
