// A compound file (one OLE2 structured storage) of named files, built and read in memory with
// libgsf. The patient storage blob keeps its text files in one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

OB_DECLARE_EXCEPTION(ECompoundFileError, Exception);

// The bytes of a compound file holding the files in the given order (name, content). Raises
// ECompoundFileError when the library fails.
std::string BuildCompoundFile(const std::vector<std::pair<std::string, std::string>>& Files);

// Reads the files of a compound file held in memory (the bytes are copied). Raises
// ECompoundFileError for bytes that are no compound file.
class TCompoundFileReader {
public:
    explicit TCompoundFileReader(std::string_view Bytes);
    ~TCompoundFileReader();
    TCompoundFileReader(const TCompoundFileReader&) = delete;
    TCompoundFileReader& operator=(const TCompoundFileReader&) = delete;

    bool FileExists(const std::string& Name) const;
    // The content of the named file; ECompoundFileError when it is missing or cannot be read.
    std::string ReadFile(const std::string& Name) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

}  // namespace orbenta
