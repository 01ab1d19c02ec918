// The binding of a plug-in library to its host: what it keeps of the link and whose settings
// manager it uses, undone at the end.
#include <gtest/gtest.h>

#include "acquisition/loader/DummyConfigLink.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta {
namespace {

// A host link that also tells the open patient's folder and hands its settings manager.
class TPatientLink : public TDummyConfigLink, public IConfigLink2 {
public:
    explicit TPatientLink(IObSettingsMgr* Settings) : TDummyConfigLink(nullptr, nullptr), settings_(Settings) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IConfigLink, IConfigLink2>(this, iid, obj);
    }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void GetPatientFolder(std::string& Text) override { Text = "/store/1/P1"; }
    void GetSettingsManager(IObSettingsMgr*& Manager) override
    {
        Manager = settings_;
        if (Manager) Manager->_AddRef();
    }

private:
    IObSettingsMgr* settings_;
};

TEST(PluginBinding, TheLibraryUsesTheHostsSettingsAndOptionalLinksUntilItIsReleased)
{
    TCoreTestDouble core;
    TSettingsMgrTestDouble hostSettings;
    IObSettingsMgr* before = ObSettingsMgr;
    TPatientLink link(&hostSettings);
    MxModuleBase::InitPluginHost(nullptr, &link, {"glob"});
    EXPECT_EQ(&hostSettings, ObSettingsMgr);
    ASSERT_NE(nullptr, MxModuleBase::PluginLink2());
    std::string folder;
    MxModuleBase::PluginLink2()->GetPatientFolder(folder);
    EXPECT_EQ("/store/1/P1", folder);
    EXPECT_EQ(nullptr, MxModuleBase::PluginLink3()) << "the host does not offer it";
    MxModuleBase::DonePluginHost();
    EXPECT_EQ(before, ObSettingsMgr);
    EXPECT_EQ(nullptr, MxModuleBase::PluginLink2());

    // A host without a manager leaves the library's as it was.
    TDummyConfigLink neutral(nullptr, nullptr);
    MxModuleBase::InitPluginHost(nullptr, &neutral, {"glob"});
    EXPECT_EQ(before, ObSettingsMgr);
    MxModuleBase::DonePluginHost();
}

}  // namespace
}  // namespace orbenta
