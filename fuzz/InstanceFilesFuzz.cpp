// What the instance administration reads back of an instance's files, all of it written by the
// service's account or whoever had the unit folder: the settings file of the instance (read,
// changed and written again through the folders' descriptors) and the description of a drop-in.
// Every input must end in files written or an Exception, never in a crash, a leak or a hang, and
// the description written into a drop-in reads back unchanged.
//
// Input: the first byte chooses: even, the rest is the instance's settings file; odd, the rest
// is a drop-in, whose description is then written into a drop-in of its own and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzInputFile.h"
#include "replication/admin/InstanceFiles.h"
#include "replication/server/ReplicationSrvSettings.h"

using namespace orbenta;

namespace {

const std::string& Root()
{
    static const fuzzing::TScratchFolder folder("ob-fuzz-instance-files");
    static const std::string root = folder.Path.string();
    return root;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const TServiceAdminPaths paths{Root() + "/etc", Root() + "/state/orbenta-replication"};
    TReplicationSvrInst instance;
    instance.InstanceName = "Main";
    instance.Port = 31555;
    instance.SharedFolder = "/srv/shared";
    if ((data[0] & 1) == 0) {
        const std::string folder = InstanceSettingsFolder(paths.SettingsRoot, instance.InstanceName);
        std::filesystem::create_directories(folder);
        WriteBytes(folder + "/" + TReplicationSrvSettings::FileName, data + 1, size - 1);
        try {
            WriteInstanceFiles(paths, instance);
        } catch (const std::exception&) {
            // A settings file that does not read is refused with its name.
        }
        return 0;
    }
    // The settings an earlier input left are not this input's.
    std::filesystem::remove(InstanceSettingsFolder(paths.SettingsRoot, instance.InstanceName) + "/" +
                            TReplicationSrvSettings::FileName);
    const std::string dropIn = Root() + "/read.conf";
    WriteBytes(dropIn, data + 1, size - 1);
    instance.DisplayName = ReadDropInDescription(dropIn);
    try {
        CheckInstance(instance);
    } catch (const std::exception&) {
        return 0;  // a description no drop-in may hold (a line break)
    }
    WriteInstanceFiles(paths, instance);
    const std::string written =
        DropInFolder(paths, InstanceUnitName(instance.InstanceName)) + "/" + InstanceDropInName;
    // Within what the reader takes of a drop-in (64 KiB), it reads back what was written.
    if (instance.DisplayName.size() < 16384 && ReadDropInDescription(written) != instance.DisplayName) std::abort();
    return 0;
}
