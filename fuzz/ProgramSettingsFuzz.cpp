// Feeds arbitrary ini texts to the program settings load, as the database would hold them for the
// groups of this workplace, the shared image settings, this computer, this user and the folders:
// every input must end in loaded settings or an Exception, never in a crash, a leak or a hang.
// What the writers then store must load again unchanged from the second round on (the first may
// clamp or carry over older keys).
//
// The input is split at NUL bytes into the texts of groups 10, 11, 15, 16 and 22, in this order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/settings/ProgramSettingsLoader.h"
#include "foundation/settings/ProgramSettingsWriters.h"
#include "foundation/settings/SettingsTransaction.h"
#include "foundation/system/SessionData.h"
#include "foundation/testing/DbSettingsTestDouble.h"
#include "foundation/util/NumberTexts.h"
#include "fuzz/FuzzInputFile.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

namespace {

struct TFuzzSettings {
    const fuzzing::TScratchFolder scratch{"ob-fuzz-settings"};
    const std::filesystem::path& root = scratch.Path;
    TSessionData session;
    std::unique_ptr<TObSettingsMgr> mgr;

    TFuzzSettings()
    {
        for (const char* name : {"ORBENTA_COMMON_DATA", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            ::setenv(name, (root / name).c_str(), 1);
        std::filesystem::create_directories(root / "work");
        std::FILE* ini = std::fopen((root / "work/Orbenta.ini").c_str(), "w");
        if (ini == nullptr) std::abort();
        std::fclose(ini);
        session.SetComputerName("ws1");
        session.SetUserName("anna");
        mgr = MakeOwned<TObSettingsMgr>("", "Orbenta.ini", &session, (root / "work").string());
        ObSettingsMgr = mgr.get();
    }
    ~TFuzzSettings()
    {
        ObSettingsMgr = nullptr;
        mgr.reset();
    }
};

// Every key as text, floats in their stored form.
template <class R>
std::string Texts(std::span<const TSettingKey<R>> keys, const R& record)
{
    std::string texts;
    for (const TSettingKey<R>& key : keys) {
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    texts += record.*member;
                } else if constexpr (std::is_same_v<T, double>) {
                    texts += FloatToStrDot(record.*member);
                } else {
                    texts += std::to_string(static_cast<int64_t>(record.*member));
                }
            },
            key.Field);
        texts += '\n';
    }
    return texts;
}

struct TLoaded {
    TProgramSettings settings;
    TSharedImageSettings shared;
    std::string Texts() const
    {
        return ::Texts(ProgramSettingKeys(), settings) + ::Texts(SharedImageSettingKeys(), shared);
    }
};

TLoaded LoadAndSave()
{
    TLoaded loaded;
    LoadProgramSettings(loaded.settings, loaded.shared, nullptr, TSettingsEnvironment{});
    TSettingsTransaction transaction(*ObSettingsMgr, "fuzz");
    SaveProgramSettings(loaded.settings, loaded.shared, transaction);
    SaveStorageEngineIni(loaded.settings, loaded.shared, TStorageEngineConfig{}, false, transaction);
    SaveOptionsSettings(loaded.settings, TGdCommonSettings{}, transaction);
    SaveMailSettings(loaded.settings, transaction);
    SaveFootPedalSettings(loaded.settings, transaction);
    transaction.Commit();
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzSettings fuzz;
    auto db = MakeIntf<TDbSettingsTestDouble>(&fuzz.session);
    fuzz.mgr->SetDbSettingsSource(db);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const int32_t group : {GROUP_OBINI_WORKPLACE, GROUP_OBINI_DEFGLOBAL, GROUP_OBINI_DEFCOMPUTER,
                                GROUP_OBINI_DEFUSER, GROUP_FOLDERSETTINGS}) {
        const size_t end = std::min(input.find('\0'), input.size());
        db->SetSetting(group == GROUP_FOLDERSETTINGS ? "folders" : "obini", group, std::string(input.substr(0, end)),
                       SettingsGroupScope(group));
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    try {
        LoadAndSave();
        const TLoaded second = LoadAndSave();
        const TLoaded third = LoadAndSave();
        if (second.Texts() != third.Texts()) __builtin_trap();
    } catch (const Exception&) {
    }
    fuzz.mgr->SetDbSettingsSource(nullptr);
    return 0;
}
