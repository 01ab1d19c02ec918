// A settings storage over a persistent-values list, for package code written against ini-style
// storage: a section is a nested list of the root named after it, a key a member of that list, a
// sub-storage a nested list named "@@" + its name. Reads never create anything; writes create the
// section they need.
#pragma once

#include "foundation/settings/BaseSettingsStorage.h"
#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta::ObDrvAcqBase {

class THvxSettingsStoragePersistentValues : public TBaseSettingsStorage {
public:
    // Root is shared, not copied.
    explicit THvxSettingsStoragePersistentValues(IPersistentValues* Root);

    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
    void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) override;
    int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) override;
    void WriteFloat(const std::string& Section, const std::string& Ident, double Value) override;
    double ReadFloat(const std::string& Section, const std::string& Ident, double Default) override;
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value) override;
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) override;
    // The names of the section's plain members (nested lists left out).
    void ReadSection(const std::string& Section, TStrings& Strings) override;
    // "name=text" of the section's plain members.
    void ReadSectionValues(const std::string& Section, TStrings& Strings) override;
    void EraseSection(const std::string& Section) override;
    bool ValueExists(const std::string& Section, const std::string& Ident) override;
    IntfPtr<ISettingsStorage> GetSubSettings(const std::string& Name) override;
    // The root's nested lists, sub-storages left out.
    void ReadSections(TStrings& Strings) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;

    IPersistentValues* Root() const { return root_.get(); }

private:
    // The section's list when the root holds one; none otherwise (nothing is created).
    IntfPtr<IPersistentValues> FindSection(const std::string& Section);
    IntfPtr<IPersistentValues> OpenSection(const std::string& Section);

    IntfPtr<IPersistentValues> root_;
};

// The prefix of a sub-storage's list in the root.
inline constexpr const char* SubStoragePrefix = "@@";

}  // namespace orbenta::ObDrvAcqBase
