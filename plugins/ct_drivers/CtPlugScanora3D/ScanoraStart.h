// The command that starts the Scanora program for a new acquisition of the open patient: the
// patient's data as the program's one argument, no shell between.
#pragma once

#include <string>

#include "foundation/system/Processes.h"
#include "platform/rtl/DateTime.h"

namespace orbenta::CtPlugin {

struct TScanoraPatient {
    std::string Id;  // the padded patient ID
    std::string FirstName;
    std::string LastName;
    std::string Ssn;  // the vendor's program reads it: it stays in the argument
    TDateTime BirthDate = 0;
};

// Text without blanks and ";", which would split the argument's fields.
std::string ScanoraField(const std::string& Text);
// "-<id>;<first>;<last>;<ssn>;<MM/dd/yyyy>" (the date empty when the birth date is 0).
std::string ScanoraArgument(const TScanoraPatient& Patient);
// The program the Scanora installation registered; empty when there is none.
std::string DetectScanoraProgram();
// Program followed by that one argument.
TProcessCommand ScanoraCommand(const std::string& Program, const TScanoraPatient& Patient);

}  // namespace orbenta::CtPlugin
