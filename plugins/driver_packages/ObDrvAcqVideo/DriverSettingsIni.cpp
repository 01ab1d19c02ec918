#include "plugins/driver_packages/ObDrvAcqVideo/DriverSettingsIni.h"

#include <charconv>
#include <optional>
#include <cstdint>
#include <utility>

namespace orbenta::ObDrvAcqVideo {

namespace {

// The record's values as lines of the section: booleans as the ini writes them (1/0), the
// others as their text.
std::string SectionText(IPersistentValues& Settings)
{
    std::string text = std::string("[") + VideoSection + "]\n";
    for (int32_t i = 0; i < Settings.GetCount(); ++i) {
        const IntfPtr<IPersistentValue> item = Settings.GetItem(i);
        if (!item || item->GetName().empty() || Supports<IPersistentValues>(item)) continue;
        const std::string value = Supports<IPersistentBoolean>(item)
                                      ? (Supports<IPersistentBoolean>(item)->GetValue() ? "1" : "0")
                                      : item->GetAsString();
        if (value.find_first_of("\r\n") != std::string::npos) continue;
        text += item->GetName() + "=" + value + "\n";
    }
    return text;
}

std::optional<int32_t> IntegerOf(const std::string& Text)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size()) return std::nullopt;
    return value;
}

}  // namespace

TDriverSettingsIni::TDriverSettingsIni(IntfPtr<IPersistentValues> Settings, std::function<void()> Persist)
    : TMemIniFile("", SectionText(*Settings)), settings_(std::move(Settings)), persist_(std::move(Persist))
{
}

void TDriverSettingsIni::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    TMemIniFile::WriteString(Section, Ident, Value);
    if (Section != VideoSection) return;
    IntfPtr<IPersistentValue> existing;
    settings_->FindValue(Ident, existing);
    if (existing && existing->GetAsString() == Value) return;
    // Numbers are kept as integers (booleans stay booleans), other texts as texts.
    const std::optional<int32_t> number = IntegerOf(Value);
    if (Supports<IPersistentBoolean>(existing) && number) {
        settings_->SetBoolean(Ident, *number != 0);
        return;
    }
    const bool sameKind = number ? static_cast<bool>(Supports<IPersistentInteger>(existing))
                                 : static_cast<bool>(Supports<IPersistentString>(existing));
    if (existing && !sameKind) settings_->Remove(Ident);
    if (number)
        settings_->SetInteger(Ident, *number);
    else
        settings_->SetString(Ident, Value);
}

void TDriverSettingsIni::DeleteKey(const std::string& Section, const std::string& Ident)
{
    TMemIniFile::DeleteKey(Section, Ident);
    if (Section == VideoSection) settings_->Remove(Ident);
}

void TDriverSettingsIni::UpdateFile()
{
    if (persist_) persist_();
}

}  // namespace orbenta::ObDrvAcqVideo
