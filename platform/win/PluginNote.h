// The description a plug-in library carries in an ELF note (what a Windows version resource held):
// name, description, version and build time, read from the file without loading it, so that a
// list of installed plug-ins runs none of their code.
//
// The note lies in the section ".note.orbenta.plugin", owner "Orbenta", type ObPluginNoteType; its
// description is the four texts, each ended by a NUL byte. A plug-in places it with
// OB_PLUGIN_NOTE in one of its sources.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/rtl/ReadAt.h"

namespace orbenta {

inline constexpr uint32_t ObPluginNoteType = 0x4f42;
inline constexpr const char* ObPluginNoteSection = ".note.orbenta.plugin";

struct TPluginNote {
    std::string Name;
    std::string Description;
    std::string Version;
    std::string BuildTime;
};

// The note of a 64-bit little-endian ELF file of FileSize bytes reached through ReadAt; no value
// with the reason in Error for a file that is no such ELF file, is damaged, or has no note.
std::optional<TPluginNote> ParsePluginNote(uint64_t FileSize, const TReadAt& ReadAt, std::string& Error);
// The same for the file Path.
std::optional<TPluginNote> ReadPluginNote(const std::string& Path, std::string& Error);

}  // namespace orbenta

// clang's address sanitizer pads instrumented globals, which would break the note's layout (gcc
// leaves variables of named sections alone).
#if defined(__clang__)
#define OB_PLUGIN_NOTE_UNPADDED __attribute__((no_sanitize("address")))
#else
#define OB_PLUGIN_NOTE_UNPADDED
#endif

// Places the note in the plug-in being built (once per library, at namespace scope).
#define OB_PLUGIN_NOTE_TEXT(NAME, DESCRIPTION, VERSION) NAME "\0" DESCRIPTION "\0" VERSION "\0" __DATE__ " " __TIME__
#define OB_PLUGIN_NOTE(NAME, DESCRIPTION, VERSION)                                                          \
    namespace {                                                                                             \
    struct TObPluginNoteLayout {                                                                            \
        uint32_t NameSize, DescSize, Type;                                                                  \
        char Owner[8];                                                                                      \
        char Desc[(sizeof(OB_PLUGIN_NOTE_TEXT(NAME, DESCRIPTION, VERSION)) + 3) & ~size_t(3)];              \
    };                                                                                                      \
    OB_PLUGIN_NOTE_UNPADDED __attribute__((section(".note.orbenta.plugin"), used, aligned(4)))            \
    const TObPluginNoteLayout                                                                               \
        obPluginNote = {8, sizeof(OB_PLUGIN_NOTE_TEXT(NAME, DESCRIPTION, VERSION)), orbenta::ObPluginNoteType, \
                        "Orbenta", OB_PLUGIN_NOTE_TEXT(NAME, DESCRIPTION, VERSION)};                        \
    }
