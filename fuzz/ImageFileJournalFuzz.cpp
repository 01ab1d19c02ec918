// Feeds arbitrary bytes, as a damaged or planted journal of an external images writer holds them,
// to the journal reader: every entry it keeps names files below the root only (a put its own
// writer's pending file of its target), never a crash. The bytes are also read as a file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/common/ImageFileJournal.h"

namespace {

void CheckBelowRoot(const std::string& Path)
{
    const std::filesystem::path path(Path);
    if (path.lexically_normal().string() != Path) abort();
    const std::filesystem::path relative = path.lexically_relative("/srv/Images");
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == "." || *relative.begin() == ".writers")
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string input(reinterpret_cast<const char*>(Data), Size);
    const orbenta::TImageFileJournal journal = orbenta::ParseImageFileJournal(input, "/srv/Images", "00ab");
    for (const orbenta::TImageFileJournal::TEntry& entry : journal.Entries) {
        CheckBelowRoot(entry.From);
        if (entry.Kind == orbenta::TImageFileJournal::TKind::Remove) continue;
        CheckBelowRoot(entry.To);
        if (entry.Kind != orbenta::TImageFileJournal::TKind::Put) continue;
        const auto pending = orbenta::ParsePendingFileName(entry.From);
        if (!pending || pending->Target != entry.To || pending->WriterID != "00ab" || pending->Partial) abort();
    }
    if (const auto pending = orbenta::ParsePendingFileName(input))
        if (pending->Target.size() >= input.size() || input.compare(0, pending->Target.size(), pending->Target) != 0)
            abort();
    return 0;
}
