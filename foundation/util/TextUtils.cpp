/*
 * Turns error codes, names, GUIDs and environment references into text, and moves text in and out
 * of zero-terminated buffers. The functions keep no state between calls. ExpandEnvVars and
 * StrCatShort limit the length of what they produce through CharBoundary, so their cut never falls
 * inside a UTF-8 character. Expansion hands the name between two percent signs to LookUpVariable,
 * which falls back from the environment to system folders and names. A buffer made by
 * StrNewFromString belongs to the caller until StrDisposeToString frees it.
 */
#include "foundation/util/TextUtils.h"

#include <cstdlib>
#include <cstring>

#include "foundation/system/SessionData.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/SysUtils.h"

extern char** environ;

namespace orbenta {

namespace {

// The length of the longest prefix of text, at most limit bytes, that ends on a UTF-8 character
// boundary.
size_t CharBoundary(std::string_view text, size_t limit)
{
    if (text.size() <= limit) return text.size();
    // The return above guarantees that text[limit], the first byte left out, exists. While it is a
    // continuation byte the cut moves back: "aé" has 3 bytes, so with limit 2 the cut goes to 1
    // and only "a" is kept.
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

// The environment value of name: exact match first, then any letter case (Windows names are
// case-insensitive), then the folder a Windows variable stands for.
std::optional<std::string> LookUpVariable(const std::string& name)
{
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    // getenv compares letter case exactly, so this scan is what finds "Path" when "PATH" is asked
    // for. The first match in environ order wins.
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq && SameText(std::string_view(*e, static_cast<size_t>(eq - *e)), name)) return std::string(eq + 1);
    }
    if (auto folder = SystemFolderFromWindowsName(name)) return SystemFolderPath(*folder);
    // The two names that a Windows session always sets, from the system itself here.
    if (SameText(name, "USERNAME")) return SystemUserName();
    if (SameText(name, "COMPUTERNAME")) return SystemComputerName();
    return std::nullopt;
}

}  // namespace

std::string DosErrorText(int32_t Code)
{
    switch (Code) {
    case 1: return "Invalid function.";
    case 2: return "File was not found.";
    case 3: return "Path was not found.";
    case 4: return "Too many open files.";
    case 5: return "File access denied.";
    case 6: return "Invalid file handle.";
    case 7:
    case 14: return "Not enough memory.";
    case 19:
    case 150: return "Disk is write-protected.";
    case 21:
    case 152: return "Drive not ready.";
    case 29: return "Device write fault.";
    case 30: return "Device read fault.";
    case 31: return "Hardware failure.";
    case 32: return "Sharing violation.";
    case 33: return "Lock violation.";
    case 39: return "Disk is full.";
    case 100: return "Error reading file.";
    case 101:
    case 112: return "Error writing file. Disk is probably full";
    case 103: return "File is not open.";
    case 106: return "Invalid numeric format";
    default: return "Unknown code: " + std::to_string(Code) + ".";
    }
}

std::string MakeFileNameSafe(std::string_view Text)
{
    std::string result(Text);
    // strchr also finds the terminating zero of its set, so a zero byte in the text is excluded
    // explicitly and stays.
    for (char& c : result)
        if (std::strchr("*/:<>?\\|", c) && c != '\0') c = '_';
    return TrimRight(result);
}

std::string CapitalizeFirst(std::string_view Text)
{
    std::string lower = AnsiLowerCase(Text);
    if (lower.empty()) return lower;
    // The first character with all its UTF-8 continuation bytes.
    size_t n = 1;
    while (n < lower.size() && (static_cast<unsigned char>(lower[n]) & 0xC0) == 0x80) ++n;
    // The upper-case form may have another byte length, so the text is joined anew instead of
    // being overwritten in place.
    return AnsiUpperCase(std::string_view(lower).substr(0, n)) + lower.substr(n);
}

std::string NewGuidStr(bool NoBraces, bool NoDashes)
{
    std::string text;
    try {
        text = TGUID::NewGuid().ToString();
    } catch (const std::exception&) {
        return {};
    }
    // Dropping the first and last character takes the 38 characters to 36; without dashes 32
    // remain.
    if (NoBraces) text = text.substr(1, text.size() - 2);
    if (NoDashes) std::erase(text, '-');
    return text;
}

std::string ExpandEnvVars(std::string_view Text)
{
    std::string result;
    size_t i = 0;
    while (i < Text.size()) {
        const size_t open = Text.find('%', i);
        if (open == std::string_view::npos) {
            result.append(Text.substr(i));
            break;
        }
        result.append(Text.substr(i, open - i));
        const size_t close = Text.find('%', open + 1);
        if (close == std::string_view::npos) {
            result.append(Text.substr(open));
            break;
        }
        const std::string name(Text.substr(open + 1, close - open - 1));
        std::optional<std::string> value;
        // An empty name is not looked up: "%%TEMP%" gives one "%", then the value of TEMP.
        if (!name.empty()) value = LookUpVariable(name);
        if (value) {
            result += *value;
            // The scan goes on behind the closing "%", so percent signs inside a value are not
            // expanded again.
            i = close + 1;
        } else {
            // Not a variable: the first "%" stays, and the second may open the next reference.
            result += '%';
            i = open + 1;
        }
    }
    result.resize(CharBoundary(result, ExpandEnvVarsMaxLength));
    return result;
}

void StrCatShort(char* Dest, std::string_view Text)
{
    // The append writes n + 1 bytes from the old terminator on, at most 516.
    const size_t n = CharBoundary(Text, 515);
    char* end = Dest + std::strlen(Dest);
    std::memcpy(end, Text.data(), n);
    end[n] = '\0';
}

char* StrNewFromString(std::string_view Text)
{
    if (Text.empty()) return nullptr;
    char* p = new char[Text.size() + 1];
    std::memcpy(p, Text.data(), Text.size());
    p[Text.size()] = '\0';
    return p;
}

std::string StrDisposeToString(char* P)
{
    if (!P) return {};
    // The text is copied before its buffer is freed, up to the first zero byte.
    std::string text(P);
    delete[] P;
    return text;
}

bool IsBitSet(uint8_t Bit, TByteSet Set)
{
    // Bit 10 is bit 2 of byte 1. The largest value, 255, gives byte 31, so the index stays inside
    // the set.
    return (Set[Bit >> 3] >> (Bit & 7)) & 1;
}

}  // namespace orbenta
