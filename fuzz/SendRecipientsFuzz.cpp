// Feeds arbitrary text to what the e-mail and export selection reads from outside: the address
// fields of clinics and patients, the patient ID that names the document folder of the outside
// communication program, and that link's settings as an ini holds them. Nothing may crash, leak
// or hang; an accepted ID must name exactly one folder, and the settings must read back as
// written.
//
// The first byte chooses: 0 address fields, 1 the patient ID, 2 the settings in the general ini
// form, 3 in the strict one of the settings kept in the database.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "exchange/export/ExternalComProgramsCfg.h"
#include "exchange/export/SendRecipients.h"
#include "foundation/settings/HvxMemIniFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"

using namespace orbenta;

namespace {

void FuzzAddresses(const std::string& Text)
{
    for (const TClinicMenuGroup& group : ClinicMenuGroups({{2, "Nord", Text}, {1, "Own", Text}}, 1))
        for (const std::string& address : group.Addresses)
            if (address.empty() || address.find(';') != std::string::npos) __builtin_trap();
    for (const std::string& address : PatientAddresses(Text))
        if (address.empty() || address.find(';') != std::string::npos || address.front() == ' ') __builtin_trap();
}

void FuzzPatientId(const std::string& Id)
{
    std::string name;
    try {
        name = ExquisePatientFolderName(Id);
    } catch (const Exception&) {
        return;
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        __builtin_trap();
    if (Id.size() <= 5 && name.size() != 6) __builtin_trap();
}

void FuzzSettings(std::string_view Text, bool Strict)
{
    std::unique_ptr<TCustomIniFile> ini;
    if (Strict) {
        auto strict = std::make_unique<THvxMemIniFile>();
        try {
            strict->SetText(Text);
        } catch (const Exception&) {
            return;
        }
        ini = std::move(strict);
    } else {
        ini = std::make_unique<TMemIniFile>(std::string(), Text);
    }
    TLocalExternalComProgramsCfg cfg;
    bool found = false;
    cfg.LoadFromIni(*ini, found);
    TMemIniFile written{std::string(), std::string_view()};
    try {
        cfg.SaveToIni(written);
    } catch (const Exception&) {
        return;  // a value the file form cannot hold is refused, not written
    }
    TLocalExternalComProgramsCfg again;
    again.LoadFromIni(written, found);
    if (!found || again.ExtMailEnabled != cfg.ExtMailEnabled || again.DataFolder != cfg.DataFolder)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: FuzzAddresses(std::string(text)); break;
    case 1: FuzzPatientId(std::string(text)); break;
    default: FuzzSettings(text, data[0] % 4 == 3); break;
    }
    return 0;
}
