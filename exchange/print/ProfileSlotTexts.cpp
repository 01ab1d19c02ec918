/*
 * Builds the text blocks of a profile's date, clinic and patient slots from a slot's caption and
 * flags and the record passed in. The clinic and patient blocks start with the caption and grow
 * line by line as flag bits ask for more, in a fixed order that the flags cannot change. Small
 * helpers put the separator after a value and return nothing for an empty one, so missing data
 * leaves no gap. Nothing is kept between calls.
 */
#include "exchange/print/ProfileSlotTexts.h"

#include "exchange/print/PrinterProfile.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

namespace {

// The value and a line break; nothing for an empty value.
std::string SlotLine(const std::string& Value) { return Value.empty() ? std::string() : Value + "\n"; }

// The value and two blanks; nothing for an empty value.
std::string SlotSpaced(const std::string& Value) { return Value.empty() ? std::string() : Value + "  "; }

// Unlike SlotLine, this writes the label even for an empty value, so a caller that wants no line
// then has to test first.
std::string LabelledLine(int32_t TextId, const std::string& Value) { return GetLangStr(TextId) + ": " + Value + "\n"; }

}  // namespace

// For "us", street, city, zip and country give the street, then the city and zip on one line two
// blanks apart, then the country. The last part gets no line break, so the clinic and patient
// blocks pass the result through SlotLine to end it.
std::string ProfileAddressText(const std::string& LanguageCode, const std::string& Street, const std::string& Zip,
                               const std::string& City, const std::string& Country)
{
    if (LanguageCode == "us") return SlotLine(Street) + SlotSpaced(City) + SlotLine(Zip) + Country;
    if (LanguageCode == "uk") return SlotLine(Street) + SlotLine(City) + SlotLine(Country) + Zip;
    if (LanguageCode == "pt") return SlotLine(Street) + SlotLine(City) + SlotLine(Zip) + Country;
    if (LanguageCode == "ru") return SlotLine(Country) + SlotSpaced(Zip) + SlotLine(City) + Street;
    return SlotLine(Street) + SlotSpaced(Zip) + SlotLine(City) + Country;
}

std::string PrintDateSlotText(const TPrintProfSlot& Slot, const std::string& Today)
{
    // With an empty caption SlotLine adds nothing, so the date stands alone and no blank line
    // precedes it.
    if ((Slot.Flags & PrintSlotFlag::DateOnOwnLine) != 0) return SlotLine(Slot.Caption) + Today;
    if (!Slot.Caption.empty()) return Slot.Caption + "  " + Today;
    return Today;
}

std::string DentistDataSlotText(const TPrintProfSlot& Slot, const TDentistData& Clinic,
                                const std::string& LanguageCode)
{
    const int32_t f = Slot.Flags;
    // The caption and the clinic's name need no flag; the other lines do.
    std::string text = SlotLine(Slot.Caption) + SlotLine(Clinic.ClinicName);
    if (f & PrintSlotFlag::ClinicDescription) text += SlotLine(Clinic.Description);
    if (f & PrintSlotFlag::ClinicAddress)
        text += SlotLine(ProfileAddressText(LanguageCode, Clinic.Street, Clinic.Zip, Clinic.City, Clinic.Country));
    if (f & PrintSlotFlag::ClinicTelephone) text += SlotLine(Clinic.Telephone);
    if (f & PrintSlotFlag::ClinicFax) text += SlotLine(Clinic.Fax);
    if (f & PrintSlotFlag::ClinicEmail) text += SlotLine(Clinic.Email);
    return text;
}

std::string PatientDataSlotText(const TPrintProfSlot& Slot, const TPatientData& Patient,
                                const std::string& LanguageCode)
{
    const int32_t f = Slot.Flags;
    const bool id = (f & PrintSlotFlag::PatientId) != 0, name = (f & PrintSlotFlag::PatientName) != 0;
    std::string text = SlotLine(Slot.Caption);
    std::string caption;
    // The id and name flags together make one caption line. With the id alone the patient number
    // stands by itself, and with the name alone the formatter gets the display source id and a
    // different last argument. With neither flag there is no such line.
    if (id && name) {
        FormatPatientCaptionByRights(Patient.GetPatientNumber(), Patient.FirstName, Patient.LastName, caption, 0);
        text += SlotLine(caption);
    } else if (id) {
        text += SlotLine(Patient.GetPatientNumber());
    } else if (name) {
        FormatPatientCaptionByRights(Patient.GetDisplaySrcID(), Patient.FirstName, Patient.LastName, caption, 1);
        text += SlotLine(caption);
    }
    if (f & PrintSlotFlag::PatientSsn) text += LabelledLine(342, Patient.Ssn);
    // A birth date of 0 counts as not entered and gives no line.
    if ((f & PrintSlotFlag::PatientBirthDate) && Patient.BirthDate != 0)
        text += LabelledLine(250, FormatDateTime("ddddd", Patient.BirthDate, ProgramFormatSettings()));
    if ((f & PrintSlotFlag::PatientGender) && !Patient.Gender.empty()) text += LabelledLine(251, Patient.Gender);
    if (f & PrintSlotFlag::PatientAddress)
        text += SlotLine(ProfileAddressText(LanguageCode, Patient.Street, Patient.Zip, Patient.City, Patient.Country));
    if ((f & PrintSlotFlag::PatientTelephone) && !Patient.Telephone.empty())
        text += LabelledLine(160, Patient.Telephone);
    if ((f & PrintSlotFlag::PatientFax) && !Patient.Fax.empty()) text += LabelledLine(261, Patient.Fax);
    if ((f & PrintSlotFlag::PatientEmail) && !Patient.Email.empty()) text += LabelledLine(262, Patient.Email);
    // Notes and diagnosis come last and carry no label; their own line breaks are kept.
    if (f & PrintSlotFlag::PatientNotes) text += SlotLine(Patient.Notes);
    if (f & PrintSlotFlag::PatientDiagnose) text += SlotLine(Patient.Diagnose);
    return text;
}

}  // namespace orbenta
