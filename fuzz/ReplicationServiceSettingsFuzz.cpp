// The replication service's own reading of its instance's settings file at start ("OrbentaServer.dat"
// in its state folder, which the service account and the administration tool write): every value
// the service takes from it (port, address, time-outs, client cap, TLS and secret files, log
// switches, the shared folder; the service makes that folder, which the target leaves out). Every
// input must end in settings or an Exception, never in a crash, a leak or a hang; saved and read
// again, the settings give the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

#include "fuzz/FuzzInputFile.h"
#include "platform/rtl/Exceptions.h"
#include "replication/server/ReplicationSrvSettings.h"

using namespace orbenta;

namespace {

auto ServiceSettingsValues(TReplicationSrvSettings& Settings)
{
    return std::make_tuple(Settings.GetPort(), Settings.GetWaitForDataTimeOut(), Settings.GetReadTimeOut(),
                           Settings.GetWriteTimeOut(), Settings.GetObServerFolder(), Settings.GetLogDirectory(),
                           Settings.GetMinLogLevel(), Settings.GetLogReplication(), Settings.GetLogDatabase(),
                           Settings.GetLogOrbentaServer(), Settings.GetAddress(), Settings.GetMaxConnections(),
                           Settings.GetHandshakeTimeOut(), Settings.GetCertificateFile(), Settings.GetKeyFile(),
                           Settings.GetSiteSecretFile());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path file = fuzzing::WriteNamedInputFile(TReplicationSrvSettings::FileName, data, size);
    const std::string folder = file.parent_path().string();
    TReplicationSrvSettings settings;
    decltype(ServiceSettingsValues(settings)) values;
    try {
        settings.Load(folder);
        values = ServiceSettingsValues(settings);
    } catch (const Exception&) {
        return 0;  // a file that does not read, or a value of another type: the service logs why and stops
    }
    const std::string again = folder + "/again";
    settings.Save(again);
    TReplicationSrvSettings reread;
    reread.Load(again);
    if (ServiceSettingsValues(reread) != values) std::abort();
    return 0;
}
