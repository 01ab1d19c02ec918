#include "installers/common/ScriptOutputStrings.h"

#include <cstddef>

namespace orbenta {
namespace {

// The byte offset of the character number Count of a UTF-8 text (its size when shorter): lines
// are cut between characters, never inside one.
size_t ScriptOutputCharOffset(const std::string& text, size_t count)
{
    size_t offset = 0;
    for (size_t seen = 0; offset < text.size(); ++offset) {
        if ((static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) continue;
        if (seen++ == count) return offset;
    }
    return text.size();
}

size_t ScriptOutputCharCount(const std::string& text)
{
    size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace

void TScriptOutputStrings::AddLine(const std::string& Text)
{
    std::string line = Prefix + Text;
    const size_t width = Width > 0 ? static_cast<size_t>(Width) : 0;
    if (Wrap && width > 0 && ScriptOutputCharCount(Prefix) < width) {
        for (size_t cut = ScriptOutputCharOffset(line, width); cut < line.size();
             cut = ScriptOutputCharOffset(line, width)) {
            WriteLine(line.substr(0, cut));
            line = Prefix + line.substr(cut);
        }
    }
    WriteLine(line);
}

void TScriptOutputStrings::WriteLine(const std::string& Line)
{
    lines_.Add(Line);
}

}  // namespace orbenta
