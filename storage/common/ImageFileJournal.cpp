/*
 * Builds the names and records of a writer's journal and reads them back, on strings alone and
 * without opening a file. A record is a run of NUL-terminated fields whose first is a one-letter
 * tag, and the tag fixes how many fields follow. Parsing walks the records in order, checks their
 * paths against the root and the writer ID, and keeps what it had read when it meets a cut or
 * unknown record. Builders and parsers must change together, since the format has no version or
 * length.
 */
#include "storage/common/ImageFileJournal.h"

#include <algorithm>
#include <filesystem>

namespace orbenta {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPendingMark = ".pending-";
constexpr std::string_view kImageSuffix = ".img";

bool IsHex(std::string_view Text)
{
    // all_of is true for empty text, so emptiness is tested apart; otherwise "ab12-" would pass as
    // a pending name with no sequence.
    return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

bool IsDecimal(std::string_view Text)
{
    return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EndsWith(std::string_view Text, std::string_view End)
{
    return Text.size() >= End.size() && Text.substr(Text.size() - End.size()) == End;
}

// An absolute, normal name below Root (not in the journals folder) whose file name is that of an
// image file.
bool IsImageFileBelow(const std::string& Path, const std::string& Root)
{
    if (Root.empty() || Path.find('\0') != std::string::npos) return false;
    const fs::path path(Path);
    // A path with "..", "." or doubled slashes differs from its normal form and is refused. The
    // test is on the text alone: links on the disk are not resolved here.
    if (!path.is_absolute() || path.lexically_normal().string() != Path) return false;
    const fs::path relative = path.lexically_relative(fs::path(Root).lexically_normal());
    // For root "/img", "/img/1/S/v1_X.img" gives "1/S/v1_X.img" and passes, while
    // "/other/v1_X.img" begins with ".." and fails. A relative root gives an empty result, so
    // nothing passes.
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == "." ||
        *relative.begin() == fs::path(ImageJournalFolder(Root)).filename())
        return false;
    const std::string name = path.filename().string();
    return name.size() > kImageSuffix.size() && EndsWith(name, kImageSuffix);
}

}  // namespace

std::string ImageJournalFolder(const std::string& Root) { return (fs::path(Root) / ".writers").string(); }

std::string ImageJournalFile(const std::string& Root, const std::string& WriterID)
{
    return (fs::path(ImageJournalFolder(Root)) / (WriterID + ".journal")).string();
}

std::string PendingFileName(const std::string& Target, const std::string& WriterID, uint64_t Sequence)
{
    // The writer ID must be hex digits without a dash, or ParsePendingFileName does not know the
    // name again.
    return Target + std::string(kPendingMark) + WriterID + "-" + std::to_string(Sequence);
}

std::optional<TPendingFileName> ParsePendingFileName(const std::string& Path)
{
    const size_t slash = Path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The last mark counts, so a target that holds the mark itself is still split correctly; a
    // mark in a folder's name is refused below.
    const size_t mark = Path.rfind(kPendingMark);
    if (mark == std::string::npos || mark < nameStart) return std::nullopt;
    TPendingFileName parsed;
    parsed.Target = Path.substr(0, mark);
    if (!EndsWith(parsed.Target, kImageSuffix) || parsed.Target.size() - nameStart <= kImageSuffix.size())
        return std::nullopt;
    std::string_view rest = std::string_view(Path).substr(mark + kPendingMark.size());
    // The safe writer's temporary file: ".<8 hex digits>.tmp" after the pending name.
    if (EndsWith(rest, ".tmp")) {
        rest.remove_suffix(4);
        // "ab12-7.0f3c9a1e" is cut at its last dot, leaving "ab12-7" to be read like a finished
        // pending name.
        const size_t dot = rest.rfind('.');
        if (dot == std::string_view::npos || !IsHex(rest.substr(dot + 1))) return std::nullopt;
        rest = rest.substr(0, dot);
        parsed.Partial = true;
    }
    const size_t dash = rest.find('-');
    // Without a dash the hex text is no writer ID, so WriterID stays empty and the caller can tell
    // such a file from a writer's own.
    if (dash == std::string_view::npos) {
        if (!IsHex(rest)) return std::nullopt;
        return parsed;
    }
    if (!IsHex(rest.substr(0, dash)) || !IsDecimal(rest.substr(dash + 1))) return std::nullopt;
    parsed.WriterID = std::string(rest.substr(0, dash));
    return parsed;
}

std::string JournalEntryRecord(const TImageFileJournal::TEntry& Entry)
{
    // No field may hold a NUL, since it would shift all later fields. An empty Row still writes
    // its terminator, so a put always has four fields.
    std::string record(1, static_cast<char>(Entry.Kind));
    record += '\0';
    auto field = [&](const std::string& Value) {
        record += Value;
        record += '\0';
    };
    field(Entry.From);
    switch (Entry.Kind) {
    case TImageFileJournal::TKind::Put:
        field(Entry.To);
        field(Entry.Row);
        break;
    case TImageFileJournal::TKind::Rename:
    case TImageFileJournal::TKind::Move: field(Entry.To); break;
    case TImageFileJournal::TKind::Remove: break;
    }
    return record;
}

std::string JournalCommitRecord(const std::string& Token)
{
    // "T" must stay unused as a TKind value: the parser tests for it before it looks at the kinds.
    std::string record("T");
    record += '\0';
    record += Token;
    record += '\0';
    return record;
}

TImageFileJournal ParseImageFileJournal(std::string_view Bytes, const std::string& Root, const std::string& WriterID)
{
    TImageFileJournal journal;
    size_t at = 0;
    // The next NUL-terminated field; none when the bytes end first.
    auto next = [&]() -> std::optional<std::string> {
        const size_t end = Bytes.find('\0', at);
        if (end == std::string_view::npos) return std::nullopt;
        std::string field(Bytes.substr(at, end - at));
        at = end + 1;
        return field;
    };
    while (at < Bytes.size()) {
        const std::optional<std::string> tag = next();
        if (!tag) break;
        if (*tag == "T") {
            const std::optional<std::string> token = next();
            if (!token) break;
            // A later commit record replaces an earlier one.
            journal.CommitToken = *token;
            continue;
        }
        if (tag->size() != 1) break;  // not a journal of ours: nothing after it is trusted
        TImageFileJournal::TEntry entry{static_cast<TImageFileJournal::TKind>((*tag)[0]), {}, {}, {}};
        std::optional<std::string> from = next(), to, row;
        if (!from) break;
        bool valid = false;
        switch (entry.Kind) {
        case TImageFileJournal::TKind::Put: {
            to = next();
            row = next();
            // Testing row covers to as well: a failed read does not advance, so when to is
            // missing, row fails too.
            if (!row) return journal;
            const std::optional<TPendingFileName> pending = ParsePendingFileName(*from);
            // The pending name must lead to this same target and writer, so a journal cannot claim
            // another writer's file. From then lies beside To and needs no root check of its own.
            valid = IsImageFileBelow(*to, Root) && pending && !pending->Partial && pending->Target == *to &&
                    pending->WriterID == WriterID;
            break;
        }
        case TImageFileJournal::TKind::Rename:
        case TImageFileJournal::TKind::Move:
            to = next();
            if (!to) return journal;
            valid = IsImageFileBelow(*from, Root) && IsImageFileBelow(*to, Root);
            break;
        case TImageFileJournal::TKind::Remove:
            valid = IsImageFileBelow(*from, Root);
            break;
        // The field count of an unknown kind is not known, so the start of the next record cannot
        // be found; the entries so far are kept.
        default: return journal;
        }
        // All fields of the record are consumed by now, so dropping it leaves the reader at the
        // next tag.
        if (!valid) continue;
        entry.From = std::move(*from);
        if (to) entry.To = std::move(*to);
        if (row) entry.Row = std::move(*row);
        journal.Entries.push_back(std::move(entry));
    }
    return journal;
}

}  // namespace orbenta
