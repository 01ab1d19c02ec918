/*
 * Copies settings from one storage into another, and provides a storage without data behind it.
 * The copy is written only in terms of the interface's own operations, so it runs on whatever
 * reading, erasing and writing the concrete storage implements. The dummy takes part in the same
 * calls: it discards writes and answers reads from the caller's arguments.
 */
#include "foundation/settings/BaseSettingsStorage.h"

namespace orbenta {

// ---- TBaseSettingsStorage ----

HRESULT TBaseSettingsStorage::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<ISettingsStorage>(this, iid, obj);
}

// Sections that Source does not report stay as they are here, while a reported section without
// lines ends up empty. Copying from a TDummyStorage therefore changes nothing, as it reports no
// sections.
void TBaseSettingsStorage::CopyFrom(ISettingsStorage& Source)
{
    TStringList sections;
    Source.ReadSections(sections);
    TStringList lines;
    for (int i = 0; i < sections.Count(); ++i) {
        const std::string& section = sections[i];
        // Read before erasing: Source may be this storage.
        Source.ReadSectionValues(section, lines);
        EraseSection(section);
        for (int j = 0; j < lines.Count(); ++j) {
            const std::string& line = lines[j];
            const size_t separator = line.find('=');
            // A line without "=" holds no key (only a hand-made binary form can have one).
            if (separator != std::string::npos) {
                // Only the first "=" separates: "a=b=c" is written as key "a" with value "b=c".
                WriteString(section, line.substr(0, separator), line.substr(separator + 1));
            }
        }
    }
}

// ---- TDummyStorage ----

void TDummyStorage::WriteString(const std::string&, const std::string&, const std::string&) {}

std::string TDummyStorage::ReadString(const std::string&, const std::string&, const std::string& Default)
{
    return Default;
}

void TDummyStorage::WriteInteger(const std::string&, const std::string&, int32_t) {}

int32_t TDummyStorage::ReadInteger(const std::string&, const std::string&, int32_t Default)
{
    return Default;
}

void TDummyStorage::WriteFloat(const std::string&, const std::string&, double) {}

double TDummyStorage::ReadFloat(const std::string&, const std::string&, double Default)
{
    return Default;
}

void TDummyStorage::WriteBool(const std::string&, const std::string&, bool) {}

bool TDummyStorage::ReadBool(const std::string&, const std::string&, bool Default)
{
    return Default;
}

void TDummyStorage::ReadSection(const std::string&, TStrings& Strings)
{
    // Callers such as CopyFrom reuse one list for several reads, so lines of an earlier section
    // must not remain in it.
    Strings.Clear();
}

void TDummyStorage::ReadSectionValues(const std::string&, TStrings& Strings)
{
    Strings.Clear();
}

void TDummyStorage::EraseSection(const std::string&) {}

bool TDummyStorage::ValueExists(const std::string&, const std::string&)
{
    return false;
}

IntfPtr<ISettingsStorage> TDummyStorage::GetSubSettings(const std::string&)
{
    // Never null, so nested reads at any depth also end in the caller's defaults.
    return MakeIntf<TDummyStorage>();
}

void TDummyStorage::ReadSections(TStrings& Strings)
{
    Strings.Clear();
}

void TDummyStorage::DeleteKey(const std::string&, const std::string&) {}

}  // namespace orbenta
