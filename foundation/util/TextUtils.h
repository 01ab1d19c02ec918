// Small text helpers: DOS error texts, safe file names, capitalisation, GUID texts, environment
// expansion, zero-terminated buffers and 256-bit sets.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orbenta {

// English text of a DOS or run-time I/O error code; "Unknown code: <n>." for others.
std::string DosErrorText(int32_t Code);

// Each of * / : < > ? \ | replaced by "_", then trailing blanks removed.
std::string MakeFileNameSafe(std::string_view Text);

// The whole text lower-cased, then its first character upper-cased (any letter, not just ASCII).
std::string CapitalizeFirst(std::string_view Text);

// A new GUID in the upper-case registry form "{...}" (38 characters); NoBraces drops the braces,
// NoDashes the "-". Empty when no GUID can be created.
std::string NewGuidStr(bool NoBraces, bool NoDashes);

// Longest text ExpandEnvVars returns, in bytes.
inline constexpr size_t ExpandEnvVarsMaxLength = 260;

// Expands every %NAME% from the environment (a name that is not set stays as written). The
// Windows folder variables TEMP, TMP, USERPROFILE, APPDATA, LOCALAPPDATA, PROGRAMDATA and
// ALLUSERSPROFILE, when not set, expand to their folders here (SystemFolders.h); USERNAME and
// COMPUTERNAME to the login name and the host name (SessionData.h). A result longer
// than ExpandEnvVarsMaxLength bytes is cut there, on a character boundary.
std::string ExpandEnvVars(std::string_view Text);

// Appends Text, cut to 515 bytes on a character boundary, to the zero-terminated Dest; the
// caller guarantees room for it and the terminating zero.
void StrCatShort(char* Dest, std::string_view Text);

// A new zero-terminated copy of Text (free it with StrDisposeToString), nullptr for an empty text.
char* StrNewFromString(std::string_view Text);
// The text of a buffer from StrNewFromString, which is then freed; empty for nullptr.
std::string StrDisposeToString(char* P);

// A 256-bit set laid out as the runtime's set of bytes: bit b is bit (b mod 8) of byte b div 8.
using TByteSet = std::span<const uint8_t, 32>;
bool IsBitSet(uint8_t Bit, TByteSet Set);

}  // namespace orbenta
