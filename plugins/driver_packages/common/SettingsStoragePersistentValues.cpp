/*
 * Maps ini-style calls onto one root list of persistent values. A call naming a section first
 * turns that name into a nested list, through FindSection when it reads, enumerates or deletes a
 * key and through OpenSection when it writes. The typed accessors then pass the key and value on
 * to the matching method of that list. Nothing is cached, so each call sees the root as it stands
 * at that moment, including changes made through other holders of the same list.
 */
#include "plugins/driver_packages/common/SettingsStoragePersistentValues.h"

#include "platform/rtl/StringList.h"

namespace orbenta::ObDrvAcqBase {

THvxSettingsStoragePersistentValues::THvxSettingsStoragePersistentValues(IPersistentValues* Root) : root_(Root) {}

// Gives an empty pointer in three cases: no root, no member of that name, or a member that is a
// plain value and not a list. Callers therefore test the result before use.
IntfPtr<IPersistentValues> THvxSettingsStoragePersistentValues::FindSection(const std::string& Section)
{
    IntfPtr<IPersistentValue> member;
    if (!root_ || !root_->FindValue(Section, member)) return {};
    return Supports<IPersistentValues>(member.get());
}

// Looks for an existing list first and asks the root to provide one only when none is found.
// Unlike FindSection it needs a root.
IntfPtr<IPersistentValues> THvxSettingsStoragePersistentValues::OpenSection(const std::string& Section)
{
    if (IntfPtr<IPersistentValues> section = FindSection(Section)) return section;
    return root_->GetValues(Section, false);
}

void THvxSettingsStoragePersistentValues::WriteString(const std::string& Section, const std::string& Ident,
                                                      const std::string& Value)
{
    OpenSection(Section)->SetString(Ident, Value);
}

std::string THvxSettingsStoragePersistentValues::ReadString(const std::string& Section, const std::string& Ident,
                                                            const std::string& Default)
{
    const IntfPtr<IPersistentValues> section = FindSection(Section);
    // Default serves twice: it is the answer when the section is missing, and it goes down to the
    // list for a missing key. The other typed reads follow the same pattern.
    return section ? section->GetString(Ident, Default) : Default;
}

void THvxSettingsStoragePersistentValues::WriteInteger(const std::string& Section, const std::string& Ident,
                                                       int32_t Value)
{
    OpenSection(Section)->SetInteger(Ident, Value);
}

int32_t THvxSettingsStoragePersistentValues::ReadInteger(const std::string& Section, const std::string& Ident,
                                                         int32_t Default)
{
    const IntfPtr<IPersistentValues> section = FindSection(Section);
    return section ? section->GetInteger(Ident, Default) : Default;
}

void THvxSettingsStoragePersistentValues::WriteFloat(const std::string& Section, const std::string& Ident, double Value)
{
    OpenSection(Section)->SetDouble(Ident, Value);
}

double THvxSettingsStoragePersistentValues::ReadFloat(const std::string& Section, const std::string& Ident,
                                                      double Default)
{
    const IntfPtr<IPersistentValues> section = FindSection(Section);
    return section ? section->GetDouble(Ident, Default) : Default;
}

void THvxSettingsStoragePersistentValues::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    OpenSection(Section)->SetBoolean(Ident, Value);
}

bool THvxSettingsStoragePersistentValues::ReadBool(const std::string& Section, const std::string& Ident, bool Default)
{
    const IntfPtr<IPersistentValues> section = FindSection(Section);
    return section ? section->GetBoolean(Ident, Default) : Default;
}

void THvxSettingsStoragePersistentValues::ReadSection(const std::string& Section, TStrings& Strings)
{
    // Cleared before the lookup, so a missing section leaves an empty list and not the caller's
    // old strings.
    Strings.Clear();
    const IntfPtr<IPersistentValues> section = FindSection(Section);
    // The section test sits in the loop condition, so a missing section means no pass at all.
    for (int32_t i = 0; section && i < section->GetCount(); ++i) {
        const IntfPtr<IPersistentValue> member = section->GetItem(i);
        if (!Supports<IPersistentValues>(member.get())) Strings.Add(member->GetName());
    }
}

void THvxSettingsStoragePersistentValues::ReadSectionValues(const std::string& Section, TStrings& Strings)
{
    Strings.Clear();
    const IntfPtr<IPersistentValues> section = FindSection(Section);
    for (int32_t i = 0; section && i < section->GetCount(); ++i) {
        const IntfPtr<IPersistentValue> member = section->GetItem(i);
        // A member Gain with the text 3 becomes "Gain=3"; a nested list has no single text and is
        // left out.
        if (!Supports<IPersistentValues>(member.get())) Strings.Add(member->GetName() + "=" + member->GetAsString());
    }
}

void THvxSettingsStoragePersistentValues::EraseSection(const std::string& Section)
{
    // Removes by name directly from the root, without checking that the member is a list.
    if (root_) root_->Remove(Section);
}

bool THvxSettingsStoragePersistentValues::ValueExists(const std::string& Section, const std::string& Ident)
{
    const IntfPtr<IPersistentValues> section = FindSection(Section);
    return section && section->HasValue(Ident);
}

// Opens the list at once, so merely asking for a sub-storage can create it. The name Cam leads to
// the list "@@Cam", which becomes the root of the new storage; sub-storages can be nested this
// way.
IntfPtr<ISettingsStorage> THvxSettingsStoragePersistentValues::GetSubSettings(const std::string& Name)
{
    return MakeIntf<THvxSettingsStoragePersistentValues>(OpenSection(SubStoragePrefix + Name).get());
}

void THvxSettingsStoragePersistentValues::ReadSections(TStrings& Strings)
{
    Strings.Clear();
    for (int32_t i = 0; root_ && i < root_->GetCount(); ++i) {
        const IntfPtr<IPersistentValue> member = root_->GetItem(i);
        const std::string name = member->GetName();
        // rfind with position 0 is a starts-with test. With lists General and "@@Cam" and a plain
        // value Version in the root, only General is added; a list named "a@@b" would still count
        // as a section.
        if (Supports<IPersistentValues>(member.get()) && name.rfind(SubStoragePrefix, 0) != 0) Strings.Add(name);
    }
}

void THvxSettingsStoragePersistentValues::DeleteKey(const std::string& Section, const std::string& Ident)
{
    // With no such section there is nothing to delete, and none is created for it.
    if (const IntfPtr<IPersistentValues> section = FindSection(Section)) section->Remove(Ident);
}

}  // namespace orbenta::ObDrvAcqBase
