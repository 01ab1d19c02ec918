#include "foundation/util/GlobalMem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UniqueFd.h"

namespace orbenta {

namespace {

// Locks a block for the scope.
class TLocked {
public:
    explicit TLocked(HGLOBAL h) : h_(h), p_(GlobalLock(h)) {}
    ~TLocked()
    {
        if (p_) GlobalUnlock(h_);
    }
    TLocked(const TLocked&) = delete;
    TLocked& operator=(const TLocked&) = delete;
    void* get() const { return p_; }

private:
    HGLOBAL h_;
    void* p_;
};

HGLOBAL NewBlockWith(const void* data, size_t count, size_t size)
{
    HGLOBAL h = GlobalAlloc(GHND, size);
    if (!h) return nullptr;
    if (count > 0) {
        TLocked target(h);
        if (!target.get()) {
            GlobalFree(h);
            return nullptr;
        }
        std::memcpy(target.get(), data, count);
    }
    return h;
}

// Reads exactly size bytes from fd into the block; the lock ends with the call, so the caller
// may free the block on failure without a stale unlock later.
bool ReadAll(int fd, HGLOBAL h, size_t size)
{
    if (size == 0) return true;
    TLocked target(h);
    auto* p = static_cast<uint8_t*>(target.get());
    if (!p) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads size bytes of stream into the block (ReadBuffer raises when the stream ends early); the
// lock ends with the call.
bool FillFromStream(TStream& stream, HGLOBAL h, int64_t size)
{
    if (size == 0) return true;
    TLocked target(h);
    if (!target.get()) return false;
    stream.ReadBuffer(target.get(), size);
    return true;
}

std::string ReasonText(int errorCode)
{
    const int32_t dos = DosErrorCodeOf(errorCode);
    return dos != 0 ? DosErrorText(dos) : SysErrorMessage(errorCode);
}

}  // namespace

int32_t DosErrorCodeOf(int errorCode)
{
    switch (errorCode) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR: return 5;
    case EBADF: return 6;
    case ENOMEM: return 14;
    case EROFS: return 19;
    case EIO: return 29;
    case EBUSY:
    case ETXTBSY: return 32;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 39;
    default: return 0;
    }
}

HGLOBAL CopyGlobalMem(HGLOBAL H)
{
    const size_t size = GlobalSize(H);
    if (size == 0) return nullptr;
    TLocked source(H);
    if (!source.get()) return nullptr;
    return NewBlockWith(source.get(), size, size);
}

HGLOBAL CopyGlobalMemEx(HGLOBAL H, size_t Count)
{
    if (!H) return nullptr;
    const size_t size = GlobalSize(H);
    if (Count == 0) Count = size;
    TLocked source(H);
    if (!source.get() && size > 0) return nullptr;
    // The new block is movable whatever H is: the flags the system reports for a block are its
    // lock count, which as allocation flags would mean something else.
    return NewBlockWith(source.get(), std::min(Count, size), Count);
}

void BufferToGlobalMem(const void* Buffer, size_t Count, HGLOBAL& H)
{
    H = Count == 0 ? nullptr : NewBlockWith(Buffer, Count, Count);
}

void StreamToGlobalMem(TStream& Stream, HGLOBAL& H)
{
    H = nullptr;
    Stream.SetPosition(0);
    const int64_t size = Stream.Size();
    if (size >= 0) {
        HGLOBAL h = GlobalAlloc(GHND, static_cast<size_t>(size));
        try {
            if (h && !FillFromStream(Stream, h, size)) FreeGlobalMem(h);
        } catch (...) {
            // A stream that ends early raises; the block it left half filled goes with it.
            GlobalFree(h);
            throw;
        }
        H = h;
        return;
    }
    // A stream of unknown size: read to its end first.
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (int64_t n; (n = Stream.Read(chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    H = NewBlockWith(bytes.data(), bytes.size(), bytes.size());
}

HGLOBAL LoadFileToGlobalMem(const std::string& FileName, int64_t& Size, TDateTime& FileDate)
{
    Size = 0;
    FileDate = 0;
    // O_NONBLOCK: opening a FIFO must not wait for a writer (fstat then refuses it).
    TUniqueFd fd(::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    FileDate = FileTimeToDateTime(st.st_mtim);
    const auto size = static_cast<size_t>(st.st_size);
    HGLOBAL h = GlobalAlloc(GHND, size);
    if (!h) return nullptr;
    if (!ReadAll(fd.Get(), h, size)) {
        GlobalFree(h);
        return nullptr;
    }
    Size = static_cast<int64_t>(size);
    return h;
}

namespace {

bool FailWritingImage(const std::string& FileName, int errorCode)
{
    // Creating a file fails with ENOENT only when its folder is missing.
    const std::string reason = errorCode == ENOENT ? DosErrorText(3) : ReasonText(errorCode);
    ShowErrorMsg("Unexpected: Error writing image to file:\r\n" + reason + "\r\n\r\n" + FileName);
    return false;
}

}  // namespace

bool SaveBytesToFile(const std::string& FileName, const void* Bytes, size_t Count, TDateTime FileDate)
{
    if (Bytes == nullptr && Count > 0) return FailWritingImage(FileName, EINVAL);
    const auto* bytes = static_cast<const uint8_t*>(Bytes);
    int error = 0;
    const bool written = TryWriteFileSafely(
        FileName,
        [&](int fd) {
            if (const int failed = WriteAllBytes(fd, bytes, Count); failed != 0) return failed;
            if (FileDate != 0) {
                const timespec times[2] = {{0, UTIME_OMIT}, DateTimeToFileTime(FileDate)};
                if (::futimens(fd, times) != 0) return errno;
            }
            return 0;
        },
        error);
    return written || FailWritingImage(FileName, error);
}

bool SaveGlobalMemToFile(const std::string& FileName, HGLOBAL H, size_t Count, TDateTime FileDate)
{
    const size_t size = GlobalSize(H);
    if (Count == 0) Count = size;
    if (!H || Count > size) return FailWritingImage(FileName, EINVAL);
    TLocked source(H);
    if (!source.get() && Count > 0) return FailWritingImage(FileName, EINVAL);
    return SaveBytesToFile(FileName, source.get(), Count, FileDate);
}

void FreeGlobalMem(HGLOBAL& H)
{
    if (H) GlobalFree(H);
    H = nullptr;
}

}  // namespace orbenta
