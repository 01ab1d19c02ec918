// Letters from a template of the practice program: the bookmarks "bm1" to "bm10" of a .docx or
// .odt template are filled with texts ("^" in a text is a line break), and the filled letter is
// written as a new file beside the user's other letters. The template itself is not changed.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace orbenta {

using TLetterTexts = std::array<std::string, 10>;

// Fills the template's bookmarks bm1 to bm10 with Texts[0] to Texts[9]: each text is placed
// after its bookmark; an empty text leaves its bookmark alone. Writes the result to Output and
// returns the numbers of the bookmarks that were to be filled but are not in the template.
// Raises for a template that cannot be read or is neither a word-processing package (.docx) nor
// an OpenDocument text (.odt), and for an output that cannot be written.
std::vector<int> FillLetterTemplate(const std::string& TemplateFile, const TLetterTexts& Texts,
                                    const std::string& Output);
// The same on the package's bytes; the filled package's bytes go to Output.
std::vector<int> FillLetterPackage(const std::string& Package, const TLetterTexts& Texts, std::string& Output);

// The parts of Text between its "^" characters.
std::vector<std::string> LetterLines(const std::string& Text);

// Where a letter from TemplateFile is written: the user's letters folder, the template's name
// with the current time and its extension.
std::string NewLetterFileName(const std::string& TemplateFile);

}  // namespace orbenta
