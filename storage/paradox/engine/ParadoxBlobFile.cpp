/*
 * Reads a blob from the place its reference names and appends new blobs at the end of the file. A
 * reference packs two things into one offset: the block's start in the upper bits and, in the low
 * byte, either an entry number within a shared block or 0xFF for a blob that has its blocks to
 * itself. ReadParadoxBlob decodes this through a reader function and needs no file of its own,
 * while TParadoxBlobFile supplies the reader from an open file. Append writes only the 0xFF kind,
 * and it flushes the data before it hands out the reference.
 */
#include "storage/paradox/engine/ParadoxBlobFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "storage/paradox/engine/ParadoxEngineError.h"
#include "storage/paradox/engine/ParadoxTableFile.h"

namespace orbenta {

namespace {

constexpr uint8_t kSingleBlobBlock = 2;
constexpr uint8_t kSubAllocatedBlock = 3;
// Type byte, block count (2 bytes), length (4) and modification count (2) make 9; the content
// follows directly.
constexpr size_t kSingleBlobHeaderBytes = 9;
// The entry table runs from byte 12 to 12 + 64 * 5 = 332 of the block.
constexpr size_t kSubAllocatedEntriesAt = 12;
constexpr size_t kSubAllocatedEntryBytes = 5;
constexpr size_t kSubAllocatedEntries = 64;
// A reference has 32 bits for the offset and its low byte is taken, which bounds where a block can
// lie.
constexpr uint32_t kMaxBlobFileBytes = 0xFFFFFF00u;

[[noreturn]] void CorruptBlob(const std::string& Path, const std::string& What)
{
    throw EDBEngineError(kParadoxErrorCorruptFile, "Corrupt blob file: " + What, Path);
}

// One pread may return fewer bytes than asked for, so the loop goes on until Count bytes are
// there. An interrupted call is repeated, and reaching the end of the file early counts as
// corruption, not as a short result.
std::string ReadAt(int Fd, uint64_t Offset, size_t Count, const std::string& Path)
{
    std::string bytes(Count, '\0');
    size_t done = 0;
    while (done < Count) {
        const ssize_t got = ::pread(Fd, bytes.data() + done, Count - done, static_cast<off_t>(Offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw EDBEngineError(kParadoxErrorInvalidOperation, "Cannot read the blob file: " + SysErrorMessage(errno), Path);
        if (got == 0) CorruptBlob(Path, "a blob lies beyond the end");
        done += static_cast<size_t>(got);
    }
    return bytes;
}

// Little-endian, read from the highest byte down: 10 27 00 00 gives 0x2710, which is 10000. The
// caller makes sure that four bytes are there, as the index is not checked.
uint32_t LongOf(std::string_view Bytes, size_t At)
{
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<uint8_t>(Bytes[At + i]);
    return value;
}

uint16_t WordOf(std::string_view Bytes, size_t At)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(Bytes[At]) | (static_cast<uint8_t>(Bytes[At + 1]) << 8));
}

}  // namespace

// Inside this function ReadAt is the parameter and hides the helper of the same name above. The
// reader is called only after the range has been checked against FileBytes.
std::string ReadParadoxBlob(const TParadoxBlobRef& Ref, std::string_view Leader, uint64_t FileBytes, const TParadoxBlobReader& ReadAt,
                            const std::string& Path)
{
    if (Ref.Length == 0) return {};
    // Block 0 is the file's own header, so an offset of 0 can name no blob there and means that
    // the record holds the whole content.
    if (Ref.Offset == 0) {
        if (Ref.Length > Leader.size()) CorruptBlob(Path, "a blob without a place in the file");
        return std::string(Leader.substr(0, Ref.Length));
    }
    // Offset 0x3005 splits into block 0x3000 and entry 5; 0x30FF is the same block with a single
    // blob.
    const uint64_t block = Ref.Offset & 0xFFFFFF00u;
    const unsigned index = Ref.Offset & 0xFFu;
    if (block == 0 || block % kParadoxBlobBlockBytes != 0 || block + kSingleBlobHeaderBytes > FileBytes)
        CorruptBlob(Path, "a blob lies beyond the end");
    const std::string head = ReadAt(block, kSingleBlobHeaderBytes);
    const uint8_t type = static_cast<uint8_t>(head[0]);
    if (index == 0xFF) {
        if (type != kSingleBlobBlock) CorruptBlob(Path, "a blob's block is of the wrong kind");
        const uint64_t blocks = WordOf(head, 1);
        const uint32_t length = LongOf(head, 3);
        // The length is kept in the record and in the block, and both must agree before it is used
        // to read. It must also fit the blocks claimed and the real size of the file.
        if (length != Ref.Length || kSingleBlobHeaderBytes + length > blocks * kParadoxBlobBlockBytes ||
            block + kSingleBlobHeaderBytes + length > FileBytes)
            CorruptBlob(Path, "a blob's length does not match its block");
        return ReadAt(block + kSingleBlobHeaderBytes, length);
    }
    if (type != kSubAllocatedBlock || index >= kSubAllocatedEntries) CorruptBlob(Path, "a blob's block is of the wrong kind");
    // Entry 5 lies at block + 12 + 25, which is byte 37 of the block.
    const uint64_t entryAt = block + kSubAllocatedEntriesAt + index * kSubAllocatedEntryBytes;
    if (entryAt + kSubAllocatedEntryBytes > FileBytes) CorruptBlob(Path, "a blob lies beyond the end");
    const std::string entry = ReadAt(entryAt, kSubAllocatedEntryBytes);
    const uint64_t start = static_cast<uint64_t>(static_cast<uint8_t>(entry[0])) * 16;
    const uint32_t chunks = static_cast<uint8_t>(entry[1]);
    const uint32_t rest = static_cast<uint8_t>(entry[4]);
    // An entry gives its start and size in chunks of 16 bytes, and the last byte tells how much of
    // the final chunk is used, with 0 for a full one. Three chunks with a rest of 5 make 2 * 16 +
    // 5 = 37 bytes; with a rest of 0 they make 48.
    const uint32_t length = rest == 0 ? chunks * 16 : (chunks == 0 ? 0 : (chunks - 1) * 16 + rest);
    if (length != Ref.Length || start + length > kParadoxBlobBlockBytes || block + start + length > FileBytes)
        CorruptBlob(Path, "a blob's length does not match its block");
    return ReadAt(block + start, length);
}

std::string TParadoxBlobFile::Read(const TParadoxBlobRef& Ref, std::string_view Leader) const
{
    // Empty blobs and those kept in the record need no file, which may not even exist. The empty
    // reader is never called, because ReadParadoxBlob returns or raises before it would use it.
    if (Ref.Length == 0 || Ref.Offset == 0) return ReadParadoxBlob(Ref, Leader, 0, {}, path_);
    int error = 0;
    TUniqueFd fd(OpenRegularFileForReading(path_, int64_t{1} << 32, error));
    if (fd.Get() < 0) throw EDBEngineError(kParadoxErrorNotFound, "Cannot open the blob file: " + SysErrorMessage(error), path_);
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) throw EDBEngineError(kParadoxErrorInvalidOperation, "Cannot read the blob file", path_);
    // The size comes from the descriptor that is read from, so the range checks apply to the same
    // file even if the path is replaced meanwhile.
    return ReadParadoxBlob(Ref, Leader, static_cast<uint64_t>(status.st_size),
                           [&](uint64_t Offset, size_t Count) { return ReadAt(fd.Get(), Offset, Count, path_); }, path_);
}

