/*
 * Loads an ini record into memory, converts it between the ANSI code page and UTF-8, and writes it
 * back only if its content changed. IniText gives the one text form used for comparing and for
 * storing; sections without values are left out of it.
 */
#include "storage/xdb/XdbRecordFile.h"

#include <unistd.h>

#include <cerrno>

#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The file's bytes; empty for a missing file.
std::string ReadStoredBytes(const std::string& FileName)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(FileName, MaxXdbRecordBytes, error);
    if (fd < 0) {
        if (error == ENOENT) return {};
        throw EFOpenError::ForFile(FileName, SysErrorMessage(error));
    }
    std::string bytes;
    error = ReadAllBytes(fd, MaxXdbRecordBytes, bytes);
    ::close(fd);
    if (error != 0) throw EFOpenError::ForFile(FileName, SysErrorMessage(error));
    return bytes;
}

// Sections in file order, each followed by its "key=value" lines, every line ending in CR LF.
std::string IniText(const TCustomIniFile& Ini)
{
    TStringList sections, values;
    Ini.ReadSections(sections);
    std::string text;
    for (int i = 0; i < sections.Count(); ++i) {
        Ini.ReadSectionValues(sections.Strings(i), values);
        if (values.Count() == 0) continue;
        text += "[" + sections.Strings(i) + "]\r\n";
        for (int k = 0; k < values.Count(); ++k) text += values.Strings(k) + "\r\n";
    }
    return text;
}

}  // namespace

// The name is copied into the first argument, not moved, because the second still reads it and the
// order of evaluation is unspecified.
TXdbRecordFile::TXdbRecordFile(std::string FileName)
    : TXdbRecordFile(FileName, ReadStoredBytes(FileName))
{
}

TXdbRecordFile::TXdbRecordFile(std::string FileName, std::string_view StoredBytes)
    : fileName_(std::move(FileName)), ini_(std::make_unique<TMemIniFile>(fileName_, AnsiToUtf8(StoredBytes)))
{
    // Taken from the parsed content, not the raw bytes, so a file that is merely laid out
    // differently doesn't count as changed.
    readText_ = IniText(*ini_);
}

TXdbRecordFile::~TXdbRecordFile() = default;

std::string TXdbRecordFile::StoredBytes() const
{
    return Utf8ToAnsi(IniText(*ini_));
}

void TXdbRecordFile::Save()
{
    std::string text = IniText(*ini_);
    if (text == readText_) return;
    WriteFileSafely(fileName_, Utf8ToAnsi(text));
    // Updated only after the write succeeded, so a Save that threw can be repeated.
    readText_ = std::move(text);
}

}  // namespace orbenta
