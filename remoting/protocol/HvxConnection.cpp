#include "remoting/protocol/HvxConnection.h"

#include "platform/rtl/Exceptions.h"

namespace orbenta {

THvxConnection::THvxConnection(uint32_t waitForDataTimeOut, uint32_t readTimeOut, uint32_t writeTimeOut)
    : WaitForDataTimeOut(waitForDataTimeOut), ReadTimeOut(readTimeOut), WriteTimeOut(writeTimeOut)
{
}

void THvxConnection::ReadFromConnection(void* buffer, int64_t count)
{
    if (count <= 0) return;
    ReadData(buffer, count);
    BytesRead += count;
}

void THvxConnection::WriteToConnection(const void* buffer, int64_t count)
{
    if (count <= 0) return;
    if (Buffering) {
        outputBuffer_.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
    } else {
        FlushConnectionBuffer();
        WriteData(buffer, count);
    }
    BytesWritten += count;
}

void THvxConnection::FlushConnectionBuffer()
{
    if (outputBuffer_.empty()) return;
    std::string pending;
    pending.swap(outputBuffer_);
    WriteData(pending.data(), static_cast<int64_t>(pending.size()));
}

int64_t TIOHandlerStream::Read(void* buffer, int64_t count)
{
    connection_.ReadFromConnection(buffer, count);
    return count;
}

int64_t TIOHandlerStream::Write(const void* buffer, int64_t count)
{
    connection_.WriteToConnection(buffer, count);
    return count;
}

int64_t TIOHandlerStream::Seek(int64_t, TSeekOrigin) { throw Exception("TIOHandlerStream.Seek not implemented"); }

void TIOHandlerStream::SetSize(int64_t) { throw Exception("TIOHandlerStream.SetSize not implemented"); }

}  // namespace orbenta
