#include "platform/rtl/BufferedFileStream.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

// Small fixed sizes as single moves.
void CopyBytes(void* Dest, const void* Source, int64_t Count)
{
    switch (Count) {
    case 1: std::memcpy(Dest, Source, 1); break;
    case 2: std::memcpy(Dest, Source, 2); break;
    case 4: std::memcpy(Dest, Source, 4); break;
    case 8: std::memcpy(Dest, Source, 8); break;
    default: std::memcpy(Dest, Source, static_cast<size_t>(Count)); break;
    }
}

}  // namespace

TBufferedFileStream::TBufferedFileStream(const std::string& FileName, uint32_t Mode, int32_t BufferSize)
    : TFileStream(FileName, Mode), buffer_(static_cast<size_t>(std::max<int32_t>(BufferSize, 1)))
{
    buffered_ = true;
    fileSize_ = TFileStream::Size();
    Synchronise(true);
}

TBufferedFileStream::~TBufferedFileStream()
{
    try {
        Flush();
    } catch (...) {
        // A destructor cannot raise; Flush before freeing tells the caller.
    }
}

void TBufferedFileStream::Flush()
{
    if (!modified_) return;
    if (TFileStream::Seek(bufferStart_, TSeekOrigin::soBeginning) != bufferStart_)
        throw EWriteError("Stream write error");
    const int64_t count = bufferEnd_ - bufferStart_;
    if (TFileStream::Write(buffer_.data(), count) != count) throw EWriteError("Stream write error");
    modified_ = false;
    fileSize_ = std::max(fileSize_, bufferEnd_);
}

void TBufferedFileStream::Synchronise(bool ReadAhead)
{
    Flush();
    TFileStream::Seek(position_, TSeekOrigin::soBeginning);
    // The window starts at the position even when it stays empty: a later small write then never
    // leaves unread bytes between the window's start and the written ones.
    bufferStart_ = position_;
    bufferEnd_ = bufferStart_;
    if (ReadAhead) {
        const int64_t count = TFileStream::Read(buffer_.data(), static_cast<int64_t>(buffer_.size()));
        bufferEnd_ = bufferStart_ + count;
    }
}

int64_t TBufferedFileStream::Read(void* Buffer, int64_t Count)
{
    if (Count <= 0) return 0;
    const auto size = static_cast<int64_t>(buffer_.size());
    if (Count < size) {
        if (position_ < bufferStart_ || position_ + Count > bufferEnd_) Synchronise(true);
        const int64_t n = std::max<int64_t>(0, std::min(Count, bufferEnd_ - position_));
        if (n > 0) CopyBytes(Buffer, buffer_.data() + (position_ - bufferStart_), n);
        position_ += n;
        return n;
    }
    Synchronise(false);
    const int64_t n = TFileStream::Read(Buffer, Count);
    position_ += n;
    bufferStart_ = bufferEnd_ = position_;
    return n;
}

int64_t TBufferedFileStream::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0) return 0;
    const auto size = static_cast<int64_t>(buffer_.size());
    if (Count >= size) {
        Synchronise(false);
        const int64_t n = TFileStream::Write(Buffer, Count);
        position_ += n;
        bufferStart_ = bufferEnd_ = position_;
        fileSize_ = std::max(fileSize_, position_);
        return n;
    }
    // The window is reloaded at the position, so the file's bytes surround the written ones.
    if (position_ < bufferStart_ || position_ + Count > bufferStart_ + size) Synchronise(true);
    CopyBytes(buffer_.data() + (position_ - bufferStart_), Buffer, Count);
    modified_ = true;
    position_ += Count;
    bufferEnd_ = std::max(bufferEnd_, position_);
    return Count;
}

int64_t TBufferedFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    if (!buffered_) {
        position_ = TFileStream::Seek(Offset, Origin);
        return position_;
    }
    if (Origin == TSeekOrigin::soEnd) {
        Flush();
        fileSize_ = TFileStream::Size();
        position_ = TFileStream::Seek(Offset, TSeekOrigin::soEnd);
        bufferStart_ = bufferEnd_ = position_;
        return position_;
    }
    const int64_t target = Origin == TSeekOrigin::soBeginning ? Offset : position_ + Offset;
    if (target < 0) throw EStreamError("Stream seek error. Invalid argument");
    if (target < bufferStart_ || target > bufferEnd_) {
        position_ = target;
        Synchronise(false);
    }
    position_ = target;
    return position_;
}

int64_t TBufferedFileStream::Size()
{
    if (fileSize_ < 0) return fileSize_;  // no regular file
    return modified_ ? std::max(fileSize_, bufferEnd_) : fileSize_;
}

void TBufferedFileStream::SetSize(int64_t NewSize)
{
    if (NewSize < 0) TFileStream::SetSize(NewSize);  // raises
    const bool synchronised = bufferEnd_ > NewSize;
    if (synchronised) Synchronise(false);
    TFileStream::Seek(position_, TSeekOrigin::soBeginning);
    buffered_ = false;
    try {
        TFileStream::SetSize(NewSize);
    } catch (...) {
        buffered_ = true;
        throw;
    }
    buffered_ = true;
    fileSize_ = NewSize;
    if (synchronised) bufferStart_ = bufferEnd_ = position_;
}

}  // namespace orbenta
