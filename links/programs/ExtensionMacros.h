// The patient macros of a user program's parameter template, and the argument vector that the
// program is started with. A template is split into its arguments first (blanks separate them,
// double quotes keep blanks inside one) and the macros are replaced inside each argument, so a
// patient's name with blanks or quotes stays one argument and never reaches a shell.
//
// Macros (case ignored): %PATFNAME%, %PATLNAME%, %PATSSN%, %PATID% (the displayed source ID),
// %CLINICID%, %PATBDATE% (short date format); then the first "%PATBDATE_<format>%" (upper case as
// written) is replaced by the birth date in <format>; an unterminated one and later ones stay as
// they are. Every macro is empty without a patient record; the dates are empty for birth date 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbenta {

class TExtension;
class TPatientData;

// The values the macros are filled from: the current patient's record (none when no patient is
// open) and the current clinic's ClinicID.
struct TExtensionMacroSource {
    const TPatientData* Patient = nullptr;
    int32_t ClinicId = 0;
};

// Entry's Parameters with the macros replaced, as one text.
std::string ExpandExtensionMacros(const TExtension& Entry, const TExtensionMacroSource& Source);
// Template split into arguments, each with its macros replaced.
std::vector<std::string> ExtensionArguments(const std::string& Template, const TExtensionMacroSource& Source);

}  // namespace orbenta
