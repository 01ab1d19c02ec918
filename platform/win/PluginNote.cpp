/*
 * Reads four short texts out of an ELF file without loading it. The path goes from the file header
 * to the section table, then to the section names, and through them to the one section whose type
 * and name both match. The first such section decides: its notes are walked until ours turns up,
 * and a failure there ends the search without trying later sections. Error is written only on
 * failure, so a successful call leaves the caller's text as it was.
 */
#include "platform/win/PluginNote.h"

#include <cstring>
#include <vector>

namespace orbenta {

namespace {

constexpr uint16_t kSectionNote = 7;  // SHT_NOTE
// A note section of ours holds four short texts; anything larger is not ours.
constexpr uint64_t kNoteLimit = 64 * 1024;
constexpr uint64_t kNamesLimit = 1024 * 1024;

template <class T>
T GetLe(const uint8_t* Bytes)
{
    T value;
    // Copied byte by byte because a field may start at an address that is not aligned for T.
    std::memcpy(&value, Bytes, sizeof value);  // little-endian host, as the file
    return value;
}

struct TElfSection {
    uint32_t Name = 0;
    uint32_t Type = 0;
    uint64_t Offset = 0;
    uint64_t Size = 0;
};

bool FitsInFile(uint64_t Offset, uint64_t Count, uint64_t FileSize)
{
    return Offset <= FileSize && Count <= FileSize - Offset;
}

// The texts of one note description: four NUL-ended texts.
std::optional<TPluginNote> SplitTexts(const uint8_t* Desc, size_t Size)
{
    std::vector<std::string> texts;
    size_t start = 0;
    // Each NUL ends one text, so "a\0b\0c\0d\0" gives texts starting at 0, 2, 4 and 6. Bytes after
    // the fourth NUL are ignored, and a fourth text without its NUL does not count.
    for (size_t i = 0; i < Size && texts.size() < 4; ++i) {
        if (Desc[i] != 0) continue;
        texts.emplace_back(reinterpret_cast<const char*>(Desc) + start, i - start);
        start = i + 1;
    }
    if (texts.size() < 4) return std::nullopt;
    return TPluginNote{texts[0], texts[1], texts[2], texts[3]};
}

}  // namespace

std::optional<TPluginNote> ParsePluginNote(uint64_t FileSize, const TReadAt& ReadAt, std::string& Error)
{
    uint8_t header[64];
    if (FileSize < sizeof header || !ReadAt(0, header, sizeof header) || std::memcmp(header, "\x7f" "ELF", 4) != 0) {
        Error = "not an ELF file";
        return std::nullopt;
    }
    if (header[4] != 2 || header[5] != 1) {
        Error = "not a 64-bit little-endian ELF file";
        return std::nullopt;
    }
    const uint64_t tableOffset = GetLe<uint64_t>(header + 0x28);
    const uint16_t entrySize = GetLe<uint16_t>(header + 0x3A);
    const uint16_t count = GetLe<uint16_t>(header + 0x3C);
    const uint16_t namesIndex = GetLe<uint16_t>(header + 0x3E);
    // Entries may be larger than the 64 bytes read from each, but not smaller. A count of 0 fails
    // here too, since no names index is below it. The 64-bit product of two 16-bit fields cannot
    // overflow.
    if (entrySize < 64 || namesIndex >= count || !FitsInFile(tableOffset, uint64_t(entrySize) * count, FileSize)) {
        Error = "damaged section table";
        return std::nullopt;
    }
    std::vector<TElfSection> sections(count);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t entry[64];
        if (!ReadAt(tableOffset + uint64_t(i) * entrySize, entry, sizeof entry)) {
            Error = "damaged section table";
            return std::nullopt;
        }
        sections[i] = {GetLe<uint32_t>(entry), GetLe<uint32_t>(entry + 4), GetLe<uint64_t>(entry + 0x18),
                       GetLe<uint64_t>(entry + 0x20)};
    }
    const TElfSection& namesSection = sections[namesIndex];
    // The size comes from the file, so it is bounded before memory is allocated for it.
    if (namesSection.Size > kNamesLimit || !FitsInFile(namesSection.Offset, namesSection.Size, FileSize)) {
        Error = "damaged section names";
        return std::nullopt;
    }
    // One zero byte more than the section holds: strcmp below then stops inside the buffer even if
    // the last name lacks its NUL.
    std::vector<char> names(namesSection.Size + 1, '\0');
    if (!ReadAt(namesSection.Offset, names.data(), namesSection.Size)) {
        Error = "damaged section names";
        return std::nullopt;
    }
    for (const TElfSection& section : sections) {
        if (section.Type != kSectionNote || section.Name >= namesSection.Size ||
            std::strcmp(names.data() + section.Name, ObPluginNoteSection) != 0)
            continue;
        if (section.Size > kNoteLimit || !FitsInFile(section.Offset, section.Size, FileSize)) {
            Error = "damaged plug-in note";
            return std::nullopt;
        }
        std::vector<uint8_t> bytes(section.Size);
        if (!ReadAt(section.Offset, bytes.data(), bytes.size())) {
            Error = "damaged plug-in note";
            return std::nullopt;
        }
        // Notes: name size, description size, type, then name and description, each padded to 4.
        size_t at = 0;
        // The position never passes the end of the bytes, so this unsigned difference cannot wrap;
        // each advance below is checked against what remains.
        while (bytes.size() - at >= 12) {
            const uint64_t nameSize = GetLe<uint32_t>(bytes.data() + at);
            const uint64_t descSize = GetLe<uint32_t>(bytes.data() + at + 4);
            const uint32_t type = GetLe<uint32_t>(bytes.data() + at + 8);
            // Rounds up to a multiple of 4: 8 stays 8, 45 becomes 48. In 64 bits a size near 4 GiB
            // cannot wrap round to a small span.
            const uint64_t nameSpan = (nameSize + 3) & ~uint64_t(3);
            const uint64_t descSpan = (descSize + 3) & ~uint64_t(3);
            at += 12;
            if (nameSpan > bytes.size() - at || descSpan > bytes.size() - at - nameSpan) break;
            const uint8_t* owner = bytes.data() + at;
            const uint8_t* desc = owner + nameSpan;
            at += nameSpan + descSpan;
            // The owner's size of 8 counts its NUL, and testing it first ensures that memcmp has 8
            // bytes to read. A foreign note is simply skipped, as the position already lies behind
            // it.
            if (type != ObPluginNoteType || nameSize != 8 || std::memcmp(owner, "Orbenta", 8) != 0) continue;
            if (auto note = SplitTexts(desc, descSize)) return note;
            Error = "damaged plug-in note";
            return std::nullopt;
        }
        Error = "damaged plug-in note";
        return std::nullopt;
    }
    Error = "no plug-in note";
    return std::nullopt;
}

std::optional<TPluginNote> ReadPluginNote(const std::string& Path, std::string& Error)
{
    const TReadAtFile file(Path);
    if (!file.Valid()) {
        Error = Path + ": cannot be read";
        return std::nullopt;
    }
    std::optional<TPluginNote> note = ParsePluginNote(file.Size(), file.Reader(), Error);
    if (!note) Error = Path + ": " + Error;
    return note;
}

}  // namespace orbenta
