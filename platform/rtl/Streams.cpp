/*
 * Builds positions, exact transfers and whole copies in TStream out of the virtual Read, Write and
 * Seek, which the concrete streams supply over memory, a file descriptor, a string or another
 * stream. Read and Write may move fewer bytes than asked, so code that needs an exact count goes
 * through ReadBuffer or WriteBuffer, which loop and raise when nothing more moves. The memory
 * streams share the block, size and position kept in TCustomMemoryStream; TMemoryStream
 * reallocates its block in SetCapacity, so a pointer taken from Memory() earlier may be stale
 * after a write or a resize. A Size() of -1 switches CopyFrom and LoadFromStream to reading until
 * the data ends.
 */
#include "platform/rtl/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

// Copies go through a buffer of this size; a single read or write system call moves at most
// this many bytes too, so counts never exceed what ssize_t and size_t can carry.
constexpr int64_t kChunk = 64 * 1024;
constexpr int64_t kMaxSystemTransfer = int64_t{1} << 30;

// Being noreturn, it lets callers go on after the check as if the size were valid, with no return
// of their own.
[[noreturn]] void InvalidSize(int64_t size)
{
    throw EStreamError("Invalid stream size (" + std::to_string(size) + ")");
}

// The new position of a seek, with the position and size the stream knows.
int64_t SeekTarget(int64_t position, int64_t size, int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::soBeginning: base = 0; break;
    case TSeekOrigin::soCurrent: base = position; break;
    case TSeekOrigin::soEnd: base = size; break;
    }
    // The sum is checked for overflow but not for range: with size 100, soEnd and -10 give 90,
    // while soBeginning and -5 give -5. The memory and string streams accept such a negative
    // position, and their Read and Write then move nothing.
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target)) throw EStreamError("Stream seek error");
    return target;
}

}  // namespace

// --- TStream ------------------------------------------------------------------------------

int64_t TStream::Position()
{
    // A seek by zero from the current position moves nothing and reports where the stream stands,
    // so a stream whose Seek raises has no Position either.
    return Seek(0, TSeekOrigin::soCurrent);
}

void TStream::SetPosition(int64_t position)
{
    Seek(position, TSeekOrigin::soBeginning);
}

int64_t TStream::Size()
{
    // The position is saved first because finding the end moves it; the last seek puts it back. A
    // stream that cannot seek has to override this method.
    const int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t /*size*/)
{
    // A stream that cannot change its size says so instead of pretending it did.
    throw EStreamError(ClassName() + " cannot change its size");
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A count of zero passes this check and skips the loop, so Read is not called and the buffer
    // is not touched.
    if (count < 0) throw EReadError();
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    // A connection may deliver less than asked at a time; only the end of data is a short read.
    while (done < count) {
        const int64_t n = Read(bytes + done, count - done);
        // Zero ends the loop with an error instead of spinning forever. A result above what was
        // asked is refused too, since it would push done past count. Bytes read before the failure
        // stay in the buffer and the source's position stays advanced.
        if (n <= 0 || n > count - done) throw EReadError();
        done += n;
    }
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count < 0) throw EWriteError();
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const int64_t n = Write(bytes + done, count - done);
        // A full TPointerStream ends here: with 4 bytes of room and 8 to write, the first Write
        // returns 4, the second 0, and the error is raised with those 4 bytes already stored.
        if (n <= 0 || n > count - done) throw EWriteError();
        done += n;
    }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count < 0) throw EReadError();
    std::vector<uint8_t> buffer;
    // Zero is a request for the whole source, not for nothing, so a caller with a computed count
    // must handle its own zero before calling.
    if (count == 0) {
        const int64_t size = source.Size();
        if (size < 0) {
            // The size is unknown (a connection): copy from here to the end of its data.
            buffer.resize(kChunk);
            int64_t copied = 0;
            for (;;) {
                const int64_t n = source.Read(buffer.data(), kChunk);
                if (n <= 0) break;
                WriteBuffer(buffer.data(), n);
                copied += n;
            }
            return copied;
        }
        // Only this whole-source case rewinds; a positive count copies from where the source
        // stands.
        source.SetPosition(0);
        count = size;
    }
    // A small copy allocates no more than it needs. For 150000 bytes the buffer is 65536 and the
    // loop moves 65536, 65536 and then 18928 bytes; an empty source gives an empty buffer and no
    // turns.
    buffer.resize(static_cast<size_t>(std::min(count, kChunk)));
    int64_t left = count;
    while (left > 0) {
        const int64_t n = std::min(left, kChunk);
        // The size was taken beforehand, so a source that ends early raises here, after the
        // earlier chunks have already been written.
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

// --- TCustomMemoryStream ------------------------------------------------------------------

void TCustomMemoryStream::SetPointer(void* memory, int64_t size)
{
    // Neither frees the previous block nor adjusts position_; a derived class that owns its memory
    // must release the old block itself and decide what happens to the position.
    memory_ = memory;
    size_ = size;
}

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count)
{
    // A position before the start or past the end reads nothing.
    if (count <= 0 || position_ < 0 || position_ >= size_) return 0;
    // The check above guarantees at least one byte between position_ and size_, so n is positive.
    // At position 6 of 10, a request for 8 returns 4.
    const int64_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, static_cast<const uint8_t*>(memory_) + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    position_ = SeekTarget(position_, size_, offset, origin);
    return position_;
}

