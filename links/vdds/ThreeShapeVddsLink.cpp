/*
 * Hands the open patient to 3Shape Dental Desktop as a single VDDS patient transfer. The
 * constructor activates the controller, because both the registration lookups and the transfer
 * raise on an inactive one. TransferPatient checks both registrations before it fills in the
 * parameters, so a missing one raises before any program is started.
 */
#include "links/vdds/ThreeShapeVddsLink.h"

#include "links/vdds/VddsParams.h"
#include "links/vdds/VddsRegisterInfo.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

TThreeShapeDentalDesktopVddsLink::TThreeShapeDentalDesktopVddsLink()
{
    controller_.SetActive(true);
}

void TThreeShapeDentalDesktopVddsLink::TransferPatient(int32_t PracticeNumber, const std::string& LastName,
                                                       TDateTime BirthDate, const std::string& Sex,
                                                       const std::string& PatientId, const std::string& FirstName)
{
    TBvsRegisterInfo program;
    if (!controller_.ReadBvsRegisterInfo(SectionName, program))
        throw Exception("3Shape Dental Desktop is not installed or not registered as a VDDS imaging server (BVS)");
    if (!controller_.IsPvsRegistered("Orbenta_PVS"))
        throw Exception("Orbenta not registered as a VDDS patient practice management program (PVS)");
    TVddsTransferPatientDataParams params;
    params.PVS = "Orbenta";
    params.PRXNR = std::to_string(PracticeNumber);
    params.PATID = PatientId;
    params.LASTNAME = LastName;
    params.FIRSTNAME = FirstName;
    params.SEX = Sex;
    params.BIRTHDAY = BirthDate;
    // The null list means no image descriptions are read back. The call still blocks until the
    // program reports READY.
    controller_.TransferPatientData(program, params, nullptr);
}

}  // namespace orbenta
