// One record file of an Xdb database (an ini file of sections and "key=value" lines) while a
// reader or writer works on it. The file is read once when opened and, when something was
// written, replaced as a whole by Save: the new content goes to a temporary file in the same
// folder that is renamed over the old one, so a failure leaves the old record whole.
//
// The files follow the rules of the profile files that other programs of an installation write:
// section and key names compare without letter case, lines end in CR LF, texts are in the ANSI
// code page (platform/rtl/Convert.h), blanks around a value are not part of it. A file that is no
// regular file (a link, a device) or larger than MaxXdbRecordBytes is refused with EFOpenError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/IniFiles.h"

namespace orbenta {

// Far beyond any record (the cached analysis block of an image is the largest value).
inline constexpr int64_t MaxXdbRecordBytes = int64_t{16} << 20;

class TXdbRecordFile {
public:
    // Reads the file; a missing file is an empty record.
    explicit TXdbRecordFile(std::string FileName);
    // From a content already read (the fuzz target, tests): the bytes of a file as stored.
    TXdbRecordFile(std::string FileName, std::string_view StoredBytes);
    ~TXdbRecordFile();
    TXdbRecordFile(const TXdbRecordFile&) = delete;
    TXdbRecordFile& operator=(const TXdbRecordFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    // The record's content; texts in UTF-8. Write through TIniFileWriter, which keeps every value
    // to one line.
    TCustomIniFile& Ini() { return *ini_; }
    const TCustomIniFile& Ini() const { return *ini_; }
    // The stored form of the content: CR LF lines in the ANSI code page.
    std::string StoredBytes() const;
    // Writes the file when the content was changed since it was read or saved; EFCreateError
    // when that fails (the old file stays).
    void Save();

private:
    std::string fileName_;
    std::string readText_;  // the content as read, to tell whether anything changed
    std::unique_ptr<TMemIniFile> ini_;
};

}  // namespace orbenta
