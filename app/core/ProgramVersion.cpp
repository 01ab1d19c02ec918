/*
 * Builds the program's version record from the build constants and converts it into the forms
 * others need. ProgramVersion holds the one shared record; AppInfoOf packs a record into fixed
 * fields and VersionStringsOf turns it into display texts, using BracketText for the edition.
 */
#include "app/core/ProgramVersion.h"

#include "app/core/ProgramVersionInfo.h"

namespace orbenta {

const TProgramVersion& ProgramVersion()
{
    // Filled on the first call and kept until the program ends, so callers may hold the reference.
    static const TProgramVersion version = [] {
        TProgramVersion v;
        v.CompanyName = "Halvernix";
        v.LegalCopyright = "Copyright (C) Halvernix";
        v.ProductName = "Orbenta";
        v.FileDescription = "Orbenta dental imaging";
        v.Major = build_info::VersionMajor;
        v.Minor = build_info::VersionMinor;
        v.Release = build_info::VersionRelease;
        v.Build = build_info::VersionBuild;
        v.PrivateBuild = build_info::PrivateBuild;
        // The constant holds year, month and day as decimal digits, yyyymmdd: dividing by 10000
        // leaves the year, and the remainders by 100 give month and day.
        v.BuildDate = EncodeDate(build_info::BuildDateYmd / 10000, build_info::BuildDateYmd / 100 % 100,
                                 build_info::BuildDateYmd % 100);
        return v;
    }();
    return version;
}

TObAppInfo AppInfoOf(const TProgramVersion& Version)
{
    TObAppInfo info{};
    SetAppInfoText(info.CompanyName, Version.CompanyName);
    SetAppInfoText(info.LegalCopyright, Version.LegalCopyright);
    SetAppInfoText(info.ProductName, Version.ProductName);
    // Two 16-bit parts share one 32-bit value, so 3 and 2 give 0x00030002. The cast comes before
    // the shift because a uint16_t would otherwise be promoted to a signed int.
    info.FileVersionMS = static_cast<uint32_t>(Version.Major) << 16 | Version.Minor;
    info.FileVersionLS = static_cast<uint32_t>(Version.Release) << 16 | Version.Build;
    info.Flag = 0;
    return info;
}

std::unique_ptr<TObVersionStrings> VersionStringsOf(const TProgramVersion& Version)
{
    auto input = std::make_unique<TObVersionInput>();
    input->Major = Version.Major;
    input->Minor = Version.Minor;
    input->Release = Version.Release;
    input->Build = Version.Build;
    input->VersionLabel = "2025.1";
    input->EditionFlag = true;
    input->Beta = Version.PrivateBuild;
    input->EditionText = BracketText(Version.FileDescription);
    // After release() this function no longer deletes the input.
    return std::make_unique<TObVersionStrings>(input.release(), true);
}

// For "A [Pro] B" the brackets are at 2 and 6, so three characters from 3 on give "Pro".
std::string BracketText(const std::string& Text)
{
    const size_t open = Text.find('[');
    if (open == std::string::npos) return {};
    const size_t close = Text.find(']', open + 1);
    if (close == std::string::npos) return {};
    return Text.substr(open + 1, close - open - 1);
}

}  // namespace orbenta
