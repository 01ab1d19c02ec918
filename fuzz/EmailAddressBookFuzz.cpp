// Feeds arbitrary text to the address book's ini reader, as a shared central file or the
// settings of the database hold it: every input must load or be refused with the load's warning,
// never crash, leak or hang.
//
// The first byte chooses the ini form: even, the general one of files; odd, the strict one of the
// settings kept in the database. Each entry that loads must read back the same from the value the
// book writes for it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "exchange/mail/EmailAddressBook.h"
#include "foundation/settings/HvxMemIniFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"

using namespace orbenta;

namespace {

class TFuzzBook : public TObIniFEmailList {
public:
    TFuzzBook(std::string_view Text, bool Strict) : TObIniFEmailList(true), text_(Text), strict_(Strict) {}

protected:
    std::unique_ptr<TCustomIniFile> OpenIni() override
    {
        if (!strict_) return std::make_unique<TMemIniFile>(std::string(), text_);
        auto ini = std::make_unique<THvxMemIniFile>();
        ini->SetText(text_);
        return ini;
    }

private:
    std::string text_;
    bool strict_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    TFuzzBook book(text, (data[0] & 1) != 0);
    try {
        if (!book.Load()) return 0;
    } catch (const Exception&) {
        return 0;  // the strict form refuses text that is not ini text
    }
    (void)book.GetDefaultEntry();
    for (int32_t i = 0; i < book.GetCount(); ++i) {
        const TEmailEntry& entry = book.GetEntry(i);
        if (i > 0 && CompareText(book.GetEntry(i - 1).DisplayName(), entry.DisplayName()) > 0) __builtin_trap();
        TEmailEntry again;
        ParseEmailEntryValue(FormatEmailEntryValue(entry), again);
        if (again.Addresses != entry.Addresses || again.Kind != entry.Kind || again.PgpUserID != entry.PgpUserID ||
            again.SendFlags != entry.SendFlags)
            __builtin_trap();
    }
    return 0;
}
