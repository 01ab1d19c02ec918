// The stream family of the runtime: positioned byte streams over memory, files and connections.
//
// Sizes and positions are 64-bit. A stream whose size cannot be known (a connection) answers
// Size() == -1; readers that check lengths against the size skip that check then.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Object.h"

namespace orbenta {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes up to count bytes; returns how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Moves the position; returns the new position from the beginning.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position();
    void SetPosition(int64_t position);
    // The size in bytes, or -1 where it cannot be known. The default seeks to the end and back.
    virtual int64_t Size();
    // The default raises EStreamError: such a stream cannot change its size. A negative size
    // raises EStreamError everywhere.
    virtual void SetSize(int64_t size);

    // Exactly count bytes or EReadError ("Stream read error") / EWriteError ("Stream write error");
    // partial transfers are repeated until the end of data. A negative count raises too.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source's position (count 0: the whole source from its start, or,
    // when its size is unknown, from its position to the end of its data); returns the number
    // copied. Raises on a short transfer and on a negative count.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream on a block of memory it does not own (the base of the memory streams). The position
// may be set past the end: reads there return 0, and a memory stream's next write grows it,
// the gap reading as zeros.
class TCustomMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return size_; }

    void* Memory() const { return memory_; }
    void SaveToStream(TStream& stream);
    void SaveToFile(const std::string& fileName);

protected:
    void SetPointer(void* memory, int64_t size);
    int64_t position_ = 0;

private:
    void* memory_ = nullptr;
    int64_t size_ = 0;
};

// A growable stream in memory that owns its bytes.
class TMemoryStream : public TCustomMemoryStream {
public:
    ~TMemoryStream() override;
    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t size) override;
    void Clear();
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);

private:
    void SetCapacity(int64_t capacity);
    int64_t capacity_ = 0;
};

// A fixed-size read/write stream on memory the caller owns; writing past the end writes less.
class TPointerStream : public TCustomMemoryStream {
public:
    TPointerStream(void* memory, int64_t size) { SetPointer(memory, size); }
    int64_t Write(const void* buffer, int64_t count) override;
};

// File open modes: one access mode combined with one share mode; fmCreate creates or truncates.
enum : uint32_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

// A stream on a file. Open failures raise EFOpenError, create failures EFCreateError, both with
// the file name and the system's reason. Share modes have no effect on Linux.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, uint32_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // The size of a regular file without moving the position; -1 for pipes and devices.
    int64_t Size() override;
    // Truncates or extends (with zeros); a position beyond the new end moves to it.
    void SetSize(int64_t size) override;

    const std::string& FileName() const { return fileName_; }
    int Handle() const { return fd_; }

private:
    std::string fileName_;
    int fd_ = -1;
};

// Reads another stream through a buffer, so that a reader taking a few bytes at a time (a
// parser of a file form) does not cost a system call each. Read-only: Write and SetSize raise
// EStreamError. The size is the source's, asked once; the source's position must not be moved
// by anyone else while this stream reads it.
class TBufferedReadStream : public TStream {
public:
    explicit TBufferedReadStream(TStream& source, int64_t bufferSize = 64 * 1024);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return size_; }

private:
    TStream& source_;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0;          // next unread byte in buffer_
    size_t end_ = 0;            // bytes held in buffer_
    int64_t sourcePosition_;    // the source's position: just after the held bytes
    int64_t size_;
};

// A memory stream over a string's bytes (reads and writes through DataString()).
class TStringStream : public TStream {
public:
    explicit TStringStream(std::string data = {}) : data_(std::move(data)) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t size) override;
    const std::string& DataString() const { return data_; }

private:
    std::string data_;
    int64_t position_ = 0;
};

// Whole-file helpers: read a file's bytes (EFOpenError when it cannot be opened).
std::vector<uint8_t> ReadFileBytes(const std::string& fileName);

}  // namespace orbenta
