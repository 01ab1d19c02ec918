// Feeds arbitrary bytes as the file form of a stored list of acquisition buttons (another
// workstation or the database may have written it). Loading never crashes, leaks or hangs; what
// is stored again reads back to the same buttons.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "acquisition/packages/AcquisitionMgr.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "foundation/values/PersistentValues.h"
#include "model/records/AcquisitionValues.h"
#include "platform/rtl/Streams.h"

using namespace orbenta;

namespace {

// Nothing is configured and no driver is found.
class TEmptyHost : public IAcquisitionMgrHost {
public:
    void GetDriverConfigurations(uint8_t, int32_t, std::vector<std::unique_ptr<TDriverSettings>>& List) override
    {
        List.clear();
    }
    bool LoadDriverConfiguration(const std::string&, int32_t, TDriverSettings&) override { return false; }
    IntfPtr<IDriver> GetDriver(const TDriverSettings&, bool) override { return {}; }
    IntfPtr<IDriver> GetDriverByName(const std::string&, const std::string&, bool) override { return {}; }
    void UpdateDriverSettings(TDriverSettings&, int32_t) override {}
    bool IsFunctionAllowed(int32_t) override { return false; }
    bool IsPatientOpen() override { return false; }
    std::string GetPatientFolder() override { return {}; }
    IntfPtr<IPersistentValues> GetDentistValues() override { return {}; }
    IntfPtr<IPersistentValues> GetPatientValues() override { return {}; }
    uint32_t MapFootPedalBits(uint32_t Bits) override { return Bits; }
    QWidget* MainWindow() override { return nullptr; }
};

}  // namespace

// A round trip: input bytes load into a value list, the list is saved in user scope, one manager
// takes it up and saves its buttons, and a second manager must then hold the same ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IntfPtr<IPersistentValues> stored = TPersistentValues::Create(ToolbarAcqButtonsName);
    try {
        TMemoryStream stream;
        stream.WriteBuffer(data, static_cast<int64_t>(size));
        // Writing leaves the position at the end, so without the rewind the load would find no
        // bytes.
        stream.SetPosition(0);
        stored->LoadFromFileStream(stream);
    } catch (const std::exception&) {
        // Refused input ends here, before the global settings pointer is set, so this path has
        // nothing to undo.
        return 0;
    }
    TSettingsMgrTestDouble settings;
    ObSettingsMgr = &settings;
    settings.SaveValues(ToolbarAcqButtonsName, SettingsScopeUser, stored.get());
    TEmptyHost host;
    {
        // The inner scope destroys both managers while the host and the settings double still
        // exist and the global pointer is still set.
        TAcquisitionMgr first(host);
        first.SetActive(true);
        first.SaveUserButtons();
        // Created only after the save, so that its buttons come from what the first manager wrote
        // and not from the input.
        TAcquisitionMgr second(host);
        second.SetActive(true);
        const TToolButtonList& a = first.Buttons(SettingsScopeUser);
        const TToolButtonList& b = second.Buttons(SettingsScopeUser);
        // Must precede the loop, which indexes both lists by the first one's size. Images are
        // compared by size only, not by content.
        if (a.size() != b.size()) std::abort();
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i]->DriverSettingsID != b[i]->DriverSettingsID || a[i]->DriverPackageFn != b[i]->DriverPackageFn ||
                a[i]->Image.size() != b[i]->Image.size())
                std::abort();
    }
    // The double is local to this call, so the global must not keep its address after the return.
    ObSettingsMgr = nullptr;
    return 0;
}
