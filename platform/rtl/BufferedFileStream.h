// A file stream with one window buffer, so that the many small reads and writes of a file-format
// reader (tags of 2 and 4 bytes, short values) are served from memory instead of one system call
// each. Transfers of at least the buffer's size bypass the window; a modified window is written
// back before the window moves, before the size shrinks below it and when the stream is freed.
//
// Invariant: WindowStart() <= Position() <= WindowEnd() <= WindowStart() + buffer size, so the
// window never holds bytes that were not read from the file or written through the stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Streams.h"

namespace orbenta {

class TBufferedFileStream : public TFileStream {
public:
    // Opens the file as TFileStream does and loads the first window.
    TBufferedFileStream(const std::string& FileName, uint32_t Mode, int32_t BufferSize = 32768);
    // Writes a modified window back; a failure then cannot be reported (call Flush before to know).
    ~TBufferedFileStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // The file's size, including window bytes not yet written back: taken at the open and kept by
    // this stream's own writes, so that a reader checking the bytes left before each element makes
    // no system call; a seek from the end takes the file's size anew.
    int64_t Size() override;
    void SetSize(int64_t NewSize) override;

    // Writes a modified window back; raises EWriteError ("Stream write error").
    void Flush();

    int64_t WindowStart() const { return bufferStart_; }
    int64_t WindowEnd() const { return bufferEnd_; }

private:
    // Writes a modified window back, then either loads the window at the position (ReadAhead) or
    // leaves it empty there; the file's own position is the logical one afterwards.
    void Synchronise(bool ReadAhead);

    int64_t position_ = 0;
    int64_t bufferStart_ = 0;
    int64_t bufferEnd_ = 0;
    int64_t fileSize_ = 0;
    std::vector<uint8_t> buffer_;
    bool modified_ = false;
    bool buffered_ = false;
};

}  // namespace orbenta
