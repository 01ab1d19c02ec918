/*
 * Builds the single semicolon-separated argument that hands a patient to the Scanora program, and
 * looks up that program's path in the registry.
 */
#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraStart.h"

#include <algorithm>

#include "platform/win/Registry.h"

namespace orbenta::CtPlugin {

std::string ScanoraField(const std::string& Text)
{
    std::string field = Text;
    // Inner blanks go too: "Anna Maria" becomes "AnnaMaria", "Lind;berg" becomes "Lindberg".
    std::erase_if(field, [](char c) { return c == ' ' || c == ';'; });
    return field;
}

std::string ScanoraArgument(const TScanoraPatient& Patient)
{
    // The quoted slashes stay literal; unquoted ones would become the locale's date separator.
    const std::string birth = Patient.BirthDate == 0 ? std::string() : FormatDateTime("mm'/'dd'/'yyyy", Patient.BirthDate);
    return "-" + ScanoraField(Patient.Id) + ";" + ScanoraField(Patient.FirstName) + ";" + ScanoraField(Patient.LastName) +
           ";" + ScanoraField(Patient.Ssn) + ";" + birth;
}

std::string DetectScanoraProgram()
{
    return ReadLocalMachineValue("Software\\Soredex\\Scanora", "ExeFile").value_or("");
}

TProcessCommand ScanoraCommand(const std::string& Program, const TScanoraPatient& Patient)
{
    return TProcessCommand{Program, {ScanoraArgument(Patient)}};
}

}  // namespace orbenta::CtPlugin
