// File names of the program's manuals: the path-variable expansion of stored name patterns such
// as "Manuals\ObQuickGuide[_%EDITION%]_%LANG%.pdf", and the quick guide the Help menu opens. The
// pattern may come from the database settings: the file found must lie inside the documentation
// folder and be a document (.pdf, .html), or it is not offered to the desktop.
#pragma once

#include <optional>
#include <string>

#include "foundation/util/PathVariables.h"

namespace orbenta {

// The variables of help and manual names for a two-letter language code: LANG the lower-case
// three-letter abbreviation of the language ("enu" for "Us"), EDITION "X", APPNAME "Orbenta";
// names without regard to case.
std::string HelpFileNameVariable(const std::string& LanguageCode, const std::string& Name);

// The documentation folder of the installation: "doc" in the program's data folder.
std::string DocumentationFolder();

// DocFolder with a trailing delimiter, then Pattern expanded for LanguageCode, its "\" delimiters
// as "/".
std::string ExpandHelpFileName(const std::string& DocFolder, const std::string& LanguageCode,
                               const std::string& Pattern);

// The quick guide's pattern: the stored one when not empty, else the default; a leading
// delimiter removed.
std::string QuickGuidePattern(const std::string& Stored);

struct TQuickGuide {
    // The file to open when Found; otherwise the name the "no help" message shows.
    std::string FileName;
    bool Found = false;
};

// The quick guide in the language, else in "Us". None when Pattern is empty or DocFolder does not
// exist. A file counts only when it is a regular file whose real path (links followed) lies inside
// DocFolder's real path and ends in ".pdf" or ".html".
std::optional<TQuickGuide> FindQuickGuide(const std::string& DocFolder, const std::string& Pattern,
                                          const std::string& LanguageCode);

}  // namespace orbenta
