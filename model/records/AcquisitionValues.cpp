/*
 * Reads and writes button images, driver names and per-position defaults kept as nested persistent
 * value lists. Lookups return an empty pointer when the list they search is missing. Setters fetch
 * the nested list first and do nothing without it, so whoever builds the record has to create that
 * list beforehand. Both button records store images through one shared routine, which keeps the
 * find-or-add rule the same for them.
 */
#include "model/records/AcquisitionValues.h"

#include "platform/rtl/Format.h"

namespace orbenta {

IntfPtr<IHvxMemory> TVideoButtonDef::GetButtonImage(int32_t width) const
{
    IntfPtr<IPersistentValues> images = GetButtonImages();
    if (!images) return {};
    const int32_t count = images->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        // Items that are not value lists are skipped. If several entries have the same width, the
        // first one wins, which is also the one SetButtonImageOf overwrites.
        IntfPtr<IPersistentValues> entry = Supports<IPersistentValues>(images->GetItem(i));
        if (entry && entry->GetInteger("ImageWidth", 0) == width) return entry->GetMemory("ImageData");
    }
    return {};
}

void TVideoButtonDef::SetButtonImage(int32_t Width, IHvxMemory* Block)
{
    if (IntfPtr<IPersistentValues> images = GetButtonImages()) SetButtonImageOf(*images, Width, Block);
}

std::string TDriverSettings::GetDisplayName() const
{
    std::string driver = GetDriverDescription();
    // With no description, id "D7" and settings "Child", the result is "Child (D7)"; without
    // settings it is "D7".
    if (driver.empty()) driver = GetDriverID();
    const std::string settings = GetSettingsDescription();
    return settings.empty() ? driver : Format("%s (%s)", settings, driver);
}

void SetButtonImageOf(IPersistentValues& ButtonImages, int32_t Width, IHvxMemory* Block)
{
    const int32_t count = ButtonImages.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        IntfPtr<IPersistentValues> entry = Supports<IPersistentValues>(ButtonImages.GetItem(i));
        if (entry && entry->GetInteger("ImageWidth", 0) == Width) {
            entry->SetMemory("ImageData", Block);
            // Returning here keeps the width unique; falling through would add a second entry that
            // lookups by width never reach.
            return;
        }
    }
    IntfPtr<IPersistentValues> entry = ButtonImages.AddValuesItem();
    entry->SetInteger("ImageWidth", Width);
    entry->SetMemory("ImageData", Block);
}

void TAcquireButtonDef::SetButtonImage(int32_t Width, IHvxMemory* Block)
{
    if (IntfPtr<IPersistentValues> images = GetButtonImages()) SetButtonImageOf(*images, Width, Block);
}

IntfPtr<IPersistentValues> TToothPropertyDefs::GetDef(const std::string& Name) const
{
    return Values() ? Values()->GetValues(Name, false) : IntfPtr<IPersistentValues>();
}

IntfPtr<IPersistentValues> TToothPropertyDef::GetValueItem(const std::string& Name) const
{
    IntfPtr<IPersistentValues> items = GetList("ValueItems");
    return items ? items->GetValues(Name, false) : IntfPtr<IPersistentValues>();
}

std::string TToothPropertyValueItem::ValueKey(const std::string& Modality, const std::string& Position,
                                              const std::string& SubKey)
{
    // Empty parts keep their hyphens, so "Pan", "" and "Left" give "Pan--Left". Readers must build
    // the key the same way.
    return Format("%s-%s-%s", Modality, Position, SubKey);
}

void TToothPropertyValueItem::SetInteger(const std::string& Modality, const std::string& Position,
                                         const std::string& SubKey, int32_t V)
{
    // Without a "Values" list the write is dropped silently; SetBoolean and SetDouble behave
    // alike.
    if (IntfPtr<IPersistentValues> values = GetValueList()) values->SetInteger(ValueKey(Modality, Position, SubKey), V);
}

void TToothPropertyValueItem::SetBoolean(const std::string& Modality, const std::string& Position,
                                         const std::string& SubKey, bool V)
{
    if (IntfPtr<IPersistentValues> values = GetValueList()) values->SetBoolean(ValueKey(Modality, Position, SubKey), V);
}

void TToothPropertyValueItem::SetDouble(const std::string& Modality, const std::string& Position,
                                        const std::string& SubKey, double V)
{
    if (IntfPtr<IPersistentValues> values = GetValueList()) values->SetDouble(ValueKey(Modality, Position, SubKey), V);
}

IntfPtr<IPersistentValues> TCtImages::AddImage()
{
    return Values() ? Values()->AddValuesItem() : IntfPtr<IPersistentValues>();
}

}  // namespace orbenta