void TCustomMemoryStream::SaveToStream(TStream& stream)
{
    // Writes the whole block from its start, whatever position_ is, and leaves position_ alone.
    if (size_ > 0) stream.WriteBuffer(memory_, size_);
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName)
{
    // fmCreate empties an existing file first, so a shorter content leaves no old tail behind.
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

// --- TMemoryStream ------------------------------------------------------------------------

TMemoryStream::~TMemoryStream()
{
    // The block comes from realloc, so it must go back through free; free accepts the null pointer
    // of a stream that never held anything.
    std::free(Memory());
}

void TMemoryStream::SetCapacity(int64_t capacity)
{
    if (capacity == capacity_) return;
    // Zero is kept away from realloc, which may return null for it; that would be taken for a lack
    // of memory below.
    if (capacity == 0) {
        std::free(Memory());
        SetPointer(nullptr, 0);
        capacity_ = 0;
        return;
    }
    if (capacity < 0 || static_cast<uint64_t>(capacity) > std::numeric_limits<size_t>::max()) InvalidSize(capacity);
    // When realloc fails it leaves the old block valid, and nothing has been stored yet, so the
    // stream keeps its content as the exception leaves.
    void* memory = std::realloc(Memory(), static_cast<size_t>(capacity));
    if (!memory) throw EOutOfMemory();
    // Shrinking cuts the size to the new capacity; growing keeps the size, and the caller raises
    // it once the new bytes are filled.
    SetPointer(memory, std::min(Size(), capacity));
    capacity_ = capacity;
}

void TMemoryStream::SetSize(int64_t size)
{
    if (size < 0) InvalidSize(size);
    // Taken before SetCapacity, which may lower the size; the zero fill below needs the original
    // end.
    const int64_t oldSize = Size();
    // The capacity becomes exactly the size, with no spare room, so the next write past the end
    // reallocates.
    SetCapacity(size);
    // Grown bytes read as zeros rather than as whatever the allocator left there.
    if (size > oldSize) std::memset(static_cast<uint8_t*>(Memory()) + oldSize, 0, static_cast<size_t>(size - oldSize));
    // Needed for growth: going from 4 to 10 bytes, SetCapacity leaves the size at 4 and this line
    // makes it 10.
    SetPointer(Memory(), size);
    if (position_ > size) position_ = size;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0 || position_ < 0) return 0;
    int64_t end = 0;
    if (__builtin_add_overflow(position_, count, &end)) InvalidSize(position_);
    const int64_t oldSize = Size();
    // A write that ends inside the present content overwrites bytes and leaves size and capacity
    // alone.
    if (end > oldSize) {
        if (end > capacity_) {
            // Grow by half again at least, so a stream written in small pieces stays linear.
            int64_t capacity = capacity_ + capacity_ / 2;
            if (capacity < end) capacity = end;
            // Rounds up to a multiple of 4096. With a capacity of 4096 and an end of 5000, half
            // again gives 6144, which becomes 8192.
            capacity = (capacity + 0xFFF) & ~int64_t{0xFFF};
            SetCapacity(capacity);
        }
        // A position sought past the end leaves a gap, which reads as zeros.
        if (position_ > oldSize) {
            std::memset(static_cast<uint8_t*>(Memory()) + oldSize, 0, static_cast<size_t>(position_ - oldSize));
        }
        // Memory() is asked again because SetCapacity may have moved the block.
        SetPointer(Memory(), end);
    }
    std::memcpy(static_cast<uint8_t*>(Memory()) + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

void TMemoryStream::Clear()
{
    // Releases the block rather than keeping it for reuse; the position is reset separately
    // because SetCapacity does not touch it.
    SetCapacity(0);
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream)
{
    const int64_t size = stream.Size();
    if (size < 0) {
        // Unknown size: take what is left of the stream.
        Clear();
        std::vector<uint8_t> buffer(kChunk);
        for (;;) {
            const int64_t n = stream.Read(buffer.data(), kChunk);
            if (n <= 0) break;
            WriteBuffer(buffer.data(), n);
        }
        position_ = 0;
        return;
    }
    stream.SetPosition(0);
    // Sizing comes before the read so that Memory() below is the final block; the old content is
    // given up even if the read then fails.
    SetSize(size);
    if (size > 0) stream.ReadBuffer(Memory(), size);
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

// --- TPointerStream -----------------------------------------------------------------------

int64_t TPointerStream::Write(const void* buffer, int64_t count)
{
    const int64_t size = Size();
    // The block cannot grow, so at its end this returns 0 instead of extending it as TMemoryStream
    // does; WriteBuffer turns that into EWriteError.
    if (count <= 0 || position_ < 0 || position_ >= size) return 0;
    const int64_t n = std::min(count, size - position_);
    std::memcpy(static_cast<uint8_t*>(Memory()) + position_, buffer, static_cast<size_t>(n));
    position_ += n;
    return n;
}

// --- TFileStream --------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, uint32_t mode) : fileName_(fileName)
{
    // fmCreate is several bits wide, so all of them are compared. The access mode is then ignored:
    // a created file is open for both reading and writing.
    if ((mode & fmCreate) == fmCreate) {
        fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) throw EFCreateError::ForFile(fileName, SysErrorMessage(errno));
        return;
    }
    int flags = O_CLOEXEC;
    // The two low bits hold the access mode, which leaves the share bits out; the one value left
    // over, 3, is refused as an invalid argument.
    switch (mode & 0x3) {
    case fmOpenRead: flags |= O_RDONLY; break;
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: throw EFOpenError::ForFile(fileName, SysErrorMessage(EINVAL));
    }
    fd_ = ::open(fileName.c_str(), flags);
    if (fd_ < 0) throw EFOpenError::ForFile(fileName, SysErrorMessage(errno));
    // Opening a directory for reading succeeds on Linux; it is no file to stream.
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        // A constructor that throws does not run its own destructor, so the descriptor has to be
        // closed here.
        fd_ = -1;
        throw EFOpenError::ForFile(fileName, SysErrorMessage(EISDIR));
    }
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    for (;;) {
        // One call may return less than asked, through the cap or because the file or pipe has
        // less ready; callers that need everything use ReadBuffer.
        const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(std::min(count, kMaxSystemTransfer)));
        if (n >= 0) return n;
        // A signal that interrupts the call before any data moved is no error, so the call is
        // repeated; other failures raise with the system's reason.
        if (errno != EINTR) throw EReadError("Stream read error. " + SysErrorMessage(errno));
    }
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    for (;;) {
        const ssize_t n = ::write(fd_, buffer, static_cast<size_t>(std::min(count, kMaxSystemTransfer)));
        if (n >= 0) return n;
        if (errno != EINTR) throw EWriteError("Stream write error. " + SysErrorMessage(errno));
    }
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = SEEK_SET;
    switch (origin) {
    case TSeekOrigin::soBeginning: whence = SEEK_SET; break;
    case TSeekOrigin::soCurrent: whence = SEEK_CUR; break;
    case TSeekOrigin::soEnd: whence = SEEK_END; break;
    }
    const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
    // Pipes and sockets cannot seek and raise here, which makes Position() raise for them as well.
    if (position < 0) throw EStreamError("Stream seek error. " + SysErrorMessage(errno));
    return position;
}

