// What the VDDS-media link needs of the main window: the window brought up, a link text run
// through the link command dispatcher, the open storage, the open patient and its images.
#pragma once

#include <cstdint>
#include <string>

#include "links/command/LinkCommand.h"

namespace orbenta {

class TObDbController;
class TPatientData;

class IVddsLinkHost {
public:
    virtual ~IVddsLinkHost() = default;
    // The main window in its normal mode, in front unless the command only informs.
    virtual void WakeUpForVdds(bool BringToFront) = 0;
    // Runs a patient command's link text through the dispatcher; empty when it ran and succeeded,
    // else why not (refused, as while a window holds the open patient, or failed).
    virtual std::string RunVddsLinkCommand(const std::string& Text, bool CheckFields) = 0;
    // The forms in which the dispatcher reads a link's dates.
    virtual TLinkDateForms VddsLinkDateForms() const = 0;
    // The open storage; none while no database is open.
    virtual TObDbController* VddsStorage() const = 0;
    // The open patient's record; none while none is open.
    virtual const TPatientData* VddsOpenPatient() const = 0;
    // Opens the open patient's image with the version number; false without one.
    virtual bool OpenVddsImage(int32_t VNumber) = 0;
};

}  // namespace orbenta
