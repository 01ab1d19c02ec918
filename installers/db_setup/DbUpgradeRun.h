// What the upgrade runs of every database kind share: the version numbers, the check of the
// version found, the walk through the version steps and the protocol lines "OLDVER=" and
// "NEWVER=" that the installer's main window reads back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "installers/common/ScriptOutputStrings.h"

namespace orbenta {

// A version text "<major>.<minor>" as the number major * 65536 + minor (major 0 to 32767, minor 0
// to 65535, so that the number fits 32 bits); false for any other form.
bool DbVersionNumber(const std::string& Text, int32_t& Number);
// The number as "<major>.<minor>".
std::string DbVersionText(int32_t Number);
// The resource name Prefix + "<major>_<minor>" of the script that upgrades from Start; raises
// "Db version number invalid: " for a start that is no version.
std::string DbUpgradeScriptName(const std::string& Prefix, const std::string& Start);

struct TDbUpgradeChain {
    std::string_view Current;         // the version the chain ends at
    std::vector<std::string> Starts;  // the steps in their order, each by the version it starts from
    // Runs the step from Start; the version the database then carries (read without stamping).
    std::function<std::string(const std::string& Start)> RunStep;
    // Called once with the checked version found, before any step (may be empty).
    std::function<void(int32_t Found)> BeforeSteps;
    // Called once after the steps when the version reached is Current (may be empty).
    std::function<void()> AtCurrent;
};

// Checks Found (empty: "Cannot determine version of database"; not a version; above Current),
// runs every step whose start equals the version held so far, then AtCurrent, and adds "OLDVER=<Found>" and
// "NEWVER=<reached>" to Lines: true. A step that leaves no valid version ends the walk with 0
// held. Any failure adds its message to Lines instead and gives false.
bool RunDbUpgradeChain(const std::function<std::string()>& ReadFound, const TDbUpgradeChain& Chain,
                       TScriptOutputStrings& Lines);

}  // namespace orbenta