int64_t TFileStream::Size()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw EStreamError("Stream size error. " + SysErrorMessage(errno));
    // A pipe's st_size would say 0 and CopyFrom would copy nothing; -1 makes it read to the end of
    // the data instead.
    return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

void TFileStream::SetSize(int64_t size)
{
    if (size < 0) InvalidSize(size);
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        throw EStreamError("Cannot change the size of \"" + fileName_ + "\". " + SysErrorMessage(errno));
    }
    // The position follows the new end when it was beyond it, as in a memory stream.
    if (Position() > size) SetPosition(size);
}

// --- TStringStream ------------------------------------------------------------------------

int64_t TStringStream::Read(void* buffer, int64_t count)
{
    const auto size = static_cast<int64_t>(data_.size());
    if (count <= 0 || position_ < 0 || position_ >= size) return 0;
    const int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TStringStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0 || position_ < 0) return 0;
    int64_t end = 0;
    if (__builtin_add_overflow(position_, count, &end)) InvalidSize(position_);
    // One resize covers both the gap and the new bytes: with 2 bytes held and the position at 4,
    // writing 2 makes the size 6, and bytes 2 and 3 stay zero.
    if (end > static_cast<int64_t>(data_.size())) data_.resize(static_cast<size_t>(end), '\0');
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

