// The settings the vendor's software keeps in its registry (multi-connect and stitching of the
// Optime, the IP address of each DSD device, the image filters of another maker's software),
// kept here in a settings store: one section per registry key, named by the key's root and path
// ("HKEY_LOCAL_MACHINE\Software\Soredex\DSD\UID"), one value per registry value. A key exists
// while its section holds a value.
//
// The library's store is an ini file in the user's configuration folder
// (<config>/Orbenta/modules/MxSensDigora.dsd.ini); a vendor library would bring its own through
// SetDsdSettingsStore. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace orbenta::MxSensDigora {

inline constexpr const char* HKeyLocalMachine = "HKEY_LOCAL_MACHINE";
inline constexpr const char* HKeyCurrentUser = "HKEY_CURRENT_USER";

class IDsdSettingsStore {
public:
    virtual ~IDsdSettingsStore() = default;
    virtual bool KeyExists(const std::string& Key) const = 0;
    // The value's text; none when the key or the value is missing.
    virtual std::optional<std::string> ReadValue(const std::string& Key, const std::string& Name) const = 0;
    // Writes the value, making the key; raises when it cannot be written.
    virtual void WriteValue(const std::string& Key, const std::string& Name, const std::string& Value) = 0;
};

// Root + "\" + Path with the path's leading delimiter dropped.
std::string DsdRegistryKey(const std::string& Root, const std::string& Path);

// The library's store: the installed one, else the ini file above.
IDsdSettingsStore& DsdSettingsStore();
// Installs Store (nullptr: back to the ini file).
void SetDsdSettingsStore(std::unique_ptr<IDsdSettingsStore> Store);

// A registry Boolean as text: "1" / "0"; read back, anything but "0" and "" is true.
bool DsdValueIsTrue(const std::optional<std::string>& Value);

}  // namespace orbenta::MxSensDigora
