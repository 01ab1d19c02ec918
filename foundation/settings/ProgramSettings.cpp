/*
 * Turns the two key lists into arrays of TSettingKey by giving OB_SETTING a second meaning: the
 * header's form declares a field with its default, this one emits a table row that points at that
 * field. Code that loads or stores settings walks these arrays through the two span functions. The
 * stored names of the back button are converted here too.
 */
#include "foundation/settings/ProgramSettings.h"

#include <array>

#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

// Indexed by the enum's value, so the order must follow TBackButtonBehaviour: bbbMinimize is 2 and
// gives the third name.
constexpr std::array<const char*, 3> BackButtonNames = {"bbbCloseApplication", "bbbSendToBack", "bbbMinimize"};

// Default is accepted but left out of the row. TRecord resolves to the alias of the namespace
// around the expansion, so one macro serves both records.
#define OB_SETTING(Field, Store, Section, Key, Type, Default, Load, Writer)                              \
    {TSettingStore::Store, Section, Key, TSettingType::Type, TSettingLoad::Load, TSettingWriter::Writer, \
     &TRecord::Field},

namespace program {
using TRecord = TProgramSettings;
const TSettingKey<TRecord> Keys[] = {
#include "foundation/settings/ProgramSettingKeys.inc"
};
}  // namespace program

namespace shared {
using TRecord = TSharedImageSettings;
const TSettingKey<TRecord> Keys[] = {
#include "foundation/settings/SharedImageSettingKeys.inc"
};
}  // namespace shared

#undef OB_SETTING

}  // namespace

std::string BackButtonBehaviourName(TBackButtonBehaviour Value)
{
    return BackButtonNames[static_cast<size_t>(Value)];
}

TBackButtonBehaviour BackButtonBehaviourFromName(const std::string& Name)
{
    for (size_t i = 0; i < BackButtonNames.size(); ++i)
        if (CompareIniNames(Name, BackButtonNames[i]) == 0) return static_cast<TBackButtonBehaviour>(i);
    return TBackButtonBehaviour::bbbSendToBack;
}

std::span<const TSettingKey<TProgramSettings>> ProgramSettingKeys() { return program::Keys; }
std::span<const TSettingKey<TSharedImageSettings>> SharedImageSettingKeys() { return shared::Keys; }

}  // namespace orbenta
