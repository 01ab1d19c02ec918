/*
 * Keeps registry-style settings behind one replaceable store. Callers build a section name with
 * DsdRegistryKey and read or write through DsdSettingsStore, which creates the ini-backed store on
 * first use unless another was installed. The ini store holds no state and opens its file anew for
 * each call.
 */
#include "plugins/xray_modules/MxSensDigora/DsdSettingsStore.h"

#include <filesystem>

#include "foundation/util/SystemFolders.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta::MxSensDigora {
namespace {

class TDsdIniStore : public IDsdSettingsStore {
public:
    bool KeyExists(const std::string& Key) const override { return Ini().SectionExists(Key); }
    std::optional<std::string> ReadValue(const std::string& Key, const std::string& Name) const override
    {
        const TIniFile ini = Ini();
        // Tells a missing value from one stored as empty text, which ReadString alone could not
        // do.
        if (!ini.ValueExists(Key, Name)) return std::nullopt;
        return ini.ReadString(Key, Name, "");
    }
    void WriteValue(const std::string& Key, const std::string& Name, const std::string& Value) override
    {
        // The folder may not exist before the first write; an existing one is left as it is.
        std::filesystem::create_directories(std::filesystem::path(FileName()).parent_path());
        TIniFile ini = Ini();
        ini.WriteString(Key, Name, Value);
    }

private:
    // Followed on every call: the folder may change with the user's environment.
    static std::string FileName()
    {
        return SystemFolderPath(TSystemFolder::UserConfig) + "/Orbenta/modules/MxSensDigora.dsd.ini";
    }
    static TIniFile Ini() { return TIniFile(FileName()); }
};

std::unique_ptr<IDsdSettingsStore>& InstalledStore()
{
    static std::unique_ptr<IDsdSettingsStore> store;
    return store;
}

}  // namespace

std::string DsdRegistryKey(const std::string& Root, const std::string& Path)
{
    // Just one leading backslash is dropped, so "\Software" and "Software" name the same section.
    return Root + "\\" + (Path.starts_with('\\') ? Path.substr(1) : Path);
}

IDsdSettingsStore& DsdSettingsStore()
{
    std::unique_ptr<IDsdSettingsStore>& store = InstalledStore();
    if (!store) store = std::make_unique<TDsdIniStore>();
    return *store;
}

// Destroys the store held so far, so a reference taken from DsdSettingsStore earlier must not be
// used afterwards.
void SetDsdSettingsStore(std::unique_ptr<IDsdSettingsStore> Store) { InstalledStore() = std::move(Store); }

bool DsdValueIsTrue(const std::optional<std::string>& Value)
{
    return Value.has_value() && !Value->empty() && *Value != "0";
}

}  // namespace orbenta::MxSensDigora
