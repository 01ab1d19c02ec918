// The fuzz input as the streams readers take: a memory stream holding a copy, and a stream that
// delivers the bytes as a connection does, without telling its size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace orbenta::fuzzing {

inline std::unique_ptr<TMemoryStream> StreamOf(const uint8_t* data, size_t size)
{
    auto stream = std::make_unique<TMemoryStream>();
    if (size > 0) stream->WriteBuffer(data, int64_t(size));
    stream->SetPosition(0);
    return stream;
}

// Bytes delivered like a connection: the size is unknown and the position is never asked.
class TUnsizedStream : public TStream {
public:
    explicit TUnsizedStream(std::string_view data) : data_(data) {}
    TUnsizedStream(const uint8_t* data, size_t size) : data_(reinterpret_cast<const char*>(data), size) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        const size_t n = std::min(static_cast<size_t>(std::max<int64_t>(count, 0)), data_.size() - pos_);
        if (n > 0) std::memcpy(buffer, data_.data() + pos_, n);
        pos_ += n;
        return static_cast<int64_t>(n);
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { throw EStreamError("cannot seek"); }
    int64_t Size() override { return -1; }

private:
    std::string_view data_;
    size_t pos_ = 0;
};

}  // namespace orbenta::fuzzing
