// The texts the data slots of a printer profile print: the print date, the clinic and patient
// blocks, and addresses laid out by the program's language code. Lines end with "\n".
#pragma once

#include <string>

namespace orbenta {

class TDentistData;
class TPatientData;
class TPrintProfSlot;

// The address as the country of the language code writes it ("us", "uk", "pt", "ru"; any other
// code puts the zip before the city).
std::string ProfileAddressText(const std::string& LanguageCode, const std::string& Street, const std::string& Zip,
                               const std::string& City, const std::string& Country);

// Today is the date in the short date format.
std::string PrintDateSlotText(const TPrintProfSlot& Slot, const std::string& Today);
std::string DentistDataSlotText(const TPrintProfSlot& Slot, const TDentistData& Clinic,
                                const std::string& LanguageCode);
std::string PatientDataSlotText(const TPrintProfSlot& Slot, const TPatientData& Patient,
                                const std::string& LanguageCode);

}  // namespace orbenta
