// What the program says about itself: its maker, name and version, fixed when it is built. The
// application core hands them to driver packages (TObAppInfo) and to the about box and status bar
// (TObVersionStrings).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/core/AppCoreIntf.h"
#include "foundation/system/VersionStrings.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

struct TProgramVersion {
    std::string CompanyName;
    std::string LegalCopyright;
    std::string ProductName;
    // May carry the edition's text between "[" and "]".
    std::string FileDescription;
    uint16_t Major = 0;
    uint16_t Minor = 0;
    uint16_t Release = 0;
    uint16_t Build = 0;
    bool PrivateBuild = false;
    TDateTime BuildDate = 0;
};

// This build's.
const TProgramVersion& ProgramVersion();

// The record handed to driver packages; texts too long for it are cut.
TObAppInfo AppInfoOf(const TProgramVersion& Version);
// The version texts: the market version "2025.1", the edition marked, a private build shown as a
// beta, and the edition text of the file description.
std::unique_ptr<TObVersionStrings> VersionStringsOf(const TProgramVersion& Version);
// The text between the first "[" and the next "]"; empty without them.
std::string BracketText(const std::string& Text);

}  // namespace orbenta
