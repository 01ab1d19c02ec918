/*
 * Walks a database through its version steps, comparing versions as single numbers so that 1.10
 * ranks above 1.9. The chain supplies the work as callbacks, while the checks, the order and the
 * protocol lines are kept here.
 */
#include "installers/db_setup/DbUpgradeRun.h"

#include <exception>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

bool DbVersionPart(const std::string& Text, int32_t Highest, int32_t& Part)
{
    // Five digits at most keep std::stoi within range; the digit test shuts out signs, blanks and
    // a second point, as in "1.2.3".
    if (Text.empty() || Text.size() > 5) return false;
    for (const char c : Text)
        if (c < '0' || c > '9') return false;
    Part = std::stoi(Text);
    return Part <= Highest;
}

}  // namespace

bool DbVersionNumber(const std::string& Text, int32_t& Number)
{
    const size_t point = Text.find('.');
    int32_t major = 0;
    int32_t minor = 0;
    // The major part stops where the number would leave its 32 bits.
    if (point == std::string::npos || !DbVersionPart(Text.substr(0, point), 0x7FFF, major) ||
        !DbVersionPart(Text.substr(point + 1), 0xFFFF, minor))
        return false;
    // For example "1.5" gives 1 * 65536 + 5 = 65541. On failure Number is left untouched.
    Number = major * 65536 + minor;
    return true;
}

std::string DbVersionText(int32_t Number) { return Format("%d.%d", Number / 65536, Number % 65536); }

std::string DbUpgradeScriptName(const std::string& Prefix, const std::string& Start)
{
    const size_t point = Start.find('.');
    int32_t major = 0;
    int32_t minor = 0;
    if (point == std::string::npos || !TryStrToInt(Start.substr(0, point), major) ||
        !TryStrToInt(Start.substr(point + 1), minor))
        throw Exception("Db version number invalid: " + Start);
    // Start "1.0" with the prefix "FBUPGRADEDB_" gives "FBUPGRADEDB_1_0".
    return Prefix + Format("%d_%d", major, minor);
}

bool RunDbUpgradeChain(const std::function<std::string()>& ReadFound, const TDbUpgradeChain& Chain,
                       TScriptOutputStrings& Lines)
{
    try {
        const std::string found = ReadFound();
        if (found.empty()) throw Exception("Cannot determine version of database");
        int32_t held = 0;
        if (!DbVersionNumber(found, held)) throw Exception("Database version number is not valid: " + found);
        int32_t current = 0;
        DbVersionNumber(std::string(Chain.Current), current);
        if (held > current)
            throw Exception(Format("Database version number (%s) is higher then known (%s) ", found,
                                   std::string(Chain.Current)));
        if (Chain.BeforeSteps) Chain.BeforeSteps(held);
        // One pass suffices because Starts is in ascending order: a database at 1.4 skips the
        // earlier starts, runs 1.4, and runs 1.5 if that is what the step reached.
        for (const std::string& start : Chain.Starts) {
            int32_t startNumber = 0;
            if (!DbVersionNumber(start, startNumber) || startNumber != held) continue;
            // A failed parse would leave the old number in held; 0 keeps later steps from running,
            // and NEWVER then reads "0.0".
            if (!DbVersionNumber(Chain.RunStep(start), held)) held = 0;
        }
        // Also runs when the database was at Current from the start and no step was needed.
        if (held == current && Chain.AtCurrent) Chain.AtCurrent();
        Lines.AddLine("OLDVER=" + found);
        Lines.AddLine("NEWVER=" + DbVersionText(held));
        return true;
    } catch (const std::exception& e) {
        Lines.AddLine(e.what());
        return false;
    }
}

}  // namespace orbenta
