// The Conexio driver's values in its configuration's settings record. Every getter gives its
// default when the value is missing or unreadable; without a record the setters do nothing.
#pragma once

#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta::ObDrvAcqKavo {

inline constexpr const char* DefaultConexioBvsId = "KAVO_KID";

class TKavoConexioVideoSettings {
public:
    explicit TKavoConexioVideoSettings(IntfPtr<IPersistentValues> Values) : values_(std::move(Values)) {}

    std::string GetDbServer() const { return String("DbServer", "localhost\\CONEXIO"); }
    void SetDbServer(const std::string& Value) { SetString("DbServer", Value); }
    std::string GetDatabase() const { return String("Database", "Conexio"); }
    void SetDatabase(const std::string& Value) { SetString("Database", Value); }
    bool GetDbUseWinAuthentication() const { return Boolean("DbUseWinAuthentication", true); }
    void SetDbUseWinAuthentication(bool Value) { SetBoolean("DbUseWinAuthentication", Value); }
    std::string GetDbUsername() const { return String("DbUsername", ""); }
    void SetDbUsername(const std::string& Value) { SetString("DbUsername", Value); }
    // The password is kept sealed for the server and database it belongs to: after either changed
    // it reads as empty, so that it is asked again. A plain value of an earlier version is taken
    // once and stored sealed.
    std::string GetDbPassword() const;
    // Seals for the server and database set at the time of the call: set them first.
    void SetDbPassword(const std::string& Value);
    // "KAVO_KID" when empty.
    std::string GetConexioBvsId() const;
    // The text as entered; empty keeps the default.
    std::string GetStoredConexioBvsId() const { return String("ConexioBvsID", ""); }
    void SetConexioBvsId(const std::string& Value) { SetString("ConexioBvsID", Value); }
    bool GetUseTempPatient() const { return Boolean("UseTempPatient", true); }
    void SetUseTempPatient(bool Value) { SetBoolean("UseTempPatient", Value); }

private:
    std::string PasswordDestination() const;
    bool Boolean(const std::string& Name, bool Default) const;
    std::string String(const std::string& Name, const std::string& Default) const;
    void SetBoolean(const std::string& Name, bool Value);
    void SetString(const std::string& Name, const std::string& Value);

    IntfPtr<IPersistentValues> values_;
};

}  // namespace orbenta::ObDrvAcqKavo
