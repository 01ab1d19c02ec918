// Feeds arbitrary text to the mail settings' reader, as the program ini, the central
// "MailAccount.ini" or the settings of the database hold it: every input must load (a stored
// password that cannot be opened reads as none), never crash, leak or hang.
//
// The first byte chooses the ini form: even, the general one of files; odd, the strict one of the
// settings kept in the database. What loads must read back the same from what the options write.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "exchange/mail/EmailOptions.h"
#include "foundation/settings/HvxMemIniFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::unique_ptr<TCustomIniFile> ini;
    if ((data[0] & 1) != 0) {
        auto strict = std::make_unique<THvxMemIniFile>();
        try {
            strict->SetText(text);
        } catch (const Exception&) {
            return 0;
        }
        ini = std::move(strict);
    } else {
        ini = std::make_unique<TMemIniFile>(std::string(), text);
    }
    TLocalEmailOptions options;
    bool found = false;
    options.LoadFromIni(*ini, found);

    TMemIniFile written{std::string(), std::string_view()};
    try {
        options.SaveToIni(written);
    } catch (const Exception&) {
        return 0;  // a value the file form cannot hold (a NUL, say) is refused, not written
    }
    TLocalEmailOptions again;
    again.LoadFromIni(written, found);
    if (!found || again.EmailMode != options.EmailMode || again.EmailModeR != options.EmailModeR ||
        again.Password != options.Password || again.UserPassword != options.UserPassword ||
        again.SmtpBcc != options.SmtpBcc || again.PopPort != options.PopPort || again.SmtpHost != options.SmtpHost)
        __builtin_trap();
    return 0;
}
