#include "platform/win/PeResources.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/rtl/Convert.h"

namespace orbenta {

namespace {

constexpr uint32_t kStringTableType = 6;  // RT_STRING
constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
// The platform's loader takes at most 96 sections.
constexpr uint32_t kMaxSections = 96;
// String Ids are 16 bits: 4096 blocks, and a few named entries beside them.
constexpr uint32_t kMaxEntries = 8192;
// A block: 16 strings of at most 65535 UTF-16 units, each after its length.
constexpr uint64_t kMaxBlockSize = 16 * (2 + 2 * 65535ull);

template <class T>
T Get(const uint8_t* Bytes)
{
    T value;
    std::memcpy(&value, Bytes, sizeof value);  // little-endian host, as the file
    return value;
}

bool Fits(uint64_t Offset, uint64_t Count, uint64_t Size) { return Offset <= Size && Count <= Size - Offset; }

struct TSection {
    uint32_t Address = 0;
    uint64_t Offset = 0;
    uint64_t Available = 0;  // bytes of the section that the file holds
};

class TPeImage {
public:
    TPeImage(uint64_t FileSize, const TReadAt& ReadAt) : size_(FileSize), read_(ReadAt) {}

    // The headers and the section table; false for a file that is no PE file or is damaged.
    bool ReadHeaders();
    std::optional<std::string> FindString(uint32_t Id);

private:
    bool Read(uint64_t Offset, void* Buffer, size_t Count) const
    {
        return Fits(Offset, Count, size_) && read_(Offset, Buffer, Count);
    }
    // Where the Count bytes at the address Rva lie in the file, with how many bytes of the section
    // follow them there; none when they are not all in one section's bytes in the file.
    std::optional<TSection> Locate(uint32_t Rva, uint64_t Count) const;
    // The offset field of the entry of Id (none: the first entry) of the directory at Offset of
    // the resources.
    std::optional<uint32_t> FindEntry(uint64_t Offset, std::optional<uint32_t> Id) const;
    std::optional<uint64_t> Subdirectory(uint32_t Field, const std::vector<uint64_t>& Visited) const;

