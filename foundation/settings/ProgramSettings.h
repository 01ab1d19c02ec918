// The program settings as records: TProgramSettings holds every key of the program settings
// ("obini" and the plain program ini files) and TSharedImageSettings the image settings that all
// workstations share. Both are generated from key tables (ProgramSettingKeys.inc,
// SharedImageSettingKeys.inc): one line per key with its store, section, name, type, default,
// loader and writer; the same tables drive the loaders, the writers and their tests.
//
// The global data record and its image settings hold these records (or derive from them); the
// loaders and writers are in ProgramSettingsLoader.h and ProgramSettingsWriters.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "platform/rtl/DateTime.h"

namespace orbenta {

// What the back command does.
enum class TBackButtonBehaviour { bbbCloseApplication, bbbSendToBack, bbbMinimize };

// The stored name of a behaviour, and the behaviour of a stored name (an unknown name gives
// bbbSendToBack).
std::string BackButtonBehaviourName(TBackButtonBehaviour Value);
TBackButtonBehaviour BackButtonBehaviourFromName(const std::string& Name);

// Where a key lives. The settings groups go through the settings manager ("obini", or "folders"
// for group 22); the ini files are read directly.
enum class TSettingStore {
    Workplace,         // group 10: user on this computer
    Shared,            // group 11: all workstations
    Computer,          // group 15: this computer
    User,              // group 16: this user
    UserElseComputer,  // read from 16 when the key exists there, else from 15
    Folders,           // group 22 "folders"
    ProgramIni,        // the program ini in the work folder
    UserIni,           // the user's local copy of the program ini
    RoamingIni,        // the user's roaming copy of the program ini (keep last: counts the stores)
};

// How a value is stored.
enum class TSettingType {
    Bool,        // the ini form's "1" / "0"
    Int,         // decimal
    Float,       // text with "." (read accepting "," too); empty: the default
    Text,
    Lines,       // multi-line text, each line break stored as "####"
    Secret,      // text held in the clear, stored sealed (SettingKeys.h, kind SiteSecret)
    Seconds,     // stored in seconds, held in milliseconds
    BackButton,  // TBackButtonBehaviour by name
};

// Which loader reads a key; Elsewhere: read by the core or the main window themselves.
enum class TSettingLoad { Basic, Program, Shared, Elsewhere };

// Which writer stores a key (each writer is called by the dialog that edits its keys).
enum class TSettingWriter { None, Program, ImageEnhance, StorageEngine, Options, Mail, FootPedal };

#define OB_SETTING_TYPE_Bool bool
#define OB_SETTING_TYPE_Int int32_t
#define OB_SETTING_TYPE_Float double
#define OB_SETTING_TYPE_Text std::string
#define OB_SETTING_TYPE_Lines std::string
#define OB_SETTING_TYPE_Secret std::string
#define OB_SETTING_TYPE_Seconds int32_t
#define OB_SETTING_TYPE_BackButton TBackButtonBehaviour
#define OB_SETTING(Field, Store, Section, Key, Type, Default, Load, Writer) \
    OB_SETTING_TYPE_##Type Field = Default;

struct TProgramSettings {
#include "foundation/settings/ProgramSettingKeys.inc"

    // Held beside the keys by the loader's rules.
    int32_t StatusViewModeCurrent = 0;  // the status view's current mode, StatusViewMode at load
    std::string WorkstationFileName;    // WorkstationName expanded and made safe for file names
    std::string WorkplaceName;          // NameOfOrbenta expanded and made safe for file names
    double MonitorXDPermm = 0.3;        // size of one screen dot in mm, at the current resolution
    double MonitorYDPermm = 0.3;
    bool DbServerFolderExists = false;  // the program ini has a DbServerFolder key
    // The program's date, time and number forms after the Force... keys.
    TFormatSettings FormatSettings;
    bool SettingsLoaded = false;
};

struct TSharedImageSettings {
#include "foundation/settings/SharedImageSettingKeys.inc"
};

#undef OB_SETTING
#undef OB_SETTING_TYPE_Bool
#undef OB_SETTING_TYPE_Int
#undef OB_SETTING_TYPE_Float
#undef OB_SETTING_TYPE_Text
#undef OB_SETTING_TYPE_Lines
#undef OB_SETTING_TYPE_Secret
#undef OB_SETTING_TYPE_Seconds
#undef OB_SETTING_TYPE_BackButton

// One key of a table. Field points into the record R; its type follows Type.
template <class R>
struct TSettingKey {
    using TField = std::variant<bool R::*, int32_t R::*, double R::*, std::string R::*, TBackButtonBehaviour R::*>;
    TSettingStore Store;
    const char* Section;
    const char* Key;
    TSettingType Type;
    TSettingLoad Load;
    TSettingWriter Writer;
    TField Field;
};

std::span<const TSettingKey<TProgramSettings>> ProgramSettingKeys();
std::span<const TSettingKey<TSharedImageSettings>> SharedImageSettingKeys();

}  // namespace orbenta