// Takes the end of the file as the place for the new blob, so two calls at once would pick the
// same place. The caller has to store the returned reference in the record; until then nothing
// points to the new blocks.
TParadoxBlobRef TParadoxBlobFile::Append(std::string_view Data, uint16_t Modification)
{
    TUniqueFd fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.Get() < 0) RaiseParadoxWriteError(path_, errno);
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) RaiseParadoxWriteError(path_, errno);
    uint64_t end = static_cast<uint64_t>(status.st_size);
    // A new or empty file first gets its header block, so the first blob starts at 4096. If that
    // write fails the file is cut back to nothing, and the next call tries the header again
    // instead of appending to half of one.
    if (end == 0) {
        const std::string header = NewParadoxBlobFile();
        if (const int error = WriteAllBytes(fd.Get(), header.data(), header.size())) {
            (void)::ftruncate(fd.Get(), 0);
            RaiseParadoxWriteError(path_, error);
        }
        end = header.size();
    }
    // Both values round up to whole blocks of 4096: a file ending at 5000 continues at 8192, and
    // 5000 bytes of data with their 9 header bytes take 2 blocks.
    const uint64_t start = (end + kParadoxBlobBlockBytes - 1) / kParadoxBlobBlockBytes * kParadoxBlobBlockBytes;
    const uint64_t blocks = (kSingleBlobHeaderBytes + Data.size() + kParadoxBlobBlockBytes - 1) / kParadoxBlobBlockBytes;
    // The block count is stored in two bytes, hence the limit of 0xFFFF. Checking before the write
    // leaves existing blobs untouched.
    if (blocks > 0xFFFF || start + blocks * kParadoxBlobBlockBytes > kMaxBlobFileBytes)
        throw EDBEngineError(kParadoxErrorInvalidOperation, "The blob file cannot hold a blob of this size", path_);
    // The whole of the last block is written, padded with zeros, so the file ends on a block
    // boundary again.
    std::string block(static_cast<size_t>(blocks * kParadoxBlobBlockBytes), '\0');
    block[0] = static_cast<char>(kSingleBlobBlock);
    block[1] = static_cast<char>(blocks & 0xFF);
    block[2] = static_cast<char>(blocks >> 8);
    const uint32_t length = static_cast<uint32_t>(Data.size());
    for (size_t i = 0; i < 4; ++i) block[3 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    block[7] = static_cast<char>(Modification & 0xFF);
    block[8] = static_cast<char>(Modification >> 8);
    block.replace(kSingleBlobHeaderBytes, Data.size(), Data);
    if (::lseek(fd.Get(), static_cast<off_t>(start), SEEK_SET) < 0) RaiseParadoxWriteError(path_, errno);
    int error = WriteAllBytes(fd.Get(), block.data(), block.size());
    // Flushed before the reference is returned, so that a record is not made to point at data that
    // has yet to reach the disk.
    if (error == 0 && ::fdatasync(fd.Get()) != 0) error = errno;
    if (error != 0) {
        // What was added would only be space no record names: give it back.
        (void)::ftruncate(fd.Get(), static_cast<off_t>(end));
        RaiseParadoxWriteError(path_, error);
    }
    // The start is a multiple of 4096, so its low byte is free for the 0xFF mark: 8192 becomes
    // 0x20FF.
    return {static_cast<uint32_t>(start) | 0xFFu, length, Modification};
}

}  // namespace orbenta