    uint64_t size_;
    const TReadAt& read_;
    std::vector<TSection> sections_;
    uint32_t resourceRva_ = 0;
    uint64_t resourceOffset_ = 0;
    uint64_t resourceSize_ = 0;
};

bool TPeImage::ReadHeaders()
{
    uint8_t dos[64];
    if (!Read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
    const uint64_t pe = Get<uint32_t>(dos + 0x3C);
    uint8_t coff[24];
    if (!Read(pe, coff, sizeof coff) || std::memcmp(coff, "PE\0\0", 4) != 0) return false;
    const uint32_t sectionCount = Get<uint16_t>(coff + 6);
    const uint32_t optionalSize = Get<uint16_t>(coff + 20);
    if (sectionCount > kMaxSections) return false;
    std::vector<uint8_t> optional(optionalSize);
    if (optionalSize < 2 || !Read(pe + sizeof coff, optional.data(), optional.size())) return false;
    // The data directories follow the fields whose width differs between PE32 and PE32+.
    uint32_t countAt = 0;
    switch (Get<uint16_t>(optional.data())) {
    case 0x10B: countAt = 92; break;
    case 0x20B: countAt = 108; break;
    default: return false;
    }
    if (optionalSize < countAt + 4) return false;
    const uint32_t directoryCount = Get<uint32_t>(optional.data() + countAt);
    const uint64_t directoryAt = countAt + 4 + uint64_t(kResourceDirectory) * 8;
    if (directoryCount <= kResourceDirectory || directoryAt + 8 > optionalSize) return false;
    resourceRva_ = Get<uint32_t>(optional.data() + directoryAt);
    const uint32_t declaredSize = Get<uint32_t>(optional.data() + directoryAt + 4);

    const uint64_t tableAt = pe + sizeof coff + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        uint8_t entry[40];
        if (!Read(tableAt + uint64_t(i) * sizeof entry, entry, sizeof entry)) return false;
        const uint32_t virtualSize = Get<uint32_t>(entry + 8);
        const uint32_t rawSize = Get<uint32_t>(entry + 16);
        const uint64_t rawAt = Get<uint32_t>(entry + 20);
        // Bytes past the virtual size are not mapped; a raw part past the file's end is not there.
        uint64_t available = virtualSize != 0 && virtualSize < rawSize ? virtualSize : rawSize;
        available = rawAt > size_ ? 0 : std::min(available, size_ - rawAt);
        sections_.push_back({Get<uint32_t>(entry + 12), rawAt, available});
    }
    if (resourceRva_ == 0 || declaredSize == 0) return true;
    const std::optional<TSection> resources = Locate(resourceRva_, 16);
    if (!resources) return false;
    resourceOffset_ = resources->Offset;
    resourceSize_ = std::min<uint64_t>(declaredSize, resources->Available);
    return true;
}

std::optional<TSection> TPeImage::Locate(uint32_t Rva, uint64_t Count) const
{
    for (const TSection& section : sections_) {
        if (Rva < section.Address) continue;
        const uint64_t into = uint64_t(Rva) - section.Address;
        if (into >= section.Available) continue;
        if (Count > section.Available - into) return std::nullopt;
        return TSection{Rva, section.Offset + into, section.Available - into};
    }
    return std::nullopt;
}

std::optional<uint32_t> TPeImage::FindEntry(uint64_t Offset, std::optional<uint32_t> Id) const
{
    uint8_t header[16];
    if (!Fits(Offset, sizeof header, resourceSize_) || !Read(resourceOffset_ + Offset, header, sizeof header))
        return std::nullopt;
    const uint32_t count = uint32_t(Get<uint16_t>(header + 12)) + Get<uint16_t>(header + 14);
    if (count == 0 || count > kMaxEntries || !Fits(Offset + sizeof header, uint64_t(count) * 8, resourceSize_))
        return std::nullopt;
    std::vector<uint8_t> entries(size_t(count) * 8);
    if (!Read(resourceOffset_ + Offset + sizeof header, entries.data(), entries.size())) return std::nullopt;
    if (!Id) return Get<uint32_t>(entries.data() + 4);
    // Named entries come first; a damaged file may mix them, so every entry is looked at.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t name = Get<uint32_t>(entries.data() + size_t(i) * 8);
        if ((name & kSubdirectoryFlag) == 0 && name == *Id) return Get<uint32_t>(entries.data() + size_t(i) * 8 + 4);
    }
    return std::nullopt;
}

std::optional<uint64_t> TPeImage::Subdirectory(uint32_t Field, const std::vector<uint64_t>& Visited) const
{
    if ((Field & kSubdirectoryFlag) == 0) return std::nullopt;
    const uint64_t offset = Field & ~kSubdirectoryFlag;
    for (const uint64_t seen : Visited)
        if (seen == offset) return std::nullopt;
    return offset;
}

std::optional<std::string> TPeImage::FindString(uint32_t Id)
{
    if (resourceSize_ == 0 || Id > 0xFFFF) return std::nullopt;
    std::vector<uint64_t> visited{0};
    const std::optional<uint32_t> type = FindEntry(0, kStringTableType);
    const std::optional<uint64_t> types = type ? Subdirectory(*type, visited) : std::nullopt;
    if (!types) return std::nullopt;
    visited.push_back(*types);
    const std::optional<uint32_t> block = FindEntry(*types, Id / 16 + 1);
    const std::optional<uint64_t> languages = block ? Subdirectory(*block, visited) : std::nullopt;
    if (!languages) return std::nullopt;
    const std::optional<uint32_t> language = FindEntry(*languages, std::nullopt);
    if (!language || (*language & kSubdirectoryFlag) != 0) return std::nullopt;

    uint8_t data[16];
    if (!Fits(*language, sizeof data, resourceSize_) || !Read(resourceOffset_ + *language, data, sizeof data))
        return std::nullopt;
    const uint32_t blockSize = Get<uint32_t>(data + 4);
    if (blockSize > kMaxBlockSize) return std::nullopt;
    const std::optional<TSection> where = Locate(Get<uint32_t>(data), blockSize);
    if (!where) return std::nullopt;
    std::vector<uint8_t> bytes(blockSize);
    if (!Read(where->Offset, bytes.data(), bytes.size())) return std::nullopt;

    size_t at = 0;
    for (uint32_t i = 0;; ++i) {
        if (bytes.size() - at < 2) return std::nullopt;
        const size_t units = Get<uint16_t>(bytes.data() + at);
        at += 2;
        if (units * 2 > bytes.size() - at) return std::nullopt;
        if (i == Id % 16) {
            if (units == 0) return std::nullopt;
            std::u16string text(units, u'\0');
            for (size_t k = 0; k < units; ++k) text[k] = Get<uint16_t>(bytes.data() + at + k * 2);
            return Utf16ToUtf8(text);
        }
        at += units * 2;
    }
}

}  // namespace

std::optional<std::string> FindPeString(uint64_t FileSize, const TReadAt& ReadAt, uint32_t Id)
{
    TPeImage image(FileSize, ReadAt);
    if (!image.ReadHeaders()) return std::nullopt;
    return image.FindString(Id);
}

std::optional<std::string> FindPeStringInFile(const std::string& Path, uint32_t Id)
{
    const TReadAtFile file(Path);
    if (!file.Valid()) return std::nullopt;
    return FindPeString(file.Size(), file.Reader(), Id);
}

}  // namespace orbenta
