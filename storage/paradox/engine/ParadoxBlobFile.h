// A table's blob file (.mb): blob contents longer than the part a blob field keeps in its
// record. Reads blobs kept in blocks of their own and in sub-allocated blocks; writes each new
// blob into blocks of its own at the end of the file (the space of replaced blobs is not used
// again). Opens the file for each call; one table's calls must not overlap.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "storage/paradox/engine/ParadoxFormat.h"

namespace orbenta {

// Count bytes of the blob file from Offset (within the file's size); raises when they cannot be read.
using TParadoxBlobReader = std::function<std::string(uint64_t Offset, size_t Count)>;

// The blob Ref names, from Leader (the bytes kept in the record) when it lies there, else from a
// blob file of FileBytes bytes read through ReadAt. Every offset and length is checked against
// the file's size before it is read; raises EDBEngineError kParadoxErrorCorruptFile naming Path
// when the reference does not match the file.
std::string ReadParadoxBlob(const TParadoxBlobRef& Ref, std::string_view Leader, uint64_t FileBytes, const TParadoxBlobReader& ReadAt,
                            const std::string& Path);

class TParadoxBlobFile {
public:
    explicit TParadoxBlobFile(std::string Path) : path_(std::move(Path)) {}

    const std::string& Path() const { return path_; }

    // The blob a field names: from Leader (the bytes kept in the record) when it lies there,
    // else from the file. Raises EDBEngineError kParadoxErrorCorruptFile when the reference does
    // not match the file, kParadoxErrorNotFound when the file is missing.
    std::string Read(const TParadoxBlobRef& Ref, std::string_view Leader) const;
    // Appends Data (longer than its field's leader) in blocks of its own, creating the file when
    // missing, and flushes it to disk; its reference. A full disk raises EDBEngineError
    // kParadoxErrorDiskFull and leaves the file as it was.
    TParadoxBlobRef Append(std::string_view Data, uint16_t Modification);

private:
    std::string path_;
};

}  // namespace orbenta
