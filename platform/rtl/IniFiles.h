// The runtime's ini files: the abstract ini-file interface with its typed reads and writes, an
// ini file held in memory (TMemIniFile) and one whose every write goes to disk (TIniFile).
//
// File form: "[section]" lines, "key=value" lines below them, comment lines starting with ";".
// Section and key names compare case-insensitively (ASCII letters). Blanks around a key and
// around a value are not part of it, as the ini files of the original platform read them: a value
// written with leading or trailing blanks would read back without them, so writing one is refused
// (CheckWrite), as is everything else that would not read back identically. Lines before the first section
// and lines that are neither a section, a key nor a comment are ignored but kept when the file is
// written back. When a key appears twice in a section the first one counts; a repeated section
// continues the first one. Files are UTF-8 (a leading byte-order mark is skipped); any line break
// is read, CR LF is written. A file is written to a temporary file in the same folder and renamed
// over the old one, so a failure or a crash leaves either the old or the new file, never a part.
//
// Objects of these classes belong to one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

// A name or value that the ini form cannot hold (see TCustomIniFile::CheckWrite).
OB_DECLARE_EXCEPTION(EIniFileException, Exception);

// Why the ini form cannot hold Value as it stands (a line break or NUL, a blank at either end), as
// CheckWrite says it; null when it can.
const char* RefusedIniValue(std::string_view Value);

// <0, 0, >0 comparing section or key names without regard to ASCII letter case.
int CompareIniNames(std::string_view a, std::string_view b);

struct TIniNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareIniNames(a, b) < 0; }
};

// One line of ini text, classified as every ini class of the system reads it. Blanks are the
// characters up to code 32.
struct TIniTextLine {
    enum class TKind { Blank, Comment, Section, Key, Other };
    TKind Kind = TKind::Blank;
    std::string_view Text;   // the whole line, without its line break
    std::string_view Name;   // Section: the trimmed text between the brackets; Key: the trimmed part
                             // before the first "=" (may be empty); Other: the trimmed line
    std::string_view Value;  // Key: the trimmed part after the first "="
};

// Calls Visit for every line of Text in order. Lines end at CR LF, LF or CR; a leading UTF-8
// byte-order mark is skipped. A trimmed line that starts with "[" and ends with "]" is a Section;
// else one that starts with ";" a Comment; else one that holds "=" a Key; else an empty one Blank
// and any other Other.
void ForEachIniLine(std::string_view Text, const std::function<void(const TIniTextLine&)>& Visit);

class TCustomIniFile : public TObject {
public:
    explicit TCustomIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
    const std::string& FileName() const { return fileName_; }

    // The value, or Default when the section or the key is missing.
    virtual std::string ReadString(const std::string& Section, const std::string& Ident,
                                   const std::string& Default) const = 0;
    // Raises EIniFileException for a name or value the file form cannot hold (CheckWrite).
    virtual void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) = 0;

    // Decimal, or hexadecimal after "0x" or "$" (up to 8 digits, taken as the 32-bit pattern);
    // an optional sign; blanks around it ignored. Anything else, or a decimal out of range,
    // gives Default.
    virtual int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const;
    virtual void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
    // ReadInteger with Default as 1 or 0, then "not 0": "0" is false, "2" true, "yes" Default.
    virtual bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
    // Writes "1" or "0".
    virtual void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
    // "." as the decimal separator whatever the locale; anything that is not a finite number
    // gives Default.
    virtual double ReadFloat(const std::string& Section, const std::string& Ident, double Default) const;
    // Up to 15 significant digits with "." ("0.1", "1E20").
    virtual void WriteFloat(const std::string& Section, const std::string& Ident, double Value);

    // Clears Strings, then adds the section's key names.
    virtual void ReadSection(const std::string& Section, TStrings& Strings) const = 0;
    // Adds the section names.
    virtual void ReadSections(TStrings& Strings) const = 0;
    // Clears Strings, then adds one "key=value" line per key of the section.
    virtual void ReadSectionValues(const std::string& Section, TStrings& Strings) const = 0;
    virtual void EraseSection(const std::string& Section) = 0;
    virtual void DeleteKey(const std::string& Section, const std::string& Ident) = 0;
    // Stores the content where it belongs (nothing for objects that live only in memory).
    virtual void UpdateFile() = 0;

    // True when the section holds at least one key.
    bool SectionExists(const std::string& Section) const;
    virtual bool ValueExists(const std::string& Section, const std::string& Ident) const;

protected:
    // Refuses, with EIniFileException "Cannot write key "<key>" of section "<section>": <why>",
    // what would change the structure of the written text or not read back identically: a line
    // break or NUL anywhere; a blank (a character up to code 32) at either end of the section
    // name, the key or the value; an empty section name or one holding "]"; an empty key, one
    // holding "=" or ";", or one starting with "[" or "]". Classes with a stricter reader add
    // their own refusals.
    static void CheckWrite(const std::string& Section, const std::string& Ident, const std::string& Value);
    // The section-name part of CheckWrite.
    static void CheckSectionName(const std::string& Section);
    [[noreturn]] static void RefuseWrite(const std::string& Section, const std::string& Ident, const char* why);

private:
    static void CheckSection(const std::string& Section, const std::string& Ident);

    std::string fileName_;
};

struct TIniLines;  // the parsed lines of a file (IniFiles.cpp)

// The whole file in memory. Created from the file when it exists (a missing file is an empty
// one; a file that exists but cannot be read raises EFOpenError). Changes stay in memory until
// UpdateFile writes the whole content back (EFCreateError when that fails; the old file stays).
class TMemIniFile : public TCustomIniFile {
public:
    explicit TMemIniFile(const std::string& fileName);
    // From the file's content as the caller read it (through a descriptor it checked); UpdateFile
    // writes to fileName.
    TMemIniFile(const std::string& fileName, std::string_view content);
    ~TMemIniFile() override;

    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default) const override;
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    void ReadSection(const std::string& Section, TStrings& Strings) const override;
    // Clears Strings, then adds the section names in file order.
    void ReadSections(TStrings& Strings) const override;
    void ReadSectionValues(const std::string& Section, TStrings& Strings) const override;
    bool ValueExists(const std::string& Section, const std::string& Ident) const override;
    void EraseSection(const std::string& Section) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
    void UpdateFile() override;
    // The content UpdateFile writes.
    std::string Text() const;

private:
    std::unique_ptr<TIniLines> lines_;
};

// Every read reads the file as it is on disk now (other programs may change it); every write
// that changes something writes the file at once, in the safe way described above. Read
// failures other than a missing file raise EFOpenError; write failures EFCreateError.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(const std::string& fileName) : TCustomIniFile(fileName) {}

    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default) const override;
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    void ReadSection(const std::string& Section, TStrings& Strings) const override;
    // Clears Strings, then adds the section names in file order.
    void ReadSections(TStrings& Strings) const override;
    void ReadSectionValues(const std::string& Section, TStrings& Strings) const override;
    void EraseSection(const std::string& Section) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
    // Nothing to do: every write is on disk already.
    void UpdateFile() override {}
};

}  // namespace orbenta
