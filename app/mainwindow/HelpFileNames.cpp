/*
 * Turns a stored name pattern into the path of a manual and checks that the file may be offered.
 * QuickGuidePattern supplies the default and strips the leading delimiter; FindQuickGuide does
 * neither, so a caller applies it beforehand. FindQuickGuide then expands the pattern once per
 * language and takes the first file that passes IsOfferedDocument.
 */
#include "app/mainwindow/HelpFileNames.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/lang/HvxLang.h"
#include "foundation/lang/HvxLangIntf.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace fs = std::filesystem;

std::string HelpFileNameVariable(const std::string& LanguageCode, const std::string& Name)
{
    if (SameText(Name, "LANG")) return LowerCase(LangAbbrevName(LangIdFromCode(LanguageCode, false)));
    if (SameText(Name, "EDITION")) return "X";
    if (SameText(Name, "APPNAME")) return "Orbenta";
    return {};
}

std::string DocumentationFolder() { return (fs::path(ProgramDataFolder()) / "doc").string(); }

std::string ExpandHelpFileName(const std::string& DocFolder, const std::string& LanguageCode,
                               const std::string& Pattern)
{
    std::string name = ExpandPathVariables(
        Pattern, [&LanguageCode](const std::string& Name) { return HelpFileNameVariable(LanguageCode, Name); });
    // Runs after the expansion, so delimiters that came in with a variable's value are converted
    // too.
    std::replace(name.begin(), name.end(), '\\', '/');
    // Joined as text on purpose: the "/" operator of fs::path would drop DocFolder if the name
    // began with a delimiter.
    return IncludeTrailingPathDelimiter(DocFolder) + name;
}

std::string QuickGuidePattern(const std::string& Stored)
{
    std::string pattern = Stored.empty() ? std::string("Manuals\\ObQuickGuide[_%EDITION%]_%LANG%.pdf") : Stored;
    if (!pattern.empty() && (pattern.front() == '\\' || pattern.front() == '/')) pattern.erase(0, 1);
    return pattern;
}

namespace {

// A document inside the folder, links followed: nothing the pattern names can lead the desktop
// elsewhere or to a program.
bool IsOfferedDocument(const fs::path& Folder, const std::string& FileName)
{
    std::error_code ec;
    if (!fs::is_regular_file(FileName, ec)) return false;
    // Resolves links and "..", so the tests below see the real target: a link "guide.pdf" to a
    // script fails on the script's extension.
    const fs::path real = fs::canonical(FileName, ec);
    if (ec) return false;
    const std::string extension = LowerCase(real.extension().string());
    if (extension != ".pdf" && extension != ".html") return false;
    // A purely textual comparison, valid because Folder is canonical as well. From "/opt/doc", the
    // file "/opt/other/a.pdf" gives "../other/a.pdf" and is refused.
    const fs::path relative = real.lexically_relative(Folder);
    return !relative.empty() && *relative.begin() != ".." && relative.is_relative();
}

}  // namespace

std::optional<TQuickGuide> FindQuickGuide(const std::string& DocFolder, const std::string& Pattern,
                                          const std::string& LanguageCode)
{
    std::error_code ec;
    if (Pattern.empty() || DocFolder.empty() || !fs::is_directory(DocFolder, ec)) return std::nullopt;
    const fs::path folder = fs::canonical(DocFolder, ec);
    if (ec) return std::nullopt;
    TQuickGuide guide;
    for (const std::string& language : {LanguageCode, std::string("Us")}) {
        guide.FileName = ExpandHelpFileName(DocFolder, language, Pattern);
        if (IsOfferedDocument(folder, guide.FileName)) {
            guide.Found = true;
            return guide;
        }
    }
    // Neither language had a document; FileName now holds the "Us" name, the last one tried.
    return guide;
}

}  // namespace orbenta
