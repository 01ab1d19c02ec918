// Small helpers for the stream-form tests of memory blocks and persistent values: a byte builder
// and a connection-like stream that cannot tell its size.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/win/HelperLimits.h"

namespace orbenta::testing_values {

// Little-endian fields appended in order.
class Bytes {
public:
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& U16(uint16_t v) { return Raw(&v, 2); }
    Bytes& U8(uint8_t v) { return Raw(&v, 1); }
    Bytes& F64(double v) { return Raw(&v, 8); }
    Bytes& Text(const std::string& s)
    {
        I32(static_cast<int32_t>(s.size()));
        return Raw(s.data(), s.size());
    }
    Bytes& Fill(size_t count, uint8_t value)
    {
        data_.insert(data_.end(), count, value);
        return *this;
    }
    Bytes& Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        data_.insert(data_.end(), b, b + n);
        return *this;
    }
    const std::vector<uint8_t>& data() const { return data_; }
    std::string str() const { return std::string(data_.begin(), data_.end()); }

private:
    std::vector<uint8_t> data_;
};

// Reads given bytes like a network connection: the size is unknown (-1) and asking for the
// position is a test failure (it throws). Reads deliver at most chunk bytes at a time.
class ConnectionStream : public TStream {
public:
    explicit ConnectionStream(std::vector<uint8_t> data, int64_t chunk = 7) : data_(std::move(data)), chunk_(chunk) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t n = std::min<int64_t>({count, chunk_, int64_t(data_.size()) - pos_});
        if (n <= 0) return 0;
        std::memcpy(buffer, data_.data() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    int64_t Write(const void* buffer, int64_t count) override
    {
        const auto* b = static_cast<const uint8_t*>(buffer);
        written_.insert(written_.end(), b, b + count);
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { throw EStreamError("connection streams cannot seek"); }
    int64_t Size() override { return -1; }
    int64_t consumed() const { return pos_; }
    const std::vector<uint8_t>& written() const { return written_; }

private:
    std::vector<uint8_t> data_;
    std::vector<uint8_t> written_;
    int64_t chunk_;
    int64_t pos_ = 0;
};

// Caps the process's address space at what it uses now plus headroom while it lives, so that a
// reader committing far more memory than its input justifies fails inside the test. Address
// sanitizer reserves terabytes of shadow memory, so the cap is not usable there (Active false).
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(int64_t headroom)
    {
#if defined(OB_HELPER_ADDRESS_SANITIZER)
        (void)headroom;
#else
        std::ifstream statm("/proc/self/statm");
        int64_t pages = 0;
        if (!(statm >> pages) || getrlimit(RLIMIT_AS, &saved_) != 0) return;
        rlimit capped = saved_;
        capped.rlim_cur = static_cast<rlim_t>(pages * 4096 + headroom);
        active_ = setrlimit(RLIMIT_AS, &capped) == 0;
#endif
    }
    ~AddressSpaceLimit()
    {
        if (active_) setrlimit(RLIMIT_AS, &saved_);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool Active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};

inline std::vector<uint8_t> StreamBytes(TMemoryStream& stream)
{
    const auto* p = static_cast<const uint8_t*>(stream.Memory());
    return std::vector<uint8_t>(p, p + stream.Size());
}

inline void LoadBytes(TMemoryStream& stream, const std::vector<uint8_t>& bytes)
{
    stream.Clear();
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
}

}  // namespace orbenta::testing_values
