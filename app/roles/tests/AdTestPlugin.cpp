// A directory plug-in for the tests: two rooms, the workstation in the second; it greets with
// the host's language text 118 to show the host interface works.
#include "app/roles/directory/AdPluginIntf.h"

#ifndef OB_TEST_PLUGIN_VERSION
#define OB_TEST_PLUGIN_VERSION orbenta::ObAdPluginVersion
#endif
#ifndef OB_TEST_PLUGIN_FAILS_INIT
#define OB_TEST_PLUGIN_FAILS_INIT 0
#endif

namespace {

class TRoomsPlugin final : public orbenta::IAdPlugin {
public:
    int32_t Configure(void*, std::string& Config) override
    {
        Config = "room=R2;password=s3cret";
        return 0;
    }
    int32_t Initialize(orbenta::IAdPluginHost* Host, const std::string& Config) override
    {
        config_ = Config + "|" + Host->GetLangTextColon(118);
        return OB_TEST_PLUGIN_FAILS_INIT ? -2 : 0;
    }
    int32_t GetLocations(std::string& Locations) override
    {
        Locations = "R1=Surgery 1\nR2=Surgery 2\n";
        return 0;
    }
    int32_t GetLocationID(std::string& LocationID) override
    {
        if (config_.rfind("room=", 0) != 0) return -1;
        LocationID = config_.substr(5, config_.find(';') - 5) + " " + config_.substr(config_.find('|') + 1);
        return 0;
    }
    int32_t Finalize() override { return 0; }
    void Release() override { delete this; }

private:
    std::string config_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t ObAdPluginInterfaceVersion() { return OB_TEST_PLUGIN_VERSION; }
extern "C" __attribute__((visibility("default"))) orbenta::IAdPlugin* ObCreateAdPlugin() { return new TRoomsPlugin; }
