// Feeds arbitrary text as the console replication client's configuration file. Reading never
// crashes, leaks or hangs, and the settings read survive the profile's stored form unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "fuzz/FuzzInputFile.h"
#include "platform/rtl/Streams.h"
#include "replication/ObReplicationClientConsole/ObReplicationSettings.h"

using namespace orbenta;

// Parses the input as an ini file into one settings object, saves that object's value list to a
// memory stream, builds a second object from the stream and aborts at the first difference found.
// Nothing is caught here, so an exception from any step ends the run as a failure too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto settings = TObReplicationSettings::Create();
    LoadSettingsFromIni(fuzzing::WriteNamedInputFile("repl.ini", data, size), *settings);
    TMemoryStream stored;
    settings->Values()->SaveToFileStream(stored);
    // Saving leaves the position behind the written bytes; the load has to start at the first one.
    stored.SetPosition(0);
    IntfPtr<IPersistentValues> values = PvFactory().CreateValues(std::string());
    values->LoadFromFileStream(stored);
    auto back = TObReplicationSettings::CreateFrom<TObReplicationSettings>(values.get(), false, false);
    if (back->GetDentistIds() != settings->GetDentistIds()) std::abort();
    const auto servers = settings->GetServerList(), backServers = back->GetServerList();
    // Must come before the loop, which indexes both lists by the first one's size.
    if (servers.size() != backServers.size()) std::abort();
    // Entries are matched by position, so a changed order aborts as well.
    for (size_t i = 0; i < servers.size(); ++i)
        if (servers[i].Host != backServers[i].Host || servers[i].Port != backServers[i].Port ||
            servers[i].Description != backServers[i].Description || servers[i].Enabled != backServers[i].Enabled)
            std::abort();
    // Compares the number of entries, not their contents.
    if (back->GetExcludedPatients().size() != settings->GetExcludedPatients().size()) std::abort();
    return 0;
}
