// The common base of the settings storages, and the dummy storage that only hands back defaults.
#pragma once

#include "foundation/base/HvxClasses.h"
#include "foundation/settings/HvxSettingsStorageIntf.h"

namespace orbenta {

// A reference-counted settings storage: the first interface reference taken after construction
// owns it (hold new storages in an IntfPtr at once). Descendants implement every operation but
// CopyFrom, which is the same for all of them.
class TBaseSettingsStorage : public THvxInterfacedObject, public ISettingsStorage {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    // For each section Source reports (in its order): read its lines, erase the section here,
    // then write the lines one by one (name = text before the first "=", value = after it).
    void CopyFrom(ISettingsStorage& Source) final;
};

// No data: writes and erasures do nothing, every read gives its default, the list reads give
// empty lists, ValueExists is false and GetSubSettings gives a new dummy storage. Settings
// objects load their defaults by reading from one.
class TDummyStorage : public TBaseSettingsStorage {
public:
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
    IntfPtr<ISettingsStorage> GetSubSettings(const std::string& Name) override;
    void ReadSections(TStrings& Strings) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
};

}  // namespace orbenta
