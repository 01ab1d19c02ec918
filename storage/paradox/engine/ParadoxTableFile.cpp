/*
 * Converts a table between its file bytes and an in-memory image, and creates the files of a new
 * table. Reading loads the whole data file, parses its header and follows the chain of data
 * blocks, gathering the records in chain order. Writing goes the other way: it packs the records
 * into freshly numbered blocks, takes one index entry from each block, builds the index tree over
 * those entries and replaces both files whole. The functions keep no state between calls, and
 * every failure leaves as an exception.
 */
#include "storage/paradox/engine/ParadoxTableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "storage/paradox/engine/ParadoxEngineError.h"

namespace orbenta {

namespace {

// The format numbers blocks with 16 bits.
constexpr int kMaxParadoxBlocks = 0xFFFF;
// The 2 is widened before the shift because 2 << 30 does not fit a 32-bit int.
constexpr int64_t kMaxParadoxTableBytes = int64_t{2} << 30;

// Does no bounds check: both At and At + 1 must lie inside Bytes.
int16_t SignedWordAt(std::string_view Bytes, size_t At)
{
    // Without the uint8_t casts a byte such as 0xC8 could be sign-extended where char is signed
    // and spoil the high half.
    return static_cast<int16_t>(static_cast<uint8_t>(Bytes[At]) | (static_cast<uint8_t>(Bytes[At + 1]) << 8));
}

// Block numbers are unsigned: the bytes FE FF mean block 65534 here, where SignedWordAt gives -2.
uint16_t BlockWordAt(std::string_view Bytes, size_t At)
{
    return static_cast<uint16_t>(SignedWordAt(Bytes, At));
}

std::string LittleWord(int Value)
{
    return std::string{static_cast<char>(Value & 0xFF), static_cast<char>((Value >> 8) & 0xFF)};
}

// The third word is the offset of the last record from the first, not a count: three records of
// 100 bytes store 200, and one record stores 0. ParseParadoxTable reverses this by dividing and
// adding 1.
std::string BlockHeader(int Next, int Previous, int Records, int RecordSize)
{
    return LittleWord(Next) + LittleWord(Previous) + LittleWord((Records - 1) * RecordSize);
}

// The three short integers that follow an index entry's key: the block it names, a count and a
// reserved one, kept as the format keeps short integers.
std::string IndexReference(int Block, int Count)
{
    const TParadoxField shortField{"", TParadoxFieldType::ShortInt, 0};
    return EncodeParadoxField(shortField, int64_t{Block}, 0) + EncodeParadoxField(shortField, int64_t{Count}, 0) +
           EncodeParadoxField(shortField, int64_t{0}, 0);
}

struct TIndexBuild {
    std::string Blocks;
    int BlockCount = 0;
    int Levels = 0;
    // Stays 1 for an empty table, whose index has no blocks.
    int BlockKb = 1;
    // Counts the entries of all levels, not just those naming data blocks.
    uint32_t EntryCount = 0;
};

// A tree of index blocks over the entries of the data blocks: the root is block 1, each level
// below follows the one above it, and every block is chained to the next. An entry of an upper
// level names an index block below and counts the records under it.
TIndexBuild BuildIndex(std::vector<std::string> Entries, std::vector<int> Covered, size_t EntryBytes)
{
    TIndexBuild build;
    if (Entries.empty()) return build;
    // Takes the smallest block size that holds all entries in a single block; 300 entries of 10
    // bytes need 3000 bytes plus the header, so 4 KB. When even 32 KB is too small, 32 stays
    // chosen and the tree gets more levels.
    for (int kb : {1, 2, 4, 8, 16, 32}) {
        build.BlockKb = kb;
        if (Entries.size() * EntryBytes + kParadoxDataBlockHeaderBytes <= static_cast<size_t>(kb) * 1024) break;
    }
    const size_t blockBytes = static_cast<size_t>(build.BlockKb) * 1024;
    const size_t perBlock = (blockBytes - kParadoxDataBlockHeaderBytes) / EntryBytes;
    // The last 6 bytes of an entry are the three short integers from IndexReference.
    const size_t keyBytes = EntryBytes - 6;
    // The levels, leaves first: the entries of each block and the records each block covers.
    struct TLevel {
        std::vector<std::vector<std::string>> Blocks;
        std::vector<int> Covered;
    };
    std::vector<TLevel> levels;
    size_t total = 0;
    // Each pass cuts one level into blocks and makes the first key of each block an entry of the
    // level above, until one block remains as the root. With 5000 entries of 10 bytes, a 32 KB
    // block holds 3276, so there are two leaves (3276 and 1724 entries) and a root of two: 3
    // blocks, 2 levels, 5002 entries.
    while (true) {
        TLevel level;
        for (size_t from = 0; from < Entries.size(); from += perBlock) {
            const size_t count = std::min(perBlock, Entries.size() - from);
            level.Blocks.emplace_back(Entries.begin() + static_cast<std::ptrdiff_t>(from),
                                      Entries.begin() + static_cast<std::ptrdiff_t>(from + count));
            int records = 0;
            for (size_t i = 0; i < count; ++i) records += Covered[from + i];
            level.Covered.push_back(records);
        }
        total += level.Blocks.size();
        // Checked over all levels together, since they share one run of 16-bit block numbers.
        if (total > static_cast<size_t>(kMaxParadoxBlocks))
            throw EDBEngineError(kParadoxErrorInvalidOperation, "The table is too large for its primary index");
        build.EntryCount += static_cast<uint32_t>(Entries.size());
        levels.push_back(std::move(level));
        if (levels.back().Blocks.size() == 1) break;
        // The keys of the level above; their block references follow once every level is numbered.
        std::vector<std::string> upper;
        // Leaf entries arrive with their reference, which is cut off here; entries of higher
        // levels are still bare keys, so the cut leaves them unchanged.
        for (const auto& block : levels.back().Blocks) upper.push_back(block.front().substr(0, keyBytes));
        Entries = std::move(upper);
        // Copied rather than moved, because the counts in levels are needed again when the
        // references are written.
        Covered = levels.back().Covered;
    }
    // Numbers run from the root down, so a level's first number is known only after all levels
    // above it are sized. In the 5000-entry case the root is 1 and the leaves are 2 and 3.
    std::vector<int> firstOf(levels.size());
    int next = 1;
    for (size_t l = levels.size(); l-- > 0;) {
        firstOf[l] = next;
        next += static_cast<int>(levels[l].Blocks.size());
    }
    build.BlockCount = next - 1;
    for (size_t l = levels.size(); l-- > 0;) {
        const TLevel& level = levels[l];
        for (size_t b = 0; b < level.Blocks.size(); ++b) {
            const int number = firstOf[l] + static_cast<int>(b);
            // The chain ignores level borders: the last block of one level points to the first of
            // the next, and only the final block has 0 as its next.
            std::string block = BlockHeader(number < build.BlockCount ? number + 1 : 0, number - 1,
                                            static_cast<int>(level.Blocks[b].size()), static_cast<int>(EntryBytes));
            for (size_t i = 0; i < level.Blocks[b].size(); ++i) {
                // Holds because every block of a level except its last is full, so entry i of
                // block b stands for block b * perBlock + i of the level below.
                const size_t child = b * perBlock + i;
                block += l == 0 ? level.Blocks[b][i]
                                : level.Blocks[b][i] + IndexReference(firstOf[l - 1] + static_cast<int>(child), levels[l - 1].Covered[child]);
            }
            block.resize(blockBytes, '\0');
            build.Blocks += block;
        }
    }
    build.Levels = static_cast<int>(levels.size());
    return build;
}

// Returns only on success, as RaiseParadoxWriteError always throws.
void WriteWhole(const std::string& Path, const std::string& Bytes)
{
    int error = 0;
    if (!TryWriteFileSafely(Path, [&](int Fd) { return WriteAllBytes(Fd, Bytes.data(), Bytes.size()); }, error))
        RaiseParadoxWriteError(Path, error);
}

void WriteNewFile(const std::string& Path, const std::string& Bytes)
{
    // O_EXCL makes an existing file an error instead of overwriting it.
    TUniqueFd fd(::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.Get() < 0) throw EFCreateError::ForFile(Path, SysErrorMessage(errno));
    if (const int error = WriteAllBytes(fd.Get(), Bytes.data(), Bytes.size())) throw EFCreateError::ForFile(Path, SysErrorMessage(error));
    // Closed by hand because a write error may surface only at close; Release gives up ownership
    // first, so the descriptor is not closed a second time.
    if (::close(fd.Release()) != 0) throw EFCreateError::ForFile(Path, SysErrorMessage(errno));
}

}  // namespace

void RaiseParadoxWriteError(const std::string& Path, int Error)
{
    // An exhausted disk quota is reported as a full disk, too.
    if (Error == ENOSPC || Error == EDQUOT)
        throw EDBEngineError(kParadoxErrorDiskFull, "Insufficient disk space.", Path);
    throw EDBEngineError(kParadoxErrorInvalidOperation, Format("Cannot write the table file: %s", SysErrorMessage(Error)), Path);
}

TParadoxTableImage ParseParadoxTable(std::string_view Bytes, const std::string& Path)
{
    TParadoxTableImage image;
    image.Header = ParseParadoxDataHeader(Bytes, Path);
    const TParadoxDataHeader& header = image.Header;
    image.HeaderBytes = std::string(Bytes.substr(0, static_cast<size_t>(header.HeaderSize)));
    const size_t blockBytes = static_cast<size_t>(header.BlockBytes);
    // Rounds down, so a partial block at the end does not count and any block number up to this
    // one can be read in full.
    const size_t blocksInFile = (Bytes.size() - static_cast<size_t>(header.HeaderSize)) / blockBytes;
    const size_t recordSize = static_cast<size_t>(header.RecordSize);
    const size_t capacity = (blockBytes - kParadoxDataBlockHeaderBytes) / recordSize;
    if (header.RecordCount == 0 && header.FirstBlock == 0) return image;
    // Block numbers start at 1 and 0 ends the chain, hence the extra slot.
    std::vector<bool> visited(blocksInFile + 1, false);
    for (size_t block = static_cast<size_t>(header.FirstBlock); block != 0;) {
        if (block > blocksInFile) throw EDBEngineError(kParadoxErrorCorruptFile, "Corrupt table file: a block lies beyond the end", Path);
        if (visited[block]) throw EDBEngineError(kParadoxErrorCorruptFile, "Corrupt table file: the blocks form a loop", Path);
        visited[block] = true;
        const size_t at = static_cast<size_t>(header.HeaderSize) + (block - 1) * blockBytes;
        const int16_t added = SignedWordAt(Bytes, at + 4);
        // A negative word marks a block without records; it is passed over, but its link is still
        // followed.
        if (added >= 0) {
            // With records of 100 bytes, 200 means three records, while 250 is rejected as no
            // multiple. The capacity check keeps the copying below inside the block.
            if (static_cast<size_t>(added) % recordSize != 0 || static_cast<size_t>(added) / recordSize + 1 > capacity)
                throw EDBEngineError(kParadoxErrorCorruptFile, "Corrupt table file: wrong record count in a block", Path);
            const size_t count = static_cast<size_t>(added) / recordSize + 1;
            for (size_t r = 0; r < count; ++r)
                image.Records.emplace_back(Bytes.substr(at + kParadoxDataBlockHeaderBytes + r * recordSize, recordSize));
        }
        block = BlockWordAt(Bytes, at);
    }
    return image;
}

TParadoxTableImage ReadParadoxTableFile(const std::string& Path)
{
    int error = 0;
    TUniqueFd fd(OpenRegularFileForReading(Path, kMaxParadoxTableBytes, error));
    if (fd.Get() < 0)
        throw EDBEngineError(kParadoxErrorNotFound, Format("Cannot open the table file: %s", SysErrorMessage(error)), Path);
    std::string bytes;
    if (const int readError = ReadAllBytes(fd.Get(), kMaxParadoxTableBytes, bytes))
        throw EDBEngineError(kParadoxErrorInvalidOperation, Format("Cannot read the table file: %s", SysErrorMessage(readError)), Path);
    return ParseParadoxTable(bytes, Path);
}

TParadoxTableDef ParadoxTableDefOf(const TParadoxDataHeader& Header, const std::string& Name)
{
    return {Name, Header.KeyFields, Header.Fields};
}

// The records must already be in index order: nothing sorts them here, and the first record of
// each block supplies that block's key. An empty IndexPath writes the data file alone.
void WriteParadoxTableFiles(const std::string& DataPath, const std::string& IndexPath, const TParadoxTableImage& Image)
{
    const TParadoxDataHeader& header = Image.Header;
    const size_t recordSize = static_cast<size_t>(header.RecordSize);
    const size_t blockBytes = static_cast<size_t>(header.BlockBytes);
    const size_t perBlock = (blockBytes - kParadoxDataBlockHeaderBytes) / recordSize;
    // Rounds up: 250 records at 100 per block take 3 blocks. No records give no blocks, leaving
    // just the headers.
    const size_t blocks = (Image.Records.size() + perBlock - 1) / perBlock;
    if (blocks > static_cast<size_t>(kMaxParadoxBlocks))
        throw EDBEngineError(kParadoxErrorInvalidOperation, "The table is too large for its file", DataPath);

    size_t keyBytes = 0;
    for (int i = 0; i < header.KeyFields; ++i) keyBytes += static_cast<size_t>(ParadoxFieldBytes(header.Fields[static_cast<size_t>(i)]));
    std::vector<std::string> entries;
    std::vector<int> covered;
    // Starts from the header as it was read, so that bytes not patched below are carried over.
    std::string data = Image.HeaderBytes;
    TParadoxBlockCounts counts{static_cast<uint32_t>(Image.Records.size()), static_cast<int>(blocks), header.AutoInc};
    PatchParadoxDataHeader(data, counts);
    for (size_t b = 0; b < blocks; ++b) {
        const size_t from = b * perBlock;
        const size_t count = std::min(perBlock, Image.Records.size() - from);
        const int number = static_cast<int>(b + 1);
        std::string block = BlockHeader(b + 1 < blocks ? number + 1 : 0, number - 1, static_cast<int>(count), static_cast<int>(recordSize));
        for (size_t i = 0; i < count; ++i) block += Image.Records[from + i];
        block.resize(blockBytes, '\0');
        data += block;
        // The key is simply the start of the record, since the key fields are its leading fields.
        entries.push_back(Image.Records[from].substr(0, keyBytes) + IndexReference(number, static_cast<int>(count)));
        covered.push_back(static_cast<int>(count));
    }
    std::string index;
    if (!IndexPath.empty()) {
        const TIndexBuild build = BuildIndex(std::move(entries), std::move(covered), keyBytes + 6);
        index = NewParadoxIndexHeader(ParadoxTableDefOf(header, std::filesystem::path(DataPath).stem().string()));
        // The root is block 1 whenever the index has blocks, and 0 when it has none.
        PatchParadoxIndexHeader(index, build.EntryCount, build.BlockCount, build.BlockCount > 0 ? 1 : 0, build.Levels, build.BlockKb);
        index += build.Blocks;
    }
    // The data file goes first: an index that failed to follow is written again with the next
    // change, and the engine reads the data file alone.
    WriteWhole(DataPath, data);
    if (!IndexPath.empty()) WriteWhole(IndexPath, index);
}

void WriteParadoxTable(const std::string& Folder, const TParadoxTableDef& Table)
{
    bool blobs = false;
    // All fields are checked before the first file is created, so an invalid size leaves nothing
    // on disk.
    for (const TParadoxField& field : Table.Fields) {
        const int bytes = ParadoxFieldBytes(field);
        if (bytes < 1 || bytes > 255) throw Exception("The Paradox field " + field.Name + " has no valid size");
        blobs = blobs || IsParadoxBlobType(field.Type);
    }
    const std::string base = IncludeTrailingPathDelimiter(Folder) + Table.Name;
    WriteNewFile(base + ".db", NewParadoxDataHeader(Table));
    if (Table.KeyFields > 0) WriteNewFile(base + ".px", NewParadoxIndexHeader(Table));
    if (blobs) WriteNewFile(base + ".mb", NewParadoxBlobFile());
}

}  // namespace orbenta
