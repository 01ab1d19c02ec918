// Settings storages on ini files: one over any ini-file object, and one on a named file.
#pragma once

#include <memory>
#include <string>

#include "foundation/settings/BaseSettingsStorage.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

// Forwards each operation to an ini-file object. Integers are written as decimal text and read
// back with a hexadecimal "0x" prefix accepted (unreadable text reads as the default); Booleans
// are written "1"/"0" and read as an integer other than 0. Floats are written with "." as the
// decimal separator; reading accepts "," or ".", an empty or missing value gives the default
// and an unreadable one reports "Invalid number:" and reads as 1.7e308. Sub-storages are not
// supported (GetSubSettings raises). Writes to a TMemIniFile stay in memory until its owner
// calls UpdateFile.
class TCustomIniFileStorage : public TBaseSettingsStorage {
public:
    // Frees IniFile with the storage when Owns is true.
    TCustomIniFileStorage(TCustomIniFile* IniFile, bool Owns);
    ~TCustomIniFileStorage() override;

    TCustomIniFile* IniFile() const { return iniFile_; }

    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
    void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) override;
    int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) override;
    void WriteFloat(const std::string& Section, const std::string& Ident, double Value) override;
    double ReadFloat(const std::string& Section, const std::string& Ident, double Default) override;
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value) override;
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) override;
    void ReadSection(const std::string& Section, TStrings& Strings) override;
    void ReadSectionValues(const std::string& Section, TStrings& Strings) override;
    void EraseSection(const std::string& Section) override;
    bool ValueExists(const std::string& Section, const std::string& Ident) override;
    // Raises Exception "TCustomIniFileStorage.GetSubSettings is not implemented".
    IntfPtr<ISettingsStorage> GetSubSettings(const std::string& Name) override;
    void ReadSections(TStrings& Strings) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;

private:
    TCustomIniFile* iniFile_;
    bool owns_;
};

// A storage on a named ini file (a TIniFile, owned): every write goes to disk at once, through a
// temporary file in the same folder that is renamed over the old one.
class TIniFileStorage : public TCustomIniFileStorage {
public:
    // ExpandName: FileName is made a full path, and, with CreateIfMissing, an empty file is
    // created when none exists (a failure to create it is left to the first write to report).
    // Without ExpandName the name is used as given and nothing is created.
    TIniFileStorage(const std::string& FileName, bool ExpandName, bool CreateIfMissing);

    // A new storage on <this file's name without its extension>_<Name>.ini, neither expanded
    // nor created. A Name holding a path delimiter raises Exception "Invalid settings name
    // '<Name>'": the sub-storage's file always stays in this file's folder.
    IntfPtr<ISettingsStorage> GetSubSettings(const std::string& Name) override;
};

}  // namespace orbenta
