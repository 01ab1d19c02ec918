/*
 * Adapts ini-file objects to the settings-storage interface. The base storage hands most calls
 * straight to the ini file it holds and steps in where the two contracts differ: floats kept as
 * text, a list cleared before section names go in, and sub-storages, which it refuses. The
 * file-based storage builds and owns its TIniFile and answers a sub-storage request with another
 * storage on a sibling file, so nesting shows up as longer file names rather than as folders.
 */
#include "foundation/settings/IniFileStorage.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// What an unreadable float reads as, so that it stands out from any default.
constexpr double UnreadableFloat = 1.7e308;

// An empty name stays empty even with ExpandName, which the TIniFileStorage constructor relies on
// to skip creating a file.
std::string IniFileName(const std::string& FileName, bool ExpandName)
{
    if (!ExpandName || FileName.empty()) return FileName;
    // Ties a relative name to the current directory of this moment, so a later change of directory
    // does not redirect the storage. In /home/u, "cfg/../app.ini" becomes "/home/u/app.ini"; the
    // ".." is resolved in the text alone, without following links.
    return std::filesystem::absolute(FileName).lexically_normal().string();
}

}  // namespace

// ---- TCustomIniFileStorage ----

TCustomIniFileStorage::TCustomIniFileStorage(TCustomIniFile* IniFile, bool Owns) : iniFile_(IniFile), owns_(Owns) {}

TCustomIniFileStorage::~TCustomIniFileStorage()
{
    // Without ownership the ini file must outlive this storage, since every operation dereferences
    // the pointer unchecked.
    if (owns_) delete iniFile_;
}

void TCustomIniFileStorage::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    iniFile_->WriteString(Section, Ident, Value);
}

std::string TCustomIniFileStorage::ReadString(const std::string& Section, const std::string& Ident,
                                              const std::string& Default)
{
    return iniFile_->ReadString(Section, Ident, Default);
}

void TCustomIniFileStorage::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value)
{
    iniFile_->WriteInteger(Section, Ident, Value);
}

int32_t TCustomIniFileStorage::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default)
{
    return iniFile_->ReadInteger(Section, Ident, Default);
}

void TCustomIniFileStorage::WriteFloat(const std::string& Section, const std::string& Ident, double Value)
{
    iniFile_->WriteString(Section, Ident, FloatToStrDot(Value));
}

double TCustomIniFileStorage::ReadFloat(const std::string& Section, const std::string& Ident, double Default)
{
    // A missing value gives Default itself, not Default sent through its text (which would
    // lose digits, and turn an infinite default into an error report).
    const std::string text = iniFile_->ReadString(Section, Ident, std::string());
    // A key that is present with an empty value also ends here, so it cannot be told from a
    // missing one.
    if (text.empty()) return Default;
    // Default plays no part once there is text: "abc" with a default of 2 gives 1.7e308, not 2.
    return StrToFloatCommaDef(text, UnreadableFloat);
}

void TCustomIniFileStorage::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    iniFile_->WriteBool(Section, Ident, Value);
}

bool TCustomIniFileStorage::ReadBool(const std::string& Section, const std::string& Ident, bool Default)
{
    return iniFile_->ReadBool(Section, Ident, Default);
}

void TCustomIniFileStorage::ReadSection(const std::string& Section, TStrings& Strings)
{
    iniFile_->ReadSection(Section, Strings);
}

void TCustomIniFileStorage::ReadSectionValues(const std::string& Section, TStrings& Strings)
{
    iniFile_->ReadSectionValues(Section, Strings);
}

void TCustomIniFileStorage::EraseSection(const std::string& Section)
{
    iniFile_->EraseSection(Section);
}

bool TCustomIniFileStorage::ValueExists(const std::string& Section, const std::string& Ident)
{
    return iniFile_->ValueExists(Section, Ident);
}

IntfPtr<ISettingsStorage> TCustomIniFileStorage::GetSubSettings(const std::string&)
{
    throw Exception("TCustomIniFileStorage.GetSubSettings is not implemented");
}

void TCustomIniFileStorage::ReadSections(TStrings& Strings)
{
    // The ini file may add to the list without clearing it, as THvxMemIniFile does, while
    // ISettingsStorage promises a cleared one.
    Strings.Clear();
    iniFile_->ReadSections(Strings);
}

void TCustomIniFileStorage::DeleteKey(const std::string& Section, const std::string& Ident)
{
    iniFile_->DeleteKey(Section, Ident);
}

// ---- TIniFileStorage ----

TIniFileStorage::TIniFileStorage(const std::string& FileName, bool ExpandName, bool CreateIfMissing)
    : TCustomIniFileStorage(new TIniFile(IniFileName(FileName, ExpandName)), true)
{
    if (ExpandName && CreateIfMissing && !IniFile()->FileName().empty()) {
        // O_EXCL: never truncate a file that appeared in the meantime.
        const int fd = ::open(IniFile()->FileName().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // A failed open is ignored; with O_EXCL that is the normal outcome when the file already
        // exists.
        if (fd >= 0) ::close(fd);
    }
}

IntfPtr<ISettingsStorage> TIniFileStorage::GetSubSettings(const std::string& Name)
{
    // The explicit length 3 keeps the NUL in the searched set; a view made from the plain literal
    // would end before it. A NUL inside Name would cut the path short wherever it is passed as a C
    // string.
    if (Name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
        throw Exception(Format("Invalid settings name '%s'", Name));
    }
    // For "/etc/app.ini" and the name "Printer" this gives "/etc/app_Printer.ini"; asking that
    // storage for "Tray" gives "/etc/app_Printer_Tray.ini".
    const std::string fileName = ChangeFileExt(IniFile()->FileName(), "") + "_" + Name + ".ini";
    return MakeIntf<TIniFileStorage>(fileName, false, false);
}

}  // namespace orbenta
