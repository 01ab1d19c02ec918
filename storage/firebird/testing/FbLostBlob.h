// For tests of what a crash of the database server can leave: a row whose blob the engine no
// longer finds ("BLOB not found" when it is opened). LoseStoredBlob finds the blob of Blob's bytes in
// a database file that no engine has open, and clears the mark of its header record that makes it
// a blob, as a record the crash left unwritten. Both ways of storage are found: a small blob within
// its header record on a data page, a larger one on blob pages that its header lists.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/rtl/Exceptions.h"

namespace orbenta::fbtest {

inline void LoseStoredBlob(const std::string& DatabaseFile, const std::string& Blob)
{
    // The on-disk layout of ODS 12 (Firebird 3), page size 8192.
    constexpr size_t kPage = 8192;
    constexpr uint8_t kDataPage = 5, kBlobPage = 8;
    constexpr size_t kHeaderData = 28;     // blh_page: the data (level 0) or the page list (level 1)
    constexpr size_t kBlobPageData = 28;   // blp_page
    constexpr uint16_t kBlobMark = 0x10;   // rhd_blob in blh_flags
    std::string file;
    {
        std::ifstream in(DatabaseFile, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto u16 = [&](size_t At) {
        uint16_t v;
        std::memcpy(&v, file.data() + At, sizeof v);
        return v;
    };
    auto u32 = [&](size_t At) {
        uint32_t v;
        std::memcpy(&v, file.data() + At, sizeof v);
        return v;
    };
    // A long blob's first page holds its start.
    const std::string start = Blob.substr(0, 4000);
    const size_t at = file.find(start);
    if (at == std::string::npos || file.find(start, at + 1) != std::string::npos || at < 2 + kHeaderData)
        throw Exception("the blob's bytes are not stored once in " + DatabaseFile);
    size_t header = std::string::npos;
    const uint8_t type = static_cast<uint8_t>(file[at - at % kPage]);
    auto isHeader = [&](size_t At) {
        return At % kPage != 0 && static_cast<uint8_t>(file[At - At % kPage]) == kDataPage && (u16(At + 10) & kBlobMark) &&
               u32(At + 20) == Blob.size();
    };
    // A segmented blob starts each segment with its length, a stream blob does not.
    if (type == kDataPage && isHeader(at - 2 - kHeaderData)) {
        header = at - 2 - kHeaderData;
    } else if (type == kDataPage && isHeader(at - kHeaderData)) {
        header = at - kHeaderData;
    } else if (type == kBlobPage && (at % kPage == kBlobPageData + 2 || at % kPage == kBlobPageData)) {
        const uint32_t page = static_cast<uint32_t>(at / kPage);
        for (size_t h = 0; h + kHeaderData + 4 <= file.size(); ++h)
            if (u32(h + kHeaderData) == page && isHeader(h)) {
                header = h;
                break;
            }
    }
    if (header == std::string::npos) throw Exception("no blob header of the bytes in " + DatabaseFile);
    const uint16_t flags = static_cast<uint16_t>(u16(header + 10) & ~kBlobMark);
    std::memcpy(file.data() + header + 10, &flags, sizeof flags);
    std::ofstream out(DatabaseFile, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    if (!out) throw Exception("cannot write " + DatabaseFile);
}

}  // namespace orbenta::fbtest
