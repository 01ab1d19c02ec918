// Feeds arbitrary text to the readers of the X-ray device configuration's scopes and slots: the
// scope files of the program's folder ("ObLocations.txt", "ObClientNames.txt"), the directory
// plug-in's location lines, and a device combination's settings as the database hands them over
// (its connection keys looked up among a few connections and written back). Every input must end
// in lists and settings or a reported error, never in a crash, a leak or a hang; rewriting the
// connection keys twice must give the same text.
//
// The first byte chooses the reader: 0 the scope files, 1 the directory's lines, else the
// combination's settings.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/config/AvailableScopes.h"
#include "acquisition/config/CfgDeviceCombination.h"
#include "acquisition/config/CfgDeviceConnection.h"
#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/win/MessageDialog.h"

using namespace orbenta;

namespace {

// The user's language texts ("unassigned") and boxes nobody answers.
void Prepare()
{
    static const bool ready = [] {
        GlobalLangManager->SetLangId(9);
        GlobalLangManager->AddResourceSection("glob", HInstance());
        GlobalLangManager->SetActive(true);
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        return true;
    }();
    static_cast<void>(ready);
}

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "fuzz_xray_scopes";
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

void ScopeFiles(const std::string& Text)
{
    const size_t half = Text.size() / 2;
    std::ofstream(Folder() / "ObLocations.txt", std::ios::binary) << Text.substr(0, half);
    std::ofstream(Folder() / "ObClientNames.txt", std::ios::binary) << Text.substr(half);
    TAvailableScopes scopes;
    try {
        scopes.LoadFromFolder(Folder().string());
    } catch (const Exception&) {
        return;
    }
    TStringList list;
    scopes.FillLocationList(list);
    scopes.GetClientNames(list, true);
    for (const auto& location : scopes.Locations())
        if (scopes.FindLocation(location->ID) == nullptr) __builtin_trap();
}

void DirectoryLines(const std::string& Text)
{
    TAvailableScopes scopes;
    scopes.LoadFromDirectory([&](std::string& Lines) {
        Lines = Text;
        return 0;
    });
    for (const auto& location : scopes.Locations())
        if (location->ID.empty() || scopes.FindLocation(location->ID) == nullptr) __builtin_trap();
}

void CombinationSettings(const std::string& Text)
{
    std::vector<std::unique_ptr<TCfgDeviceConnection>> owned;
    std::vector<TCfgDeviceConnection*> all;
    for (int32_t id : {1, 2, 12, 2147483647}) {
        owned.push_back(std::make_unique<TCfgDeviceConnection>(nullptr, nullptr));
        owned.back()->SetConnectionID(id);
        owned.back()->DeviceID = "D" + std::to_string(id);
        all.push_back(owned.back().get());
    }
    TCfgDeviceCombination combination(nullptr);
    combination.Settings = Text;
    try {
        combination.LoadConnections(all);
        combination.GetDisplayText();
        combination.RewriteConnectionKeys();
        const std::string once = combination.Settings;
        combination.RewriteConnectionKeys();
        if (combination.Settings != once) __builtin_trap();
        combination.IsFreeSlotChoice(TXrayDeviceCategory::dtPan, -1);
        combination.GetCurrentIntraOralIndex();
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    Prepare();
    if (Size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    switch (Data[0]) {
    case 0: ScopeFiles(text); break;
    case 1: DirectoryLines(text); break;
    default: CombinationSettings(text); break;
    }
    return 0;
}