int64_t TStringStream::Seek(int64_t offset, TSeekOrigin origin)
{
    position_ = SeekTarget(position_, static_cast<int64_t>(data_.size()), offset, origin);
    return position_;
}

void TStringStream::SetSize(int64_t size)
{
    if (size < 0) InvalidSize(size);
    data_.resize(static_cast<size_t>(size), '\0');
    if (position_ > size) position_ = size;
}

// --- Whole files --------------------------------------------------------------------------

std::vector<uint8_t> ReadFileBytes(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    std::vector<uint8_t> bytes;
    // The size is only a hint: files under /proc say 0, and a file may grow while read.
    const int64_t hint = file.Size();
    // The clamp turns the -1 of a pipe into 0 and limits the advance reservation to 1 GiB; a
    // longer file still loads, as insert grows the vector.
    bytes.reserve(static_cast<size_t>(std::clamp<int64_t>(hint, 0, int64_t{1} << 30)));
    uint8_t buffer[kChunk];
    for (;;) {
        const int64_t n = file.Read(buffer, kChunk);
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

// ---- TBufferedReadStream ----

TBufferedReadStream::TBufferedReadStream(TStream& source, int64_t bufferSize)
    : source_(source), buffer_(static_cast<size_t>(std::max<int64_t>(bufferSize, 1))),
      sourcePosition_(source.Position()), size_(source.Size())
{
}

int64_t TBufferedReadStream::Read(void* buffer, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // Held bytes are handed out before the source is asked again. With 4 bytes held and 10
        // wanted, 4 are copied, the buffer is refilled and 6 more follow.
        if (begin_ == end_) {
            // A large request goes straight to the target; a small one refills the buffer.
            if (count - done >= static_cast<int64_t>(buffer_.size())) {
                const int64_t n = source_.Read(out + done, count - done);
                sourcePosition_ += n;
                return done + n;
            }
            const int64_t n = source_.Read(buffer_.data(), static_cast<int64_t>(buffer_.size()));
            // At the end of the source the bytes already copied are returned, so a short count, or
            // 0, tells the caller.
            if (n <= 0) break;
            sourcePosition_ += n;
            begin_ = 0;
            end_ = static_cast<size_t>(n);
        }
        const size_t n = std::min(end_ - begin_, static_cast<size_t>(count - done));
        std::memcpy(out + done, buffer_.data() + begin_, n);
        begin_ += n;
        done += static_cast<int64_t>(n);
    }
    return done;
}

int64_t TBufferedReadStream::Write(const void*, int64_t)
{
    throw EStreamError("A buffered read stream cannot be written");
}

int64_t TBufferedReadStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // The source runs ahead of the reader by the unread bytes. After a first fill of 65536 bytes
    // with 10 consumed, the source is at 65536 and the reader's position is 10.
    const int64_t position = sourcePosition_ - static_cast<int64_t>(end_ - begin_);
    int64_t target = offset;
    if (origin == TSeekOrigin::soCurrent) target = position + offset;
    if (origin == TSeekOrigin::soEnd) target = size_ + offset;
    // Position() comes through here, so asking for it costs no system call and keeps the buffer.
    if (target == position) return position;
    // Within the held bytes only the buffer's cursor moves.
    const int64_t heldStart = sourcePosition_ - static_cast<int64_t>(end_);
    if (target >= heldStart && target <= sourcePosition_) {
        begin_ = static_cast<size_t>(target - heldStart);
        return target;
    }
    // If the source's Seek raises, the assignment does not happen and the buffer and position stay
    // as they were.
    sourcePosition_ = source_.Seek(target, TSeekOrigin::soBeginning);
    begin_ = end_ = 0;
    return sourcePosition_;
}

}  // namespace orbenta
