#include "platform/rtl/ReadAt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace orbenta {

TReadAtFile::TReadAtFile(const std::string& Path) : fd_(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
{
    struct stat info {};
    if (!fd_.Valid() || ::fstat(fd_.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        fd_.Close();
        return;
    }
    size_ = uint64_t(info.st_size);
}

bool TReadAtFile::ReadAt(uint64_t Offset, void* Buffer, size_t Count) const
{
    auto* out = static_cast<uint8_t*>(Buffer);
    while (Count > 0) {
        const ssize_t got = ::pread(fd_.Get(), out, Count, static_cast<off_t>(Offset));
        if (got <= 0) return false;
        out += got;
        Offset += uint64_t(got);
        Count -= size_t(got);
    }
    return true;
}

TReadAt TReadAtFile::Reader() const
{
    return [this](uint64_t Offset, void* Buffer, size_t Count) { return ReadAt(Offset, Buffer, Count); };
}

TReadAt ReadAtBytes(const uint8_t* Data, size_t Size)
{
    return [Data, Size](uint64_t Offset, void* Buffer, size_t Count) {
        if (Offset > Size || Count > Size - Offset) return false;
        if (Count > 0) std::memcpy(Buffer, Data + Offset, Count);
        return true;
    };
}

}  // namespace orbenta
