#include "imaging/ui/EmfToSvg.h"

#include <emf2svg.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace orbenta {

namespace {

// Record types whose texts libemf2svg writes into the SVG (MS-EMF 2.1.1).
constexpr uint32_t kEmrEof = 14;
constexpr uint32_t kEmrExtTextOutA = 83;
constexpr uint32_t kEmrExtTextOutW = 84;
constexpr uint32_t kEmrSmallTextOut = 108;
// EMR_EXTTEXTOUTA/W: the text's length in characters and its offset from the record's start.
constexpr size_t kExtTextCharsAt = 44;
constexpr size_t kExtTextOffsetAt = 48;
// EMR_SMALLTEXTOUT: the length, the options, and where the text starts (after a clip rectangle
// unless the options say there is none); 8-bit characters when the options say so.
constexpr size_t kSmallTextCharsAt = 16;
constexpr size_t kSmallTextOptionsAt = 20;
constexpr size_t kSmallTextFixedBytes = 36;
constexpr size_t kSmallTextRectBytes = 16;
constexpr uint32_t kEtoNoRect = 0x100;
constexpr uint32_t kEtoSmallChars = 0x200;

// The mark that replaces the ">" of a "]]>" in a text: DEL passes libemf2svg's text handling
// unchanged in every kind of text, and the converter's own markup never holds it.
constexpr uint8_t kMark = 0x7F;
constexpr std::string_view kMarkedEnd = "]]\x7F";
// "]]>" inside a CDATA section: the section ends after "]]" and a new one starts with ">".
constexpr std::string_view kSplitEnd = "]]]]><![CDATA[>";

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Marks the ">" of every "]]>" among count characters of width bytes (1, or 2 for UTF-16LE) at
// begin; an 8-bit text of unknown length (count 0) ends at its first zero byte.
void MarkCdataEnds(std::vector<uint8_t>& emf, size_t size, uint64_t begin, uint64_t count, size_t width)
{
    if (begin >= size) return;
    const uint64_t end = count == 0 ? size : begin + count * width;
    if (end > size) return;
    int brackets = 0;
    for (uint64_t at = begin; at < end; at += width) {
        const uint32_t unit = width == 1 ? emf[at] : uint32_t{emf[at]} | uint32_t{emf[at + 1]} << 8;
        if (count == 0 && unit == 0) return;
        if (unit == '>' && brackets >= 2) emf[at] = kMark;  // the high byte of a UTF-16 ">" is 0 already
        brackets = unit == ']' ? brackets + 1 : 0;
    }
}

// Walks the records as libemf2svg does (sizes of at least 8 bytes, up to EMR_EOF) and marks the
// texts it will write. The fields of a text record are read where libemf2svg reads them, also
// past a record too short for them.
void MarkTexts(std::vector<uint8_t>& emf, size_t size)
{
    for (size_t at = 0; size - at >= 8;) {
        const uint32_t type = Le32(emf, at);
        const uint32_t length = Le32(emf, at + 4);
        if (length < 8 || length > size - at) return;
        if ((type == kEmrExtTextOutA || type == kEmrExtTextOutW) && size - at >= kExtTextOffsetAt + 4) {
            const uint64_t begin = at + uint64_t{Le32(emf, at + kExtTextOffsetAt)};
            // libemf2svg reads an 8-bit text up to its zero byte, whatever its length says.
            if (type == kEmrExtTextOutW)
                MarkCdataEnds(emf, size, begin, Le32(emf, at + kExtTextCharsAt), 2);
            else
                MarkCdataEnds(emf, size, begin, 0, 1);
        } else if (type == kEmrSmallTextOut && size - at >= kSmallTextFixedBytes) {
            const uint32_t options = Le32(emf, at + kSmallTextOptionsAt);
            const uint64_t begin = at + kSmallTextFixedBytes + ((options & kEtoNoRect) ? 0 : kSmallTextRectBytes);
            const uint32_t chars = Le32(emf, at + kSmallTextCharsAt);
            if (chars > 0) MarkCdataEnds(emf, size, begin, chars, (options & kEtoSmallChars) ? 1 : 2);
        }
        if (type == kEmrEof) return;
        at += length;
    }
}

std::string SplitMarkedEnds(std::string_view svg)
{
    std::string out;
    out.reserve(svg.size());
    for (size_t at = 0;;) {
        const size_t found = svg.find(kMarkedEnd, at);
        if (found == std::string_view::npos) {
            out.append(svg.substr(at));
            return out;
        }
        out.append(svg.substr(at, found - at));
        out.append(kSplitEnd);
        at = found + kMarkedEnd.size();
    }
}

}  // namespace

std::string ConvertEmfToSvg(std::span<const uint8_t> Emf, int32_t Width, int32_t Height)
{
    // A copy the library may write into (it blanks control characters of texts in place), with
    // zero bytes after the end where an 8-bit text without one stops.
    std::vector<uint8_t> emf(Emf.begin(), Emf.end());
    emf.resize(Emf.size() + 4, 0);
    MarkTexts(emf, Emf.size());

    generatorOptions options{};
    options.imgWidth = Width;
    options.imgHeight = Height;
    // No namespace prefix: the library leaks the prefix text it makes for one.
    options.nameSpace = const_cast<char*>("");
    options.emfplus = true;
    options.svgDelimiter = true;
    char* text = nullptr;
    size_t length = 0;
    const int converted = emf2svg(reinterpret_cast<char*>(emf.data()), Emf.size(), &text, &length, &options);
    // The library leaves its output buffer allocated also when it gives up.
    const std::unique_ptr<char, decltype(&std::free)> svg(text, &std::free);
    if (converted == 0 || svg == nullptr || length == 0) return {};
    return SplitMarkedEnds(std::string_view(svg.get(), length));
}

}  // namespace orbenta
